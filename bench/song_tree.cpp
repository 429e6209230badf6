// The benchmarks' song tree and its reference walk.
#include "bench/song_tree.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <strings.h>
#include <unistd.h>

namespace {

// Builds a directory tree of generated songs and covers, and counts the ID3v1 tags in such a tree
// with a plain recursive walk. MakeTree puts the same frame bytes in front of a 128-byte tag of
// each song's own, and WalkAndReadTails looks for that tail again. The two share nothing but the
// files on disk, so the tree has to be made before the walk can count it.
void PutField(std::string& tag, std::size_t offset, std::size_t width, const std::string& text) {
    // Padding first and cutting after makes the new text exactly width bytes, so later fields keep
    // their offsets and the tag stays 128 bytes long.
    tag.replace(offset, width, (text + std::string(width, ' ')).substr(0, width));
}

// MPEG-1 layer III, 128 kbit/s, 44.1 kHz, no padding: 417 bytes a frame.
std::string Frames() {
    // The length is 144 * 128000 / 44100 = 417.9, cut to 417. Only the four header bytes are set;
    // the rest of the frame stays zero.
    std::string frame(417, '\0');
    frame[0] = '\xFF';
    frame[1] = '\xFB';
    frame[2] = '\x90';
    frame[3] = '\x64';
    std::string frames;
    for (int i = 0; i < kFrames; ++i)
        frames += frame;
    return frames;
}

} // namespace

void MakeTree(const std::string& root) {
    std::string body = Frames();
    for (int artist = 0; artist < kArtists; ++artist)
        for (int album = 0; album < kAlbums; ++album) {
            std::string directory =
                root + "/Artist " + std::to_string(artist) + "/Album " + std::to_string(album);
            std::filesystem::create_directories(directory);
            for (int file = 0; file < kFilesPerAlbum; ++file) {
                // Odd numbers become covers, so 20 files give 10 songs.
                if (file % 2) {
                    std::ofstream(directory + "/cover " + std::to_string(file) + ".jpg") << "jpg";
                    continue;
                }
                std::string tag(128, '\0');
                tag.replace(0, 3, "TAG");
                PutField(tag, 3, 30, "Track " + std::to_string(file));
                PutField(tag, 33, 30, "Artist " + std::to_string(artist));
                PutField(tag, 63, 30, "Album " + std::to_string(album));
                // The remainder keeps the year at four digits: artist 249 gives 1970 + 49 = 2019.
                PutField(tag, 93, 4, std::to_string(1970 + artist % 50));
                PutField(tag, 97, 30, "generated");
                tag[127] = static_cast<char>(file % 148);
                std::ofstream out(directory + "/" + std::to_string(file) + " Track.mp3",
                                  std::ios::binary);
                out << body << tag;
            }
        }
}

static bool EndsInMp3(const char* name) {
    std::size_t n = std::strlen(name);
    // The length test has to come first, or a name such as "a" would be compared from before its
    // start.
    return n >= 4 && strcasecmp(name + n - 4, ".mp3") == 0;
}

long WalkAndReadTails(const std::string& directory) {
    DIR* dir = opendir(directory.c_str());
    if (!dir)
        return 0;
    long found = 0;
    while (dirent* entry = readdir(dir)) {
        // Skips "." and "..", without which the recursion would not end, and hidden entries with
        // them.
        if (entry->d_name[0] == '.')
            continue;
        std::string path = directory + "/" + entry->d_name;
        if (entry->d_type == DT_DIR) {
            found += WalkAndReadTails(path);
        } else if (entry->d_type == DT_REG && EndsInMp3(entry->d_name)) {
            int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            char tail[128];
            off_t size = lseek(fd, 0, SEEK_END);
            // The size test keeps the offset from going negative and also catches a failed lseek
            // (-1). A generated song has 8 * 417 + 128 = 3464 bytes, so its tag is read from
            // offset 3336.
            if (size >= 128 && pread(fd, tail, sizeof tail, size - 128) == 128 &&
                std::memcmp(tail, "TAG", 3) == 0)
                ++found;
            close(fd);
        }
    }
    closedir(dir);
    return found;
}
