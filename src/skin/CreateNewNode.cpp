/*
 * Shows the folders of the user's item library as a tree and lets the user add a folder or name a
 * new item. TItemLibraryForm builds the tree from its TUserXMLConfig and runs the dialog; the two
 * derived forms connect the accept button to their own work through Guarded. Tree items carry only
 * pointers to XML nodes, so they depend on the document behind them. XMLFile, ParentName and
 * RootNode must be set before Execute, which passes them on when it fills the tree.
 */
#include "skin/CreateNewNode.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "core/StringResources.h"
#include "skin/Message.h"

namespace brv {

namespace {

constexpr int kDataRole = Qt::UserRole;

// Each item stores the address of its XML node as an integer. It owns nothing, and the address is
// good only while that node exists in its document. A null AParent makes top-level items; the
// recursion passes the new item as parent.
void AddTreeNodes(const std::vector<TUserTreeNode>& ANodes, QTreeWidgetItem* AParent, QTreeWidget* ATree) {
    for (const TUserTreeNode& node : ANodes) {
        auto* item = AParent ? new QTreeWidgetItem(AParent) : new QTreeWidgetItem(ATree);
        item->setText(0, node.Text);
        item->setData(0, kDataRole,
                      QVariant::fromValue(reinterpret_cast<quintptr>(node.Data.internal_object())));
        AddTreeNodes(node.Children, item, ATree);
    }
}

// The reverse of what AddTreeNodes stores: the address becomes a node handle again.
pugi::xml_node NodeOf(const QTreeWidgetItem* AItem) {
    return AItem ? pugi::xml_node(
                       reinterpret_cast<pugi::xml_node_struct*>(AItem->data(0, kDataRole).value<quintptr>()))
                 : pugi::xml_node();
}

}  // namespace

TItemLibraryForm::TItemLibraryForm(QWidget* AParent)
    : TSkinForm(AParent), FConfig(std::make_unique<TUserXMLConfig>()) {
    setWindowTitle(QStringLiteral("Guardar Como"));
    SetClientSize(360, 330);
    MakeLabel(QStringLiteral("NodeLbl"), QStringLiteral("Carpeta:"), QRect(16, 12, 328, 20));
    FNodeList = new QTreeWidget(this);
    FNodeList->setObjectName(QStringLiteral("NodeList"));
    FNodeList->setHeaderHidden(true);
    FNodeList->setGeometry(16, 34, 328, 180);
    MakeLabel(QStringLiteral("NameLbl"), QStringLiteral("Nombre:"), QRect(16, 222, 328, 20));
    FNameEdit = new QLineEdit(this);
    FNameEdit->setObjectName(QStringLiteral("NameEdit"));
    FNameEdit->setGeometry(16, 244, 328, 24);
    FAddBtn = MakeButton(QStringLiteral("AddBtn"), QStringLiteral("Aceptar"), QRect(152, 286, 92, 28));
    FCancelBtn = MakeButton(QStringLiteral("CancelBtn"), QStringLiteral("Cancelar"), QRect(252, 286, 92, 28));
    FAddBtn->setEnabled(false);
    // Only Cancel closes the dialog by itself. The accept button gets no result here, because the
    // derived forms must first do their work and may keep the dialog open.
    SetModalResult(FCancelBtn, mrCancel);
    connect(FNameEdit, &QLineEdit::textChanged, this,
            [this](const QString& AText) { FAddBtn->setEnabled(!AText.isEmpty()); });
}

TItemLibraryForm::~TItemLibraryForm() = default;

// Clearing the tree deletes its items and with them the selection, so callers select a node again
// afterwards.
void TItemLibraryForm::GenerateList() {
    FConfig->XMLFile = XMLFile;
    FConfig->ParentName = ParentName;
    FConfig->Root = RootNode ? RootNode : FConfig->Document().document_element();
    FConfig->ShowRootNode = true;
    FConfig->GenerateList();
    FNodeList->clear();
    AddTreeNodes(FConfig->TreeView(), nullptr, FNodeList);
    FNodeList->expandAll();
}

pugi::xml_node TItemLibraryForm::SelectedNode() const {
    return NodeOf(FNodeList->currentItem());
}

void TItemLibraryForm::SelectNode(const pugi::xml_node& ANode) {
    for (QTreeWidgetItemIterator it(FNodeList); *it; ++it) {
        if (NodeOf(*it) == ANode) {
            FNodeList->setCurrentItem(*it);
            return;
        }
    }
    // In an empty tree topLevelItem(0) is null, which leaves nothing selected.
    FNodeList->setCurrentItem(FNodeList->topLevelItem(0));
}

int TItemLibraryForm::Execute(const pugi::xml_node& ASelect) {
    GenerateList();
    SelectNode(ASelect);
    // textChanged does not fire for a name that was already there, so the button's state is set
    // here as well.
    FAddBtn->setEnabled(!FNameEdit->text().isEmpty());
    FError = nullptr;
    const int result = Dialogs().Execute(*this);
    if (FError) {
        // FError is emptied before the throw, so the stored error is raised only once.
        std::rethrow_exception(std::exchange(FError, nullptr));
    }
    return result;
}

// Qt does not support exceptions passing out of a slot through its event loop, so the error is
// parked in FError while the loop ends and Execute raises it afterwards.
void TItemLibraryForm::Guarded(const std::function<void()>& AWork) {
    try {
        AWork();
    } catch (...) {
        FError = std::current_exception();
        done(mrCancel);
    }
}

TCreateNewNodeDlg::TCreateNewNodeDlg(QWidget* AParent) : TItemLibraryForm(AParent) {
    connect(AddBtn(), &QPushButton::clicked, this, [this] { Guarded([this] { AddBtnClick(); }); });
    // Called by the derived constructors rather than the base, when all widgets of the form have
    // been made.
    LoadSkin();
}

void TCreateNewNodeDlg::AddBtnClick() {
    const pugi::xml_node parent = SelectedNode();
    // Without a folder or a name the click does nothing and the dialog stays open.
    if (!parent || NameEdit()->text().isEmpty()) {
        return;
    }
    FNewNode = CreateNewNode(Config(), parent, NameEdit()->text());
    done(mrOk);
}

TSaveItemAsDlg::TSaveItemAsDlg(QWidget* AParent) : TItemLibraryForm(AParent) {
    FNewNodeBtn =
        MakeButton(QStringLiteral("NewNodeBtn"), QStringLiteral("Nueva carpeta"), QRect(16, 286, 120, 28));
    connect(AddBtn(), &QPushButton::clicked, this, [this] { Guarded([this] { AddBtnClick(); }); });
    connect(FNewNodeBtn, &QPushButton::clicked, this, [this] { Guarded([this] { NewNodeBtnClick(); }); });
    LoadSkin();
}

void TSaveItemAsDlg::AddBtnClick() {
    Config().Category = Category;
    // Handed to SaveItemAs as its question to the user; any answer other than mrYes counts as no.
    // The dialog closes only when SaveItemAs returns true.
    auto confirm = [this] {
        TMessageDlg question(this);
        question.MessageLbl()->setText(GetResourceString(5831));
        return Dialogs().Execute(question) == mrYes;
    };
    if (SaveItemAs(Config(), SelectedNode(), NameEdit()->text(), KindItem, confirm, FFileName)) {
        done(mrOk);
    }
}

void TSaveItemAsDlg::NewNodeBtnClick() {
    TCreateNewNodeDlg dialog(this);
    dialog.XMLFile = XMLFile;
    dialog.ParentName = ParentName;
    // The new folder goes into the tree this dialog shows, so that it can be chosen at once.
    dialog.RootNode = Config().Root;
    if (dialog.Execute(SelectedNode()) == mrOk) {
        const pugi::xml_node added = dialog.NewNode();
        // The tree must be rebuilt before the new folder can be found in it. After a cancel, tree
        // and selection stay as they are.
        GenerateList();
        SelectNode(added);
    }
}

}  // namespace brv
