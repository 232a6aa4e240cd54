// labels: albumextras
// The user's item library: folders and items saved and found again, replacing an item, folders of another
// document mirrored into the library, the tree shown, and content files kept inside the library's folders.
#include "catalog/UserXMLConfig.h"

#include "dunmarro/maindefs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brv {
namespace {

// Runs a user library object against an XML file in a temporary directory. The tests add folders
// and items through CreateNewNode, SaveItemAs and AddItem, then look them up again with FindNode
// and FindItem, either in the live document or in a second object reading the same file. Content
// file names are built from the global UserDataFolder, so the fixture points it into the temporary
// directory before a test body runs and puts the old value back afterwards.
class UserXMLConfigTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Initialised while the fixture is constructed, before SetUp overwrites the global; reading it
    // any later would save the temporary path and leak it into other tests.
    QString savedUserDataFolder = UserDataFolder;
    TUserXMLConfig config;

    void SetUp() override {
        UserDataFolder = dir.filePath("data");
        // The base name matters beyond the file itself: layouts are stored in a subfolder called
        // after it, here "Layouts/Mis Diseños/".
        config.XMLFile = dir.filePath("Mis Diseños.xml");
        config.ParentName = QStringLiteral("Biblioteca");
        config.Category = QStringLiteral("5");
    }
    void TearDown() override { UserDataFolder = savedUserDataFolder; }
    // The library's own top element, not config.Root, which selects the node the shown tree starts
    // from.
    pugi::xml_node Root() { return config.Document().document_element(); }
};

TEST_F(UserXMLConfigTest, SavedItemIsFoundAgainAndReplacingAsksFirst) {
    const pugi::xml_node folder = CreateNewNode(config, Root(), QStringLiteral("Viajes"));
    QString fileName;
    int asked = 0;
    // The callback counts the question and then answers it through the comma operator, so asked
    // stays 0 as long as the name is new.
    ASSERT_TRUE(SaveItemAs(
        config, folder, QStringLiteral("Portada"), kiLayout, [&] { return ++asked, true; }, fileName));
    EXPECT_EQ(asked, 0);
    // The pattern is anchored at both ends, so a layout name must end at the closing brace; an
    // extension such as the clip arts' ".dat" would fail. The folder part is escaped because a
    // path may hold characters special to a regular expression.
    const QRegularExpression layoutName(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(UserDataFolder + "/Layouts/Mis Diseños/") + "\\{[0-9A-F-]{36}\\}"));
    EXPECT_TRUE(layoutName.match(fileName).hasMatch()) << fileName.toStdString();

    // No save is called explicitly, so the calls above must already have written the document to
    // disk.
    QFile written(config.XMLFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readLine().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // A second library object reads what the first wrote.
    TUserXMLConfig reread;
    reread.XMLFile = config.XMLFile;
    const pugi::xml_node root = reread.Document().document_element();
    EXPECT_STREQ(root.name(), "Biblioteca");
    const pugi::xml_node item = TUserXMLConfig::FindItem(
        QStringLiteral("Portada"), TUserXMLConfig::FindNode(QStringLiteral("Viajes"), root));
    ASSERT_TRUE(item);
    EXPECT_EQ(QString::fromUtf8(item.attribute("File").value()), fileName);
    EXPECT_STREQ(item.attribute("Category").value(), "5");

    // The same name again: declined, nothing is answered; accepted, the existing file is answered.
    QString again;
    EXPECT_FALSE(SaveItemAs(
        config, folder, QStringLiteral("Portada"), kiLayout, [&] { return ++asked, false; }, again));
    EXPECT_TRUE(again.isEmpty());
    // A changed category makes the replacement visible: the file name stays the same while the
    // attribute goes from 5 to 7 on the one existing item.
    config.Category = QStringLiteral("7");
    ASSERT_TRUE(SaveItemAs(
        config, folder, QStringLiteral("Portada"), kiLayout, [&] { return ++asked, true; }, again));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(again, fileName);
    EXPECT_STREQ(TUserXMLConfig::FindItem(QStringLiteral("Portada"), folder).attribute("Category").value(),
                 "7");
    EXPECT_EQ(std::distance(folder.children("Item").begin(), folder.children("Item").end()), 1);

    // An existing folder is answered, not added again.
    EXPECT_EQ(CreateNewNode(config, Root(), QStringLiteral("Viajes")), folder);
    EXPECT_EQ(std::distance(Root().children("Node").begin(), Root().children("Node").end()), 1);
}

TEST_F(UserXMLConfigTest, FolderOfAnotherDocumentIsMirroredWithItsParents) {
    pugi::xml_document shown;
    ASSERT_TRUE(shown.load_string("<Catalogo><Node Name=\"A\"><Node Name=\"B\"/></Node></Catalogo>"));
    const pugi::xml_node b = shown.document_element().child("Node").child("Node");
    // The folder handle belongs to shown, while the library is still empty, so AddItem has to
    // create A and B there itself. The item lands in both documents: the lookup below finds it in
    // the library, and the last tree finds it under shown's B.
    const pugi::xml_node item = config.AddItem(QStringLiteral("Estrella"), b, kiClipart);
    const QString file = QString::fromUtf8(item.attribute("File").value());
    EXPECT_TRUE(file.startsWith(UserDataFolder + "/ClipArts/{") && file.endsWith("}.dat"))
        << file.toStdString();
    const pugi::xml_node mirrored = TUserXMLConfig::FindItem(
        QStringLiteral("Estrella"),
        TUserXMLConfig::FindNode(QStringLiteral("B"), TUserXMLConfig::FindNode(QStringLiteral("A"), Root())));
    ASSERT_TRUE(mirrored);
    EXPECT_EQ(QString::fromUtf8(mirrored.attribute("File").value()), file);
    // Unlike an item stored by SaveItemAs, this one carries no category, although config.Category
    // is set to 5.
    EXPECT_FALSE(mirrored.attribute("Category"));

    // The tree below the shown document's root: folders only, or with items.
    config.Root = shown.document_element();
    config.ShowRootNode = true;
    config.GenerateList();
    ASSERT_EQ(config.TreeView().size(), 1u);
    EXPECT_EQ(config.TreeView()[0].Text, QStringLiteral("Catalogo"));
    ASSERT_EQ(config.TreeView()[0].Children.size(), 1u);
    EXPECT_EQ(config.TreeView()[0].Children[0].Children[0].Text, QStringLiteral("B"));
    EXPECT_TRUE(config.TreeView()[0].Children[0].Children[0].Children.empty());
    // Without the root entry everything moves up one level: the top is now A instead of Catalogo,
    // so the index path that led to B before leads to B's item.
    config.ShowRootNode = false;
    config.ShowItemNodes = true;
    // The flags take effect on the next GenerateList, which replaces the earlier tree; appending
    // to it would give two top entries.
    config.GenerateList();
    ASSERT_EQ(config.TreeView().size(), 1u);
    EXPECT_EQ(config.TreeView()[0].Children[0].Children[0].Text, QStringLiteral("Estrella"));
}

TEST_F(UserXMLConfigTest, ItemFilesOutsideTheLibraryFoldersAreNeverHandedOut) {
    pugi::xml_node folder = CreateNewNode(config, Root(), QStringLiteral("Fondos"));
    const QString masks = UserDataFolder + "/Masks/";
    // The second and third paths begin with the Masks folder yet do not name a file directly in
    // it, so a prefix comparison alone would accept them. The last one lies in the folder of
    // another kind.
    for (const QString& stored :
         {QStringLiteral("/etc/passwd"), masks + "../Backgrounds/x.dat", masks + "sub/x.dat",
          QStringLiteral("x.dat"), QString(), UserDataFolder + "/Backgrounds/x.dat"}) {
        SCOPED_TRACE(stored.toStdString());
        pugi::xml_node item = TUserXMLConfig::FindItem(QStringLiteral("Cielo"), folder);
        // Only the first pass creates the item; later ones find it again and overwrite its path.
        // File has to be appended here, since pugixml ignores an assignment to a missing
        // attribute.
        if (!item) {
            item = folder.append_child("Item");
            item.append_attribute("Name") = "Cielo";
            item.append_attribute("File");
        }
        item.attribute("File") = stored.toUtf8().constData();
        QString fileName;
        ASSERT_TRUE(SaveItemAs(
            config, folder, QStringLiteral("Cielo"), kiMask, [] { return true; }, fileName));
        EXPECT_TRUE(config.IsContentFileName(fileName, kiMask));
        EXPECT_TRUE(fileName.startsWith(masks)) << fileName.toStdString();
        // Read through the handle taken before the save, so the new name must be written into the
        // existing element rather than into a fresh one.
        EXPECT_EQ(QString::fromUtf8(item.attribute("File").value()), fileName);
    }
    // A file of the folder itself is kept.
    const QString own = masks + "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}.dat";
    // The test never creates this file on disk, so the name is kept for its form and folder, not
    // because the file exists.
    TUserXMLConfig::FindItem(QStringLiteral("Cielo"), folder).attribute("File") = own.toUtf8().constData();
    QString fileName;
    ASSERT_TRUE(SaveItemAs(
        config, folder, QStringLiteral("Cielo"), kiMask, [] { return true; }, fileName));
    EXPECT_EQ(fileName, own);
}

}  // namespace
}  // namespace brv
