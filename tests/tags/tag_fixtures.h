// Fixtures of the tag tests: a temporary folder as drive D:, 128-byte tag
// records made byte by byte, and short real MP3 files encoded by lame.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

// Drive D: on a fresh temporary folder (C: stays "/").
struct TagDriveTest : testing::Test {
    void SetUp() override;
    // The Linux path of "D:\<name>" ('\' in name becomes '/').
    std::string Host(const std::string& name) const;
    std::string d;
};

// A tag record: every text field filled up with fill behind its text, genre
// byte as given. Texts longer than their field are cut.
struct TagRecipe {
    TagRecipe(std::string title = "", std::string artist = "", std::string album = "",
              std::string year = "", std::string comment = "", unsigned char genre = 255,
              char fill = '\0')
        : title(std::move(title)), artist(std::move(artist)), album(std::move(album)),
          year(std::move(year)), comment(std::move(comment)), genre(genre), fill(fill) {}
    std::string title, artist, album, year, comment;
    unsigned char genre;
    char fill;
};
std::string TagBytes(const TagRecipe& recipe);

// A short MP3 file (a quarter second of a tone) made by lame, without any
// tag; the bytes are encoded once per process.
std::string LameMp3Bytes();
