#include "layoutmotor/Assistant.Motor.ProductTemplate.h"

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Products.PaperSizes.h"
#include "catalog/Products.h"
#include "dunmarro/maindefs.h"
#include "rtl/Exceptions.h"
#include "rtl/Math.h"
#include "rtl/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <vector>

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brv {

// The product flag of prints: as many sheets as photos, one page each.
constexpr int kPrintsProductFlag = 0x40;

namespace {

class TTemplateBuilder {
public:
    TTemplateBuilder(TCustomAlbumStorage& AStorage, int ASheetWidth, int ASheetHeight, int APixelsPerInch,
                     const TRect& ABleedBox)
        : FStorage(AStorage),
          FWidth(ASheetWidth),
          FHeight(ASheetHeight),
          FPixelsPerInch(APixelsPerInch),
          FBleedBox(ABleedBox) {}

    // Sheet AIndex: the existing one, or a new one appended (sheets are asked for in increasing order).
    TSheet* Sheet(int AIndex) {
        TSheetList* sheets = FStorage.Album()->Sheets();
        if (AIndex < sheets->Count()) {
            return sheets->Get(AIndex);
        }
        auto* sheet = TAlbumObject::Create<TSheet>(&FStorage);
        sheet->SetParent(FStorage.Album());
        sheets->Add(sheet);
        sheet->SetWidth(FWidth);
        sheet->SetHeight(FHeight);
        sheet->SetPixelsPerInch(FPixelsPerInch);
        sheet->SetPixelFormat(ie24RGB);
        sheet->SetBleedLeft(-FBleedBox.Left);
        sheet->SetBleedTop(-FBleedBox.Top);
        sheet->SetBleedRight(FBleedBox.Right - FWidth);
        sheet->SetBleedBottom(FBleedBox.Bottom - FHeight);
        sheet->SetAlphaColor(0xFFFFFFFF);
        sheet->SetFlags(7);
        sheet->Pages();
        sheet->Layers();
        return sheet;
    }
    // Page APosition of the sheet: a new one when the sheet has fewer pages.
    void Page(TSheet& ASheet, int APosition, int ANumber, const TRect& ARect, int ACategory) {
        TPageList* pages = ASheet.Pages();
        TPage* page = nullptr;
        if (APosition >= pages->Count()) {
            page = TAlbumObject::Create<TPage>(&FStorage);
            page->SetParent(&ASheet);
            pages->Add(page);
        } else {
            page = pages->Get(APosition);
        }
        page->SetNumber(ANumber);
        page->SetBoundRect(ARect);
        page->SetCategory(ACategory);
    }
    // Panel AIndex of ACount side by side.
    TRect Panel(int AIndex, int ACount) const {
        return {AIndex * FWidth / ACount, 0, (AIndex + 1) * FWidth / ACount, FHeight};
    }
    static void Empty(TSheet& ASheet) {
        TPageList* pages = ASheet.Pages();
        while (pages->Count() > 0) {
            pages->Delete(pages->Get(pages->Count() - 1));
        }
        TLayerList* layers = ASheet.Layers();
        while (layers->Count() > 0) {
            TAlbumObject::Free(layers->Extract(layers->Get(layers->Count() - 1)));
        }
    }
    const TRect& BleedBox() const { return FBleedBox; }

private:
    TCustomAlbumStorage& FStorage;
    int FWidth;
    int FHeight;
    int FPixelsPerInch;
    TRect FBleedBox;
};

// Raises when ABackup cannot be replaced by a file: a folder stands there.
void CheckReplaceable(const QString& ABackup) {
    struct stat info {};
    if (::lstat(QFile::encodeName(ABackup).constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
        throw EWriteError(
            QStringLiteral("No se pudo borrar \"%1\": %2").arg(ABackup, SysErrorMessage(EISDIR)));
    }
}

void RenameFile(const QString& AFrom, const QString& ATo) {
    if (::rename(QFile::encodeName(AFrom).constData(), QFile::encodeName(ATo).constData()) != 0) {
        throw EWriteError(QStringLiteral("No se pudo renombrar \"%1\" a \"%2\": %3")
                              .arg(AFrom, ATo, SysErrorMessage(errno)));
    }
}

// The earlier file goes to ABackup in one step, an older backup being replaced; without an earlier file an
// older backup is deleted. True when the earlier file was moved.
bool StepAside(const QString& AFileName, const QString& ABackup) {
    if (QFileInfo::exists(AFileName)) {
        RenameFile(AFileName, ABackup);
        return true;
    }
    if (::unlink(QFile::encodeName(ABackup).constData()) != 0 && errno != ENOENT) {
        throw EWriteError(
            QStringLiteral("No se pudo borrar \"%1\": %2").arg(ABackup, SysErrorMessage(errno)));
    }
    return false;
}

// The paper size of the product that APaperSize names; nil when it names none of the product's.
TProductPaperSize* ProductPaperSize(TProduct& AProduct, TProductPaperSize* APaperSize) {
    TProductPaperSize* paper = nullptr;
    if (APaperSize != nullptr) {
        for (TProductPaperSize* item : AProduct.PaperSizes().List()) {
            paper = item == APaperSize ? item : paper;
        }
    }
    return paper;
}

// The album's sizes, resolution, page numbers and paper from the product.
void SetUpAlbum(TAlbum& AAlbum, TProduct& AProduct, TProductPaperSize* APaper) {
    AAlbum.SetID(AProduct.ID());
    AAlbum.SetHORZSIZE(AProduct.HORZSIZE());
    AAlbum.SetVERTSIZE(AProduct.VERTSIZE());
    AAlbum.SetPixelsPerInch(AProduct.PixelsPerInch());
    AAlbum.SetWidth(AProduct.Width());
    AAlbum.SetHeight(AProduct.Height());
    AAlbum.SetPageNumberFirst(AProduct.PageNumberFirst());
    AAlbum.SetPageNumberLast(AProduct.PageNumberLast());
    AAlbum.SetNumberOfPagesMin(AProduct.NumberOfPagesMin());
    AAlbum.SetNumberOfPagesMax(AProduct.NumberOfPagesMax());
    AAlbum.SetNumberOfPagesMul(AProduct.NumberOfPagesMul());
    if (APaper != nullptr) {
        AAlbum.SetPaperSize(APaper);
    }
}

// The bleed box of a sheet of ASheetWidth x ASheetHeight: the bleed all round, or for kind 2 the product's
// size and bleed centred on the sheet.
TRect TemplateBleedBox(TProduct& AProduct, int AKind, int ASheetWidth, int ASheetHeight, int APixelsPerInch) {
    const int bleed = MulDiv(AProduct.Bleed(), APixelsPerInch, 254);
    if (AKind != 2) {
        return {-bleed, -bleed, ASheetWidth + bleed, ASheetHeight + bleed};
    }
    const int c = MulDiv(20 * AProduct.HORZSIZE() + 2 * AProduct.Bleed(), APixelsPerInch, 254);
    const int d = MulDiv(10 * AProduct.VERTSIZE() + 2 * AProduct.Bleed(), APixelsPerInch, 254);
    const int dx = (ASheetWidth - c) / 2;
    const int dy = (ASheetHeight - d) / 2;
    return {dx, dy, dx + c, dy + d};
}

// The numbered pages of a template: First to Max - Last.
struct TTemplatePages {
    int First;
    int Max;
    int Last;
};

// Kind 0: spreads of two pages, the first page alone on the first sheet; the first and last sheets unflagged.
void LayOutSpreads(TTemplateBuilder& b, TAlbum& AAlbum, const TTemplatePages& APages) {
    for (int i = APages.First; i <= APages.Max - APages.Last; ++i) {
        const int k = i - APages.First + 1;
        TSheet* sheet = b.Sheet(k / 2);
        b.Page(*sheet, i == APages.First ? 0 : k % 2, i, b.Panel(k % 2, 2), k / 2 + 1);
        if (i == APages.First || i == APages.Max - APages.Last) {
            sheet->SetFlags(0);
        }
    }
    AAlbum.ReNumberPages(0);
}

// Kind 1: spreads of two pages, after a cover sheet of its own when the product has no covers.
void LayOutSpreadsAfterCover(TTemplateBuilder& b, TAlbum& AAlbum, TProduct& AProduct, const TTemplatePages& APages,
                             int ASheetWidth, int ASheetHeight) {
    const bool cover = AProduct.Covers().Count() == 0;
    if (cover) {
        TSheet* sheet = b.Sheet(0);
        TTemplateBuilder::Empty(*sheet);
        sheet->SetFlags(1);
        b.Page(*sheet, 0, -1, {0, 0, ASheetWidth / 2, ASheetHeight}, 1);
        b.Page(*sheet, 1, -2, {ASheetWidth / 2, 0, ASheetWidth, ASheetHeight}, 2);
    }
    for (int i = APages.First; i <= APages.Max - APages.Last; ++i) {
        const int k = i - APages.First;
        b.Page(*b.Sheet(k / 2 + (cover ? 1 : 0)), k % 2, i, b.Panel(k % 2, 2), 3);
    }
    AAlbum.ReNumberPages(0);
}

// Kind 2: spreads of two pages between a first and a last page of their own (numbers -3 and -4).
void LayOutSpreadsWithEndPages(TTemplateBuilder& b, TAlbum& AAlbum, const TTemplatePages& APages) {
    for (int i = APages.First - 1; i <= APages.Max - APages.Last + 1; ++i) {
        const int k = i - APages.First + 2;
        TSheet* sheet = b.Sheet(k / 2);
        int number = i;
        int category = 4;
        if (i == APages.First - 1) {
            sheet->SetFlags(0);
            number = -3;
            category = 3;
        } else if (i == APages.Max - APages.Last + 1) {
            sheet->SetFlags(0);
            number = -4;
            category = 5;
        }
        b.Page(*sheet, k % 2, number, b.Panel(k % 2, 2), category);
    }
    AAlbum.ReNumberPages(0);
}

// Kinds 7, 8 and 9: one page a sheet; kind 8 a single sheet filled by a photo box, kind 9 with its photo
// boxes fitted to the page, kinds 7 and 9 on a transparent sheet.
void LayOutSinglePages(TTemplateBuilder& b, TCustomAlbumStorage& AStore, TAlbum& AAlbum, int AKind,
                       const TTemplatePages& APages, int APageWidth, int APageHeight) {
    for (int i = APages.First; i <= (AKind == 8 ? APages.First : APages.Max - APages.Last); ++i) {
        TSheet* sheet = b.Sheet(i - APages.First);
        TTemplateBuilder::Empty(*sheet);
        if (AKind != 8) {
            sheet->SetAlphaColor(0);
        }
        b.Page(*sheet, 0, AKind == 8 ? 1 : i, {0, 0, APageWidth, APageHeight}, i - APages.First + 1);
        if (AKind == 9) {
            sheet->FitPagePhotoBoxes(true);
        }
        if (AKind == 8) {
            auto* box = TAlbumObject::Create<TFrameBox>(&AStore);
            box->SetBoundRect(b.BleedBox());
            box->SetAlphaColor(sheet->AlphaColor());
            box->SetFlags(613);
            sheet->Layers()->Add(box);
        }
    }
    AAlbum.StoreNumberOfPages(AKind == 8 ? 1 : APages.Max);
}

// Any other kind: APanels pages side by side on each sheet.
void LayOutPanels(TTemplateBuilder& b, TAlbum& AAlbum, const TTemplatePages& APages, int APanels) {
    for (int i = APages.First; i <= APages.Max - APages.Last; ++i) {
        const int k = i - APages.First;
        TSheet* sheet = b.Sheet(k / APanels);
        if (k % APanels == 0) {
            TTemplateBuilder::Empty(*sheet);
        }
        b.Page(*sheet, k % APanels, i, b.Panel(k % APanels, APanels), k / APanels + 1);
    }
    AAlbum.StoreNumberOfPages(APages.Max);
}

// Writes the committed store once more as a template to ACopyFile, by way of a folder of its own beside it,
// so that no file of the folder is replaced until the template is complete.
void WriteTemplateCopy(TCustomAlbumStorage& AStore, const QString& AStoreFile, const QString& ACopyFile) {
    const QFileInfo copy(ACopyFile);
    QTemporaryDir work(copy.dir().filePath(QStringLiteral(".template-XXXXXX")));
    if (!work.isValid()) {
        throw EWriteError(
            QStringLiteral("No se puede crear la carpeta \"%1\": %2").arg(work.path(), work.errorString()));
    }
    const QString written = work.filePath(QLatin1Char('$') + QFileInfo(AStoreFile).completeBaseName());
    AStore.SaveTemplate(written);
    RenameFile(written, ACopyFile);
}

// Builds the template in the store file AStoreFile and writes it once more as a template to ACopyFile.
void BuildProductTemplate(TProduct& AProduct, TProductPaperSize* APaperSize, int AKind,
                          const QString& AStoreFile, const QString& ACopyFile) {
    TProductPaperSize* paper = ProductPaperSize(AProduct, APaperSize);
    const int ppi = paper != nullptr ? paper->PixelsPerInch() : AProduct.PixelsPerInch();
    TTemplatePages pages{AProduct.PageNumberFirst(), AProduct.NumberOfPagesMax(), AProduct.PageNumberLast()};
    if (AProduct.NumberOfPagesMin() == 1 && pages.Max == 9999 && AProduct.NumberOfPagesMul() == 1) {
        pages.Max = 1;
    }

    TCustomAlbumStorage store(AStoreFile);
    // A file made afresh: nothing of it is worth keeping until it is complete, when it goes to disk at once.
    store.SetDurable(false);
    TAlbum* album = store.Album();
    SetUpAlbum(*album, AProduct, paper);
    const int w = album->Width();
    const int h = album->Height();
    const int panels = AKind <= 2 ? 2 : AKind <= 6 ? AKind - 2 : 1;
    const int sw = panels * w;
    const int sh = h;
    TTemplateBuilder b(store, sw, sh, ppi, TemplateBleedBox(AProduct, AKind, sw, sh, ppi));
    switch (AKind) {
        case 0: LayOutSpreads(b, *album, pages); break;
        case 1: LayOutSpreadsAfterCover(b, *album, AProduct, pages, sw, sh); break;
        case 2: LayOutSpreadsWithEndPages(b, *album, pages); break;
        case 7:
        case 8:
        case 9: LayOutSinglePages(b, store, *album, AKind, pages, w, h); break;
        default: LayOutPanels(b, *album, pages, panels); break;
    }
    for (TSheet* sheet : *album->Sheets()) {
        sheet->RefreshThumbnail();
    }
    store.Save();
    store.SetDurable(true);
    WriteTemplateCopy(store, AStoreFile, ACopyFile);
}

}  // namespace

int ProductTemplateKind(TProduct& AProduct, bool ACalendar) {
    const int pages = AProduct.NumberOfPagesMax();
    if ((AProduct.Flags() & kPrintsProductFlag) != 0 || ACalendar) {
        return 7;
    }
    return pages > 2 ? 0 : pages <= 1 ? 8 : 9;
}

void CreateProductTemplate(TProduct& AProduct, TProductPaperSize* APaperSize, int AKind,
                           const QString& AFileName) {
    Assert(AKind >= 0 && AKind <= 9, QStringLiteral("CreateProductTemplate() kind %1").arg(AKind));
    const QFileInfo target(AFileName);
    const QString copy = target.dir().filePath(QLatin1Char('$') + target.fileName());
    const QString backup = ChangeFileExt(AFileName, QStringLiteral(".bak"));
    const QString copyBackup = ChangeFileExt(copy, QStringLiteral(".bak"));
    // The new template and its copy are made complete under names of their own; the earlier files are
    // touched only once both are made and both backups can be replaced.
    const QString building = AFileName + QStringLiteral(".$$$");
    const QString buildingCopy = ChangeFileExt(copy, QStringLiteral(".$$$"));
    const auto discard = [&] {
        QFile::remove(building);
        QFile::remove(buildingCopy);
    };
    const QString folder = target.absolutePath();
    if (!QDir().mkpath(folder)) {
        throw EWriteError(QStringLiteral("No se puede crear la carpeta \"%1\".").arg(folder));
    }
    discard();
    try {
        BuildProductTemplate(AProduct, APaperSize, AKind, building, buildingCopy);
        CheckReplaceable(backup);
        CheckReplaceable(copyBackup);
    } catch (...) {
        discard();
        throw;
    }
    // The earlier template and its copy step aside to their backups and the new ones take their names; a
    // step that fails undoes the ones before it.
    std::vector<std::function<void()>> undo;
    try {
        const bool hadTemplate = StepAside(AFileName, backup);
        if (hadTemplate) {
            undo.emplace_back([&] { RenameFile(backup, AFileName); });
        }
        if (StepAside(copy, copyBackup)) {
            undo.emplace_back([&] { RenameFile(copyBackup, copy); });
        }
        RenameFile(building, AFileName);
        if (!hadTemplate) {
            undo.emplace_back([&] { QFile::remove(AFileName); });
        }
        RenameFile(buildingCopy, copy);
    } catch (...) {
        for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
            try {
                (*it)();
            } catch (const Exception&) {
                WriteLogException();
            }
        }
        discard();
        throw;
    }
}

QString MakeProductTemplate(TProduct& AProduct, TProductPaperSize* APaperSize, bool ACalendar,
                            const QString& AFolder) {
    QDir().mkpath(AFolder);
    const QString file = QDir(AFolder).filePath(QStringLiteral("Product%1-%2.Qrv")
                                                    .arg(AProduct.ID(), 4, 10, QLatin1Char('0'))
                                                    .arg(APaperSize != nullptr ? APaperSize->ID() : 0));
    const int kind = ProductTemplateKind(AProduct, ACalendar);
    CreateProductTemplate(AProduct, APaperSize, kind, file);
    if (kind == 0) {
        SetBookPageCategories(file);
    }
    return file;
}

void SetBookPageCategories(const QString& AFileName) {
    TCustomAlbumStorage store(AFileName);
    // A template made afresh for one run: forced to disk once, at the end.
    store.SetDurable(false);
    TAlbum* album = store.Album();
    const int first = album->PageNumberFirst();
    const int last = album->NumberOfPages() - album->PageNumberLast();
    for (TSheet* sheet : *album->Sheets()) {
        for (TPage* page : *sheet->Pages()) {
            page->SetCategory(page->Number() == first ? 3 : page->Number() == last ? 5 : 4);
        }
    }
    store.Save();
    store.SetDurable(true);
}

}  // namespace brv
