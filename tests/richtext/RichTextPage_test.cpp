// test-main: gui
#include "platform/richtext/RichTextPage.h"
#include "platform/richtext/PrivateFonts.h"
#include "platform/richtext/RichTextUnits.h"

#include "common/TestFonts.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFontInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <thread>

namespace brv {
namespace {

// Lays out short texts in a TRichTextPage, paints them into images and judges the result by
// counting or comparing pixels. SetBox gives nearly every test the same page, whose size at 254
// pixels per inch is 1000 x 300, so in an image of that size one pixel is one page pixel and
// expected positions can be worked out from points and twips. Paint turns a page into an image to
// measure. This font name set-up is a namespace-scope initialiser so that it runs before main; the
// fixture then registers the test fonts, and the pixel counts depend on both.
QTemporaryDir* const FontConfigDir = testfonts::UseProgramFontNamesOnly();

class RichTextPageTest : public testing::Test {
protected:
    // Runs once, before the first test of the suite, so the fonts are there for each page the
    // tests lay out.
    static void SetUpTestSuite() { Families = testfonts::RegisterTestFonts(); }

    // A 1000 x 300 box with margins of 50, pixels at 254 per inch.
    static void SetBox(TRichTextPage& page) {
        // Twips are 1/1440 inch: 1000 * 1440 / 254 = 5669.3, held as 5669, and the margin of 50
        // pixels becomes 283.
        page.SetPageSize(PixelsToTwips(1000, 254), PixelsToTwips(300, 254));
        const int margin = PixelsToTwips(50, 254);
        page.SetMargins(margin, margin, margin, margin);
        page.SetDefaultFont(QFont("Verdana", 10), Qt::black);
    }

    // The page is stretched over the whole image, so the size chosen here sets the scale. The last
    // argument of PaintPage is false to leave out the page's own background, and the given colour
    // shows wherever there is no text.
    static QImage Paint(TRichTextPage& page, int pageIndex, QSize size, QColor background) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(background);
        QPainter painter(&image);
        page.PaintPage(painter, pageIndex, QRectF(QPointF(0, 0), size), false);
        return image;
    }

    static QStringList Families;
};

QStringList RichTextPageTest::Families;

TEST_F(RichTextPageTest, ProgramFontsAndNames) {
    EXPECT_TRUE(Families.contains("Open Sans")) << Families.join(", ").toStdString();
    EXPECT_TRUE(Families.contains("Oswald")) << Families.join(", ").toStdString();
    // The first three names are mapped to substitutes by the font configuration; the last two must
    // resolve to themselves, which they do only if the fonts were registered.
    const std::pair<const char*, const char*> names[] = {{"Arial", "Liberation Sans"},
                                                         {"Times New Roman", "Liberation Serif"},
                                                         {"Verdana", "DejaVu Sans"},
                                                         {"Open Sans", "Open Sans"},
                                                         {"Oswald", "Oswald"}};
    for (const auto& [name, family] : names) {
        // QFontInfo reports the family that was matched, while QFont would only echo the name
        // asked for.
        EXPECT_EQ(QFontInfo(QFont(name)).family().toStdString(), family) << name;
    }
}

TEST_F(RichTextPageTest, PixelsAndTwips) {
    // Each pair must convert exactly both ways. At 254 per inch a pixel is about 5.67 twips, so
    // rounding to a whole twip shifts a length by less than 0.1 pixel: 20 pixels give 113.4, kept
    // as 113, and 113 * 254 / 1440 = 19.93 rounds back to 20.
    const struct {
        int Pixels, Ppi, Twips;
    } cases[] = {{1000, 254, 5669}, {300, 254, 1701}, {50, 254, 283},  {500, 254, 2835},
                 {100, 254, 567},   {20, 254, 113},   {300, 300, 1440}};
    for (const auto& c : cases) {
        EXPECT_EQ(PixelsToTwips(c.Pixels, c.Ppi), c.Twips) << c.Pixels;
        EXPECT_EQ(TwipsToPixels(c.Twips, c.Ppi), c.Pixels) << c.Twips;
    }
    TRichTextPage page;
    SetBox(page);
    EXPECT_EQ(page.PageWidth(), 5669);
    EXPECT_EQ(page.PageHeight(), 1701);
    EXPECT_EQ(page.MarginLeft(), 283);
    EXPECT_EQ(page.MarginBottom(), 283);
    // The size is computed back from whole twips, hence the tolerance: 5669 * 254 / 1440 = 999.95.
    EXPECT_NEAR(page.PageSizeAt(254).width(), 1000, 0.1);
    EXPECT_NEAR(page.PageSizeAt(96).height(), 300 * 96 / 254.0, 0.1);
}

// Text laid out at 254 pixels per inch: a 10-point letter is a share of 10/72 inch high, however it is
// painted; the default font applies only where the text names no font or size.
TEST_F(RichTextPageTest, DefaultFontAndLayoutResolution) {
    // \fs counts half points, so \fs40 is 20 points and wins over the default of 10. The last case
    // has no rich text header and takes the default font as plain text.
    const struct {
        QByteArray Text;
        int DefaultPoints;
        double EmPixels;
    } cases[] = {{"{\\rtf1 H}", 10, 10 * 254 / 72.0},
                 {"{\\rtf1 H}", 20, 20 * 254 / 72.0},
                 {"{\\rtf1\\fs40 H}", 10, 20 * 254 / 72.0},
                 {"H", 10, 10 * 254 / 72.0}};
    for (const auto& c : cases) {
        TRichTextPage page;
        SetBox(page);
        page.SetDefaultFont(QFont("Arial", c.DefaultPoints), Qt::black);
        page.LoadFromBytes(c.Text);
        const QImage image = Paint(page, 0, QSize(1000, 300), Qt::white);
        // Counts the rows holding at least one dark pixel, which for a single H is its height. Ten
        // points make an em of 35.3 pixels and about 24 rows, twenty points about 49.
        int rows = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 128) {
                    ++rows;
                    break;
                }
            }
        }
        // The capital height of Liberation Sans is 0.69 em.
        EXPECT_NEAR(rows, 0.69 * c.EmPixels, 1.5) << c.Text.toStdString() << " " << c.DefaultPoints;
    }
}

// Tab stops are every half inch (127 pixels at 254 per inch) unless the text sets them.
TEST_F(RichTextPageTest, TabStops) {
    // \deftab is in twips: 1440 is a whole inch, so 254 pixels.
    const struct {
        QByteArray Text;
        int TabPixels;
    } cases[] = {{"{\\rtf1\\tab H}", 127}, {"\tH", 127}, {"{\\rtf1\\deftab1440\\tab H}", 254}};
    for (const auto& c : cases) {
        TRichTextPage page;
        SetBox(page);
        page.SetDefaultFont(QFont("Arial", 10), Qt::black);
        page.LoadFromBytes(c.Text);
        const QImage image = Paint(page, 0, QSize(1000, 300), Qt::white);
        // The leftmost dark pixel so far. Each row is searched only up to it, and if nothing is
        // painted it stays at the image width, which fails the upper bound below.
        int left = image.width();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < left; ++x) {
                if (qGray(image.pixel(x, y)) < 128) {
                    left = x;
                }
            }
        }
        // The left margin, the tab, then the side bearing of the H (under 6 pixels).
        EXPECT_GE(left, 50 + c.TabPixels) << c.Text.toStdString();
        EXPECT_LE(left, 50 + c.TabPixels + 6) << c.Text.toStdString();
    }
}

TEST_F(RichTextPageTest, PagesTheTextNeeds) {
    QByteArray longText = "{\\rtf1 ";
    for (int i = 0; i < 12; ++i) {
        longText += "Una linea de texto\\par ";
    }
    longText += "}";
    // Margins of 283 twips leave 200 of the 300 pixels of height for text, and no margins leave
    // all 300, so the same twelve lines may need fewer pages. The upper bound of the last case
    // catches a page count that runs away.
    const struct {
        QByteArray Text;
        int Margin;  // twips
        int MinPages, MaxPages;
    } cases[] = {{"", 283, 1, 1},
                 {"{\\rtf1 Hola}", 283, 1, 1},
                 {longText, 283, 2, 3},
                 {longText, 0, 2, 2},
                 // Margins wider than the page leave no room at all: the text still gets its pages.
                 {"{\\rtf1 Hola mundo}", 6000, 1, 20}};
    for (const auto& c : cases) {
        TRichTextPage page;
        SetBox(page);
        // Replaces the margins set by SetBox, before the text is loaded and laid out.
        page.SetMargins(c.Margin, c.Margin, c.Margin, c.Margin);
        page.LoadFromBytes(c.Text);
        page.Reformat();
        EXPECT_GE(page.PageCount(), c.MinPages) << c.Text.left(30).toStdString() << " " << c.Margin;
        EXPECT_LE(page.PageCount(), c.MaxPages) << c.Text.left(30).toStdString() << " " << c.Margin;
    }
}

// The transparent rendering of a text box: the page is painted on white and on black without background;
// per channel a = 255 - (white - black), the alpha is the least of the three.
TEST_F(RichTextPageTest, PaintingOnWhiteAndBlackGivesTheCoverage) {
    TRichTextPage page;
    SetBox(page);
    page.SetDefaultFont(QFont("Arial", 24), Qt::black);
    page.LoadFromBytes("{\\rtf1 Texto {\\b negro} sobre fondo transparente}");
    const QSize size(1000, 300);
    const QImage onWhite = Paint(page, 0, size, Qt::white);
    const QImage onBlack = Paint(page, 0, size, Qt::black);

    int solid = 0, partial = 0, outsideMargins = 0, notBlack = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb w = onWhite.pixel(x, y), k = onBlack.pixel(x, y);
            // A pixel fully covered by text looks the same on both backgrounds and gives 255; an
            // untouched one is 255 on white and 0 on black and gives 0. Black text at half cover
            // is about 128 and 0, so 127.
            const int alpha = std::min(
                {255 - (qRed(w) - qRed(k)), 255 - (qGreen(w) - qGreen(k)), 255 - (qBlue(w) - qBlue(k))});
            // Uncovered pixels have no colour to recover, and the division by alpha below needs a
            // value above zero.
            if (alpha <= 0) {
                continue;
            }
            solid += alpha == 255;
            partial += alpha < 255;
            outsideMargins += x < 50 || y < 50 || x >= 950 || y >= 250;
            // Undoes the blend with white to get the text's own colour: a red of 128 with alpha
            // 127 gives (1 - 127 / 127) * 255 = 0, black.
            const int colour = static_cast<int>(Round((1 - (255 - qRed(w)) / double(alpha)) * 255));
            notBlack += colour != 0;
        }
    }
    EXPECT_GT(solid, 500);
    EXPECT_GT(partial, 100);
    EXPECT_EQ(outsideMargins, 0);
    EXPECT_EQ(notBlack, 0);

    // With its background the page is white where there is no text.
    QImage withBackground(size, QImage::Format_RGB32);
    withBackground.fill(Qt::red);
    QPainter painter(&withBackground);
    page.PaintPage(painter, 0, QRectF(QPointF(0, 0), size), true);
    // Painting has to be finished before the image is read. The pixel looked at lies in the
    // margin, where no text can cover it.
    painter.end();
    EXPECT_EQ(withBackground.pixel(5, 5), qRgb(255, 255, 255));
}

TEST_F(RichTextPageTest, PaintsEachPageAndNothingBeyond) {
    TRichTextPage page;
    SetBox(page);
    QByteArray text = "{\\rtf1 ";
    // The lines are numbered so that two pages cannot hold the same text and the images must
    // differ.
    for (int i = 0; i < 20; ++i) {
        text += QByteArray::number(i) + " linea\\par ";
    }
    page.LoadFromBytes(text + "}");
    page.Reformat();
    ASSERT_GE(page.PageCount(), 2);
    const QSize size(500, 150);  // the page at half its size
    // Page indices start at 0, so PageCount() is the first one past the end. It and -1 must paint
    // nothing and raise no error.
    const QImage blank = Paint(page, page.PageCount(), size, Qt::white);
    EXPECT_EQ(blank, Paint(page, -1, size, Qt::white));
    const QImage first = Paint(page, 0, size, Qt::white);
    const QImage second = Paint(page, 1, size, Qt::white);
    QImage white(size, QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_EQ(blank, white);
    EXPECT_NE(first, white);
    EXPECT_NE(second, white);
    EXPECT_NE(first, second);
}

// Layout and painting run on worker threads, each with its own page, while the main thread paints.
TEST_F(RichTextPageTest, PaintsOnWorkerThreads) {
    const QByteArray text =
        "{\\rtf1{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs40 Texto en paralelo \\'e1\\'e9\\par}";
    // Builds a new page at each call, so threads share only the source bytes, which nobody
    // changes.
    auto render = [&text] {
        TRichTextPage page;
        SetBox(page);
        page.LoadFromBytes(text);
        return Paint(page, 0, QSize(1000, 300), Qt::white);
    };
    const QImage expected = render();
    constexpr int Workers = 4, Rounds = 10;
    // One counter per worker: each thread writes only its own element, so no lock is needed, and
    // the main thread reads them after the joins.
    std::vector<int> mismatches(Workers, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < Workers; ++t) {
        // The worker number is captured by value because the loop goes on changing t while the
        // thread runs.
        threads.emplace_back([&, t] {
            for (int i = 0; i < Rounds; ++i) {
                mismatches[t] += render() != expected;
            }
        });
    }
    int mainMismatches = 0;
    for (int i = 0; i < Rounds; ++i) {
        mainMismatches += render() != expected;
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mainMismatches, 0);
    EXPECT_EQ(mismatches, std::vector<int>(Workers, 0));
}

}  // namespace
}  // namespace brv
