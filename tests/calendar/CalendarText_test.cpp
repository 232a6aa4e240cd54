// Text items and captions: date formats, names in capitals, Roman numerals, seasons, letter spacing, fitting
// a line into its box, the clipping of texts, and the shapes and effects drawn with them.
// test-main: gui
#include "CalendarFixtures.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brv {
namespace {

using testing::OneCalendar;
using testing::PixelAt;
using testing::ReadXml;

// The tests cover both halves of a caption: the text it makes from its format and date, and how
// that text, its shape and its effects are drawn. Captions() reads a design and hands out its
// items, so text can be checked by setting a date and calling CaptionText() with no painting.
// Paint() runs a whole design through the renderer, and the drawing tests then probe single pixels
// or the box of the ink. The pointers from Captions() are borrowed from the renderer's calendar
// and must not be used after another design is read. Fitting and clipping are tested without the
// renderer, on a calendar of their own.
class CalendarTextTest : public ::testing::Test {
protected:
    // Fitting and ink positions follow from glyph widths, so the fonts are fixed before each test.
    void SetUp() override { testing::PinFonts(); }

    // The captions of a one-calendar design in document order.
    std::vector<TCalendarCaption*> Captions(const QString& ALayers) {
        ReadXml(FRender, OneCalendar(QStringLiteral("<Layers>%1</Layers>").arg(ALayers)), FDoc);
        std::vector<TCalendarCaption*> result;
        for (const auto& layer : *FRender.Calendar()->Layers()) {
            // A layer that is no caption gives a null entry instead of being dropped, so positions
            // match the document. The tests use the entries unchecked and therefore pass only
            // caption elements.
            result.push_back(dynamic_cast<TCalendarCaption*>(layer.get()));
        }
        return result;
    }

    // Paints the design of AXml body at the size given, for the month of ADate.
    QImage Paint(const QString& ABody, int AWidth, int AHeight, TDateTime ADate) {
        return testing::PaintDesign(FRender, FDoc, ABody, AWidth, AHeight, ADate);
    }

    TCalendarRender FRender;
    pugi::xml_document FDoc;
};

TEST_F(CalendarTextTest, CaptionFormats) {
    // The order matters: caption number i is compared with expected[i]. The first three and the
    // fifth have no Caption element and show the default format of their kind. The quotes keep the
    // %...% words from being read as date letters.
    const auto captions = Captions(QStringLiteral(
        "<YearCaption/><MonthName/><CalendarCaption/><MonthName><Caption>MMMM yyyy</Caption></MonthName>"
        "<CenturyCaption/><MonthName><Caption>\"%century1%\"</Caption></MonthName>"
        "<MonthName><Caption>\"%season%\"</Caption></MonthName><YearCaption><Style>1</Style></YearCaption>"
        "<MonthName><Caption>DDDD d</Caption></MonthName>"));
    // The dates sit on the edges of the rules. The year 2000 is still century XX and 2001 is XXI,
    // while %century1% gives the leading digits, 20, for both. Seasons go by whole months: 1 March
    // is already Primavera and 15 December already Invierno. Upper-case MMMM and DDDD give names
    // in capitals, and Style 1 puts blanks between the characters.
    const struct {
        int year, month, day;
        const char* expected[9];
    } cases[] = {
        {2024,
         3,
         1,
         {"2024", "marzo", "01/03/2024", "MARZO 2024", "XXI", "20", "Primavera", "2 0 2 4", "VIERNES 1"}},
        {2024,
         4,
         1,
         {"2024", "abril", "01/04/2024", "ABRIL 2024", "XXI", "20", "Primavera", "2 0 2 4", "LUNES 1"}},
        {2001,
         12,
         15,
         {"2001", "diciembre", "15/12/2001", "DICIEMBRE 2001", "XXI", "20", "Invierno", "2 0 0 1",
          "S\u00C1BADO 15"}},
        {2000,
         7,
         1,
         {"2000", "julio", "01/07/2000", "JULIO 2000", "XX", "20", "Verano", "2 0 0 0", "S\u00C1BADO 1"}},
    };
    for (const auto& c : cases) {
        for (size_t i = 0; i < captions.size(); ++i) {
            // The same items serve all four dates, so the text has to follow the date now set and
            // keep nothing from the one before.
            captions[i]->SetDate(EncodeDate(c.year, c.month, c.day));
            EXPECT_EQ(captions[i]->CaptionText(), QString::fromUtf8(c.expected[i]))
                << c.year << "-" << c.month << " #" << i;
        }
    }
    // The stored caption and names are untouched by the capitals.
    EXPECT_EQ(captions[3]->Caption(), QStringLiteral("MMMM yyyy"));
    // Month names are indexed from 0, so 2 is March, which this caption has just shown as MARZO.
    EXPECT_EQ(captions[3]->FormatSettings().LongMonthNames[2], QStringLiteral("marzo"));
}

// Captions pass their {n} references through the string table the renderer hands on; without one they stay.
TEST_F(CalendarTextTest, StringTableExpandsCaptions) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("strings.xml"));
    QFile xml(file);
    ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
    xml.write("<Strings><S ID='7' Value='Feliz'/><S ID='8' Value='yyyy'/></Strings>");
    // Closing writes out the buffered text; the table below reads the file by its name and could
    // otherwise find it empty.
    xml.close();
    TStringResources table(file);
    const auto captions =
        Captions(QStringLiteral("<MonthName><Caption>\"{7}\" mmmm</Caption></MonthName>"
                                "<MonthName><Caption>{8}</Caption></MonthName>"));
    // In the second case {8} becomes yyyy and then 2024, which shows that references are expanded
    // before the date is formatted. Without a table the braces pass through the formatting
    // unchanged.
    const struct {
        TStringResources* table;
        const char* expected[2];
    } cases[] = {{nullptr, {"{7} marzo", "{8}"}}, {&table, {"Feliz marzo", "2024"}}};
    for (const auto& c : cases) {
        // The captions were read before any table was set, so the table is looked up when the text
        // is made, not when the design is read.
        FRender.SetResources(c.table);
        for (size_t i = 0; i < captions.size(); ++i) {
            captions[i]->SetDate(EncodeDate(2024, 3, 1));
            EXPECT_EQ(captions[i]->CaptionText(), QString::fromUtf8(c.expected[i])) << i;
        }
    }
    // Expand replaces only the reference and formats no date; the table of the last case is still
    // set.
    EXPECT_EQ(captions[0]->Expand(QStringLiteral("San {7}")), QStringLiteral("San Feliz"));
}

TEST_F(CalendarTextTest, RomanNumerals) {
    // The values exercise the subtractive pairs: 1994 is M + CM + XC + IV. Zero has no numeral and
    // gives an empty text, while a negative number is refused with an exception.
    const std::pair<int, const char*> cases[] = {
        {0, ""},    {4, "IV"},   {9, "IX"},         {14, "XIV"},      {40, "XL"},
        {90, "XC"}, {400, "CD"}, {1994, "MCMXCIV"}, {2024, "MMXXIV"}, {3999, "MMMCMXCIX"}};
    for (const auto& [n, roman] : cases) {
        EXPECT_EQ(ToRoman(n), QLatin1String(roman)) << n;
    }
    EXPECT_THROW(ToRoman(-1), EAssertionFailed);
}

TEST_F(CalendarTextTest, FittingShrinksTheFontAndKeepsTheBaseline) {
    TCalendar calendar;
    TCalendarLayer item(&calendar);
    // Draws white on black and returns the box of the ink. The font is taken by reference because
    // FitTextOut writes the height it settled on back into it, and the checks below read that
    // height.
    auto drawn = [&](int AWidth, TCalendarFont& AFont) {
        TIEBitmap image;
        CalendarBitmaps::NewOpaque(image, 600, 200, 0);
        QImage view = image.ToQImage();
        QPainter p(&view);
        p.setPen(Qt::white);
        item.FitTextOut(p, AFont, TRect(0, 0, AWidth, 200), QStringLiteral("HHHH"));
        // Ends the painting before the picture is measured.
        p.end();
        return testing::InkBox(view, 0);
    };
    TCalendarFont full = item.Font();
    full.SetSize(30);
    const int fullHeight = full.Height;
    const TRect wide = drawn(600, full);
    // A line that already fits must leave the font as it was.
    EXPECT_EQ(full.Height, fullHeight);
    TCalendarFont narrow = full;
    // Half the width of the ink just measured is sure to be too narrow for the full size, whatever
    // the font's exact metrics.
    const TRect shrunk = drawn(wide.Width() / 2, narrow);
    // Heights are negative here, as the -8 below shows, so sizes are compared by magnitude.
    EXPECT_LT(std::abs(narrow.Height), std::abs(fullHeight));
    EXPECT_LE(shrunk.Right, wide.Width() / 2 + 1);
    // H has nothing below the baseline, so the bottom of its ink is the baseline, and equal
    // bottoms mean the smaller text was not moved up or down.
    EXPECT_EQ(shrunk.Bottom, wide.Bottom);
    TCalendarFont floor = full;
    drawn(1, floor);
    // No text fits a width of 1, so this shows where the shrinking ends: at a height of -8, even
    // though the line is still too wide.
    EXPECT_EQ(floor.Height, -8);
}

TEST_F(CalendarTextTest, TextsAreClippedToTheirAreaWhateverRanBefore) {
    // A caption far too long for its item; drawn by a calendar of its own, with no renderer involved.
    auto drawCalendar = [] {
        TCalendar calendar;
        pugi::xml_document doc;
        doc.load_string(
            "<Calendar><Align>Client</Align><Layers><CalendarCaption><Align>Client</Align>"
            "<Caption>'WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW'</Caption>"
            "<Font><Name>Arial</Name><Size>20</Size><Color>Black</Color></Font>"
            "<AlignmentMargins><Left>50</Left><Top>10</Top><Right>50</Right><Bottom>10</Bottom>"
            "</AlignmentMargins></CalendarCaption></Layers></Calendar>");
        calendar.Read(doc.document_element());
        TRect page(0, 0, 400, 100);
        // The layout has to be done before rendering, since it gives the caption its place on the
        // page. The rectangle is a named variable because Realign may change it.
        calendar.Realign(page);
        TIEBitmap picture;
        CalendarBitmaps::NewOpaque(picture, 400, 100, 0xFFFFFF);
        calendar.RenderToBitmap(picture);
        return testing::Picture(&picture);
    };
    const QImage before = drawCalendar();
    const TRect ink = testing::InkBox(before, 0xFFFFFF);
    // The page is 400 wide with margins of 50 on both sides, so ink may lie only between 50 and
    // 350.
    EXPECT_GE(ink.Left, 50);
    EXPECT_LE(ink.Right, 350);
    { TCalendarRender anyRenderer; }
    // A renderer has been created and destroyed in between. The second picture must equal the
    // first in every pixel, so clipping cannot depend on anything a renderer sets up or leaves
    // behind.
    const QImage after = drawCalendar();
    EXPECT_EQ(before, after);
}

TEST_F(CalendarTextTest, ShapesFillAndOutline) {
    const struct {
        const char* shape;
        int x, y;
        TAlphaColor expected;
    } cases[] = {
        // Outline on top and bottom only, across the full width.
        {"<Fill><Style>None</Style></Fill><Stroke><Style>Single</Style><Width>6</Width><Color>Blue</Color>"
         "<Sides><Top>True</Top><Bottom>True</Bottom></Sides></Stroke>",
         0, 2, 0xFF0000FF},
        {"<Fill><Style>None</Style></Fill><Stroke><Style>Single</Style><Width>6</Width><Color>Blue</Color>"
         "<Sides><Top>True</Top><Bottom>True</Bottom></Sides></Stroke>",
         199, 97, 0xFF0000FF},
        {"<Fill><Style>None</Style></Fill><Stroke><Style>Single</Style><Width>6</Width><Color>Blue</Color>"
         "<Sides><Top>True</Top><Bottom>True</Bottom></Sides></Stroke>",
         2, 50, 0xFFFFFFFF},
        // A colour fill; a gradient or an unknown fill style draws no fill but keeps the outline.
        {"<Fill><Style>Color</Style><Color>#336699</Color></Fill>", 100, 50, 0xFF336699},
        {"<Fill><Style>Gradient</Style></Fill><Stroke><Style>Single</Style><Color>Red</Color></Stroke>", 100,
         50, 0xFFFFFFFF},
        {"<Fill><Style>Gradient</Style></Fill><Stroke><Style>Single</Style><Color>Red</Color></Stroke>", 1,
         50, 0xFFFF0000},
        {"<Fill><Style>Plaid</Style><Color>#336699</Color></Fill>", 100, 50, 0xFFFFFFFF},
        // Rounded with radius 0 is a plain rectangle; an ellipse leaves the corners.
        {"<Style>Rounded</Style><Fill><Style>Color</Style><Color>#336699</Color></Fill>", 0, 0, 0xFF336699},
        {"<Style>Ellipse</Style><Fill><Style>Color</Style><Color>#336699</Color></Fill>", 1, 1, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        // The calendar's own white shape lies behind the caption, so a probe where the tested
        // shape draws nothing reads opaque white.
        const QImage picture = Paint(
            QStringLiteral(
                "<Shape><Align>Contents</Align><Fill><Style>Color</Style><Color>White</Color></Fill></Shape>"
                "<Layers><CalendarCaption><Align>Client</Align><Caption>''</Caption>"
                "<Shape><Align>Contents</Align>%1</Shape></CalendarCaption></Layers>")
                .arg(QLatin1String(c.shape)),
            200, 100, EncodeDate(2026, 8, 1));
        EXPECT_EQ(PixelAt(picture, c.x, c.y), c.expected) << c.shape << " at " << c.x << "," << c.y;
    }
}

TEST_F(CalendarTextTest, ShadowAndStrokeLieUnderTheGlyphs) {
    // These are the defaults of a shadow with no settings read, the same that an empty Shadow
    // element relies on below. Multiply can only darken what lies beneath.
    TCalendarShadow shadow(nullptr);
    EXPECT_EQ(shadow.Offset(), TPoint(-1, -8));
    EXPECT_EQ(shadow.BlendMode(), TBlendMode::Multiply);
    EXPECT_FLOAT_EQ(shadow.Opacity(), 0.75f);
    const QString body = QStringLiteral(
        "<Shape><Align>Contents</Align><Fill><Style>Color</Style><Color>White</Color></Fill></Shape>"
        "<Layers><CalendarCaption><Align>Client</Align><Caption>'I'</Caption>"
        "<Font><Name>Arial</Name><Size>40</Size><Color>Black</Color></Font>"
        "<Styles>%1</Styles></CalendarCaption></Layers>");
    // The plain picture shows where the glyph lies; the probe points for the second picture are
    // taken from it, which works because the two designs differ only in their Styles.
    const QImage plain = Paint(body.arg(QString()), 300, 300, EncodeDate(2026, 8, 1));
    const TRect glyph = testing::InkBox(plain, 0xFFFFFF);
    ASSERT_FALSE(glyph.IsEmpty());
    // Empty elements are enough to switch both effects on with their defaults, which for the
    // stroke include the colour red.
    const QImage stroked =
        Paint(body.arg(QStringLiteral("<Stroke/><Shadow/>")), 300, 300, EncodeDate(2026, 8, 1));
    const int cy = (glyph.Top + glyph.Bottom) / 2;
    // A red rim just outside the stem, the stem itself still black.
    EXPECT_EQ(PixelAt(stroked, glyph.Left - 2, cy), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(stroked, (glyph.Left + glyph.Right) / 2, cy), 0xFF000000u);
    // The shadow shows above the glyph (offset up and to the right), darker than the page.
    const uint32_t above = PixelAt(stroked, (glyph.Left + glyph.Right) / 2 + 3, glyph.Top - 4);
    // Only the blue byte is compared: it is 0xFF on the white page, so any lower value means
    // something was drawn there.
    EXPECT_LT(above & 0xFF, 0xFFu);
}

}  // namespace
}  // namespace brv
