/*
 * Runs a stereo convolution reverb one sample pair at a time, in place. prepare() has to come
 * first: it fixes the engine rate from which setParameters() works out cutoffs and delay lengths.
 * setParameters() sets smoothing targets and asks for a plate change. process() then sends each
 * pair down a delayed dry path and a wet path of convolution, modulated tail, saturation, filters
 * and pre-delay, and mixes the two. When the rate factor is above 1, the wet path runs only when
 * the converter hands over a decimated pair.
 */
#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "ConvolutionEngine.h"
#include "ImpulseResponseBank.h"
#include "PlateReverb.h"
#include "PlateSwitcher.h"
#include "SharedImpulseResponses.h"
#include "SmoothedParameter.h"
#include "StereoSample.h"
#include "WetRateConverter.h"

// The reverb as it ran before the wet chain was made block-wise: every stage one sample and one
// channel at a time, exact tanh, the framework's interpolating delay lines, the mix's curve taken
// per sample. It is kept as the reference the block-wise chain is held to: same input, same
// parameter blocks, outputs within a few millionths of their RMS. Nothing here is tuned for speed.
// It shares only what the block-wise chain did not change: the convolvers, the plate switcher's
// schedule, the rate converter and the shared bank.
class PerSampleReverb
{
  public:
    using Parameters = PlateReverb::Parameters;

    void prepare(double sampleRate, const ImpulseResponseBank::ResourceTable& impulseResponses)
    {
        const int rateFactor = (int)ImpulseResponseBank::ratioForSampleRate(sampleRate);
        engineSampleRate = sampleRate / rateFactor;
        convolution.reset();
        lowpassFilter.sampleRate = highpassFilter.sampleRate = (float)engineSampleRate;
        lfo.sampleRate = (float)engineSampleRate;
        prepareLine(modulationDelay, engineSampleRate);
        prepareLine(tailAlignmentDelay, engineSampleRate);
        prepareLine(dryDelay, sampleRate);
        prepareLine(preDelayLine, engineSampleRate);
        converter.prepare(rateFactor);
        dryDelaySamples = (float)PlateReverb::latencySamplesFor(sampleRate);

        fillShaperTable();
        dcBlocker.sampleRate = (float)engineSampleRate;
        // 64.7168 is pi times 20.6, so g has the value setCutoff() would give for a corner of 20.6
        // Hz.
        dcBlocker.g = (float)std::tan(64.71680986237223 / (double)dcBlocker.sampleRate);
        // The even polynomials make shape(0) about -0.182, not zero. A high-pass settled on a
        // constant holds that constant in s2 and nearly nothing in s1, so these values start the
        // filter at rest on silence; zeros would let a decaying step through.
        dcBlocker.s1[0] = dcBlocker.s1[1] = 2.04723e-06f;
        dcBlocker.s2[0] = dcBlocker.s2[1] = -0.182211f;
        switcher.forgetSelection();
        bank = SharedImpulseResponses::acquire(impulseResponses, sampleRate);
    }

    void setParameters(const Parameters& p)
    {
        active.target = 1.0f - p.bypass;
        mix.target = p.mix;
        lowpassFilter.setCutoff(usableCutoff(p.lowpass, lowpassFilter.sampleRate));
        highpassFilter.setCutoff(usableCutoff(p.highpass, highpassFilter.sampleRate));
        tailAlignmentSamples = ConvolutionEngine::tailAlignmentFor(engineSampleRate);
        alignmentToGive = true;
        preDelaySmoothed.target = (float)(engineSampleRate * 0.001 * p.preDelay);
        // At an engine rate of 48000 the centre is 981.6 samples and the swing set below is 19.632
        // samples either way.
        modulationBase = (float)((double)(lfo.sampleRate * 20.45f) * 0.001);
        // A rate of 0 stops the phase but not the depth, so the delay stays at the offset the sine
        // had reached.
        lfo.rate = p.modulate ? 0.635f : 0.0f;
        lfo.depth.target = (float)engineSampleRate * 10.225f * 0.001f * 0.04f;
        drive.target = p.drive;
        inputGain.target = std::pow(10.0f, p.inputGain * 0.05f);
        outputGain.target = std::pow(10.0f, p.outputGain * 0.05f);
        width.target = p.width;
        const int plate = (int)p.plate, time = (int)p.time;
        // Without a bank the other parameters still take effect and only the plate request is left
        // out.
        if (bank != nullptr && switcher.differsFromCurrent(plate, time))
            switcher.switchTo(plate, time, bank->irBankLeft[(size_t)plate][(size_t)time],
                              bank->irBankRight[(size_t)plate][(size_t)time]);
    }

    void process(float* left, float* right, int numSamples)
    {
        for (int n = 0; n < numSamples; ++n)
        {
            const StereoSample out = processStereoSample({left[n], right[n]});
            left[n] = out.left;
            right[n] = out.right;
        }
    }

  private:
    using Line = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd>;

    // Two-channel state-variable filter with shared coefficients and separate state per channel.
    // R2 of sqrt(2) gives a Butterworth response, and g must be set after sampleRate because the
    // cutoff is divided by it.
    struct Svf
    {
        float sampleRate = 0.0f, g = 0.0f, R2 = std::sqrt(2.0f);
        float s1[2] = {}, s2[2] = {};
        void setCutoff(float hz) { g = (float)std::tan((double)hz * 3.141592653589793 / (double)sampleRate); }
        void step(int c, float x, float& lp, float& hp)
        {
            const float k = g + R2;
            // This is hp = x - R2 * bp - lp, solved with bp and lp written out through g and the
            // old states, so the states may change only after hp is known.
            hp = (x - s1[c] * k - s2[c]) / (k * g + 1.0f);
            const float bp = hp * g + s1[c];
            s1[c] = bp + hp * g;
            lp = bp * g + s2[c];
            s2[c] = lp + bp * g;
        }
        float lowpass(int c, float x)
        {
            float lp, hp;
            step(c, x, lp, hp);
            return lp;
        }
        float highpass(int c, float x)
        {
            float lp, hp;
            step(c, x, lp, hp);
            return hp;
        }
    };

    // Phase runs in cycles from -0.5 to 0.5. step() returns the value for the phase before it
    // advances; at 48000 and 0.635 a cycle takes about 75590 steps.
    struct Lfo
    {
        float sampleRate = 0.0f, rate = 0.0f, phase = 0.0f;
        SmoothedParameter depth;
        double step()
        {
            const float dep = depth.next();
            const float w = (float)std::sin((double)phase * 6.28318530718);
            phase = rate / sampleRate + phase;
            if (phase > 0.5f)
                phase = phase - 1.0f;
            return (double)w * (double)dep;
        }
    };

    static void prepareLine(Line& line, double rate)
    {
        line.prepare(juce::dsp::ProcessSpec{rate, 441, 2});
        line.setMaximumDelayInSamples((int)rate);
    }

    static StereoSample delay(Line& line, StereoSample in, float samples)
    {
        line.pushSample(0, in.left);
        line.pushSample(1, in.right);
        const float l = line.popSample(0, samples);
        return {l, line.popSample(1, samples)};
    }

    // Keeps the cutoff below half the rate, where the tangent in setCutoff() has its pole. At
    // 44100 a cutoff of 20000 passes unchanged; at 32000 it becomes 14400.
    static float usableCutoff(float hz, float rate)
    {
        if (rate >= 40000.0f && hz < 0.5f * rate)
            return hz;
        return std::min(hz, 0.45f * rate);
    }

    void fillShaperTable()
    {
        static constexpr double levels[25] = {
            0.0,    -27.1, -28.8, -36.9,  -52.9, -64.5, -69.3,  -81.2,  -84.9,  -86.2,  -92.0,  -85.6, -89.6,
            -105.9, -91.7, -90.9, -109.1, -94.0, -96.0, -110.8, -101.6, -111.1, -130.0, -116.2, -120.0};
        for (int j = 0; j < 25; ++j)
            amplitude[j] = (float)std::pow(10.0, levels[j] / 20.0);
    }

    // Sum of Chebyshev polynomials built by T(n+1) = 2y * T(n) - T(n-1). They stay within -1 and 1
    // only for y in that range, which the tanh in inputStage() ensures. In the loop next has order
    // j + 1, so j = 1 gives order 2 and the even weight of 6.
    float shape(float y) const
    {
        const float even = 6.0f, odd = 1.0f;
        const float twoY = y + y;
        float previous = 1.0f, current = y, out = amplitude[0] * y;
        for (int j = 1; j < 25; ++j)
        {
            const float next = twoY * current - previous;
            out = (((j + 1) % 2 == 0 ? even : odd) * next) * amplitude[j] + out;
            previous = current;
            current = next;
        }
        return out;
    }

    // Lowers the level as drive rises: about 6.99 at d = 1 and 3.50 at d = 2, with the floor of
    // 0.2 reached near d = 35.
    static float makeUpGain(float d)
    {
        return (float)std::max(0.2,
                               1.0 / (((double)d - 1.0) * 2.0408163265306123 * 6.98232404077 * 0.01 + 0.143));
    }

    StereoSample inputStage(StereoSample head, StereoSample tail, float gIn, float w, float d)
    {
        const float sL = (tail.left + head.left) * 0.06309573f * 0.71f * gIn;
        const float sR = (tail.right + head.right) * 0.06309573f * 0.71f * gIn;
        // With w = 1, mid + side gives back sL and mid - side gives sR; with w = 0 both channels
        // carry mid.
        const float mid = (sR + sL) * 0.5f;
        const float side = (sL - sR) * 0.5f * w;
        const float yL = std::tanh((mid + side) * 0.5f * 0.323375f * d);
        const float yR = std::tanh((mid - side) * 0.5f * 0.323375f * d);
        const float hpL = dcBlocker.highpass(0, shape(yL));
        const float hpR = dcBlocker.highpass(1, shape(yR));
        const float gain = makeUpGain(d);
        return {gain * hpL, gain * hpR};
    }

    StereoSample wetSample(StereoSample in)
    {
        switcher.runLoadPass(1, convolution);
        const StereoSample head{convolution.headLeft.processSample(in.left),
                                convolution.headRight.processSample(in.right)};
        StereoSample tail{convolution.tailLeft.processSample(in.left),
                          convolution.tailRight.processSample(in.right)};
        if (alignmentToGive)
        {
            alignmentToGive = false;
            tailAlignmentDelay.setDelay(tailAlignmentSamples);
        }
        // A negative delay tells the JUCE line to keep the one given by setDelay().
        tail = delay(tailAlignmentDelay, tail, -1.0f);
        const StereoSample modulated = delay(modulationDelay, tail, (float)lfo.step() + modulationBase);

        const float gIn = inputGain.next(), w = width.next(), d = drive.next();
        const StereoSample driven = inputStage(head, modulated, gIn, w, d);
        const StereoSample toned{highpassFilter.highpass(0, lowpassFilter.lowpass(0, driven.left)),
                                 highpassFilter.highpass(1, lowpassFilter.lowpass(1, driven.right))};
        return delay(preDelayLine, toned, preDelaySmoothed.next());
    }

    StereoSample mixWithDry(StereoSample dry, StereoSample wet)
    {
        const float m = mix.next(), gOut = outputGain.next(), a = active.next();
        // The dry gain is (e^5 - e^(5m)) / (e^5 - 1): 1 at m = 0, about 0.924 at m = 0.5 and 0 at
        // m = 1, while the wet gain is m itself.
        const float e = std::exp(5.0f), em = std::exp(m * 5.0f);
        const float numerator = e - em, denominator = (float)((double)e - 1.0);
        auto channel = [&](float d, float x)
        {
            const float mixed = (d * numerator) / denominator + x * m;
            // With a = 0 this is the delayed dry sample, free of mix and output gain, so bypass
            // keeps the latency.
            return (mixed * gOut - d) * a + d;
        };
        return {channel(dry.left, wet.left), channel(dry.right, wet.right)};
    }

    StereoSample processStereoSample(StereoSample in)
    {
        // The dry line is fed on every host sample, even when no wet sample is produced, so it
        // keeps host time.
        const StereoSample dry = delay(dryDelay, in, dryDelaySamples);
        if (converter.factor() == 1)
            return mixWithDry(dry, wetSample(in));
        StereoSample engineInput;
        if (converter.decimate(in, engineInput))
            converter.pushWet(wetSample(engineInput));
        return mixWithDry(dry, converter.interpolate());
    }

    SmoothedParameter inputGain{1.0f, 1.0f}, width{0.0f, 0.0f}, drive{0.323375f, 0.323375f},
        preDelaySmoothed{0.0f, 0.0f}, mix{0.0f, 0.0f}, outputGain{1.0f, 1.0f}, active{0.0f, 0.0f};

    ConvolutionEngine convolution;
    PlateSwitcher switcher;
    Line tailAlignmentDelay, modulationDelay, preDelayLine, dryDelay;
    float tailAlignmentSamples = 0.0f;
    bool alignmentToGive = true;
    Lfo lfo;
    float modulationBase = 0.0f;
    Svf dcBlocker, lowpassFilter, highpassFilter;
    float amplitude[25] = {};
    WetRateConverter converter;
    double engineSampleRate = 0.0;
    float dryDelaySamples = 0.0f;
    std::shared_ptr<const ImpulseResponseBank> bank;
};
