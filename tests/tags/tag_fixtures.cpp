// Tag test fixtures: drive D:, tag records, lame-encoded audio.
#include "tests/tags/tag_fixtures.h"

#include "platform/dos/drives.h"
#include "tests/support/mp3_fixtures.h"
#include "tests/support/temp_dir.h"

#include <algorithm>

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

// Cuts the text to width, fills what is left and overwrites exactly that many bytes, so the record
// keeps its length and the later offsets stay right. "abc" in a field of 30 gets 27 fill bytes;
// "20045" in a field of 4 becomes "2004".
void PutField(std::string& tag, std::size_t offset, std::size_t width, const std::string& text,
              char fill) {
    std::string field = text.substr(0, width);
    field.resize(width, fill);
    tag.replace(offset, width, field);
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
    // The initializer runs on the first call and its result is kept, even when it is the empty
    // string of a failed encoding, so callers check the size before they use it.
    static const std::string bytes = [] {
        std::string mp3 = MakeMp3(MakeTempDir("lame"), "tone", 0.25, {"--resample", "8"});
        return mp3.empty() ? std::string() : ReadHostFile(mp3);
    }();
    return bytes;
}
