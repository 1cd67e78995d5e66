#pragma once

#include <cstdint>
#include <cstring>

#include <pffft.h>

#include "PartitionRebuilds.h"
#include "PartitionSpectra.h"

namespace NonUniformDetail
{
// The spectrum of a 512-tap partition's correction: its taps less its reference's, zero-padded,
// transformed, in the paired layout and normalised. Returns whether the correction is zero (then
// the spectrum is zeros and nothing is transformed).
inline bool transformCorrection(PFFFT_Setup* setup, const float* now, const float* reference, float* spectrum,
                                float* scratch) noexcept
{
    constexpr int blockSize = convolutionBlockSize, fftSize = 2 * convolutionBlockSize;
    const bool isZero = now == reference || std::memcmp(now, reference, sizeof(float) * blockSize) == 0;
    if (isZero)
    {
        std::memset(spectrum, 0, sizeof(float) * fftSize);
        return true;
    }
    for (int i = 0; i < blockSize; ++i)
        spectrum[i] = now[i] - reference[i];
    std::memset(spectrum + blockSize, 0, sizeof(float) * blockSize);
    pffft_transform(setup, spectrum, spectrum, scratch, PFFFT_FORWARD);
    toPairedAndNormalised(spectrum, fftSize);
    return false;
}

// The corrections that move to rebuilt references at the next block boundary (the sub-partitions of
// the long partitions that switch together, one each) have their new spectra transformed a share at
// a time during the block before, so that the boundary only copies them: a switch's rebuilds take
// effect in step, and their moves would otherwise fall on the same boundaries. A partition loaded
// after its move was staged has it transformed again at the boundary, from the taps it holds then:
// the spectra are the same either way.
class CorrectionMoves
{
  public:
    using Change = PartitionRebuilds::ReferenceChange;
    static constexpr int capacity = PartitionRebuilds::slotCount;
    static constexpr int fftSize = 2 * convolutionBlockSize;

    // Holds no spectra where no partition is long (`used` false).
    explicit CorrectionMoves(bool used)
        : floats(used ? (size_t)(capacity * fftSize) : 0), spectra(allocateFloats(floats))
    {
    }

    template <typename Function> void forEachBuffer(Function&& f) noexcept { f(spectra.get(), floats); }

    void restart() noexcept
    {
        block = -1;
        count = staged = 0;
    }

    bool planned(int64_t b) const noexcept { return block == b; }
    bool allStaged(int64_t b) const noexcept { return block == b && staged == count; }
    int size() const noexcept { return count; }

    // The moves of block b; changes holds n (at most capacity).
    void plan(int64_t b, const Change* changes, int n) noexcept
    {
        block = b;
        count = n;
        staged = 0;
        for (int i = 0; i < n; ++i)
            move[i] = {changes[i], nullptr, false};
    }

    // Transforms the planned moves' spectra up to the first `due`.
    void stageUpTo(int due, PFFFT_Setup* setup, const float* const* currentTaps, float* scratch) noexcept
    {
        for (; staged < due && staged < count; ++staged)
        {
            Move& m = move[staged];
            m.stagedWith = currentTaps[m.change.subPartition];
            m.isZero = transformCorrection(setup, m.stagedWith, m.change.taps, spectrum(staged), scratch);
        }
    }

    // At the boundary of block b: the staged spectrum of the move of sub-partition k to `reference`
    // copied `into` its place, if it was made from the taps k holds now (`isZero` set); false if
    // there is none.
    bool takeStaged(int64_t b, int k, const float* reference, const float* current, float* into,
                    bool& isZero) noexcept
    {
        for (int i = 0; i < staged && b == block; ++i)
            if (move[i].change.subPartition == k && move[i].change.taps == reference &&
                move[i].stagedWith == current)
            {
                std::memcpy(into, spectrum(i), sizeof(float) * fftSize);
                isZero = move[i].isZero;
                return true;
            }
        return false;
    }

  private:
    float* spectrum(int i) noexcept { return spectra.get() + (size_t)i * fftSize; }

    struct Move
    {
        Change change;
        const float* stagedWith; // the taps the partition held when its spectrum was made
        bool isZero;
    };
    const size_t floats;
    Floats spectra;
    Move move[capacity] = {};
    int64_t block = -1;
    int count = 0, staged = 0;
};
} // namespace NonUniformDetail
