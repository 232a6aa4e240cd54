// The main window's part of the open project's product: page counts and page controls, the transform and
// fold menus, the caption, and the recent projects.
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/EntityManager.h"
#include "catalog/Products.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.Product.h"
#include "mainwindow/main.View.h"
#include "rtl/Exceptions.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

namespace brv {

namespace {

// Fills AMenu with one item per entity (caption its display text, data its id) and shows the menu only
// when it has an item. The items start disabled; the window binds those whose command it has.
template <class T>
void FillEntityMenu(QMenu* AMenu, const std::vector<T*>& AEntities) {
    AMenu->clear();
    for (T* entity : AEntities) {
        QAction* item = AMenu->addAction(entity->GetDisplayText());
        item->setData(entity->ID());
        item->setEnabled(false);
    }
    AMenu->menuAction()->setVisible(!AMenu->isEmpty());
}

}  // namespace

void TmainView::ApplyProduct(TProduct* AProduct) {
    const int min = AProduct ? AProduct->NumberOfPagesMin() : 1;
    const int max = AProduct ? AProduct->NumberOfPagesMax() : 1;
    const int mul = AProduct ? AProduct->NumberOfPagesMul() : 0;
    FNumberOfPagesItems = AProduct ? ProductPageCounts(min, max, mul) : QStringList();
    FPrintsPagesPanelVisible = AProduct && (AProduct->Flags() & kPrintsProductFlag) != 0;
    FPageControlsVisible = AProduct && ProductShowsPageControls(min, mul);
    std::vector<TProduct*> targets;
    if (AProduct && CatalogueManager) {
        for (int id : ProductTransformTargets(AProduct->ID())) {
            if (auto* target = CatalogueManager->Find<TProduct>(id)) {
                targets.push_back(target);
            }
        }
    }
    FillEntityMenu(FindMenu(QStringLiteral("TransformProjectToMnu")), targets);
    FillEntityMenu(FindMenu(QStringLiteral("LeafletFolderMnu")),
                   AProduct ? AProduct->Folds() : std::vector<TLeafletFold*>());
    BindProductMenus();
    RebuildBorderList();
    ApplyProductStockers(AProduct);
    // A mask picture that cannot be read leaves the menu with the items made so far.
    try {
        BuildFrameBoxMasksMenu(AProduct ? AProduct->FrameBoxMasks() : nullptr);
    } catch (const Exception&) {
        WriteLogException();
    }
}

void TmainView::UpdateCaption() {
    TCustomAlbumStorage* project = FModel.Project();
    if (!project || !FModel.Album()) {
        setWindowTitle(AppTitle);
        return;
    }
    setWindowTitle(ProjectCaption(*FModel.Album(), FModel.Product(), FModel.FileName(), project->ReadOnly()));
}

void TmainView::BuildRecentFileListMenu() {
    QMenu* menu = FindMenu(QStringLiteral("RecentFileListMnu"));
    menu->clear();
    for (int i = 0; i < RecentFiles.size(); ++i) {
        if (RecentFiles[i].compare(FModel.FileName(), Qt::CaseInsensitive) == 0) {
            continue;
        }
        QAction* item = menu->addAction(RecentFiles[i]);
        item->setData(i);
        BindCommand(item, [this, i] { RecentFileListMnuClick(i); });
    }
    menu->menuAction()->setEnabled(!menu->isEmpty());
}

void TmainView::RecentFileListMnuClick(int AIndex) {
    if (AIndex < 0 || AIndex >= RecentFiles.size() || !QFileInfo::exists(RecentFiles[AIndex])) {
        return;
    }
    auto project = std::make_unique<TCustomAlbumStorage>();
    try {
        project->LoadFromFile(RecentFiles[AIndex], false);
    } catch (...) {
        WriteLogException();
        return;
    }
    SetProject(std::move(project));
}

}  // namespace brv
