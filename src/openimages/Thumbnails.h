// Thumbnails of picture files for the grids of the photo picker, the photo side bar and the catalogue side
// bars: DecodeThumbnail reads one picture at a reduced size; TThumbnailLoader does it on worker threads and
// hands the pictures back on the main thread, so that a grid never waits for a file.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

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
// a size within the pixel limit, or a raw bitmap dump whose header agrees with the file's size. Raises
// EIEImageError (or the file's error) saying why not.
void CheckPictureFile(const QString& AFileName);

// Decodes thumbnails on worker threads, the most recent request first. Each answer comes back on the
// thread that owns the loader, as Loaded (or Failed) with the key of the request. Requests that are no
// longer wanted (Forget, Clear) are dropped before their file is read.
class TThumbnailLoader : public QObject {
    Q_OBJECT

public:
    using TDecoder = std::function<QImage(const QString& AFileName, QSize ASize)>;

    // AThreads 0: one less than the machine's cores, at least one.
    explicit TThumbnailLoader(QObject* AParent = nullptr, int AThreads = 0);
    ~TThumbnailLoader() override;

    // Tests and benchmarks put their own decoder here; DecodeThumbnail by default.
    void SetDecoder(TDecoder ADecoder) { FDecoder = std::move(ADecoder); }

    // Asks for the thumbnail of AFileName at ASize under the key AKey (the caller's cell or item).
    void Request(quint64 AKey, const QString& AFileName, QSize ASize);
    // Drops every request not yet started; the answers of those running are ignored.
    void Clear();
    // Requests asked for and not answered yet.
    int Pending() const { return FPending; }
    // Waits until every request has been answered or dropped (tests, benchmarks).
    void WaitForDone();

signals:
    void Loaded(quint64 AKey, const QImage& AImage);
    void Failed(quint64 AKey, const QString& AError);

private:
    void Deliver(uint64_t AGeneration, quint64 AKey, const QImage& AImage, const QString& AError);

    std::unique_ptr<QThreadPool> FPool;
    TDecoder FDecoder;
    std::shared_ptr<std::atomic<uint64_t>> FGeneration;
    int FPending = 0;
    int FPriority = 0;
};

}  // namespace brv
