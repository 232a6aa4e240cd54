// The background container ".back" (file type 10004, read only), and the reader that the clip-art and map
// containers share with it: an 8-byte signature, an unused integer, the payload's image type and size, and
// the payload scrambled by exclusive OR with (offset mod 256). The scramble is obfuscation, not protection.
#pragma once

#include "catalog/UserFileTypes.mask.Types.h"

namespace brv {

namespace UserFileTypesback {

// The scrambling window of these containers.
class TSubStream : public UserFileTypesmaskTypes::TSubStream {
public:
    TSubStream(TStream& AStream, int64_t ASize) : UserFileTypesmaskTypes::TSubStream(AStream, ASize, true) {}
};

}  // namespace UserFileTypesback

// Reads a scrambled container whose first 8 bytes must be ASignature (else "Invalid stream format") into
// ABitmap (or with APreview its parameters only); AParams gets the picture's parameters and AFileType.
void ReadScrambledContainer(TStream& AStream, const char* ASignature, int32_t AFileType, TIEBitmap& ABitmap,
                            TIOParams& AParams, bool APreview);
// Registers a read-only scrambled container format with the image pack.
void RegisterScrambledFileType(int32_t AFileType, const QString& AFullName, const QString& AExtension,
                               const char* ASignature);

// The image pack's reader of type 10004.
void ReadBackImageStream(TStream& AStream, TIEBitmap& ABitmap, TIOParams& AParams, bool APreview);
void RegisterBackFileType();

}  // namespace brv
