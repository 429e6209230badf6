// Engine test fixtures: decoding what the engine recorded.
#pragma once

#include "tests/support/mp3_fixtures.h"

#include <string>

// Decodes MP3 bytes with libmpg123: the number of samples per channel, -1
// when no audio frame was found.
long long DecodedSamples(const std::string& mp3Bytes);
