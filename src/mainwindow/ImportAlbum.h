// The multi-disc import: a project file split over several discs is joined into one project file in the
// projects folder, disc after disc. Every disc's label is "Qrv <set> <index> <count>" and its root folder
// holds its part of the file; the parts are joined in index order.
//
// TImportAlbum is the import's state machine without widgets: every step runs from the message loop (Post)
// after the handler that asked for it has returned, and the dialog (TImportAlbumDlg) shows what View()
// says. The drive is found again at every step by its device, since a changed disc may be mounted
// elsewhere.
#pragma once

#include "platform/desktop/Desktop.h"
#include "rtl/Format.h"
#include "skin/SkinForm.h"

#include <QFile>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace brv {

enum TImportAlbumState {
    STATE_START,
    STATE_Select_FileName,
    STATE_Create_File,
    STATE_Get_Import_Values,
    STATE_Check_Disk,
    STATE_Import_Album,
    STATE_Next_Disk,
    STATE_Disk_Number_Error,
    STATE_Disk_Volume_Error,
    STATE_END
};

// What the dialog shows.
struct TImportAlbumView {
    QString Info;
    bool OkVisible = false;
    bool CancelVisible = true;
    bool FileNamePanel = false;  // Panel1: the file name and " ... "
    bool ProgressPanel = false;  // Panel2: the copy's progress
    QString FileName;            // FileNameEdt
    int Progress = 0;            // percent
    QString ProgressText;
};

class TImportAlbum {
public:
    // The copy's buffer: a part is read in chunks of at most this many bytes.
    static constexpr int64_t kBufferSize = 61440;

    explicit TImportAlbum(const TVolume& AMediaVolume);
    ~TImportAlbum();

    // ---- seams (the dialog's, or a test's)
    // Runs the step later, from the message loop.
    std::function<void(std::function<void()> AStep)> Post;
    // Lets pending messages run during the copy (Cancel is seen then).
    std::function<void()> ProcessMessages;
    // The save dialog on AFileName (or the projects folder when empty): the chosen name, empty on cancel.
    std::function<QString(const QString& AFileName)> AskFileName;
    // Whether an existing file may be replaced (the question).
    std::function<bool(const QString& AFileName)> AskOverwrite;
    // An error to show.
    std::function<void(const QString& AText)> ShowError;
    // The view changed.
    std::function<void()> OnChanged;
    // The import ended with this modal result (mrOk: DstFilename is the joined project).
    std::function<void(int AResult)> OnDone;

    // ---- the dialog's events
    void FormShow();
    void OkBtnClick();
    void CancelBtnClick();
    void SelectFileNameBtnClick();
    // The user typed in the file name edit.
    void FileNameEdited(const QString& AText);

    TImportAlbumState State() const { return FState; }
    const TImportAlbumView& View() const { return FView; }
    const QString& DstFilename() const { return FDstFilename; }
    const QString& VolumeIdentifier() const { return FVolumeIdentifier; }
    int ExpectedIndex() const { return FExpectedIndex; }
    int MultiMediaCount() const { return FMultiMediaCount; }
    // The reads of the last part copied.
    int ChunksRead() const { return FChunksRead; }
    bool Finished() const { return FFinished; }

    // The part of the project on the disc mounted at AFolder: the first entry of the folder that is not a
    // folder; empty when there is none.
    static QString FindPart(const QString& AFolder);
    // The name proposed for the joined project: the part's base name with ".Qrv", in AProjectsFolder.
    static QString ProposedFileName(const QString& APart, const QString& AProjectsFolder);

private:
    void SetState(TImportAlbumState AState);
    void RunState();
    void Show(int AText, const QString& AFallback, TFormatArgs AArgs = {});
    void Changed();
    // The disc now in the drive; false when the drive has no volume mounted.
    bool CurrentVolume(TVolume& AVolume) const;
    // The words of the current disc's label: identifier, index and count; raises when one is missing or no
    // number.
    void ReadLabel(QString& AIdentifier, int& AIndex, int* ACount) const;
    void CopyPart();
    // Ends the import: the partial file is deleted unless the import completed.
    void Finish(int AResult);
    void CloseFile();

    TVolume FMediaVolume;
    TImportAlbumState FState = STATE_START;
    TImportAlbumView FView;
    QString FDstFilename;
    QString FSrcFilename;
    std::unique_ptr<QFile> FStream;
    QString FVolumeIdentifier;
    QString FTmpVolume;
    int FMultiMediaIndex = 0;
    int FMultiMediaCount = 0;
    int FExpectedIndex = 1;
    bool FCancelImport = false;
    bool FFinished = false;
    bool FFileCreated = false;
    int FChunksRead = 0;
};

class TImportAlbumDlg : public TSkinForm {
    Q_OBJECT

public:
    TImportAlbumDlg(const TVolume& AMediaVolume, QWidget* AParent = nullptr);
    ~TImportAlbumDlg() override;

    TImportAlbum& Import() { return *FImport; }
    // The joined project after OK.
    QString FDstFilename() const { return FImport->DstFilename(); }

protected:
    void showEvent(QShowEvent* AEvent) override;
    void reject() override;

private:
    void UpdateView();

    std::unique_ptr<TImportAlbum> FImport;
    QLabel* FInfoLbl;
    QWidget* FPanel1;
    QLineEdit* FFileNameEdt;
    QToolButton* FSelectFileNameBtn;
    QWidget* FPanel2;
    QProgressBar* FProgress;
    QLabel* FProgressLbl;
    QPushButton* FOkBtn;
    QPushButton* FCancelBtn;
};

// Runs the import for the volume through Dialogs(): the joined project's file, or empty when it did not
// run to its end.
QString ExecuteImportAlbum(const TVolume& AVolume, QWidget* AParent = nullptr);

}  // namespace brv
