/*
 * Carries out small decisions and actions for the main window: picking the retail code of an album
 * and writing its information sheet, changing the user's language, and judging layers that lie
 * across pages. The language functions read the shared CatalogueManager, which may be null, and
 * ChangeUserLanguage sets the global UserLanguage that other code reads. Installing, saving and
 * reloading are passed in as functions, so the order of these steps is fixed here while their work
 * is done by the caller.
 */
#include "mainwindow/main.SmallCmds.h"

#include "album/Album.Layers.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.h"
#include "catalog/EntityManager.h"
#include "catalog/Products.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.View.h"
#include "skin/SkinForm.h"
#include "wizard/ProductInfo.pdf.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QWidget>

namespace brv {

// ---------------------------------------------------------------------------------------------------------
// The product information sheet

TLocalProductCode* MatchingLocalProductCode(TProduct& AProduct, TAlbum& AAlbum) {
    // Without a catalogue or a known paper size this is null, and then only codes that name no
    // paper size can match.
    TProductPaperSize* paperSize =
        CatalogueManager != nullptr ? CatalogueManager->Find<TProductPaperSize>(AAlbum.PaperSize()) : nullptr;
    // Zero in a code matches any album value. As the first match wins, the order of the product's
    // codes decides between a general code and a more exact one.
    auto matches = [](int ACode, int AValue) { return ACode == 0 || ACode == AValue; };
    for (TLocalProductCode* code : AProduct.LocalProductCodes()) {
        if (code == nullptr) {
            continue;
        }
        TProductPaperSize* codePaperSize = code->PaperSize();
        if ((codePaperSize == nullptr || codePaperSize == paperSize) &&
            matches(code->Cover(), AAlbum.CoverID()) && matches(code->Color(), AAlbum.ColorID()) &&
            matches(code->CanvasFrame(), AAlbum.CanvasFrameID()) && matches(code->Fold(), AAlbum.FoldID()) &&
            matches(code->OptionA(), AAlbum.OptionA()) &&
            matches(code->NumberOfPages(), AAlbum.NumberOfPages())) {
            return code;
        }
    }
    return nullptr;
}

QString ProductInfoSheetFile(TProduct& AProduct, const QString& ADocumentsFolder) {
    return QDir(ADocumentsFolder).filePath(ProductSheetFileName(AProduct));
}

// The writer is local to the try block, so it is destroyed before the handler removes the file.
// Close stands inside the block too, so an error while finishing the file also leaves nothing
// behind.
void WriteProductInfoSheet(TProduct& AProduct, TAlbum& AAlbum, const QString& AFileName) {
    TLocalProductCode* code = MatchingLocalProductCode(AProduct, AAlbum);
    try {
        TProductInfoPDF writer;
        writer.Open(AFileName);
        // Without a matching variant the sheet has no variant's pages.
        if (code != nullptr) {
            writer.Execute(code, &AAlbum);
        }
        writer.Close();
    } catch (...) {
        QFile::remove(AFileName);
        throw;
    }
}

// ---------------------------------------------------------------------------------------------------------
// The language

std::vector<TFileResource*> LanguageHelpPages(int ALanguage) {
    if (CatalogueManager == nullptr) {
        return {};
    }
    // The percent sign is the wildcard of SQL LIKE, and the names in the catalogue are matched
    // with backslashes.
    const QString pattern =
        QStringLiteral("Assistant\\") + GetLanguageFolderCode(ALanguage) + QStringLiteral("\\%.html");
    return CatalogueManager->List<TFileResource>(QStringLiteral("Name LIKE ?"), {pattern});
}

bool LanguageHasTexts(int ALanguage) {
    if (CatalogueManager == nullptr) {
        return false;
    }
    const auto rows = CatalogueManager->Connection().Query(
        QStringLiteral("SELECT COUNT(*) FROM StringResources WHERE LanguageID=?"), {ALanguage});
    return !rows->IsEmpty() && rows->Row(0)[0].toInt() > 0;
}

// UserLanguage changes only after the installation, so a refused one leaves the old language in
// force. It must change before ASave and AReload, which are meant to work with the new value. An
// empty function is skipped, and without AInstall the change goes ahead.
bool ChangeUserLanguage(int ALanguage,
                        const std::function<bool(const std::vector<TFileResource*>&)>& AInstall,
                        const std::function<void()>& ASave, const std::function<void()>& AReload) {
    if (ALanguage == UserLanguage) {
        return false;
    }
    if (AInstall && !AInstall(LanguageHelpPages(ALanguage))) {
        return false;
    }
    UserLanguage = ALanguage;
    if (ASave) {
        ASave();
    }
    if (AReload) {
        AReload();
    }
    return true;
}

void ReloadOpenForms() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* form = qobject_cast<TSkinForm*>(widget)) {
            form->LoadSkin();
        } else if (auto* window = qobject_cast<TmainView*>(widget)) {
            // The last branch reaches widgets of other classes through Qt's meta-object, so their
            // LoadSkin must be a slot or invokable and take no arguments.
            window->LoadSkin();
        } else if (widget->metaObject()->indexOfMethod("LoadSkin()") >= 0) {
            QMetaObject::invokeMethod(widget, "LoadSkin");
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Layers across pages

bool LayerAcrossPagesAdvised(TAlbum& AAlbum, TSheet& ASheet, TLayer& ALayer) {
    TPageList* pages = ASheet.Pages();
    if (pages == nullptr || pages->Count() == 0 || pages->Get(0) == nullptr) {
        return false;
    }
    // The number of the sheet's first page stands for the whole sheet in the rules below.
    const int p = pages->Get(0)->Number();
    const bool cover = AAlbum.Cover() == &ASheet;
    bool advised = false;
    switch (AAlbum.ID()) {
        case 1:
        case 19:
        case 41:
        case 43:
            // The remainder leaves out the sheets that begin with page 8, 24, 40 and so on: for
            // 24, 23 % 16 is 7.
            advised = !cover && p != 1 && p != AAlbum.NumberOfPages() && (p - 1) % 16 != 7;
            break;
        case 2:
        case 44:
            advised = !cover && p != AAlbum.NumberOfPages() / 2;
            // The sheet in the middle is left out: with 20 pages, the one that begins with page
            // 10.
            break;
        default:
            return false;
    }
    if (!advised) {
        return false;
    }
    const TRect bounds = ALayer.BoundRect();
    int count = 0;
    for (int i = 0; i < pages->Count(); ++i) {
        TPage* page = pages->Get(i);
        TRect common;
        if (page != nullptr && IntersectRect(common, page->BoundRect(), bounds)) {
            ++count;
        }
    }
    // A layer that meets just one page gives a count of 1 and no advice.
    return count > 1;
}

}  // namespace brv
