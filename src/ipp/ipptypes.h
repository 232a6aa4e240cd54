// Record types of the image kernel calls, with their constructors, and the 2 x 3 affine matrix.
#pragma once

#include <vector>

#include "ipp/ippdefs.h"
#include "rtl/Types.h"

namespace brv {

struct IppiSize {
    Ipp32s width = 0;
    Ipp32s height = 0;
    static IppiSize Create(Ipp32s width, Ipp32s height) { return {width, height}; }
    friend bool operator==(const IppiSize&, const IppiSize&) = default;
};

struct IppiPoint {
    Ipp32s x = 0;
    Ipp32s y = 0;
    friend bool operator==(const IppiPoint&, const IppiPoint&) = default;
};

struct IppiRect {
    Ipp32s x = 0, y = 0, width = 0, height = 0;
    static IppiRect Create(Ipp32s x, Ipp32s y, Ipp32s width, Ipp32s height) { return {x, y, width, height}; }
    static IppiRect Create(const TRect& r) { return {r.Left, r.Top, r.Width(), r.Height()}; }
    friend bool operator==(const IppiRect&, const IppiRect&) = default;
};

struct IppiBorderSize {
    Ipp32u borderLeft = 0, borderTop = 0, borderRight = 0, borderBottom = 0;
    static IppiBorderSize Create(Ipp32u left, Ipp32u top, Ipp32u right, Ipp32u bottom) {
        return {left, top, right, bottom};
    }
};

// Affine coefficients (x, y) -> (m11 x + m12 y + m13, m21 x + m22 y + m23), also addressable as M[2][3].
struct TMatrixD {
    union {
        struct {
            Ipp64f m11, m12, m13, m21, m22, m23;
        };
        Ipp64f M[2][3];
    };
    TMatrixD() : m11(1), m12(0), m13(0), m21(0), m22(1), m23(0) {}
    // The inverse map; a singular matrix is not guarded (rotations never are).
    TMatrixD Inverse() const;
};

using IppiResizeSpec_32f = Ipp8u;
using PIppiResizeSpec_32f = IppiResizeSpec_32f*;
using IppiWarpSpec = Ipp8u;
using PIppiWarpSpec = IppiWarpSpec*;
// A border value: the program always passes it empty.
using TIppBorderValue = std::vector<Ipp64f>;

// Interpolations, data type, direction and border of the calls the program makes.
constexpr int ippLinear = 2;
constexpr int ippSuper = 8;
constexpr int ippLanczos = 16;
constexpr int ipp8u = 1;
constexpr int ippWarpForward = 0;
// Border pixels of every side are in memory (top $10, bottom $20, left $40, right $80).
constexpr int ippBorderInMem = 0xF0;

}  // namespace brv
