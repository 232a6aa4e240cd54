// labels: picker newcomer
// The check that a chosen file can be read as a photo before it joins a photo list: a JPEG cut short is
// refused like a file that is no picture at all, and a whole JPEG passes whatever follows its end.
#include "openimages/Thumbnails.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brv {
namespace {

QByteArray JpegBytes(bool AProgressive) {
    QImage image(320, 240, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, qRgb(x % 256, int(random.bounded(256)), y % 256));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(AProgressive);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

bool Complete(const QByteArray& ABytes) {
    return JpegDataComplete(reinterpret_cast<const uchar*>(ABytes.constData()), ABytes.size());
}

TEST(PictureCheck, JpegDataCompleteOnlyUpToTheEndMarker) {
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const QByteArray whole = JpegBytes(progressive);
        ASSERT_TRUE(whole.endsWith("\xFF\xD9"));
        EXPECT_TRUE(Complete(whole));
        // Data after the end (a camera's trailer) do not matter.
        EXPECT_TRUE(Complete(whole + QByteArray(5000, '\x17')));
        // Cut anywhere before the end marker: in the header, in a scan, just before the marker.
        for (const qsizetype size : {qsizetype(3), qsizetype(200), whole.size() / 3, whole.size() * 6 / 10,
                                     whole.size() - 2, whole.size() - 1}) {
            EXPECT_FALSE(Complete(whole.left(size))) << size << " of " << whole.size();
        }
    }
    EXPECT_FALSE(Complete(QByteArray("not a picture at all")));
}

TEST(PictureCheck, ReadablePhotoFilesNamesTheCutAndTheFalseOnes) {
    QTemporaryDir folder;
    auto write = [&](const QString& AName, const QByteArray& ABytes) {
        QFile file(folder.filePath(AName));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ABytes);
        return file.fileName();
    };
    const QByteArray whole = JpegBytes(false);
    const QString good = write(QStringLiteral("IMG_0001.jpg"), whole);
    const QString cut = write(QStringLiteral("IMG_0002.jpg"), whole.left(whole.size() * 6 / 10));
    const QString text = write(QStringLiteral("IMG_0041.jpg"), QByteArray("Lista de la compra\n"));
    QStringList rejected;
    EXPECT_EQ(ReadablePhotoFiles({good, cut, text}, rejected), QStringList{good});
    ASSERT_EQ(rejected.size(), 2);
    EXPECT_TRUE(rejected[0].startsWith(QStringLiteral("IMG_0002.jpg: "))) << rejected[0].toStdString();
    EXPECT_TRUE(rejected[1].startsWith(QStringLiteral("IMG_0041.jpg: "))) << rejected[1].toStdString();
}

}  // namespace
}  // namespace brv
