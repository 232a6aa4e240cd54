// The main window's sheet navigator, its sheet-list commands and the command availability.
#include "album/Album.h"
#include "catalog/Entities.h"
#include "catalog/EntityManager.h"
#include "catalog/Products.PaperSizes.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "dunmarro/maindefs.h"
#include "layoutmotor/Assistant.Motor.ProductTemplate.h"
#include "mainwindow/main.Availability.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.Navigator.h"
#include "mainwindow/main.Sheets.h"
#include "mainwindow/main.View.h"

#include <QBoxLayout>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>

namespace brv {

// Gives nullptr while no project is open, even if the model still holds a product, so a caller
// must test the result or pass it to something that accepts null.
TProduct* TmainView::Product() const {
    // The model keeps the product it looked up when the project was installed.
    return FModel.Project() != nullptr ? FModel.Product() : nullptr;
}

// Builds the sheet commands first, because the navigator keeps working with them, and then the
// dock with the list above its two move buttons. The callbacks read FSheetList and FViewer when
// they run, not when they are set up here.
void TmainView::CreateNavigator() {
    FSheetCommands = std::make_unique<TSheetCommands>(FModel);
    // Gives the file name of the template, or an empty string when there is no product or its
    // template file could not be installed.
    FSheetCommands->InstallTemplate = [this]() -> QString {
        TProduct* product = Product();
        if (product == nullptr) {
            return QString();
        }
        // A product without a template of its own grows from one made of its catalogue values, as the
        // wizard made the project from it.
        TFileResource* file = product->Template();
        if (file == nullptr) {
            TAlbum* album = FModel.Album();
            // A paper size of 0 means the album names none, and the template is then made with a
            // null paper.
            TProductPaperSize* paper = album != nullptr && album->PaperSize() != 0
                                           ? CatalogueManager->Find<TProductPaperSize>(album->PaperSize())
                                           : nullptr;
            return MakeProductTemplate(*product, paper, false,
                                       QDir(UserDataFolder).filePath(QStringLiteral("tmp")));
        }
        if (!InstallFileResource(file, 0)) {
            return QString();
        }
        return file->FileName();
    };
    auto* panel = new QDockWidget(this);
    panel->setObjectName(QStringLiteral("NavigatorPanel"));
    panel->setFeatures(QDockWidget::NoDockWidgetFeatures);
    // An empty widget takes the place of the title bar; with no dock features set either, the
    // panel cannot be moved, floated or closed.
    panel->setTitleBarWidget(new QWidget(panel));
    auto* content = new QWidget(panel);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    FSheetList = new TSheetNavigator(FModel, *FSheetCommands, content);
    // While the navigator has the keys (Delete and Insert act on sheets there) the canvas shows no layer as
    // selected, so that nobody takes the sheet's deletion for a box's.
    FSheetList->OnFocusChange = [this](bool AFocused) {
        // The focus can change while there is no canvas yet.
        if (FViewer) {
            FViewer->SetSelectionShown(!AFocused);
        }
    };
    layout->addWidget(FSheetList, 1);
    // Moving the selected sheet one place up or down.
    auto* buttons = new QWidget(content);
    buttons->setObjectName(QStringLiteral("SheetBtnPanel"));
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(4, 2, 4, 2);
    auto* label = new QLabel(QStringLiteral("DESPLAZAR"), buttons);
    auto* up = new QPushButton(QStringLiteral("\u25B2"), buttons);
    up->setObjectName(QStringLiteral("SheetUpBtn"));
    auto* down = new QPushButton(QStringLiteral("\u25BC"), buttons);
    down->setObjectName(QStringLiteral("SheetDownBtn"));
    row->addWidget(label, 1);
    row->addWidget(up);
    row->addWidget(down);
    layout->addWidget(buttons);
    BindControl(up);
    BindControl(down);
    connect(up, &QPushButton::clicked, this, [this] {
        CommandRan(QStringLiteral("SheetUpBtn"));
        // The selection is read when the command runs, so each click moves the sheet selected at
        // that moment.
        Run([this] { FSheetCommands->SheetUp(FSheetList->SelectedIndex()); });
    });
    connect(down, &QPushButton::clicked, this, [this] {
        CommandRan(QStringLiteral("SheetDownBtn"));
        Run([this] { FSheetCommands->SheetDown(FSheetList->SelectedIndex()); });
    });
    panel->setWidget(content);
    addDockWidget(Qt::LeftDockWidgetArea, panel);
    // The navigator holds its own product pointer, so it is renewed before the list is refilled;
    // the controls follow once the list is up to date.
    FSheetCommands->OnSheetsChanged = [this](int AIndex) {
        FSheetList->Product = Product();
        FSheetList->FillSheetList(AIndex);
        UpdateControls();
    };
}

// Brings the window's commands in line with the model: renews the navigator's product, computes
// the rules, applies them and then changes the tool if they ask for it. The navigator may still be
// missing here, but the canvas must exist, because CommandRules reads its selection.
void TmainView::SetControlsVisibility() {
    WriteLog(QStringLiteral("Tmainfrm.SetControlsVisibility() >>>"), 0);
    QElapsedTimer lap;
    lap.start();
    if (FSheetList != nullptr) {
        FSheetList->Product = Product();
    }
    // Done before the rules are computed, since they take the clipboard into account.
    if (FModel.Album() != nullptr) {
        FModel.CompactClipboard();
    }
    const TAvailability availability = CommandRules();
    ApplyAvailability(this, availability, [this](const QString& AName) { return FindAction(AName); });
    // A tool of 0 means the rules ask for no change. The current tool is an input of the rules, so
    // it changes only after they are computed.
    if (availability.Tool != 0) {
        SetCurrentTool(availability.Tool);
    }
    DisableSilentControls();
    SyncLayerMenu(availability);
    // Nanoseconds divided by 1e6 keep the fraction: 2,500,000 ns is logged as 2.5 ms.
    WriteLog(QStringLiteral("Tmainfrm.SetControlsVisibility() <<< Lap=%1 ms").arg(lap.nsecsElapsed() / 1e6),
             0);
}

// Takes a snapshot of the model, the canvas selection and the current tool, and computes the rules
// from that snapshot alone. Applying them is left to the caller.
TAvailability TmainView::CommandRules() {
    return ComputeAvailability(TakeAvailabilityState(FModel, Product(), FViewer->MultiSelection(),
                                                     FModel.Clipboard(), FModel.BackgroundLocked(),
                                                     FCurrentTool));
}

// Applies just the rules that depend on the service flags and the dealer number. It needs neither
// a project nor the canvas, so LoadSkin can call it at any time.
void TmainView::UpdateFlagControls() {
    ApplyAvailability(this, ComputeFlagAvailability(ServiceFlags, DealerNumber));
    DisableSilentControls();
}

}  // namespace brv
