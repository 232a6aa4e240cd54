// The new-project wizard in the program: where it comes from (the start without a project, Nuevo, the
// open-project dialog closed on a window without project) and where it leads when it closes.
#pragma once

namespace brv {

class TmainView;

// Shows the one wizard (made when there is none), hiding the main window; false when there is no window to
// come back to.
bool ShowNewProjectWizard(TmainView* AView);
// Makes Nuevo show the wizard.
void InstallNewProjectWizard();

}  // namespace brv
