// The open-project dialog: the program's own browser for project files, shown modeless in place of the
// main window. Choosing a file previews the project read-only (its sheet thumbnails, size, resolution and
// page count); OK opens it for editing and hands it to the main window. A removable volume labelled as one
// disc of a multi-disc project starts the import of that project. The folder shown is the dialog's own: it
// never becomes the process's current folder.
#pragma once

#include "platform/desktop/Desktop.h"
#include "skin/SkinForm.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace brv {

class TCustomAlbumStorage;
class TProduct;

class TOpenAlbumDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TOpenAlbumDlg(QWidget* AParent = nullptr);
    ~TOpenAlbumDlg() override;

    // Where OK hands the opened project; answers whether it was taken (the main window's SetProject).
    std::function<bool(std::unique_ptr<TCustomAlbumStorage> AProject)> OnOpenProject;
    // The store of the project the main window has open, when AFileName is that project (else nullptr):
    // it is previewed from that store, and OK only shows the window again.
    std::function<TCustomAlbumStorage*(const QString& AFileName)> OpenProject;
    // Where closing leads: the main window when it holds a project, else the new-project wizard.
    std::function<void()> OnClosed;
    // The multi-disc import for the volume: the imported project's file, or empty when it did not run
    // to its end. Without one no import starts.
    static std::function<QString(const TVolume& AVolume)> ImportMultiDiscAlbum;

    QString FDefaultExt;
    const QString& Filter() const { return FFilter; }
    void SetFilter(const QString& AValue);
    const QString& InitialDir() const { return FInitialDir; }
    // Also shows that folder.
    void SetInitialDir(const QString& AValue);
    // The folder shown; a folder that does not exist is not shown.
    const QString& Folder() const { return FFolder; }
    void SetFolder(const QString& AValue);
    // The chosen project file; empty when the last preview failed.
    const QString& FileName() const { return FFileName; }
    // The catalogue product of the previewed project; nullptr when the catalogue lacks it.
    TProduct* Product() const { return FProduct; }
    bool FailSafe() const { return FFailSafe; }

    QComboBox* DriveComboBox() const { return FDriveComboBox; }
    QListWidget* DirectoryListBox() const { return FDirectoryListBox; }
    QListWidget* FileListBox() const { return FFileListBox; }
    QListWidget* Thumbnails() const { return FThumbnails; }
    QCheckBox* FailSafeChk() const { return FFailSafeChk; }
    QPushButton* OkBtn() const { return FOkBtn; }
    // The read-only information boxes by name ("Project", "Size", "NumberOfPages" ...).
    QLineEdit* InfoEdit(const QString& AName) const;

    // Selects the file of that name in the file list (as a click does).
    void SelectFile(const QString& AName);
    // The file list's change: disc check, then the preview of the selected file.
    void FileListBoxChange();
    // Opens the previewed project for editing and hands it over; the dialog closes when it was taken.
    void OkBtnClick();
    void CancelBtnClick();

protected:
    void showEvent(QShowEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;

private:
    void FillDrives();
    void FillFolder();
    void CheckDisc();
    void LoadPreview(const QString& AFileName);
    void ClearPreview();
    // A previewed project that exists and whose product the catalogue offers.
    bool CanOpen() const;
    void UpdateOkState();
    void Lock();
    void UnLock();

    QComboBox* FDriveComboBox;
    QListWidget* FDirectoryListBox;
    QListWidget* FFileListBox;
    QListWidget* FThumbnails;
    QCheckBox* FFailSafeChk;
    QPushButton* FOkBtn;
    QLabel* FInfoLbl;
    std::unique_ptr<TCustomAlbumStorage> FProject;
    TProduct* FProduct = nullptr;
    QString FFileName;
    QString FFilter = QStringLiteral("*.Qrv");
    QString FInitialDir;
    QString FFolder;
    bool FFailSafe = false;
    bool FProductUsable = false;
    int FLockCount = 0;
    bool FFilling = false;
};

// The open-project dialog while it exists.
extern TOpenAlbumDlg* OpenAlbumDlg;
// How the dialog is shown: modeless, raised and focused. Tests put their script here.
extern std::function<void(TOpenAlbumDlg& ADialog)> ShowOpenAlbumForm;

}  // namespace brv
