// The values the main window's controls show (zoom, the current layer's transparency, rotation and border,
// the album's page count, the current sheet's page fields, orientation and prints values), and the
// window's part of the project store's events.
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Layers.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Entities.h"
#include "catalog/EntityManager.h"
#include "catalog/Products.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.Availability.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.LayerCommands.h"
#include "mainwindow/main.Navigator.h"
#include "mainwindow/main.Product.h"
#include "mainwindow/main.Skin.h"
#include "mainwindow/main.View.Panels.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDial>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

namespace brv {

namespace {

// Bits 16 to 23 give red, 8 to 15 green and 0 to 7 blue; the top byte is dropped, so the result is
// opaque. 0xFF336699 becomes (51, 102, 153).
QColor ScreenColor(TAlphaColor AColor) {
    return QColor((AColor >> 16) & 0xFF, (AColor >> 8) & 0xFF, AColor & 0xFF);
}

// An action that is not found is passed over. It is made checkable first because Qt ignores
// setChecked on an action that is not.
void SetChecked(QAction* AAction, bool AValue) {
    if (AAction != nullptr) {
        AAction->setCheckable(true);
        AAction->setChecked(AValue);
    }
}

}  // namespace

// Both numbers come from Qt at start-up, so they clash neither with Qt's own events nor with each
// other. They are not constants: compare against them with if, not in a switch.
const QEvent::Type TmainView::StatusEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type TmainView::IgnoredEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Copies the state of the canvas and of the current layer into the controls, one way only. Signals
// are blocked during the writes so that a refresh does not come back as an edit by the user.
// Without a project the controls keep what they show.
void TmainView::UpdateLayerControls() {
    WriteLog(QStringLiteral("Tmainfrm.UpdateControls() >>>"), 0);
    if (FModel.Project() == nullptr) {
        return;
    }
    QElapsedTimer lap;
    lap.start();
    auto* zoom = Control<QSlider>(QStringLiteral("ZoomTrackBar"));
    {
        const QSignalBlocker block(zoom);
        zoom->setValue(ZoomTrackBarPosition(FViewer->Zoom()));
        // The bar's tip shows the zoom in percent.
        zoom->setToolTip(QStringLiteral("Zoom: %1 %").arg(qRound(FViewer->Zoom())));
    }
    auto* rotation = Control<QDial>(QStringLiteral("RotationWheel"));
    auto* transparency = Control<QDial>(QStringLiteral("TransparencyWheel"));
    auto* border = Control<QComboBox>(QStringLiteral("Border"));
    auto* colour = Control<TBorderColorBox>(QStringLiteral("BorderColor"));
    // These four blockers last until the method returns, so they cover both the branch with a
    // layer and the one without.
    const QSignalBlocker blockRotation(rotation);
    const QSignalBlocker blockTransparency(transparency);
    const QSignalBlocker blockBorder(border);
    const QSignalBlocker blockColour(colour);
    // isHidden() asks whether the panel itself was hidden. isVisible() would also be false while a
    // parent is hidden, and the border controls would then miss their update.
    const bool borderOptions = !Control<QWidget>(QStringLiteral("BorderColorOptionsPanel"))->isHidden();
    QAction* transparent = FindAction(QStringLiteral("ActionTransparent"));
    TLayer* layer = FModel.Layer();
    if (layer != nullptr) {
        transparency->setValue(layer->Transparency());
        rotation->setValue(RotationWheelValue(layer->Rotation()));
        if (auto* box = dynamic_cast<TFrameBox*>(layer)) {
            if (borderOptions) {
                // The inverse of BorderSelect: a border in pixels is turned back into a list entry
                // at the album's resolution. A negative result leaves the list's entry as it was.
                const int entry =
                    BorderEntryOf(FPanels->BorderWidths, box->Border(), FModel.Album()->PixelsPerInch());
                if (entry >= 0) {
                    border->setCurrentIndex(entry);
                }
                colour->SetSelectedColor(ScreenColor(layer->AlphaColor()));
            }
            // This action is not blocked, but setChecked does not emit triggered, the signal
            // BindCommand listens to, so no command runs.
            transparent->setChecked(false);
            SetChecked(FindAction(QStringLiteral("LayerBoxRequestImageEnhancementMnu")),
                       box->RequestImageEnhancement() == 3);
        } else if (auto* text = dynamic_cast<TRTFBox*>(layer)) {
            transparent->setChecked(text->Transparent());
        }
    } else {
        // With no layer selected the controls fall back to fixed values, and the colour box shows
        // the colour of the sheet, if there is one.
        rotation->setValue(0);
        transparency->setValue(255);
        if (borderOptions) {
            border->setCurrentIndex(0);
            if (FModel.Sheet() != nullptr) {
                colour->SetSelectedColor(ScreenColor(FModel.Sheet()->AlphaColor()));
            }
        }
        transparent->setChecked(false);
    }
    // Nanoseconds divided by 1e6 give milliseconds with their fraction: 2,500,000 ns is logged as
    // 2.5. A call that returns early for want of a project logs only its opening line.
    WriteLog(QStringLiteral("Tmainfrm.UpdateControls() <<< Lap=%1 ms").arg(lap.nsecsElapsed() / 1e6), 0);
}

// Brings the page count, the order controls and the fold menu in line with the album.
// ProjectReleaseLoaded calls it when an album arrives from the store.
void TmainView::UpdateAlbumControls() {
    TAlbum* album = FModel.Album();
    if (FModel.Project() == nullptr || album == nullptr) {
        return;
    }
    TProduct* product = Product();
    // The whole && expression is the condition of the choice: a missing product and a product
    // without the flag both take text 6785.
    Control<QLabel>(QStringLiteral("NumberOfPagesLbl"))
        ->setText(WindowText(product != nullptr && (product->Flags() & 0x200) != 0 ? 15720 : 6785,
                             QStringLiteral("NºPÁGINAS")));
    auto* pages = Control<QComboBox>(QStringLiteral("NumberOfPages"));
    const QSignalBlocker block(pages);
    QStringList items;
    for (int i = 0; i < pages->count(); ++i) {
        items.append(pages->itemText(i));
    }
    // The list is rebuilt only when its texts differ from the wanted ones; otherwise its entries
    // stay untouched.
    if (items != NumberOfPagesItems()) {
        pages->clear();
        pages->addItems(NumberOfPagesItems());
    }
    // The entry is found by its text. A page count the list does not offer gives -1, which leaves
    // the box without a current entry.
    pages->setCurrentIndex(pages->findText(QString::number(album->NumberOfPages())));
    // The dealer's order service and the product's state both decide.
    const bool dealerOrders =
        ComputeFlagAvailability(ServiceFlags, DealerNumber).Enabled.at(QStringLiteral("OrderAlbumMnu"));
    const bool active = product != nullptr && product->Active() && dealerOrders;
    FindAction(QStringLiteral("OrderAlbumMnu"))->setEnabled(active);
    Control<QWidget>(QStringLiteral("OrderAlbumBtn"))->setEnabled(active);
    // Each fold action carries its fold number as data. Every action is set on each call, so the
    // mark of the previous fold goes away too.
    for (QAction* fold : FindMenu(QStringLiteral("LeafletFolderMnu"))->actions()) {
        SetChecked(fold, fold->data().toInt() == album->FoldID());
    }
}

// Shows the values of the current sheet. Each control that could answer with an edit is blocked
// while it is written.
void TmainView::UpdateSheetControls() {
    TSheet* sheet = FModel.Sheet();
    TAlbum* album = FModel.Album();
    if (FModel.Project() == nullptr || sheet == nullptr || album == nullptr) {
        return;
    }
    // The style the sheet's first page shows (none for a numbering no style names).
    FPanels->PageNumberStyle =
        CatalogueManager != nullptr ? SheetPageNumberStyle(*sheet, CatalogueManager->List<TPageNumberStyle>())
                                    : nullptr;
    auto* style = Control<QComboBox>(QStringLiteral("PageNumberStyle"));
    {
        const QSignalBlocker block(style);
        // The list is searched by pointer, so its entries must hold the same style objects as the
        // catalogue's list.
        const int entry = FPanels->PageNumberStyle != nullptr
                              ? style->findData(QVariant::fromValue<void*>(FPanels->PageNumberStyle))
                              : -1;
        // Index -1 clears the choice, and only then does Qt show the placeholder text set below.
        style->setCurrentIndex(entry);
        if (entry < 0) {
            style->setPlaceholderText(WindowText(5838));
        }
    }
    const bool landscape = !sheet->Portrait();
    auto* orientation = Control<QComboBox>(QStringLiteral("Orientation"));
    {
        const QSignalBlocker block(orientation);
        // Entry 0 stands for portrait and entry 1 for landscape; the order of the list's entries
        // must stay so.
        orientation->setCurrentIndex(landscape ? 1 : 0);
    }
    // One of the two buttons shows at a time, the one named after the orientation the sheet does
    // not have.
    Control<QWidget>(QStringLiteral("LandscapeBtn"))->setVisible(!landscape);
    Control<QWidget>(QStringLiteral("PortraitBtn"))->setVisible(landscape);
    auto* quantity = Control<QSpinBox>(QStringLiteral("PrintsQuantityRequested"));
    {
        const QSignalBlocker block(quantity);
        quantity->setValue(sheet->QuantityRequested());
    }
    TProduct* product = Product();
    // The paper is located by the sheet's print length, aspect ratio and fill flag. With no
    // product or no match the size button keeps its caption.
    TProductPaperSize* paperSize =
        product != nullptr ? product->PaperSizes().Locate(sheet->PrintLenght(), sheet->PrintAspectRatioPAR(),
                                                          sheet->ImageFillFlag())
                           : nullptr;
    // The sheet's own width and length: a print's paper need not be the album's.
    if (paperSize != nullptr) {
        auto* sizeButton = Control<QToolButton>(QStringLiteral("PrintsSizeBtn"));
        sizeButton->setText(GetPaperSizeCaption(paperSize, sheet->PrintWidth(), sheet->PrintLenght()));
        // A caption wider than its button widens it, and the quantity beside it moves along: a paper's
        // caption is never cut.
        const int grow = sizeButton->sizeHint().width() - sizeButton->width();
        if (grow > 0) {
            sizeButton->resize(sizeButton->width() + grow, sizeButton->height());
            auto* sizeLabel = Control<QWidget>(QStringLiteral("PrintsFormatLbl"));
            sizeLabel->resize(sizeButton->width(), sizeLabel->height());
            for (const char* name : {"PrintsRequestedLbl", "PrintsQuantityRequested"}) {
                auto* control = Control<QWidget>(QString::fromLatin1(name));
                control->move(control->x() + grow, control->y());
            }
            LayoutPanels();
        }
    }
    QString pageText = FSheetList->PageNumbersText(sheet, false);
    if (product != nullptr && (product->Flags() & kPrintsProductFlag) != 0) {
        pageText = PrintsPageNumberText(pageText, album->NumberOfPages());
    }
    // setText emits textChanged but not textEdited, which Qt keeps for typing by the user.
    Control<QLineEdit>(QStringLiteral("PageNumber"))->setText(pageText);
}

// Picks the refresh by the type of the object that was loaded. Null and other types match no
// branch and change nothing.
void TmainView::ProjectReleaseLoaded(TStoredObject* AObject) {
    if (dynamic_cast<TAlbum*>(AObject) != nullptr) {
        UpdateAlbumControls();
    } else if (dynamic_cast<TSheetList*>(AObject) != nullptr) {
        FSheetList->FillSheetList(0);
    } else if (auto* sheet = dynamic_cast<TSheet*>(AObject)) {
        // The thumbnail is redrawn for any sheet, while the canvas and the fields below follow
        // only the current one.
        FSheetList->RefreshSheetThumbnail(sheet);
        if (sheet == FModel.Sheet()) {
            // The canvas follows only when the sheet's view changed (a turned sheet, another colour).
            QWidget* canvas = FViewer->Widget();
            // The view is worked out for the canvas's present size and compared with the one
            // shown. ViewOf is a callback that may be unset, and then the canvas is left alone.
            if (FViewer->ViewOf &&
                !(FViewer->ViewOf(*sheet, canvas->width(), canvas->height()) == FViewer->View())) {
                SetupSheetView();
            }
            UpdateSheetControls();
        }
    }
}

void TmainView::changeEvent(QEvent* AEvent) {
    QMainWindow::changeEvent(AEvent);
    // The first activation.
    if (AEvent->type() == QEvent::ActivationChange && isActiveWindow() &&
        (FModel.CreationFlags() & 0x1) != 0) {
        // The bit is cleared before the event is posted, so later activations do not post it
        // again: flags 0x3 become 0x2. The cast brings the inverted int back to the 16 bits of the
        // flags.
        FModel.SetCreationFlags(FModel.CreationFlags() & static_cast<uint16_t>(~0x1));
        // A posted event is delivered from the event loop, after this activation has been handled.
        // Qt takes ownership of it and deletes it.
        QCoreApplication::postEvent(this, new QEvent(StatusEvent));
    }
}

}  // namespace brv
