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

// Builds the template in the store file AStoreFile and writes it once more as a template to ACopyFile, by
// way of a folder of its own beside it, so that no file of the folder is replaced yet.
void BuildProductTemplate(TProduct& AProduct, TProductPaperSize* APaperSize, int AKind,
                          const QString& AStoreFile, const QString& ACopyFile) {
    TProductPaperSize* paper = nullptr;
    if (APaperSize != nullptr) {
        for (TProductPaperSize* item : AProduct.PaperSizes().List()) {
            paper = item == APaperSize ? item : paper;
        }
    }
    const int ppi = paper != nullptr ? paper->PixelsPerInch() : AProduct.PixelsPerInch();
    const int bleed = MulDiv(AProduct.Bleed(), ppi, 254);
    const int first = AProduct.PageNumberFirst();
    const int last = AProduct.PageNumberLast();
    int max = AProduct.NumberOfPagesMax();
    if (AProduct.NumberOfPagesMin() == 1 && max == 9999 && AProduct.NumberOfPagesMul() == 1) {
        max = 1;
    }

    TCustomAlbumStorage store(AStoreFile);
    // A file made afresh: nothing of it is worth keeping until it is complete, when it goes to disk at once.
    store.SetDurable(false);
    TAlbum* album = store.Album();
    album->SetID(AProduct.ID());
    album->SetHORZSIZE(AProduct.HORZSIZE());
    album->SetVERTSIZE(AProduct.VERTSIZE());
    album->SetPixelsPerInch(AProduct.PixelsPerInch());
    album->SetWidth(AProduct.Width());
    album->SetHeight(AProduct.Height());
    album->SetPageNumberFirst(first);
    album->SetPageNumberLast(last);
    album->SetNumberOfPagesMin(AProduct.NumberOfPagesMin());
    album->SetNumberOfPagesMax(AProduct.NumberOfPagesMax());
    album->SetNumberOfPagesMul(AProduct.NumberOfPagesMul());
    if (paper != nullptr) {
        album->SetPaperSize(paper);
    }
    const int w = album->Width();
    const int h = album->Height();
    const int panels = AKind <= 2 ? 2 : AKind <= 6 ? AKind - 2 : 1;
    const int sw = panels * w;
    const int sh = h;
    TRect bleedBox{-bleed, -bleed, sw + bleed, sh + bleed};
    if (AKind == 2) {
        const int c = MulDiv(20 * AProduct.HORZSIZE() + 2 * AProduct.Bleed(), ppi, 254);
        const int d = MulDiv(10 * AProduct.VERTSIZE() + 2 * AProduct.Bleed(), ppi, 254);
        const int dx = (sw - c) / 2;
        const int dy = (sh - d) / 2;
        bleedBox = {dx, dy, dx + c, dy + d};
    }
    TTemplateBuilder b(store, sw, sh, ppi, bleedBox);
    switch (AKind) {
        case 0:
            for (int i = first; i <= max - last; ++i) {
                const int k = i - first + 1;
                TSheet* sheet = b.Sheet(k / 2);
                b.Page(*sheet, i == first ? 0 : k % 2, i, b.Panel(k % 2, 2), k / 2 + 1);
                if (i == first || i == max - last) {
                    sheet->SetFlags(0);
                }
            }
            album->ReNumberPages(0);
            break;
        case 1: {
            const bool cover = AProduct.Covers().Count() == 0;
            if (cover) {
                TSheet* sheet = b.Sheet(0);
                TTemplateBuilder::Empty(*sheet);
                sheet->SetFlags(1);
                b.Page(*sheet, 0, -1, {0, 0, sw / 2, sh}, 1);
                b.Page(*sheet, 1, -2, {sw / 2, 0, sw, sh}, 2);
            }
            for (int i = first; i <= max - last; ++i) {
                const int k = i - first;
                b.Page(*b.Sheet(k / 2 + (cover ? 1 : 0)), k % 2, i, b.Panel(k % 2, 2), 3);
            }
            album->ReNumberPages(0);
            break;
        }
        case 2:
            for (int i = first - 1; i <= max - last + 1; ++i) {
                const int k = i - first + 2;
                TSheet* sheet = b.Sheet(k / 2);
                int number = i;
                int category = 4;
                if (i == first - 1) {
                    sheet->SetFlags(0);
                    number = -3;
                    category = 3;
                } else if (i == max - last + 1) {
                    sheet->SetFlags(0);
                    number = -4;
                    category = 5;
                }
                b.Page(*sheet, k % 2, number, b.Panel(k % 2, 2), category);
            }
            album->ReNumberPages(0);
            break;
        case 7:
        case 8:
        case 9:
            for (int i = first; i <= (AKind == 8 ? first : max - last); ++i) {
                TSheet* sheet = b.Sheet(i - first);
                TTemplateBuilder::Empty(*sheet);
                if (AKind != 8) {
                    sheet->SetAlphaColor(0);
                }
                b.Page(*sheet, 0, AKind == 8 ? 1 : i, {0, 0, w, h}, i - first + 1);
                if (AKind == 9) {
                    sheet->FitPagePhotoBoxes(true);
                }
                if (AKind == 8) {
                    auto* box = TAlbumObject::Create<TFrameBox>(&store);
                    box->SetBoundRect(b.BleedBox());
                    box->SetAlphaColor(sheet->AlphaColor());
                    box->SetFlags(613);
                    sheet->Layers()->Add(box);
                }
            }
            album->StoreNumberOfPages(AKind == 8 ? 1 : max);
            break;
        default:
            for (int i = first; i <= max - last; ++i) {
                const int k = i - first;
                TSheet* sheet = b.Sheet(k / panels);
                if (k % panels == 0) {
                    TTemplateBuilder::Empty(*sheet);
                }
                b.Page(*sheet, k % panels, i, b.Panel(k % panels, panels), k / panels + 1);
            }
            album->StoreNumberOfPages(max);
            break;
    }
    for (TSheet* sheet : *album->Sheets()) {
        sheet->RefreshThumbnail();
    }
    store.Save();
    store.SetDurable(true);
    const QFileInfo copy(ACopyFile);
    QTemporaryDir work(copy.dir().filePath(QStringLiteral(".template-XXXXXX")));
    if (!work.isValid()) {
        throw EWriteError(
            QStringLiteral("No se puede crear la carpeta \"%1\": %2").arg(work.path(), work.errorString()));
    }
    const QString written = work.filePath(QLatin1Char('$') + QFileInfo(AStoreFile).completeBaseName());
    store.SaveTemplate(written);
    RenameFile(written, ACopyFile);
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
