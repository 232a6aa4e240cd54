// The desktop around the program, behind three small interfaces that tests replace: whether the machine is
// online, opening an address with the desktop's handler, and the removable volumes that are mounted.
//
// Each has a process-wide instance in use (the real one unless a test set its own) and a double for tests.
// Main thread, except INetState::IsOnline, which any thread may ask.
#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace brv {

// ---------------------------------------------------------------------------------------------------------
// Online state

class INetState {
public:
    virtual ~INetState() = default;
    virtual bool IsOnline() = 0;
};

// The state in use. The real one asks the probe that SetOnlineProbe installed (the settings unit installs
// the machine's), and answers false without one.
INetState& NetState();
// nullptr returns to the real state. The caller keeps ownership.
void SetNetState(INetState* AState);
void SetOnlineProbe(std::function<bool()> AProbe);

// A fixed answer for tests; it counts the questions.
class TFixedNetState : public INetState {
public:
    explicit TFixedNetState(bool AOnline) : FOnline(AOnline) { SetNetState(this); }
    ~TFixedNetState() override { SetNetState(nullptr); }
    bool IsOnline() override {
        ++FQuestions;
        return FOnline.load();
    }
    void SetOnline(bool AValue) { FOnline = AValue; }
    int Questions() const { return FQuestions.load(); }

private:
    std::atomic<bool> FOnline;
    std::atomic<int> FQuestions{0};
};

// ---------------------------------------------------------------------------------------------------------
// Shell

class IShell {
public:
    virtual ~IShell() = default;
    // Opens the address with the desktop's handler and returns at once. Only http, https and file
    // addresses are opened; anything else is refused (false) and logged by the caller.
    virtual bool OpenURL(const QString& AURL) = 0;
};

IShell& Shell();
void SetShell(IShell* AShell);
// Whether the shell may open an address of that form: an http, https or file URL.
bool IsOpenableURL(const QString& AURL);

// Records the addresses instead of opening them.
class TRecordingShell : public IShell {
public:
    TRecordingShell() { SetShell(this); }
    ~TRecordingShell() override { SetShell(nullptr); }
    bool OpenURL(const QString& AURL) override {
        if (!IsOpenableURL(AURL)) {
            return false;
        }
        Opened.push_back(AURL);
        return true;
    }
    std::vector<QString> Opened;
};

// ---------------------------------------------------------------------------------------------------------
// Removable volumes

struct TVolume {
    QString Path;    // the mount point
    QString Label;   // the file system's label, or empty
    QString Device;  // the device as "major:minor", or empty when unknown; it stays when a disc is changed
};

// What the disk checks need to know of the file system that holds a path.
struct TDriveFacts {
    QString Root;        // its mount point
    QString Name;        // its label, or empty
    QString FileSystem;  // the file system type as the system names it ("ext4", "vfat" ...)
    int64_t Free = 0;    // bytes free for the user
    int64_t Total = 0;   // bytes in all
};

// The room on a volume: the bytes free to the user and the size of its allocation blocks; not Valid when the
// file system could not be asked.
struct TVolumeSpace {
    bool Valid = false;
    int64_t Free = 0;
    int64_t BlockSize = 0;
};

class IVolumes {
public:
    virtual ~IVolumes() = default;
    // The mounted volumes of removable devices, in mount order.
    virtual std::vector<TVolume> Removable() = 0;
    // The facts of the file system that holds APath; false when they cannot be read.
    virtual bool DriveFacts(const QString& APath, TDriveFacts& AFacts) = 0;
    // The room on the volume mounted at APath (statvfs).
    virtual TVolumeSpace Space(const QString& APath);
};

// The facts of the file system that holds APath as the system reports them.
bool SystemDriveFacts(const QString& APath, TDriveFacts& AFacts);

IVolumes& Volumes();
void SetVolumes(IVolumes* AVolumes);

// The mount points of removable devices in a mount table of the form of /proc/self/mountinfo. isRemovable
// answers for a device "major:minor"; labels maps such a device to its label. Escaped characters of the
// mount point (\040 and the like) are decoded.
std::vector<TVolume> ParseRemovableMounts(const QByteArray& AMountInfo,
                                          const std::function<bool(const QString& ADevice)>& AIsRemovable,
                                          const std::function<QString(const QString& ADevice)>& ALabel);

// Folders standing in for volumes in tests. Drives lists the file systems the disk checks see: a path
// belongs to the entry with the longest Root that holds it; a path under no entry cannot be read.
class TFolderVolumes : public IVolumes {
public:
    explicit TFolderVolumes(std::vector<TVolume> AVolumes) : FVolumes(std::move(AVolumes)) { SetVolumes(this); }
    ~TFolderVolumes() override { SetVolumes(nullptr); }
    std::vector<TVolume> Removable() override { return FVolumes; }
    // Another disc in the drive, or other volumes mounted.
    void SetRemovable(std::vector<TVolume> AVolumes) { FVolumes = std::move(AVolumes); }
    bool DriveFacts(const QString& APath, TDriveFacts& AFacts) override;
    std::vector<TDriveFacts> Drives;
    // How many times the facts were asked for.
    int Reads = 0;
    // The room a folder reports: the real file system's unless set here.
    TVolumeSpace Space(const QString& APath) override {
        const auto found = Spaces.find(APath);
        return found != Spaces.end() ? found->second : IVolumes::Space(APath);
    }
    std::map<QString, TVolumeSpace> Spaces;

private:
    std::vector<TVolume> FVolumes;
};

}  // namespace brv
