// The main window's side bars: the tab strip below the canvas, the photo side bar and one catalogue side
// bar per node of the product's catalogue tree, the bar above a locked panel, the timer that closes an open
// panel, and the photo picker behind the photo side bar's add button.
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Entities.h"
#include "catalog/EntityManager.h"
#include "catalog/Products.CanvasFrames.h"
#include "catalog/Products.Colors.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.PaperSizes.h"
#include "catalog/Products.h"
#include "mainwindow/SidePanels.h"
#include "mainwindow/Stocker2View.h"
#include "mainwindow/main.Skin.h"
#include "mainwindow/main.View.Panels.h"
#include "mainwindow/main.View.h"
#include "openimages/OpenImages.h"
#include "skin/YesMessage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCursor>
#include <QDockWidget>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>

namespace brv {

namespace {

// The bar above a locked panel: dragging it makes the panel higher or lower.
class TSplitterBar : public QFrame {
public:
    // A plain bar without a tie to one particular panel: the owner sets Below, and the mouse
    // handlers work on whatever that returns at the time.
    explicit TSplitterBar(QWidget* AParent) : QFrame(AParent) {
        setObjectName(QStringLiteral("Splitter1"));
        setFixedHeight(5);
        setCursor(Qt::SizeVerCursor);
        setFrameShape(QFrame::HLine);
    }
    // Gives the panel to resize and is asked again at each mouse move, so the bar follows a change
    // of the locked panel. While it is unset or returns null, dragging does nothing.
    std::function<QWidget*()> Below;

protected:
    // The drag is measured in global coordinates because the bar itself shifts as the panel's
    // height changes, and a position inside the bar would shift with it.
    void mousePressEvent(QMouseEvent* AEvent) override { FStart = AEvent->globalPosition().toPoint().y(); }
    void mouseMoveEvent(QMouseEvent* AEvent) override {
        QWidget* panel = Below ? Below() : nullptr;
        if (panel == nullptr || (AEvent->buttons() & Qt::LeftButton) == 0) {
            return;
        }
        const int y = AEvent->globalPosition().toPoint().y();
        // Dragging up makes the panel higher: with a height of 300, a start at 500 and the mouse
        // now at 480, the new height is 300 + 500 - 480 = 320. The result is held between 120 and
        // 600.
        panel->setFixedHeight(std::clamp(panel->height() + FStart - y, 120, 600));
        // The start moves along even when the height is held at a limit, so each move adds just
        // its own distance and turning back changes the height at once.
        FStart = y;
    }

private:
    int FStart = 0;
};

}  // namespace

// Builds the widgets first, because the TSidePanels constructor takes them, then sets the
// callbacks through which the side panels reach the window and the model. The timer and the first
// ApplyProductStockers come last, when the callbacks are in place.
void TmainView::CreateStockers() {
    auto* centre = Control<QWidget>(QStringLiteral("CanvasPanel"));
    // CanvasPanel has to carry a QVBoxLayout by now, since the strip goes into it at index 1, the
    // second place.
    auto* column = qobject_cast<QVBoxLayout*>(centre->layout());
    auto* strip = new QFrame(centre);
    strip->setObjectName(QStringLiteral("StockersPanel"));
    strip->setFixedHeight(32);
    column->insertWidget(1, strip);
    auto* splitter = new TSplitterBar(centre);
    // Hidden until a panel is locked; from here on the side panels hold the splitter and ask
    // through LockedPanel which panel it resizes.
    splitter->hide();
    auto* options = new QToolButton(strip);
    options->setObjectName(QStringLiteral("Stocker2SpeedButton"));
    options->setGeometry(0, 2, 30, 28);
    connect(options, &QToolButton::clicked, this, [this] { Stocker2SpeedButtonClick(); });
    // The navigator's caption with its tack, and the thin bar at the left edge that opens it while it is
    // not pinned. Pinned, it is docked at the left; unpinned, it opens over the canvas.
    auto* navigator = Control<QDockWidget>(QStringLiteral("NavigatorPanel"));
    auto* caption = new QWidget(navigator);
    caption->setObjectName(QStringLiteral("NavigatorPanelCaption"));
    auto* captionRow = new QHBoxLayout(caption);
    captionRow->setContentsMargins(6, 2, 4, 2);
    auto* captionLabel = new QLabel(QStringLiteral("NAVEGACIÓN"), caption);
    captionLabel->setObjectName(QStringLiteral("NavigatorPanelCaptionLabel"));
    auto* tack = new QCheckBox(caption);
    tack->setObjectName(QStringLiteral("NavigatorTack"));
    tack->setToolTip(QStringLiteral("Fijar el panel"));
    captionRow->addWidget(captionLabel, 1);
    captionRow->addWidget(tack);
    // The caption takes the place of the dock's own title bar, and the dock then owns it.
    navigator->setTitleBarWidget(caption);
    auto* bar = new QDockWidget(this);
    bar->setObjectName(QStringLiteral("NavigatorBar"));
    bar->setFeatures(QDockWidget::NoDockWidgetFeatures);
    // An empty widget of no size is what removes the title bar in Qt; passing a null pointer would
    // bring the standard one back.
    auto* noTitle = new QWidget(bar);
    noTitle->setFixedSize(0, 0);
    bar->setTitleBarWidget(noTitle);
    auto* barContent = new QWidget(bar);
    barContent->setFixedWidth(10);
    barContent->setMinimumHeight(1);
    barContent->setAutoFillBackground(true);
    bar->setWidget(barContent);
    addDockWidget(Qt::LeftDockWidgetArea, bar);
    bar->hide();
    FSidePanels = std::make_unique<TSidePanels>(centre, strip, splitter, bar, navigator, options);
    // Switches the navigator between docked and floating over the canvas. Removing the dock also
    // hides it, though it stays a child of the window, so it has to be shown again to be seen.
    // Activating the layout hands the freed width to the canvas at once and not at the next pass
    // of the event loop.
    FSidePanels->AlignNavigator = [this, navigator](bool AAligned) {
        if (AAligned) {
            addDockWidget(Qt::LeftDockWidgetArea, navigator);
        } else {
            removeDockWidget(navigator);
            layout()->activate();
        }
    };
    FSidePanels->SetNavigatorTack(tack);
    BindControl(tack);
    BindControl(options);
    // The clicked signal comes from the user's click and not from setChecked, so code that sets
    // the tack does not run this command.
    connect(tack, &QCheckBox::clicked, this, [this] {
        CommandRan(QStringLiteral("NavigatorTack"));
        FSidePanels->NavigatorTackClick();
    });
    FSidePanels->OnCommand = [this](const QString& AName) { CommandRan(AName); };
    // The tab of an album option shows the album's choice.
    FSidePanels->AlbumChoice = [this](TCustomStocker* AStocker) {
        return AlbumChoiceOf(AStocker->NodeName());
    };
    splitter->Below = [this] { return FSidePanels->LockedPanel(); };
    // Runs the picker and returns true on OK, with the chosen files in AFiles. On Cancel both
    // AFiles and the remembered folder stay as they were.
    FSidePanels->RunPicker = [this](QStringList& AFiles) {
        TOpenImagesDlg picker(this);
        // Already loaded: the photo list, and the photos the book's photo boxes hold (a reopened project
        // starts with an empty list).
        Frames::TFrameList loaded;
        // A temporary list built for this one run, so the project's photos can be joined in
        // without adding them to the side bar's own list.
        const Frames::TFrameList& frames = FSidePanels->Frames();
        for (int i = 0; i < frames.Count(); ++i) {
            loaded.Add(std::make_unique<Frames::TFrame>(frames.Get(i)->FileName()));
        }
        TCustomAlbumStorage* project = FModel.Project();
        // Without a project or an album this is null, and the loop below ends before its first
        // step. A sheet list that is not null therefore also means that project may be used inside
        // the loop.
        TSheetList* sheets = project != nullptr && FModel.Album() != nullptr ? FModel.Album()->Sheets() : nullptr;
        for (int s = 0; sheets != nullptr && s < sheets->Count(); ++s) {
            TLayerList* layers = sheets->Get(s)->Layers();
            for (int i = 0; layers != nullptr && i < layers->Count(); ++i) {
                auto* box = dynamic_cast<TFrameBox*>(layers->Get(i));
                const QString file = box != nullptr && !box->Empty() ? project->GetLayerName(box) : QString();
                // Locate keeps a photo from being listed twice. With A and B in the photo list and
                // boxes holding B, C and C, the list ends as A, B, C.
                if (!file.isEmpty() && loaded.Locate(file) < 0) {
                    loaded.Add(std::make_unique<Frames::TFrame>(file));
                }
            }
        }
        picker.FFrames = &loaded;
        const bool ok = Dialogs().Execute(picker) == mrOk;
        if (ok) {
            // The folder is kept after OK, so the side panels know where the last accepted choice
            // was made.
            FSidePanels->FCurrentImagesPath = picker.FSelectedFolder;
            AFiles = picker.FFiles;
        }
        return ok;
    };
    FSidePanels->ShowMessage = [](const QString& AText) { TYesMessageDlg::Execute(AText); };
    FSidePanels->OnResize = [this] { LayoutPanels(); };
    // A function and not a pointer, because the project can be replaced while the photo side bar
    // stays.
    FSidePanels->FramesStocker()->ProjectSource = [this] { return FModel.Project(); };
    auto* timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("Timer1"));
    timer->setInterval(500);
    // Twice a second CloseCheck gets the pointer's position together with three states in which
    // the pointer alone says little: a widget holding the mouse, an open popup, and the window
    // being disabled, as it is while the model is busy.
    connect(timer, &QTimer::timeout, this, [this] {
        FSidePanels->CloseCheck(QCursor::pos(), QWidget::mouseGrabber() != nullptr,
                                QApplication::activePopupWidget() != nullptr, !isEnabled());
    });
    timer->start();
    // Without a product this leaves the photo side bar with its texts and bindings and the options
    // button disabled, until a product is applied.
    ApplyProductStockers(nullptr);
}

void TmainView::Stocker2SpeedButtonClick() {
    CommandRan(QStringLiteral("Stocker2SpeedButton"));
    Run([this] {
        // The browser is made at the first click and kept. The product, the photo list and the
        // callbacks are set again at each click, so a product changed in between is picked up.
        if (!FStocker2View) {
            FStocker2View = std::make_unique<TStocker2View>();
        }
        FStocker2View->SetProduct(Product());
        FStocker2View->SetFrames(&FSidePanels->Frames());
        FStocker2View->AddPhotos = [this] { FSidePanels->FramesAddBtnClick(); };
        // The window takes the focus back and applies the choice.
        FStocker2View->OnSelected = [this](const TCustomStocker::TItem& AItem) {
            activateWindow();
            // The choice has a Run of its own, so with the standard runner an error while applying
            // it is logged here and the controls are still refreshed.
            Run([&] { Stocker2ItemSelected(AItem.Entity, AItem.Photo); });
            UpdateControls();
        };
        FStocker2View->Open();
    });
}

// Turns a node name into the catalogue entity whose ID the album stores for that option. The names
// must match exactly, including case. The result is null without a project, album or catalogue,
// and for nodes that are not album options.
TCustomEntity* TmainView::AlbumChoiceOf(const QString& ANodeName) const {
    TAlbum* album = FModel.Project() != nullptr ? FModel.Album() : nullptr;
    if (album == nullptr || CatalogueManager == nullptr) {
        return nullptr;
    }
    auto is = [&](const char* AName) { return ANodeName == QLatin1String(AName); };
    if (is("Covers")) {
        return CatalogueManager->Find<TProductCover>(album->CoverID());
    }
    if (is("Folds")) {
        return CatalogueManager->Find<TLeafletFold>(album->FoldID());
    }
    if (is("CanvasFrames")) {
        return CatalogueManager->Find<TProductCanvasFrame>(album->CanvasFrameID());
    }
    if (is("PaperSizes")) {
        return CatalogueManager->Find<TProductPaperSize>(album->PaperSize());
    }
    if (is("Colors")) {
        return CatalogueManager->Find<TProductColor>(album->ColorID());
    }
    if (is("OptionsA")) {
        return CatalogueManager->Find<TProductOption>(album->OptionA());
    }
    return nullptr;
}

// Gives each side bar its text, glyph and command bindings. It can run again on the same bars, for
// example after new texts are loaded, which is why the click connections below are guarded.
void TmainView::RefreshStockerTexts() {
    if (!FSidePanels) {
        return;
    }
    for (const auto& stocker : FSidePanels->Stockers()) {
        // The photo side bar has no node, and a missing property reads as null, which leaves the
        // text on "Fotos". The pointer has to be stored from a TNode pointer, since a cast back
        // from void cannot adjust it for another base class.
        auto* node = static_cast<TNode*>(stocker->Button()->property("Node").value<void*>());
        QString text = WindowText(6815, QStringLiteral("Fotos"));
        if (node != nullptr) {
            text = node->GetDisplayText();
            // A node without a display text shows its name, so the tab is not left blank.
            if (text.isEmpty()) {
                text = node->Name();
            }
        }
        stocker->Caption()->setText(text);
        stocker->LoadTexts();
        // Every control of a side bar runs something of its own: its tab, tack, sort list, zoom and buttons.
        BindControl(stocker->Button());
        for (QWidget* control : stocker->Panel()->findChildren<QWidget*>()) {
            // Commands are reported by object name, so a child without a name has nothing to
            // report and is passed over.
            if (control->objectName().isEmpty()) {
                continue;
            }
            BindControl(control);
            auto* panelButton = qobject_cast<QAbstractButton*>(control);
            // The property marks a button as connected. Without it each further run would add
            // another connection, and one click would be reported several times.
            if (panelButton != nullptr && !panelButton->property("brvReported").toBool()) {
                panelButton->setProperty("brvReported", true);
                connect(panelButton, &QAbstractButton::clicked, this,
                        [this, panelButton] { CommandRan(panelButton->objectName()); });
            }
        }
        QToolButton* button = stocker->Button();
        // The glyph is looked up by node name plus "Style", so the node "Covers" uses
        // "CoversStyle".
        const TRect rect = StockerStyleGlyph(stocker->NodeName() + QStringLiteral("Style"));
        SetButtonGlyph(button, {"", rect.Left, rect.Top, rect.Width(), rect.Height()});
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->adjustSize();
    }
    // Comes after the loop because the new texts and glyphs have changed the buttons' widths.
    FSidePanels->ArrangeStockerButtons();
}

// Replaces the catalogue side bars with those of AProduct; null leaves none. A call made before
// CreateStockers has built the side panels does nothing.
void TmainView::ApplyProductStockers(TProduct* AProduct) {
    if (!FSidePanels) {
        return;
    }
    // The old bars go first, even when the new product has no tree, so no tab of the former
    // product remains.
    FSidePanels->ClearCatalogueStockers();
    TNode* tree = AProduct != nullptr ? AProduct->Stockers() : nullptr;
    if (tree != nullptr) {
        // A prints product (flag $40) has no templates bar; the paper sizes are chosen elsewhere.
        const bool prints = (AProduct->Flags() & 0x40) != 0;
        for (TCustomEntity* member : tree->GetEnumerator()) {
            auto* node = dynamic_cast<TNode*>(member);
            // Nodes without members get no tab. For a prints product with Covers (3 members),
            // PaperSizes (5), Layouts (2) and Folds (0), just Covers gets a side bar.
            if (node == nullptr || node->Count() == 0 ||
                node->Name().compare(QLatin1String("PaperSizes"), Qt::CaseInsensitive) == 0 ||
                (prints && node->Name().compare(QLatin1String("Layouts"), Qt::CaseInsensitive) == 0)) {
                continue;
            }
            FSidePanels->CreateStockerForNode(node);
        }
    }
    // Has to follow the creation of the bars, since it is what gives the new ones their captions,
    // glyphs and bindings.
    RefreshStockerTexts();
    FSidePanels->FramesStocker()->Refresh();
    FSidePanels->UpdateStockerButtons();
    // The options browser needs a product.
    if (auto* options = Control<QWidget>(QStringLiteral("Stocker2SpeedButton"))) {
        options->setEnabled(AProduct != nullptr);
    }
}

}  // namespace brv
