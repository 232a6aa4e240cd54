#include "layoutmotor/Assistant.Motor.V2.h"

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Entities.h"
#include "catalog/Layout.Layers.h"
#include "catalog/Layout.h"
#include "catalog/PageRangeList.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "dunmarro/maindefs.h"
#include "core/StorageLock.h"
#include "layoutmotor/Assistant.Motor.Xml.h"
#include "platform/imagepack/IEFileFormats.h"
#include "platform/imagepack/IEIOParams.h"
#include "rtl/Math.h"
#include "rtl/Parallel.h"
#include "rtl/Streams.h"
#include "rtl/Tasks.h"
#include "rtl/StringList.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <deque>

namespace brv {

namespace {

// The most bytes of photos read, decoded and drawn ahead of the boxes' drawings at once.
constexpr uint64_t kDecodeAheadBytes = 256ull << 20;
// The most sheets laid out and waiting for their drawings: each keeps its layers in memory until its commit.
constexpr size_t kSheetsAhead = 6;

}  // namespace

struct TAssistantv2::TSheetAhead {
    TSheet* Sheet = nullptr;
    int Group = 0;
    // The boxes given photos, in layer order, with their decodes' numbers, and how many have been drawn.
    std::vector<std::pair<TFrameBox*, size_t>> Boxes;
    size_t Drawn = 0;
};

// The photos of the sheets laid out, read out of the project and decoded on the task pool in the order they
// were planned, the bytes held within kDecodeAheadBytes. Which decodes start when follows from the bytes
// planned and given back alone, both on the run's thread: the run's steps never depend on the decodes' pace.
class TAssistantv2::TDecodeAhead {
public:
    TDecodeAhead() : FThreads(ProcessorCount()) {}
    ~TDecodeAhead() { Stop(); }
    TDecodeAhead(const TDecodeAhead&) = delete;
    TDecodeAhead& operator=(const TDecodeAhead&) = delete;

    // Adds a box's plan (nil: nothing to decode ahead); gives its number.
    size_t Add(std::unique_ptr<TPhotoDecodeAhead> APlan) {
        TItem item;
        if (APlan != nullptr) {
            item.Bytes = APlan->Bytes() + APlan->FileBytes();
        }
        item.Plan = std::move(APlan);
        FItems.push_back(std::move(item));
        return FItems.size() - 1;
    }
    // Starts, in order, the decodes that the bound lets in; one always, when none holds bytes.
    void Start() {
        while (FStarted < FItems.size()) {
            TItem& item = FItems[FStarted];
            if (item.Plan != nullptr) {
                if (FHeld > 0 && FHeld + item.Bytes > kDecodeAheadBytes) {
                    return;
                }
                FHeld += item.Bytes;
                TPhotoDecodeAhead* plan = item.Plan.get();
                item.Task = TTask::Run([plan, threads = FThreads] {
                    // The decode's own parallel loops keep to its thread: the pool keeps the processors busy.
                    TParallelWorker worker(threads);
                    plan->Decode();
                });
            }
            ++FStarted;
        }
    }
    // Whether a planned decode waits for bytes to be given back.
    bool Waiting() const { return FStarted < FItems.size(); }
    // The plan of decode AIndex once decoded; its bytes are given back (Start lets the next ones in).
    std::unique_ptr<TPhotoDecodeAhead> Take(size_t AIndex) {
        if (AIndex >= FStarted) {
            Start();
        }
        TItem& item = FItems[AIndex];
        if (item.Task != nullptr) {
            item.Task->Wait();
            item.Task.reset();
        } else if (item.Plan != nullptr) {
            item.Plan->Decode();  // taken out of order: decoded here
            FHeld += item.Bytes;
        }
        FHeld -= item.Bytes;
        item.Bytes = 0;
        return std::move(item.Plan);
    }
    // Cancels the decodes still queued and waits for those running.
    void Stop() noexcept {
        for (TItem& item : FItems) {
            if (item.Task != nullptr) {
                item.Task->Cancel();
            }
        }
        for (TItem& item : FItems) {
            if (item.Task != nullptr) {
                try {
                    item.Task->Wait();
                } catch (...) {
                    // Cancelled, or failed: nothing of it is wanted any more.
                }
                item.Task.reset();
            }
        }
    }

private:
    struct TItem {
        std::unique_ptr<TPhotoDecodeAhead> Plan;
        ITask Task;
        uint64_t Bytes = 0;
    };

    const int FThreads;
    std::vector<TItem> FItems;
    size_t FStarted = 0;
    uint64_t FHeld = 0;
};

namespace {

void Trace(const QString& AText) {
    WriteLog(AText, 0);
}

QString BoolText(bool AValue) {
    return AValue ? QStringLiteral("True") : QStringLiteral("False");
}

// A box or template box is landscape when its width is at least its height.
template <class TBox>
bool BoxLandscape(TBox& ABox) {
    return ABox.Width() >= ABox.Height();
}

// The pages a box covers some of.
int OverPages(const std::vector<TRect>& APages, const TRect& ABox) {
    return static_cast<int>(std::count_if(APages.begin(), APages.end(), [&](const TRect& APage) {
        return std::max(APage.Left, ABox.Left) < std::min(APage.Right, ABox.Right) &&
               std::max(APage.Top, ABox.Top) < std::min(APage.Bottom, ABox.Bottom);
    }));
}

// A name that is a catalogue file still to be installed: such a box waits for its file.
bool AwaitsInstallation(const QString& AName) {
    if (AName.isEmpty() || ResourceInstaller == nullptr) {
        return false;
    }
    TFileResource* file = LocateFileResource(AName);
    return file != nullptr && file->InstallNeeded();
}

}  // namespace

TAssistantv2::TAssistantv2()
    : FCovers(std::make_unique<TCoverRepository>()),
      FLayouts(std::make_unique<TLayoutRepository>()),
      FBackgrounds(std::make_unique<TBackgroundRepository>()),
      FMasks(std::make_unique<TMaskRepository>()) {
    FLayouts->SetRandomSource(&FRandom);
    FBackgrounds->SetRandomSource(&FRandom);
}

TAssistantv2::~TAssistantv2() {
    // The run must end before the repositories it uses go.
    StopAndWait();
}

void TAssistantv2::Read(const pugi::xml_node& ANode) {
    TCustomAssistant::Read(ANode);
    FR3 = AssistantMotorXml::ReadBoolean(ANode, "R3", true);
    FCovers->Read(ANode.child("Covers"));
    FLayouts->Read(ANode.child("Layouts"));
    FBackgrounds->Read(ANode.child("Backgrounds"));
    FMasks->Read(ANode.child("Masks"));
}

int TAssistantv2::PlacesPerPage() {
    int most = 0;
    for (int i = 0; i < FLayouts->Count(); ++i) {
        TLayoutRepositoryItem* item = FLayouts->Get(i);
        const bool held = item->OwnsLayout();
        TLayout* layout = item->Layout();
        if (layout != nullptr) {
            const TTemplateCounts counts = TemplateCounts(*layout);
            const int pages = std::max(counts.Pages, 1);
            most = std::max(most, (counts.Fills + pages - 1) / pages);
        }
        if (!held) {
            item->FreeResources();
        }
    }
    return most;
}

int TAssistantv2::MostPlaceable() {
    return MostPhotos(FFixedNumberOfPages, FRatioMax, PlacesPerPage(), FFixNumberOfFrames);
}

void TAssistantv2::Note(const QString& AText) {
    WriteLog(QStringLiteral("TAssistantv2: ") + AText, 2);
    AddMessage(AText);
}

// ---------------------------------------------------------------------------------------------------------
// The run

void TAssistantv2::Execute() {
    Trace(QStringLiteral("TAssistantv2.Execute() >>>"));
    QElapsedTimer lap;
    lap.start();
    FCurrent = {};
    FMessage.clear();
    FAppliedLayouts.clear();
    FFixedNumberOfFrames = FNumberOfFrames - FFixNumberOfFrames;
    FFixedNumberOfPages = FNumberOfPages - FFixNumberOfPages;
    // The photo events count the photos placed against the photos given: the style's NumberOfFrames may
    // differ from the photos there are.
    FPlacedFrames = 0;
    FTotalFrames = static_cast<int>(FFrames.size());

    if (FBackgroundType == -1 && FBackgrounds->Count() == 1) {
        FBackgroundType = 4;
        FBackgroundFile = FBackgrounds->Get(0)->FileName;
    }

    QString templateFile = FTemplateFileName;
    if (templateFile.isEmpty()) {
        Assert(FProduct != nullptr && FProduct->Template() != nullptr,
               QStringLiteral("TAssistantv2.Execute() the product has no template"));
        templateFile = FProduct->Template()->FileName();
    }
    NewAlbum(templateFile);
    FStorage->Save();
    {
        TStorageLock lock(*FStorage);
        FAlbum->SetRequestImageEnhancement(FRequestImageEnhancement);
    }

    ImportFrames();

    int sheetCount = 0;
    {
        TStorageLock lock(*FStorage);
        FAlbum->SetCover(nullptr);
        if (FNumberOfPages != 0) {
            FAlbum->SetNumberOfPages(FNumberOfPages, templateFile);
            PlanForTheAlbumsPages();
            PlanFill(FAlbum->Sheets()->Count());
            LeastSlack();
        } else {
            // A free page count: the album gets the pages that take the photos, which the ratio rules then
            // plan for; the count is settled after the photos are used up.
            ChoosePageCount(templateFile);
        }
        sheetCount = FAlbum->Sheets()->Count();
    }

    // No photo at all: with a free page count there is nothing to lay out, and the album keeps the least
    // number of pages; with a fixed one its sheets get their layouts and stay empty.
    bool usedUp = FFrames.empty();
    if (usedUp) {
        Note(QStringLiteral("No hay fotos que colocar."));
    }
    int lastPageNumber = 0;
    // Each sheet changes the store in a group of its own, from 1 on; the run's other changes stay in group 0.
    // The decodes stop before the groups end.
    struct TGroupsEnd {
        TObjectStorage& Storage;
        ~TGroupsEnd() {
            TStorageLock lock(Storage);
            Storage.SetChangeGroup(0);
        }
    } groupsEnd{*FStorage};
    TDecodeAhead decodes;
    std::deque<TSheetAhead> ahead;
    for (int index = 0; index < sheetCount && !(usedUp && FNumberOfPages == 0); ++index) {
        CheckTerminated();
        TSheetAhead sheet;
        sheet.Group = index + 1;
        std::vector<TFrameBox*> boxes;
        const int leftBefore = static_cast<int>(FFrames.size());
        {
            TStorageLock lock(*FStorage);
            FStorage->SetChangeGroup(sheet.Group);
            FSheet = FAlbum->Sheets()->Get(index);
            TPageList* pages = FSheet->Pages();
            if (FPages->Count() > 0 && pages->Count() == 1 &&
                FPages->IndexOf(QString::number(pages->Get(0)->Number())) < 0) {
                continue;
            }
            FSheetIndex = index;
            FSheetOwnFills = FPlan.Sheet(index).OwnFills;
            FPlanBlanks = FPlan.Blanks(index, leftBefore, FCurrent.Frames);
            InitSheet();
            for (int i = 0; i < FSheet->Layers()->Count(); ++i) {
                TLayer* layer = FSheet->Layers()->Get(i);
                if (IsFillableFrameBox(*layer)) {
                    boxes.push_back(static_cast<TFrameBox*>(layer));
                }
            }
        }
        sheet.Sheet = FSheet;
        // The photos go into their boxes and are counted: the next sheet's template depends on the counts.
        // Their decodes are planned (the files are read out of the project by the decodes themselves) and
        // start as far as the bound lets them; the boxes are drawn when the sheet is finished.
        const int count = static_cast<int>(boxes.size());
        std::vector<TFrameBox*> placed;
        for (int k = 0; k < count && !FFrames.empty(); ++k) {
            CheckTerminated();
            TFrameBox& box = *boxes[static_cast<size_t>(k)];
            TStorageLock lock(*FStorage);
            std::unique_ptr<TCustomFrame> frame = TakeFrame(box, k, count);
            PlaceFrame(box, *frame);
            placed.push_back(&box);
            TPage* page = FSheet->Pages()->PageAtPt(box.GetCenter());
            if (page != nullptr && PageCounted(page)) {
                ++FCurrent.Frames;
            }
        }
        {
            TStorageLock lock(*FStorage);
            for (TFrameBox* box : placed) {
                sheet.Boxes.emplace_back(box, decodes.Add(box->PlanDecodeAhead(true, true)));
            }
        }
        if (FFrames.empty()) {
            usedUp = true;
        }
        if (placed.empty() && leftBefore > 0) {
            NoteSheetWithoutPhotos();
        }
        {
            TStorageLock lock(*FStorage);
            TPageList* pages = FSheet->Pages();
            for (int i = 0; i < pages->Count(); ++i) {
                if (PageCounted(pages->Get(i))) {
                    ++FCurrent.Pages;
                }
            }
            lastPageNumber = pages->Count() > 0 ? pages->Last()->Number() : lastPageNumber;
        }
        decodes.Start();
        ahead.push_back(std::move(sheet));
        // While decodes wait for bytes, the oldest sheet's boxes take their drawings, one at a time, which
        // gives the bytes back; a sheet whose boxes are all drawn is finished, and so is the oldest one when
        // too many wait. Then the next sheet is laid out while the decodes started run.
        while (!ahead.empty() && (decodes.Waiting() || ahead.size() > kSheetsAhead ||
                                  ahead.front().Drawn == ahead.front().Boxes.size())) {
            TSheetAhead& oldest = ahead.front();
            if (oldest.Drawn < oldest.Boxes.size() && ahead.size() <= kSheetsAhead) {
                DrawBox(oldest, decodes);
            } else {
                FinishSheet(oldest, decodes);
                ahead.pop_front();
            }
        }
    }
    for (; !ahead.empty(); ahead.pop_front()) {
        FinishSheet(ahead.front(), decodes);
    }

    if (FNumberOfPages == 0) {
        TStorageLock lock(*FStorage);
        const int least = FAlbum->NumberOfPagesMin();
        const int step = FAlbum->NumberOfPagesMul();
        if (least != FAlbum->NumberOfPagesMax() && step > 0) {
            int count = std::max(lastPageNumber, least);
            if (count % step != 0) {
                count += step - count % step;
            }
            FNumberOfPages = count;
            FAlbum->SetNumberOfPages(count, templateFile);
        }
    }

    CheckEveryFramePlaced(FTotalFrames);
    SetCoverLayout();
    {
        TStorageLock lock(*FStorage);
        FStorage->Save(true);
        FStorage->FreeResources();
    }
    Trace(QStringLiteral("TAssistantv2.Execute() <<< Lap=%1").arg(lap.elapsed()));
}

void TAssistantv2::DrawBox(TSheetAhead& ASheet, TDecodeAhead& ADecodes) {
    CheckTerminated();
    const auto& [box, decode] = ASheet.Boxes[ASheet.Drawn++];
    std::unique_ptr<TPhotoDecodeAhead> decoded = ADecodes.Take(decode);
    QString name;
    {
        TStorageLock lock(*FStorage);
        FStorage->SetChangeGroup(ASheet.Group);
        box->SetDecodedAhead(std::move(decoded));
        box->Update();
        name = box->Name();
    }
    ADecodes.Start();
    ++FPlacedFrames;
    DoOnImage(name, FPlacedFrames, FTotalFrames);
}

void TAssistantv2::FinishSheet(TSheetAhead& ASheet, TDecodeAhead& ADecodes) {
    while (ASheet.Drawn < ASheet.Boxes.size()) {
        DrawBox(ASheet, ADecodes);
    }
    {
        TStorageLock lock(*FStorage);
        FStorage->SetChangeGroup(ASheet.Group);
        FSheet = ASheet.Sheet;
        for (int i = 0; i < FSheet->Layers()->Count(); ++i) {
            TLayer* layer = FSheet->Layers()->Get(i);
            if (layer->Modified()) {
                layer->Update();
            }
        }
        FSheet->RefreshThumbnail();
    }
    // The notice goes out with the lock let go: its handler may draw the sheet, which takes it.
    NotitySheet(FSheet);
    FreeResources(ASheet.Group);
}

int TAssistantv2::PlannedNumberOfPages() const {
    const int least = FAlbum->NumberOfPagesMin();
    const int most = FAlbum->NumberOfPagesMax();
    const int step = FAlbum->NumberOfPagesMul();
    if (least == most || step <= 0) {
        return FAlbum->NumberOfPages();  // a count the album does not let change
    }
    int count = std::max(least, step);
    if (count % step != 0) {
        count += step - count % step;
    }
    // The photos there are to place, whatever the style's NumberOfFrames says.
    const int photos = std::max(FFixedNumberOfFrames, static_cast<int>(FFrames.size()) - FFixNumberOfFrames);
    while (FRatioMax > 0 && count + step <= most && (count - FFixNumberOfPages) * FRatioMax < photos) {
        count += step;
    }
    return count;
}

int TAssistantv2::LeastSlack() {
    // Beyond this many empty boxes a book is not worth making; the run then says which photos stay out.
    constexpr int kMostEmptyBoxes = 16;
    const int photos = static_cast<int>(FFrames.size());
    // A few empty boxes are better than a sheet left without photos: the fewest such sheets come first,
    // then the fewest empty boxes.
    int result = -1;
    int fewest = TFillPlan::kNever;
    for (int slack = 0; slack <= kMostEmptyBoxes && fewest > 0; ++slack) {
        FPlan.SetSlack(slack);
        const int blanks = FPlan.Blanks(0, photos, 0);
        if (blanks < fewest) {
            fewest = blanks;
            result = slack;
        }
    }
    FPlan.SetSlack(std::max(result, 0));
    if (result > 0) {
        Trace(
            QStringLiteral("TAssistantv2.LeastSlack() no exact fill: up to %1 boxes stay empty").arg(result));
    }
    if (result >= 0 && fewest > 0) {
        Trace(QStringLiteral("TAssistantv2.LeastSlack() %1 sheets cannot be given photos").arg(fewest));
    }
    return result;
}

void TAssistantv2::PlanForTheAlbumsPages() {
    if (FAlbum->NumberOfPagesMul() <= 0 || FAlbum->NumberOfPagesMin() == FAlbum->NumberOfPagesMax()) {
        return;  // the album keeps the template's pages, as the style plans them
    }
    int pages = 0;
    for (TSheet* sheet : *FAlbum->Sheets()) {
        pages += sheet->Pages()->Count();
    }
    if (pages != FNumberOfPages) {
        Trace(
            QStringLiteral("TAssistantv2.PlanForTheAlbumsPages() the product's limits give %1 pages, not %2")
                .arg(pages)
                .arg(FNumberOfPages));
        FFixedNumberOfPages = pages - FFixNumberOfPages;
    }
}

void TAssistantv2::NoteSheetWithoutPhotos() {
    TPageList* pages = FSheet->Pages();
    if (pages->Count() == 0) {
        return;  // a sheet without pages has been named already
    }
    const int first = pages->Get(0)->Number();
    const QString which = pages->Count() == 1
                              ? QStringLiteral("La página %1 se queda").arg(first)
                              : QStringLiteral("Las páginas %1 %2 %3 se quedan")
                                    .arg(first)
                                    .arg(pages->Count() == 2 ? QStringLiteral("y") : QStringLiteral("a"))
                                    .arg(pages->Last()->Number());
    Note(which +
         QStringLiteral(
             " sin fotos: con las fotos que quedan, ninguna plantilla del estilo cumple sus reglas."));
}

void TAssistantv2::ChoosePageCount(const QString& ATemplateFile) {
    const int most = FAlbum->NumberOfPagesMax();
    const int step = FAlbum->NumberOfPagesMul();
    const bool growable = FAlbum->NumberOfPagesMin() != most && step > 0;
    int count = PlannedNumberOfPages();
    while (true) {
        FFixedNumberOfPages = count - FFixNumberOfPages;
        FAlbum->SetNumberOfPages(count, ATemplateFile);
        PlanFill(FAlbum->Sheets()->Count());
        if (LeastSlack() >= 0 || !growable || count + step > most) {
            break;
        }
        count += step;
    }
    Trace(QStringLiteral("TAssistantv2.ChoosePageCount()=%1").arg(count));
}

void TAssistantv2::PlanFill(int ASheetCount) {
    std::map<TLayoutRepositoryItem*, TTemplateCounts> templates;
    std::vector<TSheetOutlook> sheets;
    for (int index = 0; index < ASheetCount; ++index) {
        TSheet* sheet = FAlbum->Sheets()->Get(index);
        TPageList* pages = sheet->Pages();
        TSheetOutlook outlook;
        outlook.Skipped = FPages->Count() > 0 && pages->Count() == 1 &&
                          FPages->IndexOf(QString::number(pages->Get(0)->Number())) < 0;
        outlook.LastSheet = index == ASheetCount - 1;
        const QString categories = pages->GetCategories();
        outlook.Listed = FCategory->IndexOf(categories) >= 0;
        outlook.Pages = pages->Count();
        for (int i = 0; i < pages->Count(); ++i) {
            outlook.CountedPages += PageCounted(pages->Get(i)) ? 1 : 0;
        }
        for (int i = 0; i < sheet->Layers()->Count(); ++i) {
            outlook.OwnFills += IsFillableFrameBox(*sheet->Layers()->Get(i)) ? 1 : 0;
        }
        if (!outlook.Skipped && SheetHasArea(*pages)) {
            const std::vector<TLayoutRepositoryItem*> candidates = FLayouts->CategoryCandidates(categories);
            outlook.Lone = candidates.size() == 1;
            for (TLayoutRepositoryItem* item : candidates) {
                auto known = templates.find(item);
                if (known == templates.end()) {
                    // Read for the counts only: the sheet that takes it reads it again.
                    const bool held = item->OwnsLayout();
                    TLayout* layout = item->Layout();
                    known =
                        templates
                            .emplace(item, layout != nullptr ? TemplateCounts(*layout) : TTemplateCounts{})
                            .first;
                    if (!held) {
                        item->FreeResources();
                    }
                }
                outlook.Offers.push_back(known->second.On(outlook.Pages, outlook.OwnFills));
            }
        }
        sheets.push_back(std::move(outlook));
    }
    // A fixed page count keeps the sheets after the photos ran out; a free one ends the album there.
    FPlan = TFillPlan(RatioRules(), std::move(sheets), FNumberOfPages != 0);
    if (!FPlan.Placeable(0, static_cast<int>(FFrames.size()), 0)) {
        Trace(QStringLiteral("TAssistantv2.PlanFill() the pages cannot take all %1 photos")
                  .arg(FFrames.size()));
    }
}

TTemplateCounts TAssistantv2::TemplateCounts(TLayout& ALayout) {
    TTemplateCounts result;
    result.Pages = static_cast<int>(ALayout.Pages().size());
    for (const auto& layer : ALayout.Layers()) {
        if (IsLayoutFrameBox(*layer)) {
            ++result.Boxes;
            const QString& name = layer->Name();
            result.Fills += name.startsWith(QLatin1Char('%')) && name.endsWith(QLatin1Char('%')) ? 0 : 1;
            result.AcrossFold = result.AcrossFold || OverPages(ALayout.Pages(), layer->BoundRect()) > 1;
        }
    }
    result.Area = ALayout.Width() > 0 && ALayout.Height() > 0;
    return result;
}

std::unique_ptr<TCustomAssistant::TCustomFrame> TAssistantv2::TakeFrame(TFrameBox& ABox, int AIndex,
                                                                        int ACount) {
    const bool landscape = BoxLandscape(ABox);
    const size_t scan = std::min(FFrames.size(), static_cast<size_t>(std::max(ACount - AIndex, 0)));
    size_t chosen = 0;
    for (size_t i = 0; i < scan; ++i) {
        if (FFrames[i]->Landscape() == landscape) {
            chosen = i;
            break;
        }
    }
    std::unique_ptr<TCustomFrame> frame = std::move(FFrames[chosen]);
    FFrames.erase(FFrames.begin() + static_cast<std::ptrdiff_t>(chosen));
    return frame;
}

void TAssistantv2::PlaceFrame(TFrameBox& ABox, TCustomFrame& AFrame) {
    ABox.SetName(AFrame.FileName());
    ABox.SetFrame(AFrame.Bitmap);
    ABox.SetFrameRotation(AFrame.Rotation());
    ABox.SetRequestImageEnhancement(AFrame.RequestImageEnhancement());
    if (FBorderColor != 0) {
        ABox.SetBorder(MulDiv(FBorder, FAlbum->PixelsPerInch(), 254));
        ABox.SetAlphaColor(FBorderColor);
    }
    ABox.SetInvalidContent(false);
}

bool TAssistantv2::PageCounted(TPage* APage) {
    if (FCategory->IndexOf(QString::number(APage->Category())) < 0) {
        return false;
    }
    return !FExcludePages->Found(APage->Number());
}

bool TAssistantv2::CategoryListed() const {
    return FCategory->IndexOf(FSheetCategories) >= 0;
}

// ---------------------------------------------------------------------------------------------------------
// Layout of a sheet

void TAssistantv2::InitSheet() {
    FLayers = FSheet->Layers();
    TPageList* pages = FSheet->Pages();
    FSheetCategories = pages->GetCategories();
    FLayouts->Reset();

    // A sheet without pages, or with a page of no area, has nowhere to put a template: it keeps its
    // layers.
    TLayoutRepositoryItem* chosen = nullptr;
    if (!SheetHasArea(*pages)) {
        Note(QStringLiteral("La hoja %1 no tiene área donde maquetar.")
                 .arg(FAlbum->Sheets()->IndexOf(FSheet)));
    } else {
        while (TLayoutRepositoryItem* item = FLayouts->RequestCategory(FSheetCategories)) {
            TLayout* layout = item->Layout();
            if (!item->Check() || (layout != nullptr && CheckValidLayout(*layout))) {
                chosen = item;
                break;
            }
            FLayouts->Release(item);
        }
    }
    if (chosen != nullptr) {
        TLayout* layout = chosen->Layout();
        if (layout != nullptr && layout->Width() > 0 && layout->Height() > 0) {
            AssignLayout(*layout);
            NoteAppliedLayout(chosen->Name());
        } else {
            Note(QStringLiteral("La plantilla %1 no tiene área.").arg(chosen->Name()));
        }
        chosen->FreeResources();
    }
    if ((FSheet->Flags() & sfBleedBackground) != 0) {
        SetBackground();
    }
}

bool TAssistantv2::IsLayoutFrameBox(TLLayer& ALayer) {
    auto* box = dynamic_cast<TLFrameBox*>(&ALayer);
    return box != nullptr && !box->Locked() && !box->Background() &&
           (box->Empty() || box->InvalidContent()) && !AwaitsInstallation(box->Name());
}

bool TAssistantv2::IsFillableFrameBox(TLayer& ALayer) {
    auto* box = dynamic_cast<TFrameBox*>(&ALayer);
    return box != nullptr && !box->Locked() && !box->Background() && !box->IsNamed() &&
           (box->Empty() || box->InvalidContent()) && !AwaitsInstallation(box->Name());
}

bool TAssistantv2::CheckValidLayout(TLayout& ALayout) {
    Trace(QStringLiteral("TAssistantv2.CheckValidLayout() >>>"));
    const TTemplateCounts counts = TemplateCounts(ALayout);
    Trace(QStringLiteral("SinglePage=%1").arg(BoolText(counts.Pages == 1)));
    const int pages = FSheet->Pages()->Count();
    const TTemplateOffer offer = counts.On(pages, FSheetOwnFills);
    bool result = offer.Fits;
    if (result) {
        Trace(QStringLiteral("FrameBoxCount=%1").arg(offer.Boxes));
        result = CheckValidLayoutExR1(offer.Boxes, pages) && CheckValidLayoutExR2(offer.Boxes, pages) &&
                 (!FR3 || CheckValidLayoutExR3(ALayout, pages));
    }
    // A template the rules accept must not leave photos that the sheets to come cannot take, nor leave more
    // sheets without photos than the best way from here does.
    if (result && FPlanBlanks < TFillPlan::kNever &&
        FPlan.BlanksAfter(FSheetIndex, offer.Fills, static_cast<int>(FFrames.size()), FCurrent.Frames) >
            FPlanBlanks) {
        Trace(
            QStringLiteral("TAssistantv2.CheckValidLayout() the photos left could not all be placed, or "
                           "more sheets would go without photos"));
        result = false;
    }
    Trace(QStringLiteral("TAssistantv2.CheckValidLayout() <<< Result=%1").arg(BoolText(result)));
    return result;
}

bool TAssistantv2::CheckValidLayoutExR1(int AValue, int APage) {
    return RatioRules().Density(CategoryListed(), AValue, APage);
}

int TAssistantv2::ExpectedFrames(int AValue) const {
    return RatioRules().ExpectedFrames(AValue);
}

bool TAssistantv2::CheckValidLayoutExR2(int AValue, int APage) {
    Trace(QStringLiteral("TAssistantv2.CheckValidLayoutExR2(AValue=%1,APage=%2) >>>").arg(AValue).arg(APage));
    const TV2Ratio::TState state{static_cast<int>(FFrames.size()), FAlbum->Sheets()->Last() == FSheet,
                                 CategoryListed(), FCurrent.Frames, FCurrent.Pages};
    TV2Ratio rules = RatioRules();
    rules.Slack = FPlan.Slack();
    const bool result = rules.Distribution(state, AValue, APage, Trace);
    Trace(QStringLiteral("TAssistantv2.CheckValidLayoutExR2()=%1 <<<").arg(BoolText(result)));
    return result;
}

bool TAssistantv2::CheckValidLayoutExR3(TLayout& ALayout, int APage) {
    Trace(QStringLiteral("TAssistantv2.CheckValidLayoutExR3() >>>"));
    if (FFrames.empty()) {
        return true;
    }
    int h = 0;
    int v = 0;
    for (const auto& layer : ALayout.Layers()) {
        if (IsLayoutFrameBox(*layer)) {
            ++(BoxLandscape(*layer) ? h : v);
        }
    }
    if (ALayout.Pages().size() == 1 && APage == 2) {
        h *= 2;
        v *= 2;
    }
    Trace(QStringLiteral("Count=%1 HCount=%2 VCount=%3").arg(h + v).arg(h).arg(v));
    if (static_cast<int>(FFrames.size()) < h + v) {
        return false;
    }
    const int count = h + v;
    for (int i = 0; i < count; ++i) {
        --(FFrames[static_cast<size_t>(i)]->Landscape() ? h : v);
    }
    const bool result = h == 0 && v == 0;
    Trace(QStringLiteral("TAssistantv2.CheckValidLayoutExR3()=%1 <<< HCount=%2 VCount=%3")
              .arg(BoolText(result))
              .arg(h)
              .arg(v));
    return result;
}

void TAssistantv2::SetBackground() {
    SetStyleBackground(FBackgrounds.get());
}

// ---------------------------------------------------------------------------------------------------------
// Cover

void TAssistantv2::SetCoverLayout() {
    SetStyleCoverLayout(*FCovers);
}

}  // namespace brv
