// Thumbnails of picture files for the grids of the photo picker, the photo side bar and the catalogue side
// bars: DecodeThumbnail reads one picture at a reduced size; TThumbnailLoader does it on worker threads and
// hands the pictures back on the main thread, so that a grid never waits for a file.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <algorithm>
#include <functional>
#include <memory>
#include <unordered_map>

class QThreadPool;

namespace brv {

// The picture of AFileName fitted into AWidth x AHeight with its proportions kept (a picture smaller than
// the box keeps its size). A JPEG file is decoded at the largest reduction (1/2, 1/4, 1/8) that still gives
// the box; the EXIF orientation is applied except for camera RAW pictures and the program's own formats. A
// file of a kind no reader recognises is read as a raw bitmap dump, whose header is checked against the
// file's size and the pixel limit before anything is allocated. A missing file gives a null image; a file
// that cannot be read raises EIEImageError (or the stream's error).
QImage DecodeThumbnail(const QString& AFileName, int AWidth, int AHeight);

// Checks, without decoding the picture, that a file can be read as a photo: a known kind whose header gives
// a size within the pixel limit, or a raw bitmap dump whose header agrees with the file's size. A JPEG file
// must also hold its picture data to the end (a file cut short, as an interrupted copy leaves it, is
// refused). Raises EIEImageError (or the file's error) saying why not.
void CheckPictureFile(const QString& AFileName);
// Whether the JPEG data hold their segments and scans up to the end-of-image marker (data after it are
// allowed). Only the markers are walked; nothing is decoded.
bool JpegDataComplete(const uchar* AData, qint64 ASize);
// The files that can be read as photos (CheckPictureFile). The others are named in ARejected, each as its
// file name without folder and the reason.
QStringList ReadablePhotoFiles(const QStringList& AFiles, QStringList& ARejected);

// Decodes thumbnails on worker threads, the most recent request first. A request for a picture on screen
// runs at the window's own scheduling priority; one asked for ahead of the view (Ahead) runs on workers of
// their own at a lower priority, so that it neither delays the screen nor the window. The answers come back
// on the thread that owns the loader, as Loaded (or Failed) with the key of the request, a bounded batch per
// turn of its event loop so that a burst of finished pictures never holds up a frame. A request that is no
// longer wanted (Forget, Clear) is not decoded when it has not started and not answered when it has.
class TThumbnailLoader : public QObject {
    Q_OBJECT

public:
    using TDecoder = std::function<QImage(const QString& AFileName, QSize ASize)>;

    // AThreads 0: half the machine's cores, at least one and at most four, so that the window's own thread
    // keeps a core while the decoders run; as many again decode ahead.
    explicit TThumbnailLoader(QObject* AParent = nullptr, int AThreads = 0);
    ~TThumbnailLoader() override;

    // Tests and benchmarks put their own decoder here; DecodeThumbnail by default.
    void SetDecoder(TDecoder ADecoder) { FDecoder = std::move(ADecoder); }
    // The most answers delivered in one turn of the event loop.
    void SetBatchSize(int AValue) { FBatchSize = std::max(1, AValue); }
    int BatchSize() const { return FBatchSize; }

    // Asks for the thumbnail of AFileName at ASize under the key AKey (the caller's cell or item); a
    // request under a key that is still pending replaces it. AAhead: a picture not on screen yet.
    void Request(quint64 AKey, const QString& AFileName, QSize ASize, bool AAhead = false);
    // Drops the request of AKey, if it is pending.
    void Forget(quint64 AKey);
    // Drops every pending request.
    void Clear();
    // Requests asked for and not answered or dropped yet.
    int Pending() const { return int(FRequests.size()); }
    bool IsPending(quint64 AKey) const { return FRequests.count(AKey) != 0; }
    // Waits until every request has been answered or dropped (tests, benchmarks).
    void WaitForDone();

signals:
    void Loaded(quint64 AKey, const QImage& AImage);
    void Failed(quint64 AKey, const QString& AError);

private:
    struct TInbox;
    void Drain();

    std::unique_ptr<QThreadPool> FPool;
    std::unique_ptr<QThreadPool> FAheadPool;
    TDecoder FDecoder;
    std::shared_ptr<TInbox> FInbox;
    // The pending requests by key, each with the flag that cancels it.
    std::unordered_map<quint64, std::shared_ptr<std::atomic<bool>>> FRequests;
    int FBatchSize = 8;
    int FPriority = 0;
};

}  // namespace brv
