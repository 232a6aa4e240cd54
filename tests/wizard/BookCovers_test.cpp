// labels: bookcovers
// The covers of the demo catalogue's photo books against the books they cover: every cover a book is sold
// with, on an album of every page count the catalogue gives a spine width for, wraps the book's spread and
// spine, and stands out beyond the pages no more than boards do. The expected sizes come from the rows of
// the catalogue, worked out here.
#include "WizardFixture.h"

#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Products.Covers.h"

#include <cmath>

namespace brv {
namespace {

using TBookCoversTest = TWizardTest;

// Tenths of a millimetre to pixels, rounded.
int Pixels(int ATenths, int APixelsPerInch) {
    return static_cast<int>(std::lround(ATenths * static_cast<double>(APixelsPerInch) / 254.0));
}

TEST_F(TBookCoversTest, EveryBookCoverWrapsItsSpreadAndSpine) {
    // How far a cover's board may stand out beyond the pages at each edge.
    constexpr int kOverhang = 50;
    TSQLiteDatabase& catalogue = CatalogueManager->Connection();
    const auto books = catalogue.Query(
        QStringLiteral("SELECT DISTINCT c.Product, c.Cover, p.Width, p.Height, p.PixelsPerInch, p.Bleed "
                       "FROM LocalProductCodes c JOIN Products p ON p.ID = c.Product "
                       "WHERE c.Cover IS NOT NULL ORDER BY c.Product, c.Cover"));
    int checked = 0;
    for (books->First(); !books->Eof(); books->Next()) {
        const int product = books->FieldByName(QStringLiteral("Product")).AsInteger();
        const int coverID = books->FieldByName(QStringLiteral("Cover")).AsInteger();
        // The product's sheet is its spread: two pages side by side.
        const int spreadWidth = books->FieldByName(QStringLiteral("Width")).AsInteger();
        const int spreadHeight = books->FieldByName(QStringLiteral("Height")).AsInteger();
        const int ppi = books->FieldByName(QStringLiteral("PixelsPerInch")).AsInteger();
        const int bleed = Pixels(books->FieldByName(QStringLiteral("Bleed")).AsInteger(), ppi);
        TProductCover* cover = Find<TProductCover>(coverID);
        ASSERT_NE(cover, nullptr) << "cover " << coverID;
        SCOPED_TRACE(
            QStringLiteral("product %1, %2 (%3)").arg(product).arg(cover->Name()).arg(coverID).toStdString());
        const auto spines = catalogue.Query(
            QStringLiteral("SELECT NumberOfPages, Value FROM Backsizes WHERE Cover = ? AND Product = ?"),
            {coverID, product});
        EXPECT_FALSE(spines->Eof()) << "no spine widths for the book";
        for (spines->First(); !spines->Eof(); spines->Next()) {
            const int pages = spines->FieldByName(QStringLiteral("NumberOfPages")).AsInteger();
            const int spine = Pixels(spines->FieldByName(QStringLiteral("Value")).AsInteger(), ppi);
            SCOPED_TRACE(QStringLiteral("%1 pages").arg(pages).toStdString());
            TCustomAlbumStorage store;
            TAlbum& album = *store.Album();
            album.SetID(product);
            album.SetPixelsPerInch(ppi);
            album.StoreNumberOfPages(pages);
            album.SetCover(cover);
            TSheet* sheet = album.Cover();
            ASSERT_NE(sheet, nullptr);
            EXPECT_EQ(album.BackSize(), spine);
            EXPECT_GE(sheet->Width(), spreadWidth + spine);
            EXPECT_GE(sheet->Height(), spreadHeight);
            EXPECT_LE(sheet->Width(), spreadWidth + spine + 2 * Pixels(kOverhang, ppi));
            EXPECT_LE(sheet->Height(), spreadHeight + 2 * Pixels(kOverhang, ppi));
            EXPECT_GE(sheet->BleedLeft(), bleed);
            EXPECT_GE(sheet->BleedTop(), bleed);
            ++checked;
        }
    }
    // The square book's three covers, the A4 book's two and the mini book's one, each at two page counts at
    // least.
    EXPECT_GE(checked, 12);
}

}  // namespace
}  // namespace brv
