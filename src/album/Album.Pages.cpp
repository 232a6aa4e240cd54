/*
 * Holds the pages of a sheet, draws their page numbers and stores both pages and page lists as
 * records. A page's getters load its data and fill in missing margins before they answer, and
 * changes mark the storage as modified. To draw a number, the format text is filled in, rendered
 * to a bitmap with alpha at a fixed resolution, placed inside the margins as seen on the upright
 * sheet, and scaled to the destination. The list keeps plain pointers and hands each page its
 * parent when it is fetched, which drawing relies on for the sheet's size and rotation. The fields
 * of a record must be written and read in the same order.
 */
#include "album/Album.Pages.h"

#include "album/Album.Layers.Internal.h"
#include "album/Album.Sheets.h"
#include "catalog/EntityManager.h"
#include "catalog/Products.h"
#include "core/GeoTransform.h"
#include "dunmarro/maindefs.h"
#include "ipp/ImagePackRoutes.h"
#include "rtl/Math.h"
#include "rtl/SysUtils.h"
#include "rtl/UIConsts.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <pugixml.hpp>

#include <cmath>
#include <mutex>

namespace brv {

using namespace albumrecords;

// The margin Load puts on a side that holds 0, chosen by product: 10 for product 17, 40 for
// product 41, 100 for a product not listed.
int PageMarginDefault(int AProductID) {
    switch (AProductID) {
        case 17:
        case 27:
        case 45:
        case 46:
            return 10;
        case 41:
            return 40;
        case 43:
        case 44:
            return 50;
        default:
            return 100;
    }
}

// ---- TPage

TPage::TPage() {
    // The font a new page starts with; reading a record replaces it.
    FFont.Name = QStringLiteral("Arial");
    FFont.Size = 10;
}

// A margin of 0 counts as not set and is replaced by the product's default, side by side. For
// product 41, margins of 0, 25, 0, 0 become 40, 25, 40, 40. Outside an album storage they stay 0.
// The storage is not marked as modified for this.
void TPage::Load() {
    LoadResources();
    if (IAlbumStorage* album = AlbumStorage()) {
        const int margin = PageMarginDefault(album->AlbumProductID());
        for (int* side : {&FMargins.Left, &FMargins.Top, &FMargins.Right, &FMargins.Bottom}) {
            if (*side == 0) {
                *side = margin;
            }
        }
    }
}

// The getter runs Load before it reads, so a margin never comes back without its default. The
// setter leaves both the comparison and the assignment to Change.
#define BRV_PAGE_PROPERTY(Type, Name, Field) \
    Type TPage::Name() {                     \
        Load();                              \
        return Field;                        \
    }                                        \
    void TPage::Set##Name(Type AValue) {     \
        Change(Field, AValue);               \
    }
BRV_PAGE_PROPERTY(int, Number, FNumber)
BRV_PAGE_PROPERTY(int, Left, FLeft)
BRV_PAGE_PROPERTY(int, Top, FTop)
BRV_PAGE_PROPERTY(int, Right, FRight)
BRV_PAGE_PROPERTY(int, Bottom, FBottom)
BRV_PAGE_PROPERTY(TIEPixelFormat, ColorSpace, FColorSpace)
BRV_PAGE_PROPERTY(int, MarginLeft, FMargins.Left)
BRV_PAGE_PROPERTY(int, MarginTop, FMargins.Top)
BRV_PAGE_PROPERTY(int, MarginRight, FMargins.Right)
BRV_PAGE_PROPERTY(int, MarginBottom, FMargins.Bottom)
BRV_PAGE_PROPERTY(TPageNumberPosition, PageNumberPosition, FPageNumberPosition)
BRV_PAGE_PROPERTY(TPageNumberAlignment, PageNumberAlignment, FPageNumberAlignment)
BRV_PAGE_PROPERTY(int, Category, FCategory)
BRV_PAGE_PROPERTY(TPageFlags, Flags, FFlags)
#undef BRV_PAGE_PROPERTY

TRect TPage::BoundRect() {
    Load();
    return {FLeft, FTop, FRight, FBottom};
}

// Sets the four edges as one change, so the storage is marked once at most. Load comes first so
// that the comparison is made with the stored edges.
void TPage::SetBoundRect(const TRect& AValue) {
    Load();
    if (AValue != TRect(FLeft, FTop, FRight, FBottom)) {
        FLeft = AValue.Left;
        FTop = AValue.Top;
        FRight = AValue.Right;
        FBottom = AValue.Bottom;
        StorageInvalidate();
    }
}

TRect TPage::Margins() {
    Load();
    return FMargins;
}

void TPage::SetMargins(const TRect& AValue) {
    Change(FMargins, AValue);
}

int TPage::Rotation() {
    Load();
    return FRotation;
}

void TPage::SetRotation(int AValue) {
    // The angle is normalised here and again when a record is read, so both ways into the field
    // give the same form.
    Change(FRotation, NormalizeAngle(AValue));
}

QString TPage::PageNumberFormat() {
    Load();
    return FPageNumberFormat;
}

void TPage::SetPageNumberFormat(const QString& AValue) {
    Change(FPageNumberFormat, AValue);
}

TStoredFont TPage::Font() {
    Load();
    return FFont;
}

void TPage::SetFont(const TStoredFont& AValue) {
    Change(FFont, AValue);
}

// The catalogue's text for the number when the product is known there, otherwise the plain number.
QString TPage::Name() {
    const int number = Number();
    if (IAlbumStorage* album = AlbumStorage()) {
        // A product the catalogue does not hold has no names of its own: the number stands.
        if (CatalogueManager != nullptr) {
            if (TProduct* product = CatalogueManager->Find<TProduct>(album->AlbumProductID())) {
                return product->GetPageNumberStr(number);
            }
        }
    }
    return QString::number(number);
}

void TPage::Offset(int dx, int dy) {
    // A move by nothing returns before the page is loaded or marked as modified.
    if (dx == 0 && dy == 0) {
        return;
    }
    Load();
    FLeft += dx;
    FRight += dx;
    FTop += dy;
    FBottom += dy;
    StorageInvalidate();
}

// Goes through the getters and setters, so the source is loaded first and its margins arrive with
// the defaults filled in: a 0 in an album of product 17 is copied as 10.
void TPage::Assign(TPage& ASource) {
    SetNumber(ASource.Number());
    SetLeft(ASource.Left());
    SetTop(ASource.Top());
    SetRight(ASource.Right());
    SetBottom(ASource.Bottom());
    SetMarginLeft(ASource.MarginLeft());
    SetMarginTop(ASource.MarginTop());
    SetMarginRight(ASource.MarginRight());
    SetMarginBottom(ASource.MarginBottom());
    SetRotation(ASource.Rotation());
    SetPageNumberPosition(ASource.PageNumberPosition());
    SetPageNumberAlignment(ASource.PageNumberAlignment());
    SetPageNumberFormat(ASource.PageNumberFormat());
    SetCategory(ASource.Category());
    SetFlags(ASource.Flags());
}

// Puts the page number in place of %1 and the album's page count in place of %2: "%1 / %2" on page
// 5 of 40 gives "5 / 40". Outside an album the page's own number stands for the count.
QString TPage::PageNumberText() {
    const int number = Number();
    QString text = PageNumberFormat();
    text.replace(QStringLiteral("%1"), QString::number(number));
    IAlbumStorage* album = AlbumStorage();
    text.replace(QStringLiteral("%2"),
                 QString::number(album != nullptr ? album->AlbumNumberOfPages() : number));
    return text;
}

namespace {

QString Attribute(const pugi::xml_attribute& AAttribute) {
    return QString::fromUtf8(AAttribute.value());
}

// Whether the catalogue's colour text (an alpha colour as every XML colour is written) names AColor; a text
// that is no colour names none.
bool SameAlphaColor(const QString& AText, TAlphaColor AColor) {
    try {
        return ReadAlphaColor(AText) == AColor;
    } catch (const EConvertError&) {
        return false;
    }
}

// The ID of the child with the most attributes among those AMatches accepts, the first among equals.
template <class TMatches>
int BestCandidateID(const pugi::xml_node& ANode, TMatches AMatches) {
    int best = -1;
    // Stays 0 when no child is accepted, and also when the chosen child has no readable ID.
    int result = 0;
    for (pugi::xml_node candidate : ANode.children()) {
        if (candidate.type() != pugi::node_element || !AMatches(candidate)) {
            continue;
        }
        const int count =
            static_cast<int>(std::distance(candidate.attributes_begin(), candidate.attributes_end()));
        // The comparison is strict, so a later child with the same count does not replace an
        // earlier one. Starting from -1 lets even a child without attributes win.
        if (count > best) {
            best = count;
            result = StrToIntDef(Attribute(candidate.attribute("ID")), 0);
        }
    }
    return result;
}

}  // namespace

// The Value attribute must equal the page's format exactly. Each font attribute is a condition
// only where it is present, and the child with the most attributes wins. For a page in size 10, a
// child with Value and FontSize="10" goes before one with Value alone. Without a node the result
// is 0.
int TPage::GetPageNumberFormatID(const pugi::xml_node& AFormatNode) {
    if (!AFormatNode) {
        return 0;
    }
    const QString format = PageNumberFormat();
    const TStoredFont font = Font();
    return BestCandidateID(AFormatNode, [&](const pugi::xml_node& candidate) {
        if (Attribute(candidate.attribute("Value")) != format) {
            return false;
        }
        for (pugi::xml_attribute attribute : candidate.attributes()) {
            const QString name = QString::fromUtf8(attribute.name());
            const QString value = Attribute(attribute);
            bool flag = false;
            if (name == QLatin1String("FontName")) {
                // Font names are compared without regard to case, unlike the format text.
                if (!SameText(value, font.Name)) {
                    return false;
                }
            } else if (name == QLatin1String("FontSize")) {
                int size = 0;
                if (!TryStrToInt(value, size) || size != font.Size) {
                    return false;
                }
            } else if (name == QLatin1String("FontColor")) {
                if (!SameAlphaColor(value, ColorToAlphaColor(font.Color))) {
                    return false;
                }
            } else {
                // Each style has its own bit in font.Style, so 3 means bold and italic. Names
                // outside this table, such as ID, set no condition but still count towards the
                // number of attributes. A value that is no boolean rejects the child.
                static const std::pair<const char*, int> styles[] = {
                    {"Bold", 1}, {"Italic", 2}, {"Underline", 4}, {"StrikeOut", 8}};
                for (const auto& [styleName, bit] : styles) {
                    if (name == QLatin1String(styleName) &&
                        (!TryStrToBool(value, flag) || flag != ((font.Style & bit) != 0))) {
                        return false;
                    }
                }
            }
        }
        return true;
    });
}

int TPage::GetPageNumberStyleID(const pugi::xml_node& AStyleNode, const pugi::xml_node& AFormatNode) {
    if (!AStyleNode) {
        return 0;
    }
    // The format has to be resolved first, since styles refer to it by ID. When no format matches,
    // the ID is 0 and only styles with FormatID 0 or without that attribute can fit.
    const int formatID = GetPageNumberFormatID(AFormatNode);
    const int position = PageNumberPosition();
    const int alignment = PageNumberAlignment();
    return BestCandidateID(AStyleNode, [&](const pugi::xml_node& candidate) {
        const std::pair<const char*, int> wanted[] = {
            {"Position", position}, {"Alignment", alignment}, {"FormatID", formatID}};
        for (const auto& [name, number] : wanted) {
            const pugi::xml_attribute attribute = candidate.attribute(name);
            int value = 0;
            // A missing attribute fits any page; one that is present but no number rejects the
            // style.
            if (attribute && (!TryStrToInt(Attribute(attribute), value) || value != number)) {
                return false;
            }
        }
        return true;
    });
}

namespace {

// Text is measured and drawn on shared font machinery: one thread at a time.
std::mutex& TextLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

// Draws the text with Qt, crops it to its visible pixels and returns it as a bitmap filled with
// the font's colour, the glyphs held in the alpha channel. An empty bitmap means there is nothing
// to draw, and callers test for that.
void RenderPageNumberText(const QString& AText, const TStoredFont& AFont, TIEBitmap& ABitmap) {
    ABitmap.FreeImage();
    if (AText.isEmpty()) {
        return;
    }
    QImage canvas;
    {
        // The lock covers measuring and drawing only. The pixel scan below works on this call's
        // own canvas and needs none.
        std::lock_guard<std::mutex> guard(TextLock());
        QFont font(AFont.Name);
        // Points at 254 pixels per inch.
        font.setPixelSize(std::max(1, MulDiv(AFont.Size, 254, 72)));
        font.setBold((AFont.Style & 1) != 0);
        font.setItalic((AFont.Style & 2) != 0);
        font.setUnderline((AFont.Style & 4) != 0);
        font.setStrikeOut((AFont.Style & 8) != 0);
        font.setStyleStrategy(QFont::PreferAntialias);
        // The 100 x 100 rectangle is just an anchor: the text is a single line, may come out
        // larger, and only its measured size is used.
        const QRect r = QFontMetrics(font).boundingRect(
            QRect(0, 0, 100, 100), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, AText);
        if (r.width() <= 0 || r.height() <= 0) {
            return;
        }
        // The text's coverage is the alpha of the drawing on a transparent canvas, whatever its colour.
        canvas = QImage(r.width(), r.height(), QImage::Format_ARGB32);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(QColor(Qt::black));
        painter.drawText(QRect(0, 0, r.width(), r.height()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, AText);
    }
    // Starts as an inverted box that the first visible pixel corrects. If right is still -1
    // afterwards, no pixel was drawn.
    int left = canvas.width(), top = canvas.height(), right = -1, bottom = -1;
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            if (qAlpha(row[x]) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return;
    }
    // Both edges are inclusive, hence the + 1: visible pixels from 2 to 21 are 20 wide.
    const int w = right - left + 1;
    const int h = bottom - top + 1;
    ABitmap.Allocate(w, h, ie24RGB);
    // The whole area gets the font's colour, edges included, so half-covered pixels blend with the
    // background without a dark rim.
    ABitmap.Fill(ResolveColor(AFont.Color));
    TIEBitmap* alpha = ABitmap.AlphaChannel();
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(top + y));
        uint8_t* a = alpha->Scanline(y);
        for (int x = 0; x < w; ++x) {
            a[x] = static_cast<uint8_t>(qAlpha(row[left + x]));
        }
    }
    // The coverage was written straight into the scanlines, so the flag for a fully opaque channel
    // is cleared by hand.
    alpha->SetFull(false);
}

// Draws only the page number, not the page's content. The destination rectangle stands for the
// whole page, and the number is scaled with it. Pages numbered 0 or below, such as the cover's -1
// and -2, get none.
void TPage::RenderToBitmap(TIEBitmap& ABitmap, const TRect& AUpdRect, int xDst, int yDst, int dxDst,
                           int dyDst, bool EnableAlpha, bool SolidBackground, TResampleFilter Filter) {
    Load();
    if (FPageNumberPosition == pnNone || FNumber <= 0) {
        return;
    }
    const TRect page = BoundRect();
    // A page without area has no scale to the destination.
    if (page.Width() <= 0 || page.Height() <= 0 || dxDst <= 0 || dyDst <= 0) {
        return;
    }
    // A page without a parent is treated as if an unrotated sheet ended at its right and bottom
    // edges.
    int sheetWidth = page.Right;
    int sheetHeight = page.Bottom;
    int sheetRotation = 0;
    if (FParent != nullptr) {
        sheetWidth = FParent->Width();
        sheetHeight = FParent->Height();
        sheetRotation = FParent->Rotation();
    }
    const TRect content(page.Left + FMargins.Left, page.Top + FMargins.Top, page.Right - FMargins.Right,
                        page.Bottom - FMargins.Bottom);
    // Page and content are turned back by the sheet's rotation, so that left, right, top and
    // bottom mean what a reader of the upright sheet sees. A sheet at 90 is turned by 270; the
    // modulo keeps an unrotated one at 0 instead of 360.
    const int back = (360 - sheetRotation) % 360;
    const TRect c = TGeoTransform().TranslateRect(content, sheetWidth, sheetHeight, back);
    const TRect p = TGeoTransform().TranslateRect(page, sheetWidth, sheetHeight, back);
    // The margins are measured again after the turn, because a side margin may now be at the top
    // or bottom.
    const int mL = c.Left - p.Left;
    const int mT = c.Top - p.Top;
    const int mR = p.Right - c.Right;
    const int mB = p.Bottom - c.Bottom;

    const float sx = static_cast<float>(dxDst) / static_cast<float>(page.Width());
    const float sy = static_cast<float>(dyDst) / static_cast<float>(page.Height());
    // The offset makes the page's left edge land on xDst. A page from 2100 to 4200 drawn 420 wide
    // at 0 has sx = 0.2 and ox = -420, so 2100 maps to 0.
    const float ox = static_cast<float>(xDst) - static_cast<float>(page.Left) * sx;
    const float oy = static_cast<float>(yDst) - static_cast<float>(page.Top) * sy;

    TIEBitmap text;
    RenderPageNumberText(PageNumberText(), FFont, text);
    if (text.IsEmpty()) {
        return;
    }
    const int tw = text.Width();
    const int th = text.Height();
    const int cw = p.Right - p.Left - mL - mR;
    int x = 0;
    switch (FPageNumberAlignment) {
        case pnCenter:
            x = p.Left + mL + (cw - tw) / 2;
            break;
        case pnExternal:
            // A page touching the left edge of the upright sheet counts as a left page, with its
            // outer side on the left; any other page has it on the right. pnInternal is the
            // reverse.
            x = p.Left == 0 ? p.Left + mL : p.Right - mR - tw;
            break;
        case pnInternal:
            x = p.Left == 0 ? p.Right - mR - tw : p.Left + mL;
            break;
        case pnLeft:
            x = p.Left + mL;
            break;
        case pnRight:
            x = p.Right - mR - tw;
            break;
    }
    // The text is centred on the margin line, not set inside it: with a top margin of 100 and a
    // text 30 high it runs from 85 to 115 below the page's top.
    const int y = FPageNumberPosition == pnTop ? p.Top + mT - th / 2 : p.Bottom - mB - th / 2;
    // The text rectangle is still in upright coordinates. After a quarter turn width and height
    // have changed places there, so they are passed swapped when turning back to the sheet's own
    // coordinates.
    const bool swapped = sheetRotation == 90 || sheetRotation == 270;
    const TRect placed =
        TGeoTransform().TranslateRect(TRect(x, y, x + tw, y + th), swapped ? sheetHeight : sheetWidth,
                                      swapped ? sheetWidth : sheetHeight, sheetRotation);
    if (FRotation != 0) {
        // Colour and alpha are rotated apart because the new corners need different fills: 0 in
        // the alpha to stay transparent, the font's colour in the picture to keep the edges clean.
        std::unique_ptr<TIEBitmap> alpha = text.DetachAlphaChannel();
        RotateAlphaFast(*alpha, FRotation, true, 0);
        RotateBitmapFast(text, FRotation, true, ColorToRGB(ResolveColor(FFont.Color)));
        alpha->SetFull(false);
        text.ReplaceAlphaChannel(std::move(alpha));
    }
    const int X = static_cast<int>(Trunc(sx * placed.Left + ox));
    const int Y = static_cast<int>(Trunc(sy * placed.Top + oy));
    // The size is the difference of two truncated edges, so the right edge falls where its own
    // position maps. It uses the bitmap's size and not that of placed, since the rotation above
    // may have changed it.
    const int DW = static_cast<int>(Trunc(sx * (placed.Left + text.Width()) + ox)) - X;
    const int DH = static_cast<int>(Trunc(sy * (placed.Top + text.Height()) + oy)) - Y;
    std::optional<TRect> clip;
    if (!AUpdRect.IsEmpty()) {
        // The update rectangle excludes its right and bottom edges while the clip includes them,
        // so 0 to 100 becomes 0 to 99. An empty update rectangle means no clipping.
        clip = TRect(AUpdRect.Left, AUpdRect.Top, AUpdRect.Right - 1, AUpdRect.Bottom - 1);
    }
    text.RenderToTIEBitmap(ABitmap, X, Y, DW, DH, 0, 0, text.Width(), text.Height(), EnableAlpha,
                           SolidBackground, 255, Filter, ielNormal, 1.0, clip);
}

// Draws at the page's own place on the sheet, pixel for pixel: the scale is 1 and the offset 0.
void TPage::RenderToBitmap(TIEBitmap& ABitmap) {
    const TRect page = BoundRect();
    RenderToBitmap(ABitmap, page, page.Left, page.Top, page.Width(), page.Height(), true, true,
                   RenderFilter());
}

// ReadRecord reads the same values in the same order, so a change here has to be made there too.
// It accepts only kRecordVersion, so a changed layout also needs a new version number. The values
// come from the getters, which means margins are written with their defaults filled in.
void TPage::WriteRecord(TStream& AStream) {
    TObjectStorageWriter writer(AStream);
    writer.WriteInteger(Number());
    writer.WriteInteger(Left());
    writer.WriteInteger(Top());
    writer.WriteInteger(Right());
    writer.WriteInteger(Bottom());
    writer.WriteInteger(MarginLeft());
    writer.WriteInteger(MarginTop());
    writer.WriteInteger(MarginRight());
    writer.WriteInteger(MarginBottom());
    writer.WriteInteger(Rotation());
    writer.WriteInteger(PageNumberPosition());
    writer.WriteInteger(PageNumberAlignment());
    writer.WriteString(PageNumberFormat());
    writer.WriteTFont(Font());
    writer.WriteInteger(Category());
    writer.WriteInteger(static_cast<int32_t>(Flags()));
}

// Fills the fields directly and keeps margins of 0 as stored; Load puts the defaults in when the
// page is used.
void TPage::ReadRecord(TStream& AStream, int AVersion) {
    if (AVersion != kRecordVersion) {
        throw Exception(QStringLiteral("ObjectVersion %1 Invalid").arg(AVersion));
    }
    TObjectStorageReader reader(AStream);
    FNumber = reader.ReadInteger();
    FLeft = reader.ReadInteger();
    FTop = reader.ReadInteger();
    FRight = reader.ReadInteger();
    FBottom = reader.ReadInteger();
    FMargins.Left = reader.ReadInteger();
    FMargins.Top = reader.ReadInteger();
    FMargins.Right = reader.ReadInteger();
    FMargins.Bottom = reader.ReadInteger();
    FRotation = NormalizeAngle(reader.ReadInteger());
    const int position = reader.ReadInteger();
    const int alignment = reader.ReadInteger();
    // Values outside the enumerations are damage: the number is then not drawn, or drawn centred.
    FPageNumberPosition = position >= pnNone && position <= pnBottom ? TPageNumberPosition(position) : pnNone;
    FPageNumberAlignment =
        alignment >= pnCenter && alignment <= pnRight ? TPageNumberAlignment(alignment) : pnCenter;
    FPageNumberFormat = reader.ReadString();
    reader.ReadTFont(FFont);
    FCategory = reader.ReadInteger();
    FFlags = static_cast<TPageFlags>(reader.ReadInteger());
}

// ---- TPageList

TPageList::~TPageList() {
    // Only a list outside any storage frees its pages here; with a storage the destructor leaves
    // them alone.
    if (FStorage == nullptr) {
        BeforeFree();
    }
}

void TPageList::BeforeFree() {
    Clear();
}

int TPageList::Count() {
    LoadResources();
    return static_cast<int>(FList.size());
}

TPage* TPageList::Get(int AIndex) {
    LoadResources();
    if (AIndex < 0 || AIndex >= static_cast<int>(FList.size())) {
        RaiseListIndexError(AIndex);
    }
    TPage* page = FList[static_cast<size_t>(AIndex)];
    if (page != nullptr) {
        // The parent is set on each fetch, since Add and Put do not set it. A page must come from
        // here before it is drawn, or it takes its own edges for the sheet's size.
        page->SetParent(FParent);
    }
    return page;
}

// The page that was in the slot is not freed; it stays with the caller. Null is allowed and leaves
// an empty slot for Pack to remove.
void TPageList::Put(int AIndex, TPage* AItem) {
    LoadResources();
    if (AIndex < 0 || AIndex >= static_cast<int>(FList.size())) {
        RaiseListIndexError(AIndex);
    }
    if (FList[static_cast<size_t>(AIndex)] != AItem) {
        FList[static_cast<size_t>(AIndex)] = AItem;
        StorageInvalidate();
    }
}

int TPageList::Add(TPage* AItem) {
    LoadResources();
    FList.push_back(AItem);
    StorageInvalidate();
    return static_cast<int>(FList.size()) - 1;
}

// Takes the page out without freeing it, so the caller has to keep or free it. A page not in the
// list changes nothing.
void TPageList::Extract(TPage* AItem) {
    LoadResources();
    auto it = std::find(FList.begin(), FList.end(), AItem);
    if (it != FList.end()) {
        FList.erase(it);
        StorageInvalidate();
    }
}

void TPageList::Delete(TPage* AItem) {
    // Out of the list first, then freed, so no slot is left pointing at a freed page.
    Extract(AItem);
    TAlbumObject::Free(AItem);
}

// Being const, this does not load the list. It searches the pages already in memory, so the list
// should have been loaded by an earlier call such as Count().
int TPageList::IndexOf(TPage* AItem) const {
    auto it = std::find(FList.begin(), FList.end(), AItem);
    return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

void TPageList::Clear() {
    LoadResources();
    // A list that is already empty is not marked as modified.
    if (FList.empty()) {
        return;
    }
    FreeListItems(FStorage, FList);
    StorageInvalidate();
}

void TPageList::Pack() {
    LoadResources();
    if (PackList(FList)) {
        StorageInvalidate();
    }
}

// Where pages overlap, the first in list order wins. Null means the point lies on no page.
TPage* TPageList::PageAtPt(int x, int y) {
    for (int i = 0; i < Count(); ++i) {
        TPage* page = Get(i);
        if (page != nullptr && page->BoundRect().Contains(TPoint(x, y))) {
            return page;
        }
    }
    return nullptr;
}

TPage* TPageList::PageAtPt(const QPointF& APoint) {
    return PageAtPt(static_cast<int>(Round(APoint.x())), static_cast<int>(Round(APoint.y())));
}

// A 0 means either no page at this point or a page of category 0.
int TPageList::CategoryAtPt(int x, int y) {
    TPage* page = PageAtPt(x, y);
    return page != nullptr ? page->Category() : 0;
}

// The numbers come in list order, unsorted. Each entry must be a page, so a list with emptied
// slots has to be packed first.
std::vector<int> TPageList::GetPageNumbers() {
    std::vector<int> result;
    for (TPage* page : *this) {
        result.push_back(page->Number());
    }
    return result;
}

// Joins rising runs of consecutive numbers: 1, 2, 3, 7 gives "1 - 3,7". Only neighbours in list
// order join, so 4, 3 gives "4,3". A first and last of 0 mean that no run is open, so a page
// numbered 0 standing alone is left out.
QString TPageList::GetPageNumbersAsText() {
    QString text;
    int first = 0;
    int last = 0;
    auto close = [&] {
        if (first == 0 && last == 0) {
            return;
        }
        if (!text.isEmpty()) {
            text += QLatin1Char(',');
        }
        text += first == last ? QString::number(first) : QStringLiteral("%1 - %2").arg(first).arg(last);
        first = last = 0;
    };
    for (int n : GetPageNumbers()) {
        if (first == 0 && last == 0) {
            first = last = n;
        } else if (n == last + 1) {
            last = n;
        } else {
            close();
            first = last = n;
        }
    }
    // The last run is still open when the loop ends.
    close();
    return text;
}

// Each category appears once, in the order first met: pages of categories 2, 1, 1 give "2,1".
QString TPageList::GetCategories() {
    QStringList categories;
    for (TPage* page : *this) {
        const QString category = QString::number(page->Category());
        if (!categories.contains(category)) {
            categories.append(category);
        }
    }
    return categories.join(QLatin1Char(','));
}

TPage* TPageList::First() {
    return Count() == 0 ? nullptr : Get(0);
}

TPage* TPageList::Last() {
    return Count() == 0 ? nullptr : Get(Count() - 1);
}

// With duplicate numbers the first page in the list is returned, and empty slots are skipped.
TPage* TPageList::Locate(int APageNumber) {
    for (TPage* page : *this) {
        if (page != nullptr && page->Number() == APageNumber) {
            return page;
        }
    }
    return nullptr;
}

// Grows a rectangle from the first page and requires each next page to share a whole side with it.
// The order counts: columns 0-100, 100-200 and 200-300 pass, but with the last two exchanged the
// second page touches nothing and the result is false. A single page passes, an empty list does
// not.
bool TPageList::Contiguous() {
    if (Count() == 0) {
        return false;
    }
    TRect u = Get(0)->BoundRect();
    for (int i = 1; i < Count(); ++i) {
        const TRect p = Get(i)->BoundRect();
        const bool beside =
            p.Top == u.Top && p.Bottom == u.Bottom && (p.Right == u.Left || p.Left == u.Right);
        const bool above = p.Left == u.Left && p.Right == u.Right && (p.Bottom == u.Top || p.Top == u.Bottom);
        if (!beside && !above) {
            return false;
        }
        // The next page is measured against everything joined so far, so in a two by two grid
        // listed row by row the third page fails: it is only half as wide as the first row.
        UnionRect(u, u, p);
    }
    return true;
}

void TPageList::WriteRecord(TStream& AStream) {
    // Loads first, so that a list not yet used is written with its pages.
    LoadResources();
    WriteObjectList(FStorage, FList, AStream);
}

// The version is not looked at here; each page checks its own when its record is read.
void TPageList::ReadRecord(TStream& AStream, int) {
    MergeStoredList(FStorage, FList, AStream);
}

}  // namespace brv
