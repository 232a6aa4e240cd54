/*
 * Lays out a whole album in one run, sheet after sheet. Execute creates the album, imports the
 * photos, sends each sheet to FillPrintSheet or FillSheet, and then settles the page count, the
 * cover and the final save. The steps share FSheet and FLayers (the sheet in hand), FFrames (the
 * photos still to place, which shrinks as they are taken) and FCurrent (the progress that the
 * template rules compare with the plan). The store's lock is taken for short stretches and
 * released before the photo and sheet notices.
 */
#include "layoutmotor/Assistant.Motor.OneOne.h"

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Entities.h"
#include "catalog/Layout.Layers.h"
#include "catalog/Layout.h"
#include "catalog/Products.PaperSizes.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "dunmarro/maindefs.h"
#include "core/StorageLock.h"
#include "rtl/Math.h"
#include "rtl/StringList.h"

#include <QElapsedTimer>

#include <algorithm>

namespace brv {

namespace {

// Prints products: one photo per sheet at the paper size.
constexpr int kPrintsProduct = 0x40;
// The flags of a photo box made for a page (InvalidContent, Selectable, Movable, Resizable, Visible) and
// of the photo box of a print (InvalidContent, Selectable, Visible, Background).
constexpr TLayerFlags kPageBoxFlags = 61;
constexpr TLayerFlags kPrintBoxFlags = 101;
// The share (percent) by which a fitted box may miss its rectangle and still take it whole.
constexpr int kFitThreshold = 5;

// The photo boxes of a template: all of them, whatever their state, by orientation of their own size.
struct TTemplateBoxes {
    // Equals Landscape plus Portrait, since each photo box falls in exactly one of the two.
    int Count = 0;
    int Landscape = 0;
    int Portrait = 0;
};

TTemplateBoxes TemplateBoxes(TLayout& ALayout) {
    TTemplateBoxes result;
    TLLayerList& layers = ALayout.Layers();
    for (int i = 0; i < layers.Count(); ++i) {
        TLLayer* layer = layers.Get(i);
        if (dynamic_cast<TLFrameBox*>(layer) == nullptr) {
            continue;
        }
        ++result.Count;
        // A square box counts as landscape, the same rule by which FillSheet asks ChooseFrame for
        // a photo.
        if (layer->Width() >= layer->Height()) {
            ++result.Landscape;
        } else {
            ++result.Portrait;
        }
    }
    return result;
}

// A one-page template on a two-page sheet is placed twice.
int Copies(TLayout& ALayout, int APage) {
    return ALayout.Pages().size() == 1 && APage == 2 ? 2 : 1;
}

}  // namespace

TAssistantOneOne::TAssistantOneOne()
    : FCovers(std::make_unique<TCoverRepository>()),
      FLayouts(std::make_unique<TLayoutRepository>()),
      FBackgrounds(std::make_unique<TBackgroundRepository>()),
      FMasks(std::make_unique<TMaskRepository>()) {
    // Both repositories draw from the motor's own generator, so the run's seed governs their
    // choices.
    FLayouts->SetRandomSource(&FRandom);
    FBackgrounds->SetRandomSource(&FRandom);
}

TAssistantOneOne::~TAssistantOneOne() {
    // The run uses the repositories: it ends before they go.
    StopAndWait();
}

void TAssistantOneOne::Read(const pugi::xml_node& ANode) {
    TCustomAssistant::Read(ANode);
    // For an element the style lacks, pugixml's child() gives an empty node and no error, so the
    // repository's Read is called all the same.
    FCovers->Read(ANode.child("Covers"));
    FLayouts->Read(ANode.child("Layouts"));
    FBackgrounds->Read(ANode.child("Backgrounds"));
    FMasks->Read(ANode.child("Masks"));
}

// ---------------------------------------------------------------------------------------------------------
// Run

void TAssistantOneOne::Execute() {
    QElapsedTimer lap;
    lap.start();
    FCurrent = {};
    // The template rules aim at these two totals. With 100 photos planned and 4 of them fixed, for
    // example, the listed sheets are measured against 96.
    FFixedNumberOfFrames = FNumberOfFrames - FFixNumberOfFrames;
    FFixedNumberOfPages = FNumberOfPages - FFixNumberOfPages;
    FPlaced = 0;
    FPhotosOfRun = static_cast<int>(FFrames.size());
    // With the type still at -1 and a single background in the style, that background is settled
    // here once for the whole run.
    if (FBackgroundType == -1 && FBackgrounds->Count() == 1) {
        FBackgroundType = 4;
        FBackgroundFile = FBackgrounds->Get(0)->FileName;
    }

    NewAlbum(ProductTemplateFileName());
    {
        TStorageLock lock(*FStorage);
        FStorage->Save();
        FAlbum->SetRequestImageEnhancement(FRequestImageEnhancement);
    }
    ImportFrames();
    int count = 0;
    {
        TStorageLock lock(*FStorage);
        // The cover is made last, for the final page count.
        FAlbum->SetCover(nullptr);
        if (FNumberOfPages != 0) {
            SetAlbumNumberOfPages(FNumberOfPages);
        }
        // Read after the page count is set, so the loop below covers the sheets the album has from
        // then on.
        count = FAlbum->Sheets()->Count();
    }

    const bool prints = (FProduct->Flags() & kPrintsProduct) != 0;
    for (int i = 0; i < count; ++i) {
        CheckTerminated();
        {
            TStorageLock lock(*FStorage);
            FSheet = FAlbum->Sheets()->Get(i);
            FLayers = FSheet->Layers();
            TPageList* pages = FSheet->Pages();
            // A non-empty FPages restricts the run to the page numbers in it, but only for sheets
            // of one page; a sheet with two pages is laid out whatever the list holds. A skipped
            // sheet adds nothing to FCurrent.
            if (FPages->Count() > 0 && pages->Count() == 1 &&
                FPages->IndexOf(QString::number(pages->Get(0)->Number())) < 0) {
                continue;
            }
        }
        if (prints) {
            FillPrintSheet();
        } else {
            FillSheet();
        }
        {
            TStorageLock lock(*FStorage);
            // Counted only after the sheet is filled. While its template is being chosen,
            // FCurrent.Pages must cover the earlier sheets alone, because CheckValidLayoutExR2
            // adds this sheet's pages itself.
            for (TPage* page : *FSheet->Pages()) {
                FCurrent.Pages += PageCounted(*page) ? 1 : 0;
            }
            for (TLayer* layer : *FSheet->Layers()) {
                if (layer->Modified()) {
                    layer->Update();
                }
            }
            FSheet->RefreshThumbnail();
        }
        // The handler draws the finished sheet; it may take the store's lock.
        NotitySheet(FSheet);
        FreeResources();
        // Ends the run at the first finished sheet that leaves no photo. Three photos on a prints
        // product of ten sheets stop after the third, so FillPrintSheet is not called with an
        // empty list for the fourth.
        if (FFrames.empty()) {
            break;
        }
    }

    {
        TStorageLock lock(*FStorage);
        // Has to come before SetCoverLayout, which needs the settled count.
        SettleNumberOfPages();
    }
    CheckEveryFramePlaced(FPhotosOfRun);
    SetCoverLayout();
    TStorageLock lock(*FStorage);
    FStorage->Save(true);
    FStorage->FreeResources();
    WriteLog(QStringLiteral("TAssistantOneOne.Execute() <<< Lap=%1").arg(lap.elapsed()), 0);
}

// ---------------------------------------------------------------------------------------------------------
// Layout of a sheet

bool TAssistantOneOne::SheetListed() {
    // The categories of all the sheet's pages are looked up as one text. An unlisted sheet is
    // judged more loosely on its number of boxes, but more strictly on the photos, where only the
    // very next ones count.
    return FCategory->IndexOf(FSheet->Pages()->GetCategories()) >= 0;
}

void TAssistantOneOne::InitSheet() {
    FLayers = FSheet->Layers();
    const QString categories = FSheet->Pages()->GetCategories();
    FLayouts->Reset();
    // The repository offers each template once per sheet, so the search ends once all were turned down.
    TLayoutRepositoryItem* item = nullptr;
    while ((item = FLayouts->RequestCategory(categories)) != nullptr) {
        // When Check() is false the template is taken without looking at its boxes or at the
        // photos left.
        if (!item->Check() || CheckValidLayout(*item->Layout())) {
            break;
        }
        FLayouts->Release(item);
    }
    if (item != nullptr) {
        AssignLayout(*item->Layout());
        NoteAppliedLayout(item->Name());
        item->FreeResources();
    } else {
        ClearUnlockedLayers();
    }
    // Done after the layers are settled, whether a template was found or not.
    if ((FSheet->Flags() & sfBleedBackground) != 0) {
        SetBackground();
    }
}

bool TAssistantOneOne::CheckValidLayout(TLayout& ALayout) {
    const int pages = FSheet->Pages()->Count();
    // A one-page sheet takes only one-page templates.
    if (ALayout.Pages().size() != 1 && pages == 1) {
        return false;
    }
    // A one-page template with 3 boxes counts as 6 on a two-page sheet, while a two-page template
    // with 3 boxes counts as 3.
    const int boxes = TemplateBoxes(ALayout).Count * Copies(ALayout, pages);
    return CheckValidLayoutExR2(boxes, pages) && CheckValidLayoutExR3(ALayout, pages);
}

int TAssistantOneOne::ExpectedFrames(int APages) const {
    // A proportional share: with 96 photos planned on 24 pages, 6 pages should hold 24.
    return MulDiv(FFixedNumberOfFrames, APages, FFixedNumberOfPages);
}

// Keeps the running total close to the plan. Take 96 photos on 24 pages, FRatioMin 1, FRatioMax 6,
// and 16 photos on 4 pages already done. A two-page sheet brings the pages to 6, with 20 photos
// expected at page 5 and 28 at page 7. Four boxes give 20 and are refused as too few; five give
// 21, more than FRatioMax short of 28, and are refused too. Six to eleven pass, and twelve reach
// 28 and are too many.
bool TAssistantOneOne::CheckValidLayoutExR2(int AValue, int APage) {
    if (AValue == 0) {
        return false;
    }
    if (!SheetListed()) {
        return true;
    }
    const int frames = FCurrent.Frames + AValue;
    const int pages = FCurrent.Pages + APage;
    // The sheet that completes the planned pages must meet the photo total exactly: with 92 of 96
    // placed, only a template with 4 boxes passes.
    if (pages == FFixedNumberOfPages) {
        return frames == FFixedNumberOfFrames;
    }
    // A template with FRatioMax boxes per page or more is not refused for having too few. In the
    // same way, the test for too many applies only above FRatioMin per page.
    const bool belowMost = FRatioMax * APage > AValue;
    if (belowMost && frames <= ExpectedFrames(pages - 1)) {
        return false;
    }
    if (AValue > FRatioMin * APage && frames >= ExpectedFrames(pages + 1)) {
        return false;
    }
    if (belowMost && ExpectedFrames(pages + 1) > frames + FRatioMax) {
        return false;
    }
    return true;
}

// Walks the waiting photos and crosses off one box of the matching orientation for each. For 2
// landscape boxes and 1 portrait box with photos waiting as portrait, portrait, landscape,
// landscape, an unlisted sheet sees only the first three and refuses; a listed one reaches the
// fourth and accepts.
bool TAssistantOneOne::CheckValidLayoutExR3(TLayout& ALayout, int APage) {
    const bool listed = SheetListed();
    TTemplateBoxes boxes = TemplateBoxes(ALayout);
    const int copies = Copies(ALayout, APage);
    const int count = boxes.Count * copies;
    int landscape = boxes.Landscape * copies;
    int portrait = boxes.Portrait * copies;
    // Near the end of the list this can turn down every tested template, and FillSheet then falls
    // back on one box per page if no fillable box remains.
    if (count > static_cast<int>(FFrames.size())) {
        return false;
    }
    // A listed sheet may look further ahead for the photos of its boxes: up to count + 11 photos.
    for (size_t j = 0; j < FFrames.size(); ++j) {
        const int index = static_cast<int>(j);
        if ((!listed && index >= count) || (listed && index > count + 10)) {
            break;
        }
        if (FFrames[j]->Landscape()) {
            --landscape;
        } else {
            --portrait;
        }
        // Surplus photos of one orientation drive its counter below zero, hence the comparison
        // with <= 0.
        if (landscape <= 0 && portrait <= 0) {
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// Photos

bool TAssistantOneOne::IsFillableFrameBox(TLayer* ALayer) {
    auto* box = dynamic_cast<TFrameBox*>(ALayer);
    if (box == nullptr || box->Locked() || !(box->Empty() || box->InvalidContent())) {
        return false;
    }
    const QString name = box->Name();
    // An unnamed box is not looked up; like a box whose name matches no catalogue file, it stays
    // fillable.
    TFileResource* file = name.isEmpty() ? nullptr : LocateFileResource(name);
    return file == nullptr || !file->InstallNeeded();
}

std::unique_ptr<TCustomAssistant::TCustomFrame> TAssistantOneOne::TakeFrame(
    std::vector<std::unique_ptr<TCustomFrame>>::iterator AFrame) {
    // The import has given every photo its picture before any sheet is filled.
    if ((*AFrame)->Bitmap == nullptr) {
        throw Exception(QStringLiteral("La foto %1 no se ha importado").arg((*AFrame)->FileName()));
    }
    // The caller becomes the photo's only owner. The erase shortens FFrames and invalidates
    // AFrame, so the iterator must not be used again.
    std::unique_ptr<TCustomFrame> result = std::move(*AFrame);
    FFrames.erase(AFrame);
    return result;
}

void TAssistantOneOne::FitIntoPage(TLayer& ALayer, TPage& APage, const TCustomFrame& APhoto) {
    TRect area = APage.BoundRect();
    const TRect margins = APage.Margins();
    area.Left += margins.Left;
    area.Top += margins.Top;
    area.Right -= margins.Right;
    area.Bottom -= margins.Bottom;
    int width = APhoto.Width();
    int height = APhoto.Height();
    // A quarter turn swaps the sides: a photo of 4000 x 3000 rotated by 90 is fitted as 3000 x
    // 4000.
    if (APhoto.Rotation() % 180 == 90) {
        std::swap(width, height);
    }
    ALayer.Fit(area, width, height, kFitThreshold);
}

void TAssistantOneOne::FillSheet() {
    {
        TStorageLock lock(*FStorage);
        InitSheet();
        bool fillable = false;
        for (TLayer* layer : *FLayers) {
            fillable = fillable || IsFillableFrameBox(layer);
        }
        if (!fillable) {
            // A box of its own for each page, as long as there are photos for them.
            TPageList* pages = FSheet->Pages();
            // The photos are only looked at here for their proportions; they leave the list in the
            // loop below.
            for (int j = 0; j < pages->Count() && j < static_cast<int>(FFrames.size()); ++j) {
                TPage* page = pages->Get(j);
                auto* box = TAlbumObject::Create<TFrameBox>(FStorage);
                box->SetBoundRect(page->BoundRect());
                // FBorder is in tenths of a millimetre, 254 to the inch: 50 at 300 pixels per inch
                // gives 59 pixels.
                box->SetBorder(MulDiv(FBorder, FPixelsPerInch, 254));
                box->SetAlphaColor(FBorderColor);
                box->SetFlags(kPageBoxFlags);
                FitIntoPage(*box, *page, *FFrames[static_cast<size_t>(j)]);
                FLayers->Add(box);
            }
        }
    }
    // Stops as soon as the photos run out, so later boxes of the sheet may stay unfilled.
    for (int i = 0; i < FLayers->Count() && !FFrames.empty(); ++i) {
        CheckTerminated();
        TFrameBox* box = nullptr;
        std::unique_ptr<TCustomFrame> photo;
        {
            TStorageLock lock(*FStorage);
            TLayer* layer = FLayers->Get(i);
            if (!IsFillableFrameBox(layer)) {
                continue;
            }
            box = static_cast<TFrameBox*>(layer);
            // A background box is stretched over the sheet's bleed area, and any other is turned
            // against the sheet's rotation. This comes before ChooseFrame because the box's width
            // and height decide which orientation is asked for.
            if (box->Background()) {
                box->SetBoundRect(FSheet->BleedBox());
                box->SetRotation(0);
                box->FixResizeLayer();
            } else {
                box->Rotate(-FSheet->Rotation());
            }
            photo = TakeFrame(ChooseFrame(box->Width() >= box->Height()));
            box->SetName(photo->FileName());
            box->SetFrame(photo->Bitmap);
            box->SetFrameRotation(photo->Rotation());
            box->SetRequestImageEnhancement(photo->RequestImageEnhancement());
            // A zero colour means the style sets no border, and the box keeps the one it has.
            if (FBorderColor != 0) {
                box->SetBorder(MulDiv(FBorder, FPixelsPerInch, 254));
                box->SetAlphaColor(FBorderColor);
            }
            // While this mark is set, IsFillableFrameBox would offer the box again even with a
            // photo in it.
            box->SetInvalidContent(false);
            box->Update();
        }
        DoOnImage(box->Name(), ++FPlaced, FPhotosOfRun);
        TStorageLock lock(*FStorage);
        // The page under the box's centre decides, so a box spanning two pages counts once.
        // FPlaced counts every photo, FCurrent.Frames only those on counted pages.
        TPage* page = FSheet->Pages()->PageAtPt(box->GetCenter());
        if (page != nullptr && PageCounted(*page)) {
            ++FCurrent.Frames;
        }
    }
}

void TAssistantOneOne::FillPrintSheet() {
    // Without a paper size the sheet stays as it is and no photo is used up.
    if (FPaperSize == nullptr) {
        return;
    }
    if (FFrames.empty()) {
        throw Exception(QStringLiteral("No hay fotos para hacer las copias."));
    }
    // Photos are taken strictly in list order; here the sheet adapts to the photo, so no
    // orientation is asked for.
    const std::unique_ptr<TCustomFrame> photo = TakeFrame(FFrames.begin());
    TFrameBox* box = nullptr;
    {
        TStorageLock lock(*FStorage);
        FLayers->Clear();
        FSheet->SetWidth(FPaperSize->Width());
        FSheet->SetHeight(FPaperSize->Height());
        FSheet->SetPixelsPerInch(FPaperSize->PixelsPerInch());
        FSheet->SetImageFillFlag(FPaperSize->ImageFillFlag());
        FSheet->SetPrintAspectRatioPAR(FPaperSize->PrintAspectRatioPAR());
        FSheet->SetRotation(0);
        // A length of 150 mm at 300 pixels per inch gives a width of about 1772 pixels.
        if (FPaperSize->ImageFillFlag() > 1) {
            // The print's length follows the photo (millimetres to the album's pixels).
            FSheet->SetWidth(
                MulDiv(10 * FPaperSize->GetPrintLength(photo->Width(), photo->Height()), FPixelsPerInch, 254));
        }
        if (TPage* page = FSheet->Pages()->First()) {
            page->SetBoundRect(FSheet->BoundRect());
        }
        int width = photo->Width();
        int height = photo->Height();
        if (photo->Rotation() % 180 != 0) {
            std::swap(width, height);
        }
        // A landscape photo on a portrait sheet, or the reverse, turns the sheet by 90 degrees. A
        // square photo counts as portrait here, unlike a square box in TemplateBoxes.
        if ((height >= width) != FSheet->Portrait()) {
            FSheet->Rotate(90);
        }

        box = TAlbumObject::Create<TFrameBox>(FStorage);
        // Read after the possible turn, so the box covers the sheet in its final orientation.
        box->SetBoundRect(FSheet->BleedBox());
        box->SetFlags(kPrintBoxFlags);
        FLayers->Add(box);
        box->SetName(photo->FileName());
        box->SetFrame(photo->Bitmap);
        box->SetFrameRotation(photo->Rotation());
        box->SetRequestImageEnhancement(photo->RequestImageEnhancement());
        // With a length that follows the photo, the box is fitted to the photo's turned
        // proportions. Otherwise the box keeps the bleed area, and DoFitTrim runs only when the
        // motor's own FImageFillFlag is 0.
        if (FPaperSize->ImageFillFlag() > 1) {
            static_cast<TLayer*>(box)->Fit(FSheet->BleedBox(), width, height, kFitThreshold);
        } else if (FImageFillFlag == 0) {
            box->DoFitTrim();
        }
        if (FBorderColor != 0) {
            box->SetBorder(MulDiv(FBorder, FPixelsPerInch, 254));
            box->SetAlphaColor(FBorderColor);
        }
        box->SetInvalidContent(false);
        box->Update();
        box->FixResizeLayer();
        FSheet->FixResizedLayer(box);
    }
    DoOnImage(box->Name(), ++FPlaced, FPhotosOfRun);
}

// ---------------------------------------------------------------------------------------------------------
// Background and cover

void TAssistantOneOne::SetBackground() {
    SetStyleBackground(FBackgrounds.get());
}

void TAssistantOneOne::SetCoverLayout() {
    SetStyleCoverLayout(*FCovers);
}

}  // namespace brv
