// Page numbers drawn into a sheet: where each alignment puts the number, and a golden picture of the five
// alignments on both pages of a spread in the program's own font. A failing comparison writes
// page-numbers.actual.png and page-numbers.diff.png into golden-out/ beside the test programs; after a
// deliberate change of look, renew the picture by running the test with BRV_UPDATE_GOLDEN set.
// test-main: gui
#include "ProjectStoreTest.h"

#include "Fixtures.h"
#include "platform/richtext/PrivateFonts.h"

#include <QDir>

#include <gtest/gtest.h>

namespace brv::albumtest {
namespace {

// Each test draws a page into a white bitmap, then measures where the dark pixels ended up with
// Ink. The expected edges come from the page box and its margins, so the helpers leave the margins
// at the default of 100 on every side.
class PageNumberTest : public ProjectStoreTest {
protected:
    // Google Test calls this once before the suite's first test, so the font files are registered
    // before a page asks for Open Sans.
    static void SetUpTestSuite() { RegisterPrivateFonts(QStringLiteral(BRV_SHARE_DIR "/Fonts")); }

    TSheet* Sheet(int AWidth, int AHeight) {
        TSheet* sheet = New<TSheet>();
        sheet->SetWidth(AWidth);
        sheet->SetHeight(AHeight);
        return sheet;
    }
    TPage* Page(TSheet* ASheet, const TRect& ABox, int ANumber, TPageNumberPosition APosition,
                TPageNumberAlignment AAlignment) {
        TPage* page = New<TPage>();
        page->SetBoundRect(ABox);
        page->SetNumber(ANumber);
        page->SetPageNumberPosition(APosition);
        page->SetPageNumberAlignment(AAlignment);
        // A new page starts with Arial, which may differ between machines; Open Sans is the font
        // registered for the suite. Font() is changed as a copy and handed back through SetFont.
        TStoredFont font = page->Font();
        font.Name = QStringLiteral("Open Sans");
        page->SetFont(font);
        ASheet->Pages()->Add(page);
        return page;
    }
    static std::unique_ptr<TIEBitmap> White(int AWidth, int AHeight) {
        auto bitmap = std::make_unique<TIEBitmap>(AWidth, AHeight, ie24RGB);
        bitmap->Fill(RGBToColor(255, 255, 255));
        return bitmap;
    }
    // The rectangle of the pixels that are not white; empty when there are none.
    static TRect Ink(const TIEBitmap& ABitmap) {
        // The rectangle starts inside out, so the first dark pixel sets all four edges through min
        // and max. Right and Bottom are exclusive: a single dark pixel at (5, 7) gives (5, 7, 6,
        // 8).
        TRect r(ABitmap.Width(), ABitmap.Height(), -1, -1);
        for (int y = 0; y < ABitmap.Height(); ++y) {
            for (int x = 0; x < ABitmap.Width(); ++x) {
                // Green values from 200 to 255 count as background, so the faint fringe of
                // smoothed glyphs does not widen the box.
                if (ABitmap.Pixel(x, y).g < 200) {
                    r = TRect(std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1),
                              std::max(r.Bottom, y + 1));
                }
            }
        }
        return r.IsEmpty() ? TRect() : r;
    }
};

// The same bitmap serves every step, which works because each step before the last must leave it
// white. The last step has to draw, which shows that the earlier blanks came from the page's
// settings.
TEST_F(PageNumberTest, NothingWithoutPositionOrNumber) {
    TSheet* sheet = Sheet(1000, 600);
    TPage* page = Page(sheet, {0, 0, 1000, 600}, 3, pnNone, pnCenter);
    auto target = White(1000, 600);
    page->RenderToBitmap(*target);
    EXPECT_EQ(Ink(*target), TRect());
    page->SetPageNumberPosition(pnBottom);
    // The position is now valid, so the number 0 is what keeps the page blank.
    page->SetNumber(0);
    page->RenderToBitmap(*target);
    EXPECT_EQ(Ink(*target), TRect());
    // A page without area has no scale: nothing is drawn.
    page->SetNumber(3);
    page->SetRight(0);
    page->RenderToBitmap(*target, TRect(), 0, 0, 1000, 600, true, true, rfNone);
    EXPECT_EQ(Ink(*target), TRect());
    page->SetRight(1000);
    page->RenderToBitmap(*target);
    EXPECT_FALSE(Ink(*target).IsEmpty());
}

TEST_F(PageNumberTest, AlignmentsOnBothPagesOfASpread) {
    const struct {
        TPageNumberAlignment alignment;
        bool leftPage;
        // The sign selects the edge to measure: 100 expects ink.Left near 100, -900 expects
        // ink.Right near 900. This relies on no case expecting an edge at 0.
        int edge;  // the ink's left edge (or, negative, its right edge)
    } cases[] = {
        {pnLeft, true, 100},        {pnRight, true, -900},    {pnExternal, true, 100},
        {pnExternal, false, -1900}, {pnInternal, true, -900}, {pnInternal, false, 1100},
        {pnLeft, false, 1100},      {pnRight, false, -1900},
    };
    for (const auto& c : cases) {
        TSheet* sheet = Sheet(2000, 600);
        // Number 8 is used on both sides, so the outer and inner edges must follow from where the
        // box lies in the sheet, not from odd or even numbers. With margins of 100, the left page
        // allows 100 to 900 and the right page 1100 to 1900.
        TPage* page = Page(sheet, c.leftPage ? TRect(0, 0, 1000, 600) : TRect(1000, 0, 2000, 600), 8,
                           pnBottom, c.alignment);
        auto target = White(2000, 600);
        page->RenderToBitmap(*target);
        const TRect ink = Ink(*target);
        if (c.edge > 0) {
            EXPECT_NEAR(ink.Left, c.edge, 2) << c.alignment << " " << c.leftPage;
        } else {
            EXPECT_NEAR(ink.Right, -c.edge, 2) << c.alignment << " " << c.leftPage;
        }
        // The number's box is centred on the bottom margin line.
        EXPECT_NEAR((ink.Top + ink.Bottom) / 2, 500, 2);
    }
    TSheet* sheet = Sheet(1000, 600);
    TPage* centred = Page(sheet, {0, 0, 1000, 600}, 88, pnTop, pnCenter);
    auto target = White(1000, 600);
    centred->RenderToBitmap(*target);
    const TRect ink = Ink(*target);
    EXPECT_NEAR((ink.Left + ink.Right) / 2, 500, 2);
    EXPECT_NEAR((ink.Top + ink.Bottom) / 2, 100, 2);
}

TEST_F(PageNumberTest, ScaledIntoAView) {
    TSheet* sheet = Sheet(1000, 600);
    TPage* page = Page(sheet, {0, 0, 1000, 600}, 5, pnBottom, pnLeft);
    auto target = White(500, 300);
    // A 1000 x 600 sheet shown at 500 x 300 is halved: the left margin moves from 100 to 50 and
    // the bottom margin line from 500 to 250.
    page->RenderToBitmap(*target, TRect(), 0, 0, 500, 300, true, true, rfFastLinear);
    const TRect ink = Ink(*target);
    EXPECT_NEAR(ink.Left, 50, 2);
    EXPECT_NEAR((ink.Top + ink.Bottom) / 2, 250, 2);
    // Clipped away, nothing is drawn.
    auto clipped = White(500, 300);
    // The clip ends at 40 in both directions, short of the number, which starts near x = 50 and
    // sits around y = 250.
    page->RenderToBitmap(*clipped, TRect(0, 0, 40, 40), 0, 0, 500, 300, true, true, rfFastLinear);
    EXPECT_EQ(Ink(*clipped), TRect());
}

TEST_F(PageNumberTest, GoldenFiveAlignments) {
    const TPageNumberAlignment alignments[] = {pnCenter, pnExternal, pnInternal, pnLeft, pnRight};
    TSheet* sheet = Sheet(1200, 1000);
    // Each row is a spread for one alignment, with the odd number on the left: row 2 holds pages 5
    // and 6. Even rows number at the bottom, odd rows at the top.
    for (int row = 0; row < 5; ++row) {
        const int top = row * 200;
        TPage* left =
            Page(sheet, {0, top, 600, top + 200}, 2 * row + 1, row % 2 ? pnTop : pnBottom, alignments[row]);
        TPage* right = Page(sheet, {600, top, 1200, top + 200}, 2 * row + 2, row % 2 ? pnTop : pnBottom,
                            alignments[row]);
        for (TPage* page : {left, right}) {
            // These pages are 200 high, so the default margin of 100 would put the top and bottom
            // lines both at mid-height. With 60 they lie at 60 and 140 within the row.
            page->SetMargins({60, 60, 60, 60});
            page->SetPageNumberFormat(QStringLiteral("- %1 -"));
        }
    }
    auto target = White(1200, 1000);
    for (TPage* page : *sheet->Pages()) {
        page->RenderToBitmap(*target);
    }
    // QImage::copy makes a deep copy, so the picture no longer depends on the bitmap's memory.
    const QImage actual = target->ToQImage().copy();
    const QDir golden(QStringLiteral(BRV_ALBUM_GOLDEN_DIR));
    const QString file = golden.filePath(QStringLiteral("page-numbers.png"));
    // An updating run still goes on to read the saved file back and compare it, so a picture that
    // does not survive saving is noticed at once.
    if (qEnvironmentVariableIsSet("BRV_UPDATE_GOLDEN")) {
        ASSERT_TRUE(actual.convertToFormat(QImage::Format_RGB888).save(file));
    }
    const QImage expected(file);
    ASSERT_FALSE(expected.isNull()) << "missing " << file.toStdString();
    const shoot::TComparison comparison = shoot::ComparePictures(expected, actual);
    if (!comparison.Match) {
        const QDir out(QStringLiteral(BRV_GOLDEN_OUT_DIR));
        out.mkpath(QStringLiteral("."));
        actual.save(out.filePath(QStringLiteral("page-numbers.actual.png")));
        // The difference picture is saved just for equal sizes; otherwise the actual picture alone
        // is left to look at.
        if (comparison.SameSize) {
            comparison.Difference.save(out.filePath(QStringLiteral("page-numbers.diff.png")));
        }
    }
    EXPECT_TRUE(comparison.SameSize);
    EXPECT_TRUE(comparison.Match) << comparison.DifferentPixels << " pixels differ";
}

}  // namespace
}  // namespace brv::albumtest
