// Folders of this user's own and files created afresh in them: whatever another user planted under the
// name, a link or a file, is refused and left as it stands.
#include "rtl/PrivateFiles.h"

#include "rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brv {
namespace {

// lstat reports on the name itself, so a link shows as a link and not as what it points to. A
// failed call gives 0, which matches no file type and no expected permissions, so a missing path
// fails the checks.
unsigned ModeOf(const QString& APath) {
    struct stat info {};
    return ::lstat(QFile::encodeName(APath).constData(), &info) == 0 ? info.st_mode : 0u;
}

// The marker keeps a file that cannot be opened apart from one that is merely empty.
QByteArray Read(const QString& AFileName) {
    QFile file(AFileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A failed ASSERT_TRUE returns from this helper alone; the calling test goes on. The file is
// closed on return, so its bytes can be read at once.
void Write(const QString& AFileName, const QByteArray& ABytes) {
    QFile file(AFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ABytes);
}

TEST(PrivateFiles, AFolderOfTheUsersOwnIsMadeOrClosedToOthers) {
    QTemporaryDir root;
    const QString made = root.filePath(QStringLiteral("a/b/Updates"));
    // Neither a nor b exists yet, so the call has to make the parents as well.
    ForcePrivateFolder(made);
    EXPECT_TRUE(S_ISDIR(ModeOf(made)));
    // The mask drops the file type bits and leaves the permissions with the set-id and sticky
    // bits.
    EXPECT_EQ(ModeOf(made) & 07777, 0700u);

    const QString open = root.filePath(QStringLiteral("open"));
    // mkdir's mode is cut by the umask (0777 under 022 becomes 0755), so the chmod that follows
    // sets the exact bits.
    ASSERT_EQ(::mkdir(QFile::encodeName(open).constData(), 0777), 0);
    ::chmod(QFile::encodeName(open).constData(), 0777);
    ForcePrivateFolder(open);
    EXPECT_EQ(ModeOf(open) & 07777, 0700u);

    // A link to a folder, or a file, standing at the name is refused and left as it was.
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
    ASSERT_EQ(::mkdir(QFile::encodeName(elsewhere).constData(), 0755), 0);
    ::chmod(QFile::encodeName(elsewhere).constData(), 0755);
    const QString link = root.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(elsewhere, link));
    EXPECT_THROW(ForcePrivateFolder(link), EOSError);
    // An unchanged 0755 shows that the call did not tighten the folder through the link.
    EXPECT_EQ(ModeOf(elsewhere) & 07777, 0755u);
    EXPECT_TRUE(S_ISLNK(ModeOf(link)));
    const QString file = root.filePath(QStringLiteral("file"));
    Write(file, "kept");
    EXPECT_THROW(ForcePrivateFolder(file), EOSError);
    EXPECT_EQ(Read(file), "kept");
}

TEST(PrivateFiles, AFileIsCreatedAfreshAndNothingPlantedIsFollowed) {
    QTemporaryDir root;
    const QString fresh = root.filePath(QStringLiteral("fresh"));
    // The caller owns the descriptor and closes it.
    const int fd = CreateExclusiveFile(fresh);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "new", 3), 3);
    ::close(fd);
    EXPECT_EQ(Read(fresh), "new");
    EXPECT_EQ(ModeOf(fresh) & 07777, 0600u);

    const QString victim = root.filePath(QStringLiteral("victim"));
    Write(victim, "the user's own");
    const QString link = root.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(victim, link));
    const QString dangling = root.filePath(QStringLiteral("dangling"));
    // Creating through this link would bring not-yet into being, which the check after the loop
    // would notice.
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("not-yet")), dangling));
    const QString planted = root.filePath(QStringLiteral("planted"));
    Write(planted, "planted");
    for (const QString& name : {link, dangling, planted}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_THROW(CreateExclusiveFile(name), EFCreateError);
    }
    EXPECT_EQ(Read(victim), "the user's own");
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("not-yet"))));
    EXPECT_EQ(Read(planted), "planted");
}

}  // namespace
}  // namespace brv
