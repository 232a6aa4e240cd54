// labels: startup project
// The start-up opens a project file through the project store: a saved album comes back, anything else is
// refused with an exception (which the start-up logs before it forgets the file).
#include "album/Album.Storage.h"
#include "app/StartUp.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brv {
namespace {

TEST(ProjectLoader, OpensASavedAlbumAndRefusesWhatIsNoProject) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("libro.Qrv"));
    {
        TCustomAlbumStorage store(name);
        store.Album()->StoreNumberOfPages(26);
        store.Save();
    }
    TProjectPtr project = ProjectLoader(name);
    auto* album = dynamic_cast<TCustomAlbumStorage*>(project.get());
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->Album()->NumberOfPages(), 26);
    project.reset();

    const QString other = dir.filePath(QStringLiteral("roto.Qrv"));
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a project");
    file.close();
    EXPECT_ANY_THROW(ProjectLoader(other));
    EXPECT_ANY_THROW(ProjectLoader(dir.filePath(QStringLiteral("falta.Qrv"))));
}

}  // namespace
}  // namespace brv
