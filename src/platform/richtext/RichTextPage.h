// A rich text laid out on pages: the text of a box, a preview or a tip, set on a page of a given size
// with margins (in twips), in a default font that applies wherever the text names none. The text is laid
// out at 254 pixels per inch (RichTextUnits.h) whatever it is painted at and whatever the screen's
// resolution, so the number of pages depends on neither.
//
// A page object and its document belong to one thread at a time; any thread may use its own (painting
// goes to a QPainter on a QImage there, never to a widget or pixmap).
#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QRectF>

#include <memory>

class QPainter;
class QTextDocument;

namespace brv {

class TRichTextPage {
public:
    TRichTextPage();
    ~TRichTextPage();
    TRichTextPage(const TRichTextPage&) = delete;
    TRichTextPage& operator=(const TRichTextPage&) = delete;

    // The text. After changing it here, call Reformat before painting or reading PageCount.
    QTextDocument& Document() { return *FDocument; }

    // The text as stored: rich text or plain text in, rich text out (RtfReader.h, RtfWriter.h).
    void LoadFromBytes(const QByteArray& data);
    QByteArray SaveToBytes() const;

    // The page and its margins, in twips. A new page is empty: 0 x 0 without margins.
    void SetPageSize(int width, int height);
    int PageWidth() const { return FPageWidth; }
    int PageHeight() const { return FPageHeight; }
    void SetMargins(int left, int top, int right, int bottom);
    int MarginLeft() const { return FMarginLeft; }
    int MarginTop() const { return FMarginTop; }
    int MarginRight() const { return FMarginRight; }
    int MarginBottom() const { return FMarginBottom; }

    // The character format of text that states none: family, size in points, style and colour.
    void SetDefaultFont(const QFont& font, const QColor& color);
    const QFont& DefaultFont() const { return FDefaultFont; }
    const QColor& DefaultColor() const { return FDefaultColor; }

    // Lays the text out on the current page set-up; PageCount is the number of pages it needs (at least
    // 1; 0 before the first layout). Painting reformats first when the text or the set-up was replaced
    // since.
    void Reformat();
    int PageCount() const { return FPageCount; }

    // The page's size in pixels at dpi pixels per inch.
    QSizeF PageSizeAt(double dpi) const;

    // Paints page pageIndex (from 0) scaled onto target (device pixels of the painter). With
    // paintBackground the target is first filled with the page's white; without it only the text and
    // its own backgrounds are painted, so the same page painted on white and on black gives the
    // coverage of every pixel. Text is anti-aliased in grey levels, never per colour channel.
    void PaintPage(QPainter& painter, int pageIndex, const QRectF& target, bool paintBackground);

private:
    std::unique_ptr<QTextDocument> FDocument;
    std::unique_ptr<QTextDocument> FLayout;  // the copy of the text that is laid out and painted
    int FPageWidth = 0, FPageHeight = 0;
    int FMarginLeft = 0, FMarginTop = 0, FMarginRight = 0, FMarginBottom = 0;
    QFont FDefaultFont;
    QColor FDefaultColor = Qt::black;
    int FPageCount = 0;
    bool FFormatted = false;
};

}  // namespace brv
