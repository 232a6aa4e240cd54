/*
 * Answers whether the machine is online, opens addresses and reports on mounted volumes, each
 * through an accessor that returns an installed replacement or, when none is set, a static object
 * backed by the system. The setters store a plain pointer, so a replacement must stay alive until
 * it is taken out again. The system's list of removable volumes comes from the kernel's mount
 * table, which a parser filters and labels through two callbacks, one reading sysfs and one the
 * by-label links. Free space and drive facts are asked of the file system at each call, and
 * nothing is cached.
 */
#include "platform/desktop/Desktop.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStorageInfo>
#include <QUrl>

#include <sys/sysmacros.h>
#include <sys/stat.h>

#include <sys/statvfs.h>

namespace brv {

// ---------------------------------------------------------------------------------------------------------
// Online state

namespace {

// Function-local, so that another unit's static initialiser may install the probe.
struct TProbe {
    // Guards Probe, which one thread may replace while another asks for the online state.
    QMutex Lock;
    std::function<bool()> Probe;
};
TProbe& OnlineProbe() {
    static TProbe probe;
    return probe;
}

class TSystemNetState : public INetState {
public:
    bool IsOnline() override {
        std::function<bool()> probe;
        {
            // The probe is copied under the lock and called after its release, so a slow probe
            // holds up no other thread, and one that calls SetOnlineProbe does not deadlock.
            QMutexLocker lock(&OnlineProbe().Lock);
            probe = OnlineProbe().Probe;
        }
        return probe ? probe() : false;
    }
};

TSystemNetState systemNetState;
// Atomic because IsOnline may be asked from any thread; the shell and volumes pointers are plain
// since they belong to the main thread.
std::atomic<INetState*> netState{nullptr};

}  // namespace

INetState& NetState() {
    INetState* state = netState.load();
    return state != nullptr ? *state : systemNetState;
}

void SetNetState(INetState* AState) {
    netState = AState;
}

void SetOnlineProbe(std::function<bool()> AProbe) {
    QMutexLocker lock(&OnlineProbe().Lock);
    OnlineProbe().Probe = std::move(AProbe);
}

// ---------------------------------------------------------------------------------------------------------
// Shell

bool IsOpenableURL(const QString& AURL) {
    const QUrl url(AURL, QUrl::StrictMode);
    if (!url.isValid()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("file")) {
        return url.isLocalFile();
    }
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

namespace {

class TDesktopShell : public IShell {
public:
    bool OpenURL(const QString& AURL) override {
        if (!IsOpenableURL(AURL)) {
            return false;
        }
        // Parsed in the same strict mode as in the check, so both see the same URL.
        return QDesktopServices::openUrl(QUrl(AURL, QUrl::StrictMode));
    }
};

TDesktopShell desktopShell;
IShell* shell = nullptr;

}  // namespace

IShell& Shell() {
    return shell != nullptr ? *shell : desktopShell;
}

void SetShell(IShell* AShell) {
    shell = AShell;
}

// ---------------------------------------------------------------------------------------------------------
// Removable volumes

namespace {

// "\040" and the other octal escapes of the mount table.
QString DecodeMountPath(const QByteArray& AText) {
    QByteArray result;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        // A backslash counts as an escape only with three characters after it that form an octal
        // number below 256: "\040" becomes byte 32, a space, while "\777" (511) is copied as it
        // stands.
        if (AText[i] == '\\' && i + 3 < AText.size()) {
            bool ok = false;
            const int value = AText.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && value < 256) {
                result.append(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        result.append(AText[i]);
    }
    // Decoded only once all bytes are together, since a character may be spread over several
    // escaped bytes.
    return QFile::decodeName(result);
}

// The whole disk of a partition: /sys/dev/block/M:m is a link into /sys/devices/.../sdb/sdb1.
bool SysfsRemovable(const QString& ADevice) {
    QString folder = QFileInfo(QStringLiteral("/sys/dev/block/") + ADevice).canonicalFilePath();
    // A partition's folder has no "removable" file, so the second pass looks in its parent, the
    // disk: sdb1, then sdb. A device unknown to sysfs gives an empty path and counts as not
    // removable.
    for (int depth = 0; depth < 2 && !folder.isEmpty(); ++depth) {
        QFile file(folder + QStringLiteral("/removable"));
        if (file.open(QIODevice::ReadOnly)) {
            return file.readAll().trimmed() == "1";
        }
        folder = QFileInfo(folder).path();
    }
    return false;
}

QString LabelOf(const QString& ADevice) {
    const QDir labels(QStringLiteral("/dev/disk/by-label"));
    // The entries are links to device nodes, which QDir lists only with the System filter.
    for (const QFileInfo& entry : labels.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        struct stat info {};
        // stat follows the link, so st_rdev is the number of the device itself, comparable with
        // the "major:minor" of the mount table.
        if (::stat(QFile::encodeName(entry.absoluteFilePath()).constData(), &info) == 0 &&
            QStringLiteral("%1:%2").arg(major(info.st_rdev)).arg(minor(info.st_rdev)) == ADevice) {
            // udev escapes characters of labels as \xNN.
            QString label = entry.fileName();
            label.replace(QStringLiteral("\\x20"), QStringLiteral(" "));
            return label;
        }
    }
    return {};
}

class TSystemVolumes : public IVolumes {
public:
    std::vector<TVolume> Removable() override {
        QFile file(QStringLiteral("/proc/self/mountinfo"));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return ParseRemovableMounts(file.readAll(), SysfsRemovable, LabelOf);
    }
    bool DriveFacts(const QString& APath, TDriveFacts& AFacts) override {
        return SystemDriveFacts(APath, AFacts);
    }
};

TSystemVolumes systemVolumes;
IVolumes* volumes = nullptr;

}  // namespace

std::vector<TVolume> ParseRemovableMounts(const QByteArray& AMountInfo,
                                          const std::function<bool(const QString& ADevice)>& AIsRemovable,
                                          const std::function<QString(const QString& ADevice)>& ALabel) {
    std::vector<TVolume> result;
    for (const QByteArray& line : AMountInfo.split('\n')) {
        // id parent major:minor root mount-point options ... - type source super-options
        const QList<QByteArray> fields = line.split(' ');
        // Also drops the empty piece after the last newline.
        if (fields.size() < 5) {
            continue;
        }
        const QString device = QString::fromLatin1(fields[2]);
        // The root field is tested first, so the callback is not asked about bind mounts of
        // folders.
        if (fields[3] != "/" || !AIsRemovable(device)) {
            continue;  // a bind mount of a folder shows the volume a second time
        }
        // For "36 25 8:17 / /media/My\040Disk rw" this adds path "/media/My Disk" and device
        // "8:17". A volume mounted whole at two places gives two entries.
        result.push_back({DecodeMountPath(fields[4]), ALabel(device), device});
    }
    return result;
}

bool SystemDriveFacts(const QString& APath, TDriveFacts& AFacts) {
    const QStorageInfo storage(APath);
    if (!storage.isValid() || !storage.isReady()) {
        return false;
    }
    AFacts.Root = storage.rootPath();
    AFacts.Name = storage.name();
    AFacts.FileSystem = QString::fromUtf8(storage.fileSystemType());
    AFacts.Free = storage.bytesAvailable();
    AFacts.Total = storage.bytesTotal();
    // QStorageInfo reports -1 for a size it cannot tell; the result is then false although AFacts
    // has been filled.
    return AFacts.Free >= 0 && AFacts.Total >= 0;
}

bool TFolderVolumes::DriveFacts(const QString& APath, TDriveFacts& AFacts) {
    ++Reads;
    const QString path = QDir::cleanPath(APath);
    const TDriveFacts* found = nullptr;
    for (const TDriveFacts& drive : Drives) {
        const QString root = QDir::cleanPath(drive.Root);
        // The added slash keeps "/media/usbx" out of "/media/usb"; the root "/" already ends in
        // one.
        const bool holds = path == root || path.startsWith(root.endsWith(u'/') ? root : root + u'/');
        // With "/" and "/media/usb" both listed, "/media/usb/a" belongs to the second.
        if (holds && (found == nullptr || root.size() > found->Root.size())) {
            found = &drive;
        }
    }
    if (found == nullptr) {
        return false;
    }
    AFacts = *found;
    return true;
}

TVolumeSpace IVolumes::Space(const QString& APath) {
    struct statvfs info {};
    TVolumeSpace result;
    // On failure, or with a block size of zero, the result keeps Valid false and zero sizes.
    if (::statvfs(QFile::encodeName(APath).constData(), &info) != 0 || info.f_frsize == 0) {
        return result;
    }
    result.Valid = true;
    result.BlockSize = static_cast<int64_t>(info.f_frsize);
    // f_bavail counts blocks of f_frsize open to ordinary users: 1000 blocks of 4096 make 4096000
    // bytes. Both are widened before multiplying, so the product is formed in 64 bits.
    result.Free = static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
    return result;
}

IVolumes& Volumes() {
    return volumes != nullptr ? *volumes : systemVolumes;
}

void SetVolumes(IVolumes* AVolumes) {
    volumes = AVolumes;
}

}  // namespace brv
