// The pattern container ".patt" (file type 10002, read and write): signature "PAT9$479", version 1, the
// horizontal and vertical resolution, the payload's image type (TIFF when the picture has an alpha
// channel, else JPEG, when written) and size, then the payload as it is.
#pragma once

#include "catalog/UserFileTypes.mask.Types.h"

namespace brv {

namespace UserFileTypespatt {

// An unbuffered read-only window of Size bytes over a stream from its position when made: reads go
// straight to the stream, seeks are clamped to the window. Does not own the stream.
class TSubStream : public TStream {
public:
    // Raises EReadError when the stream holds fewer than ASize bytes after its position.
    TSubStream(TStream& AStream, int64_t ASize);

    int64_t Read(void* ABuffer, int64_t ACount) override;
    int64_t Write(const void* ABuffer, int64_t ACount) override;
    int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override;
    int64_t Size() override { return FSize; }
    // "SubStream could not be change on size" unless ANewSize is Size.
    void SetSize(int64_t ANewSize) override;

private:
    TStream& FStream;
    int64_t FPosition;  // the window's first byte in the stream
    int64_t FSize;
};

}  // namespace UserFileTypespatt

// The image pack's reader and writer of type 10002. The resolutions come from the container's header.
void ReadPattImageStream(TStream& AStream, TIEBitmap& ABitmap, TIOParams& AParams, bool APreview);
void WritePattImageStream(TStream& AStream, const TIEBitmap& ABitmap, const TIOParams& AParams);
void RegisterPattFileType();

}  // namespace brv
