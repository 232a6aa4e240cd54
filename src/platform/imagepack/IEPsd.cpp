// Photoshop documents: the merged picture of a PSD or PSB file is read (grey, duotone, indexed, RGB and
// CMYK, 1, 8 and 16 bits, raw or PackBits rows; the first extra channel is the transparency); written as
// an 8-bit (16-bit for 48-bit pictures) grey, RGB or CMYK document with PackBits rows and no layers.
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/imagepack/IECodecs.h"
#include "platform/imagepack/IEExif.h"
#include "platform/imagepack/IEPixels.h"

namespace brv::iecodec {

namespace {

// Reads and writes Photoshop documents held wholly in memory. ReadPsd walks the sections in their
// fixed order (header, colour mode data, image resources, layers, picture data) and checks the
// picture's lengths against the bytes left before it allocates the bitmap. It then builds the
// picture row by row through two lambdas: readRow fetches one row of each channel, and sample
// picks an 8-bit value from it. WritePsd gathers the same sections in a byte array and writes the
// stream once at the end. UnpackBits and PackBits are the two directions of the row coding, and
// neither keeps state between rows.
enum : uint16_t { psdBitmap = 0, psdGrey = 1, psdIndexed = 2, psdRGB = 3, psdCMYK = 4, psdDuotone = 8 };

// Unpacks one PackBits row of exactly size bytes; raises when the data ends first or overruns the row.
void UnpackBits(const uint8_t* src, size_t srcSize, uint8_t* out, size_t size) {
    // i counts coded bytes and o unpacked ones. The loop ends when the row is full, so coded bytes
    // left over after that are ignored.
    size_t i = 0, o = 0;
    while (o < size) {
        if (i >= srcSize)
            FailTruncated();
        // The header byte is signed: 0 to 127 means n + 1 literal bytes follow, -127 to -1 means
        // the next byte is repeated 1 - n times, and -128 does nothing. The bytes FE 41 give n =
        // -2, hence three times 41.
        const int n = int8_t(src[i++]);
        if (n >= 0) {
            const size_t count = size_t(n) + 1;
            // Both limits are compared with what is left, by subtraction, so that no sum can pass
            // the end of either buffer before the copy.
            if (count > srcSize - i || count > size - o)
                Fail(QStringLiteral("Imagen PSD dañada: fila comprimida incorrecta"));
            std::memcpy(out + o, src + i, count);
            i += count, o += count;
        } else if (n != -128) {
            const size_t count = size_t(1 - n);
            // i already stands behind the header byte, so the byte to repeat has to be checked for
            // separately.
            if (i >= srcSize || count > size - o)
                Fail(QStringLiteral("Imagen PSD dañada: fila comprimida incorrecta"));
            std::memset(out + o, src[i++], count);
            o += count;
        }
    }
}

// Appends one coded row to out. Three or more equal bytes become a run, everything else goes into
// literals; 41 41 42 42 42 becomes 01 41 41 FE 42. Rows are coded one at a time because the format
// stores a length for each.
void PackBits(const uint8_t* src, size_t size, QByteArray& out) {
    size_t i = 0;
    while (i < size) {
        size_t run = 1;
        while (i + run < size && run < 128 && src[i + run] == src[i])
            ++run;
        if (run >= 3) {
            // A run of 3 gives the header -2 and one of 128 gives -127, so the do-nothing code
            // -128 is not produced.
            out.append(char(1 - int(run))).append(char(src[i]));
            i += run;
            continue;
        }
        size_t literal = 0;
        while (i + literal < size && literal < 128) {
            // A literal stops just before three equal bytes, which the next turn codes as a run.
            // It holds at least one byte, because the run test above has already ruled out three
            // equal bytes at i; without that the loop would not advance.
            if (i + literal + 2 < size && src[i + literal] == src[i + literal + 1] &&
                src[i + literal] == src[i + literal + 2]) {
                break;
            }
            ++literal;
        }
        out.append(char(literal - 1)).append(reinterpret_cast<const char*>(src + i), qsizetype(literal));
        i += literal;
    }
}

}  // namespace

// The length is passed because the signature contains a zero byte. The two bytes after 8BPS are
// the big-endian version: 1 for PSD, 2 for PSB.
bool TryPsd(const uint8_t* data, size_t size) {
    return StartsWith(data, size, "8BPS\0\x01", 6) || StartsWith(data, size, "8BPS\0\x02", 6);
}

void ReadPsd(TStream& stream, TIEBitmap& bitmap, TIOParams& params, const TIEReadOptions& options) {
    TIEInput input(stream);
    TByteReader r(input.Data(), input.Size(), true);
    if (!TryPsd(input.Data(), input.Size()))
        Fail(QStringLiteral("Imagen PSD dañada"));
    r.Skip(4);
    // Version 2 widens two things further down: the length of the layer section to 64 bits and the
    // packed row lengths to 32 bits.
    const bool big = r.U16() == 2;
    r.Skip(6);
    const int channels = r.U16();
    const uint32_t h = r.U32(), w = r.U32();
    const int depth = r.U16();
    const uint16_t mode = r.U16();
    IECheckImageSize(w, h);
    if (channels < 1 || channels > 56)
        Fail(QStringLiteral("Imagen PSD dañada: %1 canales").arg(channels));
    if (depth != 1 && depth != 8 && depth != 16)
        Fail(QStringLiteral("Imagen PSD no admitida: %1 bits").arg(depth));
    // Bitmap, grey, indexed and duotone pictures all carry one colour channel.
    const int colourChannels = mode == psdRGB ? 3 : mode == psdCMYK ? 4 : 1;
    if ((mode != psdBitmap && mode != psdGrey && mode != psdIndexed && mode != psdRGB && mode != psdCMYK &&
         mode != psdDuotone) ||
        channels < colourChannels || (depth == 1 && mode != psdBitmap)) {
        Fail(QStringLiteral("Imagen PSD no admitida: modo %1").arg(mode));
    }
    // Colour mode data: the palette of indexed pictures.
    const uint32_t modeLength = r.U32();
    const uint8_t* modeData = r.Take(modeLength);
    // The palette is 256 reds, then 256 greens, then 256 blues, 768 bytes in all. The check lets
    // the pixel loop index it with any 8-bit value.
    if (mode == psdIndexed && modeLength < 768)
        Fail(QStringLiteral("Imagen PSD dañada: falta la paleta"));
    // Image resources: resolution, ICC profile, EXIF.
    const uint32_t resourcesLength = r.U32();
    // The resources get a reader of their own, bounded to their block, while r already stands
    // behind it. Leaving the loop early therefore doesn't disturb the sections that follow.
    TByteReader res(r.Take(resourcesLength), resourcesLength, true);
    params.FileType = ioPSD;
    params.Width = params.OriginalWidth = int32_t(w);
    params.Height = params.OriginalHeight = int32_t(h);
    params.BitsPerSample = depth;
    params.SamplesPerPixel = channels;
    // 12 bytes is the smallest resource: signature 4, id 2, empty padded name 2, length 4.
    while (res.Remaining() >= 12) {
        if (std::memcmp(res.Take(4), "8BIM", 4) != 0)
            break;
        const uint16_t id = res.U16();
        const uint8_t nameLength = res.U8();
        // The length byte and the name together take an even number of bytes. A name of 3 skips 3
        // (4 with its length byte); a name of 4 skips 5 (6 with it).
        res.Skip(size_t(nameLength) + ((nameLength + 1) & 1));
        const uint32_t size = res.U32();
        const uint8_t* data = res.Take(size);
        // Data of odd length is followed by a padding byte, which may be absent at the very end of
        // the block.
        if (size & 1)
            res.Skip(std::min<size_t>(1, res.Remaining()));
        if (id == 1005 && size >= 16) {
            TByteReader info(data, size, true);
            // Resolutions are 16.16 fixed point: 72 dpi is stored as 0x00480000. The four bytes
            // skipped between the two are the units of the horizontal value.
            const double x = info.U32() / 65536.0;
            info.Skip(4);
            const double y = info.U32() / 65536.0;
            if (x >= 1 && y >= 1)
                params.DpiX = int(std::lround(x)), params.DpiY = int(std::lround(y));
        } else if (id == 1039) {
            params.InputICCProfile = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
        } else if (id == 1058) {
            IEDecodeExif(data, size, params);
        }
    }
    // Everything that describes the picture is in params by now, so a caller that wants only the
    // parameters doesn't pay for the pixels.
    if (options.ParamsOnly)
        return;
    // Layers and masks are passed over: the merged picture follows them.
    const uint64_t layersLength = big ? (uint64_t(r.U32()) << 32 | r.U32()) : r.U32();
    if (layersLength > r.Remaining())
        FailTruncated();
    r.Skip(size_t(layersLength));
    const uint16_t compression = r.U16();
    if (compression > 1)
        Fail(QStringLiteral("Imagen PSD no admitida: compresión %1").arg(compression));

    // One-bit rows are padded to whole bytes: 10 pixels take 2 bytes.
    const size_t rowBytes = depth == 1 ? (size_t(w) + 7) / 8 : size_t(w) * (depth / 8);
    // Further extra channels are not unpacked, but their rows still count in the table of lengths
    // below, which is why rows uses channels and not used.
    const int used = std::min(channels, colourChannels + 1);  // colour and transparency
    const size_t rows = size_t(channels) * h;
    std::vector<uint32_t> packed;
    if (compression == 1) {
        // The table itself must fit in the remaining data before memory is taken for it.
        if (rows * (big ? 4 : 2) > r.Remaining())
            FailTruncated();
        packed.resize(rows);
        uint64_t total = 0;
        for (size_t i = 0; i < rows; ++i)
            total += packed[i] = big ? r.U32() : r.U16();
        // PackBits codes at most 128 bytes in 2: the rows must be there before they are unpacked.
        if (total > r.Remaining() || rowBytes * rows > total * 64 + rows)
            FailTruncated();
    } else if (rowBytes * rows > r.Remaining()) {
        FailTruncated();
    }
    // The channels are stored one after the other; a row of the picture is put together from the same
    // row of each channel, unpacked into a row buffer of its own, so that no channel is held whole.
    const uint8_t* data = input.Data() + r.Position();
    // Channel c starts where channel c - 1 ends: after h rows of equal size when raw, or after the
    // sum of that channel's packed lengths.
    std::vector<uint64_t> next(size_t(used), 0);  // where each channel's next row starts
    for (int c = 1; c < used; ++c) {
        uint64_t length = compression == 1 ? 0 : uint64_t(rowBytes) * h;
        for (uint32_t y = 0; compression == 1 && y < h; ++y)
            length += packed[size_t(c - 1) * h + y];
        next[size_t(c)] = next[size_t(c - 1)] + length;
    }
    std::vector<std::vector<uint8_t>> lines(static_cast<size_t>(used), std::vector<uint8_t>(rowBytes));
    // Fills lines with row y of each used channel and moves next on. It must be called once for
    // each y in ascending order, since a skipped or repeated row would leave next out of step with
    // packed.
    auto readRow = [&](uint32_t y) {
        for (int c = 0; c < used; ++c) {
            uint8_t* out = lines[size_t(c)].data();
            const uint8_t* in = data + next[size_t(c)];
            if (compression == 1) {
                const uint32_t n = packed[size_t(c) * h + y];
                UnpackBits(in, n, out, rowBytes);
                // Advances by the stored length, not by what UnpackBits consumed, so spare bytes
                // at the end of a row don't shift the next one.
                next[size_t(c)] += n;
            } else {
                std::memcpy(out, in, rowBytes);
                next[size_t(c)] += rowBytes;
            }
        }
    };
    auto sample = [&](int c, uint32_t x) -> uint8_t {
        const uint8_t* row = lines[size_t(c)].data();
        if (depth == 1)
            return (row[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 255;  // 1 is black
        return depth == 8 ? row[x]
                          : iepixels::Narrow(uint16_t(row[2 * x] << 8 | row[2 * x + 1]));  // big-endian
    };
    TIEPixelFormat format = ie24RGB;
    if (mode == psdCMYK && options.NativePixelFormat)
        format = ieCMYK;
    if ((mode == psdGrey || mode == psdDuotone || mode == psdBitmap) && options.NativePixelFormat)
        format = ie8g;
    // 48-bit output needs exactly three channels; with a transparency channel the samples are
    // narrowed to 8 bits instead.
    if (mode == psdRGB && depth == 16 && options.NativePixelFormat && used == 3)
        format = ie48RGB;
    // This overrides the default for both settings: the four inks have to be in the bitmap before
    // SetPixelFormat can turn them into RGB.
    if (mode == psdCMYK)
        format = ieCMYK;  // converted below when not native
    bitmap.Allocate(int(w), int(h), format);
    TIEBitmap* alpha = used > colourChannels ? NewAlphaChannel(bitmap) : nullptr;
    for (uint32_t y = 0; y < h; ++y) {
        readRow(y);
        uint8_t* d = bitmap.Scanline(int(y));
        for (uint32_t x = 0; x < w; ++x) {
            switch (format) {
                case ie8g:
                    d[x] = sample(0, x);
                    break;
                case ieCMYK:
                    for (int c = 0; c < 4; ++c)
                        d[4 * x + c] = sample(c, x);
                    break;
                case ie48RGB: {
                    auto* o = reinterpret_cast<uint16_t*>(d) + 3 * size_t(x);
                    for (int c = 0; c < 3; ++c) {
                        const uint8_t* row = lines[size_t(c)].data();
                        o[c] = uint16_t(row[2 * x] << 8 | row[2 * x + 1]);
                    }
                    break;
                }
                default:
                    if (mode == psdRGB) {
                        // The document stores red, green, blue as channels 0, 1, 2, while the
                        // bitmap's pixels hold blue first.
                        d[3 * x] = sample(2, x), d[3 * x + 1] = sample(1, x), d[3 * x + 2] = sample(0, x);
                    } else if (mode == psdIndexed) {
                        const uint8_t i = sample(0, x);
                        d[3 * x] = modeData[512 + i], d[3 * x + 1] = modeData[256 + i],
                              d[3 * x + 2] = modeData[i];
                    } else {
                        // Grey, duotone and one-bit pictures repeat the single channel; the ink
                        // data of a duotone is not used.
                        d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = sample(0, x);
                    }
                    break;
            }
            if (alpha)
                alpha->Scanline(int(y))[x] = sample(colourChannels, x);
        }
    }
    if (alpha)
        alpha->SyncFull();
    if (format == ieCMYK && !options.NativePixelFormat)
        bitmap.SetPixelFormat(ie24RGB);
}

void WritePsd(TStream& stream, const TIEBitmap& bitmap, const TIOParams& params) {
    const TIEChannelLayout layout(bitmap);
    const TIEBitmap& b = layout.Source.Bitmap();
    const TIEBitmap* alpha = layout.Alpha;
    const TIEPixelFormat format = layout.Format;
    const int colourChannels = layout.ColourChannels;
    const int channels = layout.Channels;
    const int depth = layout.Depth;
    const int w = b.Width(), h = b.Height();
    // 30000 is the limit of version 1 documents. It also keeps a packed row within its 16-bit
    // length: 60000 bytes at 16 bits grow by at most 469 header bytes.
    if (w > 30000 || h > 30000)
        Fail(QStringLiteral("Imagen demasiado grande para PSD"));
    QByteArray out;
    out.append("8BPS", 4);
    PutU16(out, 1, true);
    out.append(QByteArray(6, '\0'));
    PutU16(out, uint16_t(channels), true);
    PutU32(out, uint32_t(h), true);
    PutU32(out, uint32_t(w), true);
    PutU16(out, uint16_t(depth), true);
    PutU16(out, format == ie8g ? psdGrey : format == ieCMYK ? psdCMYK : psdRGB, true);
    PutU32(out, 0, true);  // no colour mode data
    QByteArray resources;
    auto addResource = [&](uint16_t id, const QByteArray& data) {
        resources.append("8BIM", 4);
        PutU16(resources, id, true);
        // Two zero bytes: the name's length of zero and the byte that makes it even, as the reader
        // expects.
        PutU16(resources, 0, true);  // empty name, padded
        PutU32(resources, uint32_t(data.size()), true);
        resources.append(data);
        if (data.size() & 1)
            resources.append('\0');
    };
    QByteArray resolution;
    for (int dpi : {params.DpiX, params.DpiY}) {
        // 16.16 fixed point again, 300 dpi being 300 << 16. Each direction takes 8 bytes, so the
        // resource has the 16 bytes that ReadPsd asks for.
        PutU32(resolution, uint32_t(std::max(dpi, 1)) << 16, true);
        PutU16(resolution, 1, true);  // pixels per inch
        PutU16(resolution, 1, true);  // shown in inches
    }
    addResource(1005, resolution);
    if (!params.InputICCProfile.isEmpty())
        addResource(1039, params.InputICCProfile);
    if (params.EXIF_HasEXIFData)
        addResource(1058, IEEncodeExif(params));
    PutU32(out, uint32_t(resources.size()), true);
    out.append(resources);
    PutU32(out, 0, true);  // no layers
    PutU16(out, 1, true);  // PackBits rows
    const size_t rowBytes = size_t(w) * (depth / 8);
    std::vector<uint8_t> row(rowBytes);
    // The lengths of all rows precede the packed data in the document, so the two are collected
    // apart and joined at the end.
    QByteArray counts, data;
    for (int c = 0; c < channels; ++c) {
        for (int y = 0; y < h; ++y) {
            const uint8_t* s = b.Scanline(y);
            for (int x = 0; x < w; ++x) {
                if (c == colourChannels) {
                    const uint8_t a = alpha->Scanline(y)[x];
                    if (depth == 16) {
                        // Repeating the byte widens it exactly: 128 becomes 0x8080 and 255 becomes
                        // 0xFFFF.
                        row[2 * size_t(x)] = row[2 * size_t(x) + 1] = a;
                    } else {
                        row[size_t(x)] = a;
                    }
                } else if (format == ie48RGB) {
                    const uint16_t v = reinterpret_cast<const uint16_t*>(s)[3 * x + c];
                    row[2 * size_t(x)] = uint8_t(v >> 8), row[2 * size_t(x) + 1] = uint8_t(v);
                } else if (format == ie24RGB) {
                    // Channel 0 is red, which is the third byte of a blue-first pixel, hence 2 -
                    // c.
                    row[size_t(x)] = s[3 * x + 2 - c];
                } else {
                    row[size_t(x)] = s[size_t(x) * colourChannels + c];
                }
            }
            const qsizetype before = data.size();
            PackBits(row.data(), rowBytes, data);
            PutU16(counts, uint16_t(data.size() - before), true);
        }
    }
    out.append(counts).append(data);
    stream.WriteBuffer(out.constData(), out.size());
}

}  // namespace brv::iecodec
