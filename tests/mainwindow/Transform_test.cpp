// Turning a project into another product: the copy rules, the new page count, the checks that come before
// any file is touched, an existing target file kept as ".bak", and the new project taking the old one's
// place in the window.
// labels: transform
#include "CommandsFixture.h"

#include "album/Album.Layers.FrameBox.h"
#include "mainwindow/main.Transform.h"

#include <QFileInfo>

namespace brv {
namespace {

using test::TCommandsTest;

TEST(TransformRule, ByThePairOfProductsOrTheNode) {
    struct {
        int Source, Target;
        bool Node;
        char Rule;
    } cases[] = {{1, 2, false, 'D'},     {2, 1, false, 'B'},     {2, 3, false, 'B'},  {2, 23, false, 'B'},
                 {205, 206, false, 'C'}, {205, 207, false, 'C'}, {3, 23, false, 'E'}, {23, 3, false, 'E'},
                 {206, 207, false, 'E'}, {207, 206, false, 'E'}, {1, 3, false, 0},    {1, 23, false, 0},
                 {500, 501, true, 'A'},  {2, 1, true, 'A'}};
    for (const auto& c : cases) {
        EXPECT_EQ(TransformRule(c.Source, c.Target, c.Node), c.Rule) << c.Source << " -> " << c.Target;
    }
}

class TransformTest : public TCommandsTest {
protected:
    TransformTest() {
        // Source: a book numbered from page 1 to its last page; target: no numbered first and last pages,
        // pages in steps of 2 between 4 and 8.
        Sql(QStringLiteral("DELETE FROM Products WHERE ID IN (1, 2)"));
        Sql(
            QStringLiteral("INSERT INTO Products (ID, Name, HORZSIZE, VERTSIZE, PixelsPerInch, "
                           "PageNumberFirst, PageNumberLast,"
                           " NumberOfPagesMin, NumberOfPagesMax, NumberOfPagesMul, Flags) VALUES"
                           " (2, 'Libro A4', 0, 0, 254, 1, 1, 1, 20, 1, 0), (1, 'Libro cuadrado', 0, 0, 254, "
                           "0, 0, 4, 8, 2, 0)"));
        TemplateFile = Project(QStringLiteral("plantilla.Qrv"));
        {
            // The target's template: four sheets of 2000 x 1000 with one numbered page each.
            TCustomAlbumStorage store(TemplateFile);
            TAlbum* album = store.Album();
            album->SetID(1);
            album->SetPixelsPerInch(254);
            album->SetPageNumberFirst(1);
            for (int i = 0; i < 4; ++i) {
                TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
                album->Sheets()->Add(sheet);
                sheet->SetWidth(2000);
                sheet->SetHeight(1000);
                sheet->SetFlags(6);
                sheet->Layers();
                TPage* page = TAlbumObject::Create<TPage>(&store);
                sheet->Pages()->Add(page);
                page->SetBoundRect(TRect(0, 0, 2000, 1000));
                page->SetNumber(i + 1);
            }
            album->StoreNumberOfPages(4);
            store.Save();
        }
        Command.InstallProductFiles = [](TProduct&) { return true; };
        Command.InstallTemplate = [this](TProduct&) { return TemplateFile; };
        Command.AskFileName = [this](const QString&) {
            ++Asked;
            return Target;
        };
        Command.ShowMessage = [this](const QString& AText) { Messages << AText; };
        Command.ShowError = [this](const QString& AText) { Messages << AText; };
        Command.AskReplace = [this](const QString& AText) {
            Messages << AText;
            return Replace;
        };
        Command.Text = [](int AKey) { return QStringLiteral("{%1}").arg(AKey); };
        Target = Project(QStringLiteral("nuevo.Qrv"));
    }
    // A project of product 2 with three sheets, the second holding a 100 x 80 box at (100, 200).
    void OpenSource() {
        Open(
            2, {0, 6, 0},
            [](TCustomAlbumStorage& AStore) {
                auto* box = TAlbumObject::Create<TFrameBox>(&AStore);
                box->SetBoundRect(TRect(100, 200, 200, 280));
                box->SetFlags(60);
                AStore.Album()->Sheets()->Get(1)->Layers()->Add(box);
            },
            QStringLiteral("origen.Qrv"));
    }
    static QByteArray Bytes(const QString& AFileName) {
        QFile file(AFileName);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
    static void Write(const QString& AFileName, const QByteArray& ABytes) {
        QFile file(AFileName);
        file.open(QIODevice::WriteOnly);
        file.write(ABytes);
    }

    TTransformCommand Command{Model};
    QString TemplateFile;
    QString Target;
    bool Replace = false;
    int Asked = 0;
    QStringList Messages;
};

TEST_F(TransformTest, ThePageCountTakesTheTargetsNumberingStepAndMinimum) {
    // 24 pages, first and last numbered in the source, not in the target; steps of 4, at least 24: 22 -> 24.
    Sql(QStringLiteral(
        "UPDATE Products SET NumberOfPagesMul=4, NumberOfPagesMin=24, NumberOfPagesMax=100 WHERE ID=1"));
    Restart();
    TProduct* source = Find<TProduct>(2);
    TProduct* target = Find<TProduct>(1);
    int n = 0;
    EXPECT_TRUE(TransformPageCount(24, *source, *target, false, n));
    EXPECT_EQ(n, 24);
    EXPECT_TRUE(TransformPageCount(30, *source, *target, false, n));
    EXPECT_EQ(n, 28);
    EXPECT_TRUE(TransformPageCount(30, *source, *target, true, n));
    EXPECT_EQ(n, 32) << "rule D adds two pages";
    EXPECT_FALSE(TransformPageCount(120, *source, *target, false, n));
    // A step of 0 rounds nothing (and divides by nothing).
    Sql(QStringLiteral("UPDATE Products SET NumberOfPagesMul=0, NumberOfPagesMin=1 WHERE ID=1"));
    Restart();
    EXPECT_TRUE(TransformPageCount(25, *Find<TProduct>(2), *Find<TProduct>(1), false, n));
    EXPECT_EQ(n, 23);
}

TEST_F(TransformTest, AProjectOverTheTargetsMaximumTouchesNoFile) {
    Sql(QStringLiteral("UPDATE Products SET NumberOfPagesMax=2 WHERE ID=1"));
    Restart();
    OpenSource();
    Write(Target, "antes");
    const QString source = Model.FileName();
    Command.TransformProject(1, nullptr);
    EXPECT_EQ(Messages, QStringList{QStringLiteral("{16247}")});
    EXPECT_EQ(Asked, 0) << "no save-as dialog";
    EXPECT_EQ(Bytes(Target), QByteArray("antes"));
    EXPECT_FALSE(QFileInfo::exists(Project(QStringLiteral("nuevo.bak"))));
    EXPECT_EQ(Model.FileName(), source);
    EXPECT_EQ(Model.LockCount(), 0);
}

TEST_F(TransformTest, AnExistingTargetIsKeptAsBakOnlyAfterYesAndTheNewProjectTakesThePlace) {
    OpenSource();
    const QString source = Model.FileName();
    Write(Target, "antes");
    // No: both files stay as they were.
    Command.TransformProject(1, nullptr);
    EXPECT_EQ(Messages, QStringList{QStringLiteral("{16245}")});
    EXPECT_EQ(Bytes(Target), QByteArray("antes"));
    EXPECT_EQ(Model.FileName(), source);
    // Yes: the old file becomes "nuevo.bak" and the window shows the new project.
    Replace = true;
    Command.TransformProject(1, nullptr);
    EXPECT_EQ(Bytes(Project(QStringLiteral("nuevo.bak"))), QByteArray("antes"));
    EXPECT_EQ(QFileInfo(Model.FileName()), QFileInfo(Target));
    EXPECT_TRUE(QFileInfo::exists(source));
    EXPECT_EQ(Model.LockCount(), 0);
    // Rule B: 3 pages less the numbered first and last, at least 4: the new album has 4 pages; the source's
    // sheet 1 went onto sheet 2, its box scaled by 2000/1000 and 1000/800.
    TAlbum* album = Model.Album();
    EXPECT_EQ(album->ID(), 1);
    EXPECT_EQ(album->NumberOfPages(), 4);
    TSheet* copied = album->Sheets()->Get(2);
    ASSERT_EQ(copied->Layers()->Count(), 1);
    EXPECT_EQ(copied->Layers()->Get(0)->BoundRect(), TRect(200, 250, 400, 350));
}

TEST_F(TransformTest, TheOpenProjectsOwnFileOrATemporaryProjectIsRefused) {
    OpenSource();
    Target = Model.FileName().toUpper().replace(QStringLiteral(".QRV"), QStringLiteral(".Qrv"));
    Command.TransformProject(1, nullptr);
    EXPECT_EQ(Messages, QStringList{QStringLiteral("{16244}")});

    Messages.clear();
    Open(2, {0}, {}, QStringLiteral("../tmp/nuevo-proyecto.Qrv"));
    Command.TransformProject(1, nullptr);
    EXPECT_EQ(Messages, QStringList{QStringLiteral("{16243}")});
    EXPECT_EQ(Model.LockCount(), 0);
}

}  // namespace
}  // namespace brv
