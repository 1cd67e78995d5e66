#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

// Drives a processor the way hosts do: a prepared rate, a sequence of block sizes, one buffer.
struct ProcessorHarness
{
    // Runs `input` (one vector per channel) through the processor in blocks taken in turn from
    // `blockSizes`, returns the output. The buffer is allocated once, before the first block.
    static std::vector<std::vector<float>> run(juce::AudioProcessor& processor,
                                               const std::vector<std::vector<float>>& input,
                                               const std::vector<int>& blockSizes,
                                               const std::function<void(int blockIndex)>& beforeBlock = {})
    {
        const int channels = (int)input.size();
        const int length = channels > 0 ? (int)input[0].size() : 0;
        const int largest = *std::max_element(blockSizes.begin(), blockSizes.end());
        juce::AudioBuffer<float> buffer(channels, std::max(largest, 1));
        juce::MidiBuffer midi;
        std::vector<std::vector<float>> output((size_t)channels, std::vector<float>((size_t)length));

        int position = 0;
        for (int blockIndex = 0; position < length; ++blockIndex)
        {
            const int size = std::min(blockSizes[(size_t)blockIndex % blockSizes.size()], length - position);
            buffer.setSize(channels, size, false, false, true);
            for (int c = 0; c < channels; ++c)
                buffer.copyFrom(c, 0, input[(size_t)c].data() + position, size);
            if (beforeBlock)
                beforeBlock(blockIndex);
            processor.processBlock(buffer, midi);
            for (int c = 0; c < channels; ++c)
                std::copy(buffer.getReadPointer(c), buffer.getReadPointer(c) + size,
                          output[(size_t)c].begin() + position);
            position += size;
        }
        return output;
    }

    static void setParameter(juce::AudioProcessor& processor, const juce::String& id, float plainValue)
    {
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
                if (ranged->getParameterID() == id)
                {
                    ranged->setValueNotifyingHost(ranged->convertTo0to1(plainValue));
                    return;
                }
        ADD_FAILURE_AT(__FILE__, __LINE__) << "no parameter " << id;
    }
};
