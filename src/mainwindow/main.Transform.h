// Turning the open project into a project of another catalogue product, without widgets. A new project file
// is made from the target product's template, the open project's sheets are copied into it (scaled to the
// new sheet sizes) by the copy rule of the pair of products, and the new project replaces the open one. The
// old file stays on disk as it was last saved.
#pragma once

#include <QString>

#include <functional>

namespace brv {

class TMainModel;
class TNode;
class TProduct;
class TSheet;

// The copy rules of a transformation ('A' from a catalogue node, 'B' to 'E' by the pair of products), or
// 0 when no rule applies.
char TransformRule(int ASourceID, int ATargetID, bool AFromNode);
// The target's page count for a project of APages pages: first and last page numbers of the source taken
// off and the target's put on (rule D adds 2), raised to the target's page step (none when the step is 0),
// and to its minimum. False when it passes the target's maximum.
bool TransformPageCount(int APages, TProduct& ASource, TProduct& ATarget, bool AAddTwo, int& ANumber);
// Copies ASource onto ATarget: the rotation and colour of the source, its layers scaled to the target's size.
void CopySheet(TSheet& ASource, TSheet& ATarget);

class TTransformCommand {
public:
    explicit TTransformCommand(TMainModel& AModel);

    // ---- the seams the window (or a test) fills in
    // Installs the catalogue files of the target product; false stops.
    std::function<bool(TProduct& AProduct)> InstallProductFiles;
    // The local file of the target's template project; empty when it is not available.
    std::function<QString(TProduct& AProduct)> InstallTemplate;
    // The save-as dialog: the chosen name, empty when cancelled.
    std::function<QString(const QString& AFileName)> AskFileName;
    // Messages: a plain one, an error, and the question before an existing file is replaced (Yes: true).
    std::function<void(const QString& AText)> ShowMessage;
    std::function<void(const QString& AText)> ShowError;
    std::function<bool(const QString& AText)> AskReplace;
    // Progress: a text and a position (0 to 100, -1 to keep it); pending messages run in it.
    std::function<void(const QString& AText, int APosition)> OnProgress;
    // The texts of the string table by number.
    std::function<QString(int AKey)> Text;

    // The command. Everything it has to tell goes to the user; an error after files were touched is
    // raised, with the new file removed and a replaced file back under its name.
    void TransformProject(int ATargetID, TNode* ANode);

private:
    QString GetText(int AKey);

    TMainModel& FModel;
};

}  // namespace brv
