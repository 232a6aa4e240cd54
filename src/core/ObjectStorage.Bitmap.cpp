#include "core/ObjectStorage.Bitmap.h"

#include <QElapsedTimer>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "core/ObjectStorage.Types.h"
#include "core/maindefs.Pictures.h"
#include "dunmarro/maindefs.h"
#include "platform/imagepack/IEFileFormats.h"
#include "platform/imagepack/IEIO.h"

namespace brv {

namespace {

constexpr char kRawMarker[12] = {'T', 'I', 'E', 'B', 'I', 'T', 'M', 'A', 'P', 'R', 'A', 'W'};
constexpr int32_t kRawVersion = 1;
constexpr int kRawReserved = 39;
// Marker, six integers, the reserved bytes and the alpha flag.
constexpr int64_t kRawFixedSize = 12 + 6 * 4 + kRawReserved + 1;
// Pictures up to this raw size, or that PackBits would shrink by less, are dumped raw.
constexpr int64_t kRawLimit = 4194304;

void WriteInt32(TStream& AStream, int32_t AValue) {
    TObjectStorageWriter(AStream).WriteInteger(AValue);
}

int32_t ReadInt32(TStream& AStream) {
    return TObjectStorageReader(AStream).ReadInteger();
}

[[noreturn]] void BadRawDump() {
    throw EIEImageError(QStringLiteral("Volcado de imagen no válido"));
}

void SaveRows(const TIEBitmap& ABitmap, TStream& AStream) {
    const int64_t size = int64_t(ABitmap.RowLen()) * ABitmap.Height();
    if (auto* fragments = dynamic_cast<TFragmentMemoryStream*>(&AStream)) {
        // A store's record refers to the rows where it may (they go from the bitmap into the file).
        fragments->WriteBorrowed(ABitmap.Bits(), size);
    } else {
        AStream.WriteBuffer(ABitmap.Bits(), size);
    }
}

// Reads rows of a bitmap of that size and format, after checking that the stream holds them.
void LoadRows(TIEBitmap& ABitmap, TStream& AStream, int width, int height, TIEPixelFormat pixelFormat,
              int64_t rowLen) {
    const int64_t expectedRowLen = (int64_t(width) * TIEBitmap::BytesPerPixelOf(pixelFormat) + 3) / 4 * 4;
    if (rowLen != expectedRowLen) {
        BadRawDump();
    }
    IECheckImageSize(width, height);
    if (rowLen * height > AStream.Size() - AStream.Position()) {
        throw EReadError(QStringLiteral("Stream read error"));
    }
    // Every byte of the rows comes from the stream: the pixels are not cleared first.
    ABitmap.AllocateForOverwrite(width, height, pixelFormat);
    AStream.ReadBuffer(ABitmap.Bits(), rowLen * height);
}

}  // namespace

int64_t CalcRAWSize(const TIEBitmap& ABitmap) {
    int64_t size = kRawFixedSize + int64_t(ABitmap.RowLen()) * ABitmap.Height();
    if (ABitmap.HasAlphaChannel()) {
        const TIEBitmap& alpha = *const_cast<TIEBitmap&>(ABitmap).AlphaChannel();
        size += int64_t(alpha.RowLen()) * alpha.Height() + 1;
    }
    return size;
}

void SaveRAWToStream(const TIEBitmap& ABitmap, TStream& AStream) {
    AStream.WriteBuffer(kRawMarker, sizeof(kRawMarker));
    for (int32_t value : {kRawVersion, int32_t(ABitmap.Width()), int32_t(ABitmap.Height()),
                          int32_t(ABitmap.PixelFormat()), int32_t(ABitmap.RowLen()), int32_t(0)}) {
        WriteInt32(AStream, value);
    }
    const char reserved[kRawReserved] = {};
    AStream.WriteBuffer(reserved, kRawReserved);
    SaveRows(ABitmap, AStream);
    const uint8_t hasAlpha = ABitmap.HasAlphaChannel() ? 1 : 0;
    AStream.WriteBuffer(&hasAlpha, 1);
    if (hasAlpha) {
        const TIEBitmap& alpha = *const_cast<TIEBitmap&>(ABitmap).AlphaChannel();
        SaveRows(alpha, AStream);
        const uint8_t full = alpha.Full() ? 1 : 0;
        AStream.WriteBuffer(&full, 1);
    }
}

void LoadRAWFromStream(TIEBitmap& ABitmap, TStream& AStream) {
    char marker[sizeof(kRawMarker)];
    AStream.ReadBuffer(marker, sizeof(marker));
    if (std::memcmp(marker, kRawMarker, sizeof(marker)) != 0 || ReadInt32(AStream) != kRawVersion) {
        BadRawDump();
    }
    const int32_t width = ReadInt32(AStream);
    const int32_t height = ReadInt32(AStream);
    const int32_t pixelFormat = ReadInt32(AStream);
    const int32_t rowLen = ReadInt32(AStream);
    const int32_t paletteEntries = ReadInt32(AStream);
    if (paletteEntries != 0 || width <= 0 || height <= 0 ||
        (pixelFormat != ie8g && pixelFormat != ie24RGB && pixelFormat != ie32RGB && pixelFormat != ieCMYK &&
         pixelFormat != ie48RGB)) {
        BadRawDump();
    }
    char reserved[kRawReserved];
    AStream.ReadBuffer(reserved, kRawReserved);
    LoadRows(ABitmap, AStream, width, height, TIEPixelFormat(pixelFormat), rowLen);
    uint8_t hasAlpha = 0;
    AStream.ReadBuffer(&hasAlpha, 1);
    if (hasAlpha > 1) {
        BadRawDump();
    }
    if (hasAlpha == 1) {
        auto alpha = std::make_unique<TIEBitmap>();
        LoadRows(*alpha, AStream, width, height, ie8g, (int64_t(width) + 3) / 4 * 4);
        uint8_t full = 0;
        AStream.ReadBuffer(&full, 1);
        alpha->SetFull(full == 1);
        ABitmap.ReplaceAlphaChannel(std::move(alpha));
    }
}

namespace {

// The first j >= i where four equal bytes start (row[j] to row[j + 3]), or rowLen when none does. Eight
// starts are tried at once: a zero byte of (a ^ b) | (b ^ c) | (c ^ d), the words at j, j + 1, j + 2 and
// j + 3, marks one, and the lowest marked byte of the zero-byte test is always a true one.
int NextRunOfFour(const uint8_t* row, int i, int rowLen) {
    int j = i;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kOnes = 0x0101010101010101ull;
        constexpr uint64_t kHighs = 0x8080808080808080ull;
        const auto word = [row](int at) {
            uint64_t w;
            std::memcpy(&w, row + at, sizeof(w));
            return w;
        };
        for (; j + 3 + 8 <= rowLen; j += 8) {
            const uint64_t a = word(j), b = word(j + 1), c = word(j + 2), d = word(j + 3);
            const uint64_t x = (a ^ b) | (b ^ c) | (c ^ d);
            const uint64_t zero = (x - kOnes) & ~x & kHighs;
            if (zero != 0) {
                return j + std::countr_zero(zero) / 8;
            }
        }
    }
    for (; j + 3 < rowLen; ++j) {
        if (row[j] == row[j + 1] && row[j + 1] == row[j + 2] && row[j + 2] == row[j + 3]) {
            return j;
        }
    }
    return rowLen;
}

// PackBits over one row: a run of 4 to 128 equal bytes takes 2 bytes, literal bytes one more per 128; the
// literal bytes after the row's last run are not counted.
int64_t RowRLESize(const uint8_t* row, int rowLen) {
    int64_t size = 0;
    int pending = 0;  // start of the literal bytes not yet counted
    int i = 0;
    while (i < rowLen) {
        const int run = NextRunOfFour(row, i, rowLen);
        for (; run - pending > 128; pending += 128) {
            size += 129;
        }
        if (run == rowLen) {
            break;
        }
        if (run > pending) {
            size += (run - pending) + 1;
        }
        int length = 4;
        while (length < 128 && run + length < rowLen && row[run + length] == row[run]) {
            ++length;
        }
        size += 2;
        i = run + length;
        pending = i;
    }
    return size;
}

}  // namespace

int64_t CalcRLESize(const TIEBitmap& ABitmap) {
    const int rowLen = ABitmap.RowLen();
    int64_t total = 0;
    for (int y = 0; y < ABitmap.Height(); y += 16) {
        total += RowRLESize(ABitmap.Scanline(y), rowLen);
    }
    return total * 16;
}

void WriteTIEBitmap(TStream& AStream, const TIEBitmap* AValue, int32_t AFileType) {
    TObjectStorageWriter writer(AStream);
    if (AValue == nullptr || AValue->IsEmpty()) {
        writer.WriteInteger(AFileType);
        writer.WriteInteger(0);
        return;
    }
    QElapsedTimer lap;
    lap.start();
    const int64_t rawSize = CalcRAWSize(*AValue);
    // The field's size is an int32: a dump that would not fit is never chosen and never written.
    const bool rawFits = rawSize <= std::numeric_limits<int32_t>::max();
    if (AFileType == ftDetect) {
        // A dump of up to 4 MiB is chosen whatever PackBits would save: the estimate is made only above.
        if (rawFits && rawSize <= kRawLimit) {
            AFileType = ftRawBitmap;
        } else {
            const int64_t estimate = CalcRLESize(*AValue);
            WriteLogFmt(QStringLiteral("CalcRLESize()=%d Lap=%d"), {estimate, qint64(lap.elapsed())}, 0);
            AFileType = rawFits && rawSize - estimate < kRawLimit ? ftRawBitmap : ftTIFF;
        }
    }
    int64_t fileSize;
    if (AFileType == ftRawBitmap) {
        if (!rawFits) {
            throw EWriteError(QStringLiteral("Imagen demasiado grande para guardarla sin comprimir"));
        }
        writer.WriteInteger(ftRawBitmap);
        writer.WriteInteger(int32_t(rawSize));
        if (auto* fragments = dynamic_cast<TFragmentMemoryStream*>(&AStream)) {
            // The record's fields after the picture are a few bytes.
            fragments->Reserve(fragments->Position() + rawSize + 64);
        }
        SaveRAWToStream(*AValue, AStream);
        fileSize = rawSize;
    } else {
        writer.WriteInteger(AFileType);
        writer.WriteInteger(0);
        const int64_t start = AStream.Position();
        TImageEnIO io(const_cast<TIEBitmap*>(AValue));
        if (OutputProfile != nullptr && OutputProfile == WorkingProfile) {
            io.Params().EXIF_HasEXIFData = true;
            io.Params().EXIF_ColorSpace = 1;
        }
        io.NativePixelFormat = true;
        if (AFileType == ftTIFF) {
            io.Params().TIFF_Compression = ioTIFF_PACKBITS;
        } else if (AFileType == ftPNG) {
            io.Params().PNG_Compression = 9;
        }
        io.SaveToStream(AStream, AFileType);
        fileSize = AStream.Position() - start;
        if (fileSize > std::numeric_limits<int32_t>::max()) {
            throw EWriteError(QStringLiteral("Imagen demasiado grande para guardarla"));
        }
        AStream.SetPosition(start - 4);
        writer.WriteInteger(int32_t(fileSize));
        AStream.SetPosition(start + fileSize);
    }
    WriteLogFmt(QStringLiteral("TObjectStorageWriter.WriteTIEBitmap() FileSize=%d Lap=%d"),
                {fileSize, qint64(lap.elapsed())}, 0);
}

void ReadTIEBitmap(TStream& AStream, TIEBitmap& Value) {
    TObjectStorageReader reader(AStream);
    int32_t fileType = reader.ReadInteger();
    const int32_t size = reader.ReadInteger();
    if (size == 0) {
        Value.FreeImage();
        return;
    }
    const int64_t start = AStream.Position();
    if (size < 0 || size > AStream.Size() - start) {
        throw EReadError(QStringLiteral("Stream read error"));
    }
    ObjectStorageTypes::TSubStream window(AStream, size);
    LoadBitmapFromStream(Value, window, OutputProfile, fileType);
    AStream.SetPosition(start + size);
}

}  // namespace brv
