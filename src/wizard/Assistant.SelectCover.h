// The wizard's cover page: the cover designs the chosen style offers for the chosen cover, the chosen design
// shown in a sheet viewer from its template's layers, photos put into the design's cover photo boxes (by a
// file dialog, the context menu or a double click) and moved between them by dragging, and a title that
// every "%BACK%" and "%TITLE%" text box shows at once.
//
// The page changes no project: on Next it hands the design and the title to the host; the photos travel in
// the host's cover-frame list (name=file), which the page edits in place. The design's layers live in a
// store of the page's own without a file. Main thread only.
#pragma once

#include "rtl/Types.h"
#include "wizard/Catalog.StepPage.h"

#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class QListWidget;
class QMenu;

namespace brv {

class TAlbumViewer;
class TCustomAlbumStorage;
class TFileResource;
class TLayer;
class TLayerList;
class TProductCover;
class TProductStyle;
class TRTFBox;
class TStringList;

// The kind of a background file (-1 unknown, 0 picture, 1 colour, 2 gradient, 3 pattern, 4 style): an
// ".xml" by its root's "Type", any other file by the image pack (the pattern format giving 3).
int CoverBackgroundKind(const QString& AFileName);

class TAssistantSelectCoverBackgroundFrm : public TCatalogStepPage {
    Q_OBJECT

public:
    explicit TAssistantSelectCoverBackgroundFrm(IAssistantHost& AHost, QWidget* AParent = nullptr);
    ~TAssistantSelectCoverBackgroundFrm() override;

    // A different style forgets the design and its layers and offers the style's designs.
    void SetStyle(TProductStyle* AValue);
    TProductStyle* Style() const { return FStyle; }
    // A different cover offers the designs for it.
    void SetCover(TProductCover* AValue);
    // The host's list itself.
    void SetCoverFrames(TStringList* AValue) { FCoverFrames = AValue; }
    void SetCoverTitle(const QString& AValue) { FCoverTitle = AValue; }
    const QString& CoverTitle() const { return FCoverTitle; }
    void SetCoverLayout(TFileResource* AValue) { LoadCoverLayout(AValue); }
    TFileResource* CoverLayout() const { return FCoverLayout; }

    const std::vector<TFileResource*>& Covers() const { return FCovers; }
    TLayerList* Layers() const { return FLayers; }
    TLayer* Layer() const { return FLayer; }
    int TitleBoxCount() const { return FTitleBoxCount; }
    int CoverFrameBoxCount() const { return FCoverFrameBoxCount; }

    QListWidget* Thumbnails() const { return FThumbnails; }
    QLineEdit* Tittle() const { return FTittle; }
    QWidget* TittleLbl() const { return FTittleLbl; }
    QPushButton* LoadFrameBtn() const { return FLoadFrameBtn; }
    QPushButton* ClearFrameBtn() const { return FClearFrameBtn; }
    QPushButton* DeleteBtn() const { return FDeleteBtn; }
    TAlbumViewer* Viewer() const { return FViewer; }

    // The picture file for a photo box: the open-picture dialog by default; empty for none.
    std::function<QString()> ChooseImageFile;

    // Loads a design; false when its file cannot be installed (nothing changes then).
    bool LoadCoverLayout(TFileResource* AValue);
    // Every title box shows the title; the viewer is refreshed.
    void TittleChange(const QString& AText);
    void SetCoverFrame(const QString& AName, const QString& AFileName);
    void ClearCoverFrame(const QString& AName);
    void LoadFrame();
    void ClearFrame();
    void SelectLayer(TLayer* AValue);
    // The viewer's mouse: a press selects the layer at a client point (nil for none); a double click on a
    // photo box loads a picture into it.
    void ViewerPress(const QPoint& APoint);
    void ViewerDoubleClick();
    // Dragging a photo box onto another: accepted onto a selectable, unlocked photo box that is not a
    // background; the drop swaps the two photos through the cover-frame list.
    bool AcceptsDrop(TLayer* ADragged, TLayer* ATarget) const;
    void DropOnLayer(TLayer* ADragged, TLayer* ATarget);
    // Dropping a box on DeleteBtn clears the selected box.
    void DropOnDelete(TLayer* ADragged);
    // The text id that stops Next (6889 no design, 6890 no title where one is asked), 0 when it may go on.
    int Validate() const;
    void NextButtonClick() override;
    void UpdateControls();

    // Makes the box's first paragraph the text and drops the others, keeping the paragraph's format; a box
    // without text gets the text alone.
    static void SetTitleText(TRTFBox& ABox, const QString& AText);

protected:
    void FormShow() override;
    void FormResize() override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void FillCovers();
    void ClearLayers();
    void LoadBackground(TLayer* ABackground, const QString& AFileName);
    void RefreshCoverSelection();
    void RefreshViewer();
    std::vector<TLayer*> BoxesNamed(const QString& AName) const;
    bool IsDropTarget(TLayer* ALayer) const;
    QString ChooseWithDialog();

    TProductStyle* FStyle = nullptr;
    TProductCover* FProductCover = nullptr;
    int FCoverID = 0;
    std::vector<TFileResource*> FCovers;
    TFileResource* FCoverLayout = nullptr;
    TStringList* FCoverFrames = nullptr;
    QString FCoverTitle;
    TLayer* FLayer = nullptr;
    QString FStoreFile;
    std::unique_ptr<TCustomAlbumStorage> FStore;
    TLayerList* FLayers = nullptr;
    int FPixelsPerInch = 0;
    int FTitleBoxCount = 0;
    int FCoverFrameBoxCount = 0;
    int FLockCount = 0;
    QPoint FPressPoint;
    bool FPressed = false;

    QListWidget* FThumbnails;
    QWidget* FTittleLbl;
    QLineEdit* FTittle;
    QPushButton* FLoadFrameBtn;
    QPushButton* FClearFrameBtn;
    QPushButton* FDeleteBtn;
    QMenu* FFrameBoxPop;
    TAlbumViewer* FViewer;
};

}  // namespace brv
