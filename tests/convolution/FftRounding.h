#pragma once

// A forward and inverse 1024-point float FFT pair, summed over a few partitions, leaves errors of
// a few float epsilons (1.2e-7) times the signal's size; 1e-6 absolute on outputs of order 1
// leaves room for that and still catches any misplaced or mis-scaled tap.
constexpr float fftRoundingTolerance = 1e-6f;
