// The working set of photos the user brought into the program: Frames::TFrame, one photo file with its file
// and picture information (read once, without decoding the picture) and a thumbnail, and TFrameList, the
// list that owns them and sorts them by name in a natural, number-aware order, by size or by date.
// (The project file keeps its own picture class, AlbumFrames::TFrame.)
// Threads: one thread at a time.
#pragma once

#include "platform/imagepack/IEBitmap.h"
#include "rtl/DateUtils.h"
#include "rtl/Streams.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace brv::Frames {

class TFrame {
public:
    TFrame();
    explicit TFrame(const QString& AFileName);
    ~TFrame();
    TFrame(const TFrame&) = delete;
    TFrame& operator=(const TFrame&) = delete;

    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& AValue) { FFileName = AValue; }
    // These read the file information first (once).
    int FileType();
    int64_t FileSize();
    TDateTime CreationDate();
    TDateTime LastAccessDate();
    TDateTime LastWriteDate();
    // ExposureDate when there is one, else CreationDate.
    TDateTime Date();
    // As displayed: a picture stored turned by a quarter (EXIF orientation 5 to 8) has its sides exchanged.
    int Width();
    int Height();
    int Orientation();
    TDateTime ExposureDate();
    TIEBitmap* Thumbnail();

    TStream* Image() const { return FImage.get(); }
    void SetImage(std::unique_ptr<TStream> AValue) { FImage = std::move(AValue); }
    const QString& Make() const { return FMake; }
    const QString& Model() const { return FModel; }
    double ExposureTime() const { return FExposureTime; }
    void SetExposureTime(double AValue) { FExposureTime = AValue; }
    double ApertureValue() const { return FApertureValue; }
    double FocalLength() const { return FFocalLength; }
    double SubjectDistance() const { return FSubjectDistance; }
    int Rotation() const { return FRotation; }
    // The user's extra rotation, brought into 0 to 359.
    void SetRotation(int AValue);

    void Assign(TFrame& ASource);
    // Turns the photo by AValue degrees: the rotation grows and the thumbnail turns.
    void Rotate(int AValue);
    // Bytes of the uncompressed picture, rows padded to 4 bytes.
    int64_t GetImageSize();
    // The thumbnail at about AWidth x AHeight, reloaded only when neither side matches.
    TIEBitmap* GetThumbnail(int AWidth, int AHeight);
    void FreeResources();

private:
    void LoadInfo();

    QString FFileName;
    int FFileType = 0;
    int64_t FFileSize = 0;
    TDateTime FCreationDate = 0;
    TDateTime FLastAccessDate = 0;
    TDateTime FLastWriteDate = 0;
    int FWidth = 0;
    int FHeight = 0;
    int FBitsPerSample = 0;
    int FSamplesPerPixel = 0;
    std::unique_ptr<TStream> FImage;
    std::unique_ptr<TIEBitmap> FThumbnail;
    std::unique_ptr<TIEBitmap> FBitmap;
    QString FMake;
    QString FModel;
    int FOrientation = 0;
    double FExposureTime = 0;
    double FApertureValue = 0;
    double FFocalLength = 0;
    double FSubjectDistance = 0;
    TDateTime FExposureDate = 0;
    int FRotation = 0;
    bool FLoaded = false;
};

// The natural order of two file names: folder and name before the number that ends the name (before its
// first '.'), then the numbers by value, then the whole names. Negative when A comes first.
int CompareNatural(const QString& A, const QString& B);

// Owns its photos: Delete and Clear free them, Extract hands one over.
class TFrameList {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    TFrame* Get(int AIndex) const { return FItems.at(static_cast<size_t>(AIndex)).get(); }
    int Add(std::unique_ptr<TFrame> AItem);
    void Delete(int AIndex);
    std::unique_ptr<TFrame> Extract(TFrame* AItem);
    void Clear() { FItems.clear(); }
    // The first photo whose file name is AFileName in any ASCII case; -1 when none.
    int Locate(const QString& AFileName) const;
    void ByName();
    void BySize();
    void ByDate();

private:
    void ReadKeys();

    std::vector<std::unique_ptr<TFrame>> FItems;
};

}  // namespace brv::Frames
