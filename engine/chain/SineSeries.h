#pragma once

// sin x for x in [-pi, pi], to double precision (the series' error is below 1e-14 after folding
// into [-pi/2, pi/2]), without the library's general argument reduction: the Taylor series to
// x^19. T is double, or a vector of doubles (the kernels' lanes), on which every step works lane
// by lane and gives each lane exactly what the scalar gives.
template <typename T> inline T foldedSine(T x) noexcept
{
    constexpr double pi = 3.141592653589793;
    constexpr double halfPi = 1.5707963267948966;
    const T folded = x > halfPi ? pi - x : (x < -halfPi ? -pi - x : x);
    const T x2 = folded * folded;
    T q = x2 * (-1.0 / 121645100408832000.0) + 1.0 / 355687428096000.0;
    q = q * x2 - 1.0 / 1307674368000.0;
    q = q * x2 + 1.0 / 6227020800.0;
    q = q * x2 - 1.0 / 39916800.0;
    q = q * x2 + 1.0 / 362880.0;
    q = q * x2 - 1.0 / 5040.0;
    q = q * x2 + 1.0 / 120.0;
    q = q * x2 - 1.0 / 6.0;
    q = q * x2 + 1.0;
    return folded * q;
}

// The modulation's phase in cycles, |p| <= 0.5, as the angle the series takes.
constexpr double radiansPerCycle = 6.28318530718;
