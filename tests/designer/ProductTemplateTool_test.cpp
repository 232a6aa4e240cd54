// Making a product's template from the inspector's values: the two files in the projects folder, input
// that touches no file, and a failed build that leaves the earlier template in place.
// labels: inspector
#include "designer/ProductTemplateTool.h"

#include "designer/LayerInfo.h"
#include "dunmarro/maindefs.h"

#include "MotorFixture.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "rtl/Exceptions.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brv {
namespace {

using motortest::TMotorTest;

class ProductTemplateToolTest : public TMotorTest {
protected:
    // Product 12: pages of 1000 x 500 pixels, 2 to 4 pages in steps of 2.
    void SetUp() override {
        Sql(QStringLiteral("DELETE FROM Products WHERE ID = 12"));
        Sql(QStringLiteral(
            "INSERT INTO Products (ID, Name, HORZSIZE, VERTSIZE, Width, Height, PixelsPerInch, "
            "Bleed, PageNumberFirst, PageNumberLast, NumberOfPagesMin, NumberOfPagesMax, "
            "NumberOfPagesMul, Flags) VALUES (12, 'Prueba', 100, 50, 1000, 500, 254, 30, 1, 0, "
            "2, 4, 2, 0)"));
    }
    QStringList Files() const {
        return QDir(Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }
    static QByteArray Read(const QString& AName) {
        QFile f(AName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir Dir;
};

TEST_F(ProductTemplateToolTest, WritesTheTemplateAndItsCopyInTheProjectsFolder) {
    const QString file =
        TProductTemplateTool::Create(QStringLiteral("12"), QStringLiteral("0"), 4, Dir.path());
    EXPECT_EQ(file, Dir.filePath(QStringLiteral("Product0012.Qrv")));
    EXPECT_EQ(Files(), (QStringList{"$Product0012.Qrv", "Product0012.Qrv"}));
    TCustomAlbumStorage store;
    store.LoadFromFile(file, true);
    EXPECT_EQ(store.Album()->ID(), 12);
    EXPECT_EQ(store.Album()->Sheets()->Count(), 2);
}

TEST_F(ProductTemplateToolTest, InputThatNamesNothingTouchesNoFile) {
    const struct {
        const char* id;
        const char* paper;
        int kind;
    } cases[] = {
        {"12", "0", -1},                                                    // no kind chosen
        {"", "0", 4},    {"12x", "0", 4}, {"12", "a4", 4}, {"77", "0", 4},  // no such product
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_ANY_THROW(TProductTemplateTool::Create(QString::fromLatin1(c.id), QString::fromLatin1(c.paper),
                                                      c.kind, Dir.path()));
        EXPECT_TRUE(Files().isEmpty());
    }
}

// The copy written as a template cannot be made (a folder stands where its temporary file goes): the earlier
// template and its backup stay as they were, and nothing half-made is left.
TEST_F(ProductTemplateToolTest, AFailedBuildLeavesTheEarlierTemplate) {
    const QString file = Dir.filePath(QStringLiteral("Product0012.Qrv"));
    for (const auto& [name, bytes] :
         {std::pair{file, QByteArray("earlier template")},
          std::pair{Dir.filePath(QStringLiteral("Product0012.bak")), QByteArray("older")}}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    ASSERT_TRUE(QDir().mkpath(Dir.filePath(QStringLiteral("$Product0012.$$$/x"))));
    EXPECT_ANY_THROW(TProductTemplateTool::Create(QStringLiteral("12"), QStringLiteral("0"), 4, Dir.path()));
    EXPECT_EQ(Read(file), QByteArray("earlier template"));
    EXPECT_EQ(Read(Dir.filePath(QStringLiteral("Product0012.bak"))), QByteArray("older"));
    EXPECT_EQ(Files(), (QStringList{"$Product0012.$$$", "Product0012.Qrv", "Product0012.bak"}));
}

// A backup that cannot be replaced (a folder stands at its name): the run fails before any earlier file
// is touched, and leaves no temporary file.
TEST_F(ProductTemplateToolTest, ABackupThatCannotBeReplacedLeavesEveryFileAsItWas) {
    const auto write = [this](const char* AName, const QByteArray& ABytes) {
        QFile f(Dir.filePath(QLatin1String(AName)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ABytes);
    };
    for (const char* blocked : {"Product0012.bak", "$Product0012.bak"}) {
        SCOPED_TRACE(blocked);
        QDir(Dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Dir.filePath(QLatin1String(blocked) + QStringLiteral("/x"))));
        write("Product0012.Qrv", "earlier template");
        write("$Product0012.Qrv", "earlier copy");
        for (const char* backup : {"Product0012.bak", "$Product0012.bak"}) {
            if (QLatin1String(backup) != QLatin1String(blocked)) {
                write(backup, "older");
            }
        }
        const QStringList before = Files();
        EXPECT_ANY_THROW(
            TProductTemplateTool::Create(QStringLiteral("12"), QStringLiteral("0"), 4, Dir.path()));
        EXPECT_EQ(Files(), before);
        EXPECT_EQ(Read(Dir.filePath(QStringLiteral("Product0012.Qrv"))), QByteArray("earlier template"));
        EXPECT_EQ(Read(Dir.filePath(QStringLiteral("$Product0012.Qrv"))), QByteArray("earlier copy"));
        for (const char* backup : {"Product0012.bak", "$Product0012.bak"}) {
            if (QLatin1String(backup) != QLatin1String(blocked)) {
                EXPECT_EQ(Read(Dir.filePath(QLatin1String(backup))), QByteArray("older"));
            }
        }
        EXPECT_TRUE(QFile::exists(Dir.filePath(QLatin1String(blocked) + QStringLiteral("/x"))));
    }
    // Once the way is free, the run replaces both and keeps the earlier ones as backups.
    ASSERT_TRUE(QDir(Dir.filePath(QStringLiteral("$Product0012.bak"))).removeRecursively());
    TProductTemplateTool::Create(QStringLiteral("12"), QStringLiteral("0"), 4, Dir.path());
    EXPECT_EQ(Files(),
              (QStringList{"$Product0012.Qrv", "$Product0012.bak", "Product0012.Qrv", "Product0012.bak"}));
    EXPECT_EQ(Read(Dir.filePath(QStringLiteral("Product0012.bak"))), QByteArray("earlier template"));
    EXPECT_EQ(Read(Dir.filePath(QStringLiteral("$Product0012.bak"))), QByteArray("earlier copy"));
}

// The inspector's button makes the template of the product typed in its album panel, in the projects
// folder; the album shown (none here) plays no part.
TEST_F(ProductTemplateToolTest, TheInspectorsButtonMakesTheTemplate) {
    const QString savedProjects = ProjectsFolder;
    ProjectsFolder = Dir.path();
    TLayerInfoDlg inspector;
    auto* kinds = inspector.findChild<QComboBox*>(QStringLiteral("ProductTemplate"));
    ASSERT_NE(kinds, nullptr);
    EXPECT_EQ(kinds->count(), 9);
    EXPECT_EQ(kinds->currentIndex(), -1);
    inspector.findChild<QLineEdit*>(QStringLiteral("ID"))->setText(QStringLiteral("12"));
    auto* create = inspector.findChild<QPushButton*>(QStringLiteral("CreateTemplateBtn"));
    ASSERT_NE(create, nullptr);
    // Without a kind nothing is made, and the inspector says why.
    create->click();
    EXPECT_FALSE(inspector.ErrorText().isEmpty());
    EXPECT_TRUE(Files().isEmpty());
    kinds->setCurrentIndex(4);
    inspector.findChild<QLineEdit*>(QStringLiteral("ID"))->setText(QStringLiteral("12"));
    create->click();
    EXPECT_TRUE(inspector.ErrorText().isEmpty()) << inspector.ErrorText().toStdString();
    EXPECT_EQ(Files(), (QStringList{"$Product0012.Qrv", "Product0012.Qrv"}));
    ProjectsFolder = savedProjects;
}

}  // namespace
}  // namespace brv
