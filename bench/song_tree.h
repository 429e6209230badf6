// The benchmarks' song tree: 250 artists of 20 album directories of 20
// files, half of them MP3 files of real MPEG frames with an ID3v1 tag, and
// the reference walk that reads each MP3's tag as plainly as it can.
#pragma once

#include <string>

constexpr int kArtists = 250;
constexpr int kAlbums = 20;        // directories of files: 250 x 20 = 5,000
constexpr int kFilesPerAlbum = 20; // half of them MP3 files
constexpr int kFrames = 8;         // MPEG frames per MP3 file
constexpr int kFiles = kArtists * kAlbums * kFilesPerAlbum;

// Makes the tree below root (which may exist).
void MakeTree(const std::string& root);
// The reference of the tag search: readdir with the entry's type, and for
// each MP3 one open, one pread of its last 128 bytes and one close; returns
// the number of tags found.
long WalkAndReadTails(const std::string& directory);
