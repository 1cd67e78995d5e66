#pragma once

#include <vector>

#include "StereoFrameWindow.h"
#include "StereoSample.h"

// Carries the wet path between the host's rate and the rate the IRs are held at when the host runs
// at two or four times it (80 kHz and up): the input is low-passed and decimated, the wet chain
// runs at the IRs' own rate, exactly as it does in a 44.1 or 48 kHz session, and its output is
// interpolated back. So the plate keeps its decay, level and colour at every rate, and costs about
// the same per second of audio. Both filters are linear-phase low-passes of 32 taps per step of
// rate with their -6 dB point at the lower rate's Nyquist frequency and 80 dB of stop band from
// 0.58 of the lower rate on; together they delay the wet signal by (64 x factor - 2) / 2 host
// samples, about 0.66 ms.
// The decimation phase is counted from the last reset, never from a block start, so the output does
// not depend on the host's block sizes.
// Threads: prepare() (allocates) and reset() from the preparing thread; the rest on the audio thread.
class WetRateConverter
{
  public:
    static constexpr int tapsPerStep = 32;

    // Host samples one block call takes at most: a whole chunk of the chain's 64 engine samples
    // at up to four times the engine's rate.
    static constexpr int maximumBlock = 256;

    // factor: host rate / engine rate, a power of two; 1 leaves the converter unused.
    void prepare(int factor);
    void reset() noexcept;

    int factor() const noexcept { return rateFactor; }
    // Host samples by which the wet signal leaves later than it would without conversion.
    double delayInHostSamples() const noexcept { return rateFactor == 1 ? 0.0 : (double)(length - 1); }

    // Takes one host-rate input sample; true when it completes an engine-rate sample, which is
    // written to `engineInput`.
    bool decimate(StereoSample in, StereoSample& engineInput) noexcept;

    // Takes the wet chain's output for the engine sample decimate() just completed.
    void pushWet(StereoSample wet) noexcept;

    // The wet signal at the host rate for the host sample just decimated.
    StereoSample interpolate() noexcept;

    // The same a block at a time: decimates n host samples, writes the engine samples they
    // complete and returns how many there are.
    int decimate(const float* left, const float* right, int n, float* engineLeft,
                 float* engineRight) noexcept;

    // Given the wet chain's output for the engine samples the last decimate() completed, the wet
    // signal at the host rate for its n host samples: what one sample at a time would give.
    void interpolate(const float* wetLeftIn, const float* wetRightIn, float* left, float* right,
                     int n) noexcept;

  private:
    // Each tap twice in a row, reversed to meet a history read oldest first.
    static std::vector<float> pairedReversed(const float* taps, int n, float scale);

    int rateFactor = 1;
    int length = 0;
    int phase = 0;                       // host samples since the last completed engine sample
    int phaseBeforeBlock = 0;            // the phase where the last decimated block began
    std::vector<float> decimatorTaps;    // paired and reversed
    std::vector<float> interpolatorTaps; // per phase a paired, reversed row of tapsPerStep, times the factor
    int completedInBlock = 0;            // engine samples the last decimated block completed
    StereoFrameWindow input, wet;
};
