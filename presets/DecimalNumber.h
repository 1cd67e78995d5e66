#pragma once

#include <juce_core/juce_core.h>

// The decimal numbers that preset files hold and that people type for a value begin alike: an
// optional sign, then digits with at most one point among them.
namespace DecimalNumber
{
// Moves `p` past the sign and the mantissa's digits and point, and returns how many digits it
// passed: none means there is no number at `p`.
inline int skipSignAndMantissa(juce::String::CharPointerType& p)
{
    if (*p == '+' || *p == '-')
        ++p;
    int digits = 0;
    bool point = false;
    for (; p.isDigit() || (*p == '.' && !point); ++p)
    {
        point = point || *p == '.';
        digits += p.isDigit() ? 1 : 0;
    }
    return digits;
}
} // namespace DecimalNumber
