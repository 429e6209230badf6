// Writes a short WAV file for the example songs: a tune of plain tones
// (16-bit mono, 22050 Hz) that the build then encodes with lame.
// Usage: make_tone <output.wav> <seconds> <frequency in Hz>...
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

constexpr std::uint32_t kRate = 22050;

void PutLe(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_tone <output.wav> <seconds> <frequency>...\n");
        return 2;
    }
    double seconds = std::atof(argv[2]);
    std::vector<double> notes;
    for (int i = 3; i < argc; ++i)
        notes.push_back(std::atof(argv[i]));
    if (seconds <= 0 || seconds > 60) {
        std::fprintf(stderr, "make_tone: seconds must be between 0 and 60\n");
        return 2;
    }
    auto samples = static_cast<std::uint32_t>(seconds * kRate);
    std::uint32_t perNote = samples / static_cast<std::uint32_t>(notes.size()) + 1;
    std::ofstream out(argv[1], std::ios::binary);
    out.write("RIFF", 4);
    PutLe(out, 36 + samples * 2, 4);
    out.write("WAVEfmt ", 8);
    PutLe(out, 16, 4);
    PutLe(out, 1, 2); // PCM
    PutLe(out, 1, 2); // mono
    PutLe(out, kRate, 4);
    PutLe(out, kRate * 2, 4);
    PutLe(out, 2, 2);
    PutLe(out, 16, 2);
    out.write("data", 4);
    PutLe(out, samples * 2, 4);
    const double pi = std::acos(-1.0);
    for (std::uint32_t i = 0; i < samples; ++i) {
        std::uint32_t inNote = i % perNote;
        double frequency = notes[i / perNote];
        // A short fade at both ends of every note keeps it from clicking.
        double fade = std::fmin(1.0, std::fmin(inNote, perNote - inNote) / 400.0);
        double value = 0.3 * fade * std::sin(2 * pi * frequency * i / kRate);
        PutLe(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(value * 32767)), 2);
    }
    return out ? 0 : 1;
}
