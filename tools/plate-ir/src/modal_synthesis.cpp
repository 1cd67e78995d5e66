/*
 * Renders a sum of decaying cosines into a stereo signal, either quickly by inverse FFT or sample
 * by sample. In the fast path the StftSynthesiser constructor turns modes into voices with a
 * precomputed spectral kernel, and run() adds the live voices into one spectrum per channel and
 * frame, transforms it and overlap-adds the result. Each voice carries a phasor that moves on by
 * one hop per frame, so frames must be visited in order without gaps. Modes that decay too fast
 * for this at the onset get their first samples from addDirectHeads instead.
 */
#include "modal_synthesis.h"

#include <pffft.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace plateir
{
namespace
{
using cdouble = std::complex<double>;
constexpr double pi = 3.14159265358979323846;

// 4-term Blackman-Harris; with a hop of a quarter window its overlap-add is exactly 4 * a0.
constexpr double windowTerms[4] = {0.35875, 0.48829, 0.14128, 0.01168};
constexpr int hopsPerWindow = 4;
constexpr int windowTermReach = 3; // highest cosine term of the window
// Also fixes the size of the kernel array in each voice: 2 * 8 + 1 = 17 bins.
constexpr int maxHalfWidth = 8;
constexpr int maxKernelWidth = 2 * maxHalfWidth + 1;
// The frames before the onset see each mode's analytic past, which grows backwards in time.
// A mode whose past would grow by more than this (nepers) would drown its own onset in the
// kernel's truncation error, so its first samples are summed directly instead.
constexpr double onsetGrowthLimit = 1.0;

// 1 - exp(x), accurate when exp(x) is close to 1 (a long mode right on a bin).
cdouble oneMinusExp(cdouble x)
{
    // Uses exp(a)cos(b) - 1 = expm1(a)cos(b) - 2 sin^2(b/2), which avoids subtracting two nearly
    // equal numbers when a and b are small.
    const double re = std::expm1(x.real());
    const double halfSin = std::sin(0.5 * x.imag());
    const cdouble expm1{re * std::cos(x.imag()) - 2.0 * halfSin * halfSin,
                        std::exp(x.real()) * std::sin(x.imag())};
    return -expm1;
}

double wrapPhase(double phase)
{
    // Brings the phase into -pi to pi. The complex exponential is unchanged by whole turns, and
    // the small argument keeps sine and cosine accurate.
    return std::remainder(phase, 2.0 * pi);
}

struct PffftDeleter
{
    void operator()(PFFFT_Setup* s) const { pffft_destroy_setup(s); }
};
struct AlignedDeleter
{
    void operator()(float* p) const { pffft_aligned_free(p); }
};
using AlignedBuffer = std::unique_ptr<float[], AlignedDeleter>;

AlignedBuffer alignedFloats(int count)
{
    // pffft needs SIMD-aligned memory, which must go back through its own free function; the
    // deleter takes care of that.
    auto* p = static_cast<float*>(pffft_aligned_malloc(sizeof(float) * (size_t)count));
    std::fill(p, p + count, 0.0f);
    return AlignedBuffer(p);
}

class StftSynthesiser
{
  public:
    StftSynthesiser(const std::vector<DecayingMode>& modes, int frames, double sampleRate,
                    const StftSynthesisOptions& options)
        : fftSize(options.fftSize), hop(options.fftSize / hopsPerWindow), halfWidth(options.kernelHalfWidth),
          frameCount(frames), fs(sampleRate)
    {
        // A requirement of pffft's real transform. It also makes the hop, a quarter of the size, a
        // whole number.
        if (fftSize % 32 != 0)
            throw std::invalid_argument("FFT size must be a multiple of 32");
        // A wider kernel would overrun the fixed array in Voice.
        if (halfWidth > maxHalfWidth)
            throw std::invalid_argument("kernel half width is at most 8 bins");
        prepareVoices(modes, options.dropBelowDb);
    }

    // Advances the phasors stored in the voices, so one object serves a single run.
    StereoSignal run()
    {
        const int halfBins = fftSize / 2 + 1;
        std::vector<float> specLeft(2 * (size_t)halfBins), specRight(2 * (size_t)halfBins);
        auto packed = alignedFloats(fftSize), timeFrame = alignedFloats(fftSize),
             work = alignedFloats(fftSize);
        std::unique_ptr<PFFFT_Setup, PffftDeleter> setup(pffft_new_setup(fftSize, PFFFT_REAL));

        // A window spans four hops, so sample 0 is also covered by the three frames that start
        // before it. Without them the window sum would not yet be constant there.
        const int firstFrame = -(hopsPerWindow - 1); // the first frames see each mode's analytic past
        // The last frame is the one that starts at or before the final sample. With a hop of 1024
        // and 48000 samples this is 47999 / 1024 = 46, and the buffers hold 49 * 1024 + 4096 =
        // 54272 samples.
        const int lastFrame = (frameCount - 1) / hop;
        const size_t outputLength = (size_t)(lastFrame - firstFrame) * hop + fftSize;
        std::vector<float> outLeft(outputLength), outRight(outputLength);
        // Undoes two gains at once: the factor fftSize of pffft's unscaled backward transform, and
        // the constant sum 4 * a0 of the overlapping windows.
        const float scale = (float)(1.0 / (fftSize * hopsPerWindow * windowTerms[0]));

        size_t live = voices.size();
        for (int frame = firstFrame; frame <= lastFrame; ++frame)
        {
            // Voices are sorted by falling lastFrame, so the ended ones gather at the back, and
            // shrinking the prefix drops them for good.
            while (live > 0 && voices[live - 1].lastFrame < frame)
                --live;
            std::fill(specLeft.begin(), specLeft.end(), 0.0f);
            std::fill(specRight.begin(), specRight.end(), 0.0f);
            // addVoice also advances the phasor, which starts out at the voice's firstFrame. It
            // must therefore run exactly once for each frame from there on.
            for (size_t v = 0; v < live; ++v)
                if (frame >= voices[v].firstFrame)
                    addVoice(voices[v], specLeft.data(), specRight.data());

            const size_t offset = (size_t)(frame - firstFrame) * hop;
            inverseInto(specLeft.data(), setup.get(), packed.get(), timeFrame.get(), work.get(),
                        outLeft.data() + offset, scale);
            inverseInto(specRight.data(), setup.get(), packed.get(), timeFrame.get(), work.get(),
                        outRight.data() + offset, scale);
        }

        // The buffers begin three hops before the onset, so this is the index of output sample 0.
        const size_t skip = (size_t)(-firstFrame) * hop;
        addDirectHeads(outLeft.data() + skip, outRight.data() + skip);
        StereoSignal result;
        result.left.assign(outLeft.begin() + (long)skip, outLeft.begin() + (long)skip + frameCount);
        result.right.assign(outRight.begin() + (long)skip, outRight.begin() + (long)skip + frameCount);
        return result;
    }

  private:
    struct Voice
    {
        cdouble phasor; // z^(frame * hop), advanced once per frame
        cdouble step;   // z^hop
        int firstBin;
        int kernelWidth;
        int firstFrame; // before it the voice is silent: its head is summed directly
        int lastFrame;
        bool touchesEdge; // kernel reaches DC or Nyquist, where the mirror image folds in
        float ampLeft;
        float ampRight;
        DecayingMode mode;
        std::array<std::complex<float>, maxKernelWidth> kernel;
    };

    void prepareVoices(const std::vector<DecayingMode>& modes, double dropBelowDb)
    {
        double meanSquare = 0.0;
        for (const auto& m : modes)
            meanSquare += 0.5 * (m.ampLeft * m.ampLeft + m.ampRight * m.ampRight);
        meanSquare /= std::max<size_t>(modes.size(), 1);
        // The reference is the RMS amplitude over both channels; 100 dB below it is a factor of
        // 1e-5.
        const double threshold = std::sqrt(meanSquare) * std::pow(10.0, -dropBelowDb / 20.0);

        voices.reserve(modes.size());
        for (const auto& m : modes)
        {
            const double peak = std::max(std::abs(m.ampLeft), std::abs(m.ampRight));
            // Voices kept are strictly above the threshold, so the logarithm in makeVoice is
            // positive. If all amplitudes are zero the threshold is zero too, and each mode is
            // dropped here before it could lead to 0 / 0.
            if (peak <= threshold)
                continue;
            voices.push_back(makeVoice(m, threshold));
        }
        // Longest-lived first, so the live voices of any frame are a prefix.
        std::stable_sort(voices.begin(), voices.end(),
                         [](const Voice& a, const Voice& b) { return a.lastFrame > b.lastFrame; });
    }

    Voice makeVoice(const DecayingMode& mode, double threshold) const
    {
        const double sigma = mode.decayRate / fs;
        const double omega = mode.angularFrequency / fs;
        const double peak = std::max(std::abs(mode.ampLeft), std::abs(mode.ampRight));

        Voice voice;
        // Nearest FFT bin: 0.5 rad per sample with 4096 points gives 325.9, so bin 326.
        const int centreBin = (int)std::lround(omega * fftSize / (2.0 * pi));
        // Decay within one frame shortens the effective window and widens its spectrum.
        const int width = std::min(halfWidth + (int)(sigma * fftSize / 4.0), maxHalfWidth);
        voice.firstBin = centreBin - width;
        voice.kernelWidth = 2 * width + 1;
        voice.touchesEdge = voice.firstBin <= 0 || centreBin + width >= fftSize / 2;
        voice.ampLeft = (float)(0.5 * mode.ampLeft); // Re(y) = (y + conj y) / 2
        voice.ampRight = (float)(0.5 * mode.ampRight);
        const double lifetime = std::log(peak / threshold) / std::max(mode.decayRate, 1e-9);
        // Number of hops until the louder channel reaches the threshold. A mode 100 dB above it
        // with a decay rate of 5 per second lasts 11.51 / 5 = 2.30 s, which at 48 kHz and a hop of
        // 1024 rounds up to frame 108. The cap keeps the cast to int in range for modes that
        // barely decay.
        voice.lastFrame = (int)std::min(std::ceil(lifetime * fs / hop), 1.0e9);
        voice.step = std::exp(cdouble(-sigma * hop, wrapPhase(omega * hop)));
        // Growth over the three pre-onset hops. With a hop of 1024 at 48 kHz the limit is passed
        // at decay rates above 48000 / 3072 = 15.6 per second.
        const bool directHead = sigma * hop * (hopsPerWindow - 1) > onsetGrowthLimit;
        voice.firstFrame = directHead ? 0 : -(hopsPerWindow - 1);
        // Start value for the voice's first frame: exactly 1 at frame 0, and at most e in size at
        // frame -3, because faster modes were sent to the direct head.
        voice.phasor =
            std::exp(cdouble(-sigma * hop * voice.firstFrame, wrapPhase(omega * hop * voice.firstFrame)));
        voice.mode = mode;
        voice.kernel = windowedSpectrum(sigma, omega, centreBin, width);
        return voice;
    }

    // Closed form of sum_n w(n) (z W^k)^n over one frame, for the bins around the mode.
    std::array<std::complex<float>, maxKernelWidth> windowedSpectrum(double sigma, double omega,
                                                                     int centreBin, int width) const
    {
        // Each cosine term of the window is a pair of copies of the spectrum shifted by p bins
        // either way, so the reciprocals must reach three bins beyond the kernel.
        const int reach = width + windowTermReach;
        std::vector<cdouble> reciprocal(2 * (size_t)reach + 1);
        for (int d = -reach; d <= reach; ++d)
        {
            const double binPhase = 2.0 * pi * (centreBin + d) / fftSize;
            reciprocal[(size_t)(d + reach)] = 1.0 / oneMinusExp(cdouble(-sigma, omega - binPhase));
        }
        // Numerator of the geometric series, 1 - z^N. It is the same for each bin, because the
        // bin's own phase makes whole turns over a frame.
        const cdouble frameDecay = oneMinusExp(cdouble(-sigma * fftSize, wrapPhase(omega * fftSize)));
        auto at = [&](int d) { return reciprocal[(size_t)(d + reach)]; };

        std::array<std::complex<float>, maxKernelWidth> kernel{};
        for (int d = -width; d <= width; ++d)
        {
            cdouble sum = windowTerms[0] * at(d);
            // Half of each term goes to either shift. The alternating signs must match those in
            // window().
            for (int p = 1; p <= windowTermReach; ++p)
                sum += (p % 2 ? -0.5 : 0.5) * windowTerms[p] * (at(d - p) + at(d + p));
            kernel[(size_t)(d + width)] = std::complex<float>(frameDecay * sum);
        }
        return kernel;
    }

    void addVoice(Voice& voice, float* left, float* right) const
    {
        const float pr = (float)voice.phasor.real();
        const float pim = (float)voice.phasor.imag();
        // Advanced before the branch below, so folded voices keep in step too. The current frame
        // uses the copies taken above.
        voice.phasor *= voice.step;
        const std::complex<float>* g = voice.kernel.data();
        if (voice.touchesEdge)
        {
            addFolded(voice, pr, pim, left, right);
            return;
        }
        // Spectra are stored as interleaved real and imaginary parts, two floats per bin.
        float* l = left + 2 * voice.firstBin;
        float* r = right + 2 * voice.firstBin;
        const float al = voice.ampLeft, ar = voice.ampRight;
        for (int d = 0; d < voice.kernelWidth; ++d)
        {
            // The product of phasor and kernel is shared by both channels, which differ only in
            // their real amplitude.
            const float cr = pr * g[d].real() - pim * g[d].imag();
            const float ci = pr * g[d].imag() + pim * g[d].real();
            l[2 * d] += al * cr;
            l[2 * d + 1] += al * ci;
            r[2 * d] += ar * cr;
            r[2 * d + 1] += ar * ci;
        }
    }

    // A real signal's spectrum is Hermitian: kernel bins past DC or Nyquist land mirrored and conjugated.
    void addFolded(const Voice& voice, float pr, float pim, float* left, float* right) const
    {
        const int half = fftSize / 2;
        for (int d = 0; d < voice.kernelWidth; ++d)
        {
            const std::complex<float> c = std::complex<float>(pr, pim) * voice.kernel[(size_t)d];
            const int k = voice.firstBin + d;
            // The second modulo makes negative bins positive. With 4096 points, k = -2 gives
            // direct bin 4094, which lies in the unused upper half, and mirror bin 2, which gets
            // the conjugate. At k = 0 both are bin 0, so the imaginary parts cancel and the halved
            // real amplitude doubles back to its full value.
            const int direct = ((k % fftSize) + fftSize) % fftSize;
            const int mirror = ((-k % fftSize) + fftSize) % fftSize;
            if (direct <= half)
            {
                left[2 * direct] += voice.ampLeft * c.real();
                left[2 * direct + 1] += voice.ampLeft * c.imag();
                right[2 * direct] += voice.ampRight * c.real();
                right[2 * direct + 1] += voice.ampRight * c.imag();
            }
            if (mirror <= half)
            {
                left[2 * mirror] += voice.ampLeft * c.real();
                left[2 * mirror + 1] -= voice.ampLeft * c.imag();
                right[2 * mirror] += voice.ampRight * c.real();
                right[2 * mirror + 1] -= voice.ampRight * c.imag();
            }
        }
    }

    // What the skipped pre-onset frames would have overlap-added: the mode itself, weighted by
    // the part of the constant window sum those frames carry.
    void addDirectHeads(float* left, float* right) const
    {
        // Pre-onset frames reach no further than three hops into the output, so later samples need
        // no correction.
        const int headLength = std::min((hopsPerWindow - 1) * hop, frameCount);
        std::vector<double> missingWeight((size_t)headLength, 0.0);
        // Sums the window values of the frames that start j hops before sample 0. At n = 0 the
        // weight is about 0.99996, since frame 0 has hardly opened its window; it falls towards 0
        // at the end of the head.
        for (int n = 0; n < headLength; ++n)
            for (int j = 1; j < hopsPerWindow; ++j)
                if (n + j * hop < fftSize)
                    missingWeight[(size_t)n] += window(n + j * hop) / (hopsPerWindow * windowTerms[0]);
        for (const auto& voice : voices)
        {
            // A firstFrame of 0 marks the voices whose earlier frames were skipped. Adding a head
            // to others would count their onset twice.
            if (voice.firstFrame != 0)
                continue;
            const cdouble step =
                std::exp(cdouble(-voice.mode.decayRate / fs, voice.mode.angularFrequency / fs));
            cdouble state = 1.0;
            for (int n = 0; n < headLength; ++n)
            {
                const double y = state.real() * missingWeight[(size_t)n];
                left[n] += (float)(voice.mode.ampLeft * y);
                right[n] += (float)(voice.mode.ampRight * y);
                state *= step;
            }
        }
    }

    double window(int n) const
    {
        const double x = 2.0 * pi * n / fftSize;
        return windowTerms[0] - windowTerms[1] * std::cos(x) + windowTerms[2] * std::cos(2 * x) -
               windowTerms[3] * std::cos(3 * x);
    }

    void inverseInto(const float* spectrum, PFFFT_Setup* setup, float* packed, float* timeFrame, float* work,
                     float* out, float scale) const
    {
        const int half = fftSize / 2;
        // pffft's ordered real format puts the real parts of DC and Nyquist into the first two
        // floats. Their imaginary parts are zero for a real signal and have no slot.
        packed[0] = spectrum[0];
        packed[1] = spectrum[2 * half];
        // Bins 1 to half - 1 have the same layout in both buffers.
        std::memcpy(packed + 2, spectrum + 2, sizeof(float) * 2 * (size_t)(half - 1));
        pffft_transform_ordered(setup, packed, timeFrame, work, PFFFT_BACKWARD);
        // Adds rather than assigns, since neighbouring frames overlap in the output.
        for (int n = 0; n < fftSize; ++n)
            out[n] += scale * timeFrame[n];
    }

    const int fftSize;
    const int hop;
    const int halfWidth;
    const int frameCount;
    const double fs;
    std::vector<Voice> voices;
};

} // namespace

StereoSignal synthesiseStft(const std::vector<DecayingMode>& modes, int frames, double sampleRate,
                            const StftSynthesisOptions& options)
{
    return StftSynthesiser(modes, frames, sampleRate, options).run();
}

StereoSignal synthesiseDirect(const std::vector<DecayingMode>& modes, int frames, double sampleRate)
{
    // Sums in double precision and rounds to float only at the end, so errors from thousands of
    // modes do not build up.
    std::vector<double> left((size_t)frames), right((size_t)frames);
    for (const auto& mode : modes)
    {
        const cdouble step =
            std::exp(cdouble(-mode.decayRate / sampleRate, mode.angularFrequency / sampleRate));
        // The state starts at 1, so each mode begins at the peak of its cosine, as in the fast
        // version.
        cdouble state = 1.0;
        for (int n = 0; n < frames; ++n)
        {
            left[(size_t)n] += mode.ampLeft * state.real();
            right[(size_t)n] += mode.ampRight * state.real();
            state *= step;
        }
    }
    return {std::vector<float>(left.begin(), left.end()), std::vector<float>(right.begin(), right.end())};
}

} // namespace plateir
