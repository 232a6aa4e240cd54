// Adding photo prints: one photo per sheet with the empty last sheet reused, a landscape photo turning its
// portrait print, the product's largest number of prints, unreadable photos, and the image-enhancement
// question.
// labels: prints
#include "CommandsFixture.h"

#include "album/Album.Layers.FrameBox.h"
#include "mainwindow/main.Prints.h"

#include <QFileInfo>

namespace brv {
namespace {

using test::TCommandsTest;

// Prepares two print products that share one paper size, and a template file on disk. The tests
// then open a project with OpenPrints, run AddPrints and look at the sheets in Model. The flags
// are decimal in the SQL: 64 is $40, and 320 is $140, which adds the $100 of the question.
class PrintsTest : public TCommandsTest {
protected:
    PrintsTest() {
        // Prints (flag $40) of 10 x 15 (portrait), at most 5; product 711 asks about the enhancement ($100).
        Sql(QStringLiteral(
            "INSERT INTO Products (ID, Name, HORZSIZE, VERTSIZE, PixelsPerInch, NumberOfPagesMin,"
            " NumberOfPagesMax, NumberOfPagesMul, Flags) VALUES (710, 'Copias', 0, 0, 254, 1, 5, 1, 64),"
            " (711, 'Copias mejoradas', 0, 0, 254, 1, 5, 1, 320)"));
        Sql(QStringLiteral(
            "INSERT INTO PaperSizes (ID, Name, HORZSIZE, VERTSIZE, Width, Height, PixelsPerInch, "
            "ImageFillFlag,"
            " SequenceNumber, Flags) VALUES (180, '10x15', 100, 150, 1000, 1500, 254, 1, 1, 0)"));
        // Ties both products to paper size 180. Its 1000 x 1500 pixels at 254 pixels per inch are
        // 100 x 150 mm, the same size as the template's sheet below.
        Sql(
            QStringLiteral("INSERT INTO LocalProductCodes (ID, Product, PaperSize, Flags) VALUES"
                           " (90710, 710, 180, 1), (90711, 711, 180, 1)"));
        // The template project: one empty print, copied for every new one.
        TemplateFile = Project(QStringLiteral("plantilla.Qrv"));
        {
            // The inner scope destroys this storage once it is saved, before the file is used
            // through its path.
            TCustomAlbumStorage store(TemplateFile);
            store.Album()->SetPixelsPerInch(254);
            TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
            store.Album()->Sheets()->Add(sheet);
            sheet->SetWidth(1000);
            sheet->SetHeight(1500);
            sheet->SetFlags(6);
            sheet->Layers();
            TPage* page = TAlbumObject::Create<TPage>(&store);
            sheet->Pages()->Add(page);
            page->SetBoundRect(TRect(0, 0, 1000, 1500));
            page->SetNumber(1);
            store.Album()->SetPageNumberFirst(1);
            store.Album()->StoreNumberOfPages(1);
            store.Save();
        }
        // The commands reach the template and the messages through these hooks. Collecting the
        // texts lets a test check how many messages appeared and what they say.
        Prints.InstallTemplate = [this] { return TemplateFile; };
        Prints.ShowMessage = [this](const QString& AText) { Messages << AText; };
    }
    // A prints project whose sheets are the template's; AFilled sheets hold a photo box with content.
    void OpenPrints(int AProduct, const std::vector<bool>& AFilled) {
        // The length of AFilled sets the number of sheets, and each one gets the same flags, 6, as
        // the template's sheet.
        std::vector<TSheetFlags> flags(AFilled.size(), 6);
        Open(AProduct, flags, [&](TCustomAlbumStorage& AStore) {
            for (size_t i = 0; i < AFilled.size(); ++i) {
                if (AFilled[i]) {
                    auto* box = TAlbumObject::Create<TFrameBox>(&AStore);
                    box->SetBoundRect(TRect(0, 0, 1000, 800));
                    box->SetFlags(lySelectable | lyVisible | lyBackground);
                    AStore.Album()->Sheets()->Get(int(i))->Layers()->Add(box);
                    // The file name carries the sheet's index, so Names() shows "antes0.png" for a
                    // filled first sheet. Sheets marked false get no box.
                    box->LoadFromFile(Picture(QStringLiteral("antes%1.png").arg(i), 8, 8));
                }
            }
        });
    }
    // Gives one entry for each sheet: the file name of its first layer, without the directory, or
    // an empty string if the sheet has no layers.
    std::vector<QString> Names() {
        std::vector<QString> names;
        for (TSheet* sheet : *Model.Sheets()) {
            TLayer* layer = sheet->Layers()->Count() > 0 ? sheet->Layers()->Get(0) : nullptr;
            names.push_back(layer != nullptr ? QFileInfo(layer->Name()).fileName() : QString());
        }
        return names;
    }

    // Model belongs to the base fixture, so it is built before this member and destroyed after it.
    TPrintsCommands Prints{Model};
    QString TemplateFile;
    QStringList Messages;
};

// The first photo goes to the empty second sheet and the other two get new sheets: 2 + 2 = 4. One
// undo must take back all of it.
TEST_F(PrintsTest, ThreePhotosWithAnEmptyLastSheetAddTwoSheetsAsOneUndoPoint) {
    OpenPrints(710, {true, false});
    const QStringList files = {Picture(QStringLiteral("a.jpg"), 200, 300),
                               Picture(QStringLiteral("b.jpg"), 300, 200),
                               Picture(QStringLiteral("c.jpg"), 200, 300)};
    std::vector<std::pair<int, int>> progress;
    Prints.OnProgress = [&](int AStep, int ACount) { progress.emplace_back(AStep, ACount); };
    EXPECT_EQ(Prints.AddPrints(files), 3);
    EXPECT_EQ(Model.Sheets()->Count(), 4);
    EXPECT_EQ(Names(), (std::vector<QString>{"antes0.png", "a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_TRUE(Messages.isEmpty());
    EXPECT_EQ(progress.back(), std::make_pair(3, 3));
    // The landscape photo turned its portrait print; the others stay portrait.
    EXPECT_TRUE(Model.Sheets()->Get(2)->Landscape());
    // Sheet 1 holds a.jpg, 200 x 300, which already fits a portrait print. Sheet 2 holds b.jpg,
    // 300 x 200, the one that needs the turn.
    EXPECT_TRUE(Model.Sheets()->Get(1)->Portrait());
    auto* box = dynamic_cast<TFrameBox*>(Model.Sheets()->Get(1)->Layers()->Get(0));
    ASSERT_NE(box, nullptr);
    // Product 710 does not ask the question. Its boxes get 1, the same number the album holds
    // after a remembered No in the enhancement test below.
    EXPECT_EQ(box->RequestImageEnhancement(), 1);
    EXPECT_FALSE(box->InvalidContent());
    // The last sheet added becomes the current one.
    EXPECT_EQ(Model.Sheet(), Model.Sheets()->Get(3));
    Model.UndoRedo(false);
    EXPECT_EQ(Model.Sheets()->Count(), 2);
}

// Three filled sheets of at most five leave room for two photos. They are taken in the given
// order, so f0 and f1 go in and f2 and f3 are left out. The message must name the limit, 5.
TEST_F(PrintsTest, MorePhotosThanTheProductAllowsAddWhatFitsAndSaySo) {
    OpenPrints(710, {true, true, true});
    QStringList files;
    for (int i = 0; i < 4; ++i) {
        files << Picture(QStringLiteral("f%1.png").arg(i), 20, 30);
    }
    EXPECT_EQ(Prints.AddPrints(files), 2);
    EXPECT_EQ(Model.Sheets()->Count(), 5);
    EXPECT_EQ(Names().back(), QStringLiteral("f1.png"));
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages.front().contains(QStringLiteral("5"))) << Messages.front().toStdString();
}

TEST_F(PrintsTest, UnreadablePhotosAreSkippedWithOneMessageAndLeaveNoEmptySheet) {
    OpenPrints(710, {true});
    const QStringList files = {
        Broken(QStringLiteral("roto1.jpg")), Picture(QStringLiteral("bien.png"), 20, 30),
        Broken(QStringLiteral("roto2.jpg")), F.UserFile(QStringLiteral("no-existe.jpg"))};
    // The result counts the photos added, not the files tried: one of four here. The two broken
    // files and the missing one share a single message.
    EXPECT_EQ(Prints.AddPrints(files), 1);
    EXPECT_EQ(Names(), (std::vector<QString>{"antes0.png", "bien.png"}));
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages.front().contains(QStringLiteral("roto2.jpg")));

    // Nothing readable: nothing changes, the empty last sheet included.
    OpenPrints(710, {true, false});
    // The first half left one message in the list, which would spoil the count below.
    Messages.clear();
    EXPECT_EQ(Prints.AddPrints({Broken(QStringLiteral("roto3.jpg"))}), 0);
    EXPECT_EQ(Model.Sheets()->Count(), 2);
    EXPECT_EQ(Messages.size(), 1);
}

// A cancelled question adds nothing and stores nothing, even with Yes and Remember set. A Yes that
// is not remembered adds the print and leaves the album's value at 0. A remembered No stores 1. It
// has to come last, because it ends the questions.
TEST_F(PrintsTest, TheImageEnhancementQuestionAndItsDefault) {
    OpenPrints(711, {false});
    int asked = 0;
    struct {
        bool Ok, Yes, Remember;
        int Expected;
    } answers[] = {{false, true, true, 0}, {true, true, false, 0}, {true, false, true, 1}};
    for (const auto& a : answers) {
        Prints.AskImageEnhancement = [&](bool& AYes, bool& ARemember) {
            ++asked;
            AYes = a.Yes;
            ARemember = a.Remember;
            return a.Ok;
        };
        EXPECT_EQ(Prints.AddPrints({Picture(QStringLiteral("p.png"), 20, 30)}), a.Ok ? 1 : 0);
        EXPECT_EQ(Model.Album()->RequestImageEnhancement(), a.Expected);
    }
    // Remembered: no more questions.
    Prints.AddPrints({Picture(QStringLiteral("q.png"), 20, 30)});
    // Three questions came from the loop, so the count staying at 3 shows that the fourth call did
    // not ask.
    EXPECT_EQ(asked, 3);
}

}  // namespace
}  // namespace brv
