// The dialogs of the user's item library: TCreateNewNodeDlg adds a folder under the chosen one, and
// TSaveItemAsDlg chooses a folder and a name for a new item and answers the content file the caller then
// writes (with its ".thumb" beside it). What their buttons decide lives in the library (UserXMLConfig.h);
// the forms wire the widgets to it. Each dialog owns its library object. Both open through Dialogs().
#pragma once

#include <QString>

#include <exception>
#include <memory>

#include "catalog/UserXMLConfig.h"
#include "skin/SkinForm.h"

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace brv {

class TProduct;

// The common part: the folder tree (NodeList), the name (NameEdit) and the Add and Cancel buttons.
class TItemLibraryForm : public TSkinForm {
    Q_OBJECT

public:
    explicit TItemLibraryForm(QWidget* AParent = nullptr);
    ~TItemLibraryForm() override;

    QTreeWidget* NodeList() const { return FNodeList; }
    QLineEdit* NameEdit() const { return FNameEdit; }
    QPushButton* AddBtn() const { return FAddBtn; }
    QPushButton* CancelBtn() const { return FCancelBtn; }

    QString XMLFile;
    QString ParentName;
    // The node whose children are shown; empty shows the library document's own root.
    pugi::xml_node RootNode;

    // Fills the tree and selects ASelect (the first node when empty or not shown); then shows the dialog
    // through Dialogs(). An error of the library inside the dialog ends it and is raised here.
    int Execute(const pugi::xml_node& ASelect = pugi::xml_node());
    // The element of the selected tree node; empty without a selection.
    pugi::xml_node SelectedNode() const;
    void SelectNode(const pugi::xml_node& ANode);
    // Fills the tree from the library below the root node.
    void GenerateList();

protected:
    // Runs a button's work; an exception ends the dialog and is kept for Execute.
    void Guarded(const std::function<void()>& AWork);
    TUserXMLConfig& Config() { return *FConfig; }

private:
    std::unique_ptr<TUserXMLConfig> FConfig;
    QTreeWidget* FNodeList;
    QLineEdit* FNameEdit;
    QPushButton* FAddBtn;
    QPushButton* FCancelBtn;
    std::exception_ptr FError;
};

class TCreateNewNodeDlg : public TItemLibraryForm {
    Q_OBJECT

public:
    explicit TCreateNewNodeDlg(QWidget* AParent = nullptr);
    // The folder added or found.
    pugi::xml_node NewNode() const { return FNewNode; }

private:
    void AddBtnClick();

    pugi::xml_node FNewNode;
};

class TSaveItemAsDlg : public TItemLibraryForm {
    Q_OBJECT

public:
    explicit TSaveItemAsDlg(QWidget* AParent = nullptr);

    QPushButton* NewNodeBtn() const { return FNewNodeBtn; }
    TProduct* Product = nullptr;  // kept for the callers; not used further
    TKindItem KindItem = kiLayout;
    QString Category;
    // The content file of the chosen item.
    const QString& FileName() const { return FFileName; }

private:
    void AddBtnClick();
    void NewNodeBtnClick();

    QPushButton* FNewNodeBtn;
    QString FFileName;
};

}  // namespace brv
