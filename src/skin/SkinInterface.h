// The program's one skin: applies the skin pack to forms and hands out its resources by number.
//
// A form's skin nodes are found by its class chain: for every class of the program (namespace brv) from the
// first below Qt's own classes down to the form's class, the first top-level node whose name is the class
// name without its namespace and first letter, compared without regard to the case of A to Z (TWaitDlg:
// "WaitDlg"). Base classes come first, so a derived form's values win. A node's values apply by their ID to
// the object; its child nodes find their object by name: a direct child widget, else any object below
// (flat lookup), else the item collections "Columns" of a table and "Items" of a list or combo box (their
// child nodes name items by index or display name), else the sub-objects "Font" and "Margins". A name that
// finds nothing, or a value of the wrong kind, is logged and passed over.
//
// Main thread only.
#pragma once

#include "skin/Skin.h"

#include <QFont>
#include <QString>

#include <memory>

class QObject;
class QWidget;

namespace brv {

class TSkinInterface {
public:
    // Loads AFileName when it exists; a missing file leaves an empty skin. A malformed file raises the
    // reader's error.
    TSkinInterface(const QString& AFileName, bool AMemoryOptimize);
    ~TSkinInterface();

    const QString& FileName() const { return FFileName; }
    bool MemoryOptimize() const { return FMemoryOptimize; }
    void SetMemoryOptimize(bool AValue) { FMemoryOptimize = AValue; }
    // Stores the routine and installs it as the hook that expands every skin text.
    void SetExpandResourceString(TExpandResourceStringProc AProc);
    TSkin* Skin() const { return FSkin.get(); }

    TSkinProperty* LoadResource(int AIndex) const;
    // The first resource with that ID, or nullptr.
    TSkinProperty* LoadResourceByID(int AID) const;
    // Applies the skin to a form (a window) or a frame.
    void Load(QWidget* AControl);

private:
    struct TTarget;
    void ApplyClassChain(QWidget* AControl, const QMetaObject* AClass);
    void ApplyNode(const TSkinControl& ANode, const TTarget& ATarget);
    void ApplyProperty(TSkinProperty& AProperty, const TTarget& ATarget);

    std::unique_ptr<TSkin> FSkin;
    QString FFileName;
    bool FMemoryOptimize;
    TExpandResourceStringProc FExpandResourceString = nullptr;
};

// The skin of the program, or nullptr before InitializeSkin and after FinalizeSkin.
extern TSkinInterface* SkinInterface;

// Start-up: opens "Brevane.dat" of AInstallFolder with the string-table expansion and applies our style
// sheet "skin/Brevane.qss" to the application. A malformed skin pack is refused: the error is logged and
// written to standard error, the skin stays empty and the program keeps Qt's plain look. Returns whether
// the skin loaded.
bool InitializeSkin(const QString& AInstallFolder);
void FinalizeSkin();

// A screen colour of the skin ($00BBGGRR or a system colour) as a QColor.
QColor SkinColorToQColor(uint32_t AColor);

}  // namespace brv
