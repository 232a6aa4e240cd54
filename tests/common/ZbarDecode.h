// Reads barcodes back with zbar, an independent reader, for the tests of the barcode sticker and layer.
#pragma once

#include "platform/imagepack/IEBitmap.h"

#include <zbar.h>

#include <cstdint>
#include <string>
#include <vector>

namespace brv::testzbar {

struct TDecoded {
    zbar::zbar_symbol_type_t Type = zbar::ZBAR_NONE;
    std::string Data;
};

// Every symbol zbar finds in the bitmap. zbar misses bars of a single pixel, so the picture is handed over
// at twice its size (each pixel doubled, the pattern unchanged).
inline std::vector<TDecoded> Decode(const TIEBitmap& ABitmap) {
    using namespace zbar;
    const int w = ABitmap.Width() * 2;
    const int h = ABitmap.Height() * 2;
    std::vector<uint8_t> grey(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const TRGB p = ABitmap.Pixel(x / 2, y / 2);
            grey[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>((p.r + p.g + p.b) / 3);
        }
    }
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, static_cast<unsigned>(w), static_cast<unsigned>(h));
    zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
    zbar_scan_image(scanner, image);
    std::vector<TDecoded> found;
    for (const zbar_symbol_t* s = zbar_image_first_symbol(image); s != nullptr; s = zbar_symbol_next(s)) {
        found.push_back({zbar_symbol_get_type(s), zbar_symbol_get_data(s)});
    }
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return found;
}

}  // namespace brv::testzbar
