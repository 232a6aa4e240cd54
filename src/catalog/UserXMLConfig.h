// The user's item library: an XML document of folders ("Node", with a "Name") and saved items ("Item",
// with "Name", "File" and, for layouts, "Category") that the user files in folders of his choosing. Each
// item names its content file under the user data folder, with a ".thumb" picture beside it.
// TUserXMLConfig shows the folders below a root node as a tree and adds folders and items; the document is
// opened on the first change and saved after every change. Used on the main thread.
//
// The content file of an item is always a file of the library's own folders (Layouts, ClipArts, Masks,
// Backgrounds under the user data folder): an item whose "File" names anything else is given a new file
// there, so that what the library hands its callers to write never lies outside those folders.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include <pugixml.hpp>

namespace brv {

enum TKindItem : int { kiLayout, kiClipart, kiMask, kiBackground };

// One shown element of the library: the text of its "Name" with text keys expanded, the element, and the
// shown elements below it.
struct TUserTreeNode {
    QString Text;
    pugi::xml_node Data;
    std::vector<TUserTreeNode> Children;
};

class TUserXMLConfig {
public:
    TUserXMLConfig();
    ~TUserXMLConfig();
    TUserXMLConfig(const TUserXMLConfig&) = delete;
    TUserXMLConfig& operator=(const TUserXMLConfig&) = delete;

    QString XMLFile;
    QString ParentName;
    // The node whose children are shown; it may belong to another document than the library file's.
    pugi::xml_node Root;
    QString Category;
    bool ShowRootNode = false;
    bool ShowItemNodes = false;

    // The tree GenerateList fills.
    const std::vector<TUserTreeNode>& TreeView() const { return FTreeView; }
    void GenerateList();

    // The library document, opened (created, and loaded from XMLFile when it exists) on first use. An
    // unreadable library file raises.
    pugi::xml_document& Document();
    // Writes the document indented, in UTF-8, to XMLFile, replacing the old file only once complete.
    void SaveDocument();

    // The first child "Node" (or "Item") of ANode whose "Name" is ItemName exactly; empty when none.
    static pugi::xml_node FindNode(const QString& ItemName, const pugi::xml_node& ANode);
    static pugi::xml_node FindItem(const QString& ItemName, const pugi::xml_node& ANode);
    // A new folder as ANode's last child, mirrored into the library document with its parent folders.
    pugi::xml_node AddNode(const QString& NodeName, pugi::xml_node ANode);
    // Makes sure the library document holds the chain of folders from below its root down to ANode;
    // FileNode starts at the library's root element and ends at the mirrored ANode.
    void AddFileNode(const pugi::xml_node& ANode, pugi::xml_node& FileNode);
    // The item ItemName of folder ANode: new (with a new content file, mirrored into the library document)
    // or the existing one (for a layout its category updated).
    pugi::xml_node AddItem(const QString& ItemName, pugi::xml_node ANode, TKindItem KindItem);

    // The folder under the user data folder that holds content files of that kind.
    QString KindFolder(TKindItem AKind) const;
    // A new content file name of that kind.
    QString NewContentFileName(TKindItem AKind) const;
    // Whether AFileName lies inside the folder of that kind.
    bool IsContentFileName(const QString& AFileName, TKindItem AKind) const;

private:
    std::unique_ptr<pugi::xml_document> FDocument;
    std::vector<TUserTreeNode> FTreeView;
};

// What the save dialog's Add button decides: the item named AName in AFolder, asking AConfirmReplace when
// the folder holds one of that name already. True with AFileName set to the content file to write; false
// when the user declined.
bool SaveItemAs(TUserXMLConfig& AConfig, const pugi::xml_node& AFolder, const QString& AName, TKindItem AKind,
                const std::function<bool()>& AConfirmReplace, QString& AFileName);
// What the new-folder dialog's Add button decides: the folder AName directly under AParent, found or added.
pugi::xml_node CreateNewNode(TUserXMLConfig& AConfig, const pugi::xml_node& AParent, const QString& AName);

}  // namespace brv
