// Number rules the whole program shares: rounding halves to even, truncation toward zero, and the
// multiply-divide of lengths (tenths of a millimetre against pixels per inch).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace brv {

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). Relies on the default
// rounding mode, which the program never changes. Never std::round, which rounds halves away from zero.
inline int64_t Round(double value) { return static_cast<int64_t>(std::nearbyint(value)); }

// Toward zero.
inline int64_t Trunc(double value) { return static_cast<int64_t>(std::trunc(value)); }

// Fractional part, with the sign of the value.
inline double Frac(double value) { return value - std::trunc(value); }

// a * b / c with the 64-bit product, rounded to the nearest integer with halves away from zero (also for
// negative results); -1 when c is 0 or the result does not fit 32 bits.
inline int MulDiv(int a, int b, int c) {
    if (c == 0) {
        return -1;
    }
    const int64_t product = static_cast<int64_t>(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const uint64_t p = product < 0 ? static_cast<uint64_t>(-product) : static_cast<uint64_t>(product);
    const uint64_t d = c < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(c)) : static_cast<uint64_t>(c);
    const uint64_t q = (p + d / 2) / d;
    if (negative) {
        if (q > static_cast<uint64_t>(std::numeric_limits<int>::max()) + 1) {
            return -1;
        }
        return static_cast<int>(-static_cast<int64_t>(q));
    }
    if (q > static_cast<uint64_t>(std::numeric_limits<int>::max())) {
        return -1;
    }
    return static_cast<int>(q);
}

// Degrees to radians as the program computes angles: the product rounded to single precision; sine and
// cosine of the result are then taken in double precision by the caller.
inline float DegToRadF(double degrees) {
    return static_cast<float>(static_cast<float>(degrees) * static_cast<float>(M_PI / 180.0));
}

}  // namespace brv
