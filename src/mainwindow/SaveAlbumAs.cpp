/*
 * Lets the user pick a folder, see the files in it that match the filter, and settle on a full
 * file name. Folder, filter and type changes all end in FillFileList, which rebuilds the list from
 * FInitialDir and FFilter. A file chosen in the list only fills in the name; OK or Enter passes
 * the text through ResolveFileName, and the dialog closes with mrOk when that yields a name, which
 * FileName then returns.
 */
#include "mainwindow/SaveAlbumAs.h"

#include "dunmarro/maindefs.h"
#include "mainwindow/FolderButtons.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace brv {

TSaveAlbumAsDlg::TSaveAlbumAsDlg(QWidget* AParent) : TSkinForm(AParent) {
    setObjectName(QStringLiteral("SaveAlbumAsDlg"));
    setWindowTitle(QStringLiteral("Guardar Como"));
    SetClientSize(560, 420);
    MakeLabel(QStringLiteral("SaveLbl"), QStringLiteral("Guardar en:"), QRect(16, 16, 90, 20));
    FFolderLbl = MakeLabel(QStringLiteral("FolderLbl"), QString(), QRect(110, 16, 434, 20));
    MakeFolderButtons(this, [this](const QString& AFolder) { SetInitialDir(AFolder); });
    FFileListBox = new QListWidget(this);
    FFileListBox->setObjectName(QStringLiteral("FileListBox"));
    FFileListBox->setGeometry(128, 48, 416, 250);
    MakeLabel(QStringLiteral("NameLbl"), QStringLiteral("Nombre:"), QRect(128, 310, 80, 20));
    FNameEdit = new QLineEdit(this);
    FNameEdit->setObjectName(QStringLiteral("NameEdit"));
    FNameEdit->setGeometry(210, 308, 334, 24);
    MakeLabel(QStringLiteral("TypeLbl"), QStringLiteral("Tipo:"), QRect(128, 342, 80, 20));
    FTypeListComboBox = new QComboBox(this);
    FTypeListComboBox->setObjectName(QStringLiteral("TypeListComboBox"));
    FTypeListComboBox->setGeometry(210, 340, 334, 24);
    FTypeListComboBox->addItem(QStringLiteral("*.Qrv"));
    FTypeListComboBox->setCurrentIndex(0);
    FOkBtn = MakeButton(QStringLiteral("OkBtn"), QStringLiteral("Aceptar"), QRect(368, 380, 84, 28));
    QPushButton* cancel = MakeButton(QStringLiteral("CancelBtn"), QStringLiteral("Cancelar"), QRect(460, 380, 84, 28));
    SetModalResult(cancel, mrCancel);
    connect(FOkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    // Enter in the name confirms it, as OK does.
    connect(FNameEdit, &QLineEdit::returnPressed, this, [this] { OkBtnClick(); });
    // Connected after the first item is added, so filling the box does not trigger a listing
    // before a folder is set.
    connect(FTypeListComboBox, &QComboBox::currentTextChanged, this, [this](const QString& AText) {
        FFilter = AText;
        FillFileList();
    });
    connect(FFileListBox, &QListWidget::currentTextChanged, this, [this](const QString& AText) {
        const QString path = QDir(FInitialDir).filePath(AText);
        // With no current item the text is empty; skipping it keeps the name already typed when
        // the list is rebuilt.
        if (!AText.isEmpty() && QFileInfo::exists(path)) {
            FFileName = path;
            FNameEdit->setText(AText);
        }
    });
    LoadSkin();
    // Comes after the label and the list exist, because it writes to both.
    SetInitialDir(ProjectsFolder);
}

QString TSaveAlbumAsDlg::ResolveFileName(const QString& AFolder, const QString& AName, const QString& ADefaultExt) {
    const QString text = AName.trimmed();
    if (text.isEmpty()) {
        return {};
    }
    // An absolute name replaces AFolder, and cleanPath folds any "..". In /p, "boda" becomes
    // /p/boda and then /p/boda.Qrv, while "boda.qrv" keeps its own extension.
    QString name = QDir::cleanPath(QDir(AFolder).absoluteFilePath(text));
    if (!name.endsWith(ADefaultExt, Qt::CaseInsensitive)) {
        name += ADefaultExt;
    }
    const QFileInfo info(name);
    const QString base = info.fileName().left(info.fileName().size() - ADefaultExt.size());
    // The folder checked is that of the finished name, so "x/boda" also needs x to exist. A bare
    // ".Qrv" leaves an empty base and is refused.
    if (base.isEmpty() || !QFileInfo(info.absolutePath()).isDir()) {
        return {};
    }
    return name;
}

void TSaveAlbumAsDlg::SetFilter(const QString& AValue) {
    FFilter = AValue;
    FillFileList();
}

void TSaveAlbumAsDlg::SetInitialDir(const QString& AValue) {
    FInitialDir = AValue;
    FFolderLbl->setText(QDir::toNativeSeparators(AValue));
    FillFileList();
}

void TSaveAlbumAsDlg::SetFileName(const QString& AValue) {
    FFileName = AValue;
    // For a file that does not exist yet the name is kept but the folder shown stays as it was.
    if (QFileInfo::exists(AValue)) {
        SetInitialDir(QFileInfo(AValue).absolutePath());
    }
}

void TSaveAlbumAsDlg::FillFileList() {
    FFileListBox->clear();
    if (FInitialDir.isEmpty()) {
        return;
    }
    QDir dir(FInitialDir);
    dir.setNameFilters({FFilter});
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    FFileListBox->addItems(dir.entryList());
}

void TSaveAlbumAsDlg::showEvent(QShowEvent* AEvent) {
    TSkinForm::showEvent(AEvent);
    if (!FFileName.isEmpty()) {
        // A file outside the folder shown appears as a path such as ../q/a.Qrv, which OkBtnClick
        // resolves back to the same file as long as the folder is unchanged.
        FNameEdit->setText(QDir(FInitialDir).relativeFilePath(FFileName));
    }
    // The name takes the keys: Enter saves under the name shown, typing replaces it.
    FNameEdit->setFocus(Qt::OtherFocusReason);
    FNameEdit->selectAll();
}

void TSaveAlbumAsDlg::OkBtnClick() {
    const QString name = ResolveFileName(FInitialDir, FNameEdit->text(), FDefaultExt);
    // Without a valid name neither FFileName nor the dialog changes, so the user can correct the
    // text.
    if (name.isEmpty()) {
        return;
    }
    FFileName = name;
    done(mrOk);
}

}  // namespace brv
