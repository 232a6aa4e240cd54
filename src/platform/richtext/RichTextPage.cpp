#include "platform/richtext/RichTextPage.h"

#include "platform/richtext/RichTextUnits.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>
#include <QTextFrame>

#include <cmath>

namespace brv {

TRichTextPage::TRichTextPage()
    : FDocument(std::make_unique<QTextDocument>()), FLayoutDevice(1, 1, QImage::Format_RGB32) {
    // 254 dots per inch = 10000 dots per metre.
    FLayoutDevice.setDotsPerMeterX(10000);
    FLayoutDevice.setDotsPerMeterY(10000);
    FDocument->documentLayout()->setPaintDevice(&FLayoutDevice);
    FDocument->setUseDesignMetrics(true);
}

TRichTextPage::~TRichTextPage() = default;

void TRichTextPage::LoadFromBytes(const QByteArray& data) {
    FFormatted = false;
    LoadRichText(data, *FDocument);
}

QByteArray TRichTextPage::SaveToBytes() const {
    return WriteRtf(*FDocument);
}

void TRichTextPage::SetPageSize(int width, int height) {
    FPageWidth = width;
    FPageHeight = height;
    FFormatted = false;
}

void TRichTextPage::SetMargins(int left, int top, int right, int bottom) {
    FMarginLeft = left;
    FMarginTop = top;
    FMarginRight = right;
    FMarginBottom = bottom;
    FFormatted = false;
}

void TRichTextPage::SetDefaultFont(const QFont& font, const QColor& color) {
    FDefaultFont = font;
    FDefaultColor = color;
    FFormatted = false;
}

void TRichTextPage::Reformat() {
    QFont font = FDefaultFont;
    // Grey-level anti-aliasing only: painting on white and on black must give the same coverage in
    // every colour channel.
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoSubpixelAntialias));
    FDocument->setDefaultFont(font);

    QTextFrameFormat frame = FDocument->rootFrame()->frameFormat();
    frame.setMargin(0);
    frame.setPadding(0);
    frame.setLeftMargin(TwipsToLayoutUnits(FMarginLeft));
    frame.setTopMargin(TwipsToLayoutUnits(FMarginTop));
    frame.setRightMargin(TwipsToLayoutUnits(FMarginRight));
    frame.setBottomMargin(TwipsToLayoutUnits(FMarginBottom));
    FDocument->rootFrame()->setFrameFormat(frame);
    FDocument->setPageSize(QSizeF(TwipsToLayoutUnits(FPageWidth), TwipsToLayoutUnits(FPageHeight)));
    FPageCount = std::max(1, FDocument->pageCount());
    FFormatted = true;
}

QSizeF TRichTextPage::PageSizeAt(double dpi) const {
    return QSizeF(FPageWidth * dpi / TwipsPerInch, FPageHeight * dpi / TwipsPerInch);
}

void TRichTextPage::PaintPage(QPainter& painter, int pageIndex, const QRectF& target, bool paintBackground) {
    if (!FFormatted) {
        Reformat();
    }
    if (target.isEmpty()) {
        return;
    }
    painter.save();
    if (paintBackground) {
        painter.fillRect(target, Qt::white);
    }
    const QSizeF page = FDocument->pageSize();
    if (page.width() > 0 && page.height() > 0 && pageIndex >= 0 && pageIndex < FPageCount) {
        painter.setClipRect(target, Qt::IntersectClip);
        painter.translate(target.topLeft());
        painter.scale(target.width() / page.width(), target.height() / page.height());
        painter.translate(0, -pageIndex * page.height());
        painter.setRenderHint(QPainter::TextAntialiasing);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, pageIndex * page.height(), page.width(), page.height());
        context.palette.setColor(QPalette::Text, FDefaultColor);
        FDocument->documentLayout()->draw(&painter, context);
    }
    painter.restore();
}

}  // namespace brv
