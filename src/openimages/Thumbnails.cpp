/*
 * Turns picture files into thumbnails, checks files before they are accepted as photos, and runs
 * the decoding on two thread pools. A request stores a cancel flag under its key and queues a job;
 * the worker decodes and puts its answer in a shared inbox, from which a drain on the loader's own
 * thread emits the signals. The request map is touched on that thread alone and has no lock, while
 * the inbox is shared under its mutex. Cancelling only sets the flag, which is tested before
 * decoding, after it and again at delivery.
 */
#include "openimages/Thumbnails.h"

#include "core/ObjectStorage.Bitmap.h"
#include "platform/imagepack/IEExif.h"
#include "platform/imagepack/IEFileFormats.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/Exceptions.h"

#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace brv {

QImage DecodeThumbnail(const QString& AFileName, int AWidth, int AHeight) {
    // A missing file raises nothing, so through the loader it ends as Loaded with a null image,
    // not as Failed.
    if (!QFileInfo(AFileName).isFile()) {
        return QImage();
    }
    TIEBitmap bitmap;
    if (FindFileFormat(AFileName) == ioUnknown) {
        TFileStream stream(AFileName, fmOpenRead | fmShareDenyNone);
        LoadRAWFromStream(bitmap, stream);
    } else {
        TImageEnIO io(&bitmap);
        TIOParams& params = io.Params();
        params.GetThumbnail = false;
        params.Width = AWidth;
        params.Height = AHeight;
        params.JPEG_Scale = ioJPEG_AUTOCALC;
        if (!io.LoadFromFile(AFileName) || io.Aborting()) {
            throw EIEImageError(io.LastError().isEmpty() ? QStringLiteral("Error reading image") : io.LastError());
        }
        // Turned before the size is compared below, since a quarter turn swaps width and height.
        if (params.FileType != ioRAW && params.FileType < 10000 && params.EXIF_Orientation > 1) {
            IEAdjustOrientation(bitmap, params.EXIF_Orientation);
        }
    }
    const QImage picture = bitmap.ToQImage();
    if (picture.width() <= AWidth && picture.height() <= AHeight) {
        // The deep copy owns its pixels, so the result does not depend on the bitmap destroyed on
        // return.
        return picture.copy();
    }
    // A 400 x 200 picture in a 110 x 110 box becomes 110 x 55.
    return picture.scaled(AWidth, AHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Hops from marker to marker by the segment lengths and searches byte by byte only inside scans.
// Each read is preceded by a bounds check, so data that end early give false. The shortest input
// accepted is FF D8 FF D9.
bool JpegDataComplete(const uchar* AData, qint64 ASize) {
    if (ASize < 4 || AData[0] != 0xFF || AData[1] != 0xD8) {
        return false;
    }
    qint64 at = 2;
    for (;;) {
        // A marker, after any number of fill bytes.
        if (at >= ASize || AData[at] != 0xFF) {
            return false;
        }
        while (at < ASize && AData[at] == 0xFF) {
            ++at;
        }
        if (at >= ASize) {
            return false;
        }
        const uchar marker = AData[at++];
        if (marker == 0xD9) {
            return true;
        }
        // These markers stand alone with no length after them; reading one would misplace every
        // later step.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            continue;
        }
        if (marker == 0x00 || marker == 0xD8 || at + 2 > ASize) {
            return false;
        }
        // The big-endian length counts its own two bytes: 00 10 is 16, and the next marker is
        // expected 16 bytes after the first length byte.
        const qint64 length = qint64(AData[at]) << 8 | AData[at + 1];
        if (length < 2 || at + length > ASize) {
            return false;
        }
        at += length;
        if (marker != 0xDA) {
            continue;
        }
        // The scan's coded data run to the next marker that is neither a stuffed 0xFF nor a restart marker.
        for (;;) {
            const auto* next = static_cast<const uchar*>(memchr(AData + at, 0xFF, size_t(ASize - at)));
            if (next == nullptr) {
                return false;
            }
            at = next - AData;
            qint64 after = at + 1;
            while (after < ASize && AData[after] == 0xFF) {
                ++after;
            }
            if (after >= ASize) {
                return false;
            }
            // FF 00 is a data byte and FF D0 to FF D7 are restarts, so the scan goes on after
            // them.
            if (AData[after] == 0x00 || (AData[after] >= 0xD0 && AData[after] <= 0xD7)) {
                at = after + 1;
                continue;
            }
            // Steps back to the last FF so that the outer loop reads the marker itself. With FF FF
            // D9 at offset 50, after is 52 and at becomes 51. Further tables and scans are walked
            // the same way.
            at = after - 1;
            break;
        }
    }
}

void CheckPictureFile(const QString& AFileName) {
    const int format = FindFileFormat(AFileName);
    if (format != ioUnknown) {
        TIEBitmap bitmap;
        TImageEnIO io(&bitmap);
        if (!io.ParamsFromFile(AFileName)) {
            throw EIEImageError(io.LastError().isEmpty() ? QStringLiteral("Error reading image") : io.LastError());
        }
        IECheckImageSize(io.Params().Width, io.Params().Height);
        if (format == ioJPEG) {
            QFile file(AFileName);
            // Mapping lets the walk touch the file without first reading it all into a buffer. A
            // null mapping is refused like a truncated file.
            const uchar* data = file.open(QIODevice::ReadOnly) ? file.map(0, file.size()) : nullptr;
            if (data == nullptr || !JpegDataComplete(data, file.size())) {
                throw EIEImageError(QStringLiteral("La imagen está incompleta"));
            }
        }
        return;
    }
    // A raw dump: "TIEBITMAPRAW", version 1, width, height, pixel format, row length, palette entries, then
    // 39 reserved bytes and the rows.
    TFileStream stream(AFileName, fmOpenRead | fmShareDenyNone);
    char header[12 + 6 * 4] = {};
    // At least 36 header bytes, 39 reserved ones and one byte of pixels: 76 in all.
    if (stream.Size() < int64_t(sizeof(header)) + 39 + 1 ||
        stream.Read(header, sizeof(header)) != int64_t(sizeof(header)) ||
        QByteArray(header, 12) != QByteArrayLiteral("TIEBITMAPRAW")) {
        throw EIEImageError(QStringLiteral("Formato de imagen desconocido"));
    }
    // Assembles a little-endian field byte by byte, whatever the machine's order or the buffer's
    // alignment: 80 02 00 00 gives 640.
    auto value = [&](int AIndex) {
        const auto* p = reinterpret_cast<const uint8_t*>(header + 12 + 4 * AIndex);
        return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    };
    const int32_t width = value(1);
    const int32_t height = value(2);
    const int32_t rowLen = value(4);
    if (value(0) != 1 || value(5) != 0 || width <= 0 || height <= 0 || rowLen < width) {
        throw EIEImageError(QStringLiteral("Formato de imagen desconocido"));
    }
    IECheckImageSize(width, height);
    // The product is taken in 64 bits so that it cannot wrap. Rows of 1920 bytes by 480 need
    // 921600 bytes after the first 75; extra bytes at the end are accepted.
    if (int64_t(rowLen) * height > stream.Size() - int64_t(sizeof(header)) - 39) {
        throw EIEImageError(QStringLiteral("La imagen está incompleta"));
    }
}

// Keeps the order of AFiles and appends to ARejected without emptying it, so a caller can gather
// several lists.
QStringList ReadablePhotoFiles(const QStringList& AFiles, QStringList& ARejected) {
    QStringList readable;
    for (const QString& file : AFiles) {
        try {
            CheckPictureFile(file);
            readable.append(file);
        } catch (const std::exception& AError) {
            ARejected.append(QFileInfo(file).fileName() + QStringLiteral(": ") + QString::fromUtf8(AError.what()));
        }
    }
    return readable;
}

namespace {

// The decoders of pictures ahead of the view yield to the window's thread and to the pictures on screen:
// such a worker runs at a lower scheduling priority (set once per thread of that pool, which never takes
// other work).
void LowerWorkerPriority() {
    static thread_local const bool lowered = [] {
#ifdef __linux__
        // Linux keeps the nice value per thread, so passing the thread id slows this worker alone.
        // A failure is ignored: the decoding then runs at normal priority.
        return setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10) == 0;
#else
        return false;
#endif
    }();
    (void)lowered;
}

}  // namespace

// The answers that the workers finished and the window's thread has not taken yet.
struct TThumbnailLoader::TInbox {
    struct TAnswer {
        quint64 Key = 0;
        // Also identifies the request: a later one under the same key has another flag object.
        std::shared_ptr<std::atomic<bool>> Cancelled;
        QImage Image;
        QString Error;
    };
    // Guards Answers and Posted, which workers and the loader's thread both change.
    std::mutex Lock;
    std::deque<TAnswer> Answers;
    // A drain is posted to the loader's thread and has not run yet.
    bool Posted = false;
};

TThumbnailLoader::TThumbnailLoader(QObject* AParent, int AThreads)
    : QObject(AParent),
      FPool(std::make_unique<QThreadPool>()),
      FAheadPool(std::make_unique<QThreadPool>()),
      FDecoder([](const QString& AFileName, QSize ASize) {
          return DecodeThumbnail(AFileName, ASize.width(), ASize.height());
      }),
      FInbox(std::make_shared<TInbox>()) {
    if (AThreads <= 0) {
        // 2 cores give 1 thread, 6 give 3 and 16 give 4; each of the two pools gets that number.
        AThreads = std::clamp(QThread::idealThreadCount() / 2, 1, 4);
    }
    FPool->setMaxThreadCount(AThreads);
    FAheadPool->setMaxThreadCount(AThreads);
}

// A decode under way is not interrupted, so this can block until it ends. Waiting here lets the
// workers finish while the loader still exists.
TThumbnailLoader::~TThumbnailLoader() {
    Clear();
    FPool->waitForDone();
    FAheadPool->waitForDone();
}

void TThumbnailLoader::Request(quint64 AKey, const QString& AFileName, QSize ASize, bool AAhead) {
    // Cancels an earlier request under this key; emplace would otherwise keep the old entry and
    // its flag.
    Forget(AKey);
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    FRequests.emplace(AKey, cancelled);
    // The job captures copies, so a worker never reads the loader's members, and a decoder set
    // later affects only later requests.
    std::shared_ptr<TInbox> inbox = FInbox;
    QPointer<TThumbnailLoader> self(this);
    TDecoder decoder = FDecoder;
    // Newer requests run first: a grid asks for the cells it shows last.
    (AAhead ? FAheadPool : FPool)->start(
        [=] {
            // Forget leaves the job in the pool's queue; it ends here without opening the file.
            if (cancelled->load()) {
                return;
            }
            if (AAhead) {
                LowerWorkerPriority();
            }
            TInbox::TAnswer answer{AKey, cancelled, {}, {}};
            try {
                answer.Image = decoder(AFileName, ASize);
            } catch (const std::exception& AError) {
                answer.Error = QString::fromUtf8(AError.what());
            } catch (...) {
                answer.Error = QStringLiteral("Error reading image");
            }
            if (cancelled->load()) {
                return;
            }
            std::lock_guard<std::mutex> lock(inbox->Lock);
            inbox->Answers.push_back(std::move(answer));
            // One posted drain serves all the answers that gather before it runs.
            if (!inbox->Posted) {
                inbox->Posted = true;
                QMetaObject::invokeMethod(
                    self, [self] { if (self) self->Drain(); }, Qt::QueuedConnection);
            }
        },
        ++FPriority);
}

// Takes a batch under the lock and emits after releasing it, because a handler may call Clear,
// which locks the same mutex. With a batch size of 8, 20 answers take three turns: 8, 8 and 4.
// Cancelled answers are discarded without counting.
void TThumbnailLoader::Drain() {
    std::vector<TInbox::TAnswer> batch;
    bool more = false;
    {
        std::lock_guard<std::mutex> lock(FInbox->Lock);
        while (!FInbox->Answers.empty() && int(batch.size()) < FBatchSize) {
            TInbox::TAnswer answer = std::move(FInbox->Answers.front());
            FInbox->Answers.pop_front();
            if (!answer.Cancelled->load()) {
                batch.push_back(std::move(answer));
            }
        }
        more = !FInbox->Answers.empty();
        // Stays true while answers remain, so workers do not post a second drain beside the
        // timer's.
        FInbox->Posted = more;
    }
    // The rest waits for the next turn of the event loop, after what is due now (painting) has run.
    if (more) {
        QTimer::singleShot(0, this, [this] { Drain(); });
    }
    for (TInbox::TAnswer& answer : batch) {
        // A handler of an earlier answer may have dropped this one.
        const auto it = FRequests.find(answer.Key);
        if (it == FRequests.end() || it->second != answer.Cancelled) {
            continue;
        }
        // Erased before the signal, so a handler sees the request as finished and may ask for the
        // same key again.
        FRequests.erase(it);
        if (answer.Error.isEmpty()) {
            emit Loaded(answer.Key, answer.Image);
        } else {
            emit Failed(answer.Key, answer.Error);
        }
    }
}

void TThumbnailLoader::Forget(quint64 AKey) {
    const auto it = FRequests.find(AKey);
    if (it != FRequests.end()) {
        it->second->store(true);
        FRequests.erase(it);
    }
}

// The flags come first because clearing the pools removes only jobs that have not started. A
// running worker may still add an answer after the inbox is emptied; its flag makes Drain discard
// it. Posted is left alone, since a drain already posted will still run and reset it.
void TThumbnailLoader::Clear() {
    for (auto& [key, cancelled] : FRequests) {
        cancelled->store(true);
    }
    FRequests.clear();
    FPool->clear();
    FAheadPool->clear();
    FPriority = 0;
    std::lock_guard<std::mutex> lock(FInbox->Lock);
    FInbox->Answers.clear();
}

// Call it on the loader's thread: processEvents is what runs Drain there. It loops because one
// turn delivers a single batch and handlers may ask for more.
void TThumbnailLoader::WaitForDone() {
    while (Pending() > 0) {
        FPool->waitForDone();
        FAheadPool->waitForDone();
        QCoreApplication::processEvents();
    }
}

}  // namespace brv
