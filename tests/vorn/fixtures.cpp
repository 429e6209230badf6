// Fixture files for the engine tests.
#include "tests/vorn/fixtures.h"

#include "tests/support/temp_dir.h"

#include <mpg123.h>

// Feeds the whole byte string to the decoder once, then pulls PCM until mpg123 returns anything
// but progress, normally MPG123_NEED_MORE because no further input follows.
long long DecodedSamples(const std::string& mp3Bytes) {
    int error = 0;
    mpg123_handle* decoder = mpg123_new(nullptr, &error);
    if (!decoder)
        return -1;
    mpg123_param2(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_open_feed(decoder);
    mpg123_feed(decoder, reinterpret_cast<const unsigned char*>(mp3Bytes.data()), mp3Bytes.size());
    long long samples = 0;
    bool sawFrame = false;
    unsigned char pcm[16384];
    for (;;) {
        std::size_t done = 0;
        int result = mpg123_read(decoder, pcm, sizeof pcm, &done);
        long rate = 0;
        int channels = 0, encoding = 0;
        if (done > 0 && mpg123_getformat(decoder, &rate, &channels, &encoding) == MPG123_OK) {
            sawFrame = true;
            // mpg123 reports bytes over all channels: 16384 bytes of 16-bit stereo are 4096
            // samples per channel.
            samples += static_cast<long long>(done) / (channels * mpg123_encsize(encoding));
        }
        // A new format may be announced before any PCM is delivered, so it must not end the loop.
        if (result == MPG123_NEW_FORMAT || (result == MPG123_OK && done > 0))
            continue;
        if (result != MPG123_OK)
            break;
    }
    mpg123_delete(decoder);
    return sawFrame ? samples : -1;
}
