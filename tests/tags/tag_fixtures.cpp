// Tag test fixtures: drive D:, tag records, lame-encoded audio.
#include "tests/tags/tag_fixtures.h"

#include "platform/dos/drives.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

void TagDriveTest::SetUp() {
    d = MakeTempDir("tags");
    SetDriveMap({{'C', "/", "", ""}, {'D', d, "", ""}});
}

std::string TagDriveTest::Host(const std::string& name) const {
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    return d + "/" + path;
}

namespace {

void PutField(std::string& tag, std::size_t offset, std::size_t width, const std::string& text,
              char fill) {
    std::string field = text.substr(0, width);
    field.resize(width, fill);
    tag.replace(offset, width, field);
}

void PutLe(std::string& bytes, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string ToneWav() {
    const std::uint32_t rate = 8000, samples = rate / 4;
    std::string wav = "RIFF";
    PutLe(wav, 36 + samples * 2, 4);
    wav += "WAVEfmt ";
    PutLe(wav, 16, 4);
    PutLe(wav, 1, 2); // PCM
    PutLe(wav, 1, 2); // mono
    PutLe(wav, rate, 4);
    PutLe(wav, rate * 2, 4);
    PutLe(wav, 2, 2);
    PutLe(wav, 16, 2);
    wav += "data";
    PutLe(wav, samples * 2, 4);
    for (std::uint32_t i = 0; i < samples; ++i) {
        auto sample = static_cast<std::int16_t>(8000 * std::sin(i * 2 * M_PI * 440 / rate));
        PutLe(wav, static_cast<std::uint16_t>(sample), 2);
    }
    return wav;
}

} // namespace

std::string TagBytes(const TagRecipe& recipe) {
    std::string tag(128, '\0');
    tag.replace(0, 3, "TAG");
    PutField(tag, 3, 30, recipe.title, recipe.fill);
    PutField(tag, 33, 30, recipe.artist, recipe.fill);
    PutField(tag, 63, 30, recipe.album, recipe.fill);
    PutField(tag, 93, 4, recipe.year, recipe.fill);
    PutField(tag, 97, 30, recipe.comment, recipe.fill);
    tag[127] = static_cast<char>(recipe.genre);
    return tag;
}

std::string LameMp3Bytes() {
    static const std::string bytes = [] {
        std::string dir = MakeTempDir("lame");
        std::string wav = dir + "/tone.wav", mp3 = dir + "/tone.mp3";
        if (!WriteHostFile(wav, ToneWav()))
            return std::string();
        std::string command = "lame --silent '" + wav + "' '" + mp3 + "'";
        if (std::system(command.c_str()) != 0)
            return std::string();
        return ReadHostFile(mp3);
    }();
    return bytes;
}
