// Layout (integers signed 32-bit little-endian): 0 8 "PAT9$479", 8 4 version (1; not checked), 12 4 DpiX,
// 16 4 DpiY, 20 4 image type, 24 4 payload size, 28 the payload.
#include "catalog/UserFileTypes.patt.h"

#include <algorithm>
#include <cstring>

#include "platform/imagepack/IEFileFormats.h"
#include "platform/imagepack/IEIO.h"

namespace brv {

namespace {
// Nine bytes with the terminating zero, of which only the first 8 are compared and written.
constexpr char kSignature[] = "PAT9$479";
}

namespace UserFileTypespatt {

// FPosition is taken before the check, which also refuses a negative size, so a bad size field in
// a container ends here with EReadError.
TSubStream::TSubStream(TStream& AStream, int64_t ASize)
    : FStream(AStream), FPosition(AStream.Position()), FSize(ASize) {
    CheckStreamRemaining(AStream, ASize);
}

// The window keeps no position of its own but uses that of the stream, so moving the stream
// elsewhere between two reads also moves the window. With the window at 28, size 100, and the
// stream at 120, a request for 50 bytes yields at most 8.
int64_t TSubStream::Read(void* ABuffer, int64_t ACount) {
    // Reads stop at the window's end.
    const int64_t left = FPosition + FSize - FStream.Position();
    return FStream.Read(ABuffer, std::clamp<int64_t>(ACount, 0, std::max<int64_t>(left, 0)));
}

int64_t TSubStream::Write(const void*, int64_t) {
    return 0;
}

// Works in stream offsets and returns a window offset. For a window at 28 of size 100, seeking to
// 10 from the beginning puts the stream at 38 and returns 10; seeking to 500 is clamped to 128 and
// returns 100.
int64_t TSubStream::Seek(int64_t AOffset, TSeekOrigin AOrigin) {
    int64_t target = FPosition + AOffset;
    if (AOrigin == TSeekOrigin::soCurrent) {
        target = FStream.Position() + AOffset;
    } else if (AOrigin == TSeekOrigin::soEnd) {
        target = FPosition + FSize;
    }
    target = std::clamp(target, FPosition, FPosition + FSize);
    return FStream.Seek(target, TSeekOrigin::soBeginning) - FPosition;
}

void TSubStream::SetSize(int64_t ANewSize) {
    if (ANewSize != FSize) {
        throw EStreamError(QStringLiteral("SubStream could not be change on size"));
    }
}

}  // namespace UserFileTypespatt

void ReadPattImageStream(TStream& AStream, TIEBitmap& ABitmap, TIOParams& AParams, bool APreview) {
    char head[8] = {};
    if (AStream.Read(head, 8) != 8 || std::memcmp(head, kSignature, 8) != 0) {
        throw EUserFileTypeError(QStringLiteral("Invalid stream format"));
    }
    ReadInt32(AStream);  // the version is not checked
    const int32_t dpiX = ReadInt32(AStream);
    const int32_t dpiY = ReadInt32(AStream);
    const int32_t type = ReadInt32(AStream);
    const int32_t size = ReadInt32(AStream);
    UserFileTypespatt::TSubStream window(AStream, size);
    window.SetPosition(0);
    ReadEmbeddedPicture(window, type, ABitmap, AParams, APreview);
    // Set after the payload is read, because AParams by then carries the embedded picture's own
    // file type and resolution, which the container's values must replace.
    AParams.FileType = ioPATT;
    AParams.DpiX = dpiX;
    AParams.DpiY = dpiY;
}

void WritePattImageStream(TStream& AStream, const TIEBitmap& ABitmap, const TIOParams& AParams) {
    const int32_t type = ABitmap.HasAlphaChannel() ? ioTIFF : ioJPEG;
    // The picture is encoded into memory first since its size goes ahead of it in the header. An
    // exception during encoding therefore leaves AStream without a partial container.
    TMemoryStream encoded;
    TImageEnIO io(const_cast<TIEBitmap*>(&ABitmap));
    io.Params() = AParams;
    io.SaveToStream(encoded, type);
    AStream.WriteBuffer(kSignature, 8);
    WriteInt32(AStream, 1);
    WriteInt32(AStream, AParams.DpiX);
    WriteInt32(AStream, AParams.DpiY);
    WriteInt32(AStream, type);
    WriteInt32(AStream, int32_t(encoded.Size()));
    AStream.WriteBuffer(encoded.Memory(), encoded.Size());
}

void RegisterPattFileType() {
    TIEFileFormatInfo info;
    info.FileType = ioPATT;
    info.FullName = QStringLiteral("Pattern");
    info.Extensions = {QStringLiteral("patt")};
    info.TryBytes = [](const uint8_t* AData, size_t ASize) {
        return SignatureMatches(AData, ASize, kSignature);
    };
    info.ReadFunction = [](TStream& AStream, TIEBitmap& ABitmap, TIOParams& AParams,
                           const TIEReadOptions& AOptions) {
        ReadPattImageStream(AStream, ABitmap, AParams, AOptions.ParamsOnly);
    };
    info.WriteFunction = WritePattImageStream;
    IEFileFormatAdd(info);
}

}  // namespace brv
