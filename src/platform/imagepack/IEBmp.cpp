// Windows bitmaps, read and written by our own code: uncompressed 1, 4, 8, 16, 24 and 32 bits (with bit
// fields); written as 8-bit grey with a grey palette, 24-bit, or 32-bit with alpha.
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/imagepack/IECodecs.h"

namespace brv::iecodec {

namespace {

// Position and width of a bit-field mask, for values scaled to 8 bits.
struct TField {
    // Number of zero bits below the mask's lowest set bit: 5 for 0x03E0, whose Bits is 5 as well.
    int Shift = 0;
    int Bits = 0;
    // A zero mask must return here, since the first loop would otherwise shift forever looking for
    // a set bit.
    explicit TField(uint32_t mask = 0) {
        if (!mask)
            return;
        while (!(mask & 1))
            mask >>= 1, ++Shift;
        // Stops at the first zero bit, so only the lowest unbroken run of ones in the mask is
        // counted.
        while (mask & 1)
            mask >>= 1, ++Bits;
    }
    // An absent field reads as 255, which makes pixels opaque when there is no alpha mask.
    uint8_t Get(uint32_t v) const {
        if (Bits == 0)
            return 255;
        // In 64 bits: a mask may be all 32 bits wide.
        const uint64_t max = (uint64_t(1) << Bits) - 1;
        const uint64_t x = (uint64_t(v) >> Shift) & max;
        // Wide fields keep their top 8 bits; narrow ones are stretched so that their maximum
        // becomes 255: in 5 bits, 31 gives 255 and 16 gives 16 * 255 / 31 = 131.
        return Bits >= 8 ? uint8_t(x >> (Bits - 8)) : uint8_t(x * 255 / max);
    }
};

// Pixels per metre to dots per inch: 2835 gives 72. Zero or negative gives 0, which ReadBmp takes
// as no resolution.
int DpiFromPpm(int32_t ppm) {
    return ppm > 0 ? int(std::lround(ppm * 0.0254)) : 0;
}

}  // namespace

bool TryBmp(const uint8_t* data, size_t size) {
    // 18 bytes are the 14 of the file header plus the 4 of the size field that opens the next
    // header.
    if (!StartsWith(data, size, "BM", 2) || size < 18)
        return false;
    const uint32_t header =
        uint32_t(data[14]) | uint32_t(data[15]) << 8 | uint32_t(data[16]) << 16 | uint32_t(data[17]) << 24;
    return header == 12 || header == 40 || header == 52 || header == 56 || header == 64 || header == 108 ||
           header == 124;
}

void ReadBmp(TStream& stream, TIEBitmap& bitmap, TIOParams& params, const TIEReadOptions& options) {
    TIEInput input(stream);
    TByteReader r(input.Data(), input.Size(), false);
    // Also limits headerSize below to the listed values, so 14 + headerSize cannot overflow.
    if (!TryBmp(input.Data(), input.Size()))
        Fail(QStringLiteral("Imagen BMP dañada"));
    r.Skip(10);
    const uint32_t offBits = r.U32();
    const uint32_t headerSize = r.U32();
    int64_t w = 0, h = 0;
    int bitCount = 0;
    uint32_t compression = 0, coloursUsed = 0;
    int32_t ppmX = 0, ppmY = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    // The 12-byte header has 16-bit dimensions and neither compression, resolution nor colour
    // count, which stay 0.
    if (headerSize == 12) {
        w = r.U16();
        h = int16_t(r.U16());
        r.Skip(2);
        bitCount = r.U16();
    } else {
        w = r.I32();
        h = r.I32();
        r.Skip(2);
        bitCount = r.U16();
        compression = r.U32();
        r.Skip(4);
        ppmX = r.I32();
        ppmY = r.I32();
        coloursUsed = r.U32();
        r.Skip(4);
        if (headerSize >= 52) {
            for (int i = 0; i < (headerSize >= 56 ? 4 : 3); ++i)
                masks[i] = r.U32();
        }
        // An absolute seek passes over whatever the longer headers hold after the masks, leaving
        // the reader where the palette starts.
        r.Seek(14 + headerSize);
        // With a 40-byte header the masks come after it, and reading them here moves the reader on
        // to the palette.
        if (headerSize == 40 && (compression == 3 || compression == 6)) {
            for (int i = 0; i < (compression == 6 ? 4 : 3); ++i)
                masks[i] = r.U32();
        }
    }
    const bool topDown = h < 0;
    // In 64 bits even the lowest 32-bit height, -2147483648, can be negated.
    h = std::abs(h);
    IECheckImageSize(w, h);
    if (compression != 0 && compression != 3 && compression != 6) {
        Fail(QStringLiteral("Imagen BMP comprimida no admitida"));
    }
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
        bitCount != 32) {
        Fail(QStringLiteral("Imagen BMP dañada: %1 bits por píxel").arg(bitCount));
    }
    params.FileType = ioBMP;
    params.Width = params.OriginalWidth = int32_t(w);
    params.Height = params.OriginalHeight = int32_t(h);
    params.BitsPerSample = bitCount <= 8 ? bitCount : 8;
    params.SamplesPerPixel = bitCount <= 8 ? 1 : (bitCount == 32 && masks[3]) ? 4 : 3;
    // Unless both resolutions are usable, the values already in params stay.
    if (DpiFromPpm(ppmX) > 0 && DpiFromPpm(ppmY) > 0) {
        params.DpiX = DpiFromPpm(ppmX);
        params.DpiY = DpiFromPpm(ppmY);
    }

    // Palette, right after the header (and the masks).
    std::vector<TRGB> palette;
    if (bitCount <= 8) {
        // A colour count of 0 means the full palette, such as 16 entries for 4 bits.
        const uint32_t count = coloursUsed ? coloursUsed : (1u << bitCount);
        if (count > 256)
            Fail(QStringLiteral("Imagen BMP dañada: paleta de %1 colores").arg(count));
        const int entry = headerSize == 12 ? 3 : 4;
        const uint8_t* p = r.Take(size_t(count) * entry);
        for (uint32_t i = 0; i < count; ++i)
            palette.push_back({p[i * entry], p[i * entry + 1], p[i * entry + 2]});
        // Filled up to 256 entries so that any index a pixel holds is in range, even when the file
        // lists fewer colours.
        palette.resize(256);
    }
    if (bitCount == 16 && compression == 0)
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    // Only the colour masks are set; an alpha mask read from the header is kept.
    if (bitCount == 32 && compression == 0)
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes, and (120 + 31) / 32 * 4 gives
    // 16.
    const size_t stride = size_t((w * bitCount + 31) / 32) * 4;
    // offBits is compared first so that the subtraction cannot wrap. A file with missing rows
    // fails here even when only the parameters are wanted.
    if (offBits > input.Size() || stride * size_t(h) > input.Size() - offBits)
        FailTruncated();
    if (options.ParamsOnly)
        return;

    // Grey output needs every palette entry to have equal channels, the ones added by the resize
    // included; one coloured entry makes the result 24-bit.
    bool grey = bitCount == 8 && options.NativePixelFormat;
    for (size_t i = 0; grey && i < palette.size(); ++i)
        grey = palette[i].r == palette[i].g && palette[i].g == palette[i].b;
    bitmap.Allocate(int(w), int(h), grey ? ie8g : ie24RGB);
    TIEBitmap* alpha = bitCount == 32 && masks[3] ? bitmap.AlphaChannel() : nullptr;
    const TField red(masks[0]), green(masks[1]), blue(masks[2]), alphaField(masks[3]);
    for (int64_t row = 0; row < h; ++row) {
        const uint8_t* s = input.Data() + offBits + stride * size_t(row);
        // Rows are stored bottom first unless the height was negative: with h = 3, stored row 0
        // goes to y = 2.
        const int y = int(topDown ? row : h - 1 - row);
        uint8_t* d = bitmap.Scanline(y);
        for (int64_t x = 0; x < w; ++x) {
            TRGB c;
            uint8_t a = 255;
            switch (bitCount) {
                case 1:
                    // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by
                    // 5.
                    c = palette[(s[x >> 3] >> (7 - (x & 7))) & 1];
                    break;
                case 4:
                    // Even x takes the high half of the byte, odd x the low half.
                    c = palette[(s[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
                    break;
                case 8:
                    c = palette[s[x]];
                    break;
                case 24:
                    c = {s[3 * x], s[3 * x + 1], s[3 * x + 2]};
                    break;
                // Just 16 and 32 bits arrive here, the other depths having been refused above.
                default: {
                    const uint32_t v = bitCount == 16
                                           ? uint32_t(s[2 * x] | s[2 * x + 1] << 8)
                                           : uint32_t(s[4 * x]) | uint32_t(s[4 * x + 1]) << 8 |
                                                 uint32_t(s[4 * x + 2]) << 16 | uint32_t(s[4 * x + 3]) << 24;
                    c = {blue.Get(v), green.Get(v), red.Get(v)};
                    a = alphaField.Get(v);
                    break;
                }
            }
            if (grey) {
                // The three channels are equal here, so one of them is enough.
                d[x] = c.r;
            } else {
                d[3 * x] = c.b, d[3 * x + 1] = c.g, d[3 * x + 2] = c.r;
            }
            if (alpha)
                alpha->Scanline(y)[x] = a;
        }
    }
    if (alpha)
        alpha->SyncFull();
}

// The whole file is built in memory and written in one call, so a picture refused for its size
// leaves the stream untouched.
void WriteBmp(TStream& stream, const TIEBitmap& bitmap, const TIOParams& params) {
    const TIEBitmap* alpha = AlphaOf(bitmap);
    // With alpha only 24-bit colour is accepted, because the row loop below merges three colour
    // bytes with one of alpha.
    TIEWritable source(bitmap, alpha ? std::initializer_list<TIEPixelFormat>{ie24RGB}
                                     : std::initializer_list<TIEPixelFormat>{ie24RGB, ie8g});
    const TIEBitmap& b = source.Bitmap();
    const int bitCount = alpha ? 32 : b.PixelFormat() == ie8g ? 8 : 24;
    const uint32_t headerSize = alpha ? 108 : 40;
    const uint32_t paletteSize = bitCount == 8 ? 1024 : 0;
    const size_t stride = size_t((int64_t(b.Width()) * bitCount + 31) / 32) * 4;
    const uint32_t offBits = 14 + headerSize + paletteSize;
    // Summed in 64 bits so that the check sees the true size before it is narrowed to the 32-bit
    // size field.
    const uint64_t fileSize = offBits + uint64_t(stride) * b.Height();
    if (fileSize > 0xFFFFFFFFu)
        Fail(QStringLiteral("Imagen demasiado grande para BMP"));
    QByteArray out;
    out.reserve(qsizetype(fileSize));
    out.append("BM", 2);
    PutU32(out, uint32_t(fileSize), false);
    PutU32(out, 0, false);
    PutU32(out, offBits, false);
    PutU32(out, headerSize, false);
    PutU32(out, uint32_t(b.Width()), false);
    // A positive height declares bottom-up rows, which the loop at the end must match.
    PutU32(out, uint32_t(b.Height()), false);
    PutU16(out, 1, false);
    PutU16(out, uint16_t(bitCount), false);
    PutU32(out, alpha ? 3 : 0, false);
    PutU32(out, uint32_t(stride * b.Height()), false);
    // Resolutions under 1 are written as 1 dpi, or 39 pixels per metre; 300 dpi gives 11811.
    PutU32(out, uint32_t(std::lround(std::max(params.DpiX, 1) / 0.0254)), false);
    PutU32(out, uint32_t(std::lround(std::max(params.DpiY, 1) / 0.0254)), false);
    PutU32(out, bitCount == 8 ? 256 : 0, false);
    PutU32(out, 0, false);
    // These 16 + 4 + 48 bytes extend the 40 already written to the 108 declared in headerSize.
    if (alpha) {
        // In the order red, green, blue, alpha; stored little-endian, they match the blue, green,
        // red, alpha bytes of the row loop.
        for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u})
            PutU32(out, mask, false);
        PutU32(out, 0x73524742, false);    // "sRGB" colour space
        out.append(QByteArray(48, '\0'));  // end points and gamma, unused with sRGB
    }
    // Runs 256 times for grey, making index and brightness the same, and not at all otherwise.
    for (uint32_t i = 0; i < paletteSize / 4; ++i) {
        out.append(char(i)).append(char(i)).append(char(i)).append('\0');
    }
    // One buffer serves all rows; the padding past the pixels is never written, so it stays zero.
    QByteArray row(qsizetype(stride), '\0');
    for (int y = b.Height() - 1; y >= 0; --y) {
        const uint8_t* s = b.Scanline(y);
        if (alpha) {
            const uint8_t* a = alpha->Scanline(y);
            for (int x = 0; x < b.Width(); ++x) {
                row[4 * x] = char(s[3 * x]), row[4 * x + 1] = char(s[3 * x + 1]),
                        row[4 * x + 2] = char(s[3 * x + 2]);
                row[4 * x + 3] = char(a[x]);
            }
        } else {
            std::memcpy(row.data(), s, size_t(b.Width()) * (bitCount / 8));
        }
        out.append(row);
    }
    stream.WriteBuffer(out.constData(), out.size());
}

}  // namespace brv::iecodec
