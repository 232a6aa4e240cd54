// WebP through libwebp; the EXIF and ICC chunks are read with its demuxer.
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>

#include <vector>

#include "platform/imagepack/IECodecs.h"
#include "platform/imagepack/IEExif.h"

namespace brv::iecodec {

// The 12 bytes asked for cover the RIFF tag, the 4-byte length, which is not compared, and the
// WEBP tag at offset 8, so neither compare runs past the data.
bool TryWebP(const uint8_t* data, size_t size) {
    return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
}

// Fills params from the header and the metadata chunks first and touches the bitmap last, so a
// ParamsOnly read leaves it as it was.
void ReadWebP(TStream& stream, TIEBitmap& bitmap, TIOParams& params, const TIEReadOptions& options) {
    TIEInput input(stream);
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(input.Data(), input.Size(), &features) != VP8_STATUS_OK) {
        Fail(QStringLiteral("Imagen WebP dañada"));
    }
    IECheckImageSize(features.width, features.height);
    const int w = features.width, h = features.height;
    params.FileType = ioWEBP;
    params.Width = params.OriginalWidth = w;
    params.Height = params.OriginalHeight = h;
    params.BitsPerSample = 8;
    params.SamplesPerPixel = features.has_alpha ? 4 : 3;
    // libwebp reports 1 for lossy, 2 for lossless and 0 for mixed or undefined, so a 0 counts as
    // not lossless here.
    params.WEBP_Lossless = features.format == 2;
    // This only points at the input's bytes, and so do the chunks found through it; input has to
    // outlive the demuxer.
    const WebPData whole{input.Data(), input.Size()};
    if (WebPDemuxer* demux = WebPDemux(&whole)) {
        WebPChunkIterator chunk;
        // Chunk numbers start at 1. The iterator is released only when a chunk was found.
        if (WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
            // The QByteArray copies the profile, which therefore outlives both the iterator and
            // the input.
            params.InputICCProfile =
                QByteArray(reinterpret_cast<const char*>(chunk.chunk.bytes), qsizetype(chunk.chunk.size));
            WebPDemuxReleaseChunkIterator(&chunk);
        }
        if (WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
            const uint8_t* exif = chunk.chunk.bytes;
            size_t size = chunk.chunk.size;
            // Some writers keep the 6-byte JPEG prefix before the EXIF data. It is skipped only if
            // something follows it.
            if (size > 6 && std::memcmp(exif, "Exif\0\0", 6) == 0)
                exif += 6, size -= 6;
            IEDecodeExif(exif, size, params);
            WebPDemuxReleaseChunkIterator(&chunk);
        }
        WebPDemuxDelete(demux);
    }
    if (options.ParamsOnly)
        return;
    // The decoder writes whole pictures only: it writes straight into the bitmap's rows, which for a
    // picture with alpha are 32-bit rows whose fourth byte is then moved to the alpha channel before the
    // rows are narrowed to 24 bits within their block. No second picture is held.
    bitmap.Allocate(w, h, features.has_alpha ? ie32RGB : ie24RGB);
    const size_t bytes = size_t(bitmap.RowLen()) * size_t(h);
    const bool decoded =
        features.has_alpha
            ? WebPDecodeBGRAInto(input.Data(), input.Size(), bitmap.Bits(), bytes, bitmap.RowLen())
            : WebPDecodeBGRInto(input.Data(), input.Size(), bitmap.Bits(), bytes, bitmap.RowLen());
    if (!decoded)
        Fail(QStringLiteral("Imagen WebP dañada"));
    if (features.has_alpha) {
        // The alpha has to be taken out before SetPixelFormat below, which drops the fourth byte
        // of each pixel.
        TIEBitmap* alpha = bitmap.AlphaChannel();
        // The AND of all alpha bytes stays 255 only if each of them is 255: a single 254 leaves
        // 254, and the channel is not marked full.
        uint8_t all = 255;
        for (int y = 0; y < h; ++y) {
            const uint8_t* s = bitmap.Scanline(y) + 3;
            uint8_t* a = alpha->Scanline(y);
            for (int x = 0; x < w; ++x, s += 4)
                all &= a[x] = *s;
        }
        alpha->SetFull(all == 255);
        bitmap.SetPixelFormat(ie24RGB);
    }
}

void WriteWebP(TStream& stream, const TIEBitmap& bitmap, const TIOParams& params) {
    if (bitmap.Width() > WEBP_MAX_DIMENSION || bitmap.Height() > WEBP_MAX_DIMENSION) {
        Fail(QStringLiteral("Imagen demasiado grande para WebP"));
    }
    TIEWritable source(bitmap, {ie24RGB});
    const TIEBitmap& b = source.Bitmap();
    // Out-of-range settings are pulled into libwebp's 0 to 100, so 120 encodes as 100; the
    // lossless calls take no quality.
    const float quality = float(std::clamp(params.WEBP_Quality, 0, 100));
    uint8_t* out = nullptr;
    size_t size = 0;
    if (bitmap.HasAlphaChannel()) {
        const TIEBitmap* alpha = AlphaOf(bitmap);
        // Rows are packed without padding, hence the stride of width * 4 given to the encoder. In
        // a picture 5 wide, pixel 2 of row 1 goes from byte 6 of its source row to byte 20 + 8 =
        // 28.
        std::vector<uint8_t> bgra(size_t(b.Width()) * 4 * b.Height());
        for (int y = 0; y < b.Height(); ++y) {
            const uint8_t* s = b.Scanline(y);
            const uint8_t* a = alpha->Scanline(y);
            uint8_t* d = bgra.data() + size_t(y) * b.Width() * 4;
            for (int x = 0; x < b.Width(); ++x) {
                d[4 * x] = s[3 * x], d[4 * x + 1] = s[3 * x + 1], d[4 * x + 2] = s[3 * x + 2],
                      d[4 * x + 3] = a[x];
            }
        }
        size = params.WEBP_Lossless
                   ? WebPEncodeLosslessBGRA(bgra.data(), b.Width(), b.Height(), b.Width() * 4, &out)
                   : WebPEncodeBGRA(bgra.data(), b.Width(), b.Height(), b.Width() * 4, quality, &out);
    } else {
        size = params.WEBP_Lossless
                   ? WebPEncodeLosslessBGR(b.Bits(), b.Width(), b.Height(), b.RowLen(), &out)
                   : WebPEncodeBGR(b.Bits(), b.Width(), b.Height(), b.RowLen(), quality, &out);
    }
    // The encoders report failure as size 0. The buffer is released before Fail, and WebPFree
    // accepts a null pointer.
    if (size == 0) {
        WebPFree(out);
        Fail(QStringLiteral("Error al escribir la imagen WebP"));
    }
    // Copied so that libwebp's buffer can go back to its own allocator at once.
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    WebPFree(out);
    // The one-call encoders write no metadata, so the EXIF data is put into the finished file.
    if (params.EXIF_HasEXIFData)
        bytes = IEInsertExif(bytes, params);
    stream.WriteBuffer(bytes.constData(), bytes.size());
}

}  // namespace brv::iecodec
