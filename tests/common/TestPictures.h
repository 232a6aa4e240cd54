// Small picture files for tests: a plain JPEG of one colour written into a folder.
#pragma once

#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>

namespace brv {

inline QString WriteTestJpeg(const QString& AFolder, const QString& AName, int AWidth = 48, int AHeight = 32,
                             const QColor& AColor = Qt::darkCyan) {
    QImage image(AWidth, AHeight, QImage::Format_RGB32);
    image.fill(AColor);
    const QString path = QDir::toNativeSeparators(AFolder + QLatin1Char('/') + AName);
    image.save(path, "JPEG");
    return path;
}

}  // namespace brv
