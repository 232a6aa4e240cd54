#include "layoutmotor/Assistant.Motor.V1.h"

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Layout.Layers.h"
#include "catalog/Layout.h"
#include "catalog/Products.Covers.h"
#include "core/StorageLock.h"
#include "rtl/Math.h"

#include <algorithm>

namespace brv {

namespace {

// The products whose first sheet the motor leaves as the template has it.
bool KeepsFirstSheet(int AProductID) {
    return AProductID == 2 || AProductID == 44;
}

}  // namespace

TAssistantv1::TAssistantv1()
    : FCovers(std::make_unique<TCoverRepository>()), FLayouts(std::make_unique<TLayoutRepository>()) {
    FLayouts->SetRandomSource(&FRandom);
}

TAssistantv1::~TAssistantv1() {
    // The run uses the repositories: it ends before they go.
    StopAndWait();
}

void TAssistantv1::Read(const pugi::xml_node& ANode) {
    TCustomAssistant::Read(ANode);
    FCovers->Read(ANode.child("Covers"));
    FLayouts->Read(ANode.child("Layouts"));
}

void TAssistantv1::Execute() {
    FPlaced = 0;
    FPhotosOfRun = static_cast<int>(FFrames.size());
    FFixedNumberOfFrames = FNumberOfFrames - FFixNumberOfFrames;
    FFixedNumberOfPages = FNumberOfPages - FFixNumberOfPages;

    NewAlbum(ProductTemplateFileName());
    if (FProductCover != nullptr) {
        {
            // The album's cover sheet for the chosen cover (nothing changes when it has it already).
            TStorageLock lock(*FStorage);
            FAlbum->SetCover(FProductCover);
        }
        SetCoverLayout();
        TStorageLock lock(*FStorage);
        FAlbum->SetCoverID(FProductCover->ID());
    } else {
        RemoveCover();
    }
    {
        TStorageLock lock(*FStorage);
        FAlbum->SetDealerLogo();
        if (FNumberOfPages != 0) {
            SetAlbumNumberOfPages(FNumberOfPages);
        }
    }

    const int count = FAlbum->Sheets()->Count();
    const bool skipFirst = FAlbum->CoverID() != 0 || KeepsFirstSheet(FAlbum->ID());
    for (int i = 0; i < count; ++i) {
        CheckTerminated();
        if (i == 0 && skipFirst) {
            continue;
        }
        bool usedUp = false;
        {
            TStorageLock lock(*FStorage);
            InitSheet(FAlbum->Sheets()->Get(i));
        }
        usedUp = !FillSheet();
        FreeResources();
        if (usedUp && FNumberOfPages == 0) {
            break;
        }
    }

    CheckEveryFramePlaced(FPhotosOfRun);
    TStorageLock lock(*FStorage);
    SettleNumberOfPages();
    FStorage->Save(true);
    FStorage->FreeResources();
}

void TAssistantv1::RemoveCover() {
    TStorageLock lock(*FStorage);
    if (TSheet* cover = FAlbum->Cover()) {
        FAlbum->Sheets()->Extract(cover);
        TAlbumObject::Free(cover);
    }
    FAlbum->SetCoverID(0);
    FAlbum->SetBackSize(0);
}

void TAssistantv1::SetCoverLayout() {
    TStorageLock lock(*FStorage);
    TSheet* cover = FAlbum->Cover();
    if (cover == nullptr) {
        return;
    }
    FSheet = cover;
    FLayers = cover->Layers();
    TCoverRepositoryItem* item = FCovers->Locate(FCoverLayout);
    if (item == nullptr) {
        return;
    }
    try {
        FLayers->Clear();
        TLayout& layout = *item->Layout();
        // The template is laid on the sheet from the left; what lies right of its middle moves along with
        // the sheet's extra width (the spine), what spans the middle by half of it.
        const int middle = layout.Width() / 2;
        const int extra = FSheet->Width() - layout.Width();
        TLLayerList& source = layout.Layers();
        for (int i = 0; i < source.Count(); ++i) {
            TLLayer& templateLayer = *source.Get(i);
            TLayer* layer = CreateLayerFromTemplate(templateLayer);
            if (layer == nullptr) {
                continue;
            }
            if (templateLayer.Left() > middle) {
                layer->Offset(extra, 0);
            } else if (templateLayer.Right() > middle) {
                layer->Offset(extra / 2, 0);
            }
            FSheet->FixResizedLayer(layer);
            FillCoverLayer(layer, false);
        }
        FreeResources();
    } catch (...) {
        item->FreeResources();
        throw;
    }
    item->FreeResources();
}

void TAssistantv1::InitSheet(TSheet* ASheet) {
    FSheet = ASheet;
    FLayers = ASheet->Layers();
    FLayouts->Reset();
    // The first template offered is taken: no rule weighs it against the photos.
    if (TLayoutRepositoryItem* item = FLayouts->RequestCategory(ASheet->Pages()->GetCategories())) {
        AssignLayout(*item->Layout());
        NoteAppliedLayout(item->Name());
        item->FreeResources();
    }
}

bool TAssistantv1::FillSheet() {
    TLayerList* layers = FSheet->Layers();
    const int count = layers->Count();
    for (int i = 0; i < count; ++i) {
        auto* box = dynamic_cast<TFrameBox*>(layers->Get(i));
        // Every unlocked photo box takes a photo, also one with a picture or a placeholder name.
        if (box == nullptr || box->Locked() || box->Background()) {
            continue;
        }
        if (FFrames.empty()) {
            return false;
        }
        CheckTerminated();
        const auto chosen = ChooseFrame(box->Width() >= box->Height());
        const std::unique_ptr<TCustomFrame> photo = std::move(*chosen);
        FFrames.erase(chosen);
        DoOnImage(photo->FileName(), ++FPlaced, FPhotosOfRun);
        TStorageLock lock(*FStorage);
        // A photo the box cannot read is used up all the same; the box keeps its state.
        if (box->LoadFromFile(photo->FileName())) {
            box->SetInvalidContent(false);
        }
        box->SetFrameRotation(photo->Rotation());
        box->SetBorder(MulDiv(FBorder, FPixelsPerInch, 254));
        box->SetAlphaColor(FBorderColor);
        if (FFrames.empty()) {
            return false;
        }
    }
    return true;
}

}  // namespace brv
