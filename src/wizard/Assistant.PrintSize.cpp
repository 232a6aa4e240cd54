/*
 * Works out print lengths, paper hints, preview rectangles and border samples as functions that
 * keep no state between calls. PrintLengthRange runs PrintLengthFor over the photos and collapses
 * the results to one length or a minimum and maximum. PrintPreviewRects crops the picture first
 * and then scales the crop into the box. BorderSample paints a strip whose line thickness comes
 * from BorderSampleLine.
 */
#include "wizard/Assistant.PrintSize.h"

#include "rtl/Format.h"
#include "rtl/Math.h"
#include "skin/BorderWidths.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace brv {

int PrintLengthFor(const TPrintPaper& APaper, int AWidth, int AHeight) {
    const int shorter = std::min(AWidth, AHeight);
    const int longer = std::max(AWidth, AHeight);
    if (shorter <= 0) {
        return APaper.PrintLength;
    }
    // On a width of 1000, a 3000 x 1500 photo gets 500 with flag 2 and 2000 with flag 3; turning
    // the photo changes nothing, as the sides are sorted first.
    switch (APaper.ImageFillFlag) {
        case 2:
            return MulDiv(APaper.PrintWidth, shorter, longer);
        case 3:
            return MulDiv(APaper.PrintWidth, longer, shorter);
        default:
            return APaper.PrintLength;
    }
}

TPrintLengthRange PrintLengthRange(const TPrintPaper& APaper, const std::vector<QSize>& ASizes) {
    if (APaper.ImageFillFlag < 2) {
        return {APaper.PrintLength, APaper.PrintLength, APaper.PrintLength};
    }
    TPrintLengthRange result;
    // Starting from the paper's own length means that a list without a usable size still yields
    // that length, with Min and Max left at 0.
    int last = APaper.PrintLength;
    for (const QSize& size : ASizes) {
        // A photo of unknown size has no length of its own.
        if (size.width() <= 0 || size.height() <= 0) {
            continue;
        }
        last = PrintLengthFor(APaper, size.width(), size.height());
        result.Min = result.Min == 0 ? last : std::min(result.Min, last);
        result.Max = result.Max == 0 ? last : std::max(result.Max, last);
    }
    result.Length = result.Min != result.Max ? 0 : last;
    return result;
}

int PaperSizeHint(const TPrintPaper& APaper) {
    switch (APaper.PrintAspectRatioPAR) {
        case 0:
            if (APaper.ImageFillFlag > 1) {
                return 15700;
            }
            // For a width of 1500 the target is 2000 and the tolerance 75, so lengths from 1926 to
            // 2074 get the hint.
            return APaper.PrintLength > APaper.PrintWidth &&
                           std::abs(APaper.PrintLength - MulDiv(APaper.PrintWidth, 4, 3)) <
                               MulDiv(APaper.PrintWidth, 5, 100)
                       ? 15701
                       : 0;
        case 1:
            return 15702;
        case 2:
            return 15703;
        case 3:
            return 15704;
        default:
            return 0;
    }
}

TPrintPreview PrintPreviewRects(const QSize& APicture, int AWidth, int ALength, const QSize& ABox) {
    TPrintPreview result;
    if (APicture.isEmpty() || AWidth <= 0 || ALength <= 0 || ABox.isEmpty()) {
        return result;
    }
    int w = APicture.width();
    // The print's length runs across the picture. A 3000 x 2000 picture for a 1000 x 1000 print
    // first gives h = 3000, too high, so the crop becomes 2000 x 2000 at x = 500.
    int h = MulDiv(w, AWidth, ALength);
    if (h > APicture.height()) {
        h = APicture.height();
        w = MulDiv(h, ALength, AWidth);
    }
    result.Source = QRect((APicture.width() - w) / 2, (APicture.height() - h) / 2, w, h);
    int tw = ABox.width();
    int th = MulDiv(tw, h, w);
    if (th > ABox.height()) {
        th = ABox.height();
        tw = MulDiv(th, w, h);
    }
    result.Target = QRect((ABox.width() - tw) / 2, (ABox.height() - th) / 2, tw, th);
    return result;
}

QString BorderSampleCaption(int ATenths, const QString& ANoBorder) {
    return ATenths <= 0 ? ANoBorder : BorderWidthText(ATenths);
}

int BorderSampleLine(int ATenths, int ASampleHeight) {
    // On a sample 25 high, 20 tenths give 15 pixels; widths above 25 tenths draw no thicker.
    return MulDiv(ASampleHeight - 10, std::min(ATenths, ASampleHeight), 20);
}

QImage BorderSample(int ATenths, const QString& ACaption) {
    QImage result(150, 25, QImage::Format_RGB888);
    result.fill(QColor(0xD7, 0xD1, 0xC9));
    QPainter painter(&result);
    if (ATenths > 0) {
        const int line = BorderSampleLine(ATenths, result.height());
        painter.fillRect(0, result.height() / 2 - line / 2, result.width(), std::max(1, line), Qt::black);
    }
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(12);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(result.rect(), Qt::AlignCenter, ACaption);
    return result;
}

}  // namespace brv
