// The save-as dialog: a folder, the projects in it, a name and the type. The folder shown is the dialog's
// own; it never becomes the process's current folder, and the typed name is resolved against it.
#pragma once

#include "skin/SkinForm.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace brv {

class TSaveAlbumAsDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TSaveAlbumAsDlg(QWidget* AParent = nullptr);

    // The full name for the text AName typed in AFolder: relative names are taken in AFolder, and
    // ADefaultExt is appended unless the name already ends in it (any case). Empty when the folder does
    // not exist or the name without extension is empty.
    static QString ResolveFileName(const QString& AFolder, const QString& AName, const QString& ADefaultExt);

    QString FDefaultExt = QStringLiteral(".Qrv");
    const QString& Filter() const { return FFilter; }
    void SetFilter(const QString& AValue);
    const QString& InitialDir() const { return FInitialDir; }
    void SetInitialDir(const QString& AValue);
    const QString& FileName() const { return FFileName; }
    // Also shows the file's folder when the file exists.
    void SetFileName(const QString& AValue);

    QLineEdit* NameEdit() const { return FNameEdit; }
    QListWidget* FileListBox() const { return FFileListBox; }
    QPushButton* OkBtn() const { return FOkBtn; }
    // What OK does: takes the name when it resolves, else the dialog stays open.
    void OkBtnClick();

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    void FillFileList();

    QLabel* FFolderLbl;
    QListWidget* FFileListBox;
    QLineEdit* FNameEdit;
    QComboBox* FTypeListComboBox;
    QPushButton* FOkBtn;
    QString FFilter = QStringLiteral("*.Qrv");
    QString FInitialDir;
    QString FFileName;
};

}  // namespace brv
