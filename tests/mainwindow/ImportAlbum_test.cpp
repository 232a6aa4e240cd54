// labels: multidisc
// The multi-disc import with folders standing in for discs: a set of one disc, discs out of order and of
// another set, the copy's chunks, the file name choice, cancelling, and a label that cannot be read; and the
// disk check's advice on FAT and on a full drive.
#include "mainwindow/ImportAlbum.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.DiskCheck.h"
#include "platform/desktop/Desktop.h"
#include "skin/SkinForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>

namespace brv {
namespace {

// Drives the album import and the disk check without discs or windows: folders in a temporary
// directory stand in for the drives. The import posts its work as steps, which the first fixture
// queues and runs after each click, so a test can look at the state whenever the queue is empty. A
// disc has to be inserted before the import starts, because the import is built from the volume in
// the drive. The disk check is judged by the class names of the boxes it opens, in order. Both
// fixtures change program-wide settings in their constructors and undo that in their destructors.
constexpr const char* kDevice = "11:0";

class ImportAlbumTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    TFolderVolumes Drive{{}};
    std::unique_ptr<TImportAlbum> Import;
    std::deque<std::function<void()>> Pending;
    std::vector<QString> Errors;
    // Stays -1 until OnDone reports, so a test can tell an import still waiting from one that
    // ended. Start does not reset it; a test that imports twice must.
    int Result = -1;

    ImportAlbumTest() {
        ProjectsFolder = Dir.filePath(QStringLiteral("projects"));
        QDir().mkpath(ProjectsFolder);
    }
    ~ImportAlbumTest() override { ProjectsFolder.clear(); }

    // Puts disc AIndex of the set into the drive, holding APart's bytes; the mount point changes with the
    // disc, as the desktop mounts a disc under its label.
    QByteArray Insert(const QString& ALabel, int ASize, char AFill,
                      const QString& AName = QStringLiteral("boda.q01")) {
        // The folder is emptied first, so a label used twice in a test never shows a part of the
        // earlier disc.
        const QString folder = Dir.filePath(QStringLiteral("media/") + ALabel);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const QByteArray bytes(ASize, AFill);
        QFile part(QDir(folder).filePath(AName));
        EXPECT_TRUE(part.open(QIODevice::WriteOnly));
        part.write(bytes);
        // Replaces the list, so the drive holds one disc at a time; the device stays the same
        // while path and label change. The part may still be buffered here and is complete on disk
        // only once the file closes on return.
        Drive.SetRemovable({{folder, ALabel, QString::fromLatin1(kDevice)}});
        return bytes;
    }
    void Start() {
        // Each call makes a new import with fresh hooks, so a test must set its own hooks after
        // Start. Errors is not cleared and goes on counting over several imports.
        Import = std::make_unique<TImportAlbum>(Drive.Removable().front());
        // A step is only stored here, never run, so the import's current step always returns
        // before the next one begins.
        Import->Post = [this](std::function<void()> AStep) { Pending.push_back(std::move(AStep)); };
        Import->ShowError = [this](const QString& AText) { Errors.push_back(AText); };
        Import->OnDone = [this](int AResult) { Result = AResult; };
        Import->FormShow();
        Settle();
    }
    // Runs the posted steps until the import waits for the user.
    void Settle() {
        while (!Pending.empty()) {
            // The step is taken out of the queue before it runs, because it may post further steps
            // to the same queue.
            auto step = std::move(Pending.front());
            Pending.pop_front();
            step();
        }
    }
    void Ok() {
        Import->OkBtnClick();
        Settle();
    }
    // From the start to the copy of the disc in the drive, with the proposed name.
    void ChooseProposedName() {
        Ok();
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        ASSERT_EQ(Import->State(), STATE_Select_FileName);
        Ok();
    }
    static QByteArray Read(const QString& AFileName) {
        QFile file(AFileName);
        // A missing file reads as empty, so the comparisons need parts that hold at least one
        // byte.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(ImportAlbumTest, ASetOfOneDiscIsCopiedAndEndsAtOnce) {
    const QByteArray part = Insert(QStringLiteral("Qrv BODA 1 1"), 1000, 'a');
    Start();
    EXPECT_EQ(Import->State(), STATE_START);
    EXPECT_TRUE(Import->View().OkVisible);
    Ok();
    // Only the part's base name, with the project extension, in the projects folder.
    EXPECT_EQ(Import->View().FileName, QDir(ProjectsFolder).filePath(QStringLiteral("boda.Qrv")));
    EXPECT_TRUE(Import->View().FileNamePanel);
    Ok();
    EXPECT_EQ(Result, mrOk);
    EXPECT_EQ(Read(Import->DstFilename()), part);
    EXPECT_TRUE(Errors.empty());
}

TEST_F(ImportAlbumTest, DiscsOutOfOrderAndOfAnotherSetAreAskedForAgain) {
    // Disc 2 of 3 first: the set's values come from it, and disc 1 is asked for.
    Insert(QStringLiteral("Qrv BODA 2 3"), 10, 'b');
    Start();
    // The name is chosen before the disc's number is checked, so even a wrong first disc gets
    // through this step.
    ChooseProposedName();
    EXPECT_EQ(Import->State(), STATE_Disk_Number_Error);
    EXPECT_EQ(Import->ExpectedIndex(), 1);
    const QByteArray one = Insert(QStringLiteral("Qrv BODA 1 3"), 100, '1');
    Ok();
    EXPECT_EQ(Import->State(), STATE_Next_Disk);
    EXPECT_EQ(Import->ExpectedIndex(), 2);
    // A disc of another set in the middle names the disc and the set expected.
    Insert(QStringLiteral("Qrv VIAJE 2 3"), 10, 'x');
    Ok();
    EXPECT_EQ(Import->State(), STATE_Disk_Volume_Error);
    EXPECT_TRUE(Import->View().Info.contains(QStringLiteral("BODA"))) << Import->View().Info.toStdString();
    EXPECT_TRUE(Import->View().Info.contains(QStringLiteral("2"))) << Import->View().Info.toStdString();
    const QByteArray two = Insert(QStringLiteral("Qrv BODA 2 3"), 200, '2');
    Ok();
    const QByteArray three = Insert(QStringLiteral("Qrv BODA 3 3"), 300, '3');
    Ok();
    EXPECT_EQ(Result, mrOk);
    // 100 + 200 + 300 bytes in disc order; the ten bytes of each rejected disc must not be in the
    // file.
    EXPECT_EQ(Read(Import->DstFilename()), one + two + three);
}

TEST_F(ImportAlbumTest, APartIsCopiedInChunksOf60KiB) {
    // 60 * 1024 = 61440 fits one chunk exactly, and no empty read may be counted after it; one
    // byte more needs a second chunk.
    for (int size : {61440, 61441}) {
        Result = -1;
        const QByteArray part = Insert(QStringLiteral("Qrv S 1 1"), size, 'c');
        Start();
        ChooseProposedName();
        ASSERT_EQ(Result, mrOk);
        EXPECT_EQ(Import->ChunksRead(), size == 61440 ? 1 : 2);
        EXPECT_EQ(Import->View().Progress, 100);
        EXPECT_EQ(Read(Import->DstFilename()), part);
        // Both rounds propose the same name, so the file is removed to let the second round start
        // without an existing project.
        QFile::remove(Import->DstFilename());
    }
}

TEST_F(ImportAlbumTest, TheFileNameChoiceStaysOnCancelAndAsksBeforeReplacingAFile) {
    Insert(QStringLiteral("Qrv S 1 1"), 10, 'd');
    Start();
    Ok();
    const QString proposed = Import->View().FileName;
    // A cancelled save dialog leaves the choice as it was.
    Import->AskFileName = [](const QString&) { return QString(); };
    Import->SelectFileNameBtnClick();
    Settle();
    EXPECT_EQ(Import->State(), STATE_Select_FileName);
    EXPECT_EQ(Import->View().FileName, proposed);
    EXPECT_EQ(Result, -1);
    // An existing project is replaced only after the question.
    QFile existing(proposed);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("mi proyecto");
    existing.close();
    std::vector<QString> asked;
    bool replace = false;
    // The answer is captured by reference, so setting replace to true later changes it without a
    // new hook.
    Import->AskOverwrite = [&](const QString& AFileName) {
        asked.push_back(AFileName);
        return replace;
    };
    Ok();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(Import->State(), STATE_Select_FileName);
    EXPECT_EQ(Read(proposed), QByteArray("mi proyecto"));
    replace = true;
    Ok();
    EXPECT_EQ(Result, mrOk);
    // The old text has 11 bytes and the part 10, so a file written over without being truncated
    // would keep a last letter and fail here.
    EXPECT_EQ(Read(proposed), QByteArray(10, 'd'));
}

TEST_F(ImportAlbumTest, ACancelOrAFailureDeletesThePartialFile) {
    // Cancel while waiting for the second disc.
    Insert(QStringLiteral("Qrv S 1 2"), 10, 'e');
    Start();
    ChooseProposedName();
    ASSERT_EQ(Import->State(), STATE_Next_Disk);
    const QString file = Import->DstFilename();
    EXPECT_TRUE(QFile::exists(file));
    Import->CancelBtnClick();
    EXPECT_EQ(Result, mrCancel);
    EXPECT_FALSE(QFile::exists(file));

    // Cancel during the copy: it stops after the chunk in hand.
    Result = -1;
    Insert(QStringLiteral("Qrv S 1 1"), 3 * 61440, 'f');
    Start();
    Ok();
    // Set between the two clicks: the name is already chosen and the copy has not begun. Of the
    // three chunks on the disc only the first is read.
    Import->ProcessMessages = [this] { Import->CancelBtnClick(); };
    Ok();
    EXPECT_EQ(Result, mrCancel);
    EXPECT_EQ(Import->ChunksRead(), 1);
    EXPECT_FALSE(QFile::exists(file));

    // A disc without a part.
    Result = -1;
    Insert(QStringLiteral("Qrv S 1 1"), 10, 'g');
    Start();
    Ok();
    // The part goes away only after the name was proposed from it, so the copy is the step that
    // misses it.
    QFile::remove(QDir(Drive.Removable().front().Path).filePath(QStringLiteral("boda.q01")));
    Ok();
    EXPECT_EQ(Result, mrCancel);
    // Errors still holds everything since the test began, so one entry also shows that the two
    // cancels above reported none.
    EXPECT_EQ(Errors.size(), 1u);
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(ImportAlbumTest, ALabelThatCannotBeReadShowsTheErrorAndOffersCancel) {
    // "uno" stands where the disc's number belongs. The label is read only after the name choice,
    // so the import stops there.
    Insert(QStringLiteral("Qrv S uno 2"), 10, 'h');
    Start();
    ChooseProposedName();
    EXPECT_EQ(Import->State(), STATE_Get_Import_Values);
    EXPECT_EQ(Errors.size(), 1u);
    EXPECT_TRUE(Import->View().CancelVisible);
    EXPECT_FALSE(Import->View().OkVisible);
    const QString file = Import->DstFilename();
    Import->CancelBtnClick();
    EXPECT_EQ(Result, mrCancel);
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(ImportAlbumTest, TheDialogRunsTheImportFromItsOwnMessages) {
    const QByteArray part = Insert(QStringLiteral("Qrv S 1 1"), 10, 'i');
    QString imported;
    TScriptedDialogs dialogs([&](QDialog& ADialog) {
        auto* dialog = qobject_cast<TImportAlbumDlg*>(&ADialog);
        if (dialog == nullptr) {
            return int(mrCancel);
        }
        dialog->Import().FormShow();
        // One click for the start and one for the name. Events are processed before each click, so
        // that the steps posted so far have run.
        for (int click = 0; click < 2 && dialog->Import().State() != STATE_END; ++click) {
            QCoreApplication::processEvents();
            dialog->Import().OkBtnClick();
        }
        // The rounds are bounded, so an import that never ends fails the test instead of hanging
        // it.
        for (int i = 0; i < 10 && dialog->result() == 0; ++i) {
            QCoreApplication::processEvents();
        }
        return dialog->result();
    });
    imported = ExecuteImportAlbum(Drive.Removable().front());
    EXPECT_EQ(imported, QDir(ProjectsFolder).filePath(QStringLiteral("boda.Qrv")));
    EXPECT_EQ(Read(imported), part);
}

TEST(ProposedFileName, OnlyTheBaseNameOfTheDiscsFileWithTheProjectExtension) {
    EXPECT_EQ(TImportAlbum::ProposedFileName(QStringLiteral("/media/d/Boda.q01"), QStringLiteral("/p")),
              QStringLiteral("/p/Boda.Qrv"));
    EXPECT_EQ(TImportAlbum::ProposedFileName(QStringLiteral("/media/d/..Qrv"), QStringLiteral("/p")).left(3),
              QStringLiteral("/p/"));
    // The last slash of "/p/" is at index 2, so a name made of dots adds no further folder to the
    // path.
    EXPECT_EQ(TImportAlbum::ProposedFileName(QStringLiteral("/media/d/..Qrv"), QStringLiteral("/p"))
                  .lastIndexOf(u'/'),
              2);
}

// ---------------------------------------------------------------------------------------------------------
// The disk check

class DiskCheckTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    TFolderVolumes Drives{{}};
    std::vector<QString> Boxes;
    TScriptedDialogs Dialogs{[this](QDialog& ADialog) {
        // Records each box by its class name without the namespace and answers OK, so Boxes shows
        // which advice came and in what order.
        Boxes.push_back(
            QString::fromLatin1(ADialog.metaObject()->className()).remove(QStringLiteral("brv::")));
        return int(mrOk);
    }};
    TDiskCheck Check;
    // These initializers run before the constructor's body, so they still catch the values it
    // overwrites.
    QString SavedUserData = UserDataFolder;
    uint32_t SavedFlags = MessageBoxFlags;

    DiskCheckTest() {
        UserDataFolder = Dir.filePath(QStringLiteral("home/user"));
        QDir().mkpath(UserDataFolder);
        QDir().mkpath(Dir.filePath(QStringLiteral("usb")));
        // With all bits set no box is switched off, so a missing box means that the check gave no
        // advice.
        MessageBoxFlags = 0xFFFFFFFF;
    }
    ~DiskCheckTest() override {
        UserDataFolder = SavedUserData;
        MessageBoxFlags = SavedFlags;
    }
    void SetDrives(const QString& AHomeSystem, int64_t AHomeFree, const QString& AUsbSystem,
                   int64_t AUsbFree) {
        Drives.Drives = {
            {Dir.filePath(QStringLiteral("home")), QString(), AHomeSystem, AHomeFree, AHomeFree * 2},
            {Dir.filePath(QStringLiteral("usb")), QStringLiteral("USB"), AUsbSystem, AUsbFree, AUsbFree * 2}};
    }
    QString Project(int64_t ASize) {
        const QString name = Dir.filePath(QStringLiteral("usb/libro.Qrv"));
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Sets the length without writing data, so projects of several GiB can be made quickly.
        // The name is the same on each call, which lets a project seem to grow.
        file.resize(ASize);
        return name;
    }
};

constexpr int64_t GiB = 1073741824LL;
constexpr int64_t MiB = 1048576LL;

TEST_F(DiskCheckTest, AtStartUpOnlyTheUserDataDriveIsAdvisedAbout) {
    SetDrives(QStringLiteral("vfat"), 2 * GiB, QStringLiteral("vfat"), 1 * GiB);
    uint16_t flags = TDiskCheck::cfCheckDataDrive | TDiskCheck::cfNoAdvice;
    Check.CheckDiskSpace(true, Project(MiB), flags);
    // Both drives are FAT with little room, so advice about the project's drive as well would give
    // four boxes. The data drive's flag is cleared afterwards and the other one is kept.
    EXPECT_EQ(Boxes, (std::vector<QString>{"TMessageBox1Dlg", "TMessageBox3Dlg"}));
    EXPECT_EQ(flags, TDiskCheck::cfNoAdvice);
}

TEST_F(DiskCheckTest, OpeningAProjectAdvisesOnlyAboutFatAndLittleRoom) {
    struct {
        const char* FileSystem;
        int64_t Free;
        std::vector<QString> Expected;
    } cases[] = {
        {"ext4", 10 * GiB, {}},
        {"ntfs", 10 * GiB, {}},
        {"vfat", 10 * GiB, {"TMessageBox1Dlg"}},
        {"ext4", 3 * GiB, {"TMessageBox3Dlg"}},
        {"msdos", 1 * GiB, {"TMessageBox1Dlg", "TMessageBox3Dlg"}},
    };
    const QString project = Project(MiB);
    for (const auto& c : cases) {
        Boxes.clear();
        // The home drive has plenty of room and no FAT, so each box comes from the project's
        // drive. Check is shared by the cases, yet opening a project advises again each time.
        SetDrives(QStringLiteral("ext4"), 100 * GiB, QString::fromLatin1(c.FileSystem), c.Free);
        uint16_t flags = 0;
        Check.CheckDiskSpace(true, project, flags);
        EXPECT_EQ(Boxes, c.Expected) << c.FileSystem;
    }
}

TEST_F(DiskCheckTest, AGrowingProjectOnFatIsWarnedAt50AndThenAt75Percent) {
    SetDrives(QStringLiteral("ext4"), 100 * GiB, QStringLiteral("vfat"), 100 * GiB);
    uint16_t flags = 0;
    // The second value is the running total of boxes. Of FAT's 4096 MiB for a file, half is 2048
    // and three quarters 3072: 2200 brings the first warning, 3100 the second, and 2500 and 3200
    // add none.
    const std::pair<int64_t, size_t> saves[] = {
        {1 * GiB, 0}, {2200 * MiB, 1}, {2500 * MiB, 1}, {3100 * MiB, 2}, {3200 * MiB, 2}};
    for (const auto& [size, boxes] : saves) {
        Check.CheckDiskSpace(false, Project(size), flags);
        EXPECT_EQ(Boxes.size(), boxes) << size;
    }
    EXPECT_EQ(Boxes, (std::vector<QString>{"TMessageBox2Dlg", "TMessageBox2Dlg"}));
    // The drive has 100 GiB free, so the file limit is the tighter bound and is what Room gives.
    EXPECT_EQ(Check.Room(), TDiskCheck::kFatFileLimit);
}

TEST_F(DiskCheckTest, LittleFreeSpaceIsAdvisedOnceASessionAndUnknownDrivesGiveNoAdvice) {
    SetDrives(QStringLiteral("ext4"), 100 * GiB, QStringLiteral("ext4"), 400 * MiB);
    uint16_t flags = 0;
    const QString project = Project(MiB);
    for (int save = 0; save < 3; ++save) {
        Check.CheckDiskSpace(false, project, flags);
    }
    EXPECT_EQ(Boxes, std::vector<QString>{"TMessageBox3Dlg"});
    Boxes.clear();
    Drives.Drives.clear();
    // A fresh check has given no advice yet, so its silence comes from the empty drive list and
    // not from the box shown above.
    TDiskCheck unknown;
    flags = TDiskCheck::cfCheckDataDrive;
    unknown.CheckDiskSpace(true, project, flags);
    unknown.CheckDiskSpace(false, project, flags);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_FALSE(unknown.ProjectDriveKnown());
}

}  // namespace
}  // namespace brv
