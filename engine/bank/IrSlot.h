#pragma once

#include <array>

// One channel of one impulse response at the host rate, cut or zero-padded to a fixed length so
// that switching is two fixed-size copies and partitions are found by plain arithmetic.
constexpr int irPartitionSize = 512;
constexpr int irPartitionCount = 690;
constexpr int irSlotLength = irPartitionSize * irPartitionCount; // 353,280 taps

using IrSlot = std::array<float, irSlotLength>;
