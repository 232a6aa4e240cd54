// Adding photo prints to a prints project from the main window, without widgets: one photo per print
// sheet, the last sheet reused while it is empty, as one undo point. A product that asks for it puts the
// image-enhancement question first. The window fills in the seams; tests drive the class directly.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace brv {

class TMainModel;

class TPrintsCommands {
public:
    explicit TPrintsCommands(TMainModel& AModel);

    // ---- the seams the window (or a test) fills in
    // Installs the product's template project and gives its file name; empty when it is not available.
    std::function<QString()> InstallTemplate;
    // The image-enhancement question: false stops the command; AYes is the answer, ARemember the tick.
    std::function<bool(bool& AYes, bool& ARemember)> AskImageEnhancement;
    // A one-button message.
    std::function<void(const QString& AText)> ShowMessage;
    // Progress: AStep of ACount done (0 before the first); pending window messages run in it.
    std::function<void(int AStep, int ACount)> OnProgress;
    // The sheet list changed: the navigator is refilled and selects AIndex.
    std::function<void(int AIndex)> OnSheetsChanged;

    // The command: adds the chosen photo files as prints. Files beyond the product's largest number of
    // prints are left out and files that cannot be read are skipped, each with one message; no empty sheet
    // is left behind for them. The number of prints added.
    int AddPrints(const QStringList& AFiles);

private:
    void Message(const QString& AText);

    TMainModel& FModel;
};

}  // namespace brv
