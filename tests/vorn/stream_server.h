// A real HTTP stream server on 127.0.0.1 for the engine tests: each incoming
// connection follows the next script of steps (send bytes, wait at a gate
// the test opens, close), so a test decides exactly what the engine receives
// and when.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct ServerStep {
    enum Kind { Send, Gate, Close } kind;
    std::string bytes; // Send
    int gate{0};       // Gate: waits until the test opened this gate
    int repeat{1};     // Send: the bytes this many times, as long as the peer takes them
};
using ServerScript = std::vector<ServerStep>;

inline ServerStep SendStep(std::string bytes) {
    return {ServerStep::Send, std::move(bytes), 0};
}
inline ServerStep RepeatStep(std::string bytes, int times) {
    return {ServerStep::Send, std::move(bytes), 0, times};
}
inline ServerStep GateStep(int gate) {
    return {ServerStep::Gate, {}, gate};
}
inline ServerStep CloseStep() {
    return {ServerStep::Close, {}, 0};
}

struct StreamServer {
    std::vector<ServerScript> scripts; // connection n follows scripts[n]; later ones the last
    bool chunked{false};               // body steps (after the first) sent as HTTP chunks
    void* tls{nullptr};                // SSL_CTX*: https when set
    int port{0};

    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> openGates;
    std::vector<std::string> requests; // request heads received, in order
    int finished{0};                   // connections whose script is over
    int failedHandshakes{0};           // TLS connections the peer gave up before a request
    bool stopping{false};
    int listener{-1};
    std::thread acceptor;
    std::vector<std::thread> connections;
    std::vector<int> clientSockets;

    StreamServer() = default;
    StreamServer(const StreamServer&) = delete;
    ~StreamServer();
};

// Listens on 127.0.0.1, port chosen by the system; false on failure.
bool StartServer(StreamServer& server, std::vector<ServerScript> scripts, bool chunked = false);
// Makes the server speak TLS with the certificate and key (PEM files);
// call before StartServer.
bool UseTls(StreamServer& server, const std::string& certificate, const std::string& key);
// A self-signed certificate for 127.0.0.1 made with the openssl program.
bool MakeCertificate(const std::string& directory, std::string& certificate, std::string& key);
// A private certificate authority and a server certificate for 127.0.0.1
// that it signed, made with the openssl program; the file names are given
// the stem ("<stem>-ca.crt", "<stem>.crt", "<stem>.key").
struct PrivateCa {
    std::string caCertificate;
    std::string certificate;
    std::string key;
};
bool MakePrivateCa(const std::string& directory, const std::string& stem, PrivateCa& ca);
std::string ServerUrl(const StreamServer& server, std::string_view path = "/stream");
void OpenGate(StreamServer& server, int gate);
std::size_t RequestCount(StreamServer& server);
int FinishedCount(StreamServer& server);
int FailedHandshakeCount(StreamServer& server);
std::string Request(StreamServer& server, std::size_t index);

// Response heads.
std::string IcyHead(std::size_t metaint, std::string_view station = "Test Radio",
                    std::string_view statusLine = "HTTP/1.0 200 OK");

// Cuts an MP3 into an ICY body: each Block is the next metaint audio bytes
// (wrapping around at the end of the file) followed by a metadata block.
struct IcySource {
    std::string mp3;
    std::size_t metaint{8192};
    std::size_t offset{0};
    std::string audioSent; // every audio byte handed out, in order
};
// Metadata text padded to 16-byte blocks behind its length byte (empty
// text: the single length byte 0).
std::string IcyMeta(std::string_view text);
std::string IcyTitle(std::string_view title); // "StreamTitle='title';"
std::string NextBlock(IcySource& source, std::string_view metaText = {});
std::string NextBlocks(IcySource& source, int count); // blocks without metadata
