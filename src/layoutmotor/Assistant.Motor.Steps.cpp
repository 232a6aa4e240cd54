// Steps of TCustomAssistant that the photo-book motors share: the product's template project, the page
// count settled where the photos ran out, and the content of a layer made from a cover template.
//
// Locks: SettleNumberOfPages and FillCoverLayer rely on the calling motor; the background operations they
// reach take the store's lock where they need it. Everything runs on the motor's thread.
#include "layoutmotor/Assistant.Motor.h"

#include "album/Album.Storage.h"
#include "catalog/Layout.Layers.h"
#include "catalog/Layout.h"
#include "core/StorageLock.h"
#include "layoutmotor/Assistant.Motor.Repository.h"
#include "layoutmotor/Assistant.Motor.V2.Plan.h"
#include "platform/imagepack/IEIOParams.h"
#include "rtl/Math.h"
#include "rtl/Streams.h"

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.h"
#include "catalog/Entities.h"
#include "catalog/PageRangeList.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "platform/imagepack/IEFileFormats.h"
#include "rtl/StringList.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdint>

namespace brv {

// A template file name set on the assistant wins over the product's own. EInOutError is raised
// only when that name is empty and there is no product, or the product has no template.
QString TCustomAssistant::ProductTemplateFileName() {
    if (!FTemplateFileName.isEmpty()) {
        return FTemplateFileName;
    }
    TFileResource* file = FProduct != nullptr ? FProduct->Template() : nullptr;
    if (file == nullptr) {
        throw EInOutError(QStringLiteral("El producto no tiene plantilla"));
    }
    return file->FileName();
}

// The template file name is passed on only when one is set; otherwise the album's one-argument
// overload is used.
void TCustomAssistant::SetAlbumNumberOfPages(int AValue) {
    if (FTemplateFileName.isEmpty()) {
        FAlbum->SetNumberOfPages(AValue);
    } else {
        FAlbum->SetNumberOfPages(AValue, FTemplateFileName);
    }
}

// The line break goes in front of every text but the first, so the collected message neither
// starts nor ends with one of its own.
void TCustomAssistant::AddMessage(const QString& AText) {
    if (!FMessage.isEmpty()) {
        FMessage += QLatin1Char('\n');
    }
    FMessage += AText;
}

// The key is the position the sheet has at the time of the call; noting the same position again
// replaces the earlier name.
void TCustomAssistant::NoteAppliedLayout(const QString& AName) {
    FAppliedLayouts[FAlbum->Sheets()->IndexOf(FSheet)] = AName;
}

void TCustomAssistant::SettleNumberOfPages() {
    // A page count already set, or a product with a single possible count, is left alone. The test
    // of the multiple also keeps the remainder below from dividing by zero.
    if (FNumberOfPages != 0 || FAlbum->NumberOfPagesMin() == FAlbum->NumberOfPagesMax() ||
        FAlbum->NumberOfPagesMul() <= 0) {
        return;
    }
    TPage* last = FSheet != nullptr && FSheet->Pages() != nullptr ? FSheet->Pages()->Last() : nullptr;
    int count = last != nullptr ? last->Number() : 0;
    // Without a sheet or a last page the count starts at 0 and so becomes the minimum.
    count = std::max(count, FAlbum->NumberOfPagesMin());
    const int step = FAlbum->NumberOfPagesMul();
    // Rounds up to the next multiple: with last page 21 and a step of 4 the remainder is 1, so 3
    // is added and the count is 24.
    if (count % step != 0) {
        count += step - count % step;
    }
    // A count other than 0 stored here makes later calls return at once.
    FNumberOfPages = count;
    SetAlbumNumberOfPages(count);
}

// The ratio and the places each give a bound and the lower one counts. With 10 free pages, a ratio
// of 2.5, 2 places per page and 3 fixed frames the ratio allows 28 and the places 23, so the
// result is 23. APlacesPerPage of 0 or less leaves only the ratio.
int MostPhotos(int AFreePages, double ARatioMax, int APlacesPerPage, int AFixFrames) {
    const int byRatio = int(Round(AFreePages * ARatioMax + AFixFrames));
    if (APlacesPerPage <= 0) {
        return byRatio;
    }
    // The product is taken in 64 bits so that it cannot overflow, and negative free pages offer no
    // places. The minimum with byRatio brings the result back into the range of int.
    const int64_t places = int64_t(std::max(AFreePages, 0)) * APlacesPerPage + AFixFrames;
    return int(std::min<int64_t>(byRatio, places));
}

// Frames still in FFrames count as not placed, and one is enough to raise. ATotal is the number of
// photos named in the message.
void TCustomAssistant::CheckEveryFramePlaced(int ATotal) {
    if (FFrames.empty()) {
        return;
    }
    int left = static_cast<int>(FFrames.size());
    const int most = MostPlaceable();
    // The number reported is at most the excess over what can be placed: with 100 photos, room for
    // 90 and 15 frames left it is 10. A negative bound from MostPlaceable is ignored.
    if (most >= 0 && ATotal > most) {
        left = std::min(left, ATotal - most);
    }
    throw Exception(QStringLiteral("No se han podido colocar %1 de las %2 fotos: la maquetación no se ha hecho.")
                        .arg(left)
                        .arg(ATotal));
}

// The values are passed by position, so their order must follow the fields of TV2Ratio.
TV2Ratio TCustomAssistant::RatioRules() const {
    return {FRatioMin, FRatioMax, FFixedNumberOfFrames, FFixedNumberOfPages};
}

// FCategory holds the categories as decimal text, hence the conversion. A page counts when its
// category is listed and its number is not among the excluded ones.
bool TCustomAssistant::PageCounted(TPage& APage) {
    if (FCategory->IndexOf(QString::number(APage.Category())) < 0) {
        return false;
    }
    return !FExcludePages->Found(APage.Number());
}

std::vector<std::unique_ptr<TCustomAssistant::TCustomFrame>>::iterator TCustomAssistant::ChooseFrame(
    bool ALandscape) {
    const auto result = std::find_if(FFrames.begin(), FFrames.end(),
                                     [ALandscape](const auto& AFrame) { return AFrame->Landscape() == ALandscape; });
    // Without a frame of the wanted orientation the first one is taken, whatever its orientation.
    // With FFrames empty this is end(), which the caller must not dereference.
    return result != FFrames.end() ? result : FFrames.begin();
}

namespace {

// A catalogue file that is there to be read.
bool InstalledFile(const QString& AName) {
    TFileResource* file = AName.isEmpty() ? nullptr : LocateFileResource(AName);
    return file != nullptr && !file->InstallNeeded();
}

// The local file of a catalogue file name; another name is taken as a path.
QString LocalFile(const QString& AName) {
    TFileResource* file = AName.isEmpty() || ResourceInstaller == nullptr ? nullptr : LocateFileResource(AName);
    return file != nullptr ? file->FileName() : AName;
}

// A file of the program's pattern container.
bool IsPatternFile(const QString& AFileName) {
    // Decides by the content, not the name; a file that raises an Exception on opening or reading
    // counts as no pattern.
    try {
        TFileStreamEx file(AFileName, fmOpenRead);
        return FindStreamFormat(file) == ioPATT;
    } catch (const Exception&) {
        return false;
    }
}

bool PatternFile(const QString& AFileName) {
    const std::optional<TIEFileFormatInfo> format = IEFileFormatGetInfoByName(AFileName);
    return format.has_value() && format->FileType == ioPATT;
}

}  // namespace

// The layer's name decides what it receives: a catalogue file for a background, a placeholder for
// a text, a key of FCoverFrames for a frame. AFullCover also admits patterns as background and
// updates the filled background or frame.
void TCustomAssistant::FillCoverLayer(TLayer* ALayer, bool AFullCover) {
    const QString name = ALayer->Name();
    if (ALayer->Background()) {
        if (!ALayer->Empty() || !InstalledFile(name)) {
            return;
        }
        TLayer* result = nullptr;
        if (AFullCover && PatternFile(name)) {
            result = SetBrushBackgroundFromFile(GetFileResourceFileName(name));
        } else if (name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)) {
            result = SetBackgroundFromFile(name);
        } else {
            return;
        }
        if (AFullCover && result != nullptr) {
            result->Update();
        }
        return;
    }
    if (auto* text = dynamic_cast<TRTFBox*>(ALayer)) {
        if (name == QLatin1String("%BACK%") || name == QLatin1String("%TITLE%")) {
            SetRTFText(*text, FCoverTitle);
        }
        return;
    }
    auto* box = dynamic_cast<TFrameBox*>(ALayer);
    if (box == nullptr || FCoverFrames == nullptr || FCoverFrames->IndexOfName(name) < 0) {
        return;
    }
    const QString photo = FCoverFrames->Values(name);
    // The invalid-content mark is cleared only after the photo has loaded; a missing or unreadable
    // photo leaves it as it was.
    if (!QFileInfo::exists(photo) || !box->LoadFromFile(photo)) {
        return;
    }
    box->SetInvalidContent(false);
    if (AFullCover) {
        box->Update();
    }
}

void TCustomAssistant::SetStyleBackground(TBackgroundRepository* ARepository) {
    // An existing background wins over the style's. Returning before the switch also keeps such a
    // sheet from counting as a request in the repository.
    for (int i = 0; i < FLayers->Count(); ++i) {
        if (FLayers->Get(i)->Background()) {
            return;
        }
    }
    switch (FBackgroundType) {
        case 0:
            SetImageBackgroundFromFile(LocalFile(FBackgroundFile));
            break;
        case 1:
            SetColorBackground(FBackgroundColor);
            break;
        case 2:
            if (FBackgroundGradients != nullptr) {
                SetGradientBackground(*FBackgroundGradients, FBackgroundDirection, QStringLiteral("Background"));
            }
            break;
        case 3:
            SetBrushBackgroundFromFile(LocalFile(FBackgroundFile));
            break;
        case 4:
            SetBackgroundFromFile(FBackgroundFile);
            break;
        case 5:
            // No repository, or a request that gets nothing, leaves the sheet without a style
            // background.
            if (TBackgroundRepositoryItem* item = ARepository != nullptr ? ARepository->GetRandom() : nullptr) {
                SetImageBackgroundFromFile(LocalFile(item->FileName));
            }
            break;
        default:
            break;
    }
}

void TCustomAssistant::SetStyleCoverLayout(TCoverRepository& ARepository) {
    TCoverRepositoryItem* item = nullptr;
    {
        TStorageLock lock(*FStorage);
        FAlbum->SetCover(FProductCover);
        FSheet = FAlbum->Cover();
        if (FSheet == nullptr) {
            return;
        }
        // CreateLayerFromTemplate adds to FLayers, so it must point at the cover's list before the
        // template's layers are made.
        FLayers = FSheet->Layers();
        item = ARepository.Locate(FCoverLayout);
        if (item == nullptr) {
            return;
        }
    }
    try {
        // CreateLayerFromTemplate takes this lock again while it is held here, so the lock has to
        // be re-enterable by its thread. It is released before the handler or the final clean-up
        // runs.
        TStorageLock lock(*FStorage);
        TLayout& layout = *item->Layout();
        while (FLayers->Count() > 0) {
            // Extracted before it is freed, so the list never holds a freed layer.
            TAlbumObject::Free(FLayers->Extract(FLayers->Get(FLayers->Count() - 1)));
        }
        TPageList* pages = FSheet->Pages();
        while (pages->Count() > 0) {
            pages->Delete(pages->Get(pages->Count() - 1));
        }
        FAlbum->SetBackSize(0);
        FSheet->SetWidth(layout.Width());
        FSheet->SetHeight(layout.Height());
        FSheet->SetAlphaColor(layout.AlphaColor());
        FSheet->SetRotation(layout.Rotation());
        FSheet->SetFlags(sfBleedBackground);
        // 100/254 of an inch, which is 10 mm, in pixels: at 300 pixels per inch 30000/254 is
        // rounded to 118.
        const int margin = MulDiv(100, FPixelsPerInch, 254);
        for (size_t i = 0; i < layout.Pages().size(); ++i) {
            const int category = i < layout.Categories().size() ? layout.Categories()[i] : 0;
            auto* page = TAlbumObject::Create<TPage>(FStorage);
            page->SetBoundRect(layout.Pages()[i]);
            page->SetMargins({margin, margin, margin, margin});
            page->SetRotation(0);
            page->SetPageNumberPosition(pnNone);
            page->SetCategory(category);
            // Category 2 gets -1; any other, including a page the template gives no category, gets
            // -2.
            page->SetNumber(category == 2 ? -1 : -2);
            pages->Add(page);
        }
        for (const auto& source : layout.Layers()) {
            TLayer* layer = CreateLayerFromTemplate(*source);
            if (layer == nullptr) {
                continue;
            }
            if (FSheet->FixLayerBleeds(layer)) {
                FSheet->FixResizedLayer(layer);
            }
            const QString name = layer->Name();
            if (layer->Background()) {
                // Starts as the layer itself, so a background that already has content, or whose
                // file is not installed, is still updated below. A replacement may come back null.
                TLayer* background = layer;
                TFileResource* file = layer->Empty() ? LocateFileResource(name) : nullptr;
                if (file != nullptr && !file->InstallNeeded()) {
                    if (name.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive)) {
                        background = SetBackgroundFromFile(name);
                    } else if (IsPatternFile(file->FileName())) {
                        background = SetBrushBackgroundFromFile(file->FileName());
                    }
                }
                if (background != nullptr) {
                    background->Update();
                }
            } else if (auto* text = dynamic_cast<TRTFBox*>(layer);
                       text != nullptr && (name == QLatin1String("%BACK%") || name == QLatin1String("%TITLE%"))) {
                SetRTFText(*text, FCoverTitle);
            } else if (auto* box = dynamic_cast<TFrameBox*>(layer); box != nullptr && FCoverFrames != nullptr) {
                const int index = FCoverFrames->IndexOfName(name);
                const QString photo = index >= 0 ? FCoverFrames->ValueFromIndex(index) : QString();
                if (!photo.isEmpty() && QFileInfo::exists(photo) && box->LoadFromFile(photo)) {
                    box->SetInvalidContent(false);
                    box->Update();
                }
            }
        }
        FAlbum->SetCoverSize();
        FAlbum->SetDealerLogo(FSheet);
        FSheet->RefreshThumbnail();
    } catch (...) {
        // The template is dropped on failure too, so it does not stay loaded in the repository's
        // item.
        item->FreeResources();
        throw;
    }
    FreeResources();
    // Only now, because layout refers to the template this item owns.
    item->FreeResources();
}

}  // namespace brv
