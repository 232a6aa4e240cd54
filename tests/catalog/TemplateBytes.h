// Helpers of the container and template tests: a little-endian byte builder for hand-made files and a
// grey test picture.
#pragma once

#include <QByteArray>
#include <QtEndian>

#include <cstdint>
#include <cstring>

#include <memory>

#include "platform/imagepack/IEBitmap.h"
#include "rtl/CodePage.h"

namespace brv::testing {

struct TBytes {
    QByteArray Data;
    TBytes& Text(const char* s) {
        Data.append(s, qsizetype(std::strlen(s)));
        return *this;
    }
    TBytes& Byte(uint8_t v) {
        Data.append(char(v));
        return *this;
    }
    TBytes& Int16(int16_t v) {
        const int16_t le = qToLittleEndian(v);
        Data.append(reinterpret_cast<const char*>(&le), 2);
        return *this;
    }
    TBytes& Int(int32_t v) {
        const int32_t le = qToLittleEndian(v);
        Data.append(reinterpret_cast<const char*>(&le), 4);
        return *this;
    }
    TBytes& Rect(int l, int t, int r, int b) { return Int(l).Int(t).Int(r).Int(b); }
    // int32 count and the Windows-1252 bytes.
    TBytes& Str(const QString& s) {
        Int(int32_t(s.size()));
        Data.append(Win1252Encode(s));
        return *this;
    }
    // Red, green, blue and a byte without meaning.
    TBytes& Color(uint8_t r, uint8_t g, uint8_t b, uint8_t x = 0) { return Byte(r).Byte(g).Byte(b).Byte(x); }
    TBytes& Record(int32_t type, const QByteArray& payload) {
        Int(type).Int(int32_t(payload.size()));
        Data.append(payload);
        return *this;
    }
    TBytes& Payload(const QByteArray& payload) {
        Int(int32_t(payload.size()));
        Data.append(payload);
        return *this;
    }
};

// A grey picture whose value at (x, y) is x + 2y (mod 256): every quarter turn is told apart.
inline std::unique_ptr<TIEBitmap> MakeGreyRamp(int w, int h) {
    auto b = std::make_unique<TIEBitmap>(w, h, ie8g);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b->Scanline(y)[x] = uint8_t(x + 2 * y);
    return b;
}

}  // namespace brv::testing
