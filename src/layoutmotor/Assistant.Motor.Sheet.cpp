// The operations of TCustomAssistant on the current sheet FSheet: laying it out from a layout template,
// album layers from template layers, fitting and clearing layers, and the page under a layer.
//
// Locks: CreateLayerFromTemplate takes the store's lock itself; AssignLayout, FixLayer, ClearUnlockedLayers
// and PageOfLayer rely on the calling motor (motors "v2", "OneOne" and the calendar motors hold the lock
// while they lay out a sheet). Everything runs on the motor's thread.
#include "layoutmotor/Assistant.Motor.h"

#include "album/Album.Layers.BarcodeBox.h"
#include "album/Album.Layers.BrushBox.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Layout.ReScaler.h"
#include "catalog/Layout.Layers.h"
#include "catalog/Layout.h"
#include "dunmarro/maindefs.h"
#include "core/StorageLock.h"

#include <QElapsedTimer>

namespace brv {

namespace {

// Layers of the product that a layout never replaces unless it brings a layer of the same name; their
// names are compared with case.
bool SetAside(TLayer& ALayer) {
    const QString name = ALayer.Name();
    return name == QLatin1String("%PRODUCTMASK%") || name == QLatin1String("%ENVELOPENUMBER%") ||
           name == QLatin1String("%LOCALPRODUCTCODE%");
}

// Whether the template's pages suit the sheet: equal page counts with each template category 0 or the
// sheet page's own, or a one-page template for a two-page sheet whose pages both have the template's
// category (0 matching only 0 there). AMirrored tells which of the two.
bool PagesFit(TLayout& ALayout, TPageList& APages, bool& AMirrored) {
    const std::vector<int>& categories = ALayout.Categories();
    const int count = static_cast<int>(ALayout.Pages().size());
    AMirrored = false;
    if (count == APages.Count()) {
        for (int i = 0; i < count; ++i) {
            const int category = i < static_cast<int>(categories.size()) ? categories[i] : 0;
            if (category != 0 && category != APages.Get(i)->Category()) {
                return false;
            }
        }
        return true;
    }
    if (count == 1 && APages.Count() == 2) {
        const int category = categories.empty() ? 0 : categories[0];
        AMirrored = APages.Get(0)->Category() == category && APages.Get(1)->Category() == category;
        return AMirrored;
    }
    return false;
}

}  // namespace

bool TCustomAssistant::SheetHasArea(TPageList& APages) {
    bool area = APages.Count() > 0;
    for (int i = 0; i < APages.Count() && area; ++i) {
        area = !APages.Get(i)->BoundRect().IsEmpty();
    }
    return area;
}

void TCustomAssistant::AssignLayout(TLayout& ALayout) {
    const QString fileName = ALayout.FileName();
    WriteLog(QStringLiteral("TCustomAssistant.AssignLayout(ALayout=%1)").arg(fileName), 0);
    QElapsedTimer lap;
    lap.start();
    struct TLapLine {
        const QString& FileName;
        QElapsedTimer& Lap;
        ~TLapLine() {
            WriteLog(QStringLiteral("TCustomAssistant.AssignLayout(ALayout=%1) <<< Lap=%2")
                         .arg(FileName)
                         .arg(Lap.elapsed()),
                     0);
        }
    } lapLine{fileName, lap};

    // A copy, so that the repository's template serves the next sheets unchanged.
    TLayout layout;
    layout.Assign(&ALayout);

    if (layout.AutoRotate() && FSheet->Rotation() != layout.Rotation()) {
        return;
    }
    // The pages are tested before the sheet is turned for the template, so that a template that does not
    // suit the sheet leaves it as it was (turning keeps the pages' order and categories).
    TPageList* pages = FSheet->Pages();
    bool mirrored = false;
    // A sheet with a page of no area has nowhere to scale a template to: it keeps its layers.
    if (pages == nullptr || !SheetHasArea(*pages) || !PagesFit(layout, *pages, mirrored)) {
        return;
    }
    if (!layout.AutoRotate() && FSheet->Rotation() != layout.Rotation()) {
        FSheet->Rotate(layout.Rotation() - FSheet->Rotation());
    }
    TRect target;
    if (mirrored) {
        target = pages->Get(0)->BoundRect();
    } else {
        for (int i = 0; i < pages->Count(); ++i) {
            UnionRect(target, target, pages->Get(i)->BoundRect());
        }
    }

    TLayoutReScaler rescaler(&layout);
    rescaler.SetPixelsPerInch(FPixelsPerInch);
    rescaler.SetRotation(FSheet->Rotation());
    rescaler.SetBleedBox(FSheet->BleedBox());
    rescaler.SetMediaBox(FSheet->MediaBox());
    rescaler.SetTrimBox(FSheet->TrimBox());
    rescaler.Resize(target);

    // The sheet's layers go, except the product's set-aside ones.
    TLayerList* sheetLayers = FSheet->Layers();
    std::vector<TLayer*> setAside;
    for (int i = 0; i < sheetLayers->Count(); ++i) {
        TLayer* layer = sheetLayers->Get(i);
        if (layer == nullptr) {
            continue;
        }
        sheetLayers->Put(i, nullptr);
        if (SetAside(*layer)) {
            setAside.push_back(layer);
        } else {
            TAlbumObject::Free(layer);
        }
    }
    sheetLayers->Pack();

    if (!layout.Transparent()) {
        FSheet->SetAlphaColor(layout.AlphaColor());
    }
    const int sheetWidth = FSheet->Width();
    TLLayerList& templateLayers = layout.Layers();
    for (int i = 0; i < templateLayers.Count(); ++i) {
        TLLayer& source = *templateLayers.Get(i);
        for (auto it = setAside.begin(); it != setAside.end(); ++it) {
            if ((*it)->Name().compare(source.Name(), Qt::CaseInsensitive) == 0) {
                TAlbumObject::Free(*it);
                setAside.erase(it);
                break;
            }
        }
        const auto create = [&]() {
            TLayer* layer = CreateLayerFromTemplate(source);
            if (layer != nullptr && source.AlphaColor() == layout.AlphaColor()) {
                layer->SetAlphaColor(FSheet->AlphaColor());
            }
            return layer;
        };
        TLayer* layer = create();
        if (layer == nullptr) {
            continue;
        }
        if (layer->Background()) {
            layer->SetBoundRect((FSheet->Flags() & sfBleedBackground) != 0 ? FSheet->BleedBox()
                                                                           : FSheet->TrimBox());
            FixLayer(layer);
            layer->SetMovable(false);
            layer->SetResizable(false);
        } else if (mirrored) {
            FixLayer(layer);
            const TRect first = layer->BoundRect();
            TLayer* copy = create();
            if (copy != nullptr) {
                TRect r = copy->BoundRect();
                r.Left = sheetWidth - first.Right;
                r.Right = sheetWidth - first.Left;
                copy->SetBoundRect(r);
                layer = copy;
            }
        }
        FixLayer(layer);
    }
    for (TLayer* layer : setAside) {
        sheetLayers->Add(layer);
    }
}

TLayer* TCustomAssistant::CreateLayerFromTemplate(TLLayer& ALayer) {
    TStorageLock lock(*FStorage);
    TLayer* result = nullptr;
    if (dynamic_cast<TLImageBox*>(&ALayer) != nullptr) {
        result = TAlbumObject::Create<TImageBox>(FStorage);
    } else if (dynamic_cast<TLFrameBox*>(&ALayer) != nullptr) {
        result = TAlbumObject::Create<TFrameBox>(FStorage);
    } else if (dynamic_cast<TLRTFBox*>(&ALayer) != nullptr) {
        result = TAlbumObject::Create<TRTFBox>(FStorage);
    } else if (dynamic_cast<TLBarCodeBox*>(&ALayer) != nullptr) {
        result = TAlbumObject::Create<TBarCodeBox>(FStorage);
    } else if (dynamic_cast<TLBrushBox*>(&ALayer) != nullptr) {
        result = TAlbumObject::Create<TBrushBox>(FStorage);
    } else {
        return nullptr;
    }
    result->Assign(ALayer);
    result->FixResizeLayer();
    FLayers->Add(result);
    return result;
}

void TCustomAssistant::FixLayer(TLayer* ALayer) {
    if (ALayer->Locked() || dynamic_cast<TRTFBox*>(ALayer) != nullptr ||
        dynamic_cast<TBarCodeBox*>(ALayer) != nullptr) {
        return;
    }
    FSheet->FixResizedLayer(ALayer);
}

void TCustomAssistant::ClearUnlockedLayers() {
    TLayerList* layers = FSheet->Layers();
    // The list is packed also when freeing a layer raises, so that no freed layer stays in it.
    try {
        for (int i = 0; i < layers->Count(); ++i) {
            TLayer* layer = layers->Get(i);
            if (layer != nullptr && !layer->Locked()) {
                layers->Put(i, nullptr);
                TAlbumObject::Free(layer);
            }
        }
    } catch (...) {
        layers->Pack();
        throw;
    }
    layers->Pack();
}

TPage* TCustomAssistant::PageOfLayer(TLayer* ALayer) {
    TPageList* pages = FSheet->Pages();
    if (pages == nullptr) {
        return nullptr;
    }
    const TPoint center = ALayer->GetCenter();
    for (int i = 0; i < pages->Count(); ++i) {
        TPage* page = pages->Get(i);
        if (page != nullptr && page->BoundRect().Contains(center)) {
            return page;
        }
    }
    return nullptr;
}

}  // namespace brv
