#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

#include "support/SessionDrive.h"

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
        return SessionDrive::runInBlocks(processor, input, blockSizes,
                                         [&](int blockIndex, int, int&)
                                         {
                                             if (beforeBlock)
                                                 beforeBlock(blockIndex);
                                         });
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
