// labels: motors
// A product's template project made from its catalogue values: the sheets, panels, page numbers,
// categories and sheet flags of each kind, and the template copy written beside it.
#include "layoutmotor/Assistant.Motor.ProductTemplate.h"

#include "MotorFixture.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Products.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brv {
namespace {

using motortest::TMotorTest;

// One page: its sheet, number, category and whether it lies in the right half of a two-panel sheet.
struct TPageRow {
    int sheet;
    int number;
    int category;
    int panel;  // 0 left, 1 right, -1 the whole sheet
};

class ProductTemplateTest : public TMotorTest {
protected:
    // Product 90: pages of 1000 x 500 pixels, first page 1, none after the last, up to AMax pages.
    TProduct* Product(int AMin, int AMax, int AMul) {
        Sql(QStringLiteral("INSERT INTO Products (ID, Name, HORZSIZE, VERTSIZE, Width, Height, PixelsPerInch, "
                           "Bleed, PageNumberFirst, PageNumberLast, NumberOfPagesMin, NumberOfPagesMax, "
                           "NumberOfPagesMul, Flags) VALUES (90, 'Prueba', 100, 50, 1000, 500, 254, 30, 1, 0, "
                           "?, ?, ?, 0)"),
            {AMin, AMax, AMul});
        return Find<TProduct>(90);
    }
    static std::vector<TPageRow> Pages(TAlbum& AAlbum) {
        std::vector<TPageRow> result;
        for (int s = 0; s < AAlbum.Sheets()->Count(); ++s) {
            TSheet* sheet = AAlbum.Sheets()->Get(s);
            for (TPage* page : *sheet->Pages()) {
                const TRect r = page->BoundRect();
                const int panel = r.Width() == sheet->Width() ? -1 : r.Left >= sheet->Width() / 2 ? 1 : 0;
                result.push_back({s, page->Number(), page->Category(), panel});
            }
        }
        return result;
    }
    static std::vector<int> Flags(TAlbum& AAlbum) {
        std::vector<int> result;
        for (TSheet* sheet : *AAlbum.Sheets()) {
            result.push_back(static_cast<int>(sheet->Flags()));
        }
        return result;
    }

    QTemporaryDir Dir;
};

bool operator==(const TPageRow& a, const TPageRow& b) {
    return a.sheet == b.sheet && a.number == b.number && a.category == b.category && a.panel == b.panel;
}
void PrintTo(const TPageRow& r, std::ostream* os) {
    *os << "{" << r.sheet << "," << r.number << "," << r.category << "," << r.panel << "}";
}

TEST_F(ProductTemplateTest, KindsGiveTheirSheetsAndPages) {
    const struct {
        int kind;
        std::vector<TPageRow> pages;
        std::vector<int> flags;
        int sheetWidth;
    } cases[] = {
        // Spreads: page 1 alone on the right, page 4 alone on the left, categories 1, 2, 2, 3.
        {0, {{0, 1, 1, 1}, {1, 2, 2, 0}, {1, 3, 2, 1}, {2, 4, 3, 0}}, {0, 7, 0}, 2000},
        // A cover sheet first (the product has no cover options), then spreads of category 3.
        {1, {{0, -1, 1, 0}, {0, -2, 2, 1}, {1, 1, 3, 0}, {1, 2, 3, 1}, {2, 3, 3, 0}, {2, 4, 3, 1}}, {1, 7, 7}, 2000},
        // The outside front and back around the spreads.
        {2, {{0, -3, 3, 1}, {1, 1, 4, 0}, {1, 2, 4, 1}, {2, 3, 4, 0}, {2, 4, 4, 1}, {3, -4, 5, 0}}, {0, 7, 7, 0}, 2000},
        // Two panels per sheet, categories by sheet.
        {4, {{0, 1, 1, 0}, {0, 2, 1, 1}, {1, 3, 2, 0}, {1, 4, 2, 1}}, {7, 7}, 2000},
        // One page per sheet.
        {7, {{0, 1, 1, -1}, {1, 2, 2, -1}, {2, 3, 3, -1}, {3, 4, 4, -1}}, {7, 7, 7, 7}, 1000},
    };
    TProduct* product = Product(2, 4, 2);
    ASSERT_NE(product, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString file = Dir.filePath(QStringLiteral("Product%1.Qrv").arg(c.kind));
        CreateProductTemplate(*product, nullptr, c.kind, file);
        EXPECT_TRUE(QFile::exists(Dir.filePath(QStringLiteral("$Product%1.Qrv").arg(c.kind))));
        TCustomAlbumStorage store;
        store.LoadFromFile(file, true);
        TAlbum& album = *store.Album();
        EXPECT_EQ(album.ID(), 90);
        EXPECT_EQ(Pages(album), c.pages);
        EXPECT_EQ(Flags(album), c.flags);
        EXPECT_EQ(album.Sheets()->Get(0)->Width(), c.sheetWidth);
        EXPECT_EQ(album.NumberOfPages(), 4);
    }
}

// A product of 1 to 9999 pages in steps of 1 is a single page.
TEST_F(ProductTemplateTest, OpenPageCountGivesOnePage) {
    TProduct* product = Product(1, 9999, 1);
    const QString file = Dir.filePath(QStringLiteral("Product.Qrv"));
    CreateProductTemplate(*product, nullptr, 3, file);
    TCustomAlbumStorage store;
    store.LoadFromFile(file, true);
    EXPECT_EQ(Pages(*store.Album()), (std::vector<TPageRow>{{0, 1, 1, -1}}));
}

// Replacing a template keeps the earlier one as "<name>.bak" in place of an older backup.
TEST_F(ProductTemplateTest, ReplacedTemplateIsKeptAsBackup) {
    TProduct* product = Product(2, 4, 2);
    const QString file = Dir.filePath(QStringLiteral("Product0090.Qrv"));
    const QString backup = Dir.filePath(QStringLiteral("Product0090.bak"));
    const auto write = [](const QString& AName, const QByteArray& ABytes) {
        QFile f(AName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ABytes);
    };
    const auto read = [](const QString& AName) {
        QFile f(AName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    write(file, "earlier template");
    write(backup, "older backup");
    CreateProductTemplate(*product, nullptr, 4, file);
    EXPECT_EQ(read(backup), QByteArray("earlier template"));
    TCustomAlbumStorage store;
    store.LoadFromFile(file, true);
    EXPECT_EQ(store.Album()->ID(), 90);

    // Without an earlier template the older backup is still deleted.
    ASSERT_TRUE(QFile::remove(file));
    write(backup, "older backup");
    CreateProductTemplate(*product, nullptr, 4, file);
    EXPECT_FALSE(QFile::exists(backup));
    EXPECT_TRUE(QFile::exists(file));
}

}  // namespace
}  // namespace brv
