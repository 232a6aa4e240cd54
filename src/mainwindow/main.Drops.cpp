/*
 * Decides what may be dropped on the album canvas and carries the drop out. Drag data is first
 * reduced to a TDragItem; DragOver answers whether its kind may land at a point, and DragDrop
 * sends it to the handler for that kind, while files from the file manager can also enter through
 * ShellDrop. Changes to layers made here run inside FModel.Edit, mostly under a TBusy lock, and
 * the selection and the views are refreshed afterwards. The window supplies its part through
 * callbacks, which are tested before use, so an unset one disables its step or leads to a simpler
 * path.
 */
#include "mainwindow/main.Drops.h"

#include "album/Album.Layers.FrameBox.FrameBoxMask.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "album/FrameRender.h"
#include "album/Frames.h"
#include "catalog/EntityManager.h"
#include "catalog/Layout.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "core/Debug.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/SidePanels.h"
#include "mainwindow/Stockers.h"
#include "mainwindow/main.Model.h"
#include "openimages/Thumbnails.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/Math.h"

#include <QElapsedTimer>
#include <QUrl>

#include <algorithm>

namespace brv {

namespace {

bool IsProductOption(TCustomEntity* AItem) {
    return dynamic_cast<TProductCover*>(AItem) != nullptr || dynamic_cast<TProductColor*>(AItem) != nullptr ||
           dynamic_cast<TProductCanvasFrame*>(AItem) != nullptr ||
           dynamic_cast<TLeafletFold*>(AItem) != nullptr || dynamic_cast<TProductOption*>(AItem) != nullptr ||
           dynamic_cast<TProductPaperSize*>(AItem) != nullptr;
}

bool IsTextOrPhotoBox(TLayer* ALayer) {
    return dynamic_cast<TFrameBox*>(ALayer) != nullptr || dynamic_cast<TRTFBox*>(ALayer) != nullptr;
}

// A template without an entry for a page yields category 0. TemplatePageAt takes 0 as fitting any
// page, TemplateFitsSheet only when asked to.
int TemplateCategory(TLayout& ALayout, int AIndex) {
    return AIndex < int(ALayout.Categories().size()) ? ALayout.Categories()[size_t(AIndex)] : 0;
}

}  // namespace

// Holds the model's lock for a scope, so that early returns and exceptions release it as well. The
// locks nest: DragDrop holds one while DropLayout or FrameExchange takes another.
TBusy::TBusy(TMainModel& AModel) : FModel(AModel) {
    FModel.Lock();
}

TBusy::~TBusy() {
    FModel.UnLock();
}

// ---------------------------------------------------------------------------------------------------------
// What a drag carries

TDragItem TDragItem::Of(const QMimeData* AData) {
    // The program's own drag objects are recognised by their class before the data is searched for
    // file addresses. An entity of a kind not listed, or a drag of several layers, comes back with
    // the default kind.
    TDragItem item;
    if (AData == nullptr) {
        return item;
    }
    if (auto* entity = qobject_cast<const TDragEntityObject*>(AData)) {
        item.Entity = entity->FEntity;
        item.Photo = entity->FFrame;
        TCustomEntity* e = entity->FEntity;
        // A photo decides the kind before the entity is looked at, so a drag that carries both is
        // a photo drag.
        if (item.Photo != nullptr) {
            item.Kind = dkPhoto;
        } else if (IsProductOption(e)) {
            item.Kind = dkProductOption;
        } else if (dynamic_cast<TLayout*>(e) != nullptr) {
            item.Kind = dkLayout;
        } else if (dynamic_cast<TBackground*>(e) != nullptr) {
            item.Kind = dkBackground;
        } else if (dynamic_cast<TFrameMask*>(e) != nullptr) {
            item.Kind = dkFrameMask;
        } else if (dynamic_cast<TClipArt*>(e) != nullptr) {
            item.Kind = dkClipArt;
        } else if (dynamic_cast<TMap*>(e) != nullptr) {
            item.Kind = dkMap;
        } else if (dynamic_cast<TNode*>(e) != nullptr) {
            item.Kind = dkNode;
        }
        return item;
    }
    if (auto* layer = qobject_cast<const TSingleLayerDrag*>(AData)) {
        item.Layer = layer->Layer;
        item.Kind = layer->Layer != nullptr ? dkLayer : dkNone;
        return item;
    }
    if (qobject_cast<const TMultiSelectedLayerDrag*>(AData) != nullptr) {
        return item;
    }
    if (AData->hasUrls()) {
        // Addresses that are not local files are left out; a drag with nothing else becomes
        // dkNone.
        for (const QUrl& url : AData->urls()) {
            if (url.isLocalFile()) {
                item.Files << url.toLocalFile();
            }
        }
        item.Kind = item.Files.isEmpty() ? dkNone : dkFiles;
    }
    return item;
}

// A selection goes before the current layer, and even a selection of one makes the drag object for
// several layers. The result is a new object that the caller has to take over, or null when there
// is nothing to drag.
QMimeData* CreateLayerDrag(TLayer* ACurrent, const std::vector<TLayer*>& ASelection) {
    WriteLog(QStringLiteral("Tmainfrm.AlbumViewerStartDrag()"), 0);
    if (ASelection.empty()) {
        if (ACurrent == nullptr) {
            return nullptr;
        }
        auto* drag = new TSingleLayerDrag();
        // The layer travels as a pointer in the object, and TDragItem::Of reads it from there and
        // not from the data set under the mime type. The layer therefore has to outlive the drag.
        drag->Layer = ACurrent;
        drag->setData(TSingleLayerDrag::MimeType(), QByteArray());
        return drag;
    }
    auto* drag = new TMultiSelectedLayerDrag();
    drag->Layer = ASelection;
    drag->Count = int(ASelection.size());
    drag->setData(TMultiSelectedLayerDrag::MimeType(), QByteArray());
    return drag;
}

// ---------------------------------------------------------------------------------------------------------
// Templates and the side bars' filter

TPage* TemplatePageAt(TSheet& ASheet, TLayout& ALayout, const TPoint& APoint) {
    const int category = TemplateCategory(ALayout, 0);
    TPageList* pages = ASheet.Pages();
    for (int i = 0; pages != nullptr && i < pages->Count(); ++i) {
        TPage* page = pages->Get(i);
        // Point and category must both fit the same page; the first such page in list order is
        // returned, otherwise null.
        if (page->BoundRect().Contains(APoint) && (category == 0 || page->Category() == category)) {
            return page;
        }
    }
    return nullptr;
}

// Compares template and sheet page by page, after the page counts are found equal. With AWildcard
// a category of 0 fits any page: template categories 0 and 5 fit pages of 3 and 5 with it, but not
// without it, since 0 then has to equal 3.
bool TemplateFitsSheet(TSheet& ASheet, TLayout& ALayout, bool AWildcard) {
    TPageList* pages = ASheet.Pages();
    const int count = ALayout.NumberOfPages();
    if (pages == nullptr || pages->Count() != count) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const int category = TemplateCategory(ALayout, i);
        if (!(AWildcard && category == 0) && pages->Get(i)->Category() != category) {
            return false;
        }
    }
    return true;
}

// Tells whether the side bars should show an item. Product options need a product with an active,
// enabled code that offers them, so without a product they are hidden. Templates are measured
// against the current sheet, and pass when there is none. Items of other kinds pass.
bool CheckStockerItem(TMainModel& AModel, TProduct* AProduct, TCustomEntity* AItem) {
    auto offered = [&](const std::function<bool(TLocalProductCode&)>& AMatch) {
        if (AProduct == nullptr) {
            return false;
        }
        for (TLocalProductCode* code : AProduct->LocalProductCodes()) {
            if (code != nullptr && code->Active() && code->IsEnabled() && AMatch(*code)) {
                return true;
            }
        }
        return false;
    };
    if (auto* cover = dynamic_cast<TProductCover*>(AItem)) {
        return offered([&](TLocalProductCode& c) { return c.Cover() == cover->ID(); });
    }
    if (auto* color = dynamic_cast<TProductColor*>(AItem)) {
        return offered([&](TLocalProductCode& c) { return c.Color() == color->ID(); });
    }
    if (auto* frame = dynamic_cast<TProductCanvasFrame*>(AItem)) {
        return offered([&](TLocalProductCode& c) { return c.CanvasFrame() == frame->ID(); });
    }
    if (auto* fold = dynamic_cast<TLeafletFold*>(AItem)) {
        return offered([&](TLocalProductCode& c) { return c.Fold() == fold->ID(); });
    }
    if (auto* option = dynamic_cast<TProductOption*>(AItem)) {
        return offered([&](TLocalProductCode& c) { return c.OptionA() == option->ID(); });
    }
    if (auto* paper = dynamic_cast<TProductPaperSize*>(AItem)) {
        // The paper size is compared as an object, the other options by their ID.
        return offered([&](TLocalProductCode& c) { return c.PaperSize() == paper; });
    }
    if (auto* layout = dynamic_cast<TLayout*>(AItem)) {
        TSheet* sheet = AModel.Sheet();
        if (sheet == nullptr) {
            return true;
        }
        if (layout->NumberOfPages() == 1) {
            const int category = TemplateCategory(*layout, 0);
            if (category == 0) {
                return true;
            }
            for (TPage* page : *sheet->Pages()) {
                if (page->Category() == category) {
                    return true;
                }
            }
            return false;
        }
        // No wildcard here, while DragOver and DropLayout allow it: a template of several pages
        // with a category 0 can be hidden in the side bar and still be accepted as a drop.
        return TemplateFitsSheet(*sheet, *layout, false);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// The drop rules

TCanvasDrops::TCanvasDrops(TMainModel& AModel) : FModel(AModel) {
    // The default installer, which can be replaced from outside. Layout, map and mask drops treat
    // an empty Install as a failed installation.
    Install = [](TFileResource* AFile, int ALevel) { return InstallFileResource(AFile, ALevel); };
}

// Turns tenths of a millimetre into sheet pixels, with 254 tenths to the inch. 50 tenths at 300
// pixels per inch give 59.06, rounded to 59; without an album resolution the result equals the
// input.
int TCanvasDrops::Millimetres(int ATenths) const {
    const int ppi = FModel.Album() != nullptr && FModel.Album()->PixelsPerInch() > 0
                        ? FModel.Album()->PixelsPerInch()
                        : 254;
    return int(Round(double(ppi) * ATenths / 254.0));
}

bool TCanvasDrops::ActiveAreaAt(const TPoint& ASheetPoint) {
    return FModel.Sheet() != nullptr &&
           !FModel.Sheet()->GetActiveArea(ASheetPoint.X, ASheetPoint.Y).IsEmpty();
}

// The test that needs no position: there must be a project and a sheet, and kinds that the window
// carries out through a callback are refused while that callback is unset.
bool TCanvasDrops::Takes(const TDragItem& AItem) const {
    if (FModel.Project() == nullptr || FModel.Sheet() == nullptr) {
        return false;
    }
    switch (AItem.Kind) {
        case TDragItem::dkProductOption:
            return bool(ApplyProductOption);
        case TDragItem::dkBackground:
            return bool(ApplyBackground);
        case TDragItem::dkNode:
            // The cast relies on TDragItem::Of, which gives this kind only to a TNode.
            return bool(TransformProject) &&
                   static_cast<TNamedEntity*>(AItem.Entity)->Name() == QStringLiteral("Transform");
        case TDragItem::dkClipArt:
            return bool(NewImageBoxFromFile);
        case TDragItem::dkLayer:
            return dynamic_cast<TFrameBox*>(AItem.Layer) != nullptr;
        case TDragItem::dkLayout:
        case TDragItem::dkPhoto:
        case TDragItem::dkFrameMask:
        case TDragItem::dkMap:
        case TDragItem::dkFiles:
            return true;
        case TDragItem::dkNone:
            break;
    }
    return false;
}

// Answers for the exact spot once Takes has agreed. DragDrop does not ask here again, so the
// handlers repeat the checks that protect locked layers.
bool TCanvasDrops::DragOver(const TDragItem& AItem, int x, int y) {
    if (!Takes(AItem)) {
        return false;
    }
    TSheet* sheet = FModel.Sheet();
    // Without the callbacks the client point serves as the sheet point and no layer is found under
    // it.
    const TPoint point = ClientToSheet ? ClientToSheet(x, y) : TPoint(x, y);
    TLayer* target = LayerAt ? LayerAt(x, y) : nullptr;
    switch (AItem.Kind) {
        case TDragItem::dkProductOption:
        case TDragItem::dkNode:
            return true;
        case TDragItem::dkLayout: {
            auto* layout = static_cast<TLayout*>(AItem.Entity);
            const bool fits = layout->NumberOfPages() == 1 ? TemplatePageAt(*sheet, *layout, point) != nullptr
                                                           : TemplateFitsSheet(*sheet, *layout, true);
            return fits && ActiveAreaAt(point);
        }
        case TDragItem::dkPhoto:
            // An empty spot is accepted because PhotoDrop can make a new box there or offer a
            // choice. Over a picture box the drop is refused when it is the logo placeholder.
            return target == nullptr || (!target->Locked() && IsTextOrPhotoBox(target)) ||
                   (!target->Locked() && dynamic_cast<TImageBox*>(target) != nullptr &&
                    target->Name() != QStringLiteral("%LOGO%"));
        case TDragItem::dkBackground: {
            TLayer* background = sheet->GetBackground();
            // Only a sheet whose background reaches into the bleed takes a dropped background, and
            // only if the present one is absent or unlocked.
            return (sheet->Flags() & sfBleedBackground) != 0 && (background == nullptr || !background->Locked());
        }
        case TDragItem::dkFrameMask:
            return dynamic_cast<TFrameBox*>(target) != nullptr && !target->Locked();
        case TDragItem::dkLayer:
            return target != nullptr && !target->Locked() && IsTextOrPhotoBox(target);
        case TDragItem::dkClipArt:
        case TDragItem::dkMap:
            return ActiveAreaAt(point);
        case TDragItem::dkFiles:
            return true;
        case TDragItem::dkNone:
            break;
    }
    return false;
}

void TCanvasDrops::DragDrop(const TDragItem& AItem, int x, int y, bool ACtrl) {
    WriteLog(QStringLiteral("Tmainfrm.AlbumViewerDragDrop()"), 0);
    if (FModel.Project() == nullptr || FModel.Sheet() == nullptr) {
        return;
    }
    // Saves what was changed before the drop, so that it is not mixed with the changes the drop
    // makes.
    FModel.SaveChanges();
    const TPoint point = ClientToSheet ? ClientToSheet(x, y) : TPoint(x, y);
    switch (AItem.Kind) {
        case TDragItem::dkLayout: {
            TBusy busy(FModel);
            DropLayout(point, static_cast<TLayout*>(AItem.Entity), true);
            break;
        }
        case TDragItem::dkPhoto:
            PhotoDrop(x, y, AItem.Photo->FileName(), AItem.Photo->Rotation(), ACtrl);
            break;
        case TDragItem::dkProductOption:
            if (ApplyProductOption) {
                ApplyProductOption(AItem.Entity);
            }
            break;
        case TDragItem::dkClipArt:
            if (NewImageBoxFromFile) {
                if (TFileResource* file = static_cast<TClipArt*>(AItem.Entity)->FileResource()) {
                    NewImageBoxFromFile(file->FileName(), point);
                }
            }
            break;
        case TDragItem::dkFrameMask: {
            TLayer* target = LayerAt ? LayerAt(x, y) : nullptr;
            if (auto* box = dynamic_cast<TFrameBox*>(target); box != nullptr && !box->Locked()) {
                MaskDrop(box, static_cast<TFrameMask*>(AItem.Entity));
            }
            break;
        }
        case TDragItem::dkBackground:
            if (ApplyBackground) {
                ApplyBackground(static_cast<TBackground*>(AItem.Entity));
            }
            break;
        case TDragItem::dkMap:
            MapDrop(x, y, static_cast<TMap*>(AItem.Entity), ACtrl);
            break;
        case TDragItem::dkNode: {
            auto* node = static_cast<TNode*>(AItem.Entity);
            if (node->Name() == QStringLiteral("Transform") && TransformProject) {
                TransformProject(node->ReadAttributeInteger(QStringLiteral("Product"), 0));
            }
            break;
        }
        case TDragItem::dkLayer: {
            // The layer exchange: a photo box dropped on another photo box (or a text box made one).
            TLayer* dragged = AItem.Layer;
            // This return, like the one for a layer dropped on itself, also skips the refresh of
            // the controls at the end; a target that does not fit breaks out of the switch and
            // still gets it.
            if (dragged == nullptr || dragged->Locked()) {
                return;
            }
            TLayer* target = LayerAt ? LayerAt(x, y) : nullptr;
            auto* draggedBox = dynamic_cast<TFrameBox*>(dragged);
            if (draggedBox == nullptr || !IsTextOrPhotoBox(target) || target->Locked()) {
                break;
            }
            if (target == dragged) {
                return;
            }
            // A text box made a photo box and the exchange that follows are one undo point.
            TBusy busy(FModel);
            FModel.Edit([&] {
                if (auto* text = dynamic_cast<TRTFBox*>(target)) {
                    // The conversion can yield null, which clears the selection and leaves only
                    // the lambda, not DragDrop. On success the new photo box replaces the text box
                    // as the target of the exchange.
                    TFrameBox* converted = BoxFor(text);
                    FModel.SetLayer(converted);
                    if (converted == nullptr) {
                        return;
                    }
                    target = converted;
                }
                // A dragged box with invalid content is not exchanged, but a text box converted
                // just before stays a photo box.
                if (!dragged->InvalidContent()) {
                    FrameExchange(draggedBox, static_cast<TFrameBox*>(target));
                }
            });
            break;
        }
        case TDragItem::dkFiles:
            ShellDrop(AItem.Files, x, y, true, false, ACtrl);
            break;
        case TDragItem::dkNone:
            break;
    }
    if (SetControlsVisibility) {
        SetControlsVisibility();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Photos, maps and masks

void TCanvasDrops::LoadFailed(const QString& AFileName) {
    if (ShowMessage) {
        ShowMessage(Format(LoadFailedText, {AFileName}));
    }
}

bool TCanvasDrops::LoadIntoBox(TFrameBox* ABox, const QString& AFileName) {
    // The box keeps its photo unless the new one loads: a file that cannot be read changes nothing.
    if (ABox->LoadFromFile(AFileName)) {
        return true;
    }
    LoadFailed(AFileName);
    return false;
}

// Tests a file before a text box is converted for it; otherwise an unreadable file would cost the
// user the text. A failure is logged and reported, and the exception goes no further.
bool TCanvasDrops::Readable(const QString& AFileName) {
    try {
        CheckPictureFile(AFileName);
        return true;
    } catch (const std::exception&) {
        WriteLogException();
    }
    LoadFailed(AFileName);
    return false;
}

// Null means either that the layer is neither a text nor a photo box, or that the text box was not
// converted, so callers have to test the result.
TFrameBox* TCanvasDrops::BoxFor(TLayer* ALayer) {
    if (auto* text = dynamic_cast<TRTFBox*>(ALayer)) {
        return ConvertTextBoxToPhotoBox ? ConvertTextBoxToPhotoBox(text) : nullptr;
    }
    return dynamic_cast<TFrameBox*>(ALayer);
}

// Picks the target in this order: a new box with Ctrl or on an empty spot of a sheet without bleed
// background, a choice for the user on an empty spot of a sheet with one, then the layer under the
// pointer. A locked layer ends the drop, and a background layer goes to the background callback if
// that is set.
void TCanvasDrops::PhotoDrop(int x, int y, const QString& AFileName, int ARotation, bool ACtrl) {
    QElapsedTimer all;
    all.start();
    qint64 laps[4] = {0, 0, 0, 0};
    TSheet* sheet = FModel.Sheet();
    TLayer* layer = LayerAt ? LayerAt(x, y) : nullptr;
    const bool bleedBackground = (sheet->Flags() & sfBleedBackground) != 0;
    if (ACtrl || (layer == nullptr && !bleedBackground)) {
        NewBox(ClientToSheet ? ClientToSheet(x, y) : TPoint(x, y), AFileName, ARotation);
        return;
    }
    if (layer == nullptr) {
        if (OfferImagesPopUp) {
            OfferImagesPopUp(x, y, AFileName, ARotation);
        } else {
            NewBox(ClientToSheet ? ClientToSheet(x, y) : TPoint(x, y), AFileName, ARotation);
        }
        return;
    }
    if (layer->Locked()) {
        return;
    }
    const bool text = dynamic_cast<TRTFBox*>(layer) != nullptr;
    if (text && !Readable(AFileName)) {
        return;
    }
    if (layer->Background() && !text && SetImageBackgroundFile) {
        SetImageBackgroundFile(AFileName, ARotation);
    } else if (text || dynamic_cast<TFrameBox*>(layer) != nullptr) {
        TBusy busy(FModel);
        TFrameBox* box = nullptr;
        bool loaded = false;
        // A text box made a photo box and the photo loaded into it are one undo point.
        FModel.Edit([&] {
            // The box is kept outside the lambda because a return inside ends only the edit.
            // Afterwards a null box means there was no conversion, while a box with loaded false
            // means the file failed and the old photo stayed.
            box = BoxFor(layer);
            if (box == nullptr) {
                return;
            }
            QElapsedTimer lap;
            lap.start();
            loaded = LoadIntoBox(box, AFileName);
            if (!loaded) {
                return;
            }
            // Trim, rotation and enhancement belong to the previous photo and are reset only after
            // the new one has loaded, so that a failed load leaves the box as it was.
            box->SetTrim(TRect());
            box->SetFrameRotation(ARotation);
            box->SetRequestImageEnhancement(0);
            if (box == FModel.Layer()) {
                InvalidateFrameRender();
            }
            // The first lap covers loading and the resets, the second the call to Frame, the third
            // the Update. The fourth is not set and shows 0.
            laps[0] = lap.restart();
            box->Frame();
            laps[1] = lap.restart();
            box->Update();
            laps[2] = lap.restart();
        });
        if (box == nullptr) {
            return;  // the user kept the text box
        }
        if (loaded) {
            FModel.SetLayer(box);
            if (RepaintPhotos) {
                RepaintPhotos();
            }
        }
    }
    if (UpdateControls) {
        UpdateControls();
    }
    if (SetControlsVisibility) {
        SetControlsVisibility();
    }
    if (DebugLevel.load() == 0 && ShowTimes) {
        ShowTimes(QStringLiteral("Lap=%1 Lap1=%2 Lap2=%3 Lap3=%4 Lap4=%5")
                      .arg(all.elapsed())
                      .arg(laps[0])
                      .arg(laps[1])
                      .arg(laps[2])
                      .arg(laps[3]));
    }
}

void TCanvasDrops::MapDrop(int x, int y, TMap* AMap, bool ACtrl) {
    TFileResource* file = AMap != nullptr ? AMap->FileResource() : nullptr;
    // The map's file must be installed before its name is used; from there on the map is handled
    // as an unrotated photo.
    if (file == nullptr || !Install || !Install(file, 0)) {
        return;
    }
    PhotoDrop(x, y, file->FileName(), 0, ACtrl);
}

// Installs the mask's file, then assigns it in one edit. Nothing happens when the box, the file or
// the installer is missing.
void TCanvasDrops::MaskDrop(TFrameBox* ABox, TFrameMask* AMask) {
    TFileResource* file = AMask != nullptr ? AMask->FileResource() : nullptr;
    if (ABox == nullptr || file == nullptr || !Install || !Install(file, 0)) {
        return;
    }
    TBusy busy(FModel);
    FModel.Edit([&] {
        if (!ABox->AssignMask(file->FileName())) {
            return;
        }
        // A mask with the lowest flag bit set does not go together with a shadow, so the shadow is
        // taken off in the same edit.
        if (ABox->Mask() != nullptr && (ABox->Mask()->Flags() & 1) != 0) {
            ABox->SetShadow(nullptr);
        }
    });
    // A box that is already selected only needs its render dropped and the controls refreshed;
    // another box is selected instead.
    if (ABox == FModel.Layer()) {
        InvalidateFrameRender();
        if (SetControlsVisibility) {
            SetControlsVisibility();
        }
    } else {
        FModel.SetLayer(ABox);
    }
}

void TCanvasDrops::FrameExchange(TFrameBox* ADragged, TFrameBox* ATarget) {
    TBusy busy(FModel);
    // When called from DragDrop this edit lies within another one, which makes it part of the same
    // undo point as a text box conversion.
    FModel.Edit([&] { ADragged->ExchangeFrame(ATarget); });
    // The selection follows the dragged photo, which now sits in the target box.
    FModel.SetLayer(ATarget);
    if (UpdateControls) {
        UpdateControls();
    }
    if (RepaintPhotos) {
        RepaintPhotos();
    }
}

void TCanvasDrops::NewBox(const TPoint& ASheetPoint, const QString& AFileName, int ARotation) {
    if (NewFrameBoxFromFile) {
        NewFrameBoxFromFile(ASheetPoint, AFileName, ARotation);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Files from the file manager

void TCanvasDrops::ShellDrop(const QStringList& AFiles, int x, int y, bool AOnCanvas, bool AOnPhotos,
                             bool ACtrl) {
    WriteLog(QStringLiteral("TmainView.WMDropFiles() Files=%1").arg(AFiles.size()), 0);
    // Only a single file can stand for a template, and only if exactly one template uses it. With
    // none or several the file goes on and is treated as a photo.
    if (AFiles.size() == 1 && AOnCanvas && CatalogueManager != nullptr) {
        // A template file of the catalogue applies its template.
        if (TFileResource* file = LocateFileResource(AFiles.front())) {
            const std::vector<TLayout*> layouts =
                CatalogueManager->List<TLayout>(QStringLiteral("FileResource=?"), {file->ID()});
            if (layouts.size() == 1) {
                DropLayout(ClientToSheet ? ClientToSheet(x, y) : TPoint(x, y), layouts.front(), true);
                return;
            }
        }
    }
    // Files that are not readable pictures are only logged; the rest of the drop goes on with the
    // others.
    QStringList rejected;
    const QStringList pictures = ReadablePhotoFiles(AFiles, rejected);
    if (!rejected.isEmpty()) {
        WriteLog(QStringLiteral("TmainView.WMDropFiles() left out: ") + rejected.join(QStringLiteral("; ")),
                 0);
    }
    if (pictures.isEmpty()) {
        return;
    }
    if (AOnCanvas) {
        FilesOntoCanvas(pictures, x, y, ACtrl);
    } else if (AOnPhotos && AddPhotoFiles) {
        AddPhotoFiles(pictures);
    }
}

void TCanvasDrops::FilesOntoCanvas(const QStringList& AFiles, int x, int y, bool ACtrl) {
    TSheet* sheet = FModel.Sheet();
    if (sheet == nullptr || AFiles.isEmpty()) {
        return;
    }
    TPoint point = ClientToSheet ? ClientToSheet(x, y) : TPoint(x, y);
    // The files join the photo list first, whatever then happens on the canvas, so they are there
    // even if the layer is locked or the user declines.
    if (AddPhotoFiles) {
        AddPhotoFiles(AFiles);
    }
    if (AFiles.size() == 1) {
        const QString& file = AFiles.front();
        TLayer* layer = LayerAt ? LayerAt(x, y) : nullptr;
        const bool bleedBackground = (sheet->Flags() & sfBleedBackground) != 0;
        // The last condition covers a sheet with a bleed background but no popup to offer the
        // choice; the check below can then call OfferImagesPopUp without testing it.
        if (ACtrl || (layer == nullptr && !bleedBackground) || (layer == nullptr && !OfferImagesPopUp)) {
            NewBox(point, file, 0);
            return;
        }
        if (layer == nullptr) {
            OfferImagesPopUp(x, y, file, 0);
            return;
        }
        // Picture boxes are not accepted here, and a photo box that forms the background is loaded
        // directly, without the background callback that PhotoDrop uses.
        if (layer->Locked() || !IsTextOrPhotoBox(layer)) {
            return;
        }
        if (dynamic_cast<TRTFBox*>(layer) != nullptr && !Readable(file)) {
            return;
        }
        TBusy busy(FModel);
        TFrameBox* box = nullptr;
        FModel.Edit([&] {
            box = BoxFor(layer);
            if (box == nullptr) {
                return;
            }
            if (box == FModel.Layer()) {
                InvalidateFrameRender();
            }
            // Has to be read before loading, since afterwards the box has a photo in either case.
            const bool hadPhoto = box->Frame() != nullptr;
            if (!LoadIntoBox(box, file)) {
                return;
            }
            // A box without a photo gives up its mask for the dropped one.
            if (!hadPhoto && box->Mask() != nullptr) {
                box->SetMask(nullptr);
            }
            box->Update();
        });
        if (box == nullptr) {
            return;
        }
        // Also reached when the file failed to load: the box is then selected with its old photo.
        if (box == FModel.Layer()) {
            if (SetControlsVisibility) {
                SetControlsVisibility();
            }
        } else {
            FModel.SetLayer(box);
        }
        if (RepaintPhotos) {
            RepaintPhotos();
        }
        return;
    }
    // Several files: new boxes 5 mm apart down to the right, the point kept within the trim box; the whole
    // batch is one undo point.
    const int step = Millimetres(50);
    const TRect trim = sheet->TrimBox();
    QStringList failed;
    FModel.Edit([&] {
        for (const QString& file : AFiles) {
            try {
                NewBox(point, file, 0);
            } catch (const Exception&) {
                failed << file;
            }
            // The point moves on after a failed file too. With a step of 50 and the trim edge at
            // 2000, a point at 1980 goes to 2000 and stays there, so later boxes share that
            // coordinate.
            point.X = std::min(point.X + step, trim.Right);
            point.Y = std::min(point.Y + step, trim.Bottom);
        }
    });
    if (!failed.isEmpty() && ShowMessage) {
        ShowMessage(Format(LoadFailedText, {failed.join(QStringLiteral(", "))}));
    }
}

}  // namespace brv
