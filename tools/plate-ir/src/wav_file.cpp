/*
 * Turns float stereo into dithered 24-bit codes, writes such codes as a RIFF/WAVE file, and reads
 * PCM WAV files back to floats. Quantising and writing are separate steps joined by one vector of
 * interleaved left and right codes. The writer builds the whole file in memory so that the RIFF
 * size can be filled in before the single write. The reader walks all chunks first and decodes
 * afterwards, so "fmt " may come before or after "data".
 */
#include "wav_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace plateir
{
namespace
{
constexpr double fullScale24 = 8388608.0;
constexpr int junkPayloadBytes = 92; // room a later tool could claim for its own metadata

// Shifting byte by byte gives little-endian output on any host: 48000 (0xBB80) becomes 80 BB 00
// 00.
void putU32(std::vector<unsigned char>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back((unsigned char)(v >> (8 * i)));
}

void putU16(std::vector<unsigned char>& out, std::uint16_t v)
{
    out.push_back((unsigned char)v);
    out.push_back((unsigned char)(v >> 8));
}

void putId(std::vector<unsigned char>& out, const char* id)
{
    out.insert(out.end(), id, id + 4);
}

std::uint32_t getU32(const unsigned char* p)
{
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would
    // shift into the sign bit.
    return (std::uint32_t)p[0] | ((std::uint32_t)p[1] << 8) | ((std::uint32_t)p[2] << 16) |
           ((std::uint32_t)p[3] << 24);
}

std::uint16_t getU16(const unsigned char* p)
{
    return (std::uint16_t)(p[0] | (p[1] << 8));
}

// The state must never be zero, because the shifts and XORs would then keep it at zero. unit()
// takes the top 53 bits, as many as a double holds exactly, and divides by 2^53.
struct XorShift
{
    std::uint64_t state;
    double unit() // [0, 1)
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return (double)(state >> 11) / 9007199254740992.0;
    }
};

} // namespace

std::vector<std::int32_t> quantiseTo24Bit(const StereoSignal& signal, std::uint64_t ditherSeed)
{
    // Setting the lowest bit rules out a zero state; as a result seeds 2 and 3 give the same
    // dither.
    XorShift rng{ditherSeed | 1u};
    std::vector<std::int32_t> codes;
    codes.reserve(signal.left.size() * 2);
    // The left channel sets the frame count, so the right one must be at least as long.
    for (size_t n = 0; n < signal.left.size(); ++n)
    {
        for (float x : {signal.left[n], signal.right[n]})
        {
            // The difference of two uniform draws has a triangular distribution between -1 and 1
            // code.
            const double tpdf = rng.unit() - rng.unit();
            const double code = std::floor((double)x * fullScale24 + tpdf + 0.5);
            // Clamping comes before the cast because the positive side has one code less: an input
            // of 1.0 without dither gives 8388608 and is stored as 8388607.
            codes.push_back((std::int32_t)std::clamp(code, -fullScale24, fullScale24 - 1.0));
        }
    }
    return codes;
}

void writeWav24(const std::string& path, const std::vector<std::int32_t>& codes, int sampleRate)
{
    const std::uint32_t dataBytes = (std::uint32_t)codes.size() * 3;
    std::vector<unsigned char> out;
    out.reserve(dataBytes + 200);
    putId(out, "RIFF");
    putU32(out, 0); // patched below
    putId(out, "WAVE");
    putId(out, "JUNK");
    putU32(out, junkPayloadBytes);
    out.insert(out.end(), junkPayloadBytes, 0);
    putId(out, "fmt ");
    // The 16-byte PCM format body: tag 1, two channels, rate, bytes per second, bytes per frame,
    // bits per sample. A frame is 2 * 3 = 6 bytes, so 48000 Hz gives 288000 bytes per second.
    putU32(out, 16);
    putU16(out, 1);
    putU16(out, 2);
    putU32(out, (std::uint32_t)sampleRate);
    putU32(out, (std::uint32_t)sampleRate * 6);
    putU16(out, 6);
    putU16(out, 24);
    putId(out, "data");
    putU32(out, dataBytes);
    for (std::int32_t c : codes)
    {
        const auto u = (std::uint32_t)c;
        out.push_back((unsigned char)u);
        out.push_back((unsigned char)(u >> 8));
        out.push_back((unsigned char)(u >> 16));
    }
    // RIFF chunks start on even offsets. The pad byte counts in the RIFF size below but not in the
    // chunk's own size.
    if (dataBytes % 2)
        out.push_back(0);
    const std::uint32_t riffSize = (std::uint32_t)out.size() - 8;
    out[4] = (unsigned char)riffSize;
    out[5] = (unsigned char)(riffSize >> 8);
    out[6] = (unsigned char)(riffSize >> 16);
    out[7] = (unsigned char)(riffSize >> 24);

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        throw std::runtime_error("cannot write " + path);
    file.write(reinterpret_cast<const char*>(out.data()), (std::streamsize)out.size());
    if (!file)
        throw std::runtime_error("failed writing " + path);
}

WavFile readWav(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot open " + path);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        throw std::runtime_error(path + " is not RIFF/WAVE");

    WavFile wav;
    const unsigned char* dataStart = nullptr;
    std::uint32_t dataBytes = 0;
    size_t pos = 12;
    while (pos + 8 <= bytes.size())
    {
        const std::string id(reinterpret_cast<const char*>(bytes.data() + pos), 4);
        const std::uint32_t size = getU32(bytes.data() + pos + 4);
        if (pos + 8 + size > bytes.size())
            throw std::runtime_error(path + ": chunk '" + id + "' runs past the end");
        const unsigned char* body = bytes.data() + pos + 8;
        wav.chunkIds.push_back(id);
        if (id == "fmt ")
        {
            wav.formatTag = getU16(body);
            wav.channels = getU16(body + 2);
            wav.sampleRate = (int)getU32(body + 4);
            wav.bitsPerSample = getU16(body + 14);
        }
        else if (id == "data")
        {
            dataStart = body;
            dataBytes = size;
        }
        // An odd chunk is followed by a pad byte, so a size of 5 moves on by 8 + 5 + 1 = 14 bytes.
        pos += 8 + size + (size % 2);
    }
    // Without a "fmt " chunk the channel count is still 0, so that case is refused here as well.
    if (dataStart == nullptr || wav.channels < 1 || wav.channels > 2 ||
        (wav.bitsPerSample != 16 && wav.bitsPerSample != 24))
        throw std::runtime_error(path + ": unsupported or missing format");

    const int bytesPerSample = wav.bitsPerSample / 8;
    // Integer division drops an incomplete last frame: 10 bytes of 16-bit stereo give 2 frames.
    wav.frames = (int)(dataBytes / (std::uint32_t)(bytesPerSample * wav.channels));
    wav.samples.left.resize((size_t)wav.frames);
    wav.samples.right.resize((size_t)wav.frames);
    const double scale = 1.0 / (wav.bitsPerSample == 24 ? fullScale24 : 32768.0);
    for (int n = 0; n < wav.frames; ++n)
    {
        for (int ch = 0; ch < wav.channels; ++ch)
        {
            const unsigned char* p = dataStart + ((size_t)n * wav.channels + ch) * bytesPerSample;
            // The three bytes go into the top of a 32-bit word, so that the shift back down by 8
            // extends the sign: FF FF FF becomes 0xFFFFFF00 and then -1.
            std::int32_t v = bytesPerSample == 3
                                 ? (std::int32_t)(((std::uint32_t)p[0] << 8) | ((std::uint32_t)p[1] << 16) |
                                                  ((std::uint32_t)p[2] << 24)) >>
                                       8
                                 : (std::int16_t)getU16(p);
            (ch == 0 ? wav.samples.left : wav.samples.right)[(size_t)n] = (float)(v * scale);
        }
        if (wav.channels == 1)
            wav.samples.right[(size_t)n] = wav.samples.left[(size_t)n];
    }
    return wav;
}

} // namespace plateir
