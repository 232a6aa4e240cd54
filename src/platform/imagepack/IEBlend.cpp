/*
 * Gives the colour of a source pixel over a destination pixel, for single pixels through
 * BlendPixel and for whole rows through the functions that BlendRowOf hands out. Operations that
 * treat channels separately have their one formula in Channel, which is instantiated into two
 * constant tables, so both forms give the same bytes. Hue, saturation, colour and luminosity go
 * through TF3 in doubles, and their row form calls BlendPixel per pixel. Coverage plays no part in
 * these formulas: a caller blends the row first, then hands the result to CopyRow, MixRow or
 * MixRowOver to reach the destination.
 */
#include "platform/imagepack/IEBlend.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace brv {

namespace {

int Clamp255(int v) {
    return std::clamp(v, 0, 255);
}
using ieblend::Div255;

// One channel: s is the source (top), d the destination (bottom).
template <TIERenderOperation Op>
inline int Channel(int s, int d) {
    if constexpr (Op == ielAdd) {
        return std::min(255, s + d);
    } else if constexpr (Op == ielSub) {
        return std::max(0, d - s);
    } else if constexpr (Op == ielDiv) {
        // The + 1 keeps the divisor above zero. With s = 255 the destination is unchanged; with s
        // = 0 every d above 0 clamps to 255.
        return Clamp255(d * 256 / (s + 1));
    } else if constexpr (Op == ielMul) {
        return Div255(s * d);
    } else if constexpr (Op == ielOR) {
        return s | d;
    } else if constexpr (Op == ielAND) {
        return s & d;
    } else if constexpr (Op == ielXOR) {
        return s ^ d;
    } else if constexpr (Op == ielMAX) {
        return std::max(s, d);
    } else if constexpr (Op == ielMIN) {
        return std::min(s, d);
    } else if constexpr (Op == ielAverage || Op == ielXFader) {
        // The + 1 rounds halves up: 10 and 11 give 11.
        return (s + d + 1) / 2;
    } else if constexpr (Op == ielScreen) {
        return 255 - Div255((255 - s) * (255 - d));
    } else if constexpr (Op == ielNegation) {
        return 255 - std::abs(255 - s - d);
    } else if constexpr (Op == ielExclusion) {
        return s + d - 2 * Div255(s * d);
    } else if constexpr (Op == ielOverlay) {
        // Splitting at 128 keeps both products within Div255's range: the factor taken from d is
        // at most 127, so 2 * 255 * 127 = 64770.
        return d < 128 ? Div255(2 * s * d) : 255 - Div255(2 * (255 - s) * (255 - d));
    } else if constexpr (Op == ielHardLight) {
        return s < 128 ? Div255(2 * s * d) : 255 - Div255(2 * (255 - s) * (255 - d));
    } else if constexpr (Op == ielSoftLight) {
        const int m = Div255(s * d);
        const int screen = 255 - Div255((255 - s) * (255 - d));
        // Weighted mean of the multiply and screen results with d as the weight; the weights add
        // up to 255, so the sum stays within 65025.
        return Div255((255 - d) * m + d * screen);
    } else if constexpr (Op == ielColorEdge) {
        return std::abs(s - d);
    } else if constexpr (Op == ielColorBurn) {
        return s == 0 ? 0 : Clamp255(255 - (255 - d) * 255 / s);
    } else if constexpr (Op == ielInverseColorDodge) {
        return d == 255 ? 255 : Clamp255(s * 255 / (255 - d));
    } else if constexpr (Op == ielInverseColorBurn) {
        return d == 0 ? 0 : Clamp255(255 - (255 - s) * 255 / d);
    } else if constexpr (Op == ielSoftDodge) {
        // The split also guards the divisions. Here s = 255 forces d = 0 and is answered apart;
        // past this branch s + d > 255 means d is at least 1. For s = 100, d = 100 the result is
        // 12800 / 155 = 82; for s = 200, d = 100 it is 255 - 7040 / 100 = 185.
        if (s + d <= 255) {
            return s == 255 ? 255 : Clamp255(d * 128 / (255 - s));
        }
        return Clamp255(255 - (255 - s) * 128 / d);
    } else if constexpr (Op == ielSoftBurn) {
        // The soft dodge formula with s and d exchanged, so the second branch divides by s, which
        // is at least 1 there.
        if (s + d <= 255) {
            return d == 255 ? 255 : Clamp255(s * 128 / (255 - d));
        }
        return Clamp255(255 - (255 - d) * 128 / s);
    } else if constexpr (Op == ielReflect) {
        return s == 255 ? 255 : Clamp255(d * d / (255 - s));
    } else if constexpr (Op == ielGlow) {
        return d == 255 ? 255 : Clamp255(s * s / (255 - d));
    } else if constexpr (Op == ielFreeze) {
        return s == 0 ? 0 : Clamp255(255 - (255 - d) * (255 - d) / s);
    } else if constexpr (Op == ielEat) {
        return d == 0 ? 0 : Clamp255(255 - (255 - s) * (255 - s) / d);
    } else if constexpr (Op == ielSubtractive) {
        return std::max(0, s + d - 255);
    } else if constexpr (Op == ielInterpolation) {
        // Both inputs at 255 give 128 + 64 + 64 = 256, which is why the result has to be clamped.
        return Clamp255(static_cast<int>(
            std::lrint(128 - 64 * std::cos(M_PI * s / 255.0) - 64 * std::cos(M_PI * d / 255.0))));
    } else if constexpr (Op == ielStamp) {
        // s = 128 leaves d as it is; s = 200 over d = 100 gives 244.
        return Clamp255(d + 2 * s - 256);
    } else {
        return s;
    }
}

// The per-channel operations, ielAdd to ielStamp, as one table indexed by the operation.
constexpr int kFirstChannelOp = ielAdd, kLastChannelOp = ielStamp;
using TChannelProc = int (*)(int, int);

template <size_t... I>
constexpr std::array<TChannelProc, sizeof...(I)> ChannelTable(std::index_sequence<I...>) {
    return {&Channel<static_cast<TIERenderOperation>(kFirstChannelOp + I)>...};
}
constexpr auto kChannels = ChannelTable(std::make_index_sequence<kLastChannelOp - kFirstChannelOp + 1>());

// Every byte of the row through the operation: the channels of a 3-byte pixel are independent.
template <TIERenderOperation Op>
void ChannelRow(const uint8_t* s, const uint8_t* d, uint8_t* out, int count) {
    const size_t n = static_cast<size_t>(count) * 3;
    // Output byte i depends on input bytes i alone and is written after they are read, which lets
    // out be the same row as s or d.
    for (size_t i = 0; i < n; ++i) {
        out[i] = static_cast<uint8_t>(Channel<Op>(s[i], d[i]));
    }
}

template <size_t... I>
constexpr std::array<ieblend::TBlendRowProc, sizeof...(I)> ChannelRowTable(std::index_sequence<I...>) {
    return {&ChannelRow<static_cast<TIERenderOperation>(kFirstChannelOp + I)>...};
}
constexpr auto kChannelRows =
    ChannelRowTable(std::make_index_sequence<kLastChannelOp - kFirstChannelOp + 1>());

// Non-separable operations on colours in 0..1.
struct TF3 {
    double r, g, b;
};

double Lum(const TF3& c) {
    return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
}

// Brings channels back into 0..1 by shrinking their distance from the luminosity, which therefore
// stays the same. Red 1.2 with green and blue 0.4 has luminosity 0.64; red becomes 1 and the
// others about 0.486, still 0.64 together.
TF3 ClipColor(TF3 c) {
    const double l = Lum(c);
    const double n = std::min({c.r, c.g, c.b});
    const double x = std::max({c.r, c.g, c.b});
    auto fix = [&](double v) {
        if (n < 0) {
            v = l + (v - l) * l / (l - n);
        }
        if (x > 1) {
            v = l + (v - l) * (1 - l) / (x - l);
        }
        return v;
    };
    return {fix(c.r), fix(c.g), fix(c.b)};
}

// Adding the same amount to each channel moves the luminosity and keeps the differences between
// channels, but can push a channel out of 0..1, hence ClipColor.
TF3 SetLum(const TF3& c, double l) {
    const double d = l - Lum(c);
    return ClipColor({c.r + d, c.g + d, c.b + d});
}

double Sat(const TF3& c) {
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
}

TF3 SetSat(TF3 c, double s) {
    double* v[3] = {&c.r, &c.g, &c.b};
    // Sorts pointers into the local copy, so the writes below land in the right channels whatever
    // their order. With s = 0.3, (0.8, 0.4, 0.2) becomes (0.3, 0.1, 0).
    std::sort(v, v + 3, [](double* a, double* b) { return *a < *b; });
    // The middle channel is worked out before the highest is overwritten, as it needs the old
    // spread. A grey has no spread to divide by and turns black; SetLum then restores its
    // brightness.
    if (*v[2] > *v[0]) {
        *v[1] = (*v[1] - *v[0]) * s / (*v[2] - *v[0]);
        *v[2] = s;
    } else {
        *v[1] = *v[2] = 0;
    }
    *v[0] = 0;
    return c;
}

TRGB ToRGB(const TF3& c) {
    auto q = [](double v) { return static_cast<uint8_t>(Clamp255(static_cast<int>(std::lrint(v * 255)))); };
    return {q(c.b), q(c.g), q(c.r)};
}

TF3 ToF3(TRGB c) {
    return {c.r / 255.0, c.g / 255.0, c.b / 255.0};
}

}  // namespace

TRGB BlendPixel(TIERenderOperation operation, TRGB source, TRGB dest) {
    switch (operation) {
        case ielNormal:
            return source;
        case ielRed:
            // TRGB is filled in the order blue, green, red, the reverse of TF3.
            return {dest.b, dest.g, source.r};
        case ielGreen:
            return {dest.b, source.g, dest.r};
        case ielBlue:
            return {source.b, dest.g, dest.r};
        case ielHue: {
            const TF3 s = ToF3(source), d = ToF3(dest);
            // SetSat drops the lowest channel to 0 and so changes the luminosity; SetLum has to
            // come last.
            return ToRGB(SetLum(SetSat(s, Sat(d)), Lum(d)));
        }
        case ielSaturation: {
            const TF3 s = ToF3(source), d = ToF3(dest);
            return ToRGB(SetLum(SetSat(d, Sat(s)), Lum(d)));
        }
        case ielColor:
            return ToRGB(SetLum(ToF3(source), Lum(ToF3(dest))));
        case ielLuminosity:
            return ToRGB(SetLum(ToF3(dest), Lum(ToF3(source))));
        default:
            // Whatever passes this test indexes kChannels, so an operation outside
            // ielAdd..ielStamp needs its own case above, and one in BlendRowOf.
            if (operation < 0 || operation >= kRenderOperationCount) {
                return source;
            }
            const TChannelProc channel = kChannels[operation - kFirstChannelOp];
            return {static_cast<uint8_t>(channel(source.b, dest.b)),
                    static_cast<uint8_t>(channel(source.g, dest.g)),
                    static_cast<uint8_t>(channel(source.r, dest.r))};
    }
}

namespace ieblend {

namespace {

// The operations that mix the channels of a pixel go pixel by pixel.
template <TIERenderOperation Op>
void PixelRow(const uint8_t* s, const uint8_t* d, uint8_t* out, int count) {
    for (int i = 0; i < count; ++i, s += 3, d += 3, out += 3) {
        const TRGB b = BlendPixel(Op, {s[0], s[1], s[2]}, {d[0], d[1], d[2]});
        out[0] = b.b, out[1] = b.g, out[2] = b.r;
    }
}

}  // namespace

TBlendRowProc BlendRowOf(TIERenderOperation operation) {
    switch (operation) {
        case ielRed:
            return &PixelRow<ielRed>;
        case ielGreen:
            return &PixelRow<ielGreen>;
        case ielBlue:
            return &PixelRow<ielBlue>;
        case ielHue:
            return &PixelRow<ielHue>;
        case ielSaturation:
            return &PixelRow<ielSaturation>;
        case ielColor:
            return &PixelRow<ielColor>;
        case ielLuminosity:
            return &PixelRow<ielLuminosity>;
        default:
            // ielNormal has no case and ends here; RenderRoutes takes nullptr as a sign to skip
            // the blend step.
            if (operation < kFirstChannelOp || operation > kLastChannelOp) {
                return nullptr;
            }
            return kChannelRows[operation - kFirstChannelOp];
    }
}

bool MixRowOver(const uint8_t* src, int srcBpp, const uint8_t* alpha, int coverage, uint8_t* dst, int dstBpp,
                uint8_t* dstAlpha, int count) {
    bool translucent = false;
    for (int i = 0; i < count; ++i, src += srcBpp, dst += dstBpp) {
        // The source's weight unrounded, in 1/65025: over a faint destination the colour is a ratio of the
        // two weights, where a rounded weight would shift it by several levels.
        const int64_t w = alpha ? alpha[i] * coverage : coverage * 255;
        const int da = dstAlpha[i];
        if (w == 0) {
            // Nothing of the source: colour and alpha stay (a visible 32-bit pixel is marked opaque in its
            // fourth byte, as every written pixel).
            if (dstBpp == 4 && da != 0) {
                dst[3] = 255;
            }
            // Skipped pixels count too, so the result speaks for the whole row; RenderRoutes
            // clears the alpha's full mark on it.
            translucent |= da < 255;
            continue;
        }
        // Both shares in 1/(65025 * 255): the source's w * 255, the destination's da * (65025 - w).
        const int64_t ws = w * 255, wd = da * (65025 - w), total = ws + wd;
        // True when the destination was transparent or the source weighs the full 65025; the ratio
        // then reduces to the source colour. total is above 0 from here on, since w = 0 has
        // already left the loop.
        if (wd == 0) {
            dst[0] = src[0], dst[1] = src[1], dst[2] = src[2];
        } else {
            for (int c = 0; c < 3; ++c) {
                // The numerator can reach 255 * 255 * 65025 = 4228250625, too much for a 32-bit
                // int. With alpha 128, coverage 255 and da = 128, source 200 over 100 gives 167.
                dst[c] = static_cast<uint8_t>((src[c] * ws + dst[c] * wd + total / 2) / total);
            }
        }
        if (dstBpp == 4) {
            dst[3] = 255;
        }
        // Adding half of 65025 rounds to nearest; the example above stores 192.
        const auto stored = static_cast<uint8_t>((total + 32512) / 65025);
        dstAlpha[i] = stored;
        translucent |= stored < 255;
    }
    return translucent;
}

void CopyRow(const uint8_t* src, int srcBpp, uint8_t* dst, int dstBpp, int count) {
    if (srcBpp == dstBpp) {
        std::memcpy(dst, src, static_cast<size_t>(count) * srcBpp);
        // memcpy brought the source's fourth byte along, which carries no meaning in these
        // layouts, so it is overwritten.
        if (dstBpp == 4) {
            for (int i = 0; i < count; ++i) {
                dst[4 * i + 3] = 255;
            }
        }
        return;
    }
    for (int i = 0; i < count; ++i, src += srcBpp, dst += dstBpp) {
        dst[0] = src[0], dst[1] = src[1], dst[2] = src[2];
        if (dstBpp == 4) {
            dst[3] = 255;
        }
    }
}

}  // namespace ieblend
}  // namespace brv
