// TIFF through libtiff, in memory. Common layouts (8 and 16 bits, grey, RGB, CMYK, with or without
// alpha, in strips) are read row by row in their own format; everything else goes through libtiff's RGBA
// reader.
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/imagepack/IECodecs.h"
#include "platform/imagepack/IEExif.h"
#include "platform/imagepack/IEPixels.h"

namespace brv::iecodec {

namespace {

// Reads and writes TIFF data in memory by giving libtiff callbacks that work on a TTiffMemory
// instead of a file. Open ties a handle to that object, which also receives the text of errors, so
// it must outlive the handle; TTiffCloser closes the handle on every way out. ReadTiff fills the
// parameters first, checks that the coded data can hold the picture, and then takes either the
// scanline route or libtiff's RGBA route. WriteTiff sends scanlines into a byte array, closes the
// handle, adds EXIF data if there is any, and only then writes to the stream.
struct TTiffMemory : TIEMemoryIO {
    // Text of the latest libtiff error, cut to fit; empty until one is reported.
    char Message[256] = {};
};

tmsize_t OnRead(thandle_t h, void* buffer, tmsize_t count) {
    return count < 0 ? 0 : tmsize_t(static_cast<TTiffMemory*>(h)->Read(buffer, size_t(count)));
}

// libtiff takes any result other than count as a failed write, so a refused write is reported as
// -1.
tmsize_t OnWrite(thandle_t h, void* buffer, tmsize_t count) {
    return count >= 0 && static_cast<TTiffMemory*>(h)->Write(buffer, size_t(count)) ? count : -1;
}

toff_t OnSeek(thandle_t h, toff_t offset, int whence) {
    auto* m = static_cast<TTiffMemory*>(h);
    const uint64_t base = whence == SEEK_CUR ? m->Position : whence == SEEK_END ? m->Size : 0;
    // offset is unsigned, and a backward seek relies on wrap-around: from the end of 100 bytes, -4
    // gives 96.
    m->Position = base + offset;
    return m->Position;
}

// The memory belongs to the caller, so closing the handle has nothing to release.
int OnClose(thandle_t) {
    return 0;
}
toff_t OnSize(thandle_t h) {
    return static_cast<TTiffMemory*>(h)->Size;
}
// Bytes being read are offered to libtiff as a mapped file: its reading through the read callback
// refuses uncompressed tiles whose byte count is right, and a map saves copying the coded data.
int OnMap(thandle_t h, void** base, toff_t* size) {
    auto* m = static_cast<TTiffMemory*>(h);
    // Returning 0 says that no map is available, and libtiff then works through the read and seek
    // callbacks.
    if (!m->Data)
        return 0;
    *base = const_cast<uint8_t*>(m->Data);
    *size = m->Size;
    return 1;
}
// The map is the caller's own buffer, so there is nothing to undo.
void OnUnmap(thandle_t, void*, toff_t) {}

// Keeps the message for FailTiff. The result 1 tells libtiff that the error has been dealt with,
// so its global handler is not called as well.
int OnError(TIFF*, void* user, const char*, const char* format, va_list args) {
    auto* m = static_cast<TTiffMemory*>(user);
    std::vsnprintf(m->Message, sizeof m->Message, format, args);
    return 1;
}

// Warnings are dropped, and 1 keeps them from the global handler too.
int OnWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// Returns null when libtiff rejects the data, with the reason in memory.Message.
TIFF* Open(TTiffMemory& memory, const char* mode) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    // Caps a single allocation by libtiff at 8 bytes for each pixel allowed, but not below 64 MiB
    // nor above 1 GiB, so that a false size in a tag can't claim any amount of memory.
    const int64_t limit = std::clamp<int64_t>(IEPixelLimit() * 8, int64_t(64) << 20, int64_t(1) << 30);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(limit));
    TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, &memory);
    TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, &memory);
    TIFF* tif = TIFFClientOpenExt("memory", mode, &memory, OnRead, OnWrite, OnSeek, OnClose, OnSize, OnMap,
                                  OnUnmap, options);
    // libtiff copies the options while opening, so they can be freed whether or not the open
    // succeeded.
    TIFFOpenOptionsFree(options);
    return tif;
}

// Declared after the TTiffMemory in both users, so it is destroyed first and the callbacks still
// find their object during TIFFClose.
struct TTiffCloser {
    TIFF* Tif;
    ~TTiffCloser() {
        if (Tif)
            TIFFClose(Tif);
    }
};

[[noreturn]] void FailTiff(const TTiffMemory& m) {
    Fail(QStringLiteral("Imagen TIFF dañada: %1").arg(QString::fromLatin1(m.Message)));
}

}  // namespace

// The mark after the byte order is 42 (an asterisk) for classic TIFF and 43 (a plus sign) for
// BigTIFF with 64-bit offsets.
bool TryTiff(const uint8_t* data, size_t size) {
    return StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4) ||
           StartsWith(data, size, "II+\0", 4) || StartsWith(data, size, "MM\0+", 4);
}

// The checks come before the bitmap is allocated, and params is complete before the early return
// for ParamsOnly.
void ReadTiff(TStream& stream, TIEBitmap& bitmap, TIOParams& params, const TIEReadOptions& options) {
    TIEInput input(stream);
    TTiffMemory memory;
    memory.Data = input.Data();
    memory.Size = input.Size();
    TTiffCloser tif{Open(memory, "r")};
    if (!tif.Tif)
        FailTiff(memory);

    uint32_t w = 0, h = 0;
    // TIFFGetField leaves its variable alone when the tag is absent, so these starting values
    // count; the Defaulted calls supply the standard's default instead.
    uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG;
    uint16_t inkset = INKSET_CMYK, resolutionUnit = RESUNIT_INCH, extraCount = 0;
    uint16_t* extraTypes = nullptr;
    float xres = 0, yres = 0;
    TIFFGetField(tif.Tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif.Tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tif.Tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif.Tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif.Tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif.Tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    TIFFGetFieldDefaulted(tif.Tif, TIFFTAG_INKSET, &inkset);
    if (!TIFFGetField(tif.Tif, TIFFTAG_PHOTOMETRIC, &photometric)) {
        // Without the tag the kind of picture is inferred from the number of samples: three or
        // more are taken as RGB.
        photometric = spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    }
    IECheckImageSize(w, h);

    params.FileType = ioTIFF;
    params.Width = params.OriginalWidth = int32_t(w);
    params.Height = params.OriginalHeight = int32_t(h);
    params.BitsPerSample = bps;
    params.SamplesPerPixel = spp;
    if (TIFFGetField(tif.Tif, TIFFTAG_XRESOLUTION, &xres) &&
        TIFFGetField(tif.Tif, TIFFTAG_YRESOLUTION, &yres) && xres > 0 && yres > 0 && xres < 1e6 &&
        yres < 1e6) {
        TIFFGetFieldDefaulted(tif.Tif, TIFFTAG_RESOLUTIONUNIT, &resolutionUnit);
        // Pixels per centimetre become pixels per inch: 118.11 x 2.54 is 299.9994, which the added
        // half rounds to 300.
        const double factor = resolutionUnit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        params.DpiX = int(xres * factor + 0.5);
        params.DpiY = int(yres * factor + 0.5);
    }
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif.Tif, TIFFTAG_COMPRESSION, &compression);
    // Codings other than LZW and PackBits are recorded as uncompressed, the value WriteTiff would
    // then use.
    params.TIFF_Compression = compression == COMPRESSION_LZW        ? ioTIFF_LZW
                              : compression == COMPRESSION_PACKBITS ? ioTIFF_PACKBITS
                                                                    : ioTIFF_UNCOMPRESSED;
    if (photometric == PHOTOMETRIC_MINISWHITE)
        params.TIFF_PhotometInterpret = ioTIFF_WHITEISZERO;
    uint32_t iccSize = 0;
    void* icc = nullptr;
    if (TIFFGetField(tif.Tif, TIFFTAG_ICCPROFILE, &iccSize, &icc) && icc) {
        // The profile is owned by the handle, so its bytes are copied into the parameters before
        // it closes.
        params.InputICCProfile = QByteArray(static_cast<const char*>(icc), qsizetype(iccSize));
    }
    IEDecodeExif(input.Data(), input.Size(), params, true);
    if (options.ParamsOnly)
        return;

    // The coded strips or tiles must be in the file; uncompressed strips must hold the picture byte for
    // byte and PackBits strips at least a 64th of it (its longest run is 128 bytes in 2). Other codings
    // are not bounded: a file whose data ends early fails where it ends.
    const uint32_t pieces = TIFFIsTiled(tif.Tif) ? TIFFNumberOfTiles(tif.Tif) : TIFFNumberOfStrips(tif.Tif);
    uint64_t coded = 0;
    for (uint32_t i = 0; i < pieces; ++i)
        coded += TIFFGetStrileByteCount(tif.Tif, i);
    // Rows are padded to whole bytes: 10 one-bit pixels take 2 bytes, so 4 such rows need 8.
    const uint64_t needed = (uint64_t(w) * spp * bps + 7) / 8 * h;
    if (coded > input.Size() || (compression == COMPRESSION_NONE && needed > coded) ||
        (compression == COMPRESSION_PACKBITS && needed > coded * 64)) {
        FailTruncated();
    }

    const bool hasAlpha = extraCount > 0;
    // Extra samples follow the colour samples in each pixel, so this is also the index of the
    // first extra one.
    const int colourSamples = spp - extraCount;
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    // Scanlines suit only layouts whose samples the loop below can pick by index: interleaved, in
    // strips, with a codec built into libtiff, and with the expected number of colour samples.
    // Palette, YCbCr and tiled pictures, among others, take the RGBA route.
    const bool direct =
        !TIFFIsTiled(tif.Tif) && planar == PLANARCONFIG_CONTIG && TIFFIsCODECConfigured(compression) &&
        (((bps == 8 || bps == 16) &&
          ((grey && colourSamples == 1) || (photometric == PHOTOMETRIC_RGB && colourSamples == 3) ||
           (photometric == PHOTOMETRIC_SEPARATED && inkset == INKSET_CMYK && colourSamples == 4))) ||
         (bps == 1 && grey && spp == 1));
    if (!direct) {
        // libtiff's RGBA reader, a band of rows at a time (a strip's or a tile's rows, so that each is
        // decoded once), converted into the bitmap as it comes.
        char message[1024] = {};
        TIFFRGBAImage image;
        if (!TIFFRGBAImageOK(tif.Tif, message) || !TIFFRGBAImageBegin(&image, tif.Tif, 0, message))
            Fail(QStringLiteral("Imagen TIFF no admitida: %1").arg(QString::fromLatin1(message)));
        struct TImageEnd {
            TIFFRGBAImage& Image;
            ~TImageEnd() { TIFFRGBAImageEnd(&Image); }
        } end{image};
        // Asks for the first row at the top, the order in which the bitmap's rows are filled.
        image.req_orientation = ORIENTATION_TOPLEFT;
        uint32_t band = 0;
        if (TIFFIsTiled(tif.Tif)) {
            TIFFGetField(tif.Tif, TIFFTAG_TILELENGTH, &band);
        } else {
            TIFFGetFieldDefaulted(tif.Tif, TIFFTAG_ROWSPERSTRIP, &band);
        }
        uint16_t orientation = ORIENTATION_TOPLEFT;
        TIFFGetFieldDefaulted(tif.Tif, TIFFTAG_ORIENTATION, &orientation);
        // A picture stored in another orientation is turned as a whole.
        band = orientation == ORIENTATION_TOPLEFT ? std::clamp<uint32_t>(band, 1, h) : h;
        bitmap.Allocate(int(w), int(h), ie24RGB);
        TIEBitmap* alpha = hasAlpha ? NewAlphaChannel(bitmap) : nullptr;
        // Not zero-filled: a band that claims more than the file holds fails before its pages are touched.
        const auto rgba = std::make_unique_for_overwrite<uint32_t[]>(size_t(w) * band);
        for (uint32_t top = 0; top < h; top += band) {
            const uint32_t rows = std::min(band, h - top);
            // The offset makes libtiff start at this band; rows is smaller than band for the last
            // one when h is not a multiple of it.
            image.row_offset = int(top);
            image.col_offset = 0;
            if (!TIFFRGBAImageGet(&image, rgba.get(), w, rows))
                FailTiff(memory);
            // Packed as red in the low byte.
            for (uint32_t y = 0; y < rows; ++y) {
                const uint32_t* p = rgba.get() + size_t(y) * w;
                uint8_t* d = bitmap.Scanline(int(top + y));
                uint8_t* a = alpha ? alpha->Scanline(int(top + y)) : nullptr;
                for (uint32_t x = 0; x < w; ++x, d += 3) {
                    // A pixel 0xAABBGGRR is taken apart into blue, green and red, the bitmap's
                    // order; the top byte goes to the alpha channel.
                    d[0] = uint8_t(p[x] >> 16), d[1] = uint8_t(p[x] >> 8), d[2] = uint8_t(p[x]);
                    if (a)
                        a[x] = uint8_t(p[x] >> 24);
                }
            }
        }
        if (alpha)
            alpha->SyncFull();
        return;
    }

    // Grey pictures asked for in 24 bits are widened row by row, not as a whole afterwards.
    TIEPixelFormat format = ie24RGB;
    const bool whiteIsZero = photometric == PHOTOMETRIC_MINISWHITE;
    // Grey stays 24 bits unless the native format is wanted, but CMYK and 48-bit RGB are read in
    // their own format in either case and converted as a whole at the end.
    if (grey && options.NativePixelFormat)
        format = ie8g;
    if (photometric == PHOTOMETRIC_SEPARATED)
        format = ieCMYK;
    // With an extra sample, 16-bit RGB is reduced to 24 bits plus an 8-bit alpha channel.
    if (photometric == PHOTOMETRIC_RGB && bps == 16 && !hasAlpha)
        format = ie48RGB;
    bitmap.Allocate(int(w), int(h), format);
    TIEBitmap* alpha = hasAlpha ? NewAlphaChannel(bitmap) : nullptr;
    const tmsize_t lineSize = TIFFScanlineSize(tif.Tif);
    // The loops below index line by w, spp and bps, so a shorter scanline would let them read past
    // its end.
    if (lineSize < tmsize_t((uint64_t(w) * spp * bps + 7) / 8))
        FailTiff(memory);
    std::vector<uint8_t> line(static_cast<size_t>(lineSize));
    for (uint32_t y = 0; y < h; ++y) {
        // Rows are asked for in ascending order, which lets compressed strips be decoded straight
        // through instead of from their start again.
        if (TIFFReadScanline(tif.Tif, line.data(), y, 0) < 0)
            FailTiff(memory);
        uint8_t* d = bitmap.Scanline(int(y));
        uint8_t* a = alpha ? alpha->Scanline(int(y)) : nullptr;
        // libtiff has already put 16-bit samples into the machine's byte order, so they can be
        // read as words.
        const uint16_t* words = reinterpret_cast<const uint16_t*>(line.data());
        // Sample s of pixel x, as 8 bits.
        auto sample = [&](uint32_t x, int s) -> uint8_t {
            // Samples are interleaved: with 4 samples per pixel, sample 1 of pixel 2 has index 9.
            // For one-bit data the same index counts bits, the highest bit of a byte first.
            const size_t i = size_t(x) * spp + size_t(s);
            if (bps == 1)
                return (line[i >> 3] >> (7 - (i & 7))) & 1 ? 255 : 0;
            return bps == 8 ? line[i] : uint8_t(words[i] >> 8);
        };
        for (uint32_t x = 0; x < w; ++x) {
            switch (format) {
                case ie8g:
                    // Where white is zero the value is mirrored, so a stored 0 becomes 255.
                    d[x] = whiteIsZero ? uint8_t(255 - sample(x, 0)) : sample(x, 0);
                    break;
                case ieCMYK:
                    for (int c = 0; c < 4; ++c)
                        d[4 * x + c] = uint8_t(255 - sample(x, c));
                    break;
                case ie48RGB: {
                    auto* o = reinterpret_cast<uint16_t*>(d) + 3 * size_t(x);
                    // Copies three whole 16-bit samples, red first, without narrowing them.
                    std::memcpy(o, words + size_t(x) * spp, 6);
                    break;
                }
                default:
                    if (grey) {
                        d[3 * x] = d[3 * x + 1] = d[3 * x + 2] =
                            whiteIsZero ? uint8_t(255 - sample(x, 0)) : sample(x, 0);
                    } else {
                        d[3 * x] = sample(x, 2), d[3 * x + 1] = sample(x, 1), d[3 * x + 2] = sample(x, 0);
                    }
                    break;
            }
            if (a)
                a[x] = sample(x, colourSamples);
        }
    }
    if (alpha)
        alpha->SyncFull();
    if (!options.NativePixelFormat && format != ie24RGB)
        bitmap.SetPixelFormat(ie24RGB);
}

// Takes the channel layout and depth from TIEChannelLayout, as WritePsd does. The tags must all be
// set before the first scanline, since libtiff fixes the directory's layout once writing begins.
void WriteTiff(TStream& stream, const TIEBitmap& bitmap, const TIOParams& params) {
    const TIEChannelLayout layout(bitmap);
    const TIEBitmap& b = layout.Source.Bitmap();
    const TIEBitmap* alpha = layout.Alpha;
    const TIEPixelFormat format = layout.Format;
    const int spp = layout.Channels;
    const int bps = layout.Depth;
    const bool whiteIsZero = format == ie8g && params.TIFF_PhotometInterpret == ioTIFF_WHITEISZERO;

    QByteArray bytes;
    TTiffMemory memory;
    memory.Out = &bytes;
    {
        // The inner block closes the handle before bytes is used, so libtiff has written all it
        // holds by then.
        TTiffCloser tif{Open(memory, "w")};
        if (!tif.Tif)
            FailTiff(memory);
        TIFFSetField(tif.Tif, TIFFTAG_IMAGEWIDTH, uint32_t(b.Width()));
        TIFFSetField(tif.Tif, TIFFTAG_IMAGELENGTH, uint32_t(b.Height()));
        TIFFSetField(tif.Tif, TIFFTAG_BITSPERSAMPLE, uint16_t(bps));
        TIFFSetField(tif.Tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(spp));
        TIFFSetField(tif.Tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif.Tif, TIFFTAG_PHOTOMETRIC,
                     format == ie8g     ? (whiteIsZero ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK)
                     : format == ieCMYK ? PHOTOMETRIC_SEPARATED
                                        : PHOTOMETRIC_RGB);
        if (format == ieCMYK)
            TIFFSetField(tif.Tif, TIFFTAG_INKSET, INKSET_CMYK);
        if (alpha) {
            // Declares the extra sample as alpha that has not been multiplied into the colours;
            // spp already includes it.
            const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
            TIFFSetField(tif.Tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
        }
        TIFFSetField(tif.Tif, TIFFTAG_COMPRESSION,
                     params.TIFF_Compression == ioTIFF_LZW        ? COMPRESSION_LZW
                     : params.TIFF_Compression == ioTIFF_PACKBITS ? COMPRESSION_PACKBITS
                                                                  : COMPRESSION_NONE);
        // The default strip height is worked out from the row size, so the width, depth and sample
        // count have to be set earlier.
        TIFFSetField(tif.Tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif.Tif, 0));
        // At least 1 is written, because ReadTiff ignores resolutions that are not above zero.
        TIFFSetField(tif.Tif, TIFFTAG_XRESOLUTION, float(std::max(params.DpiX, 1)));
        TIFFSetField(tif.Tif, TIFFTAG_YRESOLUTION, float(std::max(params.DpiY, 1)));
        TIFFSetField(tif.Tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        if (!params.InputICCProfile.isEmpty()) {
            TIFFSetField(tif.Tif, TIFFTAG_ICCPROFILE, uint32_t(params.InputICCProfile.size()),
                         params.InputICCProfile.constData());
        }
        const int bytesPerSample = bps / 8;
        // One interleaved row, alpha included: 100 pixels of 48-bit RGB with alpha take 100 x 4 x
        // 2 = 800 bytes.
        std::vector<uint8_t> line(size_t(b.Width()) * spp * bytesPerSample);
        for (int y = 0; y < b.Height(); ++y) {
            const uint8_t* s = b.Scanline(y);
            const uint8_t* a = alpha ? alpha->Scanline(y) : nullptr;
            uint8_t* d = line.data();
            for (int x = 0; x < b.Width(); ++x) {
                switch (format) {
                    case ie8g:
                        *d++ = whiteIsZero ? uint8_t(255 - s[x]) : s[x];
                        break;
                    case ieCMYK:
                        for (int c = 0; c < 4; ++c)
                            *d++ = uint8_t(255 - s[4 * x + c]);
                        break;
                    case ie48RGB:
                        std::memcpy(d, s + 6 * size_t(x), 6);
                        d += 6;
                        break;
                    default:
                        *d++ = s[3 * x + 2], *d++ = s[3 * x + 1], *d++ = s[3 * x];
                        break;
                }
                if (a) {
                    if (bps == 16) {
                        // A pixel's samples must all have the same depth, so the 8-bit alpha is
                        // widened beside 16-bit colours and stored in the machine's byte order
                        // like them.
                        const uint16_t v = iepixels::Widen(a[x]);
                        std::memcpy(d, &v, 2);
                        d += 2;
                    } else {
                        *d++ = a[x];
                    }
                }
            }
            if (TIFFWriteScanline(tif.Tif, line.data(), uint32_t(y), 0) < 0)
                FailTiff(memory);
        }
        // Writes the directory that points to the strips; without it the file would hold picture
        // data that no reader could find.
        if (!TIFFWriteDirectory(tif.Tif))
            FailTiff(memory);
    }
    // Sets the array to the size recorded by the memory object before anything else looks at the
    // data.
    bytes.resize(qsizetype(memory.Size));
    if (params.EXIF_HasEXIFData)
        bytes = IEInsertExif(bytes, params);
    stream.WriteBuffer(bytes.constData(), bytes.size());
}

}  // namespace brv::iecodec
