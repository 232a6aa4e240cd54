// The calendar renderer: grids, gaps, the day grid and its cells, the weekday header, week numbers, the day
// line and the months grid.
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
// Grids

TCalendarGrid::TCalendarGrid(TCalendarCustomLayer* AOwner) : TCalendarLayer(AOwner) {
    // The call is qualified because virtual dispatch does not reach a derived class during
    // construction. Clear holds the defaults, and the derived constructors below run their own
    // Clear after this one.
    TCalendarGrid::Clear();
}

void TCalendarGrid::Clear() {
    TCalendarLayer::Clear();
    FAlign = TAlign::Client;
    FHorzLines = false;
    FVertLines = false;
    FLineColor = 0xFFA0A0A0;
    FLineWidth = 9;
    // FHorzSpace is the gutter between two rows, where a horizontal line runs, and FVertSpace the
    // gutter between two columns. ComputeSpans therefore uses FVertSpace for the columns and
    // FHorzSpace for the rows.
    FHorzSpace = 30;
    FVertSpace = 30;
    FNumberOfCols = 7;
    FNumberOfRows = 5;
    FOrientation = TOrientation::Horizontal;
    // An empty list means that the columns or rows carry data in their plain order; DataIndex and
    // IsLastDataLine test for this.
    FDataCols.clear();
    FDataRows.clear();
}

void TCalendarGrid::Read(const pugi::xml_node& ANode) {
    TCalendarLayer::Read(ANode);
    if (!ANode) {
        return;
    }
    ReadBoolean(ANode, "HorzLines", FHorzLines);
    ReadBoolean(ANode, "VertLines", FVertLines);
    ReadColor(ANode, "LineColor", FLineColor);
    ReadInteger(ANode, "LineWidth", FLineWidth);
    ReadInteger(ANode, "HorzSpace", FHorzSpace);
    ReadInteger(ANode, "VertSpace", FVertSpace);
    ReadInteger(ANode, "NumberOfCols", FNumberOfCols);
    ReadInteger(ANode, "NumberOfRows", FNumberOfRows);
    static constexpr std::array<const char*, 2> kOrientations = {"Horizontal", "Vertical"};
    ReadEnum(ANode, "Orientation", kOrientations, FOrientation);
    QString list;
    if (Prop(ANode, "DataCols", list)) {
        FDataCols = ParseIntegerList(list);
    }
    if (Prop(ANode, "DataRows", list)) {
        FDataRows = ParseIntegerList(list);
    }
}

// Splits the client area into column and row spans that CellRect and DrawLines read, so it must
// run before them and again after the client area changes. One gutter is added to the width before
// dividing, so the last cell ends at the client edge. With a width of 670, a gutter of 30 and 7
// columns the pitch is 700 / 7 = 100: column 0 is 0 to 70 and column 6 is 600 to 670.
bool TCalendarGrid::ComputeSpans() {
    FColSpans.clear();
    FRowSpans.clear();
    // A template with no column or no row gives no cells (and nothing to divide by).
    if (FNumberOfCols <= 0 || FNumberOfRows <= 0) {
        return false;
    }
    // The spans stay fractional and are derived from the full size for each index, so rounding
    // errors do not add up from cell to cell.
    const float W = static_cast<float>(FClientRect.Width()), H = static_cast<float>(FClientRect.Height());
    const float L = static_cast<float>(FClientRect.Left), T = static_cast<float>(FClientRect.Top);
    for (int i = 0; i < FNumberOfCols; ++i) {
        FColSpans.emplace_back(L + i * (W + FVertSpace) / FNumberOfCols,
                               L + (i + 1) * (W + FVertSpace) / FNumberOfCols - FVertSpace);
    }
    for (int j = 0; j < FNumberOfRows; ++j) {
        FRowSpans.emplace_back(T + j * (H + FHorzSpace) / FNumberOfRows,
                               T + (j + 1) * (H + FHorzSpace) / FNumberOfRows - FHorzSpace);
    }
    return true;
}

// Rounds inward, so a cell stays inside its fractional span: 147.14 to 264.29 becomes 148 to 264.
// The at() calls throw std::out_of_range if ComputeSpans has not filled the spans or the index
// lies outside the grid.
TRect TCalendarGrid::CellRect(int ACol, int ARow) const {
    const auto& c = FColSpans.at(ACol);
    const auto& r = FRowSpans.at(ARow);
    return TRect(static_cast<int>(std::ceil(c.first)), static_cast<int>(std::ceil(r.first)),
                 static_cast<int>(std::floor(c.second)), static_cast<int>(std::floor(r.second)));
}

// Turns a grid position into the running number of its data, or -1 for a column or row missing
// from a non-empty list. With 7 columns and 5 rows, column 2 of row 1 is 1 * 7 + 2 = 9
// horizontally and 2 * 5 + 1 = 11 vertically. With DataCols 0, 2, 4 the row length is 3, so column
// 4 of row 1 is 1 * 3 + 2 = 5.
int TCalendarGrid::DataIndex(int ACol, int ARow) const {
    const int c = FDataCols.empty() ? FNumberOfCols : static_cast<int>(FDataCols.size());
    const int r = FDataRows.empty() ? FNumberOfRows : static_cast<int>(FDataRows.size());
    const int dc = FDataCols.empty() ? ACol : IndexOfInteger(ACol, FDataCols);
    const int dr = FDataRows.empty() ? ARow : IndexOfInteger(ARow, FDataRows);
    if (dc < 0 || dr < 0) {
        return -1;
    }
    return FOrientation == TOrientation::Horizontal ? dr * c + dc : dc * r + dr;
}

// The last line is the last data row of a horizontal grid or the last data column of a vertical
// one. TDaysGrid asks this because the date a week after such a cell has no cell of its own and
// must share this one.
bool TCalendarGrid::IsLastDataLine(int ACol, int ARow) const {
    if (FOrientation == TOrientation::Horizontal) {
        const int r = FDataRows.empty() ? FNumberOfRows : static_cast<int>(FDataRows.size());
        const int dr = FDataRows.empty() ? ARow : IndexOfInteger(ARow, FDataRows);
        return dr == r - 1;
    }
    const int c = FDataCols.empty() ? FNumberOfCols : static_cast<int>(FDataCols.size());
    const int dc = FDataCols.empty() ? ACol : IndexOfInteger(ACol, FDataCols);
    return dc == c - 1;
}

// Strokes the middle of the gutters found by ComputeSpans. AInOwnBitmap tells whether ABitmap is
// the layer's own bitmap, which takes local coordinates unchanged, or the target, for which they
// go through LocalToTarget.
void TCalendarGrid::DrawLines(TIEBitmap& ABitmap, bool AInOwnBitmap) {
    if ((!FHorzLines && !FVertLines) || FColSpans.empty() || ABitmap.IsEmpty()) {
        return;
    }
    auto map = [&](double x, double y) {
        const QPointF q = AInOwnBitmap ? QPointF(x, y) : LocalToTarget(QPointF(x, y));
        return QPoint(static_cast<int>(Round(q.x())), static_cast<int>(Round(q.y())));
    };
    // Odd pens are centred on pixel rows and columns, as a pen of that width covers them.
    const double o = FLineWidth % 2 == 1 ? 0.5 : 0.0;
    // On a target with transparency the lines are drawn into its alpha channel too, so that they are opaque.
    cb::PaintOn(ABitmap, [&](QPainter& p, bool AAlpha) {
        p.setPen(QPen(AAlpha ? QColor(Qt::white) : QColor::fromRgb(FLineColor | 0xFF000000u), FLineWidth,
                      Qt::SolidLine, Qt::FlatCap));
        if (FHorzLines) {
            // Lines run between neighbouring rows and not along the outer edges, so a single row
            // gives none. Writing j + 1 < size() also avoids the unsigned wrap that size() - 1
            // would give on an empty list.
            for (size_t j = 0; j + 1 < FRowSpans.size(); ++j) {
                // A row ending at 100 and the next starting at 130 put the line at 115. It spans
                // the full layer width, not just the client area.
                const double y = std::floor((FRowSpans[j].second + FRowSpans[j + 1].first) / 2);
                const QPoint a = map(0, y), b = map(FWidth, y);
                p.drawLine(QPointF(a.x(), a.y() + o), QPointF(b.x(), b.y() + o));
            }
        }
        if (FVertLines) {
            for (size_t i = 0; i + 1 < FColSpans.size(); ++i) {
                const double x = std::floor((FColSpans[i].second + FColSpans[i + 1].first) / 2);
                const QPoint a = map(x, 0), b = map(x, FHeight);
                p.drawLine(QPointF(a.x() + o, a.y()), QPointF(b.x() + o, b.y()));
            }
        }
    });
}

// ----- gaps

TCalendarGap::TCalendarGap(TCalendarCustomLayer* AOwner) : TCalendarLayer(AOwner) {
    TCalendarGap::Clear();
}

// A gap defaults to a strip 50 high docked at the bottom.
void TCalendarGap::Clear() {
    TCalendarLayer::Clear();
    FHeight = 50;
    FAlign = TAlign::Bottom;
}

void TCalendarGap::RenderToBitmap(TIEBitmap& ABitmap) {
    RenderText(ABitmap, FCaption);
}

namespace {

bool IsWordStop(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('.') || c == QLatin1Char(';');
}

bool IsPunctuation(QChar c) {
    return c == QLatin1Char(',') || c == QLatin1Char('.') || c == QLatin1Char(';');
}

// Finds the short form of a whole word, ignoring case: "santa" gives "Sta.", while a word with a
// comma still attached matches nothing. An empty result tells ShortenName that the word is no
// title.
std::optional<QString> TitleOf(const QString& AWord) {
    static const std::pair<const char*, const char*> kTitles[] = {
        {"San", "S."},     {"Sant", "S."},   {"Santa", "Sta."},       {"Maria", "M\u00AA"},
        {"Nuestra", "N."}, {"Nostra", "N."}, {"Se\u00F1ora", "Sra."}, {"Senyora", "Sra."}};
    // The table is decoded as UTF-8, so its escaped characters depend on a UTF-8 execution
    // character set.
    for (const auto& [word, title] : kTitles) {
        if (AWord.compare(QString::fromUtf8(word), Qt::CaseInsensitive) == 0) {
            return QString::fromUtf8(title);
        }
    }
    return std::nullopt;
}

}  // namespace

// Shortens a saint's or holiday name step by step until AFits accepts it. The text is held as
// front + middle + back: leading titles move shortened into front, then words move from the end of
// middle into back. "San Juan de la Cruz" becomes "S. Juan de la Cruz", then "S. Juan de la C.",
// and at last "S. J. de la C.". When nothing is left to shorten, the last candidate is returned
// even if it does not fit.
QString TCalendarDayGap::ShortenName(const QString& AText, const std::function<bool(const QString&)>& AFits) {
    QString s = AText;
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"'))) {
        s = s.mid(1, s.size() - 2);
    }
    if (s.endsWith(QLatin1Char('.'))) {
        s.chop(1);
    }
    // Text from the last comma on is dropped before the first fit test, so it does not appear even
    // where there is room.
    const qsizetype lastComma = s.lastIndexOf(QLatin1Char(','));
    QString middle = lastComma >= 0 ? s.left(lastComma) : s;
    QString front, back;
    bool forward = true;
    // Takes the next word off the middle part: from its start going forward, from its end going backward.
    // Leading (or trailing) blanks go with the word; a word may start with one of , . ;
    auto takeWord = [&middle](bool AForward) {
        if (AForward) {
            int i = 0;
            while (i < middle.size() && middle[i] == QLatin1Char(' ')) {
                ++i;
            }
            int j = i;
            if (j < middle.size() && IsPunctuation(middle[j])) {
                ++j;
            }
            while (j < middle.size() && !IsWordStop(middle[j])) {
                ++j;
            }
            const QString word = middle.mid(i, j - i);
            return std::make_pair(word, middle.mid(j));
        }
        int j = static_cast<int>(middle.size());
        while (j > 0 && middle[j - 1] == QLatin1Char(' ')) {
            --j;
        }
        int i = j;
        while (i > 0 && !IsWordStop(middle[i - 1])) {
            --i;
        }
        if (i > 0 && IsPunctuation(middle[i - 1])) {
            --i;
        }
        return std::make_pair(middle.mid(i, j - i), middle.left(i));
    };
    // Each turn tests a candidate and then takes a word out of middle or returns. Middle keeps
    // shrinking, so the loop ends.
    for (;;) {
        const QString candidate = front + middle + back;
        if (AFits(candidate)) {
            return candidate;
        }
        auto [word, rest] = takeWord(forward);
        std::optional<QString> title = word.isEmpty() ? std::nullopt : TitleOf(word);
        if (forward && !word.isEmpty() && title) {
            // takeWord drops the blanks before a word, so a separating blank is put back unless
            // front already ends with a blank or a full stop. "Santa Maria" thus closes up after
            // "Sta.".
            if (!front.isEmpty() && !front.endsWith(QLatin1Char('.')) && !front.endsWith(QLatin1Char(' '))) {
                front += QLatin1Char(' ');
            }
            front += *title;
            middle = rest;
            continue;
        }
        if (forward && !word.isEmpty()) {
            // The first word that is no title stays; shortening goes on from the end.
            forward = false;
            // Middle has not been changed yet, so the word just taken going forward is still in
            // it. The step is redone from the end in the same turn, because the candidate would
            // otherwise be the same again.
            std::tie(word, rest) = takeWord(false);
            title = word.isEmpty() ? std::nullopt : TitleOf(word);
        }
        // Middle is empty or holds nothing but blanks, so this candidate is the shortest one there
        // is.
        if (word.isEmpty()) {
            return candidate;
        }
        // A title gets its fixed short form, a word of more than two characters its initial and a
        // full stop, and shorter words such as "de" or "la" stay whole.
        const QString shortWord = title ? *title : word.size() > 2 ? word.left(1) + QLatin1Char('.') : word;
        // The blanks that followed the word went with it, so one is put back between it and the
        // words already in back.
        if (!back.isEmpty() && !back.startsWith(QLatin1Char('.')) && !back.startsWith(QLatin1Char(' '))) {
            back = shortWord + QLatin1Char(' ') + back;
        } else {
            back = shortWord + back;
        }
        middle = rest;
    }
}

void TCalendarDayGap::FitTextOut(QPainter& ACanvas, TCalendarFont& AFont, const TRect& R,
                                 const QString& AText) {
    // The text is expanded before it is measured, and measured with the font it is drawn in.
    // Measuring the unexpanded caption would test the wrong width.
    const QFontMetrics fm(AFont.ToQFont());
    const QString text =
        ShortenName(Expand(AText), [&](const QString& s) { return fm.horizontalAdvance(s) <= R.Width(); });
    TCalendarLayer::FitTextOut(ACanvas, AFont, R, text);
}

// =========================================================================================================
// Day grid and day cells

namespace {

// Days from the first cell of a grid to its range start: 0 or negative.
int WeekOffset(int AStartOfWeek, TDateTime ARangeStart) {
    // With weeks starting on Monday (2), a range starting on Wednesday (4) gives 2 - 4 = -2. One
    // starting on Sunday (1) gives 2 - 1 = 1, which becomes -6. The result lies between -6 and 0
    // as long as AStartOfWeek is 1 to 7.
    int k = AStartOfWeek - DayOfWeek(ARangeStart);
    if (k > 0) {
        k -= 7;
    }
    return k;
}

}  // namespace

TCalendarDay::TCalendarDay(TCalendarCustomLayer* AOwner) : TCalendarLayer(AOwner) {
    TCalendarDay::Clear();
    FCaption = QStringLiteral("d");
}

void TCalendarDay::Clear() {
    TCalendarLayer::Clear();
    FCaption = QStringLiteral("d");
    FGap = nullptr;
    FDualDayStyle = 0;
    FShowDayNames = true;
}

// Makes a "Gap" child a TCalendarDayGap, so that its names are shortened to fit; other kinds are
// left to the base class.
std::unique_ptr<TCalendarCustomLayer> TCalendarDay::CreateLayer(const QString& AKind) {
    if (AKind == QLatin1String("Gap")) {
        return std::make_unique<TCalendarDayGap>(this);
    }
    return TCalendarLayer::CreateLayer(AKind);
}

void TCalendarDay::Read(const pugi::xml_node& ANode) {
    TCalendarLayer::Read(ANode);
    if (!ANode) {
        return;
    }
    // Looked up after the base class has read the node. A template need not have a gap, so FGap
    // can be null and is tested wherever it is used.
    FGap = CellTemplate<TCalendarDayGap>(FindLayer(QStringLiteral("Gap")));
}

// A weekend takes precedence over the day type. Style 1 comes last and turns odd cell positions
// black when the day type is 0, even on a weekend.
TAlphaColor TCalendarDay::TextColor(int ADayType, int ACellPosition) const {
    TAlphaColor color = FFont.Color;
    if (FCalendar != nullptr && FCalendar->IsWeekEnd(FDate)) {
        color = FWeekEndColor;
    } else if (ADayType == 1) {
        color = FWeekEndColor;
    } else if (ADayType == 2) {
        color = 0xFF008000;
    } else if (ADayType == 3) {
        color = 0xFF22AACC;
    }
    if (FStyle == 1 && ACellPosition % 2 != 0 && ADayType == 0) {
        color = 0xFF000000;
    }
    return color;
}

// Draws FDate into the cell the layer was last aligned to. FDualDayItem is 0 for a cell with one
// date, and 1 or 2 for the earlier or later date of a shared cell, which takes two calls in that
// order. One object serves the whole grid, so the alignment, font and gap changes made here are
// undone at the end.
void TCalendarDay::RenderToBitmap(TIEBitmap& ABitmap) {
    const TAlignment savedAlignment = FAlignment;
    const TCalendarFont savedFont = FFont;
    const int gapHeight = FGap != nullptr ? FGap->Height() : 0;
    bool mirrored = false;
    // The later date of a shared cell must not paint the background, or it would cover the earlier
    // one.
    if (FDualDayItem == 0 || FDualDayItem == 1) {
        RenderBackground(ABitmap);
    }
    const int startOfWeek = FCalendar != nullptr ? FCalendar->StartOfWeek() : 1;
    // The position is the 1-based number of the cell in the month's grid. With the 1st on a
    // Wednesday and weeks from Monday the offset is -2, so day 1 is at position 3.
    int p = DayOf(FDate) - WeekOffset(startOfWeek, StartOfTheMonth(FDate));
    if (FDualDayItem == 2) {
        // The later date takes the position of the cell it shares: day 31 goes from 33 to 26, the
        // position of day 24. Both dates then get the same odd or even treatment.
        p -= 7;
    }
    const int t = DayTypeOf(FCalendar != nullptr ? FCalendar->DayNames.get() : nullptr, FDate);
    const QString text = FormatDateTime(FCaption, FDate, FFormatSettings);
    TRect R = FClientRect;
    bool gapShown = FGap != nullptr && FGap->Visible();
    FFont.Color = TextColor(t, p);
    if (FStyle == 1 && FDualDayItem != 0) {
        FAlignment = TAlignment::taCenter;
    }
    // The saved font is used because FFont.Color already holds the colour of this particular day.
    const TAlphaColor lineColor = FStyle == 1 && p % 2 != 0 ? 0xFF000000 : savedFont.Color;
    // Set while painting: where the cell's own coordinates land on the target.
    TIEBitmap* target = nullptr;
    TPoint origin;
    const TRect* frame = nullptr;
    auto caption = [&] {
        RenderCaption(*target, R.Left + origin.X, R.Top + origin.Y, R.Width(), R.Height(), text, frame);
    };
    auto drawText = [&] {
        // Limits the number to the height left for it, which may be half a cell or less. The
        // height can be negative, hence the absolute value.
        FFont.Height = std::min(std::abs(FFont.Height), R.Height());
        caption();
    };
    auto layGap = [&](bool AFromTop) {
        // Styles 0 and 1 put the name area at the edge of this date; style 1 gives it half its height.
        if (FDualDayStyle == 0 || FDualDayStyle == 1) {
            // The gap is flipped when it is docked at the edge belonging to the other date. The
            // result is kept so that the flip can be reversed at the end.
            if (FGap->Align() == (AFromTop ? TAlign::Bottom : TAlign::Top)) {
                mirrored = FGap->Mirrow();
            }
            if (FDualDayStyle == 1) {
                // This change lasts for this call; the height saved at the start is put back at
                // the end.
                FGap->SetHeight(FGap->Height() / 2);
            }
            // Realign cuts the gap's share off the rectangle it is given, so it gets a copy and
            // the height taken is read from the difference.
            TRect copy = R;
            FGap->Realign(copy);
            const int taken = R.Height() - copy.Height();
            if (AFromTop) {
                R.Bottom -= taken;
            } else {
                R.Top += taken;
            }
        } else if (FDualDayStyle == 2 || FDualDayStyle == 4) {
            // These styles leave no room for a name; clearing the flag also skips the drawing of
            // the gap further down.
            gapShown = false;
        } else {
            FGap->Realign(R);
        }
    };
    // The diagonal of a shared cell is drawn on the cell's own bitmap.
    PaintItem(
        ABitmap, FDualDayItem == 1 && FDualDayStyle >= 0 && FDualDayStyle <= 2,
        [&](TIEBitmap& ATarget, TPoint AOrigin, const TRect* AFrame) {
            // The helpers above capture these variables by reference and dereference the target,
            // so they must be set before the first caption is drawn.
            target = &ATarget;
            origin = AOrigin;
            frame = AFrame;
            if (FDualDayItem == 0) {
                if (gapShown) {
                    // The gap takes its strip first, so the number is laid out in what remains.
                    FGap->Realign(R);
                }
                // Date 0 marks a blank cell: its background is painted but no number.
                if (FDate != 0) {
                    caption();
                }
            } else if (FDualDayItem == 1) {
                if (FDualDayStyle == 3 || FDualDayStyle == 4) {
                    // The earlier date gets the upper half and the later one the lower half. A
                    // cell 101 high gives 0 to 50 and 51 to 101, leaving the odd pixel row between
                    // them.
                    R.Bottom = R.Top + R.Height() / 2;
                }
                if (gapShown) {
                    layGap(true);
                }
                if (FDualDayStyle >= 0 && FDualDayStyle <= 2) {
                    // The diagonal from lower left to upper right through the centre.
                    const double half = std::min(R.Width(), R.Height()) / 2.0;
                    // The line is as long as the shorter side. With 100 by 80 left, half is 40 and
                    // 40 * sin 45° rounds to 28, so it runs 28 pixels each way from the centre.
                    const int d = static_cast<int>(Round(half * std::sin(M_PI / 4)));
                    const int cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2;
                    // The pen is a fourteenth of the font height and at least one pixel: a height
                    // of 56 gives 4. It is worked out before drawText reduces the font.
                    const int penWidth =
                        std::max<int>(1, static_cast<int>(Round(std::abs(FFont.Height) / 14.0)));
                    cb::PaintOn(*target, [&](QPainter& painter, bool AAlpha) {
                        painter.setPen(QPen(
                            AAlpha ? QColor(Qt::white) : QColor::fromRgb(lineColor | 0xFF000000u), penWidth));
                        painter.drawLine(cx - d, cy + d, cx + d, cy - d);
                    });
                    // The earlier number goes into the upper left quarter and the later one into
                    // the lower right, on either side of the diagonal.
                    R = TRect(R.Left, R.Top, R.Left + R.Width() / 2, R.Top + R.Height() / 2);
                }
                drawText();
            } else {
                if (FDualDayStyle == 3 || FDualDayStyle == 4) {
                    R.Top = R.Bottom - R.Height() / 2;
                }
                if (gapShown) {
                    layGap(false);
                }
                if (FDualDayStyle >= 0 && FDualDayStyle <= 2) {
                    R = TRect(R.Left + R.Width() / 2, R.Top + R.Height() / 2, R.Right, R.Bottom);
                }
                drawText();
            }
        });
    if (gapShown && FDate != 0) {
        FGap->SetCaption(HolidayText());
        FGap->SetDate(FDate);
        // With day names switched off, the name is still drawn for dates whose day type is not 0.
        if (FShowDayNames || t != 0) {
            FGap->RenderToBitmap(ABitmap);
        }
    }
    FAlignment = savedAlignment;
    FFont = savedFont;
    if (FGap != nullptr) {
        // Without this a halved or flipped gap would carry over into the next cell drawn with the
        // same object.
        FGap->SetHeight(gapHeight);
        if (mirrored) {
            FGap->Mirrow();
        }
    }
}

TDaysGrid::TDaysGrid(TCalendarCustomLayer* AOwner) : TCalendarGrid(AOwner) {
    TDaysGrid::Clear();
}

void TDaysGrid::Clear() {
    TCalendarGrid::Clear();
    FCaption = QStringLiteral("d");
    FNumberOfCols = 7;
    FNumberOfRows = 5;
    FDualDayStyle = 0;
    FDayItem = nullptr;
    FMoonItem = nullptr;
}

void TDaysGrid::Read(const pugi::xml_node& ANode) {
    TCalendarGrid::Read(ANode);
    if (!ANode) {
        return;
    }
    FDualDayStyle = 0;
    ReadInteger(ANode, "DualDayStyle", FDualDayStyle);
    FDayItem = CellTemplate<TCalendarDay>(FindLayer(QStringLiteral("Day")));
    FMoonItem = CellTemplate<TCalendarMoon>(FindLayer(QStringLiteral("Moon")));
}

// The range is half-open: AEnd is the day after the last one shown. Fortnight 1 covers days 1 to
// 15, fortnight 2 day 16 to the end of the month, and other values the whole month.
void TDaysGrid::DateRange(TDateTime& AStart, TDateTime& AEnd) const {
    AStart = StartOfTheMonth(FDate);
    AEnd = IncMonth(AStart, 1);
    if (FFortnight == 1) {
        AEnd = AStart + 15;
    } else if (FFortnight == 2) {
        AStart += 15;
    }
}

// Index 0 is the first day of the week that holds the range start, so it may lie before the range.
// With an offset of -2, index 2 is the first day of the range.
TDateTime TDaysGrid::CellDate(int ADataIndex) const {
    TDateTime start, end;
    DateRange(start, end);
    const int startOfWeek = FCalendar != nullptr ? FCalendar->StartOfWeek() : 1;
    return start + ADataIndex + WeekOffset(startOfWeek, start);
}

// Moves one day item and one moon item from cell to cell instead of keeping an object per cell, so
// whatever a cell depends on must be set again before it is drawn.
void TDaysGrid::RenderToBitmap(TIEBitmap& ABitmap) {
    if (!ComputeSpans()) {
        return;
    }
    if (FDayItem != nullptr) {
        FDayItem->SetShowDayNames(FShowDayNames);
    }
    RenderBackground(ABitmap);
    TDateTime start, end;
    DateRange(start, end);
    // Cells outside the range take the moons in list order; once these run out, the remaining ones
    // are drawn as days.
    int moonIndex = 0;
    for (int row = 0; row < FNumberOfRows; ++row) {
        for (int col = 0; col < FNumberOfCols; ++col) {
            const int d = DataIndex(col, row);
            if (d < 0) {
                continue;
            }
            const TDateTime D = CellDate(d);
            const TRect cell = CellRect(col, row);
            if (FDayItem != nullptr) {
                FDayItem->SetWeekEndColor(FWeekEndColor);
                // A shared cell leaves the item at 2, so it is reset here for the next cell.
                FDayItem->SetDualDayItem(0);
                FDayItem->SetDualDayStyle(FDualDayStyle);
                FDayItem->SetDate(D);
                // Realign may change the rectangle it is given, and the cell itself is still
                // needed for the moon.
                TRect area = cell;
                FDayItem->Realign(area);
            }
            if (D < start || D >= end) {
                if (FShowMoonDays && FMoons != nullptr && moonIndex < FMoons->Count() &&
                    FMoonItem != nullptr) {
                    FMoonItem->SetMoon(FMoons->Get(moonIndex++));
                    TRect area = cell;
                    FMoonItem->Realign(area);
                    FMoonItem->RenderToBitmap(ABitmap);
                } else if (FDayItem != nullptr) {
                    if (!FShowOtherMonthDays) {
                        // Date 0 makes the day item paint just its background.
                        FDayItem->SetDate(0);
                    }
                    FDayItem->RenderToBitmap(ABitmap);
                }
            } else if (FDayItem != nullptr) {
                // A 31-day month starting on a Sunday, with weeks from Monday, needs six weeks. In
                // a grid of five rows the last row starts with the 23rd, so 23 shares with 30 and
                // 24 with 31.
                if (IsLastDataLine(col, row) && D + 7 < end) {
                    FDayItem->SetDualDayItem(1);
                    FDayItem->RenderToBitmap(ABitmap);
                    FDayItem->SetDate(D + 7);
                    FDayItem->SetDualDayItem(2);
                    FDayItem->RenderToBitmap(ABitmap);
                } else {
                    FDayItem->RenderToBitmap(ABitmap);
                }
            }
        }
    }
    // Drawn after the cells so that their backgrounds do not cover the lines.
    DrawLines(ABitmap, false);
}

// =========================================================================================================
// Weekday header, week numbers, day line, months grid

TDayName::TDayName(TCalendarCustomLayer* AOwner) : TCalendarGrid(AOwner) {
    TDayName::Clear();
}

void TDayName::Clear() {
    TCalendarGrid::Clear();
    FFont.Color = 0xFFFFFFFF;
    FFont.SetSize(12);
    FFont.Bold = true;
    FWeekEndColor = 0xFFFFFFFF;
    FAlign = TAlign::Top;
    FCaption = QStringLiteral("dddd");
    FLineColor = 0xFF000000;
    FLineWidth = 1;
    FHorzSpace = 0;
    FVertSpace = 0;
    FNumberOfCols = 7;
    FNumberOfRows = 1;
}

void TDayName::Read(const pugi::xml_node& ANode) {
    TCalendarGrid::Read(ANode);
    if (!ANode) {
        return;
    }
    // The weekend colour follows the font colour just read unless the node names its own, so this
    // must come between the two reads.
    FWeekEndColor = FFont.Color;
    ReadColor(ANode, "WeekEndColor", FWeekEndColor);
}

void TDayName::RenderToBitmap(TIEBitmap& ABitmap) {
    // A grid without columns or rows draws nothing.
    if (!ComputeSpans()) {
        return;
    }
    RenderBackground(ABitmap);
    UpperCaseNames();
    const TDateTime first = StartOfTheMonth(FDate);
    // Uses the same week offset as the day grid, so the names stand over the matching columns. The
    // dates come from the month's first week and may fall in the previous month, which does not
    // matter for a weekday name.
    const int k = WeekOffset(FCalendar != nullptr ? FCalendar->StartOfWeek() : 1, first);
    const TAlphaColor color = FFont.Color;
    PaintItem(ABitmap, false, [&](TIEBitmap& ATarget, TPoint AOrigin, const TRect* AFrame) {
        for (int row = 0; row < FNumberOfRows; ++row) {
            for (int col = 0; col < FNumberOfCols; ++col) {
                const int d = DataIndex(col, row);
                if (d < 0) {
                    continue;
                }
                const TDateTime date = first + d + k;
                if (FCalendar != nullptr && FCalendar->IsWeekEnd(date)) {
                    FFont.Color = FWeekEndColor;
                }
                const TRect cell = CellRect(col, row);
                // The origin moves the cell to where it lies on the bitmap that PaintItem
                // supplies.
                RenderCaption(ATarget, cell.Left + AOrigin.X, cell.Top + AOrigin.Y, cell.Width(),
                              cell.Height(), FormatDateTime(FDrawCaption, date, FDrawSettings), AFrame);
                // Undoes a weekend colour before the next cell.
                FFont.Color = color;
            }
        }
    });
    DrawLines(ABitmap, false);
}

TWeekNumber::TWeekNumber(TCalendarCustomLayer* AOwner) : TCalendarGrid(AOwner) {
    TWeekNumber::Clear();
}

void TWeekNumber::Clear() {
    TCalendarGrid::Clear();
    FWidth = 100;
    FAlign = TAlign::Left;
    FFont.Color = 0xFFFFFFFF;
    FFont.SetSize(14);
    FFont.Bold = true;
    FLineColor = 0;
    FLineWidth = 0;
    FHorzSpace = 0;
    FVertSpace = 0;
    FNumberOfCols = 1;
    FNumberOfRows = 7;
}

// Returns up to five rows, each with one week number, or two in the fifth when the month touches
// six weeks. The shift (weekday + 5) % 7 steps back to Monday: 0 for Monday (2), 6 for Sunday (1).
// A 31-day month starting on a Sunday puts the weeks of the 23rd and the 30th together, while a
// 28-day February starting on a Monday gives four rows.
std::vector<std::vector<int>> TWeekNumber::RowWeeks() const {
    std::vector<std::vector<int>> rows;
    const TDateTime first = StartOfTheMonth(FDate);
    const TDateTime end = IncMonth(first, 1);
    // ISO weeks start on Monday, whatever the calendar's first weekday.
    TDateTime w = first - (DayOfWeek(first) + 5) % 7;
    for (int i = 0; i < 5 && w < end; ++i, w += 7) {
        if (i < 4 || w + 7 >= end) {
            rows.push_back({WeekOfTheYear(w)});
        } else {
            rows.push_back({WeekOfTheYear(w), WeekOfTheYear(w + 7)});
        }
    }
    return rows;
}

void TWeekNumber::RenderToBitmap(TIEBitmap& ABitmap) {
    RenderBackground(ABitmap);
    AllocateBitmap();
    // The height is divided into five rows with four gaps whatever FNumberOfRows says, matching
    // the limit in RowWeeks. FVertSpace is the gap between rows here.
    const int space = FHeight - 4 * FVertSpace;
    const int h = space / 5;
    const std::vector<std::vector<int>> rows = RowWeeks();
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        // Multiplying before dividing spreads the remainder over the rows, where adding up h would
        // leave it at the bottom.
        const int y = MulDiv(i, space, 5) + i * FVertSpace;
        if (rows[i].size() == 1) {
            RenderCaption(*FBitmap, 0, y, FWidth, h, QString::number(rows[i][0]));
            continue;
        }
        const int height = FFont.Height;
        const int half = h / 2;
        // Two numbers share the row, so the font is limited to half its height and put back
        // afterwards for the rows that follow.
        FFont.Height = std::min(height, half);
        RenderCaption(*FBitmap, 0, y, FWidth, half, QString::number(rows[i][0]));
        // Taking h - half gives the odd pixel of an uneven height to the lower number.
        RenderCaption(*FBitmap, 0, y + half, FWidth, h - half, QString::number(rows[i][1]));
        FFont.Height = height;
    }
    DrawToTarget(ABitmap);
    FreeBitmap();
}

TDaysLine::TDaysLine(TCalendarCustomLayer* AOwner) : TCalendarLayer(AOwner) {
    TDaysLine::Clear();
}

void TDaysLine::Clear() {
    TCalendarLayer::Clear();
    FCaption = QStringLiteral("d");
}

// Divides the width by the days of the month, rounding inward so that neighbours do not overlap.
// For a width of 1000 and 31 days, the second day runs from 33 (32.26) to 64 (64.52).
std::vector<std::pair<int, int>> TDaysLine::CellSpans() const {
    std::vector<std::pair<int, int>> spans;
    const int n = DaysInAMonth(YearOf(FDate), MonthOf(FDate));
    const int L = FClientRect.Left, W = FClientRect.Width();
    for (int i = 0; i < n; ++i) {
        spans.emplace_back(L + static_cast<int>(std::ceil(static_cast<double>(W) * i / n)),
                           L + static_cast<int>(std::floor(static_cast<double>(W) * (i + 1) / n)));
    }
    return spans;
}

void TDaysLine::RenderToBitmap(TIEBitmap& ABitmap) {
    RenderBackground(ABitmap);
    AllocateBitmap();
    const auto spans = CellSpans();
    for (int i = 0; i < static_cast<int>(spans.size()); ++i) {
        // Captions count on from FDate itself while the number of cells comes from its month, so
        // FDate has to be the first of the month; a later date would run into the next one.
        RenderCaption(*FBitmap, spans[i].first, FClientRect.Top, spans[i].second - spans[i].first,
                      FClientRect.Height(), FormatDateTime(FCaption, FDate + i, FFormatSettings));
    }
    DrawToTarget(ABitmap);
    FreeBitmap();
}

TMonthsGrid::TMonthsGrid(TCalendarCustomLayer* AOwner) : TCalendarGrid(AOwner) {
    TMonthsGrid::Clear();
}

void TMonthsGrid::Clear() {
    TCalendarGrid::Clear();
    FFont.Color = 0xFFFFFFFF;
    FFont.SetSize(12);
    FFont.Bold = true;
    FAlign = TAlign::Top;
    FCaption = QStringLiteral("dddd");
    FLineColor = 0xFF000000;
    FLineWidth = 1;
    FHorzSpace = 0;
    FVertSpace = 0;
    FNumberOfCols = 12;
    FNumberOfRows = 1;
    FStyle = 1;
}

// Draws the month numbers of the year of FDate and highlights its month. Numbers and lines are
// collected in the layer's own bitmap, which is then put on the target in one step.
void TMonthsGrid::RenderToBitmap(TIEBitmap& ABitmap) {
    // A grid without columns or rows draws nothing.
    if (!ComputeSpans()) {
        return;
    }
    RenderBackground(ABitmap);
    AllocateBitmap();
    const TCalendarFont font = FFont;
    const TDateTime january = EncodeDate(YearOf(FDate), 1, 1);
    for (int row = 0; row < FNumberOfRows; ++row) {
        for (int col = 0; col < FNumberOfCols; ++col) {
            const int d = DataIndex(col, row);
            if (d < 0) {
                continue;
            }
            // An index past 11 runs on into the next year, so a grid with more than twelve data
            // cells starts again at 1.
            const TDateTime month = IncMonth(january, d);
            const TRect cell = CellRect(col, row);
            // This compares exact dates, so a month is highlighted when FDate is its first day at
            // midnight.
            if (month == FDate && (FStyle == 1 || FStyle == 2)) {
                FFont.Color = 0xFFFFFFFF;
                if (FStyle == 2) {
                    FFont.Height = cell.Height();
                }
            }
            RenderCaption(*FBitmap, cell.Left, cell.Top, cell.Width(), cell.Height(),
                          QString::number(MonthOf(month)));
            // Undoes the highlight colour and height before the next cell.
            FFont = font;
        }
    }
    // The lines go into the layer's own bitmap, hence true, and must be drawn before it is copied
    // to the target.
    DrawLines(*FBitmap, true);
    DrawToTarget(ABitmap);
    FreeBitmap();
}

}  // namespace brv
