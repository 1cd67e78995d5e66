// The octave-band T30 and energy of one plate and time at every rate hosts run at, against 48 kHz:
// what a user hears of the plate should not change with the session's rate. Measures the built
// processor's output.

#include <cstdio>
#include <memory>

#include "PluginProcessor.h"
#include "support/ReverbMeasures.h"
#include "support/SessionDrive.h"

static void printRateAcoustics()
{
    constexpr int plate = 2, time = 1; // EMT 2 sec
    std::printf("\nEMT 2 sec, octave-band T30 (s) and energy (dB, normalised to the rate) by host rate\n%8s",
                "rate");
    for (const double centre : ReverbMeasures::octaveCentres)
        std::printf(" | %5.0f Hz T30   dB", centre);
    std::printf("\n");
    for (const double rate : {22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0})
    {
        auto processor = std::make_unique<AudioPluginAudioProcessor>();
        processor->setRateAndBufferSizeDetails(rate, 512);
        processor->prepareToPlay(rate, 512);
        const auto bands = SessionDrive::measurePlate(*processor, rate, plate, time, 3.0);
        std::printf("%8.0f", rate);
        for (const auto& band : bands)
            std::printf(" | %12.3f %5.2f", band.t30Seconds, band.energyDb);
        std::printf("\n");
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    printRateAcoustics();
    return 0;
}
