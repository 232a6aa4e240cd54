// The layer commands of the main window: new layers from files, masks, the calendar and the product mask,
// copies of layers, arranging, turning, mirroring, the mask transforms, the sheet's orientation, the reset
// and border of photo boxes, the aspect ratios, the fit, the page-number styles and the rotation wheel. Each
// command that changes the sheet is one undo point.
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.ProductMaskBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "calendar/Album.Layers.Calendar.h"
#include "catalog/Entities.h"
#include "catalog/EntityManager.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "designer/LayoutAssistant.h"
#include "dialogs/CustomizeCover.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.Availability.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.LayerCommands.h"
#include "mainwindow/main.Navigator.h"
#include "mainwindow/main.View.Layers.h"
#include "mainwindow/main.View.Panels.h"
#include "mainwindow/main.View.h"
#include "mainwindow/main.Options.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/DateUtils.h"
#include "rtl/Exceptions.h"

#include <QAction>
#include <QComboBox>
#include <QDial>
#include <QFileInfo>
#include <QMenu>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace brv {

namespace {

// Boxes with content: Selectable, Movable, Resizable, Visible.
constexpr TLayerFlags kContentBoxFlags = 60;
// The product mask: Locked, Visible, StayOnTop and the product-decoration mark.
constexpr TLayerFlags kProductMaskFlags = 418;
// The calendar design a new calendar layer shows: calendar 3 of this catalogue file.
constexpr int kCalendarFileResource = 43354;
constexpr int kCalendarID = 3;
// A copy on its own sheet moves 5 mm right and down, and at least this many pixels of the screen, so that it
// shows beside the copied layer whatever the zoom.
constexpr int kCopyOffsetTenths = 50;
constexpr double kCopyOffsetOnScreen = 20;

// A file named by a project or a drop is read only when it is a regular file that exists.
void CheckRegularFile(const QString& AFileName) {
    // A folder passes exists(), so isFile() is the test that turns it away. NewFrameBoxFromFile
    // calls this before it creates its box, so the exception leaves no object behind to free.
    const QFileInfo info(AFileName);
    if (!info.exists() || !info.isFile()) {
        throw Exception(QStringLiteral("Can't load image from file ") + AFileName);
    }
}

// Adds ALayer to ASheet and renders it; when anything fails the layer leaves the sheet again and is freed.
void AddToSheet(TSheet& ASheet, TLayer* ALayer, const std::function<void()>& APrepare) {
    // The layer is prepared and rendered while it is still outside the sheet, and joins the list
    // last, so the sheet does not hold a half-built layer. From this call on the caller must not
    // free ALayer on failure: that happens here.
    try {
        APrepare();
        ALayer->Update();
        ASheet.Layers()->Add(ALayer);
    } catch (...) {
        // Taken out of the list before it is freed; in the other order a layer that had already
        // been added would leave a dangling pointer in the sheet.
        ASheet.Layers()->Extract(ALayer);
        TAlbumObject::Free(ALayer);
        // Thrown on, so that the caller's line after AddToSheet, which records the new box, does
        // not run with a freed layer.
        throw;
    }
}

}  // namespace

// A replaceable function, which is why NewCalendarBox tests it before the call. No installer, a
// failed installation and a standard exception all end as an empty name, and NewCalendarBox turns
// that into its message to the user.
std::function<QString()> TmainView::CalendarDesignFile = [] {
    if (ResourceInstaller == nullptr) {
        return QString();
    }
    try {
        TFileResource* file = GetFileResource(kCalendarFileResource);
        return InstallFileResource(file, 0) ? file->FileName() : QString();
    } catch (const std::exception&) {
        // A catalogue without the design: the command says so.
        return QString();
    }
};

// Without an album, or with a resolution of zero or less, 254 is used: 254 / 25.4 = 10 pixels per
// millimetre, so one pixel is a tenth of a millimetre. The size calculations therefore get a
// positive resolution from here.
int TmainView::PixelsPerInch() const {
    TAlbum* album = FModel.Album();
    return album != nullptr && album->PixelsPerInch() > 0 ? album->PixelsPerInch() : 254;
}

// The common last step of the commands that add a photo, mask, image or calendar box, run after
// their edit. The rotation state is dropped before the current layer changes, so that nothing kept
// from turning the previous layer carries over to the new one. DuplicateLayer has its own ending
// because it chooses the tool by what the copy allows.
void TmainView::NewLayerDone(TLayer* ALayer) {
    FLayerRotation.Forget();
    FModel.SetLayer(ALayer);
    SetCurrentTool(ctMoveLayer);
    FViewer->Invalidate();
    SetControlsVisibility();
}

// APoint is in sheet coordinates. Without a project, a sheet or a page the result is null; a file
// that is missing or cannot be read raises an exception instead, so the two cases reach the caller
// differently.
TFrameBox* TmainView::NewFrameBoxFromFile(const TPoint& APoint, const QString& AFileName, int ARotation) {
    TSheet* sheet = FModel.Sheet();
    if (FModel.Project() == nullptr || sheet == nullptr || sheet->Pages()->Count() == 0) {
        return nullptr;
    }
    TFrameBox* box = nullptr;
    FModel.Edit([&] {
        // The box is laid out in the active area under the point. A point that gives an empty
        // area, such as one outside them, falls back to the sheet's first area.
        TRect area = sheet->GetActiveArea(APoint.X, APoint.Y);
        if (area.IsEmpty()) {
            area = sheet->GetFirstActiveArea();
        }
        CheckRegularFile(AFileName);
        auto* created = TAlbumObject::Create<TFrameBox>(FModel.Project());
        AddToSheet(*sheet, created, [&] {
            // Loading comes first because the rectangle below is worked out from the frame's width
            // and height. A frame without a positive size counts as a failed load, since no
            // proportions could be taken from it.
            if (!created->LoadFromFile(AFileName) || created->Frame() == nullptr ||
                created->Frame()->Width() <= 0 || created->Frame()->Height() <= 0) {
                throw Exception(QStringLiteral("Can't load image from file ") + AFileName);
            }
            created->SetFrameRotation(ARotation);
            created->SetRequestImageEnhancement(0);
            // The photo's turn is passed along with its unturned size, so the rotation set above
            // and the one given here have to stay the same value.
            created->SetBoundRect(NewPhotoBoxRect(created->Frame()->Width(), created->Frame()->Height(),
                                                  ARotation, APoint, area, sheet->Width(), sheet->Height(),
                                                  PixelsPerInch()));
            created->FixResizeLayer();
            created->SetAlphaColor(sheet->AlphaColor());
            created->SetFlags(kContentBoxFlags);
        });
        box = created;
    });
    NewLayerDone(box);
    return box;
}

// Unlike a dropped photo, a mask that is absent, cannot be installed or cannot be read ends the
// command quietly, with the sheet and the current layer as they were.
void TmainView::NewMaskedFrameBox(TStockerEntity* AMask) {
    TSheet* sheet = FModel.Sheet();
    TFileResource* file = AMask != nullptr ? AMask->GetFileResource() : nullptr;
    if (FModel.Project() == nullptr || sheet == nullptr || sheet->Pages()->Count() == 0 || file == nullptr) {
        return;
    }
    // Installation has to come before the file name is used. Without an installer the name is
    // taken as it stands, and the isFile() test below decides whether there is anything to load.
    if (ResourceInstaller != nullptr && !InstallFileResource(file, 0)) {
        return;
    }
    const QString fileName = file->FileName();
    if (!QFileInfo(fileName).isFile()) {
        return;
    }
    TFrameBox* box = nullptr;
    FModel.Edit([&] {
        // The mask is loaded before the box is created, so a bad mask file adds no layer. On those
        // paths it is freed by hand because no box has been given it yet, and box stays null.
        auto* mask = TAlbumObject::Create<TFrameBoxMask>(FModel.Project());
        try {
            if (!mask->LoadFromFile(fileName) || mask->Width() <= 0 || mask->Height() <= 0) {
                TAlbumObject::Free(mask);
                return;
            }
        } catch (const std::exception&) {
            TAlbumObject::Free(mask);
            return;
        }
        // The mask file's own resolution sets the box's printed size.
        TIEBitmap probe;
        TImageEnIO io(&probe);
        // The horizontal resolution is the one used for both directions. It is 0 when the file's
        // parameters cannot be read, and NewMaskedBoxRect receives that 0 next to the album's own
        // resolution.
        const int dpi = io.ParamsFromFile(fileName) ? io.Params().DpiX : 0;
        const TRect area = sheet->GetFirstActiveArea();
        auto* created = TAlbumObject::Create<TFrameBox>(FModel.Project());
        AddToSheet(*sheet, created, [&] {
            created->SetMask(mask);
            created->SetBoundRect(NewMaskedBoxRect(mask->Width(), mask->Height(), dpi, area, sheet->Width(),
                                                   sheet->Height(), PixelsPerInch()));
            created->SetAlphaColor(sheet->AlphaColor());
            created->SetFlags(kContentBoxFlags);
        });
        box = created;
    });
    // Still null when the mask failed to load inside the edit; the current layer and tool are then
    // left alone.
    if (box != nullptr) {
        NewLayerDone(box);
    }
}

// AFileName may be the name of a catalogue picture or a plain path. The image is placed at one
// sheet pixel per image pixel, centred on APoint, with no fitting to an active area.
TImageBox* TmainView::NewImageBoxFromFile(const QString& AFileName, const TPoint& APoint) {
    TSheet* sheet = FModel.Sheet();
    if (FModel.Project() == nullptr || sheet == nullptr) {
        return nullptr;
    }
    // A catalogue picture is installed first; any other file is read where it is.
    const bool catalogue = ResourceInstaller != nullptr && FileResourceExists(AFileName);
    // The catalogue is asked only when there is an installer; without one the name is treated as a
    // path. A picture that cannot be installed ends the command before the sheet is touched.
    if (catalogue && !InstallFileResource(AFileName, 0)) {
        return nullptr;
    }
    const QString fileName = catalogue ? GetFileResourceFileName(AFileName) : AFileName;
    if (!QFileInfo(fileName).isFile()) {
        return nullptr;
    }
    TImageBox* box = nullptr;
    FModel.Edit([&] {
        auto* created = TAlbumObject::Create<TImageBox>(FModel.Project());
        bool loaded = false;
        // The image is loaded before AddToSheet, unlike in NewFrameBoxFromFile, so a standard
        // exception from an unreadable file can be swallowed here. The box is not on the sheet
        // yet, so freeing it is enough.
        try {
            loaded = created->LoadFromFile(fileName) && created->Image() != nullptr &&
                     created->Image()->Width() > 0 && created->Image()->Height() > 0;
        } catch (const std::exception&) {
            loaded = false;
        }
        if (!loaded) {
            TAlbumObject::Free(created);
            return;
        }
        AddToSheet(*sheet, created, [&] {
            const int w = created->Image()->Width();
            const int h = created->Image()->Height();
            // The box keeps the name the caller gave, not the path the picture was installed to,
            // so a catalogue picture goes on being known by its catalogue name.
            created->SetName(AFileName);
            // The far edges are the near ones plus the full size, so an odd size loses no pixel to
            // the halving. A 301 by 200 image at (500, 400) runs from 350 to 651 across and from
            // 300 to 500 down.
            created->SetBoundRect(
                {APoint.X - w / 2, APoint.Y - h / 2, APoint.X - w / 2 + w, APoint.Y - h / 2 + h});
            created->SetWidth(w);
            created->SetHeight(h);
            created->SetInvalidContent(false);
        });
        box = created;
    });
    NewLayerDone(box);
    return box;
}

void TmainView::NewCalendarBox() {
    TSheet* sheet = FModel.Sheet();
    if (FModel.Project() == nullptr || sheet == nullptr || sheet->Pages()->Count() == 0) {
        return;
    }
    // The design is looked up, and installed if need be, before the edit begins. An empty name is
    // not refused here but inside the edit, where it raises the message.
    const QString design = CalendarDesignFile ? CalendarDesignFile() : QString();
    TCalendarBox* box = nullptr;
    FModel.Edit([&] {
        TRect area;
        // The part of the first page that lies on the sheet; any part of the page beyond the
        // sheet's edge does not count towards the new box's place.
        IntersectRect(area, sheet->BoundRect(), (*sheet->Pages())[0]->BoundRect());
        auto* created = TAlbumObject::Create<TCalendarBox>(FModel.Project());
        AddToSheet(*sheet, created, [&] {
            created->SetBoundRect(NewEmptyBoxRect(area));
            created->SetAlphaColor(sheet->AlphaColor());
            created->SetFlags(kLayerDefaultFlags);
            created->SetTheme(3);
            created->SetLanguage(UserLanguage);
            // This runs while the calendar is still outside the sheet, so a missing or unreadable
            // design leaves no empty calendar behind: AddToSheet frees the box and passes the
            // exception on.
            if (design.isEmpty() || !created->LoadFromFile(design, kCalendarID)) {
                throw Exception(QStringLiteral("No se encuentra el diseño del calendario en el catálogo."));
            }
            created->SetDate(Now());
        });
        box = created;
    });
    NewLayerDone(box);
}

// The box covers the whole sheet, from its origin to its full width and height. It does not go
// through NewLayerDone: the mask is created locked, so the user's current layer and tool are kept.
void TmainView::NewProductMaskBox() {
    TSheet* sheet = FModel.Sheet();
    if (FModel.Project() == nullptr || sheet == nullptr) {
        return;
    }
    FModel.Edit([&] {
        auto* box = TAlbumObject::Create<TProductMaskBox>(FModel.Project());
        AddToSheet(*sheet, box, [&] {
            box->SetBoundRect({0, 0, sheet->Width(), sheet->Height()});
            box->SetWidth(sheet->Width());
            box->SetHeight(sheet->Height());
            box->SetFlags(kProductMaskFlags);
        });
    });
    FViewer->Invalidate();
    SetControlsVisibility();
}

// Copies ALayer, which may belong to another sheet, onto the current sheet. The result is null for
// no layer, a locked one, or a background already on this sheet, and also when this sheet's own
// background is locked.
TLayer* TmainView::DuplicateLayer(TLayer* ALayer) {
    TSheet* sheet = FModel.Sheet();
    if (ALayer == nullptr || ALayer->Locked() || sheet == nullptr || FModel.Project() == nullptr) {
        return nullptr;
    }
    TSheet* source = ALayer->Parent();
    const bool sameSheet = source == sheet;
    if (ALayer->Background() && sameSheet) {
        return nullptr;
    }
    TLayer* copy = nullptr;
    FModel.Edit([&] {
        if (ALayer->Background()) {
            // A background from another sheet replaces this sheet's own, unless that one is locked.
            TLayerList* layers = sheet->Layers();
            // The search runs from the end of the list and stops at the first background it meets.
            // If that one is locked the edit ends here with copy still null, and nothing on the
            // sheet has changed.
            for (int i = layers->Count() - 1; i >= 0; --i) {
                TLayer* own = (*layers)[i];
                if (own->Background()) {
                    if (own->Locked()) {
                        return;
                    }
                    // The order matters: out of the list, then out of the model if it was the
                    // current layer, and freed last, so that neither is left pointing at a freed
                    // layer.
                    layers->Extract(own);
                    if (own == FModel.Layer()) {
                        FModel.SetLayer(nullptr);
                    }
                    TAlbumObject::Free(own);
                    break;
                }
            }
        }
        TLayer* created = ALayer->CreateInstance(FModel.Project());
        AddToSheet(*sheet, created, [&] {
            created->Assign(*ALayer);
            // A copy from another sheet keeps the original's position, as there is nothing beside
            // it to be hidden by.
            if (sameSheet) {
                // Zoom() is a percentage. At 254 pixels per inch 5 mm are 50 pixels; at zoom 100
                // the screen minimum is 20, so the copy moves 50, while at zoom 25 it is 20 / 0.25
                // = 80, so it moves 80. A zoom of zero leaves just the 5 mm.
                const double zoom = FViewer->Zoom() / 100;  // screen pixels per sheet pixel
                const int onScreen = zoom > 0 ? int(std::ceil(kCopyOffsetOnScreen / zoom)) : 0;
                const int offset = std::max(TenthsToPixels(kCopyOffsetTenths, PixelsPerInch()), onScreen);
                created->Offset(offset, offset);
            }
        });
        copy = created;
    });
    if (copy == nullptr) {
        return nullptr;
    }
    FLayerRotation.Forget();
    FModel.SetLayer(copy);
    FViewer->Invalidate();
    // The move tool is of use only if the copy can be moved or resized; a copy that allows neither
    // gets the selection tool.
    SetCurrentTool(copy->Movable() || copy->Resizable() ? ctMoveLayer : ctLayerSelection);
    SetControlsVisibility();
    return copy;
}

// The shared path of the commands that act on the whole selection: AProc runs for each layer, then
// the canvas and controls are refreshed once. AProc does not get a null layer, but locked layers
// are not filtered out, so a command that must spare them tests Locked() itself, as the two
// rotations do.
void TmainView::ProcessSelection(const std::function<void(TLayer* ALayer)>& AProc) {
    if (FModel.Project() == nullptr || FModel.Sheet() == nullptr) {
        return;
    }
    FModel.ProcessSelectedLayers([&](TLayer* ALayer) {
        if (ALayer != nullptr) {
            AProc(ALayer);
        }
    });
    FViewer->Invalidate();
    UpdateControls();
    SetControlsVisibility();
}

std::vector<TLayer*> TmainView::SelectedLayers() const {
    std::vector<TLayer*> selection;
    for (TLayer* layer : FViewer->MultiSelection()) {
        // An entry of the viewer's multi-selection counts only if it is in the current layer list,
        // so a layer that is not on this sheet does not reach the arranging.
        if (layer != nullptr && FModel.Layers() != nullptr && FModel.Layers()->IndexOf(layer) >= 0) {
            selection.push_back(layer);
        }
    }
    // The current layer stands in when the multi-selection is empty or none of its entries passed
    // the test. With no current layer either, the result is empty.
    if (selection.empty() && FModel.Layer() != nullptr) {
        selection.push_back(FModel.Layer());
    }
    return selection;
}

// The selection is handed over whole in one call, not layer by layer as in ProcessSelection,
// because the place each layer takes depends on the others that move with it.
void TmainView::Arrange(bool AToFront) {
    TLayerList* layers = FModel.Layers();
    if (FModel.Project() == nullptr || layers == nullptr) {
        return;
    }
    const std::vector<TLayer*> selection = SelectedLayers();
    FModel.Edit([&] { AToFront ? ArrangeToFront(*layers, selection) : ArrangeToBack(*layers, selection); });
    FViewer->Invalidate();
    SetControlsVisibility();
}

// ADelta is added to the layer's present turn; it is not a target angle. Zero returns early, so a
// wheel that has not really moved starts no edit.
void TmainView::RotateCurrentLayer(int ADelta) {
    TLayer* layer = FModel.Layer();
    if (layer == nullptr || layer->Locked() || ADelta == 0) {
        return;
    }
    FModel.Edit([&] { FLayerRotation.Rotate(*layer, ADelta); });
    FViewer->Invalidate();
    UpdateControls();
}

// AAngle is a relative turn in degrees. The commands pass 90, 180 or 270, the last being a quarter
// turn the other way.
void TmainView::DoRotateLayer(int AAngle) {
    if (AAngle == 0) {
        return;
    }
    ProcessSelection([&](TLayer* ALayer) {
        if (ALayer->Locked()) {
            return;
        }
        // FLayerRotation follows one layer, the current one, and is told to forget when that
        // changes. Other layers of the selection, and a current layer that cannot be both moved
        // and resized, are turned directly.
        if (ALayer == FModel.Layer() && ALayer->Movable() && ALayer->Resizable()) {
            FLayerRotation.Rotate(*ALayer, AAngle);
        } else {
            ALayer->Rotate(AAngle);
        }
    });
}

// What turns depends on the layer: in a photo box the photo turns inside the box, a text box
// changes its own rotation, and other layers turn as they do in DoRotateLayer.
void TmainView::DoRotateFrame(int AAngle) {
    ProcessSelection([&](TLayer* ALayer) {
        if (ALayer->Locked()) {
            return;
        }
        if (auto* box = dynamic_cast<TFrameBox*>(ALayer)) {
            // The sum is not brought back into one full turn here: a photo at 0 turned by -90 is
            // passed on as -90, so the setter has to accept angles outside 0 to 359.
            box->SetFrameRotation(box->FrameRotation() + AAngle);
        } else if (dynamic_cast<TRTFBox*>(ALayer) != nullptr) {
            ALayer->SetRotation(ALayer->Rotation() + AAngle);
        } else if (ALayer == FModel.Layer() && ALayer->Movable() && ALayer->Resizable()) {
            FLayerRotation.Rotate(*ALayer, AAngle);
        } else {
            ALayer->Rotate(AAngle);
        }
        ALayer->Update();
        ALayer->FixResizeLayer();
    });
}

void TmainView::MirrorSelection(bool AHorizontal) {
    ProcessSelection([&](TLayer* ALayer) { MirrorLayer(ALayer, AHorizontal); });
}

// Works on the current layer alone, not on the selection, and only if it is an unlocked photo box
// with a mask. The commands ask for either a turn or one mirroring, with 0 and false for the rest.
void TmainView::TransformMask(int ARotation, bool AHMirror, bool AVMirror) {
    auto* box = dynamic_cast<TFrameBox*>(FModel.Layer());
    if (box == nullptr || box->Locked() || box->Mask() == nullptr) {
        return;
    }
    FModel.Edit([&] { TransformFrameMask(*FModel.Project(), *box, ARotation, AHMirror, AVMirror); });
    FViewer->Invalidate();
    UpdateControls();
}

void TmainView::ClearMask() {
    ProcessSelection([](TLayer* ALayer) {
        if (auto* box = dynamic_cast<TFrameBox*>(ALayer)) {
            box->SetMask(nullptr);
            box->Update();
        }
    });
}

void TmainView::SetOrientation(bool ALandscape) {
    TSheet* sheet = FModel.Sheet();
    TAlbum* album = FModel.Album();
    if (sheet == nullptr || album == nullptr || sheet->Landscape() == ALandscape) {
        return;
    }
    // The cover takes index 0 of the sheet list, so with a cover the inner sheets are counted from
    // 0 after it: list index 3 becomes 2, and the cover itself becomes -1.
    const int index = FModel.SheetIndex() - (album->Cover() != nullptr ? 1 : 0);
    // The target is an absolute rotation and Rotate() takes a difference: a sheet at 90 whose
    // target is 0 is turned by -90.
    const int angle = SheetTargetRotation(sheet->Rotation(), index) - sheet->Rotation();
    if (angle == 0) {
        return;
    }
    // The layers are rendered again after the sheet has turned, within the same edit, so their
    // pictures match the new orientation.
    FModel.Edit([&] {
        sheet->Rotate(angle);
        for (int i = 0; i < sheet->Layers()->Count(); ++i) {
            (*sheet->Layers())[i]->Update();
        }
    });
    // The rotation state belongs to the sheet before its turn and is dropped first; the view, the
    // viewer and the sheet list are then renewed from the turned sheet.
    FLayerRotation.Forget();
    SetupSheetView();
    FViewer->SetSheet(sheet);
    FSheetList->FillSheetList(FModel.SheetIndex());
    UpdateControls();
    UpdateSheetControls();
    SetControlsVisibility();
}

void TmainView::DoResetLayer() {
    TSheet* sheet = FModel.Sheet();
    if (sheet == nullptr) {
        return;
    }
    const TAlphaColor colour = sheet->AlphaColor();
    ProcessSelection([colour](TLayer* ALayer) {
        if (auto* box = dynamic_cast<TFrameBox*>(ALayer)) {
            ResetFrameBox(*box, colour);
        }
    });
}

// AddBorder reports whether it added a border. When it did not, the tool stays as it was and
// nothing is redrawn.
void TmainView::BorderMnuClick() {
    TSheet* sheet = FModel.Sheet();
    TLayer* layer = FModel.Layer();
    if (sheet == nullptr || layer == nullptr) {
        return;
    }
    bool added = false;
    FModel.Edit([&] { added = AddBorder(layer, sheet->AlphaColor()); });
    if (added) {
        SetCurrentTool(ctBorder);
        FViewer->Invalidate();
        UpdateControls();
    }
}

void TmainView::SetAspectRatio(TAspectRatio ARatio) {
    ProcessSelection([ARatio](TLayer* ALayer) { ApplyAspectRatio(ALayer, ARatio); });
}

void TmainView::FitTrim() {
    ProcessSelection([](TLayer* ALayer) {
        if (auto* box = dynamic_cast<TFrameBox*>(ALayer)) {
            box->DoFitTrim();
        }
    });
}

void TmainView::ToggleTransparent() {
    auto* text = dynamic_cast<TRTFBox*>(FModel.Layer());
    if (text == nullptr) {
        return;
    }
    const bool transparent = !text->Transparent();
    FModel.Edit([&] { text->SetTransparent(transparent); });
    FViewer->Invalidate();
    UpdateControls();
}

void TmainView::ApplyPageNumberStyle(TPageNumberStyle* AStyle) {
    TSheet* sheet = FModel.Sheet();
    TAlbum* album = FModel.Album();
    if (AStyle == nullptr || album == nullptr || sheet == nullptr) {
        return;
    }
    // Nothing for the style the sheet shows already; a numbering no style names gives way to the one chosen.
    if (SheetPageNumberStyle(*sheet, {AStyle}) == AStyle) {
        return;
    }
    // The numbering is applied to the whole album, although the test above looks at the current
    // sheet. The panel remembers the style once the edit is done.
    FModel.Edit([&] { ApplyPageNumbering(*album, AStyle->Position(), AStyle->Alignment()); });
    FPanels->PageNumberStyle = AStyle;
    FViewer->Invalidate();
    UpdateSheetControls();
}

// The dial counts the opposite way to the layer's angle: value 90 gives -90, brought to 270, and a
// layer at 30 is then turned by 240. Setting the dial from code to show a layer's angle also ends
// up here; the comparison finds the angles equal and stops before an edit.
void TmainView::RotationWheelChanged(int AValue) {
    TLayer* layer = FModel.Layer();
    int angle = -AValue;
    if (angle < 0) {
        angle += 360;
    }
    if (layer != nullptr && angle != layer->Rotation()) {
        RotateCurrentLayer(angle - layer->Rotation());
    }
}

void TmainView::ActionCustomizeCoverExecute() {
    TAlbum* album = FModel.Album();
    if (album == nullptr) {
        return;
    }
    // Closes off earlier changes before the dialog can alter the cover, so that they do not fall
    // into the cover's undo point.
    FModel.SaveChanges();
    TCustomizeCoverDlg dialog(this);
    dialog.SetAlbum(album);
    if (Dialogs().Execute(dialog) != mrOk) {
        return;
    }
    // The dialog may have replaced or removed the sheet on show. It is looked up in the list and
    // dropped from the model if it is no longer there, before anything below uses it.
    TSheetList* sheets = FModel.Sheets();
    if (FModel.Sheet() != nullptr && sheets->IndexOf(FModel.Sheet()) < 0) {
        FModel.ClearSheet();
    }
    // With a cover, the view either is set up again, if the cover is already current, or moves to
    // it at list index 0. Without one, the current sheet stays, or the first sheet takes its place
    // if none is left.
    if (TSheet* cover = album->Cover()) {
        if (cover == FModel.Sheet()) {
            SetupSheetView();
        } else {
            FModel.SetSheet(cover);
            FSheetList->FillSheetList(0);
        }
    } else {
        if (FModel.Sheet() == nullptr && sheets->Count() > 0) {
            FModel.SetSheet((*sheets)[0]);
        }
        FSheetList->FillSheetList(FModel.SheetIndex());
    }
    // The new cover is one undo point.
    FModel.SaveChanges();
    UpdateControls();
    SetControlsVisibility();
}

// An id the catalogue does not hold, or no catalogue at all, leaves the product unchanged.
void TmainView::ApplyFold(int AFoldID) {
    auto* fold = CatalogueManager != nullptr ? CatalogueManager->Find<TLeafletFold>(AFoldID) : nullptr;
    if (fold != nullptr) {
        FProductOptions->ApplyFold(fold);
    }
}

// Connects the window's actions and controls to the methods above. The actions named in the table
// must exist, since they are used without a test, so renaming one means changing it here too; the
// controls and the style menu are looked up and skipped when absent.
void TmainView::CreateLayerCommands() {
    // The current layer is read when a command runs, not when it is bound. Turning the other way
    // is 270 for layers and masks but -90 for the photo, whose rotation is a sum.
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"NewCalendarBoxMnu", [this] { NewCalendarBox(); }},
        {"NewProductMaskBoxMnu", [this] { NewProductMaskBox(); }},
        {"ActionDuplicateLayer", [this] { DuplicateLayer(FModel.Layer()); }},
        {"ActionToFront", [this] { Arrange(true); }},
        {"ActionToBack", [this] { Arrange(false); }},
        {"ActionTransparent", [this] { ToggleTransparent(); }},
        {"ActionRotateLayer90ACD", [this] { DoRotateLayer(90); }},
        {"ActionRotateLayer90AC", [this] { DoRotateLayer(270); }},
        {"ActionRotateLayer180", [this] { DoRotateLayer(180); }},
        {"ActionRotateImage90ACD", [this] { DoRotateFrame(90); }},
        {"ActionRotateImage90AC", [this] { DoRotateFrame(-90); }},
        {"ActionRotateMask90ACD", [this] { TransformMask(90, false, false); }},
        {"ActionRotateMask90AC", [this] { TransformMask(270, false, false); }},
        {"ActionRotateMask180", [this] { TransformMask(180, false, false); }},
        {"ActionHMirrorMask", [this] { TransformMask(0, true, false); }},
        {"ActionVMirrorMask", [this] { TransformMask(0, false, true); }},
        {"ActionHMirrow", [this] { MirrorSelection(true); }},
        {"ActionVMirrow", [this] { MirrorSelection(false); }},
        {"ActionPortrait", [this] { SetOrientation(false); }},
        {"ActionLandscape", [this] { SetOrientation(true); }},
        {"ActionResetLayer", [this] { DoResetLayer(); }},
        {"ResetLayerMnu", [this] { DoResetLayer(); }},
        {"BorderMnu", [this] { BorderMnuClick(); }},
        {"ActionCustomizeCover", [this] { ActionCustomizeCoverExecute(); }},
    };
    for (const auto& [name, execute] : commands) {
        QAction* action = FindAction(QLatin1String(name));
        action->setEnabled(true);
        BindCommand(action, execute);
    }
    if (auto* fit = Control<QToolButton>(QStringLiteral("FitTrimButton"))) {
        BindControl(fit);
        // The button is connected directly instead of through BindCommand, so the handler reports
        // the command under the button's own name before running it.
        connect(fit, &QToolButton::clicked, this, [this, fit] {
            CommandRan(fit->objectName());
            Run([this] { FitTrim(); });
        });
    }
    if (auto* rotation = Control<QDial>(QStringLiteral("RotationWheel"))) {
        BindControl(rotation);
        // valueChanged is emitted for changes made by code as well as by the user, so
        // RotationWheelChanged has to ignore a value that matches the layer.
        connect(rotation, &QDial::valueChanged, this,
                [this](int AValue) { Run([this, AValue] { RotationWheelChanged(AValue); }); });
    }
    if (QMenu* styles = FindMenu(QStringLiteral("PageNumberAssistantMnu"))) {
        for (QAction* item : styles->actions()) {
            // The item keeps the style's id and the catalogue is searched when it is chosen. An
            // unknown id or a missing catalogue gives null, which ApplyPageNumberStyle ignores.
            const int id = item->data().toInt();
            BindCommand(item, [this, id] {
                ApplyPageNumberStyle(CatalogueManager ? CatalogueManager->Find<TPageNumberStyle>(id)
                                                      : nullptr);
            });
            item->setEnabled(true);
        }
    }
    if (auto* orientation = Control<QComboBox>(QStringLiteral("Orientation"))) {
        BindControl(orientation);
        // Index 1 is landscape and any other index portrait, so the order of the entries matters.
        // activated comes from the user's choice, not from code setting the index, so showing a
        // sheet's orientation does not turn it.
        connect(orientation, &QComboBox::activated, this,
                [this](int AIndex) { Run([this, AIndex] { SetOrientation(AIndex == 1); }); });
    }
    if (auto* styles = Control<QComboBox>(QStringLiteral("PageNumberStyle"))) {
        BindControl(styles);
        // Each entry's data must hold a TPageNumberStyle pointer stored as void*, and the style
        // must live as long as the entry. An entry without data gives null, and nothing happens.
        connect(styles, &QComboBox::activated, this, [this, styles](int AIndex) {
            Run([&] {
                ApplyPageNumberStyle(static_cast<TPageNumberStyle*>(styles->itemData(AIndex).value<void*>()));
            });
        });
    }
}

}  // namespace brv
