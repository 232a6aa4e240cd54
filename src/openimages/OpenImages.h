// The photo picker: the modal dialog in which the user picks photo files of a folder from a grid of
// thumbnails, loaded in the background. The main window's add-photos command, its prints panel and the
// new-project wizard use it: they set Frames (their photos, which can be hidden or marked) and the limits,
// show it and, on OK, read Files and SelectedFolder.
#pragma once

#include "openimages/ThumbnailGrid.h"
#include "skin/SkinForm.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTreeView;
class QFileSystemModel;

namespace brv {

namespace Frames {
class TFrameList;
}

// The information text of the picker for AChosen photos (those of the project plus those selected) and the
// limits AMin and AMax: the text id of the string table and the numbers for "%1" and "%2".
struct TFramesInfo {
    int TextID = 0;
    int P = 0;
    int Q = 0;
};
TFramesInfo FramesInfo(int AChosen, int AMin, int AMax);

// The thumbnail size of a grid of AColumns columns in a client area: the width from the columns, the rows
// that a 4:3 thumbnail and its gaps give (at least one), and the height from the rows.
struct TPickerGridSize {
    int ThumbWidth = 1;
    int ThumbHeight = 1;
    int Rows = 1;
};
TPickerGridSize PickerGridSize(int AClientWidth, int AClientHeight, int AColumns, int AHorizBorder,
                               int AVertBorder, int ABottomGap);

// Whether the file's extension is a picture format the program reads (video formats are not).
bool IsPictureFileName(const QString& AFileName);
// The picture files of a folder in name order, without those of AFrames when AHide is set (AFrames may be
// nullptr).
QStringList PictureFilesOf(const QString& AFolder, const Frames::TFrameList* AFrames, bool AHide);

// The places the picker offers: the volumes of its drive box (root folder and the text shown) and the
// folders of its desktop, documents and pictures buttons (empty: unknown). System() reads the machine's.
struct TPickerPlaces {
    struct TVolume {
        QString Root;
        QString Text;
    };
    QList<TVolume> Volumes;
    QString Desktop;
    QString Documents;
    QString Pictures;
    static TPickerPlaces System();
};

class TOpenImagesDlg : public TSkinForm {
    Q_OBJECT

public:
    // APlaces: where the drive box and the shortcut buttons lead (the machine's by default).
    explicit TOpenImagesDlg(QWidget* AParent = nullptr, TPickerPlaces APlaces = TPickerPlaces::System());
    ~TOpenImagesDlg() override;

    void LoadSkin() override;

    // The caller's photos (not owned, may be nullptr) and limits (both 0: none shown).
    Frames::TFrameList* FFrames = nullptr;
    int FNumberOfFramesMin = 0;
    int FNumberOfFramesMax = 0;
    // The result: the chosen files in the order they were selected, and the folder shown.
    QStringList FFiles;
    QString FSelectedFolder;

    const QString& SelectedFolder() const { return FSelectedFolder; }
    void SetSelectedFolder(const QString& AFolder);
    bool HideFrames() const { return FHideFrames; }
    void SetHideFrames(bool AValue);
    void SetMultiSelecting(bool AValue);
    int GridWidth() const { return FGridWidth; }
    void SetGridWidth(int AColumns);
    int NumberOfFrames() const { return FNumberOfFrames; }
    // The files the grid shows, in its order.
    const QStringList& GridFiles() const { return FGridFiles; }

    TThumbnailGrid* Thumbnails() const { return FThumbnails; }
    QPushButton* OkBtn() const { return FOkBtn; }
    QPushButton* AllBtn() const { return FAllBtn; }
    QPushButton* DeselectBtn() const { return FDeselectBtn; }
    QLabel* Info2Lbl() const { return FInfo2Lbl; }
    QLabel* NumberOfFramesLbl() const { return FNumberOfFramesLbl; }

    // OK: collects the selected files, remembers the folder and closes with OK.
    void OkBtnClick();
    // Refuses while thumbnails are loading (message 5620, the file list emptied).
    void done(int AResult) override;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    void FillGrid();
    void RefreshInfo();
    void ShowFolder(const QString& AFolder);
    bool IsLoaded(const QString& AFileName) const;
    void ShowVolume(int AIndex);

    TPickerPlaces FPlaces;
    TThumbnailGrid* FThumbnails = nullptr;
    QComboBox* FDriveComboBox = nullptr;
    QTreeView* FDirectoryListBox = nullptr;
    QFileSystemModel* FFolders = nullptr;
    QCheckBox* FHideLoadedFramesChk = nullptr;
    QSlider* FThumbSize = nullptr;
    QPushButton* FAllBtn = nullptr;
    QPushButton* FDeselectBtn = nullptr;
    QPushButton* FOkBtn = nullptr;
    QPushButton* FCancelBtn = nullptr;
    QLabel* FInfoLbl = nullptr;
    QLabel* FInfo2Lbl = nullptr;
    QLabel* FNumberOfFramesLbl = nullptr;
    QLabel* FEmptyLbl = nullptr;
    QImage FImagesThumbCheck;
    QStringList FGridFiles;
    bool FHideFrames = true;
    bool FActivated = false;
    bool FInfo2Placed = false;
    int FNumberOfFrames = 0;
    int FGridWidth = 0;
    int FFlags = 3;
};

}  // namespace brv
