/*
 * Warns through message boxes when a FAT file system or scarce free space limits the project file.
 * Each check first refreshes the facts about the user data drive and the project drive, from which
 * the room for the project and the share in use are derived. The one instance from DiskCheck()
 * lives on between calls, so the last percentage warned about and the low-space flag keep later
 * saves from repeating the same advice.
 */
#include "mainwindow/main.DiskCheck.h"

#include "dunmarro/maindefs.h"
#include "skin/Message.h"

#include <QFileInfo>

#include <algorithm>

namespace brv {

bool TDiskCheck::IsFatFileSystem(const QString& AFileSystem) {
    static const QStringList fat = {QStringLiteral("vfat"),  QStringLiteral("msdos"),
                                    QStringLiteral("fat"),   QStringLiteral("fat16"),
                                    QStringLiteral("fat32"), QStringLiteral("umsdos")};
    return fat.contains(AFileSystem, Qt::CaseInsensitive);
}

void TDiskCheck::RefreshDriveFacts(const QString& AProjectFile) {
    FUserDriveKnown = !UserDataFolder.isEmpty() && Volumes().DriveFacts(UserDataFolder, FUserDrive);
    const QFileInfo project(AProjectFile);
    if (!AProjectFile.isEmpty() && project.exists()) {
        FProjectSize = project.size();
        FProjectDriveKnown = Volumes().DriveFacts(project.absolutePath(), FProjectDrive);
    } else {
        FProjectSize = 0;
        // Without a project file on disk the user data drive stands in for the project drive, with
        // a project size of 0.
        FProjectDriveKnown = FUserDriveKnown;
        FProjectDrive = FUserDrive;
    }
    if (!FProjectDriveKnown) {
        FRoom = 0;
        FPercentUsed = 0;
        return;
    }
    // The project's own bytes count as room: a 3 GiB project with 1 GiB free has 4 GiB of room, of
    // which 75 % is in use.
    FRoom = FProjectDrive.Free + FProjectSize;
    if (IsFatFileSystem(FProjectDrive.FileSystem)) {
        FRoom = std::min(FRoom, kFatFileLimit);
    }
    FPercentUsed = FRoom > 0 ? FProjectSize * 100.0 / FRoom : 100.0;
}

void TDiskCheck::CheckDataDrive(const QString& AProjectFile, uint16_t& ACreationFlags) {
    RefreshDriveFacts(AProjectFile);
    if (FUserDriveKnown) {
        if (IsFatFileSystem(FUserDrive.FileSystem)) {
            TMessageBox1Dlg::Execute();
        }
        if (FUserDrive.Free < kFourGiB) {
            TMessageBox3Dlg::Execute();
        }
    }
    ACreationFlags &= static_cast<uint16_t>(~cfCheckDataDrive);
}

void TDiskCheck::CheckDiskSpace(bool AInstalled, const QString& AProjectFile, uint16_t& ACreationFlags) {
    if ((ACreationFlags & cfCheckDataDrive) != 0) {
        CheckDataDrive(AProjectFile, ACreationFlags);
    } else {
        RefreshDriveFacts(AProjectFile);
    }
    if ((ACreationFlags & cfNoAdvice) != 0 || !FProjectDriveKnown) {
        return;
    }
    if (AInstalled) {
        if (IsFatFileSystem(FProjectDrive.FileSystem)) {
            TMessageBox1Dlg::Execute();
        }
        if (FProjectDrive.Free < kFourGiB) {
            TMessageBox3Dlg::Execute();
        }
        return;
    }
    const int64_t left = FRoom - FProjectSize;
    if (left < kFourGiB) {
        // The steps run from high to low and each warns once: at 80 % the 75 step fires and 80 is
        // stored, 86 % stays silent, 88 % reaches the 87.5 step and warns again.
        for (double threshold : {93.75, 87.5, 75.0, 50.0}) {
            if (FPercentUsed >= threshold && FLastWarned < threshold) {
                // On FAT the file size limit binds before the free space does.
                if (FProjectDrive.Free > left) {
                    TMessageBox2Dlg::Execute();
                } else {
                    TMessageBox3Dlg::Execute();
                }
                FLastWarned = FPercentUsed;
                return;
            }
        }
    }
    // Saves come with every edit: the advice about little free space is given once a session.
    if (FProjectDrive.Free < kLowSpace && !FLowSpaceWarned) {
        FLowSpaceWarned = true;
        TMessageBox3Dlg::Execute();
    }
}

TDiskCheck& DiskCheck() {
    static TDiskCheck check;
    return check;
}

}  // namespace brv
