// The calendar renderer: text items and captions.
#include "calendar/CalendarRender.h"
#include "calendar/CalendarRender.Internal.h"

#include "calendar/mooncalc.h"
#include "core/Helpers.h"
#include "dunmarro/maindefs.h"
#include "rtl/Math.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

namespace brv {

using namespace calendarrender;

// =========================================================================================================
// Text items

int TCalendarFont::Size() const {
    // Height is in pixels, and its sign plays no part here: -16 at 96 pixels per inch is 16 * 72 /
    // 96 = 12 points.
    return MulDiv(std::abs(Height), 72, PixelsPerInch);
}

void TCalendarFont::SetSize(int APoints) {
    // The negative sign marks a character height, which ToQFont uses as it is; 12 points at 96
    // pixels per inch give -16. PixelsPerInch must be set before this call, since a later change
    // does not recompute Height.
    Height = -MulDiv(APoints, PixelsPerInch, 72);
}

QFont TCalendarFont::ToQFont() const {
    QFont f(Name);
    f.setBold(Bold);
    f.setItalic(Italic);
    f.setUnderline(Underline);
    f.setStrikeOut(StrikeOut);
    f.setStyleStrategy(QFont::PreferAntialias);
    // 2 is the place of "Fixed" in the list of pitches that ReadCalendarFont uses.
    if (Pitch == 2) {
        f.setFixedPitch(true);
        f.setStyleHint(QFont::Monospace);
    }
    int pixels = std::abs(Height);
    if (Height > 0) {
        // A cell height: the character height is the cell height less the font's internal leading.
        QFont reference(f);
        // Measuring at 1000 pixels gives a precise ratio of cell to character height. If ascent
        // and descent add up to 1150, a cell height of 23 becomes 23 * 1000 / 1150 = 20 pixels.
        reference.setPixelSize(1000);
        const QFontMetricsF fm(reference);
        pixels = static_cast<int>(Round(Height * 1000.0 / std::max(1.0, fm.ascent() + fm.descent())));
    }
    // Qt takes only pixel sizes above zero, so a zero Height becomes 1.
    f.setPixelSize(std::max(1, pixels));
    return f;
}

// Changes only what the node mentions, so the font passed in supplies the defaults.
void calendarrender::ReadCalendarFont(const pugi::xml_node& ANode, TCalendarFont& AFont) {
    if (!ANode) {
        return;
    }
    QString t;
    if (Prop(ANode, "Color", t)) {
        const TAlphaColor c = ReadAlphaColor(t);
        // Zero is kept as a value of its own; every other colour is made opaque, so 0x80FF0000
        // becomes 0xFFFF0000.
        AFont.Color = c == 0 ? 0 : (c | 0xFF000000u);
    }
    if (Prop(ANode, "Name", t)) {
        AFont.Name = t;
    }
    ReadInteger(ANode, "Orientation", AFont.Orientation);
    static constexpr std::array<const char*, 3> kPitches = {"Default", "Variable", "Fixed"};
    ReadEnum(ANode, "Pitch", kPitches, AFont.Pitch, Qt::CaseInsensitive);
    if (Prop(ANode, "Size", t)) {
        if (const std::optional<int> size = ParseCalendarInteger(t)) {
            AFont.SetSize(*size);
        }
    }
    if (const pugi::xml_node style = FindChildNoCase(ANode, "Style")) {
        // A Style element describes all four flags at once, and those it leaves out are turned off
        // rather than kept.
        AFont.Bold = AFont.Italic = AFont.Underline = AFont.StrikeOut = false;
        ReadBoolean(style, "Bold", AFont.Bold);
        ReadBoolean(style, "Italic", AFont.Italic);
        ReadBoolean(style, "Underline", AFont.Underline);
        ReadBoolean(style, "StrikeOut", AFont.StrikeOut);
    }
}

TCalendarLayer::TCalendarLayer(TCalendarCustomLayer* AOwner) : TCalendarCustomLayer(AOwner) {
    // The owner must be known before Clear(), which takes the resolution and the format settings
    // from the calendar.
    TCalendarLayer::SetOwner(AOwner);
    TCalendarLayer::Clear();
}

TCalendarLayer::~TCalendarLayer() = default;

// Finds the calendar through the owner: either the owner is the calendar, or it is a layer that
// already knows one. An owner of another kind leaves FCalendar unchanged.
void TCalendarLayer::SetOwner(TCalendarCustomLayer* AOwner) {
    TCalendarCustomLayer::SetOwner(AOwner);
    if (auto* calendar = dynamic_cast<TCalendar*>(AOwner)) {
        FCalendar = calendar;
    } else if (auto* layer = dynamic_cast<TCalendarLayer*>(AOwner)) {
        FCalendar = layer->Calendar();
    }
}

void TCalendarLayer::Clear() {
    TCalendarCustomLayer::Clear();
    FFont.Color = 0xFF000000;
    FFont.Name = QStringLiteral("Arial");
    if (FCalendar != nullptr) {
        // Must come before SetSize, which turns points into pixels with this resolution.
        FFont.PixelsPerInch = FCalendar->LOGPIXELSY;
    }
    FFont.SetSize(12);
    FCaption.clear();
    FAlignment = TAlignment::taCenter;
    FAlignmentMargins = TRect(10, 10, 10, 10);
    FTextOrientation = TTextOrientation::Right;
    FTrim = false;
    FLeading = 0;
    FStyle = 0;
    FBackground.reset();
    // A calendar is a layer too, and one that is its own FCalendar has no other settings to copy.
    if (FCalendar != nullptr && FCalendar != this) {
        FFormatSettings = FCalendar->FormatSettings();
    }
}

void TCalendarLayer::Read(const pugi::xml_node& ANode) {
    TCalendarCustomLayer::Read(ANode);
    if (!ANode) {
        return;
    }
    ReadCalendarFont(FindChildNoCase(ANode, "Font"), FFont);
    QString caption;
    if (Prop(ANode, "Caption", caption)) {
        FCaption = caption;
    }
    // The order matters: RenderCaption takes the column and the row from the position in this
    // list.
    static constexpr std::array<const char*, 9> kAlignments = {"TopLeft",    "TopCenter",    "TopRight",
                                                               "Left",       "Center",       "Right",
                                                               "BottomLeft", "BottomCenter", "BottomRight"};
    ReadEnum(ANode, "Alignment", kAlignments, FAlignment);
    ReadRect(ANode, "AlignmentMargins", FAlignmentMargins);
    QString orientation;
    // These words are matched with their exact case, and any other text, even an empty one, raises
    // an exception.
    if (Prop(ANode, "TextOrientation", orientation)) {
        if (orientation == QLatin1String("Horizontal") || orientation == QLatin1String("Right")) {
            FTextOrientation = TTextOrientation::Right;
        } else if (orientation == QLatin1String("Vertical") || orientation == QLatin1String("Down")) {
            FTextOrientation = TTextOrientation::Down;
        } else if (orientation == QLatin1String("Up")) {
            FTextOrientation = TTextOrientation::Up;
        } else {
            throw Exception(QStringLiteral("Invalid TextOrientation value \"%1\"").arg(orientation));
        }
    }
    ReadBoolean(ANode, "Trim", FTrim);
    ReadInteger(ANode, "Leading", FLeading);
    ReadInteger(ANode, "Style", FStyle);
    if (const pugi::xml_node shape = FindChildNoCase(ANode, "Shape")) {
        // Each Read that finds a Shape builds a new one, so nothing of an earlier background
        // remains. Its parent is set before its properties are read.
        FBackground = std::make_unique<TCalendarShape>(this);
        FBackground->SetParent(this);
        FBackground->Read(shape);
    }
}

void TCalendarLayer::Realign(TRect& AValue) {
    TCalendarCustomLayer::Realign(AValue);
    if (FVisible && FBackground) {
        // The background is laid out inside this layer's client area, so the base must have
        // settled that first. It gets a copy, so that whatever it takes from the rectangle does
        // not shrink the layer's own.
        TRect client = FClientRect;
        FBackground->Realign(client);
    }
}

void TCalendarLayer::SetFormatSettings(const TFormatSettings& AValue) {
    FFormatSettings = AValue;
}

QString TCalendarLayer::Expand(const QString& AText) const {
    // Without a calendar or its resources the text passes through unchanged.
    return FCalendar != nullptr && FCalendar->Resources != nullptr ? FCalendar->Resources->Expand(AText)
                                                                   : AText;
}

// Makes "MMMM" and "DDDD" in a caption print names in capitals: "MMMM yyyy" becomes the mask "mmmm
// yyyy" with upper case month names, giving "MARZO 2024". The name table is shared, so a lower
// case "mmmm" in the same caption prints capitals too. The work is done on copies, which leaves
// the caption and settings intact for the next date.
void TCalendarLayer::UpperCaseNames() {
    FDrawSettings = FFormatSettings;
    FDrawCaption = FCaption;
    if (FCaption.contains(QLatin1String("MMMM"))) {
        for (QString& name : FDrawSettings.LongMonthNames) {
            name = name.toUpper();
        }
        FDrawCaption.replace(QLatin1String("MMMM"), QLatin1String("mmmm"));
    }
    if (FCaption.contains(QLatin1String("DDDD"))) {
        for (QString& name : FDrawSettings.LongDayNames) {
            name = name.toUpper();
        }
        FDrawCaption.replace(QLatin1String("DDDD"), QLatin1String("dddd"));
    }
}

// Turns a top docked layer into a bottom docked one and back, so calling it twice restores the
// layer. A false result means that it is docked in another way and nothing was changed.
bool TCalendarLayer::Mirrow() {
    if (FAlign == TAlign::Top) {
        FAlign = TAlign::Bottom;
    } else if (FAlign == TAlign::Bottom) {
        FAlign = TAlign::Top;
    } else {
        return false;
    }
    // Margins and padding change ends as well, so the spacing towards the docked edge stays the
    // same.
    std::swap(FMargins.Top, FMargins.Bottom);
    std::swap(FPadding.Top, FPadding.Bottom);
    return true;
}

QString TCalendarLayer::HolidayText() const {
    QStringList names;
    DayNamesOf(FCalendar != nullptr ? FCalendar->DayNames.get() : nullptr, FDate, &names);
    return HolidayTextOf(names);
}

void TCalendarLayer::RenderBackground(TIEBitmap& ABitmap) {
    if (FBackground && FBackground->Visible()) {
        FBackground->RenderToBitmap(ABitmap);
    }
}

void TCalendarLayer::FitTextOut(QPainter& ACanvas, TCalendarFont& AFont, const TRect& R,
                                const QString& AText) {
    const QString text = Expand(AText);
    QFont font = AFont.ToQFont();
    QFontMetrics fm(font);
    // Taken from the font before any shrinking, so a caption that had to shrink still stands on
    // the baseline of the full size.
    const int baseline = R.Top + fm.ascent();
    // Brings the height one unit nearer to zero, whichever its sign, until the text fits or the
    // height reaches 8. At that limit the text may still be wider than R. AFont is changed in
    // place, so the caller should pass a copy.
    while (fm.horizontalAdvance(text) > R.Width() && std::abs(AFont.Height) > 8) {
        AFont.Height += AFont.Height < 0 ? 1 : -1;
        font = AFont.ToQFont();
        fm = QFontMetrics(font);
    }
    ACanvas.setFont(font);
    ACanvas.drawText(R.Left, baseline, text);
}

// Paints the text in white on a temporary picture, turns its brightness into alpha in the font
// colour, crops and rotates that picture, and finally places it in the box by alignment. Working
// on a picture allows placement by visible ink instead of by font metrics.
void TCalendarLayer::RenderCaption(TIEBitmap& ABitmap, int x, int y, int w, int h, const QString& AText,
                                   const TRect* AFrame) {
    // Orientation is in tenths of a degree, so only quarter turns are accepted.
    Assert(FFont.Orientation % 900 == 0, QStringLiteral("Font orientation must be a multiple of 900"));
    const TRect box(x, y, x + w, y + h);
    const TRect A(box.Left + FAlignmentMargins.Left, box.Top + FAlignmentMargins.Top,
                  box.Right - FAlignmentMargins.Right, box.Bottom - FAlignmentMargins.Bottom);
    // A copy, because FitTextOut may shrink it. The rotation is done later on the finished
    // picture, so the font itself stays level.
    TCalendarFont font = FFont;
    font.Orientation = 0;
    if (FCalendar != nullptr) {
        font.PixelsPerInch = FCalendar->LOGPIXELSY;
    }
    const QFont qfont = font.ToQFont();
    const QFontMetrics fm(qfont);
    const int H = fm.ascent() + fm.descent();
    const int L = fm.leading();
    const int M = fm.maxWidth();
    // Brings any turn into 0 to 3599, negative ones included: -900 becomes 2700 and 4500 becomes
    // 900.
    const int orientation = ((FFont.Orientation % 3600) + 3600) % 3600;
    TIEBitmap picture;
    QSize measured;
    if (FTextOrientation == TTextOrientation::Right) {
        measured = QSize(fm.horizontalAdvance(AText), H);
        // After a quarter turn the line runs along the height of the area, so that is the length
        // it must fit.
        const int bw = orientation == 900 || orientation == 2700 ? A.Height() : A.Width();
        cb::NewOpaque(picture, bw, H, 0);
        if (!picture.IsEmpty()) {
            QImage view = picture.ToQImage();
            QPainter p(&view);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setPen(Qt::white);
            FitTextOut(p, font, TRect(0, 0, bw, H), AText);
        }
    } else {
        // The distance from one letter to the next. A nonzero FLeading replaces the whole line
        // height; it is not added to it.
        const int S = FLeading != 0 ? FLeading : H + L;
        const int n = static_cast<int>(AText.size());
        measured = QSize(M, (H + L) * n - L);
        cb::NewOpaque(picture, M, S * n, 0);
        if (!picture.IsEmpty()) {
            const int column = static_cast<int>(FAlignment) % 3;
            auto columnPlace = [&](int AWidth) {
                // In a column 20 wide, a letter 8 wide starts at 0, 6 or 12 for left, centre and
                // right.
                return column == 0 ? 0 : column == 1 ? (M - AWidth) / 2 : M - AWidth;
            };
            QImage view = picture.ToQImage();
            QPainter p(&view);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setPen(Qt::white);
            p.setFont(qfont);
            const bool up = FTextOrientation == TTextOrientation::Up;
            // Upwards, the first letter stands at the bottom. With H = 20, L = 2 and five letters,
            // S is 22 and the picture 110 high, so the first top is 110 + 2 - 22 = 90 and the
            // letter ends exactly at the lower edge.
            int top = up ? picture.Height() + L - S : 0;
            for (const QChar c : AText) {
                if (!FTrim) {
                    p.drawText(columnPlace(fm.horizontalAdvance(c)), top + fm.ascent(), QString(c));
                    top += up ? -S : S;
                    continue;
                }
                // Only the ink counts: the letter is measured on its own line, then moved into place.
                TIEBitmap letter;
                // A small FLeading can make S less than the height of a letter, hence the larger
                // of the two.
                cb::NewOpaque(letter, M, std::max(S, H), 0);
                {
                    QImage view = letter.ToQImage();
                    QPainter lp(&view);
                    lp.setRenderHint(QPainter::TextAntialiasing);
                    lp.setPen(Qt::white);
                    lp.setFont(qfont);
                    lp.drawText(0, fm.ascent(), QString(c));
                }
                TRect ink;
                cb::AlphaFromIntensity(letter, TRect(), 0, ink);
                // A space has no ink to measure and moves on by a full step.
                if (ink.IsEmpty()) {
                    top += up ? -S : S;
                    continue;
                }
                const int left = columnPlace(ink.Width());
                p.drawImage(QPoint(left, up ? top + S - ink.Height() : top), letter.ToQImage(),
                            ink.ToQRect());
                // The blank rows above the ink are taken off the step: with S = 22 and ink
                // starting at row 4, the next letter follows after 18.
                top += up ? -(S - ink.Top) : S - ink.Top;
            }
        }
        // A column too tall for the area is squeezed in height only, so its letters become flatter
        // but not narrower.
        if (!picture.IsEmpty() && picture.Height() > A.Height()) {
            cb::Resample(picture, picture.Width(), A.Height(), RenderFilter());
        }
    }
    TRect ink;
    const TAlphaColor color = FFont.Color == 0 ? 0 : (FFont.Color | 0xFF000000u);
    cb::AlphaFromIntensity(picture, TRect(), color, ink);
    // A caption without visible ink, such as an empty one, is logged and leaves ABitmap untouched.
    if (ink.IsEmpty()) {
        WriteLogFmt(
            QStringLiteral("Bitmap empty at TCalendarItem.RenderCaption() Text=%s Font(Name=%s,Size=%d,"
                           "Height=%d) TextSize=(Width=%d, Height=%d)"),
            {AText, FFont.Name, FFont.Size(), FFont.Height, measured.width(), measured.height()}, 0);
        return;
    }
    // The sides are cut to the ink, so left and right alignment follow the visible letters. Unless
    // FTrim is set the full height stays, which keeps captions with and without descenders on the
    // same baseline.
    cb::CropBitmap(picture, FTrim ? ink : TRect(ink.Left, 0, ink.Right, picture.Height()));
    if (orientation != 0) {
        cb::Rotate(picture, orientation / 10.0);
    }
    // Read after the rotation, since a quarter turn swaps width and height.
    const int pw = picture.Width(), ph = picture.Height();
    // The nine alignments form a 3 x 3 grid: index 5, "Right", is column 2 of row 1.
    const int column = static_cast<int>(FAlignment) % 3, row = static_cast<int>(FAlignment) / 3;
    const int px = column == 0 ? A.Left : column == 1 ? (A.Left + A.Right - pw) / 2 : A.Right - pw;
    const int py = row == 0 ? A.Top : row == 1 ? (A.Top + A.Bottom - ph) / 2 : A.Bottom - ph;
    TRect clip = AFrame != nullptr ? *AFrame : TRect(0, 0, ABitmap.Width(), ABitmap.Height());
    if (FCalendar == nullptr || FCalendar->ClipCaptions) {
        TRect inner;
        // Negative margins can make A larger than the box, so the caption is limited to what both
        // have in common.
        IntersectRect(inner, A, box);
        if (AFrame == nullptr) {
            clip = inner;
        } else if (!IntersectRect(clip, clip, inner)) {
            return;
        }
    }
    cb::Composite(ABitmap, picture, px, py, 1, TBlendMode::Normal, &clip);
}

void TCalendarLayer::RenderText(TIEBitmap& ABitmap, const QString& AText) {
    RenderBackground(ABitmap);
    // PaintItem chooses the bitmap that is drawn on. AOrigin moves the layer's coordinates into
    // that bitmap, so both corners must be shifted by it. The background was painted before this,
    // straight onto ABitmap.
    PaintItem(ABitmap, false, [&](TIEBitmap& ATarget, TPoint AOrigin, const TRect* AFrame) {
        RenderCaption(ATarget, FClientRect.Left + AOrigin.X, FClientRect.Top + AOrigin.Y, FClientRect.Width(),
                      FClientRect.Height(), AText, AFrame);
    });
}

void TCalendarLayer::RenderToBitmap(TIEBitmap& ABitmap) {
    RenderText(ABitmap, FCaption);
}

// ----- captions

namespace {

QString DefaultCaption(const QString& AName) {
    if (AName.compare(QLatin1String("CenturyCaption"), Qt::CaseInsensitive) == 0) {
        return QStringLiteral("\"%century%");
    }
    if (AName.compare(QLatin1String("YearCaption"), Qt::CaseInsensitive) == 0) {
        return QStringLiteral("yyyy");
    }
    if (AName.compare(QLatin1String("MonthName"), Qt::CaseInsensitive) == 0) {
        return QStringLiteral("mmmm");
    }
    // Any other layer name gets a full date.
    return QStringLiteral("dd/mm/yyyy");
}

}  // namespace

TCalendarCaption::TCalendarCaption(TCalendarCustomLayer* AOwner) : TCalendarLayer(AOwner) {
    TCalendarCaption::Clear();
}

void TCalendarCaption::Clear() {
    // The base sets the resolution that SetSize(24) below relies on, as well as the defaults that
    // are replaced here.
    TCalendarLayer::Clear();
    FAlign = TAlign::Top;
    FAlignWithMargins = true;
    FFont.Color = 0xFFFF0000;
    FFont.Name = QStringLiteral("Arial Black");
    FFont.Orientation = 0;
    FFont.SetSize(24);
    FCaption = DefaultCaption(FName);
}

void TCalendarCaption::Read(const pugi::xml_node& ANode) {
    TCalendarLayer::Read(ANode);
    // Chosen again after the base has read the node, so the default follows FName as it stands now
    // and not as it was in Clear(). A Caption element that exists but is empty stays empty.
    if (ANode && !FindChildNoCase(ANode, "Caption")) {
        FCaption = DefaultCaption(FName);
    }
}

QString TCalendarCaption::CaptionText() {
    UpperCaseNames();
    // The placeholders are filled in after formatting, so that the letters they bring in are not
    // taken for parts of the date mask.
    QString text = FormatDateTime(Expand(FDrawCaption), FDate, FDrawSettings);
    const int year = YearOf(FDate);
    text.replace(QLatin1String("%century1%"), QString::number(year / 100), Qt::CaseInsensitive);
    // Centuries end with the year divisible by 100: 2000 gives 2099 / 100 = 20, "XX", and 2001
    // gives 21, "XXI". The other placeholder, above, prints the leading digits of the year
    // instead, 20 for 2024.
    text.replace(QLatin1String("%century%"), ToRoman((year + 99) / 100), Qt::CaseInsensitive);
    if (text.contains(QLatin1String("%season%"), Qt::CaseInsensitive)) {
        const QString season =
            FCalendar != nullptr ? FCalendar->SeasonNames[(MonthOf(FDate) / 3) % 4] : QString();
        text.replace(QLatin1String("%season%"), season, Qt::CaseInsensitive);
    }
    // Style 1 spreads the text with single spaces, so "2024" becomes "2 0 2 4".
    if (FStyle == 1 && text.size() > 1) {
        QString spaced;
        for (int i = 0; i < text.size(); ++i) {
            if (i > 0) {
                spaced += QLatin1Char(' ');
            }
            spaced += text[i];
        }
        text = spaced;
    }
    return text;
}

void TCalendarCaption::RenderToBitmap(TIEBitmap& ABitmap) {
    RenderText(ABitmap, CaptionText());
}

}  // namespace brv
