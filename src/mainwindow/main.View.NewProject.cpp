// Nuevo and the photos a new project brings into the window.
#include "album/Frames.h"
#include "mainwindow/SidePanels.h"
#include "mainwindow/Stockers.h"
#include "mainwindow/main.View.h"

namespace brv {

std::function<void(TmainView* AView)> TmainView::NewProjectWizard;

void TmainView::ActionNewAlbumExecute() {
    if (NewProjectWizard) {
        Run([this] { NewProjectWizard(this); });
    }
}

void TmainView::TakeFrames(Frames::TFrameList& AFrames) {
    Frames::TFrameList& own = FSidePanels->Frames();
    own.Clear();
    while (AFrames.Count() > 0) {
        own.Add(AFrames.Extract(AFrames.Get(0)));
    }
    FSidePanels->FramesStocker()->Refresh();
}

}  // namespace brv
