// Steps of TCustomAssistant that the photo-book motors share: the product's template project, the page
// count settled where the photos ran out, and the content of a layer made from a cover template.
//
// Locks: SettleNumberOfPages and FillCoverLayer rely on the calling motor; the background operations they
// reach take the store's lock where they need it. Everything runs on the motor's thread.
#include "layoutmotor/Assistant.Motor.h"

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

namespace brv {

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

void TCustomAssistant::SetAlbumNumberOfPages(int AValue) {
    if (FTemplateFileName.isEmpty()) {
        FAlbum->SetNumberOfPages(AValue);
    } else {
        FAlbum->SetNumberOfPages(AValue, FTemplateFileName);
    }
}

void TCustomAssistant::AddMessage(const QString& AText) {
    if (!FMessage.isEmpty()) {
        FMessage += QLatin1Char('\n');
    }
    FMessage += AText;
}

void TCustomAssistant::NoteAppliedLayout(const QString& AName) {
    FAppliedLayouts[FAlbum->Sheets()->IndexOf(FSheet)] = AName;
}

void TCustomAssistant::SettleNumberOfPages() {
    if (FNumberOfPages != 0 || FAlbum->NumberOfPagesMin() == FAlbum->NumberOfPagesMax() ||
        FAlbum->NumberOfPagesMul() <= 0) {
        return;
    }
    TPage* last = FSheet != nullptr && FSheet->Pages() != nullptr ? FSheet->Pages()->Last() : nullptr;
    int count = last != nullptr ? last->Number() : 0;
    count = std::max(count, FAlbum->NumberOfPagesMin());
    const int step = FAlbum->NumberOfPagesMul();
    if (count % step != 0) {
        count += step - count % step;
    }
    FNumberOfPages = count;
    SetAlbumNumberOfPages(count);
}

bool TCustomAssistant::PageCounted(TPage& APage) {
    if (FCategory->IndexOf(QString::number(APage.Category())) < 0) {
        return false;
    }
    const int number = APage.Number();
    return std::none_of(FExcludePages->Items().begin(), FExcludePages->Items().end(),
                        [number](const TPageRange& ARange) { return ARange.Low <= number && number <= ARange.High; });
}

std::vector<std::unique_ptr<TCustomAssistant::TCustomFrame>>::iterator TCustomAssistant::ChooseFrame(
    bool ALandscape) {
    const auto result = std::find_if(FFrames.begin(), FFrames.end(),
                                     [ALandscape](const auto& AFrame) { return AFrame->Landscape() == ALandscape; });
    return result != FFrames.end() ? result : FFrames.begin();
}

namespace {

// A catalogue file that is there to be read.
bool InstalledFile(const QString& AName) {
    TFileResource* file = AName.isEmpty() ? nullptr : LocateFileResource(AName);
    return file != nullptr && !file->InstallNeeded();
}

bool PatternFile(const QString& AFileName) {
    const std::optional<TIEFileFormatInfo> format = IEFileFormatGetInfoByName(AFileName);
    return format.has_value() && format->FileType == ioPATT;
}

}  // namespace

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
    if (!QFileInfo::exists(photo) || !box->LoadFromFile(photo)) {
        return;
    }
    box->SetInvalidContent(false);
    if (AFullCover) {
        box->Update();
    }
}

}  // namespace brv
