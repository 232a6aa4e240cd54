// labels: templates entities
// The layout template entity: its catalogue row, boxes loaded from the template file on first use, copies,
// turning by quarter turns and the categories text.
#include "catalog/Layout.h"

#include <gtest/gtest.h>

#include <climits>

#include <QDir>
#include <QtEndian>

#include "EntityFixture.h"
#include "catalog/Layout.Storage.h"

namespace brv {
namespace {

QByteArray Blob(std::initializer_list<int32_t> values) {
    QByteArray bytes;
    for (int32_t v : values) {
        // Converting before the bytes are copied makes the blob little-endian whatever the host's
        // byte order, so 5 is stored as 05 00 00 00.
        const int32_t le = qToLittleEndian(v);
        bytes.append(reinterpret_cast<const char*>(&le), 4);
    }
    return bytes;
}

std::unique_ptr<TLLayer> Box(const TRect& bounds, int rotation = 0) {
    auto box = std::make_unique<TLFrameBox>();
    box->SetBoundRect(bounds);
    box->SetRotation(rotation);
    return box;
}

class LayoutTest : public TEntityTest {
protected:
    // A template file in the install folder named by a catalogue file row, and a layout row using it: the
    // file is 300 x 200 at 100 pixels per inch with one page and two boxes; the row says 200 x 100 at 254
    // with categories 5 and 3.
    void AddCatalogueLayout(int AID, bool AWithFile = true) {
        // Without a file the row is still inserted, with FileResource NULL, so the layout can be
        // found but has nothing to load boxes from.
        if (AWithFile) {
            // The file differs from the row in size, resolution, pages and categories, so an
            // expectation on one of these tells which of the two sources supplied the value. The
            // box count is 2 in both.
            TLayout file;
            file.SetWidth(300);
            file.SetHeight(200);
            file.SetPixelsPerInch(100);
            file.Pages() = {{0, 0, 200, 100}};
            file.Categories() = {9};
            file.Layers().Add(Box({10, 20, 60, 40}));
            file.Layers().Add(Box({100, 0, 150, 50}));
            QDir(InstallFolder).mkpath(QStringLiteral("Layouts"));
            TLayoutWriter().SaveToFile(TemplateFile(AID), file);
            // The name is stored relative to the install folder and with a backslash, while
            // TemplateFile() joins with a slash. The copy test compares FileName() with the slash
            // form, so the separator has to be converted on the way.
            Sql(QStringLiteral("INSERT INTO FileResources (ID, Name) VALUES (?, ?)"),
                {1000 + AID, QStringLiteral("Layouts\\t%1.lay").arg(AID)});
        }
        // The pages blob holds eight integers, four per rectangle, which is what NumberOfPages = 2
        // requires. The categories blob carries no count column of its own.
        Sql(QStringLiteral(
                "INSERT INTO Layouts (ID, Name, FileResource, Width, Height, PixelsPerInch, Color, "
                "Transparent, AutoRotate, Rotation, NumberOfPages, NumberOfLayers, Pages, Categories) "
                "VALUES (?, 'prueba', ?, 200, 100, 254, 255, 0, 1, 0, 2, 2, ?, ?)"),
            {AID, AWithFile ? QVariant(1000 + AID) : QVariant(), Blob({0, 0, 100, 100, 100, 0, 200, 100}),
             Blob({5, 3})});
    }
    QString TemplateFile(int AID) const {
        return InstallFolder + QStringLiteral("/Layouts/t%1.lay").arg(AID);
    }
};

TEST_F(LayoutTest, RowGivesPagesCategoriesAndFields) {
    AddCatalogueLayout(7001);
    TLayout* layout = Find<TLayout>(7001);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->Width(), 200);
    // The Color column keeps red in its low byte and has no alpha. 255 is therefore pure red, and
    // it reads back as opaque 0xFFFF0000 with red moved up to the third byte.
    EXPECT_EQ(layout->AlphaColor(), 0xFFFF0000u);
    EXPECT_FALSE(layout->Transparent());
    EXPECT_EQ(layout->NumberOfLayers(), 2);
    // Two pages here also show that nothing so far has loaded the template file, since loading
    // would replace them with the file's single page. NumberOfLayers() above thus answers without
    // the boxes.
    EXPECT_EQ(layout->Pages(), (std::vector<TRect>{{0, 0, 100, 100}, {100, 0, 200, 100}}));
    EXPECT_EQ(layout->Categories(), (std::vector<int>{5, 3}));
    EXPECT_EQ(layout->GetCategories(), QStringLiteral("5,3"));

    // A blob that does not hold NumberOfPages entries.
    Sql(QStringLiteral("INSERT INTO Layouts (ID, NumberOfPages, Pages, Categories) VALUES (7002, 2, ?, ?)"),
        {Blob({0, 0, 1, 1}), Blob({5, 3})});
    // Two pages need 2 x 16 = 32 bytes and the blob has 16. The mismatch is raised by the lookup
    // itself, not later when the pages are read.
    EXPECT_THROW(Find<TLayout>(7002), EAssertionFailed);
}

TEST_F(LayoutTest, BoxesComeFromTheFileOnceAndTheRowKeepsItsFields) {
    AddCatalogueLayout(7003);
    TLayout* layout = Find<TLayout>(7003);
    // This first call to Layers() is what reads the file. The expectations after it check which
    // fields the load leaves alone.
    ASSERT_EQ(layout->Layers().Count(), 2);
    EXPECT_EQ(layout->Layers().Get(0)->BoundRect(), TRect(10, 20, 60, 40));
    EXPECT_EQ(layout->Width(), 200);
    EXPECT_EQ(layout->Height(), 100);
    EXPECT_EQ(layout->PixelsPerInch(), 254);
    EXPECT_EQ(layout->Categories(), (std::vector<int>{5, 3}));
    // Pages are the exception to the row keeping its fields: the two pages of the row give way to
    // the one page of the file.
    EXPECT_EQ(layout->Pages(), (std::vector<TRect>{{0, 0, 200, 100}}));
    // The file is not read again.
    ASSERT_TRUE(QFile::remove(TemplateFile(7003)));
    EXPECT_EQ(layout->Layers().Count(), 2);
}

TEST_F(LayoutTest, LayoutWithoutTemplateFileFailsOnceAndStaysWithoutBoxes) {
    AddCatalogueLayout(7004, false);
    TLayout* layout = Find<TLayout>(7004);
    // FileResource is NULL, so the first access has no file to read and throws. The attempt still
    // counts as made, which is why the next call returns an empty list instead of throwing again.
    EXPECT_THROW(layout->Layers(), EStreamError);
    EXPECT_EQ(layout->Layers().Count(), 0);
}

TEST_F(LayoutTest, CopyOfACatalogueLayoutLoadsFromTheSameFile) {
    AddCatalogueLayout(7005);
    TLayout copy;
    // The source has not loaded its boxes at this point, so the copy must take over the link to
    // the file and do its own load at Layers() below.
    copy.AssignLayout(*Find<TLayout>(7005));
    EXPECT_EQ(copy.NumberOfLayers(), 2);
    EXPECT_EQ(copy.Categories(), (std::vector<int>{5, 3}));
    EXPECT_EQ(copy.Layers().Count(), 2);
    EXPECT_EQ(copy.FileName(), TemplateFile(7005));
}

TEST_F(LayoutTest, TurningACopyTurnsTheBoxesOfItsFile) {
    AddCatalogueLayout(7006);
    TLayout copy;
    copy.AssignLayout(*Find<TLayout>(7006));
    // Nothing has asked for the boxes yet when the turn happens. They must still come out turned,
    // whether the load precedes the turn or the turn is applied to what is loaded later.
    copy.Rotate(90);
    // The file's page (0, 0, 200, 100) and box (10, 20, 60, 40) turned with the 200 x 100 layout.
    EXPECT_EQ(copy.Width(), 100);
    EXPECT_EQ(copy.Height(), 200);
    EXPECT_EQ(copy.Pages(), (std::vector<TRect>{{0, 0, 100, 200}}));
    ASSERT_EQ(copy.Layers().Count(), 2);
    // A clockwise quarter turn maps (l, t, r, b) to (H - b, l, H - t, r). With the row's height of
    // 100 this is (100 - 40, 10, 100 - 20, 60). The file's own height of 200 would give (160, 10,
    // 180, 60) instead.
    EXPECT_EQ(copy.Layers().Get(0)->BoundRect(), TRect(60, 10, 80, 60));
    EXPECT_EQ(copy.Layers().Get(0)->Rotation(), 90);
}

TEST_F(LayoutTest, SavedRowReadsBack) {
    TLayout layout;
    layout.SetName(QStringLiteral("nuevo"));
    layout.SetWidth(640);
    layout.SetAlphaColor(0xFF102030);
    layout.SetAutoRotate(false);
    layout.Pages() = {{0, 0, 320, 480}, {320, 0, 640, 480}};
    layout.Categories() = {1, 2};
    Manager().Save(&layout);
    ASSERT_NE(layout.ID(), 0);
    // The column drops the alpha byte and swaps red and blue: red 10, green 20 and blue 30 of
    // 0xFF102030 are stored as 0x302010. Reading back adds the opaque alpha again.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Color FROM Layouts WHERE ID=?"), {layout.ID()}).toInt(),
              0x302010);
    // The local layout outlives the restart, so its pages and categories can still serve as the
    // expected values below.
    Restart();
    TLayout* back = Find<TLayout>(layout.ID());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Name(), QStringLiteral("nuevo"));
    EXPECT_EQ(back->Width(), 640);
    EXPECT_EQ(back->AlphaColor(), 0xFF102030u);
    EXPECT_FALSE(back->AutoRotate());
    EXPECT_EQ(back->Pages(), layout.Pages());
    EXPECT_EQ(back->Categories(), layout.Categories());
}

// ---- In memory ----

TEST(LayoutMemoryTest, RotateTurnsClockwiseByQuarterTurns) {
    // For a layout of W = 200 by H = 100, a turn of 270 maps (l, t, r, b) to (t, W - r, b, W - l),
    // so the box becomes (20, 140, 40, 190). A half turn gives (W - r, H - b, W - l, H - t), which
    // is (140, 60, 190, 80).
    struct Case {
        int angle;
        TRect page, box;
        int width, height, rotation;
    } cases[] = {
        {90, {0, 0, 100, 200}, {60, 10, 80, 60}, 100, 200, 90},
        {-90, {0, 0, 100, 200}, {20, 140, 40, 190}, 100, 200, 270},  // as 270
        {180, {0, 0, 200, 100}, {140, 60, 190, 80}, 200, 100, 180},
        {360, {0, 0, 200, 100}, {10, 20, 60, 40}, 200, 100, 0},  // nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        TLayout layout;
        layout.SetWidth(200);
        layout.SetHeight(100);
        layout.Pages() = {{0, 0, 200, 100}};
        layout.Categories() = {1};
        layout.Layers().Add(Box({10, 20, 60, 40}));
        layout.Rotate(c.angle);
        EXPECT_EQ(layout.Width(), c.width);
        EXPECT_EQ(layout.Height(), c.height);
        EXPECT_EQ(layout.Rotation(), c.rotation);
        EXPECT_EQ(layout.Pages().front(), c.page);
        EXPECT_EQ(layout.Layers().Get(0)->BoundRect(), c.box);
        EXPECT_EQ(layout.Layers().Get(0)->Rotation(), c.rotation);
    }
    TLayout layout;
    // An angle that is no multiple of 90 is refused with an exception, even on an empty layout.
    EXPECT_THROW(layout.Rotate(45), EAssertionFailed);
}

// The turns add up unreduced; only a sum past the integer range is reduced to its angle in 0..359.
TEST(LayoutMemoryTest, RotationSumPastTheIntegerRangeKeepsItsAngle) {
    // The third case lands exactly on INT_MAX and must stay as it is, while the second goes past
    // it and is reduced. The last shows that a negative sum within the range is not brought into
    // 0..359 either.
    const struct {
        int stored, turn, expected;
    } cases[] = {
        {350, 90, 440},
        {INT_MAX, 90, 217},  // (2147483647 + 90) mod 360
        {INT_MAX - 90, 90, INT_MAX},
        {INT_MIN, 270, INT_MIN + 270},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        TLayout layout;
        layout.SetWidth(200);
        layout.SetHeight(100);
        // The setter has to store the value as given: if 350 or INT_MIN were normalised here, the
        // sums expected below would not come out.
        layout.SetRotation(c.stored);
        layout.Rotate(c.turn);
        EXPECT_EQ(layout.Rotation(), c.expected);
    }
}

TEST(LayoutMemoryTest, MemoryLayoutCopiesBoxesAndNeverLoads) {
    TLayout source;
    source.Layers().Add(Box({1, 2, 3, 4}));
    auto text = std::make_unique<TLRTFBox>();
    text->Data = "x";
    source.Layers().Add(std::move(text));
    source.Pages() = {{0, 0, 100, 100}};
    source.Categories() = {4};
    TLayout copy;
    copy.Assign(&source);
    ASSERT_EQ(copy.Layers().Count(), 2);
    // The boxes are cloned, so the two layouts do not share them and each list can own its own.
    EXPECT_NE(copy.Layers().Get(0), source.Layers().Get(0));
    EXPECT_EQ(copy.Layers().Get(0)->BoundRect(), TRect(1, 2, 3, 4));
    // The cast yields null if the clone loses its concrete type, so this line checks both the type
    // and the text.
    EXPECT_EQ(dynamic_cast<TLRTFBox*>(copy.Layers().Get(1))->Data, QByteArray("x"));
    // No page count was set on the source, so the 1 follows from the single entry in its Pages().
    EXPECT_EQ(copy.NumberOfPages(), 1);
    EXPECT_EQ(copy.GetCategories(), QStringLiteral("4"));
}

}  // namespace
}  // namespace brv
