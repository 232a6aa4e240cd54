// "Save Layout As" in the catalogue edit mode: the template file, its thumbnail and their catalogue rows
// (name relative to the user data folder, size, SHA-256, commit 0) and the layout entity; saving the same
// file again replaces that entity instead of adding one.
// labels: layouts
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Pages.h"
#include "mainwindow/main.Layouts.h"

#include "CommandsFixture.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

namespace brv {
namespace {

using test::TCommandsTest;

class LayoutCatalogueTest : public TCommandsTest {};

TEST_F(LayoutCatalogueTest, TheEditModeRegistersTheFileItsThumbnailAndTheLayout) {
    // One page with a photo box.
    Open(1, {sfBleedBackground}, [](TCustomAlbumStorage& AStore) {
        auto* box = TAlbumObject::Create<TFrameBox>(&AStore);
        AStore.Album()->Sheets()->Get(0)->Layers()->Add(box);
        box->SetBoundRect(TRect(100, 100, 600, 500));
    });
    Model.SetSheet(Sheet(0));
    // The page as the fixture laid it out (the test catalogue's product gives it no width).
    Sheet(0)->Pages()->Get(0)->SetBoundRect(TRect(0, 0, 1000, 800));
    TLayoutCommands commands(Model);
    commands.EditMode = 1;
    commands.UserDataFolder = UserDataFolder;
    const QString file = UserDataFolder + QStringLiteral("/Layouts/Propias/mia.lay");
    commands.AskLayoutFileName = [&] { return file; };
    QStringList messages;
    commands.ShowMessage = [&](const QString& AText) { messages << AText; };

    auto count = [&](const QString& ASQL, const TSQLParams& AParams = {}) {
        return Scalar(ASQL, AParams).toInt();
    };
    const int layoutsBefore = count(QStringLiteral("SELECT COUNT(*) FROM Layouts"));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(commands.SaveLayoutAs());
        EXPECT_TRUE(messages.isEmpty());
        ASSERT_TRUE(QFile::exists(UserDataFolder + QStringLiteral("/Layouts/Propias/mia.thumb")));
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        const QString name = QStringLiteral("Layouts\\Propias\\mia.lay");
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM FileResources WHERE Name=?"), {name}), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT FileSize FROM FileResources WHERE Name=?"), {name}),
                  bytes.size());
        EXPECT_EQ(count(QStringLiteral("SELECT ContentFileCommit FROM FileResources WHERE Name=?"), {name}),
                  0);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT Hash FROM FileResources WHERE Name=?"), {name}).toByteArray(),
                  QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM FileResources WHERE Name=?"),
                        {QStringLiteral("Layouts\\Propias\\mia.thumb")}),
                  1);
        // One layout entity, named after the file, refers to both.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Layouts")), layoutsBefore + 1);
        EXPECT_EQ(Scalar(QStringLiteral(
                             "SELECT l.Name FROM Layouts l JOIN FileResources f ON f.ID = l.FileResource "
                             "JOIN FileResources t ON t.ID = l.Thumbnail WHERE f.Name=? AND t.Name=?"),
                         {name, QStringLiteral("Layouts\\Propias\\mia.thumb")})
                      .toString(),
                  QStringLiteral("mia"));
    }
}

}  // namespace
}  // namespace brv
