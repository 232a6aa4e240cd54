// Money: a fixed-point amount with four decimal places, kept as a signed 64-bit count of ten-thousandths.
// Sums and differences are exact; a floating-point result becomes money by rounding to the nearest
// ten-thousandth with halves to the even neighbour, as every rounding of the program does.
#pragma once

#include "rtl/Math.h"

#include <QMetaType>

#include <compare>
#include <cstdint>

namespace brv {

struct TMoney {
    int64_t Value = 0;  // ten-thousandths

    // 12.5 -> 125000; 0.00005 -> 0 and 0.00015 -> 2 (halves to even).
    static TMoney FromDouble(double AValue) { return {Round(AValue * 10000.0)}; }
    double ToDouble() const { return static_cast<double>(Value) / 10000.0; }
    bool IsZero() const { return Value == 0; }

    TMoney& operator+=(const TMoney& other) {
        Value += other.Value;
        return *this;
    }
    TMoney& operator-=(const TMoney& other) {
        Value -= other.Value;
        return *this;
    }
    friend TMoney operator+(TMoney a, const TMoney& b) { return a += b; }
    friend TMoney operator-(TMoney a, const TMoney& b) { return a -= b; }
    friend bool operator==(const TMoney&, const TMoney&) = default;
    friend auto operator<=>(const TMoney&, const TMoney&) = default;
};

}  // namespace brv

Q_DECLARE_METATYPE(brv::TMoney)
