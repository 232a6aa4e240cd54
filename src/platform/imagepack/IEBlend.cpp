#include "platform/imagepack/IEBlend.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace brv {

namespace {

int Clamp255(int v) {
    return std::clamp(v, 0, 255);
}
int Div255(int v) {
    return (v + 127) / 255;
}

// One channel: s is the source (top), d the destination (bottom).
int BlendChannel(TIERenderOperation op, int s, int d) {
    switch (op) {
        case ielAdd:
            return std::min(255, s + d);
        case ielSub:
            return std::max(0, d - s);
        case ielDiv:
            return Clamp255(d * 256 / (s + 1));
        case ielMul:
            return Div255(s * d);
        case ielOR:
            return s | d;
        case ielAND:
            return s & d;
        case ielXOR:
            return s ^ d;
        case ielMAX:
            return std::max(s, d);
        case ielMIN:
            return std::min(s, d);
        case ielAverage:
        case ielXFader:
            return (s + d + 1) / 2;
        case ielScreen:
            return 255 - Div255((255 - s) * (255 - d));
        case ielNegation:
            return 255 - std::abs(255 - s - d);
        case ielExclusion:
            return s + d - 2 * Div255(s * d);
        case ielOverlay:
            return d < 128 ? Div255(2 * s * d) : 255 - Div255(2 * (255 - s) * (255 - d));
        case ielHardLight:
            return s < 128 ? Div255(2 * s * d) : 255 - Div255(2 * (255 - s) * (255 - d));
        case ielSoftLight: {
            const int m = Div255(s * d);
            const int screen = 255 - Div255((255 - s) * (255 - d));
            return Div255((255 - d) * m + d * screen);
        }
        case ielColorEdge:
            return std::abs(s - d);
        case ielColorBurn:
            return s == 0 ? 0 : Clamp255(255 - (255 - d) * 255 / s);
        case ielInverseColorDodge:
            return d == 255 ? 255 : Clamp255(s * 255 / (255 - d));
        case ielInverseColorBurn:
            return d == 0 ? 0 : Clamp255(255 - (255 - s) * 255 / d);
        case ielSoftDodge:
            if (s + d <= 255) {
                return s == 255 ? 255 : Clamp255(d * 128 / (255 - s));
            }
            return Clamp255(255 - (255 - s) * 128 / d);
        case ielSoftBurn:
            if (s + d <= 255) {
                return d == 255 ? 255 : Clamp255(s * 128 / (255 - d));
            }
            return Clamp255(255 - (255 - d) * 128 / s);
        case ielReflect:
            return s == 255 ? 255 : Clamp255(d * d / (255 - s));
        case ielGlow:
            return d == 255 ? 255 : Clamp255(s * s / (255 - d));
        case ielFreeze:
            return s == 0 ? 0 : Clamp255(255 - (255 - d) * (255 - d) / s);
        case ielEat:
            return d == 0 ? 0 : Clamp255(255 - (255 - s) * (255 - s) / d);
        case ielSubtractive:
            return std::max(0, s + d - 255);
        case ielInterpolation:
            return Clamp255(static_cast<int>(
                std::lrint(128 - 64 * std::cos(M_PI * s / 255.0) - 64 * std::cos(M_PI * d / 255.0))));
        case ielStamp:
            return Clamp255(d + 2 * s - 256);
        default:
            return s;
    }
}

// Non-separable operations on colours in 0..1.
struct TF3 {
    double r, g, b;
};

double Lum(const TF3& c) {
    return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
}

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

TF3 SetLum(const TF3& c, double l) {
    const double d = l - Lum(c);
    return ClipColor({c.r + d, c.g + d, c.b + d});
}

double Sat(const TF3& c) {
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
}

TF3 SetSat(TF3 c, double s) {
    double* v[3] = {&c.r, &c.g, &c.b};
    std::sort(v, v + 3, [](double* a, double* b) { return *a < *b; });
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
            return {dest.b, dest.g, source.r};
        case ielGreen:
            return {dest.b, source.g, dest.r};
        case ielBlue:
            return {source.b, dest.g, dest.r};
        case ielHue: {
            const TF3 s = ToF3(source), d = ToF3(dest);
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
            if (operation < 0 || operation >= kRenderOperationCount) {
                return source;
            }
            return {static_cast<uint8_t>(BlendChannel(operation, source.b, dest.b)),
                    static_cast<uint8_t>(BlendChannel(operation, source.g, dest.g)),
                    static_cast<uint8_t>(BlendChannel(operation, source.r, dest.r))};
    }
}

}  // namespace brv
