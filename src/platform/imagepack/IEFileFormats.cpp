/*
 * Keeps the process-wide table of picture formats and the helpers that the codecs share. A lookup
 * walks the table in order, by type, extension or first bytes, and the first entry that fits wins,
 * so the order of registration matters. Lookups take the registry's lock shared and changes take
 * it exclusively; the pixel limit is a separate atomic. The helpers in iecodec cover raising
 * errors, byte order, memory input and output, and bringing bitmaps into a layout that a writer
 * accepts.
 */
#include "platform/imagepack/IEFileFormats.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "platform/imagepack/IECodecs.h"

namespace brv {

namespace {

// Lock guards Formats. The constructor fills the table without it, because it runs while the
// static in Registry() is being initialised, when no other thread can reach the object yet.
struct TRegistry {
    std::shared_mutex Lock;
    std::vector<TIEFileFormatInfo> Formats;

    TRegistry() {
        using namespace iecodec;
        // RAW before TIFF: most camera files are TIFF structures and are told apart by their tags.
        auto add = [this](int32_t type, const char* name, QStringList extensions, auto tryBytes, auto read,
                          auto write) {
            TIEFileFormatInfo info;
            info.FileType = type;
            info.FullName = QString::fromLatin1(name);
            info.Extensions = std::move(extensions);
            info.TryBytes = tryBytes;
            info.ReadFunction = read;
            // A nullptr writer, as for camera RAW, leaves WriteFunction empty, so callers must
            // test it before calling.
            if constexpr (!std::is_same_v<decltype(write), std::nullptr_t>) {
                info.WriteFunction = write;
            }
            Formats.push_back(std::move(info));
        };
        add(ioJPEG, "JPEG Bitmap", {"jpg", "jpeg", "jpe", "jif"}, TryJpeg, ReadJpeg, WriteJpeg);
        add(ioPNG, "Portable Network Graphics", {"png"}, TryPng, ReadPng, WritePng);
        add(ioRAW, "Camera RAW",
            {"dng", "crw", "cr2", "cr3", "nef", "nrw", "arw", "srf", "sr2", "orf", "rw2",
             "raf", "pef", "srw", "mrw", "x3f", "kdc", "dcr", "3fr", "erf", "mef", "mos"},
            TryRaw, ReadRaw, nullptr);
        add(ioTIFF, "TIFF Bitmap", {"tif", "tiff", "fax", "g3n", "g3f"}, TryTiff, ReadTiff, WriteTiff);
        add(ioGIF, "CompuServe Bitmap", {"gif"}, TryGif, ReadGif, WriteGif);
        add(ioBMP, "Windows Bitmap", {"bmp", "dib", "rle"}, TryBmp, ReadBmp, WriteBmp);
        add(ioWEBP, "Google WebP", {"webp"}, TryWebP, ReadWebP, WriteWebP);
        add(ioJP2, "JPEG2000", {"jp2"}, TryJp2, ReadJp2, WriteJp2);
        add(ioJ2K, "JPEG2000 Code Stream", {"j2k", "jpc", "j2c"}, TryJ2k, ReadJ2k, WriteJ2k);
        add(ioPSD, "Photoshop PSD", {"psd", "psb"}, TryPsd, ReadPsd, WritePsd);
    }
};

// Building the table on the first call lets units register formats from their own static
// initialisers, whatever order those run in. The language makes this initialisation safe between
// threads.
TRegistry& Registry() {
    static TRegistry registry;
    return registry;
}

// 2^28 is 268,435,456 pixels, for example 16384 x 16384. A picture of exactly this size still
// passes, as IECheckImageSize rejects only larger ones.
std::atomic<int64_t> PixelLimit{int64_t(1) << 28};

}  // namespace

void IEFileFormatAdd(const TIEFileFormatInfo& info) {
    auto& registry = Registry();
    std::unique_lock lock(registry.Lock);
    auto it = std::find_if(registry.Formats.begin(), registry.Formats.end(),
                           [&](const TIEFileFormatInfo& f) { return f.FileType == info.FileType; });
    // Replacing in place keeps the entry's turn in detection; a new type goes to the end and is
    // tried last.
    if (it != registry.Formats.end()) {
        *it = info;
    } else {
        registry.Formats.push_back(info);
    }
}

void IEFileFormatRemove(int32_t fileType) {
    auto& registry = Registry();
    std::unique_lock lock(registry.Lock);
    std::erase_if(registry.Formats, [&](const TIEFileFormatInfo& f) { return f.FileType == fileType; });
}

// Returns a copy, so the result stays valid after the lock is released, even if the entry is then
// replaced or removed.
std::optional<TIEFileFormatInfo> IEFileFormatGetInfo(int32_t fileType) {
    auto& registry = Registry();
    std::shared_lock lock(registry.Lock);
    for (const auto& f : registry.Formats) {
        if (f.FileType == fileType)
            return f;
    }
    return std::nullopt;
}

std::optional<TIEFileFormatInfo> IEFileFormatGetInfoByName(const QString& fileName) {
    // Only the part after the last dot counts: "Photo.old.JPEG" gives "jpeg". Lower case is needed
    // because the registered extensions are compared exactly.
    const QString extension = QFileInfo(fileName).suffix().toLower();
    if (extension.isEmpty())
        return std::nullopt;
    auto& registry = Registry();
    std::shared_lock lock(registry.Lock);
    for (const auto& f : registry.Formats) {
        if (f.Extensions.contains(extension))
            return f;
    }
    return std::nullopt;
}

int32_t IEDetectFormat(const uint8_t* data, size_t size) {
    auto& registry = Registry();
    std::shared_lock lock(registry.Lock);
    // TryBytes runs with the shared lock held, so it must not add or remove formats: that would
    // wait for a lock its own thread holds. Entries without a detector are passed over.
    for (const auto& f : registry.Formats) {
        if (f.TryBytes && f.TryBytes(data, size))
            return f.FileType;
    }
    return ioUnknown;
}

int32_t FindStreamFormat(TStream& stream) {
    const int64_t start = stream.Position();
    QByteArray head(int(kIEDetectBytes), Qt::Uninitialized);
    // A short file fills only part of the buffer and the rest is uninitialised, so detection is
    // given the count actually read; a negative count is treated as 0.
    const int64_t got = stream.Read(head.data(), head.size());
    stream.SetPosition(start);
    return IEDetectFormat(reinterpret_cast<const uint8_t*>(head.constData()),
                          size_t(std::max<int64_t>(got, 0)));
}

int32_t FindFileFormat(const QString& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    return FindStreamFormat(file);
}

int64_t IEPixelLimit() {
    return PixelLimit.load();
}
void IESetPixelLimit(int64_t pixels) {
    PixelLimit.store(pixels);
}

void IECheckImageSize(int64_t width, int64_t height) {
    // The sides are tested before the product: with both at most INT32_MAX, width * height stays
    // below 2^62 and cannot overflow 64 bits.
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX ||
        width * height > IEPixelLimit()) {
        throw EIEImageError(QStringLiteral("Tamaño de imagen no válido: %1 x %2").arg(width).arg(height));
    }
}

TIEInput::TIEInput(TStream& stream) {
    const int64_t position = stream.Position();
    const int64_t size = stream.Size();
    const int64_t count = std::max<int64_t>(size - position, 0);
    // Here the bytes are only borrowed, so the stream's memory must neither be freed nor
    // reallocated while this object is in use. A position past the end gives a size of 0.
    if (auto* memory = dynamic_cast<TCustomMemoryStream*>(&stream)) {
        FData = static_cast<const uint8_t*>(memory->Memory()) + position;
        FSize = size_t(count);
        // Nothing is read on this path, so the position is moved by hand to where the copying path
        // ends up.
        stream.SetPosition(size);
        return;
    }
    // This limit applies only to the copy, not to memory streams, which returned above.
    if (count > INT32_MAX - 64) {
        throw EIEImageError(QStringLiteral("Archivo de imagen demasiado grande"));
    }
    FCopy.resize(qsizetype(count));
    stream.ReadBuffer(FCopy.data(), count);
    FData = reinterpret_cast<const uint8_t*>(FCopy.constData());
    FSize = size_t(count);
}

namespace iecodec {

void Fail(const QString& text) {
    throw EIEImageError(text);
}

void FailTruncated() {
    Fail(QStringLiteral("Archivo de imagen truncado"));
}

// The bitmap owns the new channel, which takes the place of any earlier one; the pointer returned
// is for filling it in and must not be deleted.
TIEBitmap* NewAlphaChannel(TIEBitmap& bitmap) {
    bitmap.ReplaceAlphaChannel(std::make_unique<TIEBitmap>(bitmap.Width(), bitmap.Height(), ie8g));
    return bitmap.AlphaChannel();
}

void PutU16(QByteArray& out, uint16_t value, bool bigEndian) {
    if (bigEndian) {
        out.append(char(value >> 8)).append(char(value));
    } else {
        out.append(char(value)).append(char(value >> 8));
    }
}

// Written as two halves in the chosen order: 0x12345678 gives 12 34 56 78 with bigEndian and 78 56
// 34 12 without.
void PutU32(QByteArray& out, uint32_t value, bool bigEndian) {
    if (bigEndian) {
        PutU16(out, uint16_t(value >> 16), true);
        PutU16(out, uint16_t(value), true);
    } else {
        PutU16(out, uint16_t(value), false);
        PutU16(out, uint16_t(value >> 16), false);
    }
}

// A source in an accepted format is used directly and must outlive this object. Otherwise a copy
// is converted, leaving the source alone. The first format listed is the target of that
// conversion, so the list must not be empty and its order matters.
TIEWritable::TIEWritable(const TIEBitmap& source, std::initializer_list<TIEPixelFormat> accepted) {
    if (std::find(accepted.begin(), accepted.end(), source.PixelFormat()) != accepted.end()) {
        FBitmap = &source;
        return;
    }
    FCopy.Allocate(source.Width(), source.Height(), source.PixelFormat());
    source.CopyRectTo(FCopy, 0, 0, 0, 0, source.Width(), source.Height());
    FCopy.SetPixelFormat(*accepted.begin());
    FBitmap = &FCopy;
}

// Reads from Data when it is set, otherwise from what has been written to Out. Near the end it
// returns less than asked: with Size 100 and Position 90, a request for 20 gives 10, and the next
// gives 0.
size_t TIEMemoryIO::Read(void* buffer, size_t count) {
    const uint8_t* source = Data ? Data : reinterpret_cast<const uint8_t*>(Out->constData());
    if (Position >= Size)
        return 0;
    const size_t n = size_t(std::min<uint64_t>(count, Size - Position));
    std::memcpy(buffer, source + Position, n);
    Position += n;
    return n;
}

bool TIEMemoryIO::Write(const void* buffer, size_t count) {
    const uint64_t end = Position + count;
    if (!Out || end > uint64_t(INT32_MAX))
        return false;
    if (end > uint64_t(Out->size()))
        Out->resize(qsizetype(end));
    std::memcpy(Out->data() + Position, buffer, count);
    Position = end;
    // Going back to patch earlier bytes must not shorten the file: with Size 100, writing 4 bytes
    // at 10 leaves Position at 14 and Size at 100.
    Size = std::max(Size, end);
    return true;
}

// ie24RGB is listed first, so formats outside the list are converted to it. Format reads from
// Source, and members are initialised in order of declaration, so Source must be declared before
// Format.
TIEChannelLayout::TIEChannelLayout(const TIEBitmap& bitmap)
    : Source(bitmap, {ie24RGB, ie8g, ieCMYK, ie48RGB}),
      Alpha(AlphaOf(bitmap)),
      Format(Source.Bitmap().PixelFormat()) {
    // The alpha channel counts as one more channel: CMYK with alpha gives 4 colour channels, 5 in
    // all. Depth is in bits per channel, not per pixel.
    ColourChannels = Format == ie8g ? 1 : Format == ieCMYK ? 4 : 3;
    Channels = ColourChannels + (Alpha ? 1 : 0);
    Depth = Format == ie48RGB ? 16 : 8;
}

// The AND of all alpha values stays 255 only if each one is 255; a single 254 clears a bit for
// good. True therefore means that the row is fully opaque, which also holds for a width of 0.
bool SplitBGRARow(const uint8_t* src, int width, uint8_t* colour, uint8_t* alpha) {
    uint8_t all = 255;
    for (int x = 0; x < width; ++x, src += 4, colour += 3) {
        colour[0] = src[0];
        colour[1] = src[1];
        colour[2] = src[2];
        alpha[x] = src[3];
        all &= src[3];
    }
    return all == 255;
}

// The reverse of SplitBGRARow; colours are copied as they are, not multiplied by alpha. dst must
// not be the same memory as colour, since each 4-byte pixel would overwrite the start of the next
// 3-byte one before it is read.
void MergeBGRARow(const uint8_t* colour, const uint8_t* alpha, int width, uint8_t* dst) {
    for (int x = 0; x < width; ++x, colour += 3, dst += 4) {
        dst[0] = colour[0];
        dst[1] = colour[1];
        dst[2] = colour[2];
        dst[3] = alpha[x];
    }
}

}  // namespace iecodec

}  // namespace brv
