// A layout template dropped onto the current sheet: the page or pages it fits take its boxes, re-fitted to
// them; the layers there make room and their photos, pictures and background move into the new boxes.
#include "album/Album.Layers.BarcodeBox.h"
#include "album/Album.Layers.BrushBox.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "album/Layout.ReScaler.h"
#include "catalog/Layout.h"
#include "core/Debug.h"
#include "mainwindow/main.Drops.h"
#include "mainwindow/main.Model.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"

#include <algorithm>

namespace brv {

namespace {

bool SameName(const QString& A, const QString& B) {
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

// Of the template's boxes named "%PRODUCTMASK%" the first with a picture stays; the others go.
void CleanProductMasks(TLLayerList& ALayers) {
    bool kept = false;
    for (int i = 0; i < ALayers.Count(); ++i) {
        TLLayer* box = ALayers.Get(i);
        if (box == nullptr || !SameName(box->Name(), QStringLiteral("%PRODUCTMASK%"))) {
            continue;
        }
        if (!kept && !box->Empty()) {
            kept = true;
            continue;
        }
        // The entry becomes null instead of being cut out of the list here; the loop over the
        // template's boxes in DropLayout skips null entries.
        ALayers.Put(i, nullptr);
    }
}

// The layers of the drop: the sheet, the layers taken off the drop area (to be reused or freed), the old
// background and the one product-mask or canvas-frame placeholder that stays.
struct TDropState {
    TMainModel& Model;
    TSheet& Sheet;
    // Layers in this list are off the sheet but not yet freed. Each one leaves it through Remove,
    // either when a new box has taken its content or in the last loop of the drop.
    std::vector<TLayer*> Extracted;
    TLayer* OldBackground = nullptr;
    TLayer* Spared = nullptr;

    // Takes ALayer off the sheet (or the extracted list) and frees it.
    void Remove(TLayer* ALayer) {
        if (ALayer == nullptr) {
            return;
        }
        // The model's selection and the state's own pointers are cleared before the layer is
        // freed, so that none of them is left pointing at it. Null is accepted, which lets callers
        // pass the result of a search straight in.
        if (ALayer == Model.Layer()) {
            Model.SetLayer(nullptr);
        }
        if (ALayer == OldBackground) {
            OldBackground = nullptr;
        }
        if (ALayer == Spared) {
            Spared = nullptr;
        }
        std::erase(Extracted, ALayer);
        if (Sheet.Layers()->IndexOf(ALayer) >= 0) {
            Sheet.Layers()->Extract(ALayer);
        }
        TAlbumObject::Free(ALayer);
    }

    // Returns the first extracted layer of type T that matches, in the order the layers had on the
    // sheet, or null. It does not take the layer out of the list: the caller removes it once its
    // content is used, and the next search then finds the next one.
    template <class T>
    T* FindExtracted(const std::function<bool(T*)>& AMatch) {
        for (TLayer* layer : Extracted) {
            if (auto* found = dynamic_cast<T*>(layer); found != nullptr && AMatch(found)) {
                return found;
            }
        }
        return nullptr;
    }
};

}  // namespace

// Works in three stages: choose the pages and reject a template that does not fit, bring sheet and
// template to one orientation and re-fit a copy, then exchange the layers in one edit. The early
// returns of the first stage leave the function before a layer is touched and so skip the refresh
// at the end.
void TCanvasDrops::DropLayout(const TPoint& ASheetPoint, TLayout* ALayout, bool AInstall) {
    TSheet* sheet = FModel.Sheet();
    TCustomAlbumStorage* store = FModel.Project();
    TAlbum* album = FModel.Album();
    if (ALayout == nullptr || sheet == nullptr || store == nullptr || album == nullptr) {
        return;
    }
    WriteLog(Format(QStringLiteral("TmainFrm.DropLayout(x=%d,y=%d,Layout=%s) >>>"),
                    {ASheetPoint.X, ASheetPoint.Y, ALayout->Name()}),
             0);
    // A template with a file resource must have it installed first. A missing Install callback
    // counts as a failure, and the drop ends with the sheet unchanged.
    if (AInstall) {
        if (TFileResource* file = ALayout->GetFileResource();
            file != nullptr && (!Install || !Install(file, -1))) {
            return;
        }
    }
    FModel.SaveChanges();
    bool dropped = false;
    {
        TBusy busy(FModel);
        // Rotating, re-fitting and cleaning the masks change the template, so they are done on a
        // copy and not on ALayout, which belongs to the caller.
        TLayout copy;
        copy.AssignLayout(*ALayout);
        if (copy.Rotation() != 0 && copy.Rotation() != 90) {
            throw Exception(Format(QStringLiteral("Invalid rotation value %d at Layout %s"),
                                   {copy.Rotation(), ALayout->FileName()}));
        }
        // The pages the template goes onto.
        TPage* single = nullptr;
        // A one-page template goes onto the page under the drop point. One with more pages takes
        // the whole sheet wherever it is dropped, but has to match it in page count and categories
        // and, unless it rotates by itself, in rotation too.
        if (copy.NumberOfPages() == 1) {
            single = TemplatePageAt(*sheet, copy, ASheetPoint);
            if (single == nullptr) {
                return;
            }
        } else if (!TemplateFitsSheet(*sheet, copy, true) ||
                   (!copy.AutoRotate() && sheet->Rotation() != copy.Rotation())) {
            return;
        }
        // Sheet and template to the same orientation.
        if (copy.AutoRotate()) {
            // Turns the template to the sheet, where sheet rotations 180 degrees apart count as
            // the same. The added 360 keeps the angle from going negative: a sheet at 0 and a
            // template at 90 give -90, which becomes 270.
            copy.Rotate(((sheet->Rotation() % 180 - copy.Rotation()) % 360 + 360) % 360);
        } else {
            // Here the sheet turns to the template instead. In an album fixed at two pages the
            // sheet with index 1 is turned to 270 where the template says 90.
            int wanted = copy.Rotation();
            if (wanted == 90 && album->NumberOfPages() == 2 &&
                album->NumberOfPagesMin() == album->NumberOfPagesMax() && album->NumberOfPagesMul() == 0 &&
                FModel.SheetIndex() == 1) {
                wanted = 270;
            }
            wanted = (wanted % 360 + 360) % 360;
            if (sheet->Rotation() != wanted) {
                sheet->Rotate(wanted - sheet->Rotation());
            }
        }
        // The boxes and page bounds are read only now, because the sheet may just have been
        // rotated; values read earlier could belong to the old orientation.
        const TRect media = sheet->MediaBox();
        const TRect bleed = sheet->BleedBox();
        const TRect trim = sheet->TrimBox();
        // When set, the background is held to the trim box; otherwise it reaches to the bleed box.
        // The same choice is given to the rescaler and used again for the bounds of the new
        // background layer.
        const bool trimBackground = (sheet->Flags() & sfBleedBackground) == 0 && trim != media;
        std::vector<TRect> targets;
        if (single != nullptr) {
            targets.push_back(single->BoundRect());
        } else {
            for (TPage* page : *sheet->Pages()) {
                targets.push_back(page->BoundRect());
            }
        }
        {
            TLayoutReScaler rescaler(&copy);
            // An album without a resolution is taken at 254 pixels per inch, which makes one pixel
            // a tenth of a millimetre.
            rescaler.SetPixelsPerInch(album->PixelsPerInch() > 0 ? album->PixelsPerInch() : 254);
            rescaler.SetRotation(sheet->Rotation());
            rescaler.SetMediaBox(media);
            rescaler.SetBleedBox(bleed);
            rescaler.SetTrimBox(trim);
            rescaler.SetTrimBackground(trimBackground);
            rescaler.Resize(targets);
        }
        CleanProductMasks(copy.Layers());
        TRect area;
        for (const TRect& r : targets) {
            UnionRect(area, area, r);
        }

        FModel.Edit([&] {
            TDropState state{FModel, *sheet, {}, sheet->GetBackground(), nullptr};
            // Make room: the layers over the drop area leave the sheet, the old background and one
            // product-mask or canvas-frame placeholder stay.
            WriteLog(QStringLiteral("Delete Layers from page"), 0);
            TLayerList* layers = sheet->Layers();
            // The layers are gathered first and extracted in a second loop, since taking one out
            // while counting through the list would shift the indices and skip its neighbour. The
            // placeholder is spared wherever it lies on the sheet; a second one is treated like
            // other layers.
            for (int i = 0; i < layers->Count(); ++i) {
                TLayer* layer = layers->Get(i);
                if (layer == state.OldBackground) {
                    continue;
                }
                if (state.Spared == nullptr && (SameName(layer->Name(), QStringLiteral("%PRODUCTMASK%")) ||
                                                SameName(layer->Name(), QStringLiteral("%CANVASFRAME%")))) {
                    state.Spared = layer;
                    continue;
                }
                if (layer->BoundRect().IntersectsWith(area)) {
                    state.Extracted.push_back(layer);
                }
            }
            for (TLayer* layer : state.Extracted) {
                if (layer == FModel.Layer()) {
                    FModel.SetLayer(nullptr);
                }
                layers->Extract(layer);
            }
            WriteLog(Format(QStringLiteral("%d Layers extracted from page."), {int(state.Extracted.size())}),
                     0);

            // Remove also clears OldBackground, so under an opaque template the search for an old
            // background photo further down finds nothing; only a transparent template can take
            // that photo over.
            if (!copy.Transparent()) {
                sheet->SetAlphaColor(copy.AlphaColor());
                state.Remove(state.OldBackground);
            }

            for (int i = 0; i < copy.Layers().Count(); ++i) {
                TLLayer* source = copy.Layers().Get(i);
                if (source == nullptr) {
                    continue;
                }
                // These tell the end of the loop and the catch block how far the box got: whether
                // a layer exists, whether the sheet's list holds it yet, and whether it keeps the
                // template's own content and so needs no Update.
                TLayer* created = nullptr;
                bool added = false;
                bool keepAsIs = false;
                auto add = [&] {
                    layers->Add(created);
                    added = true;
                };
                try {
                    if (source->Background()) {
                        if (dynamic_cast<TLFrameBox*>(source) != nullptr) {
                            created = TAlbumObject::Create<TFrameBox>(store);
                        } else if (dynamic_cast<TLImageBox*>(source) != nullptr) {
                            created = TAlbumObject::Create<TImageBox>(store);
                        } else {
                            // A background of another kind is left out, and the sheet's old
                            // background stays.
                            continue;
                        }
                        created->Assign(*source);
                        created->SetBoundRect(trimBackground ? trim : bleed);
                        created->SetMovable(false);
                        created->SetResizable(false);
                        created->SetAlphaColor(sheet->AlphaColor());
                        // A locked background, or one that brings valid content of its own, is
                        // kept as the template has it. Otherwise a photo box takes the photo of
                        // the old background, provided that one is unlocked, valid and not empty.
                        if (created->Locked() || (!created->InvalidContent() && !created->Empty())) {
                            keepAsIs = true;
                        } else if (auto* box = dynamic_cast<TFrameBox*>(created)) {
                            auto* old = dynamic_cast<TFrameBox*>(state.OldBackground);
                            if (old != nullptr && !old->Locked() && !old->InvalidContent() && !old->Empty()) {
                                box->AssignFrame(old);
                            }
                        }
                        add();
                        // Must come after AssignFrame above, which still reads from the old
                        // background.
                        state.Remove(state.OldBackground);
                    } else if (dynamic_cast<TLImageBox*>(source) != nullptr) {
                        auto* image = TAlbumObject::Create<TImageBox>(store);
                        created = image;
                        image->Assign(*source);
                        add();
                        const QString name = image->Name();
                        if (SameName(name, QStringLiteral("%PRODUCTMASK%"))) {
                            // The template's own product mask takes the place of the placeholder
                            // spared earlier, be it a product mask or a canvas frame.
                            state.Remove(state.Spared);
                        } else if (image->IsNamed()) {
                            // A named picture box looks for its namesake among the extracted
                            // layers, ignoring case. It takes the old picture only when its own
                            // content is invalid, but the namesake is removed in both cases.
                            TImageBox* found = state.FindExtracted<TImageBox>([&](TImageBox* AOld) {
                                return !AOld->InvalidContent() && !AOld->Empty() &&
                                       SameName(AOld->Name(), name);
                            });
                            if (found != nullptr && image->InvalidContent()) {
                                image->AssignImage(found);
                            }
                            if (image->Empty() && SameName(name, QStringLiteral("%LOGO%"))) {
                                album->SetDealerLogo(image);
                            }
                            if (state.OldBackground != nullptr &&
                                SameName(state.OldBackground->Name(), name)) {
                                state.Remove(state.OldBackground);
                            }
                            state.Remove(found);
                        }
                    } else if (dynamic_cast<TLFrameBox*>(source) != nullptr) {
                        auto* box = TAlbumObject::Create<TFrameBox>(store);
                        created = box;
                        box->Assign(*source);
                        // A box in the template's general alpha colour follows the sheet's colour;
                        // one with a colour of its own keeps it.
                        if (copy.AlphaColor() == source->AlphaColor()) {
                            box->SetAlphaColor(sheet->AlphaColor());
                        }
                        if (box->Locked() || !box->InvalidContent()) {
                            keepAsIs = true;
                        } else {
                            // The photos of the page move into the new boxes in list order; a placeholder
                            // box takes only the photo of its namesake.
                            const bool named = box->IsNamed();
                            const QString name = box->Name();
                            // Names are compared with case here, unlike in SameName. With old
                            // photos A, B and C and two empty unnamed boxes, the first box takes A
                            // and the second B, because each source is removed once used; C is
                            // freed with the leftovers.
                            TFrameBox* found = state.FindExtracted<TFrameBox>([&](TFrameBox* AOld) {
                                return (named ? AOld->Name() == name : !AOld->IsNamed()) && !AOld->Locked() &&
                                       !AOld->InvalidContent() && !AOld->Empty() && AOld->Movable() &&
                                       AOld->Selectable() && AOld->Resizable();
                            });
                            if (found != nullptr) {
                                box->AssignFrame(found);
                                state.Remove(found);
                            }
                        }
                        add();
                    } else if (dynamic_cast<TLRTFBox*>(source) != nullptr) {
                        auto* text = TAlbumObject::Create<TRTFBox>(store);
                        created = text;
                        text->Assign(*source);
                        if (copy.AlphaColor() == source->AlphaColor()) {
                            text->SetAlphaColor(sheet->AlphaColor());
                        }
                        // Text is not carried over: each new text box removes one old text box
                        // with valid content, if there is one.
                        state.Remove(state.FindExtracted<TRTFBox>(
                            [](TRTFBox* AOld) { return !AOld->InvalidContent(); }));
                        add();
                    } else if (dynamic_cast<TLBarCodeBox*>(source) != nullptr) {
                        created = TAlbumObject::Create<TBarCodeBox>(store);
                        created->Assign(*source);
                        add();
                    } else if (dynamic_cast<TLBrushBox*>(source) != nullptr) {
                        created = TAlbumObject::Create<TBrushBox>(store);
                        created->Assign(*source);
                        add();
                    }
                } catch (...) {
                    // What was made so far stays on the sheet.
                    if (created != nullptr && !added) {
                        layers->Add(created);
                        if (source->Background()) {
                            state.Remove(state.OldBackground);
                        }
                    }
                    throw;
                }
                // Boxes of a kind not handled above leave created null and are passed over.
                if (created != nullptr && !keepAsIs && created->Modified()) {
                    created->Update();
                }
            }
            WriteLog(Format(QStringLiteral("Free %d layers"), {int(state.Extracted.size())}), 0);
            // Remove erases the layer from Extracted, so taking the last one each time empties the
            // list and ends the loop.
            while (!state.Extracted.empty()) {
                state.Remove(state.Extracted.back());
            }
        });
        dropped = true;
    }
    if (!dropped) {
        return;
    }
    // This follows the end of the block that holds the TBusy, so the lock taken in this method is
    // released before the changes are saved and the views are set up again.
    FModel.SaveChanges();
    if (SetupSheetView) {
        SetupSheetView();
    }
    if (RepaintPhotos) {
        RepaintPhotos();
    }
    WriteLog(QStringLiteral("TmainFrm.DropLayout() <<<"), 0);
}

}  // namespace brv
