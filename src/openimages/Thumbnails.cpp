#include "openimages/Thumbnails.h"

#include "core/ObjectStorage.Bitmap.h"
#include "platform/imagepack/IEExif.h"
#include "platform/imagepack/IEFileFormats.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/Exceptions.h"

#include <QFileInfo>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

namespace brv {

QImage DecodeThumbnail(const QString& AFileName, int AWidth, int AHeight) {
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
        if (params.FileType != ioRAW && params.FileType < 10000 && params.EXIF_Orientation > 1) {
            IEAdjustOrientation(bitmap, params.EXIF_Orientation);
        }
    }
    const QImage picture = bitmap.ToQImage();
    if (picture.width() <= AWidth && picture.height() <= AHeight) {
        return picture.copy();
    }
    return picture.scaled(AWidth, AHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void CheckPictureFile(const QString& AFileName) {
    if (FindFileFormat(AFileName) != ioUnknown) {
        TIEBitmap bitmap;
        TImageEnIO io(&bitmap);
        if (!io.ParamsFromFile(AFileName)) {
            throw EIEImageError(io.LastError().isEmpty() ? QStringLiteral("Error reading image") : io.LastError());
        }
        IECheckImageSize(io.Params().Width, io.Params().Height);
        return;
    }
    // A raw dump: "TIEBITMAPRAW", version 1, width, height, pixel format, row length, palette entries, then
    // 39 reserved bytes and the rows.
    TFileStream stream(AFileName, fmOpenRead | fmShareDenyNone);
    char header[12 + 6 * 4] = {};
    if (stream.Size() < int64_t(sizeof(header)) + 39 + 1 ||
        stream.Read(header, sizeof(header)) != int64_t(sizeof(header)) ||
        QByteArray(header, 12) != QByteArrayLiteral("TIEBITMAPRAW")) {
        throw EIEImageError(QStringLiteral("Formato de imagen desconocido"));
    }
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
    if (int64_t(rowLen) * height > stream.Size() - int64_t(sizeof(header)) - 39) {
        throw EIEImageError(QStringLiteral("La imagen está incompleta"));
    }
}

TThumbnailLoader::TThumbnailLoader(QObject* AParent, int AThreads)
    : QObject(AParent),
      FPool(std::make_unique<QThreadPool>()),
      FDecoder([](const QString& AFileName, QSize ASize) {
          return DecodeThumbnail(AFileName, ASize.width(), ASize.height());
      }),
      FGeneration(std::make_shared<std::atomic<uint64_t>>(0)) {
    if (AThreads <= 0) {
        AThreads = std::max(1, QThread::idealThreadCount() - 1);
    }
    FPool->setMaxThreadCount(AThreads);
}

TThumbnailLoader::~TThumbnailLoader() {
    Clear();
    FPool->waitForDone();
}

void TThumbnailLoader::Request(quint64 AKey, const QString& AFileName, QSize ASize) {
    ++FPending;
    const uint64_t generation = FGeneration->load();
    auto current = FGeneration;
    QPointer<TThumbnailLoader> self(this);
    TDecoder decoder = FDecoder;
    // Newer requests run first: a grid asks for the cells it shows last.
    FPool->start(
        [=] {
            if (current->load() != generation) {
                return;
            }
            QImage image;
            QString error;
            try {
                image = decoder(AFileName, ASize);
            } catch (const std::exception& AError) {
                error = QString::fromUtf8(AError.what());
            } catch (...) {
                error = QStringLiteral("Error reading image");
            }
            if (current->load() != generation) {
                return;
            }
            QMetaObject::invokeMethod(
                self, [=] { if (self) self->Deliver(generation, AKey, image, error); }, Qt::QueuedConnection);
        },
        ++FPriority);
}

void TThumbnailLoader::Deliver(uint64_t AGeneration, quint64 AKey, const QImage& AImage, const QString& AError) {
    if (AGeneration != FGeneration->load()) {
        return;
    }
    FPending = std::max(0, FPending - 1);
    if (AError.isEmpty()) {
        emit Loaded(AKey, AImage);
    } else {
        emit Failed(AKey, AError);
    }
}

void TThumbnailLoader::Clear() {
    FGeneration->fetch_add(1);
    FPool->clear();
    FPending = 0;
    FPriority = 0;
}

void TThumbnailLoader::WaitForDone() {
    while (FPending > 0) {
        FPool->waitForDone();
        QCoreApplication::processEvents();
    }
}

}  // namespace brv
