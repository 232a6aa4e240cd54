// The main window's remaining commands: preferences, the designer's PDF copy, template and ruler pattern,
// the product information sheet, the language menu, the tips, the window size command, the advice about
// layers across pages and the disk check.
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Entities.h"
#include "catalog/Installer.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/ConfigureOptions.h"
#include "mainwindow/ImportAlbum.h"
#include "mainwindow/OpenAlbum.h"
#include "mainwindow/main.Availability.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.DiskCheck.h"
#include "mainwindow/main.Navigator.h"
#include "mainwindow/main.ProjectCopies.h"
#include "mainwindow/main.Skin.h"
#include "mainwindow/main.SmallCmds.h"
#include "mainwindow/main.View.h"
#include "platform/desktop/Desktop.h"
#include "skin/Message.h"
#include "skin/TipsAndTricks.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

namespace brv {

namespace {

// Runs AWork under the window's busy lock.
void UnderLock(TMainModel& AModel, const std::function<void()>& AWork) {
    AModel.Lock();
    try {
        AWork();
    } catch (...) {
        AModel.UnLock();
        throw;
    }
    AModel.UnLock();
}

}  // namespace

void TmainView::CreateSmallCommands() {
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"ConfigureOptionsMnu", [this] { ConfigureOptionsMnuClick(); }},
        {"SaveAsPDFMenu", [this] { SaveAsPDFMenuClick(); }},
        {"SaveAsTemplateMnu", [this] { SaveAsTemplateMnuClick(); }},
        {"PatronajeConReglasMnu", [this] { PatronajeConReglasMnuClick(); }},
        {"ProductInfoPDFMenu", [this] { ProductInfoPDFClick(); }},
        {"ChangeResolutionMenu", [this] { ChangeResolutionMenuClick(); }},
        // The Edit menu's item chooses the colour-correction tool, as its button does.
        {"ColorCorrectionMnu", [this] { SetCurrentTool(ctColorCorrection); }},
        {"TipsAndTricsMnu",
         [this] {
             TTipsAndTricksDlg dialog(this);
             Dialogs().Execute(dialog);
         }},
    };
    for (const auto& [name, execute] : commands) {
        QAction* action = FindAction(QLatin1String(name));
        action->setEnabled(true);
        BindCommand(action, execute);
    }
    for (const auto& [name, language] : LanguageItems()) {
        QAction* action = FindAction(name);
        // Only the languages the catalogue has texts for are offered.
        action->setEnabled(LanguageHasTexts(language));
        BindCommand(action, [this, language = language] { ChangeLanguage(language); });
    }
    // A volume labelled as one disc of a project split over several discs starts the import.
    TOpenAlbumDlg::ImportMultiDiscAlbum = [](const TVolume& AVolume) { return ExecuteImportAlbum(AVolume); };
}

void TmainView::ConfigureOptionsMnuClick() {
    TConfigureOptionsDlg dialog(this);
    if (Dialogs().Execute(dialog) == mrOk) {
        SetControlsVisibility();
    }
}

void TmainView::SaveAsPDFMenuClick() {
    if (FModel.Album() == nullptr) {
        return;
    }
    UnderLock(FModel, [&] { SaveAlbumAsPDF(*FModel.Album(), PDFFileNameOf(FModel.FileName())); });
}

void TmainView::SaveAsTemplateMnuClick() {
    if (FModel.Project() == nullptr) {
        return;
    }
    // The current layer may be one the template empties or takes off its sheet.
    FModel.SetLayer(nullptr);
    const int sheet = FModel.SheetIndex();
    UnderLock(FModel, [&] {
        SaveAlbumAsTemplate(*FModel.Project(), TemplateFileNameOf(FModel.FileName(), ProjectsFolder));
    });
    // The canvas lets go of the layers that went; the emptied sheet shows again.
    FModel.ClearSheet();
    if (sheet >= 0) {
        FModel.SetSheet(FModel.Sheets()->Get(sheet));
    }
    FViewer->Invalidate();
    FSheetList->FillSheetList(FModel.SheetIndex());
    UpdateControls();
}

void TmainView::PatronajeConReglasMnuClick() {
    TCustomAlbumStorage* project = FModel.Project();
    if (project == nullptr || FModel.Sheets() == nullptr || FModel.Sheets()->Count() == 0) {
        return;
    }
    FModel.SetLayer(nullptr);
    // One undo point for the whole pattern.
    FModel.Edit([&] { ApplyRulerPattern(*project); });
    // The canvas lets go of the layers that went and shows the first sheet.
    FModel.ClearSheet();
    FModel.SetSheet(FModel.Sheets()->Get(0));
    FSheetList->FillSheetList(0);
    // The pattern's sheets take the catalogue's first page-number style.
    ApplyPageNumberStyle(CatalogueManager != nullptr ? CatalogueManager->Find<TPageNumberStyle>(1) : nullptr);
    FViewer->Invalidate();
    UpdateControls();
}

QString TmainView::ProductInfoPDFClick() {
    TProduct* product = Product();
    TAlbum* album = FModel.Album();
    if (product == nullptr || album == nullptr) {
        return QString();
    }
    // The installer tells of its own errors; nothing is written without the template.
    TFileResource* templateFile = product->Template();
    if (ResourceInstaller != nullptr &&
        !InstallFileResource(templateFile != nullptr ? templateFile->ID() : 0, 0)) {
        return QString();
    }
    const QString fileName = ProductInfoSheetFile(*product, DocumentsFolder);
    WriteProductInfoSheet(*product, *album, fileName);
    // Only the file just written is opened, as a local file.
    if (!Shell().OpenURL(QUrl::fromLocalFile(fileName).toString(QUrl::FullyEncoded))) {
        WriteLogFmt(QStringLiteral("TmainView.ProductInfoPDFClick(): the viewer did not open %s"), {fileName},
                    3);
    }
    return fileName;
}

void TmainView::ChangeLanguage(int ALanguage) {
    auto install = [](const std::vector<TFileResource*>& APages) {
        if (ResourceInstaller == nullptr) {
            return true;
        }
        ResourceInstaller->Clear();
        for (TFileResource* page : APages) {
            ResourceInstaller->Add(page, -1);
        }
        return ResourceInstaller->Install();
    };
    ChangeUserLanguage(
        ALanguage, install, [] { SaveSettings(); }, [] { ReloadOpenForms(); });
}

void TmainView::ChangeResolutionMenuClick() {
    QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    QRect bounds(0, 0, 1026, 769);
    bounds.moveCenter(screen->availableGeometry().center());
    showNormal();
    setGeometry(bounds);
}

void TmainView::CheckLayerAcrossPages(TLayer* ALayer) {
    if (ALayer == nullptr || FModel.Album() == nullptr || FModel.Sheet() == nullptr) {
        return;
    }
    if (LayerAcrossPagesAdvised(*FModel.Album(), *FModel.Sheet(), *ALayer)) {
        TMessageBox5Dlg::Execute();
    }
}

void TmainView::CheckDiskSpace(bool AInstalled) {
    uint16_t flags = FModel.CreationFlags();
    DiskCheck().CheckDiskSpace(AInstalled, FModel.FileName(), flags);
    FModel.SetCreationFlags(flags);
}

}  // namespace brv
