// What is dropped onto the main window's canvas, without a window: the drag objects of the canvas's own
// layer drags, what a drag carries (a catalogue item or a photo of a side bar, a layer, files from the
// desktop's file manager), the rules that decide whether it may be dropped at a point of the sheet, and the
// drops themselves: photos into boxes or as new boxes, masks, maps, the exchange of two boxes' photos,
// files from the file manager, and layout templates (DropLayout). The window fills in the hooks of the
// parts it owns (dialogs, side bars, commands of other parts); a kind of item whose action the window does
// not offer is refused, so that no drop is accepted and then does nothing.
#pragma once

#include "rtl/Types.h"

#include <QMimeData>
#include <QPoint>
#include <QStringList>

#include <functional>
#include <vector>

namespace brv {

class TBackground;
class TCustomEntity;
class TFileResource;
class TFrameBox;
class TFrameMask;
class TLayer;
class TLayout;
class TMainModel;
class TMap;
class TPage;
class TProduct;
class TRTFBox;
class TSheet;

namespace Frames {
class TFrame;
}

// A drag of one layer of the canvas.
class TSingleLayerDrag : public QMimeData {
    Q_OBJECT
public:
    static QString MimeType() { return QStringLiteral("application/x-brevane-layer"); }
    TLayer* Layer = nullptr;
};

// A drag of the canvas's multi-selection; never dropped anywhere.
class TMultiSelectedLayerDrag : public QMimeData {
    Q_OBJECT
public:
    static QString MimeType() { return QStringLiteral("application/x-brevane-layers"); }
    std::vector<TLayer*> Layer;
    int Count = 0;
};

// What a drag carries, as the drop rules tell it apart.
struct TDragItem {
    enum TKind {
        dkNone,           // nothing the canvas takes
        dkProductOption,  // a cover, colour, canvas frame, fold, option or paper size
        dkLayout,
        dkPhoto,  // a photo of the project's photo list
        dkBackground,
        dkFrameMask,
        dkClipArt,
        dkMap,
        dkNode,  // a catalogue node ("Transform" only is taken)
        dkLayer,
        dkFiles,  // files from the desktop's file manager
    };
    TKind Kind = dkNone;
    TCustomEntity* Entity = nullptr;
    Frames::TFrame* Photo = nullptr;
    TLayer* Layer = nullptr;
    QStringList Files;

    // The item of a drag's data; a multi-selection drag and anything unknown are dkNone.
    static TDragItem Of(const QMimeData* AData);
};

// The drag objects of a drag started on the canvas: one layer without a multi-selection, else the
// selection; nullptr without a current layer.
QMimeData* CreateLayerDrag(TLayer* ACurrent, const std::vector<TLayer*>& ASelection);

// The side bars' filter: whether a catalogue item can be used with the current project (options that the
// product's local product codes offer, templates that fit the current sheet).
bool CheckStockerItem(TMainModel& AModel, TProduct* AProduct, TCustomEntity* AItem);
// The page of ASheet at the sheet point APoint that a one-page template fits: the first page holding the
// point whose category is the template's (any page for category 0); nullptr when none.
TPage* TemplatePageAt(TSheet& ASheet, TLayout& ALayout, const TPoint& APoint);
// Whether a template of several pages fits ASheet: as many pages, each of the template's category at the
// same index; AWildcard lets the template's category 0 match any page.
bool TemplateFitsSheet(TSheet& ASheet, TLayout& ALayout, bool AWildcard);

// The model's busy lock for a scope.
class TBusy {
public:
    explicit TBusy(TMainModel& AModel);
    ~TBusy();
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

private:
    TMainModel& FModel;
};

class TCanvasDrops {
public:
    explicit TCanvasDrops(TMainModel& AModel);

    // ---- what the window supplies
    // The topmost layer at a client point of the canvas, and a client point in sheet pixels.
    std::function<TLayer*(int x, int y)> LayerAt;
    std::function<TPoint(int x, int y)> ClientToSheet;
    // The window refreshes its command states and control values, and the photo side bar's thumbnails
    // (their marks of used photos).
    std::function<void()> SetControlsVisibility;
    std::function<void()> UpdateControls;
    std::function<void()> RepaintPhotos;
    // The canvas's boxes and background follow the current sheet again (after a sheet turned).
    std::function<void()> SetupSheetView;
    // Installs a catalogue file with its dependencies down to ALevel (negative: all); false when it failed.
    std::function<bool(TFileResource* AFile, int ALevel)> Install;
    // A notice to the user.
    std::function<void(const QString& AText)> ShowMessage;
    // Files added to the project's photo list (nullptr: there is no photo side bar).
    std::function<void(const QStringList& AFiles)> AddPhotoFiles;
    // The image pop-up offered at a client point for a photo dropped on empty area of a sheet whose
    // background runs to the bleed ("Usar como fondo", "Nueva capa de imagen").
    std::function<void(int x, int y, const QString& AFileName, int ARotation)> OfferImagesPopUp;
    // The actions of other parts of the window; a drop whose action is missing is refused.
    std::function<void(TCustomEntity* AOption)> ApplyProductOption;
    std::function<void(TBackground* ABackground)> ApplyBackground;
    std::function<void(int AProduct)> TransformProject;
    std::function<void(const QString& AFileName, const TPoint& ASheetPoint)> NewImageBoxFromFile;
    // A new photo box for a picture file at a sheet point, made current; raises for a file that cannot be
    // read.
    std::function<TFrameBox*(const TPoint& ASheetPoint, const QString& AFileName, int ARotation)>
        NewFrameBoxFromFile;
    // A text box offered for conversion into a photo box: the new box, or nullptr when the user declined.
    // The drops call it inside their own edit, so that the conversion and what follows are one undo point.
    std::function<TFrameBox*(TRTFBox* ABox)> ConvertTextBoxToPhotoBox;
    // A photo dropped on a background layer becomes the sheet's background (one undo point; a picture that
    // does not decode leaves the old background and says so).
    std::function<void(const QString& AFileName, int ARotation)> SetImageBackgroundFile;
    // The text shown when a dropped file cannot be read; "%s" is the file.
    QString LoadFailedText = QStringLiteral("No se ha podido cargar la imagen %s");

    // ---- the drop rules and their dispatch (client points of the canvas)
    // Whether the canvas takes a drag of this kind at all, wherever it is: a drag is taken as it enters the
    // canvas and judged by DragOver at each point it reaches.
    bool Takes(const TDragItem& AItem) const;
    bool DragOver(const TDragItem& AItem, int x, int y);
    void DragDrop(const TDragItem& AItem, int x, int y, bool ACtrl);

    // ---- the drops
    // A photo (file and rotation) dropped at a client point.
    void PhotoDrop(int x, int y, const QString& AFileName, int ARotation, bool ACtrl);
    void MapDrop(int x, int y, TMap* AMap, bool ACtrl);
    void MaskDrop(TFrameBox* ABox, TFrameMask* AMask);
    // The two boxes exchange their photos; the target becomes current.
    void FrameExchange(TFrameBox* ADragged, TFrameBox* ATarget);
    // Files of the file manager dropped at a client point of the canvas (AOnCanvas), or elsewhere on the
    // window (AOnPhotos: on the photo side bar).
    void ShellDrop(const QStringList& AFiles, int x, int y, bool AOnCanvas, bool AOnPhotos, bool ACtrl);
    // Picture files placed at a client point: one into the box there (or as a new box), several as new
    // boxes 5 mm apart.
    void FilesOntoCanvas(const QStringList& AFiles, int x, int y, bool ACtrl);
    // A layout template applied to the current sheet at a sheet point (main.DropLayout.cpp): the page or
    // pages it fits take its boxes, the photos, pictures and background there move into them; one undo
    // point. Raises "Invalid rotation value %d at Layout %s" for a template turned other than 0 or 90.
    void DropLayout(const TPoint& ASheetPoint, TLayout* ALayout, bool AInstall);

    // The time a photo drop took, in milliseconds: the whole, the loading, the photo, the rendering and the
    // commit (shown with log level 0).
    std::function<void(const QString& AText)> ShowTimes;

private:
    bool ActiveAreaAt(const TPoint& ASheetPoint);
    void NewBox(const TPoint& ASheetPoint, const QString& AFileName, int ARotation);
    // Loads AFileName into ABox; on failure the box keeps its photo and the user is told.
    bool LoadIntoBox(TFrameBox* ABox, const QString& AFileName);
    // Whether AFileName reads as a picture; the user is told when it does not. Checked before a text box
    // is given up for the photo, so that a file that cannot be read leaves the text box.
    bool Readable(const QString& AFileName);
    // The photo box a picture dropped on ALayer goes into: the layer itself when it is a photo box, a text
    // box made one when the user agrees; nullptr otherwise.
    TFrameBox* BoxFor(TLayer* ALayer);
    void LoadFailed(const QString& AFileName);
    int Millimetres(int ATenths) const;

    TMainModel& FModel;
};

}  // namespace brv
