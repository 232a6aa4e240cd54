// Encoded pictures of layout template boxes: TBitmapStream keeps a picture as its file bytes and decodes it
// on first use; TLFrameBoxMask keeps the mask of a template photo box, turned and mirrored when loaded.
// Both are plain values owned by their box, used by one thread at a time; they own their streams and
// decoded bitmaps.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "platform/imagepack/IEBitmap.h"
#include "rtl/Streams.h"

namespace brv {

class TBitmapStream {
public:
    TBitmapStream();
    // Loads the file at once.
    explicit TBitmapStream(const QString& AFileName);
    ~TBitmapStream();
    TBitmapStream(const TBitmapStream&) = delete;
    TBitmapStream& operator=(const TBitmapStream&) = delete;

    // The file the bytes came from; empty when they came from a stream.
    const QString& FileName() const { return FFileName; }
    // The image pack's file type of the bytes.
    int32_t FileType() const { return FFileType; }
    // True when there are no bytes.
    bool Empty() const;

    // Clears, keeps the name, finds the type from the content and reads the whole file. A missing or
    // unreadable file raises the file system's error.
    void LoadFromFile(const QString& AFileName);
    // Clears, finds the type from the bytes at the source's position without consuming them, then copies
    // ACount bytes (0: the whole source from its beginning). ACount is checked against what remains.
    void LoadFromStream(TStream& AStream, int64_t ACount);
    // A copy of the source's bytes (none when the source has none).
    void Assign(const TBitmapStream& ASource);
    void Clear();

    // The held bytes rewound to 0, or nullptr.
    TMemoryStream* Stream();
    void SetStream(std::unique_ptr<TMemoryStream> AValue);
    // The decoded picture, made on first read and kept (its stored pixel format kept); nullptr when Empty.
    // Decoding errors of the image pack raise.
    TIEBitmap* Bitmap();
    void SetBitmap(std::unique_ptr<TIEBitmap> AValue);

private:
    QString FFileName;
    int32_t FFileType = 0;
    std::unique_ptr<TMemoryStream> FStream;
    std::unique_ptr<TIEBitmap> FBitmap;
};

class TLFrameBoxMask {
public:
    TLFrameBoxMask();
    ~TLFrameBoxMask();
    TLFrameBoxMask(const TLFrameBoxMask&) = delete;
    TLFrameBoxMask& operator=(const TLFrameBoxMask&) = delete;

    // With no bytes, the catalogue file that holds the mask.
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& AValue) { FFileName = AValue; }
    int32_t FileType() const { return FFileType; }
    void SetFileType(int32_t AValue) { FFileType = AValue; }
    // Declared and never set.
    int FileSize() const { return 0; }
    // Quarter turn (0, 90, 180, 270) and mirrors; set them before loading: the bytes held are the result.
    int Rotation() const { return FRotation; }
    void SetRotation(int AValue) { FRotation = AValue; }
    bool HMirror() const { return FHMirror; }
    void SetHMirror(bool AValue) { FHMirror = AValue; }
    bool VMirror() const { return FVMirror; }
    void SetVMirror(bool AValue) { FVMirror = AValue; }
    bool Empty() const;

    // Opens the file, loads it whole and keeps its name.
    void LoadFromFile(const QString& AFileName);
    // Copies ACount bytes from the position (0: to the end), finds their type and turns and mirrors the copy
    // by Rotation, HMirror and VMirror. The source is left just after the ACount bytes, whatever happens.
    void LoadFromStream(TStream& AStream, int64_t ACount);
    // Name, type, a copy of the bytes, rotation and mirrors; nothing is turned again.
    void Assign(const TLFrameBoxMask& ASource);
    void Clear();

    TMemoryStream* Stream();
    void SetStream(std::unique_ptr<TMemoryStream> AValue);

private:
    QString FFileName;
    int32_t FFileType = 0;
    std::unique_ptr<TMemoryStream> FStream;
    int FRotation = 0;
    bool FHMirror = false;
    bool FVMirror = false;
};

// A copy of ACount bytes from the stream's position (0: the whole stream from its beginning), checked
// against what remains.
std::unique_ptr<TMemoryStream> CopyStreamBytes(TStream& AStream, int64_t ACount);

}  // namespace brv
