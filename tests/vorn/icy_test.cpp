// The ICY demultiplexer, the parsers of what the stream headers and metadata
// carry, and the guard against oversize ID3v2 tags, on bodies cut into every
// possible pair of pieces.
#include "vorn/icy.h"
#include "vorn/id3_guard.h"
#include "vorn/stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds small stream bodies and feeds them in pieces through the ICY demultiplexer and the ID3v2
// guard, checking that the result does not depend on where the cuts fall. What a piece leaves
// unfinished is carried in IcyDemux or Id3Guard, so one object has to see all pieces of a body in
// order, and each new body starts with a fresh one. The title, header and playlist parsers keep no
// such state and are checked by direct calls.
std::string Meta(std::string_view text) {
    // The length byte counts units of 16 bytes, rounded up: the 18 characters of
    // StreamTitle='One'; take 2 units, so 33 bytes with the length byte, the tail filled with
    // NULs.
    std::size_t blocks = (text.size() + 15) / 16;
    std::string meta(1, static_cast<char>(blocks));
    meta += text;
    meta.resize(1 + blocks * 16, '\0');
    return meta;
}

struct Demuxed {
    std::string audio;
    std::vector<std::string> blocks;
};

// Both callbacks copy what they receive, so the result does not depend on the demultiplexer or the
// pieces after the return.
Demuxed Demux(std::size_t metaint, const std::vector<std::string_view>& pieces) {
    IcyDemux demux;
    IcyReset(demux, metaint);
    Demuxed out;
    for (std::string_view piece : pieces)
        IcyFeed(
            demux, piece.data(), piece.size(),
            [&](const char* data, std::size_t size) {
                out.audio.append(data, size);
                return true;
            },
            [&](std::string_view block) { out.blocks.emplace_back(block); });
    return out;
}

TEST(IcyDemux, SeparatesAudioFromMetadataHoweverTheBodyIsCut) {
    // Audio "abcd" / metadata / "efgh" / no metadata / "ijkl" / the largest block.
    const std::string longMeta = std::string("StreamTitle='") + std::string(4000, 'x') + "';";
    // One length byte reaches 255 units, 4080 bytes; a longer text would wrap in Meta. These 4015
    // characters make 251 units, a value that a signed char would read as negative.
    ASSERT_LE(longMeta.size(), 4080u);
    const std::string body = "abcd" + Meta("StreamTitle='One';") + "efgh" + std::string(1, '\0') +
                             "ijkl" + Meta(longMeta) + "mn";
    // Both ends are included, so an empty first piece and an empty second piece are tried too.
    for (std::size_t cut = 0; cut <= body.size(); ++cut) {
        std::string_view whole(body);
        Demuxed out = Demux(4, {whole.substr(0, cut), whole.substr(cut)});
        ASSERT_EQ(out.audio, "abcdefghijklmn") << "cut at " << cut;
        // The body has three length bytes but two blocks: a zero length returns to audio without
        // calling the block callback.
        ASSERT_EQ(out.blocks.size(), 2u) << "cut at " << cut;
        EXPECT_EQ(ParseStreamTitle(out.blocks[0]), "One");
        EXPECT_EQ(ParseStreamTitle(out.blocks[1]), std::string(4000, 'x'));
    }
}

TEST(IcyDemux, ByteByByteEqualsWhole) {
    const std::string body =
        "0123456789" + Meta("StreamTitle='A';") + "0123456789" + std::string(1, '\0') + "01234";
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < body.size(); ++i)
        bytes.push_back(std::string_view(body).substr(i, 1));
    Demuxed out = Demux(10, bytes);
    EXPECT_EQ(out.audio, "012345678901234567890123"
                         "4");
    ASSERT_EQ(out.blocks.size(), 1u);
}

TEST(IcyDemux, WithoutMetaintEverythingIsAudio) {
    // An interval of 0 means no metadata at all, so \x05, which could otherwise be taken for a
    // length byte, stays in the audio.
    Demuxed out = Demux(0, {"StreamTitle='x';", "\x05rest"});
    EXPECT_EQ(out.audio, "StreamTitle='x';\x05rest");
    EXPECT_TRUE(out.blocks.empty());
}

TEST(IcyDemux, StopsWhenTheAudioSinkRefuses) {
    IcyDemux demux;
    IcyReset(demux, 4);
    std::string body = "abcd" + Meta("StreamTitle='x';") + "efgh";
    int calls = 0;
    // The sink refuses its first call. IcyFeed has to return false and leave the rest alone; a
    // count of 2 would mean that "efgh" was still delivered.
    bool ok = IcyFeed(
        demux, body.data(), body.size(), [&](const char*, std::size_t) { return ++calls < 1; },
        [](std::string_view) {});
    EXPECT_FALSE(ok);
    EXPECT_EQ(calls, 1);
}

TEST(StreamTitle, ParsesTheTitleOfABlock) {
    struct Case {
        std::string block;
        std::optional<std::string> title;
    };
    // A title ends at the quote followed by a semicolon, so apostrophes inside it survive. Without
    // that end the rest is taken, less a closing quote, and nothing after a NUL counts. An empty
    // title differs from nullopt, which means the block has no StreamTitle.
    const Case cases[] = {
        {"StreamTitle='Artist - Song';StreamUrl='http://x';", "Artist - Song"},
        {"StreamTitle='Guns N' Roses - Don't Cry';", "Guns N' Roses - Don't Cry"},
        {"StreamTitle='';", ""},
        {"StreamTitle='Cut off'", "Cut off"},
        {"StreamTitle='No end", "No end"},
        {std::string("StreamTitle='Padded';\0\0\0StreamTitle='hidden';", 43), "Padded"},
        {"StreamUrl='http://x';", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseStreamTitle(c.block), c.title) << c.block;
}

TEST(IcyHeaders, ReadsMetaintAndNamesInAnyCase) {
    EXPECT_EQ(ParseMetaint("8192"), 8192u);
    EXPECT_EQ(ParseMetaint("16000"), 16000u);
    // Refused values give 0, the same interval that makes IcyReset treat everything as audio.
    // Signs, blanks, trailing letters and values too large are all refused.
    for (std::string_view bad : {"", "-1", "12a", "99999999999", "2000000", " 8192"})
        EXPECT_EQ(ParseMetaint(bad), 0u) << bad;
    std::string value;
    EXPECT_TRUE(MatchHeader("ICY-NAME:  Radio One \r\n", "icy-name", value));
    EXPECT_EQ(value, "Radio One");
    EXPECT_TRUE(MatchHeader("icy-metaint:8192\r\n", "icy-metaint", value));
    EXPECT_EQ(value, "8192");
    // The whole name has to match up to the colon; a longer name that merely begins with it does
    // not count.
    EXPECT_FALSE(MatchHeader("icy-name-x: y\r\n", "icy-name", value));
    EXPECT_FALSE(MatchHeader("icy-nam\r\n", "icy-name", value));
}

} // namespace

namespace {

TEST(StationPlaylist, FirstStreamAddressOfPlsAndM3u) {
    // Only http and https addresses count, in any case, and they come back as written without the
    // surrounding blanks. Other schemes and local paths are passed over, leaving an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"[playlist]\r\nNumberOfEntries=2\r\nFile1=http://a.example:8000/live\r\n"
         "Title1=A\r\nFile2=http://b.example/\r\n",
         "http://a.example:8000/live"},
        {"#EXTM3U\n#EXTINF:-1,Radio\n  HTTPS://c.example/stream.mp3  \n",
         "HTTPS://c.example/stream.mp3"},
        {"File1=ftp://x/\nfile:///etc/passwd\n/local/path.mp3\n", ""},
        {"", ""},
    };
    for (auto [text, address] : cases)
        EXPECT_EQ(FirstStreamAddress(text), address) << text;
}

TEST(StationPlaylist, RecognisedByTypeOrByNameWithoutAnAudioType) {
    EXPECT_TRUE(IsPlaylistResponse("audio/x-scpls", "http://x/listen"));
    EXPECT_TRUE(IsPlaylistResponse("audio/x-mpegurl; charset=utf-8", "http://x/listen"));
    EXPECT_TRUE(IsPlaylistResponse("text/plain", "http://x/radio.PLS?id=3"));
    EXPECT_TRUE(IsPlaylistResponse("", "http://x/radio.m3u"));
    // An audio type outweighs the .m3u name; the name decides only when the type is missing or as
    // general as text/plain.
    EXPECT_FALSE(IsPlaylistResponse("audio/mpeg", "http://x/radio.m3u"));
    EXPECT_FALSE(IsPlaylistResponse("", "http://x/stream"));
}

TEST(Id3Guard, DefusesOnlyHeadersAnnouncingMoreThanAStreamTagHoldsHoweverTheyAreCut) {
    // The size is four groups of 7 bits, so 10 00 at the end means 16 * 128 = 2048. The explicit
    // length keeps the NULs inside the header.
    const std::string huge("ID3\x04\x00\x00\x7f\x7f\x7f\x7f", 10);  // 256 MiB
    const std::string small("ID3\x03\x00\x00\x00\x00\x10\x00", 10); // 2 KiB
    // A size byte with its top bit set is no valid ID3v2 size, so this header has to pass
    // unchanged.
    const std::string notSyncsafe("ID3\x03\x00\x00\x80\x7f\x7f\x7f", 10);
    struct Case {
        std::string in;
        std::string out;
    };
    // Defusing rewrites "ID3" as "id3", which keeps the byte count. The extra "I" before the tag
    // checks that a false start does not hide the real one.
    const Case cases[] = {
        {"audio" + huge + "more", "audio" + ("id3" + huge.substr(3)) + "more"},
        {"I" + huge + "ID", "I" + ("id3" + huge.substr(3)) + "ID"},
        {small + "frames", small + "frames"},
        {notSyncsafe + "frames", notSyncsafe + "frames"},
        {"plain audio IDs", "plain audio IDs"},
    };
    for (const Case& c : cases) {
        for (std::size_t cut = 0; cut <= c.in.size(); ++cut) {
            Id3Guard guard;
            std::string out;
            Id3GuardFilter(guard, c.in.data(), cut, out);
            Id3GuardFilter(guard, c.in.data() + cut, c.in.size() - cut, out);
            // At most the start of a header is held back for the next piece.
            EXPECT_LT(guard.held.size(), 10u);
            // A trailing "ID" may still be waiting for the rest of a header, so the held bytes are
            // added before comparing.
            EXPECT_EQ(out + guard.held, c.out) << "cut at " << cut;
        }
    }
}

} // namespace
