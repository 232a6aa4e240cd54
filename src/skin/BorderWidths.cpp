/*
 * Reads a comma list of photo border widths in tenths of a millimetre and draws a sample of each
 * width. BorderWidthPicture combines the other two helpers: BorderLineWidth gives the pen and
 * BorderWidthText the label.
 */
#include "skin/BorderWidths.h"

#include "catalog/EntityManager.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "rtl/Format.h"
#include "rtl/Math.h"

#include <QPainter>

#include <algorithm>

namespace brv {

// Order, duplicates and negative values are kept. "10, x,,15" gives 10 and 15: the empty entry
// vanishes silently, the "x" is logged.
QList<int> ParseBorderWidths(const QString& AList) {
    QList<int> widths;
    for (const QString& item : AList.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = item.trimmed().toInt(&ok);
        if (ok) {
            widths.append(value);
        } else {
            WriteLog(QStringLiteral("The border width \"%1\" is not a number; it is left out").arg(item), 0);
        }
    }
    return widths;
}

// 25 gives a text with one decimal, 30 a whole "3 mm". Without a catalogue the label for no border
// is empty.
QString BorderWidthText(int ATenths) {
    if (ATenths <= 0) {
        return CatalogueManager != nullptr ? GetResourceString(6891) : QString();
    }
    if (ATenths % 10 != 0) {
        return Format(QStringLiteral("%.1f mm"), {ATenths / 10.0});
    }
    return Format(QStringLiteral("%d mm"), {ATenths / 10});
}

// 10 gives 7.5, rounded to 8; 25 and everything above give 18.75, rounded to 19, which still fits
// the 25-pixel picture.
int BorderLineWidth(int ATenths) {
    return ATenths > 0 ? static_cast<int>(Round(15 * std::min(25, ATenths) / 20.0)) : 0;
}

QImage BorderWidthPicture(int ATenths, const QColor& AGround) {
    QImage picture(150, 25, QImage::Format_RGB888);
    picture.fill(AGround);
    QPainter painter(&picture);
    if (ATenths > 0) {
        painter.setPen(QPen(Qt::black, BorderLineWidth(ATenths), Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(0, 12, 150, 12);
    }
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, 150, 25), Qt::AlignCenter, BorderWidthText(ATenths));
    return picture;
}

}  // namespace brv
