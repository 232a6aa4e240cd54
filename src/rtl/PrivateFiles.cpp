/*
 * Makes folders and files private to the effective user, and raises exceptions that carry the
 * path. The folder is checked through an open descriptor, the file by the flags of its creating
 * call.
 */
#include "rtl/PrivateFiles.h"

#include "rtl/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace brv {

void ForcePrivateFolder(const QString& AFolder) {
    const QByteArray name = QFile::encodeName(AFolder);
    const auto refuse = [&AFolder](const QString& AWhy) {
        throw EOSError(
            QStringLiteral("La carpeta \"%1\" no es de uso exclusivo del usuario: %2").arg(AFolder, AWhy));
    };
    QDir().mkpath(QFileInfo(AFolder).path());
    // EEXIST passes here: what already stands at the name is judged below, through the descriptor.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        refuse(SysErrorMessage(errno));
    }
    // Opened without following a link, the folder checked and closed to others is the one that was opened.
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        refuse(SysErrorMessage(errno));
    }
    struct stat info {};
    // The owner is compared before any fchmod; a mode of 0755 has bits under 077 and becomes 0700,
    // while 0700 stays as it is.
    const bool ours = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
                      ((info.st_mode & 077) == 0 || ::fchmod(fd, 0700) == 0);
    ::close(fd);
    if (!ours) {
        refuse(QStringLiteral("pertenece a otro usuario"));
    }
}

int CreateExclusiveFile(const QString& AFileName) {
    // O_CREAT with O_EXCL tests for the name and creates it in one step.
    const int fd = ::open(QFile::encodeName(AFileName).constData(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw EFCreateError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(AFileName, SysErrorMessage(errno)));
    }
    return fd;
}

}  // namespace brv
