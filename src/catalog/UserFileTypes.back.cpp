// Layout of the background, clip-art and map containers (integers signed 32-bit little-endian):
//   0 8 signature, 8 4 unused, 12 4 image type of the payload, 16 4 payload size, 20 the payload scrambled.
#include "catalog/UserFileTypes.back.h"

#include <cstring>

#include "platform/imagepack/IEFileFormats.h"

namespace brv {

namespace {
// Eight characters, the length that the reader compares; the closing null is not part of the
// signature.
constexpr char kBackSignature[] = ".back@QZ";
}

void ReadScrambledContainer(TStream& AStream, const char* ASignature, int32_t AFileType, TIEBitmap& ABitmap,
                            TIOParams& AParams, bool APreview) {
    char head[8] = {};
    // A stream of fewer than 8 bytes fails the same way as one with another signature.
    if (AStream.Read(head, 8) != 8 || std::memcmp(head, ASignature, 8) != 0) {
        throw EUserFileTypeError(QStringLiteral("Invalid stream format"));
    }
    ReadInt32(AStream);  // not used
    AParams.ResetInfo();
    const int32_t type = ReadInt32(AStream);
    const int32_t size = ReadInt32(AStream);
    // The window starts at the payload's first byte, where the scramble's offset counts from 0.
    // Its constructor raises EReadError when size is negative or runs past the stream's end.
    UserFileTypesback::TSubStream window(AStream, size);
    ReadEmbeddedPicture(window, type, ABitmap, AParams, APreview);
    // ReadEmbeddedPicture has put the payload's own parameters in AParams, so the container's type
    // is set after it.
    AParams.FileType = AFileType;
    // Each container holds one picture.
    AParams.ImageCount = 1;
}

void RegisterScrambledFileType(int32_t AFileType, const QString& AFullName, const QString& AExtension,
                               const char* ASignature) {
    TIEFileFormatInfo info;
    info.FileType = AFileType;
    info.FullName = AFullName;
    info.Extensions = {AExtension};
    // The captures keep the pointer, not the text, so ASignature must stay valid as long as the
    // format is registered; the constants passed by the callers live for the whole run.
    info.TryBytes = [ASignature](const uint8_t* AData, size_t ASize) {
        return SignatureMatches(AData, ASize, ASignature);
    };
    info.ReadFunction = [ASignature, AFileType](TStream& AStream, TIEBitmap& ABitmap, TIOParams& AParams,
                                                const TIEReadOptions& AOptions) {
        ReadScrambledContainer(AStream, ASignature, AFileType, ABitmap, AParams, AOptions.ParamsOnly);
    };
    IEFileFormatAdd(info);
}

void ReadBackImageStream(TStream& AStream, TIEBitmap& ABitmap, TIOParams& AParams, bool APreview) {
    ReadScrambledContainer(AStream, kBackSignature, ioBACK, ABitmap, AParams, APreview);
}

void RegisterBackFileType() {
    RegisterScrambledFileType(ioBACK, QStringLiteral("Quorvel Background"), QStringLiteral("back"),
                              kBackSignature);
}

}  // namespace brv
