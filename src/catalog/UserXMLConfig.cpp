/*
 * Keeps a library of named folders ("Node") and items ("Item") in an XML document that is loaded
 * on first use and written back whole after an addition. Callers add to a node of their choice,
 * which may belong to another tree; the same path is then found or built in the library document,
 * so that the addition reaches the file. Items carry only the path of their content file, which is
 * named here but written elsewhere. The display tree is built separately from Root and does not
 * follow later additions until GenerateList runs again.
 */
#include "catalog/UserXMLConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <sstream>

#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"

namespace brv {

namespace {

// The result must outlive any pointer taken from it. Callers use constData() within the same
// expression, and pugixml copies the text.
QByteArray Utf8(const QString& AText) {
    return AText.toUtf8();
}

QString NameOf(const pugi::xml_node& ANode) {
    return QString::fromUtf8(ANode.attribute("Name").value());
}

// Looks at direct children only, with an exact, case-sensitive comparison; the first of several
// equal names wins. A missing Name attribute reads as an empty string, and no match gives a null
// node.
pugi::xml_node FindChild(const pugi::xml_node& ANode, const char* AElement, const QString& AName) {
    for (pugi::xml_node child = ANode.child(AElement); child; child = child.next_sibling(AElement)) {
        if (NameOf(child) == AName) {
            return child;
        }
    }
    return {};
}

// Walks depth first in document order. A skipped element is dropped with everything below it, and
// text nodes fall out because their element name is empty.
void Fill(const pugi::xml_node& AParent, bool AShowItems, std::vector<TUserTreeNode>& ANodes) {
    for (pugi::xml_node child = AParent.first_child(); child; child = child.next_sibling()) {
        const QString element = QString::fromUtf8(child.name());
        if (element != QLatin1String("Node") && !(AShowItems && element == QLatin1String("Item"))) {
            continue;
        }
        // Text keys ("{5650}") are shown translated.
        const QString name = NameOf(child);
        TUserTreeNode node{name.contains(QLatin1Char('{')) ? ExpandResourceString(name) : name, child, {}};
        Fill(child, AShowItems, node.Children);
        ANodes.push_back(std::move(node));
    }
}

}  // namespace

TUserXMLConfig::TUserXMLConfig() = default;
TUserXMLConfig::~TUserXMLConfig() = default;

// The document is stored only once loading has succeeded, so after a parse error FDocument stays
// empty and the next call tries the file again. A missing file is no error: it gives a document
// with just the root element.
pugi::xml_document& TUserXMLConfig::Document() {
    if (!FDocument) {
        auto document = std::make_unique<pugi::xml_document>();
        if (QFileInfo(XMLFile).isFile()) {
            const pugi::xml_parse_result parsed = document->load_file(
                QFile::encodeName(XMLFile).constData(), pugi::parse_default, pugi::encoding_utf8);
            if (!parsed) {
                throw Exception(Format(QStringLiteral("El archivo %s no es un XML válido: %s"),
                                       {XMLFile, QString::fromUtf8(parsed.description())}));
            }
        }
        if (!document->document_element()) {
            document->append_child(ParentName.isEmpty() ? "Items" : Utf8(ParentName).constData());
        }
        FDocument = std::move(document);
    }
    return *FDocument;
}

void TUserXMLConfig::SaveDocument() {
    pugi::xml_document& document = Document();
    // The default parse options drop the declaration of a loaded file, so it is put back on the
    // first save; later saves find it already there.
    if (document.first_child().type() != pugi::node_declaration) {
        pugi::xml_node declaration = document.prepend_child(pugi::node_declaration);
        declaration.append_attribute("version") = "1.0";
        declaration.append_attribute("encoding") = "UTF-8";
    }
    std::ostringstream text;
    // The flag only stops pugixml from adding a declaration by itself; the node prepended above is
    // still written.
    document.save(text, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves the previous library file as it was.
    QSaveFile file(XMLFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.str().data(), qint64(text.str().size())) < 0 ||
        !file.commit()) {
        throw EFCreateError(Format(QStringLiteral("No se puede escribir el archivo %s"), {XMLFile}));
    }
}

// The entries hold handles into the tree of Root, so they are usable only while that document
// exists.
void TUserXMLConfig::GenerateList() {
    FTreeView.clear();
    if (!Root) {
        return;
    }
    if (ShowRootNode) {
        TUserTreeNode top{QString::fromUtf8(Root.name()), Root, {}};
        Fill(Root, ShowItemNodes, top.Children);
        FTreeView.push_back(std::move(top));
    } else {
        Fill(Root, ShowItemNodes, FTreeView);
    }
}

pugi::xml_node TUserXMLConfig::FindNode(const QString& ItemName, const pugi::xml_node& ANode) {
    return FindChild(ANode, "Node", ItemName);
}

pugi::xml_node TUserXMLConfig::FindItem(const QString& ItemName, const pugi::xml_node& ANode) {
    return FindChild(ANode, "Item", ItemName);
}

pugi::xml_node TUserXMLConfig::AddNode(const QString& NodeName, pugi::xml_node ANode) {
    // Loaded before ANode is touched: an unreadable library file raises here and leaves the
    // caller's tree unchanged.
    pugi::xml_document& document = Document();
    pugi::xml_node node = ANode.append_child("Node");
    node.append_attribute("Name") = Utf8(NodeName).constData();
    pugi::xml_node fileNode = document.document_element();
    AddFileNode(node, fileNode);
    SaveDocument();
    return node;
}

// FileNode goes in as the library's root element and comes out as the counterpart of ANode. The
// recursion climbs to the top element, whose parent is no element, and so pairs that with FileNode
// whatever the two are called. On the way back each level is matched by element and Name, or
// appended: for Items/A/B, first A is found or made, then B inside it. If ANode is already in the
// library document, the walk ends at ANode itself.
void TUserXMLConfig::AddFileNode(const pugi::xml_node& ANode, pugi::xml_node& FileNode) {
    const pugi::xml_node parent = ANode.parent();
    if (!parent || parent.type() != pugi::node_element || *parent.name() == 0) {
        return;
    }
    AddFileNode(parent, FileNode);
    const QString name = NameOf(ANode);
    for (pugi::xml_node child = FileNode.child(ANode.name()); child;
         child = child.next_sibling(ANode.name())) {
        if (NameOf(child) == name) {
            FileNode = child;
            return;
        }
    }
    pugi::xml_node child = FileNode.append_child(ANode.name());
    child.append_attribute("Name") = ANode.attribute("Name").value();
    FileNode = child;
}

// Layouts get a folder for each library file: "box.v2.xml" leads to "/Layouts/box.v2". The other
// kinds share one folder across libraries.
QString TUserXMLConfig::KindFolder(TKindItem AKind) const {
    switch (AKind) {
        case kiLayout:
            return UserDataFolder + QStringLiteral("/Layouts/") + QFileInfo(XMLFile).completeBaseName();
        case kiClipart:
            return UserDataFolder + QStringLiteral("/ClipArts");
        case kiMask:
            return UserDataFolder + QStringLiteral("/Masks");
        case kiBackground:
            return UserDataFolder + QStringLiteral("/Backgrounds");
    }
    return QString();
}

// Only composes a path with a fresh GUID in braces; neither folder nor file is created.
QString TUserXMLConfig::NewContentFileName(TKindItem AKind) const {
    const QString guid = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    return KindFolder(AKind) + QLatin1Char('/') + guid +
           (AKind == kiLayout ? QString() : QStringLiteral(".dat"));
}

bool TUserXMLConfig::IsContentFileName(const QString& AFileName, TKindItem AKind) const {
    // With an empty UserDataFolder the kind's folder would become a path such as "/Masks" at the
    // root of the file system, so nothing is accepted then.
    if (AFileName.isEmpty() || QDir::isRelativePath(AFileName) || UserDataFolder.isEmpty()) {
        return false;
    }
    // The trailing slash keeps a sibling such as "/u/Masks2/x.dat" from matching "/u/Masks".
    // cleanPath resolves ".." first, so "/u/Masks/../x.dat" is compared as "/u/x.dat" and refused.
    const QString folder = QDir::cleanPath(KindFolder(AKind)) + QLatin1Char('/');
    const QString file = QDir::cleanPath(AFileName);
    // Directly in the folder (no sub-folder, no "..") and not a link that would lead elsewhere.
    const QString rest = file.startsWith(folder) ? file.mid(folder.size()) : QString();
    return !rest.isEmpty() && !rest.contains(QLatin1Char('/')) && !QFileInfo(file).isSymLink();
}

namespace {

// Updates an attribute in place, since append_attribute alone would add a second one of the same
// name.
void SetAttribute(pugi::xml_node ANode, const char* AName, const QString& AValue) {
    pugi::xml_attribute attribute = ANode.attribute(AName);
    if (!attribute) {
        attribute = ANode.append_attribute(AName);
    }
    attribute = Utf8(AValue).constData();
}

}  // namespace

// An existing item of that name in ANode is reused and keeps its content file if that lies in the
// kind's folder; the name generated up front is then discarded. The returned node is the one under
// ANode, not its mirror.
pugi::xml_node TUserXMLConfig::AddItem(const QString& ItemName, pugi::xml_node ANode, TKindItem KindItem) {
    pugi::xml_document& document = Document();
    const QString fileName = NewContentFileName(KindItem);
    pugi::xml_node item = FindItem(ItemName, ANode);
    if (!item) {
        item = ANode.append_child("Item");
        item.append_attribute("Name") = Utf8(ItemName).constData();
        item.append_attribute("File") = Utf8(fileName).constData();
        if (KindItem == kiLayout) {
            item.append_attribute("Category") = Utf8(Category).constData();
        }
        pugi::xml_node fileNode = document.document_element();
        AddFileNode(ANode, fileNode);
        // When ANode is itself part of the library document, both handles are equal and a copy
        // would double the item. The copy is made after the attributes are set, so it carries File
        // and Category too.
        if (fileNode != ANode) {
            fileNode.append_copy(item);
        }
    } else {
        if (KindItem == kiLayout) {
            SetAttribute(item, "Category", Category);
        }
        // The library only ever hands out files of its own folders to be written: an item whose file lies
        // anywhere else gets a new one, here and in its mirror in the library document.
        if (!IsContentFileName(QString::fromUtf8(item.attribute("File").value()), KindItem)) {
            SetAttribute(item, "File", fileName);
            pugi::xml_node fileNode = document.document_element();
            AddFileNode(ANode, fileNode);
            if (pugi::xml_node mirrored = FindItem(ItemName, fileNode)) {
                SetAttribute(mirrored, "File", fileName);
            }
        }
    }
    SaveDocument();
    return item;
}

// AConfirmReplace is asked only when the name is taken, and an empty function counts as a refusal.
// AFileName is set only on true; the item is by then recorded in the library, and the content is
// left for the caller to write there.
bool SaveItemAs(TUserXMLConfig& AConfig, const pugi::xml_node& AFolder, const QString& AName, TKindItem AKind,
                const std::function<bool()>& AConfirmReplace, QString& AFileName) {
    if (!AFolder || AName.isEmpty()) {
        return false;
    }
    if (TUserXMLConfig::FindItem(AName, AFolder) && !(AConfirmReplace && AConfirmReplace())) {
        return false;
    }
    const pugi::xml_node item = AConfig.AddItem(AName, AFolder, AKind);
    AFileName = QString::fromUtf8(item.attribute("File").value());
    return true;
}

// A folder that already exists is returned without saving the document.
pugi::xml_node CreateNewNode(TUserXMLConfig& AConfig, const pugi::xml_node& AParent, const QString& AName) {
    if (const pugi::xml_node found = TUserXMLConfig::FindNode(AName, AParent)) {
        return found;
    }
    return AConfig.AddNode(AName, AParent);
}

}  // namespace brv
