#pragma once

#include "modal_synthesis.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plateir
{

struct WavFile
{
    int formatTag = 0;
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    int frames = 0;
    std::vector<std::string> chunkIds; // in file order
    StereoSignal samples;              // full scale is 1.0
};

// Rounds to 24-bit codes with triangular dither from a fixed seed, so the same input
// always gives the same bytes.
std::vector<std::int32_t> quantiseTo24Bit(const StereoSignal& signal, std::uint64_t ditherSeed);

// Writes 2-channel 24-bit PCM with a "JUNK" chunk ahead of "fmt " and "data".
void writeWav24(const std::string& path, const std::vector<std::int32_t>& interleavedCodes, int sampleRate);

// Reads a PCM WAV (16 or 24 bit, 1 or 2 channels), skipping chunks it does not know. Throws on malformed
// files.
WavFile readWav(const std::string& path);

} // namespace plateir
