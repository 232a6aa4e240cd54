// The canvas's layer menu: a right click on a layer makes it current and opens the menu there. Its items
// run the window's layer commands; which of them show and are enabled follows the command rules, computed
// again as the menu opens.
#include "album/Album.Layers.FrameBox.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.Availability.h"
#include "mainwindow/main.Backgrounds.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.LayerPopup.h"
#include "mainwindow/main.View.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace brv {

void TmainView::CreateLayerPopup() {
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"FrameBoxClearMaskMnu", [this] { ClearMask(); }},
        {"FrameBoxSetAspectRatioOptimalMnu", [this] { SetAspectRatio(arOptimal); }},
        {"FrameBoxSetAspectRatioTVMnu", [this] { SetAspectRatio(arTV); }},
        {"FrameBoxSetAspectRatioHDTVMnu", [this] { SetAspectRatio(arHDTV); }},
        {"FrameBoxSetAspectRatioClassicMnu", [this] { SetAspectRatio(arClassic); }},
        {"LayerBoxAsBackgroundMnu", [this] { LayerBoxAsBackgroundMnuClick(); }},
    };
    for (const auto& [name, execute] : commands) {
        QAction* item = FindAction(QLatin1String(name));
        item->setEnabled(true);
        BindCommand(item, execute);
    }
    for (const TLayerMenuProxy& proxy : LayerMenuProxies()) {
        QAction* item = FindAction(QLatin1String(proxy.Item));
        QAction* action = FindAction(QLatin1String(proxy.Action));
        item->setEnabled(true);
        BindCommand(item, [action] {
            if (action->isEnabled()) {
                action->trigger();
            }
        });
    }
    // The photo-box commands of the menu (main.View.Backgrounds.cpp); "Mejora de imagen" is checked while the
    // current photo box asks for the enhancement (UpdateControls).
    for (const char* name :
         {"LayerBoxRequestImageEnhancementMnu", "ActionAutoImageEnhancement", "LayerBoxExportFrameMnu"}) {
        FindAction(QLatin1String(name))->setEnabled(true);
    }
    FindAction(QStringLiteral("LayerBoxRequestImageEnhancementMnu"))->setCheckable(true);
    connect(FindMenu(QStringLiteral("LayerBoxPop")), &QMenu::aboutToShow, this,
            [this] { LayerBoxPopPopup(); });
    FViewer->OnContextClick = [this](int x, int y) { AlbumViewerContextClick(x, y); };
}

void TmainView::AlbumViewerContextClick(int x, int y) {
    WriteLog(QStringLiteral("TmainFrm.AlbumViewerMouseDown(Button=1,X=%1,Y=%2)").arg(x).arg(y), 0);
    if (FModel.Project() == nullptr || FModel.Sheet() == nullptr) {
        return;
    }
    TLayer* layer = LayerForMenu(FViewer->LayerAt(x, y), EditMode);
    if (layer == nullptr) {
        return;
    }
    if (!Run([&] { FModel.SetLayer(layer); })) {
        return;
    }
    FindMenu(QStringLiteral("LayerBoxPop"))->popup(FViewer->ClientWidget()->mapToGlobal(QPoint(x, y)));
}

void TmainView::LayerBoxPopPopup() {
    SetControlsVisibility();
}

void TmainView::SyncLayerMenu(const TAvailability& ARules) {
    // A sub-menu that no rule names opens while it offers an item.
    for (QAction* opener : FindMenu(QStringLiteral("LayerBoxPop"))->actions()) {
        QMenu* menu = opener->menu();
        if (menu == nullptr || ARules.Enabled.count(opener->objectName()) != 0) {
            continue;
        }
        const QList<QAction*> items = menu->actions();
        opener->setEnabled(std::any_of(items.begin(), items.end(), [](QAction* AItem) {
            return !AItem->isSeparator() && AItem->isVisible() && AItem->isEnabled();
        }));
    }
    for (const TLayerMenuProxy& proxy : LayerMenuProxies()) {
        QAction* item = FindAction(QLatin1String(proxy.Item));
        QAction* action = FindAction(QLatin1String(proxy.Action));
        if (item == nullptr || action == nullptr) {
            continue;
        }
        const auto own = ARules.Enabled.find(QLatin1String(proxy.Item));
        item->setVisible(action->isVisible());
        item->setEnabled(action->isEnabled() && (own == ARules.Enabled.end() || own->second));
    }
}

void TmainView::LayerBoxAsBackgroundMnuClick() {
    auto* box = dynamic_cast<TFrameBox*>(FModel.Layer());
    if (box == nullptr || box->Background()) {
        return;
    }
    // The box stays on the sheet; its photo file becomes the background, turned as the box shows it.
    FBackgroundCommands->SetImageBackgroundFile(box->Name(),
                                                BackgroundRotationOf(box->Rotation(), box->FrameRotation()));
    UpdateControls();
    SetControlsVisibility();
}

}  // namespace brv
