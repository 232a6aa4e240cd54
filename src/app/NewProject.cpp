/*
 * Ties the new-project wizard to the main window through callbacks. When no dialog exists, one is
 * made with callbacks bound to the given window; otherwise the existing dialog is brought forward
 * and stays bound to the window it was made for. The callbacks that use the window first test that
 * it still exists.
 */
#include "app/NewProject.h"

#include "album/Album.Storage.h"
#include "album/Frames.h"
#include "mainwindow/main.View.h"
#include "wizard/Assistant.Dlg.h"

#include <QApplication>
#include <QPointer>

namespace brv {

bool ShowNewProjectWizard(TmainView* AView) {
    if (AView == nullptr) {
        return false;
    }
    if (AssistantDlg == nullptr) {
        // QPointer turns null when the window is destroyed, so a callback run later notices that
        // instead of following a dangling pointer.
        const QPointer<TmainView> view(AView);
        TAssistantExits exits;
        exits.MainViewHasProject = [view] { return view && view->Model().Project() != nullptr; };
        exits.HideMainView = [view] {
            if (view && view->isVisible()) {
                view->hide();
            }
        };
        exits.ShowMainView = [view] {
            if (view) {
                view->show();
                view->activateWindow();
            }
        };
        exits.HandOver = [view](std::unique_ptr<TCustomAlbumStorage> AProject, Frames::TFrameList* AFrames) {
            if (!view) {
                return;
            }
            view->SetProject(std::move(AProject));
            if (AFrames != nullptr) {
                view->TakeFrames(*AFrames);
            }
            view->show();
            view->activateWindow();
        };
        exits.OpenProject = [view] {
            if (view) {
                view->ActionOpenAlbumExecute();
            }
        };
        exits.Quit = [] { QCoreApplication::quit(); };
        // The constructor has to set AssistantDlg: the pointer is not kept here, and the lines
        // below go through the global.
        new TAssistantDlg(std::move(exits));
    }
    AssistantDlg->show();
    AssistantDlg->raise();
    AssistantDlg->activateWindow();
    return true;
}

void InstallNewProjectWizard() {
    TmainView::NewProjectWizard = [](TmainView* AView) { ShowNewProjectWizard(AView); };
}

}  // namespace brv
