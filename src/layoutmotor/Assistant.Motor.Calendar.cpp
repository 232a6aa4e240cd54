/*
 * Lays out a calendar album in one run: a date walks through the sheets, each sheet gets a layout,
 * its calendar layers are painted for that date and its empty photo boxes take photos from one
 * shared list. FSheet, FCurrent, FFrames and FCurrentTheme carry the state from step to step, so
 * the order of the calls matters. The page count is settled after the last sheet, then the cover
 * is built with a date of its own, and the storage is saved last. The legacy variant shares this
 * run and differs by the FLegacy branches and its painter.
 */
#include "layoutmotor/Assistant.Motor.Calendar.h"

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Entities.h"
#include "catalog/Layout.Layers.h"
#include "catalog/Layout.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "core/StorageLock.h"
#include "layoutmotor/Assistant.Motor.V2.Plan.h"
#include "layoutmotor/Assistant.Motor.Xml.h"
#include "platform/imagepack/IEFileFormats.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/Math.h"
#include "rtl/StringList.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <climits>
#include <mutex>

namespace brv {

using namespace AssistantMotorXml;

namespace {

// The product whose "%WEEK%" layers become week pages and whose layouts pass the ratio rules.
constexpr int kWeeklyProduct = 19;

void Trace(const QString& AText) {
    WriteLog(AText, 0);
}

// A catalogue file of that name that still needs installing; a name that is no catalogue file does not.
bool NeedsInstalling(const QString& AName) {
    if (AName.isEmpty()) {
        return false;
    }
    TFileResource* file = LocateFileResource(AName);
    return file != nullptr && file->InstallNeeded();
}

// A square counts as landscape: 1000 x 1000 gives true, 999 x 1000 gives false.
bool LandscapeBox(const TRect& ARect) {
    return ARect.Width() >= ARect.Height();
}

// Guards the factory below. LegacyFactory() hands out a reference to the shared object, so the
// caller must hold this lock for as long as it uses that reference.
std::mutex LegacyFactoryLock;
TLegacyAssistantCalendar::TRenderFactory& LegacyFactory() {
    static TLegacyAssistantCalendar::TRenderFactory factory;
    return factory;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Creation and style

TAssistantCalendar::TAssistantCalendar() : TAssistantCalendar(false) {}

// Both motors are built here. FLegacy is const, so the kind of motor is fixed for its whole life.
TAssistantCalendar::TAssistantCalendar(bool ALegacy)
    : FLegacy(ALegacy),
      FCovers(std::make_unique<TCoverRepository>()),
      FLayouts(std::make_unique<TLayoutRepository>()),
      FMasks(std::make_unique<TMaskRepository>()),
      FLanguages(std::make_unique<TStringList>()),
      FSheetData(std::make_unique<TCalendarSheetList>()) {
    // The calendar styles write their page categories separated by commas or blanks.
    FCategory = std::make_unique<TStringList>();
    FCategory->SetStrictDelimiter(false);
    FLayouts->SetRandomSource(&FRandom);
}

TAssistantCalendar::~TAssistantCalendar() {
    // The run uses the repositories and the renderer: it ends before they go.
    StopAndWait();
}

void TAssistantCalendar::Read(const pugi::xml_node& ANode) {
    TCustomAssistant::Read(ANode);
    FCategory->Clear();
    FCategory->SetStrictDelimiter(false);
    FCategory->SetCommaText(ReadText(ANode, "Category"));
    // The legacy motor does not read the key, so FR3 keeps its initial true there.
    if (!FLegacy) {
        FR3 = ReadBoolean(ANode, "R3", true);
    }
    // The current value serves as the default, so a style without the key leaves the setting as it
    // was.
    FShowMoonDays = ReadInteger(ANode, "ShowMoonDays", FShowMoonDays);
    FShowDayNames = ReadInteger(ANode, "ShowDayNames", FShowDayNames);
    FCovers->Read(ANode.child("Covers"));
    FLayouts->Read(ANode.child("Layouts"));
    FMasks->Read(ANode.child("Masks"));
    FSheetData->Read(ANode.child("Sheets"));
    ReadCalendarLanguages(ANode.child("Languages"), *FLanguages);
}

void TAssistantCalendar::SetLanguageID(int AValue) {
    if (AValue != FLanguageID) {
        // The layout repository is told only on a change, so both hold the same value after a call
        // that changed it.
        FLanguageID = AValue;
        FLayouts->SetLanguageID(AValue);
    }
}

std::unique_ptr<TCalendarPainter> TAssistantCalendar::CreatePainter() {
    return std::make_unique<TCalendarRenderPainter>();
}

// ---------------------------------------------------------------------------------------------------------
// The run

void TAssistantCalendar::Execute() {
    const QString motor =
        FLegacy ? QStringLiteral("TLegacyAssistantCalendar") : QStringLiteral("TAssistantCalendar");
    Trace(motor + QStringLiteral(".Execute() >>>"));
    QElapsedTimer lap;
    lap.start();

    // State left from an earlier run is cleared first, because the same motor object, and its
    // renderer, can serve several runs.
    FResources.reset();
    FCurrent = {};
    FFixedNumberOfFrames = FNumberOfFrames - FFixNumberOfFrames;
    FFixedNumberOfPages = FNumberOfPages - FFixNumberOfPages;
    // Taken before the sheets are filled: FillFrameBox removes each placed photo from FFrames, so
    // the size shrinks during the run while this total must stay fixed for the progress events.
    FFramesTotal = static_cast<int>(FFrames.size());
    FFramesPlaced = 0;

    NewAlbum(ProductTemplateFileName());
    {
        TStorageLock lock(*FStorage);
        FAlbum->SetRequestImageEnhancement(FRequestImageEnhancement);
    }
    ImportFrames();

    FResources = std::make_unique<TStringResources>(FFileName);
    FResources->SetLanguageID(FLanguageID);

    // The renderer outlives the run but FResources does not, so all the settings below, the
    // resources pointer included, are handed over again on each run.
    if (!FRender) {
        FRender = CreatePainter();
    }
    FRender->SetLanguageID(FLanguageID);
    FRender->SetResolution(FAlbum->PixelsPerInch());
    FRender->LoadFromFile(FFileName);
    FRender->SetDayNames(FDayNames);
    FRender->SetResources(FResources.get());
    // 2 skips the call and leaves the renderer's own setting; of the other values only 1 switches
    // the moon days on. The day names below follow the same rule.
    if (FShowMoonDays != 2) {
        FRender->SetShowMoonDays(FShowMoonDays == 1);
    }
    if (FShowDayNames != 2) {
        FRender->SetShowDayNames(FShowDayNames == 1);
    }

    TDateTime date = StartOfTheMonth(FDate);

    int n = 0;
    {
        TStorageLock lock(*FStorage);
        FAlbum->SetCover(nullptr);
        // A page count of 0 keeps the number of pages that the template brought. The sheets are
        // counted only afterwards, since setting the page count may change them.
        if (FNumberOfPages != 0) {
            SetAlbumNumberOfPages(FNumberOfPages);
        }
        n = FAlbum->Sheets()->Count();
    }
    // The random source is seeded from the clock when the motor is made, unless a seed was set.

    for (int i = 0; i < n; ++i) {
        CheckTerminated();
        TCalendarSheetItem* item = nullptr;
        int m = 0;
        {
            TStorageLock lock(*FStorage);
            FSheet = FAlbum->Sheets()->Get(i);
            item = FSheetData->Locate(i);
            // The date is carried from sheet to sheet. If the item of sheet 0 moves it to March
            // and sheet 1 has no item, sheet 1 is laid out for March as well.
            if (item != nullptr) {
                date = item->GetDate(date, i);
            }
            InitSheet(MonthOf(date));
            // Counted after InitSheet, because applying a layout can replace the layers of the
            // sheet.
            m = FSheet->Layers()->Count();
        }
        // The lock is taken anew for each layer and released between them, which leaves room for
        // other threads and for the termination check.
        for (int k = 0; k < m; ++k) {
            CheckTerminated();
            TFrameBox* box = nullptr;
            {
                TStorageLock lock(*FStorage);
                TLayer* layer = FSheet->Layers()->Get(k);
                if (layer == nullptr) {
                    continue;
                }
                // Layers named by the sheet item are looked up first, so a photo box with such a
                // name gets a calendar and never reaches the photo test below.
                if (TCalendarLayerItem* entry =
                        item != nullptr ? item->Layers().Locate(layer->Name()) : nullptr) {
                    RenderCalendarLayer(*layer, *entry, date);
                    continue;
                }
                if (IsFillableFrameBox(*layer)) {
                    box = static_cast<TFrameBox*>(layer);
                }
            }
            // Done outside the block above, so that its lock is released first: FillFrameBox takes
            // the lock itself and raises the image event between its locked parts.
            if (box != nullptr) {
                FillFrameBox(*box);
            }
        }
        {
            TStorageLock lock(*FStorage);
            // Added only once the sheet is finished. While InitSheet weighs a layout, FCurrent
            // therefore describes the earlier sheets and not the one being laid out.
            FCurrent.Pages += CountedPages(*FSheet);
            TLayerList* layers = FSheet->Layers();
            for (int k = 0; k < layers->Count(); ++k) {
                TLayer* layer = layers->Get(k);
                // Layers still marked as modified are brought up to date before the thumbnail of
                // the sheet is refreshed.
                if (layer != nullptr && layer->Modified()) {
                    layer->Update();
                }
            }
            FSheet->RefreshThumbnail();
        }
        // Both motors let go of the lock before the sheet's notice: its handler runs on the main thread
        // while the motor waits, and must not find the store locked.
        NotitySheet(FSheet);
        FreeResources();
    }

    // Must come before the cover is built: it looks at FSheet, which is still the last sheet here
    // and which SetCoverLayout points at the cover.
    CompletePageCount();

    if (FLegacy) {
        SetCoverLayout();
    } else {
        // Without a chosen product cover this motor leaves the cover alone, while the legacy
        // branch above builds it in every case.
        if (FProductCover != nullptr) {
            SetCoverLayout();
            TStorageLock lock(*FStorage);
            FAlbum->SetCoverID(FProductCover->ID());
        }
        TStorageLock lock(*FStorage);
        FAlbum->SetDealerLogo();
    }

    CheckEveryFramePlaced(FFramesTotal);
    TStorageLock lock(*FStorage);
    FStorage->Save(true);
    FStorage->FreeResources();
    Trace(motor + QStringLiteral(".Execute() <<< Lap=%1").arg(lap.elapsed()));
}

// Each placed photo leaves FFrames, so the list always holds the photos still to be placed, in
// their order. With portrait P1, landscape L1 and portrait P2, a landscape box takes L1; a second
// landscape box finds no match and takes P1. With no photos left the box stays as it is.
void TAssistantCalendar::FillFrameBox(TFrameBox& ABox) {
    TCustomFrame* frame = nullptr;
    size_t index = 0;
    {
        TStorageLock lock(*FStorage);
        if (FFrames.empty()) {
            return;
        }
        const bool landscape = LandscapeBox(ABox.BoundRect());
        for (size_t j = 0; j < FFrames.size(); ++j) {
            if (FFrames[j]->Landscape() == landscape) {
                index = j;
                frame = FFrames[j].get();
                break;
            }
        }
    }
    if (frame == nullptr) {
        // The list was found not empty above, so the first photo exists.
        index = 0;
        frame = FFrames[0].get();
    }
    // Every photo was imported before the sheets are laid out; one without its image object is a fault
    // of the run, not something to wait for.
    if (frame->Bitmap == nullptr) {
        throw Exception(
            QStringLiteral("TAssistantCalendar: the photo %1 was not imported").arg(frame->FileName()));
    }
    // Ownership moves to this local first; erasing then drops only an empty slot, and the photo
    // lives until the method returns.
    const std::unique_ptr<TCustomFrame> photo = std::move(FFrames[index]);
    FFrames.erase(FFrames.begin() + static_cast<std::ptrdiff_t>(index));
    QString name;
    {
        TStorageLock lock(*FStorage);
        ABox.SetName(photo->FileName());
        ABox.SetFrame(photo->Bitmap);
        ABox.SetFrameRotation(photo->Rotation());
        ABox.SetRequestImageEnhancement(photo->RequestImageEnhancement());
        if (FBorderColor != 0) {
            // The border is given in tenths of a millimetre, 254 to the inch. A border of 20 at
            // 300 pixels per inch gives 20 * 300 / 254, rounded to 24 pixels.
            ABox.SetBorder(MulDiv(FBorder, FAlbum->PixelsPerInch(), 254));
            ABox.SetAlphaColor(FBorderColor);
        }
        ABox.SetInvalidContent(false);
        ABox.Update();
        // Copied under the lock, so that the event below can be raised without holding it.
        name = ABox.Name();
    }
    // The photos placed so far of the photos given: the style's own count may differ from the run's.
    ++FFramesPlaced;
    DoOnImage(name, FFramesPlaced, FFramesTotal);
    TStorageLock lock(*FStorage);
    // A photo belongs to the page under the centre of its box. Photos off every page, or on a page
    // that does not count, stay out of the total that the ratio rules see.
    if (TPage* page = FSheet->Pages()->PageAtPt(ABox.GetCenter())) {
        if (CountedPage(*page)) {
            ++FCurrent.Frames;
        }
    }
}

void TAssistantCalendar::CompletePageCount() {
    TStorageLock lock(*FStorage);
    // A run that ended on no page leaves the page count as it is.
    if (FSheet == nullptr || FSheet->Pages() == nullptr || FSheet->Pages()->Last() == nullptr) {
        return;
    }
    SettleNumberOfPages();
}

// ---------------------------------------------------------------------------------------------------------
// Counting

bool TAssistantCalendar::CountedPage(TPage& APage) {
    // The category number is compared as text with the style's list. With the list "1,3" a page of
    // category 3 counts unless its number is excluded, a page of category 2 does not, and an empty
    // list counts no page.
    if (FCategory->IndexOf(QString::number(APage.Category())) < 0) {
        return false;
    }
    return !FExcludePages->Found(APage.Number());
}

int TAssistantCalendar::CountedPages(TSheet& ASheet) {
    int result = 0;
    if (TPageList* pages = ASheet.Pages()) {
        for (int i = 0; i < pages->Count(); ++i) {
            if (TPage* page = pages->Get(i); page != nullptr && CountedPage(*page)) {
                ++result;
            }
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------------------
// Layout of a sheet

void TAssistantCalendar::InitSheet(int AMonth) {
    // FLayers must follow FSheet, so it is set again for each sheet, as SetCoverLayout does for
    // the cover.
    FLayers = FSheet->Layers();
    TPageList* pages = FSheet->Pages();
    const QString categories = pages != nullptr ? pages->GetCategories() : QString();
    const QString numbers = pages != nullptr ? pages->GetPageNumbersAsText() : QString();
    FLayouts->Reset();

    // A repository whose choice goes in turn offers a rejected layout again; a layout offered twice for
    // one sheet ends the search, and the sheet keeps its own layers.
    std::set<TLayoutRepositoryItem*> rejected;
    TLayoutRepositoryItem* chosen = nullptr;
    // Each attempt asks from the most specific to the most general: page numbers, month,
    // categories. One attempt more than there are layouts is enough, since after three different
    // rejected layouts out of three a fourth offer can only be a repeat.
    for (int attempt = 0; attempt <= FLayouts->Count(); ++attempt) {
        TLayoutRepositoryItem* candidate = nullptr;
        if (!numbers.isEmpty()) {
            candidate = FLayouts->RequestPages(numbers);
        }
        if (candidate == nullptr && AMonth != 0) {
            candidate = FLayouts->RequestMonth(categories, AMonth);
        }
        if (candidate == nullptr) {
            candidate = FLayouts->RequestCategory(categories);
        }
        if (candidate == nullptr || rejected.count(candidate) != 0) {
            break;
        }
        // A layout whose Check() is false is taken without applying the rules.
        if (!candidate->Check() || CheckValidLayout(*candidate->Layout())) {
            chosen = candidate;
            break;
        }
        rejected.insert(candidate);
        FLayouts->Release(candidate);
    }
    if (chosen != nullptr) {
        // The theme is kept in a member because RenderCalendarLayer needs it later, when the
        // layers of this sheet are painted.
        FCurrentTheme = chosen->Theme();
        AssignLayout(*chosen->Layout());
        NoteAppliedLayout(chosen->Name());
        // Released only after the layout has been applied and its name noted.
        chosen->FreeResources();
    }
    if ((FSheet->Flags() & sfBleedBackground) != 0) {
        SetBackground();
    }
}

void TAssistantCalendar::SetBackground() {
    // 5, a background from the repository, is not offered by the calendar styles.
    SetStyleBackground(nullptr);
}

bool TAssistantCalendar::IsLayoutFrameBox(TLLayer& ALayer) {
    // Unlike IsFillableFrameBox, this does not ask whether the box is named, so a named template
    // box still counts. A box whose name is a catalogue file still to be installed is left out in
    // both.
    return dynamic_cast<TLFrameBox*>(&ALayer) != nullptr && !ALayer.Locked() && !ALayer.Background() &&
           (ALayer.Empty() || ALayer.InvalidContent()) && !NeedsInstalling(ALayer.Name());
}

bool TAssistantCalendar::IsFillableFrameBox(TLayer& ALayer) {
    return dynamic_cast<TFrameBox*>(&ALayer) != nullptr && !ALayer.Locked() && !ALayer.Background() &&
           !ALayer.IsNamed() && (ALayer.Empty() || ALayer.InvalidContent()) &&
           !NeedsInstalling(ALayer.Name());
}

bool TAssistantCalendar::CheckValidLayout(TLayout& ALayout) {
    // The chosen product decides; the album's own ID stands in when there is none.
    const int productID = FProduct != nullptr ? FProduct->ID() : FAlbum->ID();
    if (productID != kWeeklyProduct) {
        return true;
    }
    TPageList* pages = FSheet->Pages();
    const int sheetPages = pages != nullptr ? pages->Count() : 0;
    if (ALayout.NumberOfPages() != sheetPages) {
        return false;
    }
    const int p = CountedPages(*FSheet);
    int b = 0;
    for (const auto& layer : ALayout.Layers()) {
        b += IsLayoutFrameBox(*layer) ? 1 : 0;
    }
    const int left = static_cast<int>(FFrames.size());
    // No page of the sheet counts for the ratios: a layout without photo boxes passes, and one
    // with boxes needs enough photos left and a match of orientations, whatever FR3 says.
    if (p == 0) {
        if (b == 0) {
            return true;
        }
        if (left < b) {
            return false;
        }
        return CheckValidLayoutExR3(ALayout);
    }
    // A sheet with counted pages needs at least one photo box.
    if (b == 0) {
        return false;
    }
    // The density and distribution rules of motor v2; every page of a week calendar is listed.
    const TV2Ratio rules = RatioRules();
    const int count = FAlbum->Sheets()->Count();
    // The rules weigh this sheet against the run so far: the photos left, whether this is the
    // album's last sheet, and the photos and pages counted on the sheets before it.
    const TV2Ratio::TState state{left, count > 0 && FAlbum->Sheets()->Get(count - 1) == FSheet, true,
                                 FCurrent.Frames, FCurrent.Pages};
    return rules.Density(true, b, p) && rules.Distribution(state, b, p) &&
           (!FR3 || CheckValidLayoutExR3(ALayout));
}

// Tests whether the next photos, as many as the layout has boxes, have exactly its mix of
// orientations; their order does not matter. Two landscape boxes and one portrait box start at
// h=2, v=1. Photos landscape, portrait, landscape lead to 1/1, 1/0, 0/0 and pass; three landscape
// photos end at -1/1 and fail. With no photos left any layout passes.
bool TAssistantCalendar::CheckValidLayoutExR3(TLayout& ALayout) {
    if (FFrames.empty()) {
        return true;
    }
    int b = 0;
    int h = 0;
    int v = 0;
    for (const auto& layer : ALayout.Layers()) {
        if (IsLayoutFrameBox(*layer)) {
            ++b;
            (LandscapeBox(layer->BoundRect()) ? h : v) += 1;
        }
    }
    if (b > static_cast<int>(FFrames.size())) {
        return false;
    }
    for (int i = 0; i < b; ++i) {
        (FFrames[static_cast<size_t>(i)]->Landscape() ? h : v) -= 1;
        if (h <= 0 && v <= 0) {
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// Calendar pictures

int TAssistantCalendar::WeekPageNumber(TLayer& ALayer) {
    if (TPage* page = PageOfLayer(&ALayer)) {
        return page->Number();
    }
    // A week layer off every page takes the number of the nearest one.
    TPageList* pages = FSheet != nullptr ? FSheet->Pages() : nullptr;
    if (pages == nullptr) {
        return 0;
    }
    const TPoint centre = ALayer.GetCenter();
    TPage* nearest = nullptr;
    // Starting at the maximum lets the first page win, and the strict comparison below keeps the
    // earlier page when two are equally near.
    int64_t best = INT64_MAX;
    for (int i = 0; i < pages->Count(); ++i) {
        TPage* page = pages->Get(i);
        if (page == nullptr) {
            continue;
        }
        const TRect r = page->BoundRect();
        // The distance to the page along each axis, 0 within its span. For a centre at X 2300
        // level with both pages, a page ending at 2100 gives 200, squared 40000, and one starting
        // at 2400 gives 100, squared 10000, so the second is nearer. The 64-bit type keeps the
        // squares from overflowing.
        const int64_t dx =
            centre.X < r.Left ? r.Left - centre.X : (centre.X > r.Right ? centre.X - r.Right : 0);
        const int64_t dy =
            centre.Y < r.Top ? r.Top - centre.Y : (centre.Y > r.Bottom ? centre.Y - r.Bottom : 0);
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = page;
        }
    }
    return nearest != nullptr ? nearest->Number() : 0;
}

void TAssistantCalendar::RenderCalendarLayer(TLayer& ALayer, const TCalendarLayerItem& AEntry,
                                             TDateTime& ADate) {
    const TRect bounds = ALayer.BoundRect();
    const int width = bounds.Width();
    const int height = bounds.Height();
    TIEBitmap* picture = nullptr;
    // A layer without area gets no picture: there is nothing to paint into.
    if (width > 0 && height > 0) {
        // The renderer is shared by all layers, so everything that varies from layer to layer is
        // set again before each painting.
        FRender->SetID(AEntry.CalendarID());
        if (FLegacy) {
            FRender->SetWidth(width);
            FRender->SetHeight(height);
            FRender->SetAlphaColor(ALayer.AlphaColor());
        } else {
            FRender->SetTheme(FCurrentTheme);
            FRender->SetWidth(width);
            FRender->SetHeight(height);
        }
        if (FAlbum->ID() == kWeeklyProduct && ALayer.Name() == QLatin1String("%WEEK%")) {
            // ADate is the caller's variable, so the weeks run on across layers and sheets. If the
            // entry leaves the date alone and it stands at the 6th, the first week layer shows the
            // week of the 6th, the next that of the 13th, and the caller is left with the 20th.
            ADate = AEntry.GetDate(ADate);
            const int page = WeekPageNumber(ALayer);
            FRender->SetDate(ADate);
            if (!FLegacy) {
                // Clears the value that an earlier month picture may have left in the shared
                // renderer.
                FRender->SetFortnight(0);
            }
            FRender->PaintWeekCalendar(page);
            ADate = IncDay(ADate, 7);
        } else {
            // The entry's date goes to the renderer only. ADate stays, so other layers of the
            // sheet start from the sheet's date and not from this one.
            FRender->SetDate(AEntry.GetDate(ADate));
            if (!FLegacy) {
                FRender->SetMoonDay(AEntry.MoonDay());
                FRender->SetFortnight(AEntry.Fortnight());
            }
            FRender->Paint();
        }
        // The bitmap belongs to the painter and stands for its last picture, so it has to be
        // stored before the next layer is painted.
        picture = FRender->Bitmap();
    } else {
        Trace(QStringLiteral("TAssistantCalendar.RenderCalendarLayer(%1): the layer has no area")
                  .arg(ALayer.Name()));
    }
    StorePicture(ALayer, picture);
    // Done also when no picture was stored, so the layer does not stay marked as having invalid
    // content.
    ALayer.SetInvalidContent(false);
    ALayer.Update();
}

void TAssistantCalendar::StorePicture(TLayer& ALayer, TIEBitmap* ABitmap) {
    auto* image = dynamic_cast<TImageBox*>(&ALayer);
    auto* frame = dynamic_cast<TFrameBox*>(&ALayer);
    // Only image and photo boxes can take a picture; for other layers, or without a painted
    // bitmap, the layer keeps its content.
    if (ABitmap == nullptr || ABitmap->IsEmpty() || (image == nullptr && frame == nullptr)) {
        return;
    }
    TMemoryStream stream;
    TImageEnIO io(ABitmap);
    TIOParams& params = io.Params();
    // The picture was painted at the layer's size in pixels, so writing the album's resolution
    // keeps its physical size: 600 pixels at 300 per inch remain 2 inches.
    params.DpiX = FAlbum->PixelsPerInch();
    params.DpiY = FAlbum->PixelsPerInch();
    // JPEG cannot hold transparency, so pictures with an alpha channel go out as lossless PNG.
    if (ABitmap->HasAlphaChannel()) {
        params.PNG_Filter = ioPNG_FILTER_PAETH;
        params.PNG_Compression = 9;
        io.SaveToStream(stream, ioPNG);
    } else {
        params.JPEG_ColorSpace = ioJPEG_RGB;
        params.JPEG_Quality = 96;
        params.JPEG_DCTMethod = ioJPEG_ISLOW;
        // Colour is kept at full resolution, because subsampling would blur the edges of small
        // coloured text and thin lines.
        params.JPEG_CromaSubsampling = ioJPEG_NONE;
        io.SaveToStream(stream, ioJPEG);
    }
    // Writing leaves the position at the end of the stream; the layer has to read from the start.
    stream.SetPosition(0);
    if (image != nullptr) {
        image->LoadFromStream(stream);
    } else {
        frame->LoadFromStream(stream);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The cover

void TAssistantCalendar::SetCoverLayout() {
    TStorageLock lock(*FStorage);
    FAlbum->SetCover(FProductCover);
    FSheet = FAlbum->Cover();
    if (FSheet == nullptr) {
        return;
    }
    FLayers = FSheet->Layers();
    TCoverRepositoryItem* item = FCovers->Locate(FCoverLayout);
    // Without a layout of that name the cover keeps the pages and layers it has.
    if (item == nullptr) {
        return;
    }
    struct TRelease {
        TCoverRepositoryItem* Item;
        // Frees the item's resources on every way out from here on, also when an exception is
        // thrown.
        ~TRelease() { Item->FreeResources(); }
    } release{item};

    // The cover starts again from the first day of the run's month; the date reached by the sheets
    // plays no part.
    TDateTime coverDate = StartOfTheMonth(FDate);
    TCalendarSheetItem* coverItem = FSheetData->Cover();
    if (coverItem != nullptr) {
        coverDate = coverItem->GetDate(coverDate, 0);
    }
    // Keeps the theme of the last sheet from colouring the cover's calendars.
    FCurrentTheme = 0;

    TLayout* layout = item->Layout();
    // The old content goes first, because the loops below add the layout's pages and layers to
    // these same lists.
    FSheet->Layers()->Clear();
    FSheet->Pages()->Clear();
    FAlbum->SetBackSize(0);
    FSheet->SetWidth(layout->Width());
    FSheet->SetHeight(layout->Height());
    FSheet->SetAlphaColor(layout->AlphaColor());
    FSheet->SetRotation(layout->Rotation());
    FSheet->SetFlags(sfBleedBackground);
    // 100 tenths of a millimetre, so 10 mm: at 300 pixels per inch 100 * 300 / 254 gives 118
    // pixels.
    const int margin = MulDiv(100, FPixelsPerInch, 254);
    for (size_t i = 0; i < layout->Pages().size(); ++i) {
        auto* page = TAlbumObject::Create<TPage>(FStorage);
        page->SetBoundRect(layout->Pages()[i]);
        page->SetMargins({margin, margin, margin, margin});
        page->SetRotation(0);
        page->SetPageNumberPosition(pnNone);
        // A layout may list fewer categories than pages; the remaining pages get category 0 and
        // with it the number -2 below.
        const int category = i < layout->Categories().size() ? layout->Categories()[i] : 0;
        page->SetCategory(category);
        page->SetNumber(category == 2 ? -1 : -2);
        FSheet->Pages()->Add(page);
    }

    for (const auto& source : layout->Layers()) {
        TLayer* layer = CreateLayerFromTemplate(*source);
        if (layer == nullptr) {
            continue;
        }
        if (FSheet->FixLayerBleeds(layer)) {
            FSheet->FixResizedLayer(layer);
        }
        if (!layer->Background() && coverItem != nullptr) {
            // Calendar layers come first here too. The reference to coverDate lets several week
            // layers on the cover show successive weeks.
            if (TCalendarLayerItem* entry = coverItem->Layers().Locate(layer->Name())) {
                RenderCalendarLayer(*layer, *entry, coverDate);
                continue;
            }
        }
        const QString name = layer->Name();
        if (layer->Background()) {
            TFileResource* file = name.isEmpty() ? nullptr : LocateFileResource(name);
            // A background that already has content, or whose file is unknown or still to be
            // installed, is left as the template made it.
            if (layer->Empty() && file != nullptr && !file->InstallNeeded()) {
                TLayer* background = nullptr;
                // The kind of file picks the loader: a pattern becomes a brush, an XML file a
                // background described by that file, anything else an image.
                if (FindFileFormat(GetFileResourceFileName(name)) == ioPATT) {
                    background = SetBrushBackgroundFromFile(GetFileResourceFileName(name));
                } else if (name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)) {
                    background = SetBackgroundFromFile(name);
                } else {
                    background = SetImageBackgroundFromFile(GetFileResourceFileName(name));
                }
                (background != nullptr ? background : layer)->Update();
            }
        } else if (auto* text = dynamic_cast<TRTFBox*>(layer)) {
            if (name == QLatin1String("%BACK%") || name == QLatin1String("%TITLE%")) {
                SetRTFText(*text, FCoverTitle);
            }
        } else if (auto* frame = dynamic_cast<TFrameBox*>(layer);
                   frame != nullptr && FCoverFrames != nullptr) {
            for (int i = 0; i < FCoverFrames->Count(); ++i) {
                // The list pairs layer names with picture files and ignores case. The first
                // matching name ends the search, even if its file is missing or cannot be loaded.
                if (FCoverFrames->Names(i).compare(name, Qt::CaseInsensitive) != 0) {
                    continue;
                }
                const QString file = FCoverFrames->ValueFromIndex(i);
                if (QFile::exists(file) && frame->LoadFromFile(file)) {
                    frame->SetInvalidContent(false);
                    if (FLegacy) {
                        frame->Update();
                    }
                }
                break;
            }
        }
    }
    // The cover size is set only now that the pages and layers of the new layout are in place.
    FAlbum->SetCoverSize();
    FAlbum->SetDealerLogo(FSheet);
    if (FLegacy) {
        FSheet->RefreshThumbnail();
    }
    FreeResources();
}

// ---------------------------------------------------------------------------------------------------------
// The legacy motor

TLegacyAssistantCalendar::TLegacyAssistantCalendar() : TAssistantCalendar(true) {}

void TLegacyAssistantCalendar::SetRenderFactory(TRenderFactory AFactory) {
    // Affects motors that have not yet made their painter; one that has already run keeps the
    // painter it has.
    std::lock_guard<std::mutex> guard(LegacyFactoryLock);
    LegacyFactory() = std::move(AFactory);
}

std::unique_ptr<TCalendarPainter> TLegacyAssistantCalendar::CreatePainter() {
    TRenderFactory factory;
    {
        std::lock_guard<std::mutex> guard(LegacyFactoryLock);
        // Copied under the lock and called after its release, so a factory that itself calls
        // SetRenderFactory does not block on this mutex.
        factory = LegacyFactory();
    }
    std::unique_ptr<TCalendarPainter> painter = factory ? factory() : nullptr;
    // Reached when no factory is set and also when the factory returns nothing, so the run always
    // gets a painter.
    if (!painter) {
        painter = std::make_unique<TLegacyCalendarRenderPainter>();
    }
    return painter;
}

}  // namespace brv
