// PNG through libpng. libpng reports errors by a long jump: the functions that call it keep no C++
// object of their own, and the caller owns the library's structures.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/imagepack/IECodecs.h"
#include "platform/imagepack/IEExif.h"

namespace brv::iecodec {

namespace {

struct TPngSource {
    const uint8_t* Data;
    size_t Size;
    size_t Position;
};

struct TPngError {
    char Message[200];
};

void OnPngError(png_structp png, png_const_charp message) {
    auto* error = static_cast<TPngError*>(png_get_error_ptr(png));
    std::snprintf(error->Message, sizeof error->Message, "%s", message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void OnPngRead(png_structp png, png_bytep out, size_t count) {
    auto* source = static_cast<TPngSource*>(png_get_io_ptr(png));
    if (count > source->Size - source->Position)
        png_error(png, "Archivo de imagen truncado");
    std::memcpy(out, source->Data + source->Position, count);
    source->Position += count;
}

struct TPngInfo {
    png_uint_32 Width, Height;
    int BitDepth, ColorType;
    bool HasTransparency;
};

bool ReadInfo(png_structp png, png_infop info, TPngInfo& out) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_chunk_malloc_max(png, 64 << 20);
    png_read_info(png, info);
    int interlace = 0;
    png_get_IHDR(png, info, &out.Width, &out.Height, &out.BitDepth, &out.ColorType, &interlace, nullptr,
                 nullptr);
    out.HasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    return true;
}

// Sets the transforms for the output layout: 8-bit blue, green, red (and alpha) unless keep16 or keepGrey
// hold. Returns the number of interlace passes, 0 after an error.
int SetTransforms(png_structp png, png_infop info, const TPngInfo& in, bool keep16, bool keepGrey) {
    if (setjmp(png_jmpbuf(png)))
        return 0;
    if (in.ColorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (in.ColorType == PNG_COLOR_TYPE_GRAY && in.BitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (in.HasTransparency)
        png_set_tRNS_to_alpha(png);
    if (in.BitDepth == 16) {
        if (keep16) {
            png_set_swap(png);
        } else {
            png_set_scale_16(png);
        }
    }
    if (!keepGrey && (in.ColorType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(png);
    // 8-bit colour is stored blue first, 16-bit colour red first.
    if (!keep16)
        png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return passes;
}

// Reads all rows straight into their places.
bool ReadImage(png_structp png, png_infop info, png_bytep* rows) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

// Reads the next row into row, a scratch row of the output layout.
bool ReadRow(png_structp png, png_bytep row) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_row(png, row, nullptr);
    return true;
}

bool ReadEnd(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_end(png, info);
    return true;
}

struct TPngSink {
    QByteArray* Bytes;
};

void OnPngWrite(png_structp png, png_bytep data, size_t count) {
    static_cast<TPngSink*>(png_get_io_ptr(png))
        ->Bytes->append(reinterpret_cast<const char*>(data), qsizetype(count));
}

void OnPngFlush(png_structp) {}

struct TPngWriteJob {
    int Width, Height, BitDepth, ColorType, Level, Filters;
    bool Swap16;
    int PpmX, PpmY;
    const uint8_t* ICC;
    size_t ICCSize;
    const uint8_t* Exif;
    size_t ExifSize;
    png_bytep* Rows;
};

bool WriteAll(png_structp png, png_infop info, const TPngWriteJob& job) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, png_uint_32(job.Width), png_uint_32(job.Height), job.BitDepth, job.ColorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, job.Level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, job.Filters);
    png_set_pHYs(png, info, png_uint_32(job.PpmX), png_uint_32(job.PpmY), PNG_RESOLUTION_METER);
    if (job.ICC)
        png_set_iCCP(png, info, "ICC profile", 0, job.ICC, png_uint_32(job.ICCSize));
    if (job.Exif)
        png_set_eXIf_1(png, info, png_uint_32(job.ExifSize), const_cast<png_bytep>(job.Exif));
    png_write_info(png, info);
    if ((job.ColorType & PNG_COLOR_MASK_COLOR) && job.BitDepth == 8)
        png_set_bgr(png);
    if (job.Swap16)
        png_set_swap(png);
    png_write_image(png, job.Rows);
    png_write_end(png, info);
    return true;
}

// The body of the first chunk of that type (nullptr when there is none), found by our own walk over the
// chunks; beforeData stops the walk at the image data.
const uint8_t* FindChunk(const uint8_t* data, size_t size, const char* type, bool beforeData,
                         uint32_t& length) {
    size_t p = 8;
    while (size - p >= 12) {
        length =
            uint32_t(data[p]) << 24 | uint32_t(data[p + 1]) << 16 | uint32_t(data[p + 2]) << 8 | data[p + 3];
        if (length > size - p - 12)
            break;
        const uint8_t* kind = data + p + 4;
        if (beforeData && std::memcmp(kind, "IDAT", 4) == 0)
            break;
        if (std::memcmp(kind, type, 4) == 0)
            return data + p + 8;
        if (std::memcmp(kind, "IEND", 4) == 0)
            break;
        p += 12 + length;
    }
    return nullptr;
}

// The embedded profile, read from the iCCP chunk by our own code: this libpng drops profiles that its
// checks do not like, which would lose the picture's colours. Up to 16 MiB of profile.
QByteArray ReadIccChunk(const uint8_t* data, size_t size) {
    uint32_t length = 0;
    const uint8_t* body = FindChunk(data, size, "iCCP", true, length);
    if (!body)
        return {};
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(body, 0, std::min<size_t>(length, 80)));
    if (!end || size_t(end - body) + 2 > length)
        return {};
    const size_t offset = size_t(end - body) + 2;  // keyword, its terminator, the compression method
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return {};
    z.next_in = const_cast<Bytef*>(body + offset);
    z.avail_in = uInt(length - offset);
    QByteArray profile;
    int status = Z_OK;
    while (status == Z_OK && profile.size() < (16 << 20)) {
        const qsizetype done = profile.size();
        profile.resize(done + 65536);
        z.next_out = reinterpret_cast<Bytef*>(profile.data() + done);
        z.avail_out = 65536;
        status = inflate(&z, Z_NO_FLUSH);
        profile.resize(done + 65536 - qsizetype(z.avail_out));
    }
    inflateEnd(&z);
    return status == Z_STREAM_END ? profile : QByteArray();
}

int DpiToPpm(int dpi) {
    return int(std::lround(std::max(dpi, 1) / 0.0254));
}

}  // namespace

bool TryPng(const uint8_t* data, size_t size) {
    return StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8);
}

void ReadPng(TStream& stream, TIEBitmap& bitmap, TIOParams& params, const TIEReadOptions& options) {
    TIEInput input(stream);
    if (!TryPng(input.Data(), input.Size()))
        Fail(QStringLiteral("Imagen PNG dañada"));
    TPngError error{};
    TPngSource source{input.Data(), input.Size(), 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    struct TGuard {
        png_structp& Png;
        png_infop& Info;
        ~TGuard() { png_destroy_read_struct(&Png, &Info, nullptr); }
    } guard{png, info};
    if (!info)
        throw EOutOfMemory(QStringLiteral("Out of memory"));
    png_set_read_fn(png, &source, OnPngRead);
    auto failed = [&] {
        // The image data ending before the last row is a file cut short.
        if (std::strcmp(error.Message, "Not enough image data") == 0)
            FailTruncated();
        Fail(QStringLiteral("Imagen PNG dañada: %1").arg(QString::fromLatin1(error.Message)));
    };

    TPngInfo in{};
    if (!ReadInfo(png, info, in))
        failed();
    IECheckImageSize(in.Width, in.Height);
    const bool hasAlpha = (in.ColorType & PNG_COLOR_MASK_ALPHA) != 0 || in.HasTransparency;
    const bool colour = (in.ColorType & PNG_COLOR_MASK_COLOR) != 0;
    params.FileType = ioPNG;
    params.Width = params.OriginalWidth = int32_t(in.Width);
    params.Height = params.OriginalHeight = int32_t(in.Height);
    params.BitsPerSample = in.BitDepth;
    params.SamplesPerPixel = (in.ColorType == PNG_COLOR_TYPE_PALETTE ? 1
                              : colour                               ? 3
                                                                     : 1) +
                             (hasAlpha ? 1 : 0);
    png_uint_32 ppmX = 0, ppmY = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &ppmX, &ppmY, &unit) && unit == PNG_RESOLUTION_METER) {
        params.DpiX = int(std::lround(ppmX * 0.0254));
        params.DpiY = int(std::lround(ppmY * 0.0254));
    }
    params.InputICCProfile = ReadIccChunk(input.Data(), input.Size());
    // The EXIF block may stand before or after the image data; the parameters alone give it too.
    uint32_t exifSize = 0;
    if (const uint8_t* exif = FindChunk(input.Data(), input.Size(), "eXIf", false, exifSize))
        IEDecodeExif(exif, exifSize, params);
    if (options.ParamsOnly)
        return;

    // Output layout: grey and 16-bit RGB stay as they are with the native format; everything with
    // transparency comes as blue, green, red, alpha, a row at a time, and is split into the bitmap and its
    // alpha channel. Rows are decoded straight into the bitmap: a file that ends early stops the decoding
    // there, and no second picture is held.
    const bool keepGrey = options.NativePixelFormat && !colour && !hasAlpha;
    const bool keep16 = options.NativePixelFormat && in.BitDepth == 16 && colour && !hasAlpha;
    const int width = int(in.Width), height = int(in.Height);
    bitmap.Allocate(width, height, keepGrey ? ie8g : keep16 ? ie48RGB : ie24RGB);
    const int passes = SetTransforms(png, info, in, keep16, keepGrey);
    if (passes == 0)
        failed();
    if (!hasAlpha) {
        std::vector<png_bytep> rows(in.Height);
        for (int y = 0; y < height; ++y)
            rows[size_t(y)] = bitmap.Scanline(y);
        if (!ReadImage(png, info, rows.data()))
            failed();
        return;
    }
    TIEBitmap* alpha = NewAlphaChannel(bitmap);
    std::vector<uint8_t> row(size_t(width) * 4);
    bool full = true;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            // Each pass of an interlaced file fills some pixels of its rows: the row is put together from
            // what the earlier passes left.
            const bool inPass =
                passes == 1 || (PNG_ROW_IN_INTERLACE_PASS(y, pass) && PNG_PASS_COLS(width, pass));
            if (inPass && pass > 0)
                MergeBGRARow(bitmap.Scanline(y), alpha->Scanline(y), width, row.data());
            if (!ReadRow(png, row.data()))
                failed();
            if (inPass)
                full = SplitBGRARow(row.data(), width, bitmap.Scanline(y), alpha->Scanline(y)) && full;
        }
    }
    if (!ReadEnd(png, info))
        failed();
    if (passes > 1) {
        alpha->SyncFull();
    } else {
        alpha->SetFull(full);
    }
}

void WritePng(TStream& stream, const TIEBitmap& bitmap, const TIOParams& params) {
    const bool alpha = bitmap.HasAlphaChannel();
    TIEWritable source(bitmap, alpha ? std::initializer_list<TIEPixelFormat>{ie24RGB, ie8g}
                                     : std::initializer_list<TIEPixelFormat>{ie24RGB, ie8g, ie48RGB});
    const TIEBitmap& b = source.Bitmap();
    const bool grey = b.PixelFormat() == ie8g;
    TPngWriteJob job{};
    job.Width = b.Width();
    job.Height = b.Height();
    job.BitDepth = b.PixelFormat() == ie48RGB ? 16 : 8;
    job.ColorType = (grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB) | (alpha ? PNG_COLOR_MASK_ALPHA : 0);
    job.Level = std::clamp(params.PNG_Compression, 0, 9);
    switch (params.PNG_Filter) {
        case ioPNG_FILTER_NONE:
            job.Filters = PNG_FILTER_NONE;
            break;
        case ioPNG_FILTER_SUB:
            job.Filters = PNG_FILTER_SUB;
            break;
        case ioPNG_FILTER_UP:
            job.Filters = PNG_FILTER_UP;
            break;
        case ioPNG_FILTER_AVG:
            job.Filters = PNG_FILTER_AVG;
            break;
        case ioPNG_FILTER_PAETH:
            job.Filters = PNG_FILTER_PAETH;
            break;
        default:
            job.Filters = PNG_ALL_FILTERS;
            break;
    }
    job.Swap16 = job.BitDepth == 16;
    job.PpmX = DpiToPpm(params.DpiX);
    job.PpmY = DpiToPpm(params.DpiY);
    if (!params.InputICCProfile.isEmpty()) {
        job.ICC = reinterpret_cast<const uint8_t*>(params.InputICCProfile.constData());
        job.ICCSize = size_t(params.InputICCProfile.size());
    }
    QByteArray exif;
    if (params.EXIF_HasEXIFData) {
        exif = IEEncodeExif(params);
        job.Exif = reinterpret_cast<const uint8_t*>(exif.constData());
        job.ExifSize = size_t(exif.size());
    }
    // Rows: the bitmap's own, or colour and alpha interleaved.
    std::vector<uint8_t> interleaved;
    std::vector<png_bytep> rows(size_t(b.Height()));
    if (alpha) {
        const int channels = grey ? 1 : 3;
        const TIEBitmap* a = AlphaOf(bitmap);
        interleaved.resize(size_t(b.Width()) * (channels + 1) * b.Height());
        for (int y = 0; y < b.Height(); ++y) {
            uint8_t* d = interleaved.data() + size_t(y) * b.Width() * (channels + 1);
            const uint8_t* s = b.Scanline(y);
            const uint8_t* as = a->Scanline(y);
            for (int x = 0; x < b.Width(); ++x) {
                for (int c = 0; c < channels; ++c)
                    *d++ = *s++;
                *d++ = as[x];
            }
            rows[size_t(y)] = interleaved.data() + size_t(y) * b.Width() * (channels + 1);
        }
    } else {
        for (int y = 0; y < b.Height(); ++y)
            rows[size_t(y)] = const_cast<uint8_t*>(b.Scanline(y));
    }
    job.Rows = rows.data();

    QByteArray bytes;
    TPngSink sink{&bytes};
    TPngError error{};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    struct TGuard {
        png_structp& Png;
        png_infop& Info;
        ~TGuard() { png_destroy_write_struct(&Png, &Info); }
    } guard{png, info};
    if (!info)
        throw EOutOfMemory(QStringLiteral("Out of memory"));
    png_set_write_fn(png, &sink, OnPngWrite, OnPngFlush);
    if (!WriteAll(png, info, job)) {
        Fail(QStringLiteral("Error al escribir la imagen PNG: %1").arg(QString::fromLatin1(error.Message)));
    }
    stream.WriteBuffer(bytes.constData(), bytes.size());
}

}  // namespace brv::iecodec
