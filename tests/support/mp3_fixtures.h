// MP3 files made by the tests: a WAV written here, encoded by lame with the
// options of each case.
#pragma once

#include <string>
#include <vector>

enum class Sound { Sine, SineThenNoise, Sine1k };

// Writes seconds of 44.1 kHz stereo 16-bit sound (a 440 Hz sine at half of
// full scale; SineThenNoise alternates sine and loud noise every second, so
// that a VBR encoder changes bit rate; Sine1k is the sine at 1 kHz) and encodes it with
// "lame --quiet <lameArguments>". Returns the MP3 path, empty on failure.
std::string MakeMp3(const std::string& directory, const std::string& name, double seconds,
                    const std::vector<std::string>& lameArguments, Sound sound = Sound::Sine);

// Runs a program found on PATH, without a shell, and waits; its exit status,
// -1 on failure.
int RunProgram(const std::vector<std::string>& words);
