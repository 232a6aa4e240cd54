// The main window's disk check: what is known of the drive of the user data folder and of the drive of the
// open project (file system, free space), and the advice boxes that warn when a project lies on a FAT
// file system, whose files cannot pass 4 GiB, or when the room for the project file runs short.
//
// Drive facts come from Volumes() (the desktop's volumes, a fake in tests); facts that cannot be read are
// unknown and give no advice. The advice about little free space after a save comes once a session.
#pragma once

#include "platform/desktop/Desktop.h"

#include <QString>

#include <cstdint>

namespace brv {

class TDiskCheck {
public:
    // The creation flags of the window that the check reads: the drive check after start-up is pending;
    // the advice waits for the window's first activation.
    static constexpr uint16_t cfCheckDataDrive = 0x20;
    static constexpr uint16_t cfNoAdvice = 0x08;
    // A file on these file systems cannot be 4 GiB or larger.
    static constexpr int64_t kFatFileLimit = 4294967294LL;
    static constexpr int64_t kFourGiB = 4294967296LL;
    static constexpr int64_t kLowSpace = 524288000LL;  // 500 MiB

    // Whether a file system type is of the FAT family ("vfat", "msdos" ...).
    static bool IsFatFileSystem(const QString& AFileSystem);

    // Brings the facts up to date: the user data folder's drive, the drive of AProjectFile (the user data
    // drive without a project) and the project's size; no advice.
    void RefreshDriveFacts(const QString& AProjectFile);
    // Refreshes and advises about the user data folder's drive; clears cfCheckDataDrive of ACreationFlags.
    void CheckDataDrive(const QString& AProjectFile, uint16_t& ACreationFlags);
    // The check after a project was installed (AInstalled) or saved.
    void CheckDiskSpace(bool AInstalled, const QString& AProjectFile, uint16_t& ACreationFlags);

    bool UserDriveKnown() const { return FUserDriveKnown; }
    const TDriveFacts& UserDrive() const { return FUserDrive; }
    bool ProjectDriveKnown() const { return FProjectDriveKnown; }
    const TDriveFacts& ProjectDrive() const { return FProjectDrive; }
    int64_t ProjectSize() const { return FProjectSize; }
    // Free bytes of the project drive plus the project's size, at most the FAT file limit on FAT.
    int64_t Room() const { return FRoom; }
    double PercentUsed() const { return FPercentUsed; }
    double LastWarnedPercent() const { return FLastWarned; }

private:
    bool FUserDriveKnown = false;
    TDriveFacts FUserDrive;
    bool FProjectDriveKnown = false;
    TDriveFacts FProjectDrive;
    int64_t FProjectSize = 0;
    int64_t FRoom = 0;
    double FPercentUsed = 0;
    double FLastWarned = 0;
    bool FLowSpaceWarned = false;
};

// The window's check, kept for the session.
TDiskCheck& DiskCheck();

}  // namespace brv
