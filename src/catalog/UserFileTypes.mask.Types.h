// The mask container ".mask" (file type 10003): the shape, decoration, photo window and box part of a frame
// mask, read in every version (1 to 4) and written as version 4; the window stream the container readers
// read embedded pictures through; and TransformImageStream, which turns and mirrors a picture held in a
// stream (a mask container, a JPEG or any other picture the image pack writes).
// A TLayerMask is a value object owned by its creator, used by one thread at a time; it owns its two
// images. Every size and count read from a container is checked against what remains of the stream.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>

#include "platform/imagepack/IEBitmap.h"
#include "platform/imagepack/IEIOParams.h"
#include "rtl/Exceptions.h"
#include "rtl/Streams.h"
#include "rtl/Types.h"

namespace brv {

// "Invalid stream format" and the other refusals of the program's own picture containers.
BRV_DECLARE_EXCEPTION(EUserFileTypeError, Exception)

// Raises EReadError when fewer than ACount bytes remain after the stream's position (or ACount < 0): every
// length and count read from a file passes here before anything is allocated or read.
void CheckStreamRemaining(TStream& AStream, int64_t ACount);

// Reads one little-endian 32-bit integer.
int32_t ReadInt32(TStream& AStream);
void WriteInt32(TStream& AStream, int32_t AValue);

namespace UserFileTypesmaskTypes {

// A read-only window of Size bytes over a stream, starting at the stream's position when the window is
// made. The underlying stream is read in blocks of 4096 bytes aligned to the window's start, so that a
// decoder's small reads and short seeks cost no further access to it; with AScramble each byte is
// combined by exclusive OR with (its offset in the window mod 256), the obfuscation of the background,
// clip-art and map containers. The window does not own the stream and writes nothing through it.
class TSubStream : public TStream {
public:
    static constexpr int BufferSize = 4096;

    // Raises EReadError when the stream holds fewer than ASize bytes after its position.
    TSubStream(TStream& AStream, int64_t ASize, bool AScramble = false);

    int64_t Read(void* ABuffer, int64_t ACount) override;
    int64_t Write(const void* ABuffer, int64_t ACount) override;
    // Clamped to 0..Size; the underlying stream does not move.
    int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override;
    int64_t Size() override { return FSize; }
    // "SubStream could not be change on size" unless ANewSize is Size.
    void SetSize(int64_t ANewSize) override;

private:
    TStream& FStream;
    int64_t FStreamPosition;
    int64_t FSize;
    int64_t FPosition = 0;
    bool FScramble;
    QByteArray FBuffer;
    int64_t FBufferPosition = -1;
};

}  // namespace UserFileTypesmaskTypes

class TLayerMask {
public:
    static constexpr char Signature[9] = ".mask@QZ";

    TLayerMask() = default;
    ~TLayerMask();
    TLayerMask(const TLayerMask&) = delete;
    TLayerMask& operator=(const TLayerMask&) = delete;

    int FileVersion() const { return FFileVersion; }
    void SetFileVersion(int AValue) { FFileVersion = AValue; }
    int Width() const { return FWidth; }
    void SetWidth(int AValue) { FWidth = AValue; }
    int Height() const { return FHeight; }
    void SetHeight(int AValue) { FHeight = AValue; }
    // Bit 0: the boxes of this mask carry no shadow. Other bits are carried only.
    int Flags() const { return FFlags; }
    void SetFlags(int AValue) { FFlags = AValue; }
    // The photo window inside the mask image.
    const TRect& FrameRect() const { return FFrameRect; }
    void SetFrameRect(const TRect& AValue) { FFrameRect = AValue; }
    // The part of the mask image that corresponds to the box.
    const TRect& BoundsRect() const { return FBoundsRect; }
    void SetBoundsRect(const TRect& AValue) { FBoundsRect = AValue; }
    const TRect& BitmapMargins() const { return FBitmapMargins; }
    void SetBitmapMargins(const TRect& AValue) { FBitmapMargins = AValue; }
    int ImageCount() const { return FImageCount; }
    void SetImageCount(int AValue) { FImageCount = AValue; }

    // The colour image (24-bit, possibly with its own alpha channel) and the 8-bit grey shape; nullptr when
    // absent. The setters copy the given image (nullptr frees the mask's own).
    TIEBitmap* Bitmap() const { return FBitmap.get(); }
    void SetBitmap(const TIEBitmap* AValue);
    TIEBitmap* Alpha() const { return FAlpha.get(); }
    void SetAlpha(const TIEBitmap* AValue);

    // Every field back to 0 or empty; both images freed.
    void Clear();

    // Reads 8 bytes and answers whether they are the signature; the bytes are consumed.
    static bool ReadHeader(TStream& AStream);
    // ReadHeader with the position restored.
    static bool TryStream(TStream& AStream);

    // Clear, then the signature (else "Invalid stream format"), the version and that version's header
    // fields; leaves the stream at the first image record. An unknown version reads nothing more.
    void ReadParams(TStream& AStream);
    // The whole container: header and images. A single picture without transparency is the shape.
    void Read(TStream& AStream);
    // Writes version 4 with a PNG record for each image held.
    void Write(TStream& AStream);

    // The image pack's reader of type 10003: image AImageIndex (1 or 2; 0 means 1) into ABitmap, or with
    // APreview its parameters only. AParams receives the picture's parameters, file type 10003 and the
    // header's image count.
    static void ReadImageStream(TStream& AStream, TIEBitmap& ABitmap, TIOParams& AParams, bool APreview,
                                int AImageIndex = 0);

private:
    int FFileVersion = 0;
    int FWidth = 0;
    int FHeight = 0;
    int FFlags = 0;
    TRect FFrameRect;
    TRect FBoundsRect;
    TRect FBitmapMargins;
    int FImageCount = 0;
    std::unique_ptr<TIEBitmap> FBitmap;
    std::unique_ptr<TIEBitmap> FAlpha;
};

// Reads the picture of AType (0: detected) from AWindow's position to its end into ABitmap in its own pixel
// format, or with APreview only its parameters; AParams goes in as the reader's and receives what was read.
// A picture that cannot be read raises EIEImageError with the image pack's reason.
void ReadEmbeddedPicture(TStream& AWindow, int32_t AType, TIEBitmap& ABitmap, TIOParams& AParams,
                         bool APreview);

// Whether the first 8 of ASize bytes are ASignature.
bool SignatureMatches(const uint8_t* AData, size_t ASize, const char* ASignature);

// Reads one image record (type, size, payload) of a container into ABitmap, or with APreview only its
// parameters, through a window of the payload; the stream ends just after the payload. The picture keeps
// its own pixel format.
void ReadImageRecord(TStream& AStream, TIEBitmap& ABitmap, TIOParams& AParams, bool APreview);

// An angle in degrees brought into 0..359 (-90 is 270).
int NormaliseAngle(int AAngle);

// Turns the picture held in AStream by ARotation degrees (counter-clockwise as seen) and mirrors it,
// replacing AStream by a new stream that holds the result, at position 0. Nothing happens for rotation 0
// without a mirror. The angle is normalised into 0..359 first. A mask container mirrors, then turns its
// images and its rectangles; a JPEG is turned and flipped losslessly (an angle that is not a quarter turn
// leaves its data as it is); any other picture is decoded, turned, flipped and encoded again in its own
// format.
void TransformImageStream(std::unique_ptr<TMemoryStream>& AStream, int ARotation, bool AHMirror,
                          bool AVMirror);

// Registers the mask container with the image pack (file type 10003, read only).
void RegisterMaskFileType();

}  // namespace brv
