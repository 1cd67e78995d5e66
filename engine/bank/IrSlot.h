#pragma once

#include <array>

// One channel of one impulse response at the host rate, cut or zero-padded to a fixed length so
// that switching is two fixed-size copies and partitions are found by plain arithmetic.
// The design's layout: 690 partitions of the convolver's 512-sample blocks, 353,280 taps, which is
// 8.01 s at the bank's 44.1 kHz and 7.36 s at its 48 kHz, so the 8-second plates are cut at the
// slot's end (ImpulseResponseBankTest.EightSecondIrsAreCutAtTheSlotEnd).
constexpr int irPartitionSize = 512;
constexpr int irPartitionCount = 690;
constexpr int irSlotLength = irPartitionSize * irPartitionCount; // 353,280 taps

using IrSlot = std::array<float, irSlotLength>;
