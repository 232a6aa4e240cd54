// GIF through giflib: the first picture of the file is read; writing makes one picture with a palette of
// its own colours (up to 256) or of an even colour cube.
#include <gif_lib.h>

#include <cstring>
#include <map>
#include <vector>

#include "platform/imagepack/IECodecs.h"

namespace brv::iecodec {

namespace {

// Position never passes Size, because OnGifRead clamps every step. The bytes are borrowed from
// ReadGif's input object, which has to outlive the decoder.
struct TGifSource {
    const uint8_t* Data;
    size_t Size;
    size_t Position;
};

// giflib's input callback. Near the end of the data it hands over only what is left and returns
// that smaller count, so giflib sees the shortfall as a read error; with 10 bytes left and 16
// asked for, it copies 10 and returns 10. A negative count is taken as 0, since converted to
// size_t it would become huge.
int OnGifRead(GifFileType* gif, GifByteType* out, int count) {
    auto* source = static_cast<TGifSource*>(gif->UserData);
    const size_t n = std::min(size_t(std::max(count, 0)), source->Size - source->Position);
    std::memcpy(out, source->Data + source->Position, n);
    source->Position += n;
    return int(n);
}

int OnGifWrite(GifFileType* gif, const GifByteType* data, int count) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), count);
    return count;
}

// GifErrorString returns null for a code it does not know, and QString::arg then gets an empty
// text instead.
[[noreturn]] void FailGif(int error) {
    const char* text = GifErrorString(error);
    Fail(QStringLiteral("Imagen GIF dañada: %1").arg(QString::fromLatin1(text ? text : "")));
}

// Closes the decoder on every way out of ReadGif, including the exceptions thrown by FailGif. The
// close error is dropped, because a destructor must not throw.
struct TGifReader {
    GifFileType* Gif = nullptr;
    ~TGifReader() {
        int error = 0;
        if (Gif)
            DGifCloseFile(Gif, &error);
    }
};

// Cleans up when WriteGif is left early. On success WriteGif closes Gif itself and sets it to
// null, so only Map remains to be freed here.
struct TGifWriter {
    GifFileType* Gif = nullptr;
    ColorMapObject* Map = nullptr;
    ~TGifWriter() {
        int error = 0;
        if (Gif)
            EGifCloseFile(Gif, &error);
        if (Map)
            GifFreeMapObject(Map);
    }
};

}  // namespace

bool TryGif(const uint8_t* data, size_t size) {
    return StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6);
}

// Walks the records until the first image descriptor, decodes that picture and returns, so
// whatever follows it is not looked at. Failures leave as exceptions, and the local objects
// release giflib's state.
void ReadGif(TStream& stream, TIEBitmap& bitmap, TIOParams& params, const TIEReadOptions& options) {
    TIEInput input(stream);
    TGifSource source{input.Data(), input.Size(), 0};
    int error = 0;
    TGifReader reader;
    reader.Gif = DGifOpen(&source, OnGifRead, &error);
    if (!reader.Gif)
        FailGif(error);
    GifFileType* gif = reader.Gif;
    // -1 means no transparent index. A graphics control extension stands before the picture it
    // applies to, so the value has to survive from one turn of the loop to the next.
    int transparent = -1;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            FailGif(gif->Error);
        // The trailer came before any image descriptor, so there is nothing to deliver.
        if (type == TERMINATE_RECORD_TYPE)
            Fail(QStringLiteral("Imagen GIF sin imágenes"));
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                FailGif(gif->Error);
            // giflib puts the sub-block's length in block[0] and its data from block[1]. A
            // graphics control block needs four data bytes, so a shorter one is passed over.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                GraphicsControlBlock gcb;
                // TransparentColor is -1 when the block's transparency flag is off, so a later
                // block without the flag also cancels an earlier index.
                if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
                    transparent = gcb.TransparentColor;
            }
            // An extension is a chain of sub-blocks, and block becomes null at its end. The whole
            // chain must be consumed, even for extensions of no interest here, or the next record
            // type would be read from the middle of the data.
            while (block) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    FailGif(gif->Error);
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            FailGif(gif->Error);
        const int w = gif->Image.Width, h = gif->Image.Height;
        IECheckImageSize(w, h);
        // A picture's own palette takes precedence over the palette shared by the whole file.
        const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
        if (!map || !map->Colors)
            Fail(QStringLiteral("Imagen GIF dañada: sin paleta"));
        params.FileType = ioGIF;
        params.Width = params.OriginalWidth = w;
        params.Height = params.OriginalHeight = h;
        params.BitsPerSample = 8;
        params.SamplesPerPixel = 1;
        // The parameters are complete at this point, so the bitmap is neither allocated nor
        // changed.
        if (options.ParamsOnly)
            return;

        // Each line goes straight into its row: a file that ends early stops the decoding there.
        bitmap.Allocate(w, h, ie24RGB);
        TIEBitmap* alpha = transparent >= 0 ? NewAlphaChannel(bitmap) : nullptr;
        std::vector<GifPixelType> line(static_cast<size_t>(w));
        // Decodes the next stored line into row y. giflib delivers lines in file order, so the
        // caller has to pass the row numbers in the order in which the file stores them.
        auto readLine = [&](int y) {
            if (DGifGetLine(gif, line.data(), w) == GIF_ERROR)
                FailGif(gif->Error);
            uint8_t* d = bitmap.Scanline(y);
            uint8_t* a = alpha ? alpha->Scanline(y) : nullptr;
            for (int x = 0; x < w; ++x, d += 3) {
                const int index = line[size_t(x)];
                // The code size may allow more indexes than the palette has entries. Index 5 with
                // a 4-colour palette would read past Colors, so no colour is written for that
                // pixel.
                if (index < map->ColorCount) {
                    const GifColorType& c = map->Colors[index];
                    d[0] = c.Blue, d[1] = c.Green, d[2] = c.Red;
                }
                if (a)
                    a[x] = index == transparent ? 0 : 255;
            }
        };
        if (gif->Image.Interlace) {
            // An interlaced file stores its rows in four passes. For a height of 10 they come as
            // 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9, which covers each row once.
            static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass) {
                for (int y = start[pass]; y < h; y += step[pass])
                    readLine(y);
            }
        } else {
            for (int y = 0; y < h; ++y)
                readLine(y);
        }
        if (alpha)
            alpha->SyncFull();
        return;
    }
}

// Chooses a palette, encodes the whole picture into memory and only then writes to the stream, so
// an encoding error leaves the stream untouched.
void WriteGif(TStream& stream, const TIEBitmap& bitmap, const TIOParams&) {
    TIEWritable source(bitmap, {ie24RGB});
    const TIEBitmap& b = source.Bitmap();
    // Alpha is taken from the caller's bitmap, not from the 24-bit one used for the colours.
    const TIEBitmap* alpha = AlphaOf(bitmap);
    const int w = b.Width(), h = b.Height();
    const int reserved = alpha ? 1 : 0;  // index 0 is the transparent colour

    // The picture's own colours when they fit, else a 6 x 7 x 6 cube.
    std::map<uint32_t, int> exact;
    // Counting stops as soon as one colour too many is found: at 257 without alpha, or at 256 with
    // alpha, where index 0 is taken and 255 remain. Both loops test this, so a photo is usually
    // given up after a few rows.
    for (int y = 0; y < h && int(exact.size()) <= 256 - reserved; ++y) {
        const uint8_t* s = b.Scanline(y);
        for (int x = 0; x < w && int(exact.size()) <= 256 - reserved; ++x, s += 3) {
            exact.emplace(uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0], 0);
        }
    }
    const bool useExact = int(exact.size()) <= 256 - reserved;
    std::vector<GifColorType> colours(256, GifColorType{0, 0, 0});
    int next = reserved;
    if (useExact) {
        // The map is sorted by its RGB key, so indexes rise with the colour value, starting after
        // the reserved one.
        for (auto& [rgb, index] : exact) {
            index = next;
            colours[size_t(next++)] = {GifByteType(rgb >> 16), GifByteType(rgb >> 8), GifByteType(rgb)};
        }
    } else {
        // The cube has 6 * 7 * 6 = 252 entries, so it fits in 256 even with the reserved index.
        // Red and blue rise in steps of 51; green has the extra level.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 7; ++g)
                for (int bl = 0; bl < 6; ++bl)
                    colours[size_t(reserved + (r * 7 + g) * 6 + bl)] = {
                        GifByteType(r * 51), GifByteType(g * 255 / 6), GifByteType(bl * 51)};
    }
    std::vector<GifPixelType> line(static_cast<size_t>(w));
    QByteArray bytes;
    int error = 0;
    TGifWriter writer;
    writer.Gif = EGifOpen(&bytes, OnGifWrite, &error);
    if (!writer.Gif)
        FailGif(error);
    // giflib accepts only a power of two as the colour count, so the full 256 entries are passed
    // and the unused ones stay black.
    writer.Map = GifMakeMapObject(256, colours.data());
    if (!writer.Map)
        throw EOutOfMemory(QStringLiteral("Out of memory"));
    // Must precede the screen descriptor, which writes the signature. The transparency extension
    // exists only in GIF89a.
    EGifSetGifVersion(writer.Gif, alpha != nullptr);
    if (EGifPutScreenDesc(writer.Gif, w, h, 8, 0, writer.Map) == GIF_ERROR)
        FailGif(writer.Gif->Error);
    if (alpha) {
        const GifByteType gce[4] = {0x01, 0, 0, 0};  // transparent colour flag, index 0
        if (EGifPutExtension(writer.Gif, GRAPHICS_EXT_FUNC_CODE, 4, gce) == GIF_ERROR)
            FailGif(writer.Gif->Error);
    }
    // The null map makes the picture use the global palette given with the screen descriptor.
    if (EGifPutImageDesc(writer.Gif, 0, 0, w, h, false, nullptr) == GIF_ERROR)
        FailGif(writer.Gif->Error);
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = b.Scanline(y);
        const uint8_t* a = alpha ? alpha->Scanline(y) : nullptr;
        for (int x = 0; x < w; ++x, s += 3) {
            // GIF has no partial transparency: alpha 127 becomes the transparent index and 128
            // stays fully opaque.
            if (a && a[x] < 128) {
                line[size_t(x)] = 0;
            } else if (useExact) {
                // useExact means the counting loop ran over every pixel, so this lookup finds an
                // existing entry and never inserts one.
                line[size_t(x)] = GifPixelType(exact[uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0]]);
            } else {
                // Rounds each channel to its nearest level. Red 200, green 100, blue 30 give r =
                // 225 / 51 = 4, g = 727 / 255 = 2 and bl = 55 / 51 = 1, so the index is (4 * 7 +
                // 2) * 6 + 1 = 181, or 182 with alpha.
                const int r = (s[2] + 25) / 51, g = (s[1] * 6 + 127) / 255, bl = (s[0] + 25) / 51;
                line[size_t(x)] = GifPixelType(reserved + (r * 7 + g) * 6 + bl);
            }
        }
        if (EGifPutLine(writer.Gif, line.data(), w) == GIF_ERROR)
            FailGif(writer.Gif->Error);
    }
    // Closing writes the trailer, so it has to happen, and be checked, before the bytes go to the
    // stream. Gif is cleared before the check so that the destructor does not close it a second
    // time.
    const int closed = EGifCloseFile(writer.Gif, &error);
    writer.Gif = nullptr;
    if (closed == GIF_ERROR)
        FailGif(error);
    stream.WriteBuffer(bytes.constData(), bytes.size());
}

}  // namespace brv::iecodec
