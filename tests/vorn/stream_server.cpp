// The test stream server: one accepting thread, one thread per connection.
#include "tests/vorn/stream_server.h"

#include "tests/vorn/fixtures.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One accepted connection, plain or TLS.
struct Connection {
    int socket{-1};
    // Null on a plain connection. SendAll and ReadHead choose between the OpenSSL and the socket
    // calls by this pointer alone.
    SSL* ssl{nullptr};
};

// Loops because one call may take only part of the bytes: each pass drops what was taken and
// offers the rest. False means the connection failed or was shut down, possibly after some bytes
// went out. Empty input succeeds without a call.
bool SendAll(Connection& connection, std::string_view bytes) {
    while (!bytes.empty()) {
        long sent = connection.ssl
                        ? SSL_write(connection.ssl, bytes.data(), static_cast<int>(bytes.size()))
                        : send(connection.socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Stops at the blank line that ends a request head, at 16384 bytes, after five seconds without
// data, or when the peer closes. The caller gets whatever arrived by then, so the result can be
// empty or cut short.
std::string ReadHead(Connection& connection) {
    std::string head;
    char buffer[1024];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384) {
        pollfd ready{connection.socket, POLLIN, 0};
        // Bytes OpenSSL has already decrypted no longer show on the socket, so poll would wait for
        // them in vain; with some pending, the read goes ahead at once.
        if ((!connection.ssl || SSL_pending(connection.ssl) == 0) && poll(&ready, 1, 5000) <= 0)
            break;
        long got = connection.ssl ? SSL_read(connection.ssl, buffer, sizeof buffer)
                                  : recv(connection.socket, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        head.append(buffer, static_cast<std::size_t>(got));
    }
    return head;
}

// Runs on the connection's own thread with its own copy of the script. Everything shared with the
// test is touched under the server's lock. The socket is shut down here but not closed: its number
// stays in clientSockets, and the destructor must not meet a number the system has since reused.
void Serve(StreamServer* server, int socket, ServerScript script) {
    Connection connection{socket, nullptr};
    if (server->tls) {
        connection.ssl = SSL_new(static_cast<SSL_CTX*>(server->tls));
        SSL_set_fd(connection.ssl, socket);
        if (SSL_accept(connection.ssl) != 1) {
            SSL_free(connection.ssl);
            shutdown(socket, SHUT_RDWR);
            {
                std::lock_guard guard(server->lock);
                // A failed handshake adds to neither requests nor finished, so a test has to look
                // for it here.
                ++server->failedHandshakes;
            }
            server->changed.notify_all();
            return;
        }
    }
    std::string head = ReadHead(connection);
    {
        std::lock_guard guard(server->lock);
        server->requests.push_back(head);
    }
    // The first Send step carries the response head, which must stay outside the chunk framing.
    // Gate steps leave the flag alone.
    bool first = true;
    for (const ServerStep& step : script) {
        if (step.kind == ServerStep::Close)
            break;
        if (step.kind == ServerStep::Gate) {
            std::unique_lock guard(server->lock);
            // Gates stay open once opened: one opened before the script gets here lets it through
            // at once, and lets later connections through too. The destructor wakes the wait
            // through stopping.
            server->changed.wait(guard, [&] {
                return server->stopping || std::count(server->openGates.begin(),
                                                      server->openGates.end(), step.gate) > 0;
            });
            if (server->stopping)
                break;
            continue;
        }
        std::string bytes = step.bytes;
        if (server->chunked && !first) {
            char size[32];
            // The chunk size is in hexadecimal: 26 bytes go out as "1a", the bytes, then a line
            // end. An empty body step would give size 0, which tells the client that the body is
            // over.
            std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
            bytes = size + bytes + "\r\n";
        }
        first = false;
        bool sent = true;
        // The framing is already in the bytes, so each repeat is a whole chunk of its own.
        for (int i = 0; sent && i < step.repeat; ++i)
            sent = SendAll(connection, bytes);
        if (!sent)
            break;
    }
    // The closing zero-size chunk is tried however the script ended, after a Close step too; the
    // peer may be gone, so the result does not matter.
    if (server->chunked)
        SendAll(connection, "0\r\n\r\n");
    if (connection.ssl) {
        SSL_shutdown(connection.ssl);
        SSL_free(connection.ssl);
    }
    shutdown(socket, SHUT_RDWR);
    {
        std::lock_guard guard(server->lock);
        // Counted after the shutdown, so a test that sees the new count knows that the sending is
        // over.
        ++server->finished;
    }
    server->changed.notify_all();
}

void Accept(StreamServer* server) {
    std::size_t next = 0;
    for (;;) {
        {
            std::lock_guard guard(server->lock);
            if (server->stopping)
                return;
        }
        pollfd ready{server->listener, POLLIN, 0};
        // The short timeout lets the loop look at stopping about every 50 ms, even when nobody
        // connects.
        if (poll(&ready, 1, 50) <= 0)
            continue;
        int client = accept(server->listener, nullptr, nullptr);
        if (client < 0)
            continue;
        std::lock_guard guard(server->lock);
        // With two scripts, connections 0, 1, 2 and 3 follow scripts 0, 1, 1 and 1. The list must
        // not be empty, or the subtraction would wrap around; StartServer refuses an empty one.
        const ServerScript& script = server->scripts[std::min(next++, server->scripts.size() - 1)];
        server->clientSockets.push_back(client);
        server->connections.emplace_back(Serve, server, client, script);
    }
}

} // namespace

// The order matters. Shutting the sockets down frees threads blocked on them, and the notify frees
// those at a gate. The acceptor is joined first, so that connections no longer grows while it is
// walked. The joins run without the lock, which the threads need to finish, and descriptors and
// the TLS context go last, when no thread uses them.
StreamServer::~StreamServer() {
    {
        std::lock_guard guard(lock);
        stopping = true;
        for (int socket : clientSockets)
            shutdown(socket, SHUT_RDWR);
    }
    changed.notify_all();
    if (acceptor.joinable())
        acceptor.join();
    for (std::thread& connection : connections)
        connection.join();
    for (int socket : clientSockets)
        close(socket);
    if (listener >= 0)
        close(listener);
    SSL_CTX_free(static_cast<SSL_CTX*>(tls));
}

bool UseTls(StreamServer& server, const std::string& certificate, const std::string& key) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context)
        return false;
    // The server owns the context from here on, so its destructor frees it even when a file below
    // fails to load.
    server.tls = context;
    return SSL_CTX_use_certificate_file(context, certificate.c_str(), SSL_FILETYPE_PEM) == 1 &&
           SSL_CTX_use_PrivateKey_file(context, key.c_str(), SSL_FILETYPE_PEM) == 1;
}

bool MakeCertificate(const std::string& directory, std::string& certificate, std::string& key) {
    certificate = directory + "/server.crt";
    key = directory + "/server.key";
    // The key is left unencrypted (-nodes), so it loads without a passphrase. The address is given
    // as a subjectAltName because clients check an IP address against that entry.
    return RunProgram({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                       "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out",
                       certificate, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                       "subjectAltName=IP:127.0.0.1"}) == 0;
}

bool MakePrivateCa(const std::string& directory, const std::string& stem, PrivateCa& ca) {
    const std::string base = directory + "/" + stem;
    ca.caCertificate = base + "-ca.crt";
    ca.certificate = base + ".crt";
    ca.key = base + ".key";
    const std::string caKey = base + "-ca.key", request = base + ".csr", extensions = base + ".ext";
    std::FILE* ext = std::fopen(extensions.c_str(), "w");
    if (!ext)
        return false;
    // The extensions go in a file for the signing step, since "openssl x509 -req" does not by
    // default take them over from the request.
    std::fputs("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n", ext);
    std::fclose(ext);
    const std::vector<std::string> ecKey{"-newkey", "ec", "-pkeyopt",
                                         "ec_paramgen_curve:prime256v1", "-nodes"};
    std::vector<std::string> makeCa{"openssl", "req", "-x509"};
    makeCa.insert(makeCa.end(), ecKey.begin(), ecKey.end());
    makeCa.insert(makeCa.end(),
                  {"-keyout", caKey, "-out", ca.caCertificate, "-days", "2", "-subj",
                   "/CN=Tarvine Test CA " + stem, "-addext", "basicConstraints=critical,CA:TRUE",
                   "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
    std::vector<std::string> makeRequest{"openssl", "req"};
    makeRequest.insert(makeRequest.end(), ecKey.begin(), ecKey.end());
    makeRequest.insert(makeRequest.end(),
                       {"-keyout", ca.key, "-out", request, "-subj", "/CN=127.0.0.1"});
    // Signing needs the files of both earlier commands, and the chain stops at the first failure.
    return RunProgram(makeCa) == 0 && RunProgram(makeRequest) == 0 &&
           RunProgram({"openssl", "x509", "-req", "-in", request, "-CA", ca.caCertificate, "-CAkey",
                       caKey, "-CAcreateserial", "-out", ca.certificate, "-days", "2", "-extfile",
                       extensions}) == 0;
}

bool StartServer(StreamServer& server, std::vector<ServerScript> scripts, bool chunked) {
    if (scripts.empty())
        return false;
    // TLS writes to a connection the engine dropped must not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    // Scripts and chunked are set before the accepting thread starts.
    server.scripts = std::move(scripts);
    server.chunked = chunked;
    server.listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (server.listener < 0 ||
        bind(server.listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(server.listener, 8) != 0 ||
        getsockname(server.listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    server.port = ntohs(address.sin_port);
    server.acceptor = std::thread(Accept, &server);
    return true;
}

std::string ServerUrl(const StreamServer& server, std::string_view path) {
    return "http://127.0.0.1:" + std::to_string(server.port) + std::string(path);
}

void OpenGate(StreamServer& server, int gate) {
    {
        std::lock_guard guard(server.lock);
        server.openGates.push_back(gate);
    }
    server.changed.notify_all();
}

std::size_t RequestCount(StreamServer& server) {
    std::lock_guard guard(server.lock);
    return server.requests.size();
}

int FailedHandshakeCount(StreamServer& server) {
    std::lock_guard guard(server.lock);
    return server.failedHandshakes;
}

int FinishedCount(StreamServer& server) {
    std::lock_guard guard(server.lock);
    return server.finished;
}

std::string Request(StreamServer& server, std::size_t index) {
    std::lock_guard guard(server.lock);
    // A copy, because connection threads may still grow the vector. An index not reached yet gives
    // an empty string.
    return index < server.requests.size() ? server.requests[index] : std::string();
}

std::string IcyHead(std::size_t metaint, std::string_view station, std::string_view statusLine) {
    std::string head = std::string(statusLine) + "\r\nContent-Type: audio/mpeg\r\n";
    if (!station.empty())
        head += "icy-name: " + std::string(station) + "\r\n";
    // A metaint of 0 leaves the header out, and the client then takes the whole body as audio.
    if (metaint > 0)
        head += "icy-metaint: " + std::to_string(metaint) + "\r\n";
    return head + "\r\n";
}

std::string IcyMeta(std::string_view text) {
    // Rounds up to whole blocks: 19 characters make 2 blocks, so the result is a length byte of 2
    // and 32 bytes of padded text. One length byte can count at most 255 blocks, or 4080 bytes.
    std::size_t blocks = (text.size() + 15) / 16;
    std::string meta(1, static_cast<char>(blocks));
    meta += text;
    meta.resize(1 + blocks * 16, '\0');
    return meta;
}

std::string IcyTitle(std::string_view title) {
    return "StreamTitle='" + std::string(title) + "';";
}

// Needs a non-empty mp3, whose size is the divisor for the offset. With 5000 bytes and a metaint
// of 8192, the first pass takes 5000 and wraps to 0, the second takes 3192 and leaves the offset
// there for the next block.
std::string NextBlock(IcySource& source, std::string_view metaText) {
    std::string audio;
    while (audio.size() < source.metaint) {
        std::size_t take =
            std::min(source.metaint - audio.size(), source.mp3.size() - source.offset);
        audio.append(source.mp3, source.offset, take);
        source.offset = (source.offset + take) % source.mp3.size();
    }
    // Audio only, without the metadata, so it can be compared with what a player has left after
    // stripping the blocks.
    source.audioSent += audio;
    return audio + IcyMeta(metaText);
}

std::string NextBlocks(IcySource& source, int count) {
    std::string blocks;
    for (int i = 0; i < count; ++i)
        blocks += NextBlock(source);
    return blocks;
}
