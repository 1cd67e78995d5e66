#pragma once

#include <array>

// The factory presets as designed: plain parameter values in registration order. The generator
// writes presets/factory/ from this table and the tests check the files against it.
//
// Time index: 0 = 1 s, 1 = 2 s, 2 = 2.5 s, 3 = 3 s, 4 = 4 s, 5 = 6 s, 6 = 8 s.
// Plate index: 0 Black, 1 Drum, 2 EMT, 3 Open Large, 4 Stretched - Black.
struct FactoryPresetDesign
{
    const char* name;
    float bypass, inputGain, outputGain, time, mix, plate, width, preDelay, lowpass, highpass, modulate,
        drive;
};

// clang-format off
inline constexpr std::array<FactoryPresetDesign, 23> factoryPresetDesigns{{
    //  name                      byp  in    out   time mix   plate width pre    lowpass  highpass mod  drive
    // The defaults, loaded by the editor's "INITIALIZE" entry.
    {"INITIALIZE",                0.f, 0.f,  0.f,  2.f, 0.3f,  2.f, 1.0f,  2.8f, 20000.f,   20.f, 1.f,  1.f},
    // Vocals: pre-delay keeps the consonants clear of the plate, high-pass keeps the low end dry.
    {"Vocal Plate",               0.f, 0.f,  0.f,  2.f, 0.22f, 2.f, 1.1f,  40.f,  9000.f,  180.f, 1.f,  1.f},
    {"Vocal Plate Dark",          0.f, 0.f,  0.f,  1.f, 0.2f,  0.f, 1.0f,  60.f,  5500.f,  200.f, 1.f,  1.f},
    {"Lead Vocal Long Tail",      0.f, 0.f,  0.f,  4.f, 0.18f, 3.f, 1.3f,  90.f,  8000.f,  250.f, 1.f,  1.f},
    {"Backing Vocals Wide",       0.f, 0.f,  0.f,  3.f, 0.3f,  2.f, 1.7f,  25.f, 10000.f,  300.f, 1.f,  1.f},
    // Drums: short times, no modulation so transients stay in tune, some drive for body.
    {"Drum Plate Tight",          0.f, 2.f,  0.f,  0.f, 0.18f, 1.f, 1.2f,   4.f, 12000.f,  150.f, 0.f,  6.f},
    {"Snare Plate",               0.f, 0.f,  0.f,  1.f, 0.25f, 1.f, 1.1f,  12.f, 10000.f,  350.f, 0.f, 10.f},
    {"Driven Drum Plate",         0.f, 6.f, -4.f,  2.f, 0.3f,  1.f, 1.0f,   8.f,  8000.f,  120.f, 0.f, 35.f},
    {"Crushed Drum Plate",        0.f, 12.f, -9.f, 0.f, 0.35f, 1.f, 0.9f,   0.f,  6500.f,  180.f, 0.f, 50.f},
    {"Slapback Plate",            0.f, 0.f,  0.f,  0.f, 0.3f,  1.f, 0.8f, 350.f,  7000.f,  250.f, 0.f,  3.f},
    // Short rooms.
    {"Short Room",                0.f, 0.f,  0.f,  0.f, 0.15f, 0.f, 0.9f,   2.f,  9000.f,  100.f, 0.f,  1.f},
    {"Small Bright Room",         0.f, 0.f,  0.f,  0.f, 0.2f,  2.f, 1.0f,   0.f, 20000.f,  400.f, 0.f,  1.f},
    // Dark and bright plates.
    {"Bright EMT",                0.f, 0.f,  0.f,  3.f, 0.3f,  2.f, 1.4f,  20.f, 20000.f,  600.f, 1.f,  1.f},
    {"Dark Black Plate",          0.f, 0.f,  0.f,  3.f, 0.3f,  0.f, 1.0f,  10.f,  1800.f,   60.f, 1.f,  1.f},
    {"Mono Plate",                0.f, 0.f,  0.f,  2.f, 0.25f, 2.f, 0.0f,  15.f,  9000.f,  150.f, 1.f,  1.f},
    {"Lo-Fi Plate",               0.f, 4.f, -3.f,  1.f, 0.35f, 0.f, 0.4f,  50.f,  3000.f, 1200.f, 1.f, 25.f},
    // Instruments.
    {"Piano Plate",               0.f, 0.f,  0.f,  3.f, 0.25f, 3.f, 1.2f,  25.f, 11000.f,   90.f, 1.f,  1.f},
    {"Acoustic Guitar",           0.f, 0.f,  0.f,  1.f, 0.2f,  2.f, 1.3f,  20.f, 14000.f,  160.f, 1.f,  1.f},
    {"Strings Open Large",        0.f, 0.f,  0.f,  5.f, 0.28f, 3.f, 1.5f,  45.f,  7500.f,  120.f, 1.f,  1.f},
    // Long ambient tails.
    {"Ambient Wash",              0.f, 0.f,  0.f,  6.f, 0.5f,  3.f, 1.6f, 120.f,  6000.f,  200.f, 1.f,  1.f},
    {"Endless Stretch",           0.f, 0.f, -2.f,  6.f, 0.65f, 4.f, 1.8f, 200.f,  5000.f,  150.f, 1.f,  1.f},
    {"Dark Stretch",              0.f, 0.f,  0.f,  5.f, 0.35f, 4.f, 1.2f,  40.f,  2500.f,   60.f, 1.f,  1.f},
    // A send effect: reverb only, input trimmed for hot buses.
    {"Send EMT 100 Wet",          0.f, -3.f, 0.f,  4.f, 1.0f,  2.f, 1.0f,  30.f, 12000.f,  150.f, 1.f,  1.f},
}};
// clang-format on

// The plain values of a design in registration order, beside the IDs of core/Parameters.h.
inline std::array<float, 12> valuesOf(const FactoryPresetDesign& d)
{
    return {d.bypass, d.inputGain, d.outputGain, d.time,     d.mix,      d.plate,
            d.width,  d.preDelay,  d.lowpass,    d.highpass, d.modulate, d.drive};
}
