/*
 * Keeps a rich text in FDocument and paints it page by page from FLayout, a copy laid out at 254
 * pixels per inch. Loading a text or setting the page size, margins or default font clears
 * FFormatted; PaintPage then calls Reformat, which makes a new copy, scales its point sizes and
 * sets up its page. FDocument keeps the sizes as loaded, and SaveToBytes writes that one.
 */
#include "platform/richtext/RichTextPage.h"

#include "platform/richtext/RichTextUnits.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include <vector>

namespace brv {

namespace {

// Qt lays a document out in pixels of the screen's logical resolution: font points become pixels at that
// resolution, every other length is taken as it stands. Scaling the point sizes by 254 / that resolution
// lays the text out at 254 pixels per inch on any screen.
double PointScale() {
    // A new image has the logical resolution of the screen.
    return double(RichTextLayoutDpi) / QImage(1, 1, QImage::Format_RGB32).logicalDpiY();
}

// Multiplies the point sizes stated in the text and in paragraph marks. On a 96 dpi screen the
// scale is 254 / 96, so 12 points become 31.75, which Qt turns into 42.3 pixels: 12 / 72 inch at
// 254 per inch. Text that states no size is left to the default font, which Reformat scales.
void ScalePointSizes(QTextDocument& document, double scale) {
    struct TRange {
        int Position, Length;
        double PointSize;
    };
    // The ranges are gathered first, as changing formats while walking the blocks could join or
    // split the fragments being walked. Positions stay valid, since no text is added or removed.
    std::vector<TRange> ranges;
    std::vector<std::pair<int, double>> marks;  // block position, point size of its paragraph mark
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.charFormat().hasProperty(QTextFormat::FontPointSize)) {
            marks.emplace_back(block.position(), block.charFormat().fontPointSize());
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().hasProperty(QTextFormat::FontPointSize)) {
                ranges.push_back(
                    {fragment.position(), fragment.length(), fragment.charFormat().fontPointSize()});
            }
        }
    }
    QTextCursor cursor(&document);
    for (const TRange& range : ranges) {
        cursor.setPosition(range.Position);
        cursor.setPosition(range.Position + range.Length, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setFontPointSize(range.PointSize * scale);
        cursor.mergeCharFormat(format);
    }
    // The mark's size sets the height of an empty paragraph, which has no fragment to carry one.
    for (const auto& [position, pointSize] : marks) {
        cursor.setPosition(position);
        QTextCharFormat format = cursor.blockCharFormat();
        format.setFontPointSize(pointSize * scale);
        cursor.setBlockCharFormat(format);
    }
}

}  // namespace

TRichTextPage::TRichTextPage() : FDocument(std::make_unique<QTextDocument>()) {}

TRichTextPage::~TRichTextPage() = default;

void TRichTextPage::LoadFromBytes(const QByteArray& data) {
    // Cleared before loading, so a load that throws part-way still leads to a new layout.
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
    // Scaling works on a fresh clone; on the same document a second Reformat would scale the sizes
    // again.
    FLayout.reset(FDocument->clone());
    QTextDocument& layout = *FLayout;
    const double scale = PointScale();
    ScalePointSizes(layout, scale);

    QFont font = FDefaultFont;
    // A font set in pixels has no point size (-1) and is left as it is.
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * scale);
    }
    // Grey-level anti-aliasing only: painting on white and on black must give the same coverage in
    // every colour channel.
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoSubpixelAntialias));
    layout.setDefaultFont(font);
    layout.setUseDesignMetrics(true);
    layout.setDefaultTextOption(FDocument->defaultTextOption());

    QTextFrameFormat frame = layout.rootFrame()->frameFormat();
    // setMargin also sets the four sides, so it must come before them.
    frame.setMargin(0);
    frame.setPadding(0);
    frame.setLeftMargin(TwipsToLayoutUnits(FMarginLeft));
    frame.setTopMargin(TwipsToLayoutUnits(FMarginTop));
    frame.setRightMargin(TwipsToLayoutUnits(FMarginRight));
    frame.setBottomMargin(TwipsToLayoutUnits(FMarginBottom));
    layout.rootFrame()->setFrameFormat(frame);
    layout.setPageSize(QSizeF(TwipsToLayoutUnits(FPageWidth), TwipsToLayoutUnits(FPageHeight)));
    FPageCount = std::max(1, layout.pageCount());
    FFormatted = true;
}

QSizeF TRichTextPage::PageSizeAt(double dpi) const {
    return QSizeF(FPageWidth * dpi / TwipsPerInch, FPageHeight * dpi / TwipsPerInch);
}

void TRichTextPage::PaintPage(QPainter& painter, int pageIndex, const QRectF& target, bool paintBackground) {
    // Comes before the test for an empty target, so PageCount is up to date even when nothing is
    // painted.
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
    const QSizeF page = FLayout->pageSize();
    if (page.width() > 0 && page.height() > 0 && pageIndex >= 0 && pageIndex < FPageCount) {
        painter.setClipRect(target, Qt::IntersectClip);
        // The calls act on a layout point in reverse order: with pages 2970 high and a target 1485
        // high, y = 6040 on page 2 moves to 100, is halved to 50 and is counted from the target's
        // top.
        painter.translate(target.topLeft());
        painter.scale(target.width() / page.width(), target.height() / page.height());
        painter.translate(0, -pageIndex * page.height());
        painter.setRenderHint(QPainter::TextAntialiasing);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, pageIndex * page.height(), page.width(), page.height());
        context.palette.setColor(QPalette::Text, FDefaultColor);
        FLayout->documentLayout()->draw(&painter, context);
    }
    painter.restore();
}

}  // namespace brv
