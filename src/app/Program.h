// The program block: sets the process up, runs the splash, hands over to the main window, runs the message
// loop while a window shows, and frees the process-wide objects in a fixed order.
#pragma once

#include <QStringList>

#include <functional>

namespace brv {

struct TProgramOptions {
    // Runs once the settings unit is set up, before the splash (tests adjust the run's settings here).
    std::function<void()> AfterSetup;
};

// Needs the QApplication. Returns the exit code: 0 normally, 1 when the settings unit refuses to start (a
// second copy) or the catalogue files every run needs could not be installed. Every worker it started has
// ended when it returns.
int RunProgram(const QStringList& AArguments, const TProgramOptions& AOptions = {});

// The two ends of RunProgram, for a caller that runs the start-up itself (the tests that start the program
// as a user does): the process set up (false when the settings unit refuses to start, the error shown), and
// the main window and the process-wide objects freed.
bool SetUpProgram(const QStringList& AArguments);
// Qt's own texts (its dialogs and menus) in the language of ALanguageID, when the system has them.
void LoadQtTranslations(int ALanguageID);
void TearDownProgram();
// SIGTERM ends the process from its event loop as a kill would (RunProgram installs it after the set-up).
void InstallTermHandler();

}  // namespace brv
