// The main window's part of dropping things onto the canvas (main.Drops.h holds the rules and the drops):
// the canvas's drag events, the layer drags it starts, the side bars' item filter, and files from the
// desktop's file manager dropped on the canvas or on the photo side bar.
#include "dunmarro/maindefs.h"
#include "mainwindow/SidePanels.h"
#include "mainwindow/Stockers.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.Drops.h"
#include "mainwindow/main.View.h"
#include "skin/YesMessage.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QMimeData>
#include <QUrl>

namespace brv {

namespace {

// Files of the file manager dropped on the photo side bar join the project's photos.
class TPhotoBarDropFilter : public QObject {
public:
    TPhotoBarDropFilter(QObject* AParent, std::function<void(const QStringList&)> ADrop)
        : QObject(AParent), FDrop(std::move(ADrop)) {}

protected:
    // Acts on dragged files only; any other drag returns false and goes on to the panel's own
    // handling.
    bool eventFilter(QObject*, QEvent* AEvent) override {
        switch (AEvent->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                // Qt's enter event derives from its move event, so one cast serves both cases.
                // Both must be accepted for the drop to arrive.
                auto* drag = static_cast<QDragMoveEvent*>(AEvent);
                if (TDragItem::Of(drag->mimeData()).Kind == TDragItem::dkFiles) {
                    drag->acceptProposedAction();
                    return true;
                }
                return false;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(AEvent);
                // The item is read from the mime data while the drop event is still being handled,
                // as Qt keeps that data only for so long.
                const TDragItem item = TDragItem::Of(drop->mimeData());
                if (item.Kind != TDragItem::dkFiles) {
                    return false;
                }
                drop->acceptProposedAction();
                FDrop(item.Files);
                return true;
            }
            default:
                return false;
        }
    }

private:
    std::function<void(const QStringList&)> FDrop;
};

}  // namespace

// Connects the drop rules with the window: the first block gives TCanvasDrops what it needs from
// the window, the second sends the canvas's drag events to it, the last sets up the side bars.
// FViewer and FSidePanels must exist before the call.
void TmainView::CreateDrops() {
    FDrops = std::make_unique<TCanvasDrops>(FModel);
    TCanvasDrops& drops = *FDrops;
    drops.LayerAt = [this](int x, int y) { return FViewer->LayerAt(x, y); };
    drops.ClientToSheet = [this](int x, int y) { return FViewer->ClientToSheet(x, y); };
    drops.SetControlsVisibility = [this] { SetControlsVisibility(); };
    drops.UpdateControls = [this] { UpdateControls(); };
    drops.SetupSheetView = [this] { SetupSheetView(); };
    drops.ShowMessage = [](const QString& AText) { TYesMessageDlg::Execute(AText); };
    // This copies the function as it is now, so it must come after ShowMessage is set.
    drops.ShowTimes = drops.ShowMessage;
    drops.RepaintPhotos = [this] {
        // The photo bar is looked up at each call and may be missing.
        if (TFrameStocker* photos = FSidePanels->FramesStocker()) {
            photos->Refresh();
        }
    };
    drops.AddPhotoFiles = [this](const QStringList& AFiles) { FSidePanels->AddPhotoFiles(AFiles); };
    drops.NewFrameBoxFromFile = [this](const TPoint& APoint, const QString& AFileName, int ARotation) {
        return NewFrameBoxFromFile(APoint, AFileName, ARotation);
    };
    drops.NewImageBoxFromFile = [this](const QString& AFileName, const TPoint& APoint) {
        NewImageBoxFromFile(AFileName, APoint);
    };

    FViewer->OnStartDrag = [this] { return CreateLayerDrag(FModel.Layer(), FViewer->MultiSelection()); };
    // On entry only the kind of item counts; whether the place under the pointer takes it is asked
    // in OnDragOver.
    FViewer->OnDragEnter = [this](const QMimeData* AData) { return FDrops->Takes(TDragItem::Of(AData)); };
    FViewer->OnDragOver = [this](const QMimeData* AData, int x, int y) {
        // Starts as false, so the drag is refused if the command ends before an answer is set.
        bool accept = false;
        Run([&] { accept = FDrops->DragOver(TDragItem::Of(AData), x, y); });
        return accept;
    };
    FViewer->OnDragDrop = [this](const QMimeData* AData, int x, int y, Qt::KeyboardModifiers AKeys) {
        const TDragItem item = TDragItem::Of(AData);
        // The state of Ctrl at the moment of the drop is handed on as a plain yes or no.
        Run([&] { FDrops->DragDrop(item, x, y, (AKeys & Qt::ControlModifier) != 0); });
    };

    // The catalogue side bars show the items that fit the project.
    FSidePanels->CheckItem = [this](TCustomEntity* AItem) {
        return CheckStockerItem(FModel, Product(), AItem);
    };
    if (TFrameStocker* photos = FSidePanels->FramesStocker()) {
        if (QFrame* panel = photos->Panel()) {
            // A widget gets no drag events from Qt until it accepts drops, so without this the
            // filter would see none.
            panel->setAcceptDrops(true);
            panel->installEventFilter(new TPhotoBarDropFilter(this, [this](const QStringList& AFiles) {
                // The filter passes on only file names, so the position is given as 0, 0.
                Run([&] { FDrops->ShellDrop(AFiles, 0, 0, false, true, false); });
            }));
        }
    }
}

}  // namespace brv
