// Pixel conversions shared by the bitmap and its operations: one pixel of any format to and from a 24-bit
// colour, whole rows between formats. Every 8-bit division here rounds to nearest.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/imagepack/IETypes.h"

namespace brv::iepixels {

inline uint8_t GreyOf(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

inline uint16_t Widen(uint8_t v) {
    return static_cast<uint16_t>(v * 257);
}
inline uint8_t Narrow(uint16_t v) {
    return static_cast<uint8_t>((v * 255u + 32767u) / 65535u);
}

inline TRGB ReadRGB(const uint8_t* p, TIEPixelFormat pf) {
    switch (pf) {
        case ie8g:
            return {p[0], p[0], p[0]};
        case ie24RGB:
        case ie32RGB:
            return {p[0], p[1], p[2]};
        case ieCMYK: {
            // Inverted inks: 255 = none. Colour = (255 - ink) x (255 - black) / 255.
            const unsigned k = p[3];
            return {static_cast<uint8_t>((p[2] * k + 127) / 255),
                    static_cast<uint8_t>((p[1] * k + 127) / 255),
                    static_cast<uint8_t>((p[0] * k + 127) / 255)};
        }
        case ie48RGB: {
            uint16_t w[3];
            std::memcpy(w, p, sizeof w);
            return {Narrow(w[2]), Narrow(w[1]), Narrow(w[0])};
        }
        default:
            return {};
    }
}

inline void WriteRGB(uint8_t* p, TIEPixelFormat pf, TRGB c) {
    switch (pf) {
        case ie8g:
            p[0] = GreyOf(c.r, c.g, c.b);
            break;
        case ie24RGB:
            p[0] = c.b, p[1] = c.g, p[2] = c.r;
            break;
        case ie32RGB:
            p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = 255;
            break;
        case ieCMYK: {
            // Black ink from the brightest channel, the rest as coloured ink.
            const unsigned k = c.r > c.g ? (c.r > c.b ? c.r : c.b) : (c.g > c.b ? c.g : c.b);
            if (k == 0) {
                p[0] = p[1] = p[2] = 255, p[3] = 0;
            } else {
                p[0] = static_cast<uint8_t>((c.r * 255 + k / 2) / k);
                p[1] = static_cast<uint8_t>((c.g * 255 + k / 2) / k);
                p[2] = static_cast<uint8_t>((c.b * 255 + k / 2) / k);
                p[3] = static_cast<uint8_t>(k);
            }
            break;
        }
        case ie48RGB: {
            const uint16_t w[3] = {Widen(c.r), Widen(c.g), Widen(c.b)};
            std::memcpy(p, w, sizeof w);
            break;
        }
        default:
            break;
    }
}

inline void FillPixels(uint8_t* p, const uint8_t* value, int bpp, int count) {
    if (bpp == 1) {
        std::memset(p, value[0], static_cast<size_t>(count));
        return;
    }
    for (int i = 0; i < count; ++i, p += bpp) {
        std::memcpy(p, value, static_cast<size_t>(bpp));
    }
}

// count pixels of a row from one format into another.
void ConvertRow(const uint8_t* src, TIEPixelFormat from, uint8_t* dst, TIEPixelFormat to, int count);

}  // namespace brv::iepixels
