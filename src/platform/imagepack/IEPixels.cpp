/*
 * Converts a row of pixels between formats, with direct paths for three pairs and a detour through
 * 24-bit colour for the others.
 */
#include "platform/imagepack/IEPixels.h"

#include "platform/imagepack/IEBitmap.h"

namespace brv::iepixels {

void ConvertRow(const uint8_t* src, TIEPixelFormat from, uint8_t* dst, TIEPixelFormat to, int count) {
    const int sb = TIEBitmap::BytesPerPixelOf(from);
    const int db = TIEBitmap::BytesPerPixelOf(to);
    // The general loop would narrow each channel to 8 bits and lose precision, so these rows are
    // copied whole.
    if (from == ie48RGB && to == ie48RGB) {
        std::memcpy(dst, src, static_cast<size_t>(count) * 6);
        return;
    }
    if (from == ie24RGB && to == ie8g) {
        for (int i = 0; i < count; ++i, src += 3) {
            dst[i] = GreyOf(src[2], src[1], src[0]);
        }
        return;
    }
    if (from == ie8g && to == ie24RGB) {
        for (int i = 0; i < count; ++i, dst += 3) {
            dst[0] = dst[1] = dst[2] = src[i];
        }
        return;
    }
    for (int i = 0; i < count; ++i, src += sb, dst += db) {
        WriteRGB(dst, to, ReadRGB(src, from));
    }
}

}  // namespace brv::iepixels
