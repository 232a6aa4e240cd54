// JPEG 2000 files (JP2) and code streams (J2K) through OpenJPEG, in memory.
#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/imagepack/IECodecs.h"

namespace brv::iecodec {

namespace {

using TOpjMemory = TIEMemoryIO;

// OpenJPEG takes (OPJ_SIZE_T)-1 as the end of the stream. A plain 0 would not count as the end and
// would make it ask again, so an empty read is turned into -1. A short read passes through as its
// real count.
OPJ_SIZE_T OnRead(void* buffer, OPJ_SIZE_T count, void* user) {
    const size_t n = static_cast<TOpjMemory*>(user)->Read(buffer, count);
    return n == 0 ? OPJ_SIZE_T(-1) : OPJ_SIZE_T(n);
}

// A write succeeds whole or fails whole; a partial count is never reported.
OPJ_SIZE_T OnWrite(void* buffer, OPJ_SIZE_T count, void* user) {
    return static_cast<TOpjMemory*>(user)->Write(buffer, count) ? count : OPJ_SIZE_T(-1);
}

// Moves relative to the current position, backwards if count is negative. From position 10, a skip
// of -20 gives target -10, so it returns -1 and Position stays 10.
OPJ_OFF_T OnSkip(OPJ_OFF_T count, void* user) {
    auto* m = static_cast<TOpjMemory*>(user);
    const int64_t target = int64_t(m->Position) + count;
    if (target < 0)
        return -1;
    // The upper bound applies only when Data is set, that is when reading. Landing exactly on Size
    // is allowed. On output the position may pass Size.
    if (m->Data && uint64_t(target) > m->Size)
        return -1;
    m->Position = uint64_t(target);
    return count;
}

// Absolute counterpart of OnSkip with the same bounds; a refused seek leaves Position unchanged.
OPJ_BOOL OnSeek(OPJ_OFF_T position, void* user) {
    auto* m = static_cast<TOpjMemory*>(user);
    if (position < 0 || (m->Data && uint64_t(position) > m->Size))
        return OPJ_FALSE;
    m->Position = uint64_t(position);
    return OPJ_TRUE;
}

// Drops the library's text messages. Errors are noticed through the return values of the opj_
// calls instead.
void OnMessage(const char*, void*) {}

opj_stream_t* MakeStream(TOpjMemory& memory, bool input) {
    opj_stream_t* s = opj_stream_create(1 << 16, input ? OPJ_TRUE : OPJ_FALSE);
    if (!s)
        throw EOutOfMemory(QStringLiteral("Out of memory"));
    // The null free function leaves ownership of memory with the caller; the stream keeps only its
    // address.
    opj_stream_set_user_data(s, &memory, nullptr);
    // Tells the library how many bytes the input holds, from which it works out how many are left.
    opj_stream_set_user_data_length(s, memory.Size);
    opj_stream_set_read_function(s, OnRead);
    opj_stream_set_write_function(s, OnWrite);
    opj_stream_set_skip_function(s, OnSkip);
    opj_stream_set_seek_function(s, OnSeek);
    return s;
}

// Owns the OpenJPEG objects of one read or write. The fields are filled one by one, so when a step
// throws, the destructor frees just those already created.
struct TOpjObjects {
    opj_codec_t* Codec = nullptr;
    opj_stream_t* Stream = nullptr;
    opj_image_t* Image = nullptr;
    ~TOpjObjects() {
        if (Image)
            opj_image_destroy(Image);
        if (Stream)
            opj_stream_destroy(Stream);
        if (Codec)
            opj_destroy_codec(Codec);
    }
    // Needs Codec to be set already.
    void Quiet() {
        opj_set_info_handler(Codec, OnMessage, nullptr);
        opj_set_warning_handler(Codec, OnMessage, nullptr);
        opj_set_error_handler(Codec, OnMessage, nullptr);
    }
};

[[noreturn]] void FailJ2k() {
    Fail(QStringLiteral("Imagen JPEG 2000 dañada"));
}

// Shared by both read entry points; format selects the OpenJPEG codec and fileType is what params
// reports. The order is fixed by the library: set up the decoder, read the header, decode, then
// end decompression.
void ReadJpeg2000(TStream& stream, TIEBitmap& bitmap, TIOParams& params, const TIEReadOptions& options,
                  OPJ_CODEC_FORMAT format, int32_t fileType) {
    TIEInput input(stream);
    TOpjMemory memory;
    memory.Data = input.Data();
    memory.Size = input.Size();
    TOpjObjects o;
    o.Codec = opj_create_decompress(format);
    if (!o.Codec)
        throw EOutOfMemory(QStringLiteral("Out of memory"));
    o.Quiet();
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    // Strict mode makes truncated data fail instead of yielding a partly decoded picture.
    if (!opj_setup_decoder(o.Codec, &parameters) || !opj_decoder_set_strict_mode(o.Codec, OPJ_TRUE))
        FailJ2k();
    o.Stream = MakeStream(memory, true);
    if (!opj_read_header(o.Stream, o.Codec, &o.Image) || !o.Image)
        FailJ2k();
    opj_image_t* image = o.Image;
    // The picture may start at an offset on the reference grid, so its size is the difference of
    // the corners. Widening to 64 bits keeps x1 = 10, x0 = 20 at -10 rather than wrapping to a
    // huge unsigned width.
    const int64_t w = int64_t(image->x1) - image->x0, h = int64_t(image->y1) - image->y0;
    IECheckImageSize(w, h);
    const int n = int(image->numcomps);
    if (n < 1 || n > 4)
        Fail(QStringLiteral("Imagen JPEG 2000 no admitida: %1 componentes").arg(n));
    params.FileType = fileType;
    params.Width = params.OriginalWidth = int32_t(w);
    params.Height = params.OriginalHeight = int32_t(h);
    params.BitsPerSample = int32_t(image->comps[0].prec);
    params.SamplesPerPixel = n;
    // By now params holds the size, depth and channel count from the header. The ICC profile is
    // set only by a full read.
    if (options.ParamsOnly)
        return;
    if (!opj_decode(o.Codec, o.Stream, image) || !opj_end_decompress(o.Codec, o.Stream))
        FailJ2k();
    for (int c = 0; c < n; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        // The pixel loop uses one index for all components, so each must have the full picture
        // size. The precision limit keeps the shifts in value() within range.
        if (comp.w != uint32_t(w) || comp.h != uint32_t(h) || !comp.data || comp.prec < 1 || comp.prec > 16) {
            Fail(QStringLiteral("Imagen JPEG 2000 no admitida: componentes submuestreados"));
        }
    }
    if (image->icc_profile_buf && image->icc_profile_len > 0) {
        // The bytes are copied because the image, which owns the profile buffer, is destroyed on
        // return.
        params.InputICCProfile = QByteArray(reinterpret_cast<const char*>(image->icc_profile_buf),
                                            qsizetype(image->icc_profile_len));
    }
    // Brings sample i of component c to 0..255. Signed samples are first shifted up by half the
    // range, so -128 at 8 bits becomes 0. Higher depths drop low bits (12-bit 4095 >> 4 = 255);
    // lower ones are stretched (4-bit 7 * 255 / 15 = 119).
    auto value = [&](int c, size_t i) -> uint8_t {
        const opj_image_comp_t& comp = image->comps[c];
        int v = comp.data[i] + (comp.sgnd ? 1 << (comp.prec - 1) : 0);
        v = std::clamp(v, 0, (1 << comp.prec) - 1);
        return comp.prec >= 8 ? uint8_t(v >> (comp.prec - 8)) : uint8_t(v * 255 / ((1 << comp.prec) - 1));
    };
    const bool cmyk = image->color_space == OPJ_CLRSPC_CMYK && n == 4;
    const bool grey = n <= 2;
    // With two or four components the last is taken as alpha, unless the four are CMYK.
    const bool alpha = !cmyk && (n == 2 || n == 4);
    bitmap.Allocate(int(w), int(h), cmyk ? ieCMYK : grey && options.NativePixelFormat ? ie8g : ie24RGB);
    TIEBitmap* a = alpha ? NewAlphaChannel(bitmap) : nullptr;
    for (int y = 0; y < int(h); ++y) {
        uint8_t* d = bitmap.Scanline(y);
        for (int x = 0; x < int(w); ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            if (cmyk) {
                // Ink amounts are stored inverted: a full-ink 255 becomes 0.
                for (int c = 0; c < 4; ++c)
                    d[4 * x + c] = uint8_t(255 - value(c, i));
            } else if (bitmap.PixelFormat() == ie8g) {
                d[x] = value(0, i);
            } else if (grey) {
                d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = value(0, i);
            } else {
                // Components come as red, green, blue, while the bitmap row holds blue first.
                d[3 * x] = value(2, i), d[3 * x + 1] = value(1, i), d[3 * x + 2] = value(0, i);
            }
            if (a)
                a->Scanline(y)[x] = value(n - 1, i);
        }
    }
    if (a)
        a->SyncFull();
    // Rows are filled as CMYK first, and converted only when the caller did not ask for the native
    // format.
    if (cmyk && !options.NativePixelFormat)
        bitmap.SetPixelFormat(ie24RGB);
}

// Encodes into a memory buffer and copies it to stream only after the encoder has finished, so an
// encoding failure leaves stream unwritten.
void WriteJpeg2000(TStream& stream, const TIEBitmap& bitmap, const TIOParams& params,
                   OPJ_CODEC_FORMAT format) {
    TIEWritable source(bitmap, {ie24RGB, ie8g});
    const TIEBitmap& b = source.Bitmap();
    // Alpha comes from the original bitmap, not from the converted source, and becomes an extra
    // last component.
    const TIEBitmap* alpha = AlphaOf(bitmap);
    const bool grey = b.PixelFormat() == ie8g;
    const int n = (grey ? 1 : 3) + (alpha ? 1 : 0);
    std::vector<opj_image_cmptparm_t> parts(static_cast<size_t>(n));
    for (auto& p : parts) {
        std::memset(&p, 0, sizeof p);
        // A step of 1 in both directions means no subsampling.
        p.dx = p.dy = 1;
        p.w = uint32_t(b.Width());
        p.h = uint32_t(b.Height());
        p.prec = 8;
    }
    TOpjObjects o;
    o.Image = opj_image_create(uint32_t(n), parts.data(), grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
    if (!o.Image)
        throw EOutOfMemory(QStringLiteral("Out of memory"));
    // The encoder takes the picture area from these corners, which opj_image_create does not
    // derive from the component sizes; x0 and y0 stay 0.
    o.Image->x1 = uint32_t(b.Width());
    o.Image->y1 = uint32_t(b.Height());
    if (alpha)
        o.Image->comps[n - 1].alpha = 1;
    for (int y = 0; y < b.Height(); ++y) {
        const uint8_t* s = b.Scanline(y);
        for (int x = 0; x < b.Width(); ++x) {
            const size_t i = size_t(y) * b.Width() + x;
            if (grey) {
                o.Image->comps[0].data[i] = s[x];
            } else {
                o.Image->comps[0].data[i] = s[3 * x + 2];
                o.Image->comps[1].data[i] = s[3 * x + 1];
                o.Image->comps[2].data[i] = s[3 * x];
            }
            if (alpha)
                o.Image->comps[n - 1].data[i] = alpha->Scanline(y)[x];
        }
    }
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.cp_disto_alloc = 1;
    // A rate above 1 is the compression ratio and uses the irreversible wavelet. Otherwise rate 0
    // with the reversible one gives lossless output.
    parameters.tcp_rates[0] = params.J2000_Rate > 1 ? float(params.J2000_Rate) : 0.0f;
    parameters.irreversible = params.J2000_Rate > 1 ? 1 : 0;
    int resolutions = 1;
    // Each extra resolution halves the picture, so the count is limited by the shorter side, with
    // a maximum of 6. For 100 x 20: 2, 4, 8 and 16 fit in 20 but 32 does not, giving 5. A side of
    // 1 gives 1.
    while (resolutions < 6 && (1 << resolutions) <= std::min(b.Width(), b.Height()))
        ++resolutions;
    parameters.numresolution = resolutions;
    o.Codec = opj_create_compress(format);
    if (!o.Codec)
        throw EOutOfMemory(QStringLiteral("Out of memory"));
    o.Quiet();
    if (!opj_setup_encoder(o.Codec, &parameters, o.Image))
        Fail(QStringLiteral("Error al escribir la imagen JPEG 2000"));
    QByteArray bytes;
    TOpjMemory memory;
    memory.Out = &bytes;
    o.Stream = MakeStream(memory, false);
    if (!opj_start_compress(o.Codec, o.Image, o.Stream) || !opj_encode(o.Codec, o.Stream) ||
        !opj_end_compress(o.Codec, o.Stream)) {
        Fail(QStringLiteral("Error al escribir la imagen JPEG 2000"));
    }
    // Sets the buffer to the length recorded in memory.Size before it is copied out.
    bytes.resize(qsizetype(memory.Size));
    stream.WriteBuffer(bytes.constData(), bytes.size());
}

}  // namespace

bool TryJp2(const uint8_t* data, size_t size) {
    // The length is passed explicitly because the signature begins with zero bytes, which would
    // end a C string at once.
    return StartsWith(data, size, "\0\0\0\x0CjP  \r\n\x87\n", 12);
}

bool TryJ2k(const uint8_t* data, size_t size) {
    // A bare code stream opens with the SOC marker (FF 4F), directly followed by SIZ (FF 51).
    return StartsWith(data, size, "\xFF\x4F\xFF\x51", 4);
}

void ReadJp2(TStream& stream, TIEBitmap& bitmap, TIOParams& params, const TIEReadOptions& options) {
    ReadJpeg2000(stream, bitmap, params, options, OPJ_CODEC_JP2, ioJP2);
}

void ReadJ2k(TStream& stream, TIEBitmap& bitmap, TIOParams& params, const TIEReadOptions& options) {
    ReadJpeg2000(stream, bitmap, params, options, OPJ_CODEC_J2K, ioJ2K);
}

void WriteJp2(TStream& stream, const TIEBitmap& bitmap, const TIOParams& params) {
    WriteJpeg2000(stream, bitmap, params, OPJ_CODEC_JP2);
}

void WriteJ2k(TStream& stream, const TIEBitmap& bitmap, const TIOParams& params) {
    WriteJpeg2000(stream, bitmap, params, OPJ_CODEC_J2K);
}

}  // namespace brv::iecodec
