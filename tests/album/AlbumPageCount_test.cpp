// labels: project
// Growing an album by copying inner sheets from a template project and shrinking it by its first run of
// inner sheets.
#include "album/Album.Storage.h"
#include "common/AlbumSheets.h"
#include "dunmarro/maindefs.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brv {
namespace {

using test::AddSheets;
using test::TSheetSpec;

class AlbumPageCountTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    std::unique_ptr<TCustomAlbumStorage> Store;
    TAlbum* Album = nullptr;

    void SetUp() override {
        DebugLevel = 100;
        Open(QStringLiteral("album.Qrv"));
    }
    void Open(const QString& AName) {
        Store.reset();
        Store = std::make_unique<TCustomAlbumStorage>(Dir.filePath(AName));
        Album = Store->Album();
        Album->SetNumberOfPagesMin(6);
        Album->SetNumberOfPagesMax(14);
        Album->SetNumberOfPagesMul(2);
        // First sheet, two inner sheets, last sheet: 6 pages.
        AddSheets(*Store, {{1, 1, 1}, {2, 7, 2}, {3, 7, 2}, {4, 1, 1}});
    }
    QString Template(const QString& AName, const std::vector<TSheetSpec>& ASheets) {
        const QString path = Dir.filePath(AName);
        TCustomAlbumStorage store(path);
        AddSheets(store, ASheets);
        store.Save();
        return path;
    }
    std::vector<int> Widths() {
        std::vector<int> result;
        for (TSheet* sheet : *Album->Sheets()) {
            result.push_back(sheet->Width());
        }
        return result;
    }
    std::vector<int> Numbers() {
        std::vector<int> result;
        for (TSheet* sheet : *Album->Sheets()) {
            for (TPage* page : *sheet->Pages()) {
                result.push_back(page->Number());
            }
        }
        return result;
    }
};

TEST_F(AlbumPageCountTest, GrowingCopiesTheTemplateSheetsAfterTheAnchorUntilOneIsNotInner) {
    const QString path = Template(
        QStringLiteral("t.Qrv"),
        {{1000, 1, 1}, {1001, 7, 2}, {1002, 7, 2}, {1003, 7, 2}, {1004, 7, 2}, {1005, 7, 2}, {1006, 1, 1}});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    file.close();

    Album->SetNumberOfPages(10, path);
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 3, 1003, 1004, 4}));
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(Album->NumberOfPages(), 10);

    // The template's last sheet is not inner: growing stops there, short of the request.
    Album->SetNumberOfPages(14, path);
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 3, 1003, 1004, 1005, 4}));
    EXPECT_EQ(Album->NumberOfPages(), 12);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256), before);

    // The copies are the album's own objects and survive a reopening.
    Store->Save();
    Store.reset();
    Store = std::make_unique<TCustomAlbumStorage>(Dir.filePath(QStringLiteral("album.Qrv")));
    Album = Store->Album();
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 3, 1003, 1004, 1005, 4}));
}

TEST_F(AlbumPageCountTest, AnExhaustedTemplateRepeatsItsLastInnerSheet) {
    const QString path = Template(QStringLiteral("r.Qrv"), {{1000, 1, 1}, {1001, 7, 2}, {1002, 7, 2}});
    Album->SetNumberOfPages(11, path);  // a request between steps: 6 + 2 + 2 + 2 passes it
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 3, 1002, 1002, 1002, 4}));
    EXPECT_EQ(Album->NumberOfPages(), 12);
}

// Growing must end whatever the numbering: with a product numbered from 0 the copies' pages are numbered
// from 1 and count; a repeat sheet whose pages carry no number cannot raise the count, so its copy is taken
// back and the album keeps its pages.
TEST_F(AlbumPageCountTest, GrowingEndsWhenTheCopiesWouldNotRaiseThePageCount) {
    struct TCase {
        const char* Name;
        int PageNumberFirst;
        bool RepeatPagesNumbered;
        std::vector<int> Widths;
        std::vector<int> Numbers;
        int Count;
    };
    const TCase cases[] = {
        {"numbered from 0", 0, true, {1, 2, 3, 1002, 1002, 4}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10},
        {"unnumbered repeat sheet", 1, false, {1, 2, 3, 4}, {1, 2, 3, 4, 5, 6}, 6},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Open(QStringLiteral("album%1.Qrv").arg(c.PageNumberFirst));
        Album->SetPageNumberFirst(c.PageNumberFirst);
        const QString path = Dir.filePath(QStringLiteral("%1.Qrv").arg(c.PageNumberFirst));
        {
            TCustomAlbumStorage store(path);
            AddSheets(store, {{1000, 1, 1}, {1001, 7, 2}, {1002, 7, 2}});
            store.Album()->SetPageNumberFirst(c.PageNumberFirst);
            if (!c.RepeatPagesNumbered) {
                for (TPage* page : *(*store.Album()->Sheets())[2]->Pages()) {
                    page->SetNumber(0);
                }
            }
            store.Save();
        }
        Album->SetNumberOfPages(10, path);
        EXPECT_EQ(Widths(), c.Widths);
        EXPECT_EQ(Numbers(), c.Numbers);
        EXPECT_EQ(Album->NumberOfPages(), c.Count);
        // Renumbering again keeps the numbers.
        Album->ReNumberPages(0);
        EXPECT_EQ(Numbers(), c.Numbers);
    }
}

TEST_F(AlbumPageCountTest, ShrinkingFreesTheFirstRunOfInnerSheetsFromItsEnd) {
    const QString path = Template(QStringLiteral("t.Qrv"),
                                  {{1000, 1, 1}, {1001, 7, 2}, {1002, 7, 2}, {1003, 7, 2}, {1004, 7, 2}});
    Album->SetNumberOfPages(10, path);
    ASSERT_EQ(Widths(), (std::vector<int>{1, 2, 3, 1003, 1004, 4}));
    Album->SetNumberOfPages(8, path);
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 3, 1003, 4}));
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Below the minimum: as far as the minimum.
    Album->SetNumberOfPages(2, path);
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Album->NumberOfPages(), 6);
}

TEST_F(AlbumPageCountTest, FixedPageCountsAndAlbumsWithoutInnerSheetsStayAsTheyAre) {
    Album->SetNumberOfPagesMul(0);
    Album->SetNumberOfPages(10, QString());
    EXPECT_EQ(Album->NumberOfPages(), 6);
    Album->SetNumberOfPagesMul(2);
    for (TSheet* sheet : *Album->Sheets()) {
        sheet->SetFlags(1);
    }
    Album->SetNumberOfPages(4, QString());
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 3, 4}));
    const QString path = Template(QStringLiteral("t.Qrv"), {{1000, 1, 1}, {1001, 7, 2}});
    Album->SetNumberOfPages(10, path);
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace brv
