// Mask container layout (all integers signed 32-bit little-endian, a rectangle is Left, Top, Right, Bottom):
//
//   0  8  ".mask@QZ"
//   8  4  version
//   version 1: ImageCount, Flags                       (Flags read as 0; size from the first picture)
//   version 2: ImageCount, Flags, Left, Top, right margin, bottom margin of the photo window
//   version 3: Width, Height, Flags, FrameRect, BoundsRect, ImageCount
//   version 4: Width, Height, Flags, FrameRect, BoundsRect, BitmapMargins, ImageCount   (76 bytes)
//   then ImageCount records: int32 image type (8, PNG, when we write), int32 size, the payload.
// With two records the colour image comes first, the grey shape second.
#include "catalog/UserFileTypes.mask.Types.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

#include "ipp/ImagePackRoutes.h"
#include "platform/imagepack/IEFileFormats.h"
#include "platform/imagepack/IEIO.h"
#include "platform/imagepack/IEJpeg.h"

namespace brv {

namespace {

const QString kInvalidStreamFormat = QStringLiteral("Invalid stream format");

TRect ReadRect(TStream& AStream) {
    TRect r;
    r.Left = ReadInt32(AStream);
    r.Top = ReadInt32(AStream);
    r.Right = ReadInt32(AStream);
    r.Bottom = ReadInt32(AStream);
    return r;
}

void WriteRect(TStream& AStream, const TRect& ARect) {
    WriteInt32(AStream, ARect.Left);
    WriteInt32(AStream, ARect.Top);
    WriteInt32(AStream, ARect.Right);
    WriteInt32(AStream, ARect.Bottom);
}

// Gives the caller a copy of its own, or null for a null source, so SetBitmap and SetAlpha can
// also drop an image.
std::unique_ptr<TIEBitmap> CopyOf(const TIEBitmap* ASource) {
    if (ASource == nullptr) {
        return nullptr;
    }
    auto copy = std::make_unique<TIEBitmap>();
    copy->Assign(*ASource);
    return copy;
}

// Reads a record's type and size and checks the size against the bytes that remain.
void ReadRecordHeader(TStream& AStream, int32_t& AType, int32_t& ASize) {
    AType = ReadInt32(AStream);
    ASize = ReadInt32(AStream);
    CheckStreamRemaining(AStream, ASize);
}

void SkipRecord(TStream& AStream) {
    int32_t type = 0;
    int32_t size = 0;
    ReadRecordHeader(AStream, type, size);
    AStream.Seek(size, TSeekOrigin::soCurrent);
}

// The PNG's size is known only after it is written, so a 0 holds its place and is overwritten
// afterwards. In a mask written at position 0, sizeAt is 80 for the first record; a PNG of 500
// bytes ends at 584, and 584 - 80 - 4 gives 500.
void WriteRecord(TStream& AStream, const TIEBitmap& ABitmap) {
    WriteInt32(AStream, ioPNG);
    const int64_t sizeAt = AStream.Position();
    WriteInt32(AStream, 0);
    TImageEnIO io(const_cast<TIEBitmap*>(&ABitmap));
    io.Params().PNG_Filter = ioPNG_FILTER_PAETH;
    io.Params().PNG_Compression = 9;
    io.Params().BitsPerSample = ABitmap.PixelFormat() == ie48RGB ? 16 : 8;
    io.Params().SamplesPerPixel = ABitmap.ChannelCount();
    io.SaveToStream(AStream, ioPNG);
    const int64_t end = AStream.Position();
    AStream.SetPosition(sizeAt);
    WriteInt32(AStream, int32_t(end - sizeAt - 4));
    AStream.SetPosition(end);
}

// a - b, held to the 32-bit range: the rectangles of a damaged file may lie anywhere.
int SaturatedDifference(int a, int b) {
    // Widening to 64 bits keeps the subtraction itself from overflowing: 2000000000 -
    // (-2000000000) is 4000000000 and is held to 2147483647.
    return static_cast<int>(std::clamp<int64_t>(int64_t(a) - b, INT32_MIN, INT32_MAX));
}

// Margin form of a rectangle inside a Width x Height image: (left, top, right margin, bottom margin).
TRect ToMargins(const TRect& ARect, int AWidth, int AHeight) {
    return {ARect.Left, ARect.Top, SaturatedDifference(AWidth, ARect.Right),
            SaturatedDifference(AHeight, ARect.Bottom)};
}
// The same subtraction undoes ToMargins: in a width of 100, a right edge of 90 is a margin of 10,
// and 100 - 10 gives 90 again. Values that were held to the 32-bit range do not come back exactly.
TRect FromMargins(const TRect& AMargins, int AWidth, int AHeight) {
    return {AMargins.Left, AMargins.Top, SaturatedDifference(AWidth, AMargins.Right),
            SaturatedDifference(AHeight, AMargins.Bottom)};
}

// A counter-clockwise quarter turn moves the top margin to the left: (l, t, r, b) -> (t, r, b, l).
TRect TurnMargins(const TRect& m, int AAngle) {
    switch (AAngle) {
        case 90:
            return {m.Top, m.Right, m.Bottom, m.Left};
        case 180:
            return {m.Right, m.Bottom, m.Left, m.Top};
        case 270:
            return {m.Bottom, m.Left, m.Top, m.Right};
        default:
            return m;
    }
}

void TurnPlane(TIEBitmap& ABitmap, int AAngle) {
    if (AAngle == 0 || ABitmap.IsEmpty()) {
        return;
    }
    // The pixel format picks the routine. TLayerMask::Read leaves the colour image as ie24RGB and
    // the shape as ie8g, so a mask needs both.
    switch (ABitmap.PixelFormat()) {
        case ie24RGB:
        case ie1g:
            RotateBitmapFast(ABitmap, AAngle, false, TRGB{});
            break;
        case ie8g:
            RotateAlphaFast(ABitmap, AAngle, false, 0);
            break;
        default:
            break;
    }
}

// Decodes the mask, moves its pictures and rectangles, and writes it anew in version 4. The
// rectangles are carried as margins, because a margin moves with its edge. A 200 x 100 mask with
// frame (10, 20, 190, 70) has margins (10, 20, 10, 30); a turn by 90 makes them (20, 10, 30, 10),
// and in the new size of 100 x 200 the frame is (20, 10, 70, 190).
void TransformMask(std::unique_ptr<TMemoryStream>& AStream, int AAngle, bool AHMirror, bool AVMirror) {
    TLayerMask mask;
    mask.Read(*AStream);
    TRect frame = ToMargins(mask.FrameRect(), mask.Width(), mask.Height());
    TRect bounds = ToMargins(mask.BoundsRect(), mask.Width(), mask.Height());
    TIEBitmap* images[] = {mask.Bitmap(), mask.Alpha()};
    if (AHMirror) {
        std::swap(frame.Left, frame.Right);
        std::swap(bounds.Left, bounds.Right);
        for (TIEBitmap* image : images) {
            if (image != nullptr) {
                image->Flip(fdHorizontal);
            }
        }
    }
    if (AVMirror) {
        std::swap(frame.Top, frame.Bottom);
        std::swap(bounds.Top, bounds.Bottom);
        for (TIEBitmap* image : images) {
            if (image != nullptr) {
                image->Flip(fdVertical);
            }
        }
    }
    frame = TurnMargins(frame, AAngle);
    bounds = TurnMargins(bounds, AAngle);
    if (TIEBitmap* bitmap = mask.Bitmap()) {
        // The alpha channel is taken off and turned as a plane of its own, because TurnPlane
        // chooses its routine by the format of the one bitmap it is given.
        std::unique_ptr<TIEBitmap> alpha = bitmap->DetachAlphaChannel();
        if (alpha) {
            TurnPlane(*alpha, AAngle);
        }
        TurnPlane(*bitmap, AAngle);
        bitmap->ReplaceAlphaChannel(std::move(alpha));
    }
    if (TIEBitmap* alpha = mask.Alpha()) {
        TurnPlane(*alpha, AAngle);
    }
    // Width and height must be swapped before FromMargins runs, since the right and bottom edges
    // are measured from the turned size.
    if (AAngle % 180 == 90) {
        const int width = mask.Width();
        mask.SetWidth(mask.Height());
        mask.SetHeight(width);
    }
    mask.SetFrameRect(FromMargins(frame, mask.Width(), mask.Height()));
    mask.SetBoundsRect(FromMargins(bounds, mask.Width(), mask.Height()));
    auto result = std::make_unique<TMemoryStream>();
    mask.Write(*result);
    // The stream is replaced only now, so an exception before this leaves the caller's stream
    // object in place.
    AStream = std::move(result);
}

// The pixel size of JPEG data; 0 x 0 when its header does not read.
TSize JpegDataSize(const QByteArray& AData) {
    TJpegDecoder decoder;
    int width = 0;
    int height = 0;
    int channels = 0;
    int colour = 0;
    int sampling = 0;
    int quality = 0;
    if (decoder.InitDecoder() != 0 ||
        decoder.AttachData(reinterpret_cast<const uint8_t*>(AData.constData()), size_t(AData.size())) != 0 ||
        decoder.QueryHeader(&width, &height, &channels, &colour, &sampling, &quality) != 0) {
        return {};
    }
    return {width, height};
}

void TransformPicture(std::unique_ptr<TMemoryStream>& AStream, int32_t AFileType, int AAngle, bool AHMirror,
                      bool AVMirror);

// A JPEG turned and flipped without decoding where its size allows: a lossless turn or flip drops the partial
// blocks at the right and bottom edges, so a picture whose size is not a whole number of blocks is decoded,
// transformed and encoded again instead, keeping every pixel.
void TransformJpeg(std::unique_ptr<TMemoryStream>& AStream, int AAngle, bool AHMirror, bool AVMirror) {
    const QByteArray original = AStream->ReadBytes(AStream->Size());
    const TSize size = JpegDataSize(original);
    const bool quarter = AAngle == 90 || AAngle == 270;
    // A 640 x 480 picture must come out as 480 x 640 after a quarter turn, and with its size
    // unchanged after a half turn or a flip.
    const TSize expected = quarter ? TSize(size.cy, size.cx) : size;
    QByteArray data = original;
    switch (AAngle) {
        case 90:
            data = JpegLosslessTransform(data, jtRotate90);
            break;
        case 180:
            data = JpegLosslessTransform(data, jtRotate180);
            break;
        case 270:
            data = JpegLosslessTransform(data, jtRotate270);
            break;
        default:
            // An angle that is not a quarter turn cannot be turned losslessly; the picture stays unturned.
            break;
    }
    if (AHMirror) {
        data = JpegLosslessTransform(data, jtFlipHorizontal);
    }
    if (AVMirror) {
        data = JpegLosslessTransform(data, jtFlipVertical);
    }
    // The size tells whether the lossless steps dropped partial blocks. A result whose header does
    // not read measures 0 x 0, which differs from a real size, and takes the same way out.
    if (JpegDataSize(data) != expected) {
        // TransformPicture lets go of the stream it is given, so it gets a copy; AStream keeps the
        // original until the new picture is there.
        auto source = std::make_unique<TMemoryStream>();
        source->WriteBytes(original);
        source->SetPosition(0);
        TransformPicture(source, ioJPEG, AAngle, AHMirror, AVMirror);
        AStream = std::move(source);
        return;
    }
    auto result = std::make_unique<TMemoryStream>();
    result->WriteBytes(data);
    AStream = std::move(result);
}

// Decodes the picture, turns and flips the pixels, and encodes them again in the same format. The
// stream passed in is released as soon as it is decoded, and AStream is null until the result is
// stored.
void TransformPicture(std::unique_ptr<TMemoryStream>& AStream, int32_t AFileType, int AAngle, bool AHMirror,
                      bool AVMirror) {
    TIEBitmap bitmap;
    TImageEnIO io(&bitmap);
    io.NativePixelFormat = true;
    if (!io.LoadFromStreamFormat(*AStream, AFileType)) {
        throw EIEImageError(io.LastError());
    }
    AStream.reset();
    if (AAngle != 0) {
        std::unique_ptr<TIEBitmap> alpha = bitmap.DetachAlphaChannel();
        if (alpha) {
            RotateBitmapPlain(*alpha, AAngle, 0);
        }
        RotateBitmapPlain(bitmap, AAngle, RGBToColor(0, 0, 0));
        bitmap.ReplaceAlphaChannel(std::move(alpha));
    }
    if (AHMirror) {
        bitmap.Flip(fdHorizontal);
    }
    if (AVMirror) {
        bitmap.Flip(fdVertical);
    }
    // For an 8-bit grey TIFF, compression and photometric interpretation are set outright rather
    // than taken from the loaded file, so that 0 is written as black.
    if (AFileType == ioTIFF && bitmap.PixelFormat() == ie8g) {
        io.Params().TIFF_Compression = ioTIFF_UNCOMPRESSED;
        io.Params().TIFF_PhotometInterpret = ioTIFF_BLACKISZERO;
    }
    // A quarter turn swaps the sides, while the parameters still hold the size from loading.
    io.Params().Width = bitmap.Width();
    io.Params().Height = bitmap.Height();
    auto result = std::make_unique<TMemoryStream>();
    io.SaveToStream(*result, AFileType);
    AStream = std::move(result);
}

}  // namespace

// In C++ the remainder keeps the sign of the dividend: -90 % 360 is -90 and becomes 270, while 450
// becomes 90. The result is 0 to 359, which the comparisons with 90, 180 and 270 rely on.
int NormaliseAngle(int AAngle) {
    const int angle = AAngle % 360;
    return angle < 0 ? angle + 360 : angle;
}

// Compares with the bytes that remain instead of adding to the position, so a huge count cannot
// overflow. At position 90 of a stream of 100 bytes, 10 passes and 11 raises; a negative count
// raises too.
void CheckStreamRemaining(TStream& AStream, int64_t ACount) {
    const int64_t position = AStream.Position();
    if (ACount < 0 || ACount > AStream.Size() - position) {
        throw EReadError(QStringLiteral("Datos truncados o dañados: se esperaban %1 bytes en la posición %2")
                             .arg(ACount)
                             .arg(position));
    }
}

int32_t ReadInt32(TStream& AStream) {
    return qFromLittleEndian(AStream.ReadValue<int32_t>());
}

void WriteInt32(TStream& AStream, int32_t AValue) {
    AStream.WriteValue(qToLittleEndian(AValue));
}

namespace UserFileTypesmaskTypes {

// The window begins at the stream's position at this moment and reads through the stream itself,
// moving its position as it goes, so code that reads on afterwards must set its own position.
TSubStream::TSubStream(TStream& AStream, int64_t ASize, bool AScramble)
    : FStream(AStream), FStreamPosition(AStream.Position()), FSize(ASize), FScramble(AScramble) {
    CheckStreamRemaining(AStream, ASize);
}

// Serves the window from one cached block, loading another when FPosition leaves it. If BufferSize
// were 1000, a window starting at 28 and read at 2500 would give a = 500, blockStart = 2000 and b
// = 2028. A request across blocks takes several turns, and the count returned falls short of the
// request only at the window's end.
int64_t TSubStream::Read(void* ABuffer, int64_t ACount) {
    auto* out = static_cast<char*>(ABuffer);
    int64_t copied = 0;
    while (ACount > 0 && FPosition < FSize) {
        const int64_t a = FPosition % BufferSize;
        const int64_t blockStart = FPosition - a;  // offset of the block in the window
        const int64_t b = FStreamPosition + blockStart;
        if (FBufferPosition != b) {
            // The block is read whole or not at all: a short underlying stream is an error, never garbage.
            FBufferPosition = -1;
            const int64_t length = std::min<int64_t>(BufferSize, FSize - blockStart);
            FBuffer.resize(qsizetype(length));
            FStream.SetPosition(b);
            FStream.ReadBuffer(FBuffer.data(), length);
            if (FScramble) {
                for (int64_t i = 0; i < length; ++i) {
                    // The key byte is the offset in the window modulo 256, so offset 300 uses 44.
                    // Counting from the window's start lets a block be decoded on its own after a
                    // seek.
                    FBuffer[qsizetype(i)] = char(uint8_t(FBuffer[qsizetype(i)]) ^ uint8_t(blockStart + i));
                }
            }
            FBufferPosition = b;
        }
        // The last block may be short. FPosition < FSize means that at least one byte is left in
        // it, so the loop always advances.
        const int64_t n = std::min<int64_t>(ACount, FBuffer.size() - a);
        std::memcpy(out + copied, FBuffer.constData() + a, size_t(n));
        copied += n;
        ACount -= n;
        FPosition += n;
    }
    return copied;
}

int64_t TSubStream::Write(const void*, int64_t) {
    return 0;
}

int64_t TSubStream::Seek(int64_t AOffset, TSeekOrigin AOrigin) {
    int64_t position = AOffset;
    if (AOrigin == TSeekOrigin::soCurrent) {
        position = FPosition + AOffset;
    } else if (AOrigin == TSeekOrigin::soEnd) {
        position = FSize - AOffset;
    }
    FPosition = std::clamp<int64_t>(position, 0, FSize);
    return FPosition;
}

void TSubStream::SetSize(int64_t ANewSize) {
    if (ANewSize != FSize) {
        throw EStreamError(QStringLiteral("SubStream could not be change on size"));
    }
}

}  // namespace UserFileTypesmaskTypes

// The parameters are worked on in io's own set and copied back only on success, so a failed read
// leaves AParams as the caller passed it.
void ReadEmbeddedPicture(TStream& AWindow, int32_t AType, TIEBitmap& ABitmap, TIOParams& AParams,
                         bool APreview) {
    TImageEnIO io(&ABitmap);
    io.Params() = AParams;
    io.NativePixelFormat = true;
    const bool done =
        APreview ? io.ParamsFromStreamFormat(AWindow, AType) : io.LoadFromStreamFormat(AWindow, AType);
    if (!done) {
        throw EIEImageError(io.LastError());
    }
    AParams = io.Params();
}

bool SignatureMatches(const uint8_t* AData, size_t ASize, const char* ASignature) {
    return ASize >= 8 && std::memcmp(AData, ASignature, 8) == 0;
}

void ReadImageRecord(TStream& AStream, TIEBitmap& ABitmap, TIOParams& AParams, bool APreview) {
    int32_t type = 0;
    int32_t size = 0;
    ReadRecordHeader(AStream, type, size);
    // The end is fixed before decoding, because a decoder may stop short of the payload's last
    // byte and a preview need not read it all; setting the position there puts the stream at the
    // next record.
    const int64_t end = AStream.Position() + size;
    {
        UserFileTypesmaskTypes::TSubStream window(AStream, size);
        AParams.ImageCount = 0;
        ReadEmbeddedPicture(window, type, ABitmap, AParams, APreview);
    }
    AStream.SetPosition(end);
}

TLayerMask::~TLayerMask() = default;

void TLayerMask::SetBitmap(const TIEBitmap* AValue) {
    FBitmap = CopyOf(AValue);
}

void TLayerMask::SetAlpha(const TIEBitmap* AValue) {
    FAlpha = CopyOf(AValue);
}

void TLayerMask::Clear() {
    FFileVersion = 0;
    FWidth = 0;
    FHeight = 0;
    FFlags = 0;
    FFrameRect = TRect();
    FBoundsRect = TRect();
    FBitmapMargins = TRect();
    FImageCount = 0;
    FBitmap.reset();
    FAlpha.reset();
}

bool TLayerMask::ReadHeader(TStream& AStream) {
    char head[8] = {};
    if (AStream.Read(head, 8) != 8) {
        return false;
    }
    return std::memcmp(head, Signature, 8) == 0;
}

bool TLayerMask::TryStream(TStream& AStream) {
    const int64_t position = AStream.Position();
    const bool result = ReadHeader(AStream);
    AStream.SetPosition(position);
    return result;
}

void TLayerMask::ReadParams(TStream& AStream) {
    Clear();
    if (!ReadHeader(AStream)) {
        throw EUserFileTypeError(kInvalidStreamFormat);
    }
    const int version = ReadInt32(AStream);
    switch (version) {
        case 1:
        case 2: {
            FImageCount = ReadInt32(AStream);
            ReadInt32(AStream);  // the flags of these versions carry nothing
            TRect stored;
            if (version == 2) {
                stored = ReadRect(AStream);
            }
            // A record takes at least 8 bytes, its type and its size, so a count of 2 needs 16. A
            // count that the stream cannot hold is refused before any picture is read; a negative
            // one counts as none.
            CheckStreamRemaining(AStream, int64_t(std::max(FImageCount, 0)) * 8);
            if (FImageCount >= 1) {
                // The size is the first picture's; the stream returns to the record.
                const int64_t record = AStream.Position();
                TIOParams params;
                TIEBitmap none;
                ReadImageRecord(AStream, none, params, true);
                AStream.SetPosition(record);
                FWidth = params.Width;
                FHeight = params.Height;
            }
            // Version 2 stores margins, so a window of (10, 20, 30, 40) in a 200 x 100 picture
            // gives the frame (10, 20, 170, 60). Version 1 stores none and takes the whole
            // picture.
            FFrameRect = version == 1 ? TRect(0, 0, FWidth, FHeight) : FromMargins(stored, FWidth, FHeight);
            FBoundsRect = TRect(0, 0, FWidth, FHeight);
            break;
        }
        case 3:
        case 4:
            FWidth = ReadInt32(AStream);
            FHeight = ReadInt32(AStream);
            FFlags = ReadInt32(AStream);
            FFrameRect = ReadRect(AStream);
            FBoundsRect = ReadRect(AStream);
            if (version == 4) {
                FBitmapMargins = ReadRect(AStream);
            }
            FImageCount = ReadInt32(AStream);
            CheckStreamRemaining(AStream, int64_t(std::max(FImageCount, 0)) * 8);
            break;
        default:
            // An unknown version: the header stays cleared and no image is read.
            return;
    }
    FFileVersion = version;
}

void TLayerMask::Read(TStream& AStream) {
    ReadParams(AStream);
    FBitmap.reset();
    FAlpha.reset();
    if (FImageCount >= 1) {
        auto bitmap = std::make_unique<TIEBitmap>();
        TIOParams params;
        ReadImageRecord(AStream, *bitmap, params, false);
        bitmap->SetPixelFormat(ie24RGB);
        FBitmap = std::move(bitmap);
    }
    if (FImageCount >= 2) {
        auto alpha = std::make_unique<TIEBitmap>();
        TIOParams params;
        ReadImageRecord(AStream, *alpha, params, false);
        alpha->RemoveAlphaChannel();
        alpha->SetPixelFormat(ie8g);
        FAlpha = std::move(alpha);
    }
    if (FBitmap && !FAlpha && !FBitmap->HasAlphaChannel()) {
        // A single picture without transparency is a pure shape.
        FAlpha = std::move(FBitmap);
    }
    // A picture moved over from FBitmap is still ie24RGB and becomes 8-bit grey here.
    if (FAlpha) {
        FAlpha->SetPixelFormat(ie8g);
    }
}

void TLayerMask::Write(TStream& AStream) {
    // The count comes from the images held now, not from the file read earlier, and the colour
    // image is written first because Read tells the two apart by their order.
    FImageCount = (FBitmap ? 1 : 0) + (FAlpha ? 1 : 0);
    AStream.WriteBuffer(Signature, 8);
    WriteInt32(AStream, 4);
    WriteInt32(AStream, FWidth);
    WriteInt32(AStream, FHeight);
    WriteInt32(AStream, FFlags);
    WriteRect(AStream, FFrameRect);
    WriteRect(AStream, FBoundsRect);
    WriteRect(AStream, FBitmapMargins);
    WriteInt32(AStream, FImageCount);
    if (FBitmap) {
        WriteRecord(AStream, *FBitmap);
    }
    if (FAlpha) {
        WriteRecord(AStream, *FAlpha);
    }
    FFileVersion = 4;
}

void TLayerMask::ReadImageStream(TStream& AStream, TIEBitmap& ABitmap, TIOParams& AParams, bool APreview,
                                 int AImageIndex) {
    AParams.ResetInfo();
    // Index 0 and index 1 both mean the first record; when the picture itself is wanted, index 2
    // skips that record and reads the shape.
    const int index = AImageIndex == 0 ? 1 : AImageIndex;
    if (!TryStream(AStream)) {
        throw EUserFileTypeError(kInvalidStreamFormat);
    }
    TLayerMask scratch;
    scratch.ReadParams(AStream);
    if (!APreview && index > 1) {
        SkipRecord(AStream);
    }
    ReadImageRecord(AStream, ABitmap, AParams, APreview);
    AParams.FileType = ioMASK;
    AParams.ImageCount = scratch.ImageCount();
}

void TransformImageStream(std::unique_ptr<TMemoryStream>& AStream, int ARotation, bool AHMirror,
                          bool AVMirror) {
    // With nothing to do the stream keeps its contents and its position; otherwise it ends up at
    // 0.
    if (ARotation == 0 && !AHMirror && !AVMirror) {
        return;
    }
    const int angle = NormaliseAngle(ARotation);
    AStream->SetPosition(0);
    // Masks and JPEG have ways of their own; any other format is decoded and encoded by
    // TransformPicture, which raises EIEImageError when the data does not load.
    const int32_t fileType = FindStreamFormat(*AStream);
    if (fileType == ioMASK) {
        TransformMask(AStream, angle, AHMirror, AVMirror);
    } else if (fileType == ioJPEG) {
        TransformJpeg(AStream, angle, AHMirror, AVMirror);
    } else {
        TransformPicture(AStream, fileType, angle, AHMirror, AVMirror);
    }
    AStream->SetPosition(0);
}

void RegisterMaskFileType() {
    TIEFileFormatInfo info;
    info.FileType = ioMASK;
    info.FullName = QStringLiteral("Quorvel Mask");
    info.Extensions = {QStringLiteral("mask")};
    info.TryBytes = [](const uint8_t* AData, size_t ASize) {
        return SignatureMatches(AData, ASize, TLayerMask::Signature);
    };
    info.ReadFunction = [](TStream& AStream, TIEBitmap& ABitmap, TIOParams& AParams,
                           const TIEReadOptions& AOptions) {
        TLayerMask::ReadImageStream(AStream, ABitmap, AParams, AOptions.ParamsOnly);
    };
    IEFileFormatAdd(info);
}

}  // namespace brv
