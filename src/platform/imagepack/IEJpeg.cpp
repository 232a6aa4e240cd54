// JPEG reading (markers parsed here, pixels through the decoder object), writing through the libjpeg
// compressor, and the lossless transforms.
#include "platform/imagepack/IEJpeg.h"

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>
#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <vector>

#include "platform/imagepack/IECodecs.h"
#include "platform/imagepack/IEExif.h"
#include "platform/imagepack/IEPixels.h"

namespace brv {

namespace {

std::atomic<TJpegStreamReader> StreamReader{nullptr};

struct TJpegMarkers {
    bool HasSOF = false;
    bool HasSOS = false;
    bool Progressive = false;
    int DensityUnit = -1;  // -1: no JFIF header
    int XDensity = 0;
    int YDensity = 0;
    const uint8_t* Exif = nullptr;
    size_t ExifSize = 0;
    QByteArray ICC;
    int Quality = 0;  // estimated from the first quantisation table; 0 when there is none
};

// The sum of the example luminance quantisation table of the JPEG standard.
int StandardLuminanceSum() {
    static const uint8_t table[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                      14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                      18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                      49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    int sum = 0;
    for (uint8_t v : table)
        sum += v;
    return sum;
}

// The quality whose scaling of the standard table gives this table sum (the inverse of the encoder's
// rule: scale = 5000 / q below 50, 200 - 2 q from 50).
int QualityFromTableSum(int64_t sum) {
    const double scale = double(sum) * 100.0 / StandardLuminanceSum();
    const double q = scale <= 100 ? (200.0 - scale) / 2.0 : 5000.0 / scale;
    return std::clamp(int(q + 0.5), 1, 100);
}

// Walks the marker segments up to the first scan. Every length is checked against the data.
TJpegMarkers ScanMarkers(const uint8_t* data, size_t size) {
    TJpegMarkers m;
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        iecodec::Fail(QStringLiteral("Imagen JPEG dañada: falta el inicio"));
    std::map<int, QByteArray> iccChunks;
    int iccCount = 0;
    size_t p = 2;
    while (p < size) {
        if (data[p] != 0xFF) {
            ++p;  // garbage between segments is skipped, as decoders do
            continue;
        }
        while (p < size && data[p] == 0xFF)
            ++p;
        if (p >= size)
            break;
        const uint8_t marker = data[p++];
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (marker == 0xD9)
            break;
        if (size - p < 2)
            iecodec::FailTruncated();
        const size_t length = size_t(data[p] << 8 | data[p + 1]);
        if (length < 2 || length > size - p)
            iecodec::FailTruncated();
        const uint8_t* seg = data + p + 2;
        const size_t n = length - 2;
        p += length;
        if (marker == 0xDA) {
            m.HasSOS = true;
            break;
        }
        if ((marker >= 0xC0 && marker <= 0xCF) && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            m.HasSOF = true;
            m.Progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
        } else if (marker == 0xE0 && n >= 12 && std::memcmp(seg, "JFIF\0", 5) == 0) {
            m.DensityUnit = seg[7];
            m.XDensity = seg[8] << 8 | seg[9];
            m.YDensity = seg[10] << 8 | seg[11];
        } else if (marker == 0xE1 && n > 6 && std::memcmp(seg, "Exif\0\0", 6) == 0 && !m.Exif) {
            m.Exif = seg + 6;
            m.ExifSize = n - 6;
        } else if (marker == 0xE2 && n > 14 && std::memcmp(seg, "ICC_PROFILE\0", 12) == 0) {
            iccCount = seg[13];
            iccChunks[seg[12]] = QByteArray(reinterpret_cast<const char*>(seg + 14), qsizetype(n - 14));
        } else if (marker == 0xDB && m.Quality == 0 && n >= 65) {
            // The first table of the first segment: precision in the high nibble.
            const bool wide = (seg[0] >> 4) != 0;
            if (n >= (wide ? 129u : 65u)) {
                int64_t sum = 0;
                for (int i = 0; i < 64; ++i)
                    sum += wide ? (seg[1 + 2 * i] << 8 | seg[2 + 2 * i]) : seg[1 + i];
                m.Quality = QualityFromTableSum(sum);
            }
        }
    }
    // An ICC profile counts only when all its chunks, numbered 1 to count, are there.
    if (iccCount > 0 && int(iccChunks.size()) == iccCount && iccChunks.begin()->first == 1 &&
        iccChunks.rbegin()->first == iccCount) {
        for (const auto& [index, chunk] : iccChunks)
            m.ICC += chunk;
    }
    return m;
}

TIOJPEGColorSpace ColorSpaceOf(int tjColorspace) {
    switch (tjColorspace) {
        case TJCS_GRAY:
            return ioJPEG_GRAYLEV;
        case TJCS_YCbCr:
            return ioJPEG_YCbCr;
        case TJCS_CMYK:
            return ioJPEG_CMYK;
        case TJCS_YCCK:
            return ioJPEG_YCbCrK;
        default:
            return ioJPEG_RGB;
    }
}

TIOJPEGCromaSubsampling SubsamplingOf(int tjSubsampling) {
    switch (tjSubsampling) {
        case TJSAMP_444:
        case TJSAMP_GRAY:
            return ioJPEG_NONE;
        case TJSAMP_420:
        case TJSAMP_440:
        case TJSAMP_411:
            return ioJPEG_HIGH;
        default:
            return ioJPEG_MEDIUM;
    }
}

struct TTjHandle {
    tjhandle Handle;
    explicit TTjHandle(tjhandle handle) : Handle(handle) {
        if (!Handle)
            throw EOutOfMemory(QStringLiteral("Out of memory"));
    }
    ~TTjHandle() { tjDestroy(Handle); }
};

// The reader's own pixel decoding, used when no faster path is installed.
void DecodeOwn(const uint8_t* data, size_t size, TIEBitmap& bitmap, TIOParams& params, bool native, int s) {
    TJpegDecoder decoder;
    int w = 0, h = 0, channels = 0, colour = 0, sampling = 0, q = 0;
    if (decoder.InitDecoder() != 0 || decoder.AttachData(data, size) != 0 ||
        decoder.QueryHeader(&w, &h, &channels, &colour, &sampling, &q) != 0 || colour == jcUnknown) {
        iecodec::Fail(QStringLiteral("Imagen JPEG dañada"));
    }
    int asked = jcBGR;
    TIEPixelFormat format = ie24RGB;
    if (native && colour == jcGray) {
        asked = jcGray, format = ie8g;
    } else if (native && (colour == jcCMYK || colour == jcYCCK)) {
        asked = jcCMYK, format = ieCMYK;
    }
    const TJpegSize out{JpegScaledSize(w, s), JpegScaledSize(h, s)};
    bitmap.Allocate(out.width, out.height, format);
    if (decoder.DecodeInto(bitmap.Bits(), bitmap.RowLen(), out, channels, asked, 0, q, s) != 0) {
        if (decoder.Truncated())
            iecodec::FailTruncated();
        iecodec::Fail(QStringLiteral("Imagen JPEG dañada"));
    }
    const int32_t end = decoder.EndDecode();
    if (end == -4) {
        params.JPEG_WarningTot = 1;
        params.JPEG_WarningCode = 85;
    } else if (end != 0) {
        iecodec::Fail(QStringLiteral("Imagen JPEG dañada"));
    }
}

struct TJpegErrorManager {
    jpeg_error_mgr Manager;
    jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info) {
    auto* error = reinterpret_cast<TJpegErrorManager*>(info->err);
    (*info->err->format_message)(info, error->Message);
    longjmp(error->Jump, 1);
}

void OnJpegMessage(j_common_ptr, int) {}

// What the compressor needs, in plain values: the compressing function keeps no C++ object alive across
// the error jump.
struct TJpegJob {
    const uint8_t* Rows;
    size_t Stride;
    int Width, Height, Components;
    J_COLOR_SPACE InSpace, OutSpace;
    int Quality, Smoothing, HSampling, VSampling, DensityX, DensityY;
    J_DCT_METHOD DCTMethod;
    bool Optimize, Progressive;
    const uint8_t* Exif;  // with its "Exif\0\0" prefix
    size_t ExifSize;
    const uint8_t* ICC;
    size_t ICCSize;
};

// The compressor's output, handed to the stream a buffer at a time as it fills, so that a large picture
// needs neither a block of its whole size nor a copy of it. A failure of the stream is kept, to be raised
// again once the compressor has been left.
struct TJpegStreamDestination {
    jpeg_destination_mgr Manager;
    TStream* Stream;
    JOCTET* Buffer;
    size_t BufferSize;
    std::exception_ptr Failure;
};

bool WriteJpegBuffer(TJpegStreamDestination& ADestination, size_t ACount) {
    try {
        ADestination.Stream->WriteBuffer(ADestination.Buffer, int64_t(ACount));
        return true;
    } catch (...) {
        ADestination.Failure = std::current_exception();
        return false;
    }
}

void OnJpegDestinationInit(j_compress_ptr info) {
    auto* destination = static_cast<TJpegStreamDestination*>(info->client_data);
    destination->Manager.next_output_byte = destination->Buffer;
    destination->Manager.free_in_buffer = destination->BufferSize;
}

boolean OnJpegBufferFull(j_compress_ptr info) {
    auto* destination = static_cast<TJpegStreamDestination*>(info->client_data);
    if (!WriteJpegBuffer(*destination, destination->BufferSize)) {
        ERREXIT(info, JERR_FILE_WRITE);
    }
    OnJpegDestinationInit(info);
    return TRUE;
}

void OnJpegDestinationTerm(j_compress_ptr info) {
    auto* destination = static_cast<TJpegStreamDestination*>(info->client_data);
    if (!WriteJpegBuffer(*destination, destination->BufferSize - destination->Manager.free_in_buffer)) {
        ERREXIT(info, JERR_FILE_WRITE);
    }
}

bool Compress(const TJpegJob& job, TJpegStreamDestination& destination, char* message) {
    jpeg_compress_struct info;
    TJpegErrorManager error;
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = OnJpegError;
    error.Manager.emit_message = OnJpegMessage;
    if (setjmp(error.Jump)) {
        std::memcpy(message, error.Message, sizeof error.Message);
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    destination.Manager.init_destination = OnJpegDestinationInit;
    destination.Manager.empty_output_buffer = OnJpegBufferFull;
    destination.Manager.term_destination = OnJpegDestinationTerm;
    info.dest = &destination.Manager;
    info.client_data = &destination;
    info.image_width = JDIMENSION(job.Width);
    info.image_height = JDIMENSION(job.Height);
    info.input_components = job.Components;
    info.in_color_space = job.InSpace;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, job.OutSpace);
    jpeg_set_quality(&info, job.Quality, TRUE);
    info.dct_method = job.DCTMethod;
    info.smoothing_factor = job.Smoothing;
    info.optimize_coding = job.Optimize ? TRUE : FALSE;
    if (job.OutSpace == JCS_YCbCr || job.OutSpace == JCS_YCCK) {
        info.comp_info[0].h_samp_factor = job.HSampling;
        info.comp_info[0].v_samp_factor = job.VSampling;
        // Chroma is subsampled; black, like luma, keeps the luma sampling.
        for (int c = 1; c < info.num_components; ++c) {
            info.comp_info[c].h_samp_factor = c == 3 ? job.HSampling : 1;
            info.comp_info[c].v_samp_factor = c == 3 ? job.VSampling : 1;
        }
    }
    if (job.Progressive)
        jpeg_simple_progression(&info);
    info.density_unit = 1;
    info.X_density = UINT16(job.DensityX);
    info.Y_density = UINT16(job.DensityY);
    jpeg_start_compress(&info, TRUE);
    if (job.Exif)
        jpeg_write_marker(&info, JPEG_APP0 + 1, job.Exif, unsigned(job.ExifSize));
    if (job.ICC)
        jpeg_write_icc_profile(&info, job.ICC, unsigned(job.ICCSize));
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(job.Rows + info.next_scanline * job.Stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

// The pixel decoding of the decoder object, through the libjpeg interface so that rows go straight to
// their places and the end of the data can be told from other problems. Plain values only: nothing here
// has a destructor that the error jump would skip.
struct TJpegRowsJob {
    const uint8_t* Data;
    size_t Size;
    uint8_t* Dest;
    int Step;
    int Width, Height, Scale;
    J_COLOR_SPACE Space;
    uint8_t* Ink;          // 16 rows of 4-byte CMYK when CMYK is converted, else nullptr
    TIEPixelFormat InkTo;  // the format the ink rows are converted to
    bool Discard;          // every row goes to Dest (Width x 4 bytes) and is dropped: a check of the data
    bool RefuseCut;        // a scan that ends early is refused wherever it ends
};

struct TJpegDecodeErrors {
    jpeg_error_mgr Manager;
    jmp_buf Jump;
    bool Warning;
    bool Truncated;
    bool RefuseCut;
};

// The most scans a progressive file may have: each scan passes over the whole picture again.
constexpr int kMaxScans = 500;

void OnDecodeError(j_common_ptr info) {
    longjmp(reinterpret_cast<TJpegDecodeErrors*>(info->err)->Jump, 1);
}

// Warnings are recoverable problems. The data of a scan ending before its last row of blocks (at the end
// of the file, or at a marker other than a restart marker) is one too: the picture is decoded as far as its
// data go and the decoder fills the rest, at the cost of a whole picture of the size the file claims, as
// any file of that size. A file that holds nothing of its picture (the first scan ends within its first
// row of blocks) is refused at once instead, before the picture's memory is touched; so is any cut file
// when RefuseCut is set.
void OnDecodeMessage(j_common_ptr info, int level) {
    if (level >= 0)
        return;
    auto* errors = reinterpret_cast<TJpegDecodeErrors*>(info->err);
    auto* d = reinterpret_cast<j_decompress_ptr>(info);
    const int code = info->err->msg_code;
    const bool restart = d->unread_marker >= JPEG_RST0 && d->unread_marker <= JPEG_RST0 + 7;
    if ((code == JWRN_JPEG_EOF || (code == JWRN_HIT_MARKER && !restart)) &&
        d->input_iMCU_row + 1 < d->total_iMCU_rows &&
        (errors->RefuseCut || (d->input_scan_number <= 1 && d->input_iMCU_row == 0))) {
        errors->Truncated = true;
        longjmp(errors->Jump, 1);
    }
    errors->Warning = true;
}

void OnDecodeProgress(j_common_ptr info) {
    auto* d = reinterpret_cast<j_decompress_ptr>(info);
    if (d->input_scan_number > kMaxScans)
        longjmp(reinterpret_cast<TJpegDecodeErrors*>(info->err)->Jump, 1);
}

// 0 success, -4 decoded with a recoverable problem (a cut file among them), -1 failure, -2 the data ended
// too early to decode.
int32_t DecodeRows(const TJpegRowsJob& job) {
    jpeg_decompress_struct d;
    TJpegDecodeErrors errors;
    jpeg_progress_mgr progress{};
    d.err = jpeg_std_error(&errors.Manager);
    errors.Manager.error_exit = OnDecodeError;
    errors.Manager.emit_message = OnDecodeMessage;
    errors.Warning = false;
    errors.Truncated = false;
    errors.RefuseCut = job.RefuseCut;
    progress.progress_monitor = OnDecodeProgress;
    if (setjmp(errors.Jump)) {
        jpeg_destroy_decompress(&d);
        return errors.Truncated ? -2 : -1;
    }
    jpeg_create_decompress(&d);
    d.progress = &progress;
    jpeg_mem_src(&d, job.Data, static_cast<unsigned long>(job.Size));
    jpeg_read_header(&d, TRUE);
    d.scale_num = 1;
    d.scale_denom = 1u << job.Scale;
    if (!job.Discard)
        d.out_color_space = job.Space;
    jpeg_start_decompress(&d);
    if (int(d.output_width) != job.Width || int(d.output_height) != job.Height ||
        (!job.Ink && !job.Discard && job.Step < job.Width * d.output_components) ||
        (job.Discard && d.output_components > 4)) {
        jpeg_destroy_decompress(&d);
        return -1;
    }
    while (d.output_scanline < d.output_height) {
        const JDIMENSION first = d.output_scanline;
        JSAMPROW rows[16];
        const JDIMENSION count = std::min<JDIMENSION>(16, d.output_height - first);
        for (JDIMENSION i = 0; i < count; ++i) {
            rows[i] = job.Ink       ? job.Ink + size_t(i) * job.Width * 4
                      : job.Discard ? job.Dest
                                    : job.Dest + ptrdiff_t(first + i) * job.Step;
        }
        const JDIMENSION got = jpeg_read_scanlines(&d, rows, count);
        for (JDIMENSION i = 0; job.Ink && i < got; ++i) {
            iepixels::ConvertRow(rows[i], ieCMYK, job.Dest + ptrdiff_t(first + i) * job.Step, job.InkTo,
                                 job.Width);
        }
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return errors.Warning ? -4 : 0;
}

}  // namespace

// ---- The decoder object ----

TJpegDecoder::TJpegDecoder() = default;

TJpegDecoder::~TJpegDecoder() {
    if (FHandle)
        tjDestroy(FHandle);
}

int32_t TJpegDecoder::InitDecoder() {
    if (!FHandle)
        FHandle = tjInitDecompress();
    FWarning = false;
    FTruncated = false;
    return FHandle ? 0 : -1;
}

int32_t TJpegDecoder::AttachData(const uint8_t* data, size_t size) {
    if (!FHandle || !data || size == 0 || size > 0xFFFFFFFFu)
        return -1;
    FData = data;
    FSize = size;
    return 0;
}

int32_t TJpegDecoder::QueryHeader(int* width, int* height, int* channels, int* colour, int* sampling,
                                  int* quality) {
    if (!FData)
        return -1;
    int subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(FHandle, FData, static_cast<unsigned long>(FSize), width, height, &subsampling,
                            &colorspace) != 0) {
        return -1;
    }
    int q = 0;
    try {
        q = ScanMarkers(FData, FSize).Quality;
    } catch (const EIEImageError&) {
        q = 0;
    }
    *quality = (q + 5) / 10;
    switch (colorspace) {
        case TJCS_GRAY:
            *colour = jcGray, *channels = 1;
            break;
        case TJCS_YCbCr:
            *colour = jcYCbCr, *channels = 3;
            break;
        case TJCS_CMYK:
            *colour = jcCMYK, *channels = 4;
            break;
        case TJCS_YCCK:
            *colour = jcYCCK, *channels = 4;
            break;
        case TJCS_RGB:
            *colour = jcRGB, *channels = 3;
            break;
        default:
            *colour = jcUnknown, *channels = 0;
            break;
    }
    switch (subsampling) {
        case TJSAMP_444:
        case TJSAMP_GRAY:
            *sampling = 0;
            break;
        case TJSAMP_422:
            *sampling = 1;
            break;
        case TJSAMP_420:
            *sampling = 2;
            break;
        case TJSAMP_440:
            *sampling = 3;
            break;
        case TJSAMP_411:
            *sampling = 4;
            break;
        default:
            *sampling = 5;
            break;
    }
    return 0;
}

int32_t TJpegDecoder::DecodeInto(uint8_t* dest, int step, TJpegSize size, int, int colour, int, int,
                                 int scale) {
    if (!FData || !dest || scale < 0 || scale > 3)
        return -1;
    int pixelFormat = TJPF_BGR;
    switch (colour) {
        case jcGray:
            pixelFormat = TJPF_GRAY;
            break;
        case jcCMYK:
            pixelFormat = TJPF_CMYK;
            break;
        case jcBGRA:
            pixelFormat = TJPF_BGRA;
            break;
        default:
            pixelFormat = TJPF_BGR;
            break;
    }
    int w = 0, h = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(FHandle, FData, static_cast<unsigned long>(FSize), &w, &h, &subsampling,
                            &colorspace) != 0 ||
        JpegScaledSize(w, scale) != size.width || JpegScaledSize(h, scale) != size.height ||
        step < size.width * tjPixelSize[pixelFormat]) {
        return -1;
    }
    // CMYK files asked for colour are decoded as CMYK and converted a few rows at a time.
    const bool inkToColour = (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) && pixelFormat != TJPF_CMYK;
    std::vector<uint8_t> ink;
    if (inkToColour)
        ink.resize(size_t(size.width) * 4 * 16);
    TJpegRowsJob job{};
    job.Data = FData;
    job.Size = FSize;
    job.Dest = dest;
    job.Step = step;
    job.Width = size.width;
    job.Height = size.height;
    job.Scale = scale;
    job.Space = inkToColour || pixelFormat == TJPF_CMYK ? JCS_CMYK
                : pixelFormat == TJPF_GRAY              ? JCS_GRAYSCALE
                : pixelFormat == TJPF_BGRA              ? JCS_EXT_BGRA
                                                        : JCS_EXT_BGR;
    job.Ink = inkToColour ? ink.data() : nullptr;
    job.InkTo = pixelFormat == TJPF_GRAY ? ie8g : pixelFormat == TJPF_BGRA ? ie32RGB : ie24RGB;
    const int32_t status = DecodeRows(job);
    FTruncated = status == -2;
    if (status < 0 && status != -4)
        return -1;
    FWarning = FWarning || status == -4;
    return 0;
}

int32_t TJpegDecoder::EndDecode() {
    FData = nullptr;
    FSize = 0;
    return FWarning ? -4 : 0;
}

// ---- Scale rule and the faster path ----

int JpegScaleExponent(int fullWidth, int fullHeight, const TIOParams& params) {
    switch (params.JPEG_Scale) {
        case ioJPEG_HALF:
            return 1;
        case ioJPEG_QUARTER:
            return 2;
        case ioJPEG_EIGHTH:
            return 3;
        case ioJPEG_AUTOCALC:
            if (params.Width >= 1 && params.Height >= 1) {
                for (int s = 3; s >= 1; --s) {
                    if ((fullWidth >> s) >= params.Width && (fullHeight >> s) >= params.Height)
                        return s;
                }
            }
            return 0;
        default:
            return 0;
    }
}

void IESetJpegStreamReader(TJpegStreamReader reader) {
    StreamReader.store(reader);
}

// ---- The registry's entry points ----

namespace iecodec {

bool TryJpeg(const uint8_t* data, size_t size) {
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

void ReadJpeg(TStream& stream, TIEBitmap& bitmap, TIOParams& params, const TIEReadOptions& options) {
    TIEInput input(stream);
    const uint8_t* data = input.Data();
    const size_t size = input.Size();
    const TJpegMarkers markers = ScanMarkers(data, size);
    if (!markers.HasSOF || !markers.HasSOS)
        Fail(QStringLiteral("Imagen JPEG dañada: faltan la cabecera o los datos"));
    TTjHandle tj(tjInitDecompress());
    int w = 0, h = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.Handle, data, static_cast<unsigned long>(size), &w, &h, &subsampling,
                            &colorspace) != 0) {
        Fail(QStringLiteral("Imagen JPEG dañada: %1").arg(QString::fromLatin1(tjGetErrorStr2(tj.Handle))));
    }
    IECheckImageSize(w, h);

    params.FileType = ioJPEG;
    params.OriginalWidth = w;
    params.OriginalHeight = h;
    params.ImageCount = 1;
    params.BitsPerSample = 8;
    params.SamplesPerPixel = colorspace == TJCS_GRAY                                ? 1
                             : (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) ? 4
                                                                                    : 3;
    params.JPEG_ColorSpace = ColorSpaceOf(colorspace);
    params.JPEG_CromaSubsampling = SubsamplingOf(subsampling);
    params.JPEG_Quality = markers.Quality;
    params.JPEG_Progressive = markers.Progressive;
    if (markers.DensityUnit == 1 || markers.DensityUnit == 2) {
        const double factor = markers.DensityUnit == 2 ? 2.54 : 1.0;
        params.DpiX = int(markers.XDensity * factor + 0.5);
        params.DpiY = int(markers.YDensity * factor + 0.5);
    }
    if (markers.Exif) {
        IEDecodeExif(markers.Exif, markers.ExifSize, params);
        if (markers.DensityUnit != 1 && markers.DensityUnit != 2 && params.EXIF_XResolution >= 1 &&
            params.EXIF_YResolution >= 1) {
            params.DpiX = int(params.EXIF_XResolution + 0.5);
            params.DpiY = int(params.EXIF_YResolution + 0.5);
        }
    }
    params.InputICCProfile = markers.ICC;

    if (options.ParamsOnly) {
        const int s = JpegScaleExponent(w, h, params);
        params.JPEG_Scale_Used = 1 << s;
        params.Width = JpegScaledSize(w, s);
        params.Height = JpegScaledSize(h, s);
        return;
    }
    if (params.GetThumbnail && params.EXIF_Bitmap) {
        bitmap.Assign(*params.EXIF_Bitmap);
        params.Width = bitmap.Width();
        params.Height = bitmap.Height();
        return;
    }
    // Without a thumbnail in the file, a thumbnail request decodes at the reduction that still gives
    // 300 x 300, and the request is put back afterwards.
    const bool thumbnailFallback = params.GetThumbnail && params.JPEG_Scale == ioJPEG_FULLSIZE;
    const int requestedWidth = params.Width, requestedHeight = params.Height;
    if (thumbnailFallback) {
        params.JPEG_Scale = ioJPEG_AUTOCALC;
        params.Width = 300;
        params.Height = 300;
    }
    const int s = JpegScaleExponent(w, h, params);
    params.JPEG_Scale_Used = 1 << s;
    params.Width = JpegScaledSize(w, s);
    params.Height = JpegScaledSize(h, s);
    if (TJpegStreamReader reader = StreamReader.load()) {
        TIEMemoryView view(data, size);
        reader(view, bitmap, params, options.NativePixelFormat);
    } else {
        DecodeOwn(data, size, bitmap, params, options.NativePixelFormat, s);
    }
    if (thumbnailFallback) {
        params.JPEG_Scale = ioJPEG_FULLSIZE;
        params.Width = requestedWidth;
        params.Height = requestedHeight;
    }
}

void WriteJpeg(TStream& stream, const TIEBitmap& bitmap, const TIOParams& params) {
    TJpegJob job{};
    std::unique_ptr<TIEWritable> source;
    switch (params.JPEG_ColorSpace) {
        case ioJPEG_GRAYLEV:
            source = std::make_unique<TIEWritable>(
                bitmap, std::initializer_list<TIEPixelFormat>{ie24RGB, ie8g, ie32RGB});
            job.OutSpace = JCS_GRAYSCALE;
            break;
        case ioJPEG_CMYK:
        case ioJPEG_YCbCrK:
            source = std::make_unique<TIEWritable>(bitmap, std::initializer_list<TIEPixelFormat>{ieCMYK});
            job.OutSpace = params.JPEG_ColorSpace == ioJPEG_CMYK ? JCS_CMYK : JCS_YCCK;
            break;
        default:
            source = std::make_unique<TIEWritable>(bitmap,
                                                   std::initializer_list<TIEPixelFormat>{ie24RGB, ie32RGB});
            job.OutSpace = params.JPEG_ColorSpace == ioJPEG_RGB ? JCS_RGB : JCS_YCbCr;
            break;
    }
    const TIEBitmap& b = source->Bitmap();
    switch (b.PixelFormat()) {
        case ie8g:
            job.InSpace = JCS_GRAYSCALE, job.Components = 1;
            break;
        case ieCMYK:
            job.InSpace = JCS_CMYK, job.Components = 4;
            break;
        case ie32RGB:
            job.InSpace = JCS_EXT_BGRX, job.Components = 4;
            break;
        default:
            job.InSpace = JCS_EXT_BGR, job.Components = 3;
            break;
    }
    job.Rows = b.Bits();
    job.Stride = size_t(b.RowLen());
    job.Width = b.Width();
    job.Height = b.Height();
    job.Quality = std::clamp(params.JPEG_Quality, 1, 100);
    job.Smoothing = std::clamp(params.JPEG_Smooth, 0, 100);
    job.HSampling = params.JPEG_CromaSubsampling == ioJPEG_NONE ? 1 : 2;
    job.VSampling = params.JPEG_CromaSubsampling == ioJPEG_HIGH ? 2 : 1;
    job.DensityX = std::clamp(params.DpiX, 1, 65535);
    job.DensityY = std::clamp(params.DpiY, 1, 65535);
    job.DCTMethod = params.JPEG_DCTMethod == ioJPEG_IFAST   ? JDCT_IFAST
                    : params.JPEG_DCTMethod == ioJPEG_FLOAT ? JDCT_FLOAT
                                                            : JDCT_ISLOW;
    job.Optimize = params.JPEG_OptimalHuffman;
    job.Progressive = params.JPEG_Progressive;
    QByteArray exif;
    if (params.EXIF_HasEXIFData) {
        exif = QByteArray("Exif\0\0", 6) + IEEncodeExif(params);
        if (exif.size() > 65533)
            Fail(QStringLiteral("Datos EXIF demasiado grandes"));
    } else if (job.OutSpace == JCS_RGB) {
        // A JFIF header would make readers take the planes for YCbCr, so an RGB JPEG has none; its
        // resolution goes into a small EXIF block instead.
        TIOParams resolution;
        resolution.DpiX = job.DensityX;
        resolution.DpiY = job.DensityY;
        exif = QByteArray("Exif\0\0", 6) + IEEncodeExif(resolution);
    }
    if (!exif.isEmpty()) {
        job.Exif = reinterpret_cast<const uint8_t*>(exif.constData());
        job.ExifSize = size_t(exif.size());
    }
    if (!params.InputICCProfile.isEmpty()) {
        job.ICC = reinterpret_cast<const uint8_t*>(params.InputICCProfile.constData());
        job.ICCSize = size_t(params.InputICCProfile.size());
    }
    std::vector<JOCTET> buffer(size_t{256} << 10);
    TJpegStreamDestination destination{};
    destination.Stream = &stream;
    destination.Buffer = buffer.data();
    destination.BufferSize = buffer.size();
    char message[JMSG_LENGTH_MAX] = {};
    const bool ok = Compress(job, destination, message);
    if (destination.Failure) {
        std::rethrow_exception(destination.Failure);
    }
    if (!ok)
        Fail(QStringLiteral("Error al escribir la imagen JPEG: %1").arg(QString::fromLatin1(message)));
}

}  // namespace iecodec

// ---- Lossless transforms ----

QByteArray JpegLosslessTransform(const QByteArray& jpeg, TIEJpegTransform transform) {
    TTjHandle tj(tjInitTransform());
    // The turn holds the picture's coefficients twice: its size is checked against the limit first.
    int w = 0, h = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.Handle, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                            static_cast<unsigned long>(jpeg.size()), &w, &h, &subsampling,
                            &colorspace) != 0) {
        iecodec::Fail(
            QStringLiteral("Imagen JPEG dañada: %1").arg(QString::fromLatin1(tjGetErrorStr2(tj.Handle))));
    }
    IECheckImageSize(w, h);
    // The turn reads all the data before it writes anything, filling what is missing with nothing: the
    // scans are first read through at an eighth of the size (a row of working memory for a sequential
    // file), which refuses a file cut short as soon as its data ends.
    std::vector<uint8_t> row(size_t(JpegScaledSize(w, 3)) * 4);
    TJpegRowsJob check{};
    check.Data = reinterpret_cast<const uint8_t*>(jpeg.constData());
    check.Size = size_t(jpeg.size());
    check.Dest = row.data();
    check.Width = JpegScaledSize(w, 3);
    check.Height = JpegScaledSize(h, 3);
    check.Scale = 3;
    check.Discard = true;
    check.RefuseCut = true;
    if (DecodeRows(check) == -2)
        iecodec::FailTruncated();
    tjtransform xf;
    std::memset(&xf, 0, sizeof xf);
    switch (transform) {
        case jtRotate90:
            xf.op = TJXOP_ROT270;
            break;  // the library turns clockwise
        case jtRotate180:
            xf.op = TJXOP_ROT180;
            break;
        case jtRotate270:
            xf.op = TJXOP_ROT90;
            break;
        case jtFlipHorizontal:
            xf.op = TJXOP_HFLIP;
            break;
        default:
            xf.op = TJXOP_VFLIP;
            break;
    }
    xf.options = TJXOPT_TRIM;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    if (tjTransform(tj.Handle, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                    static_cast<unsigned long>(jpeg.size()), 1, &out, &outSize, &xf,
                    TJFLAG_LIMITSCANS) != 0) {
        const QString text = QString::fromLatin1(tjGetErrorStr2(tj.Handle));
        tjFree(out);
        iecodec::Fail(QStringLiteral("Imagen JPEG dañada: %1").arg(text));
    }
    QByteArray result(reinterpret_cast<const char*>(out), qsizetype(outSize));
    tjFree(out);
    return result;
}

}  // namespace brv
