// labels: entities installer
// test-main: gui
// The settings unit's catalogue-file routines over the installer that start-up creates on the catalogue
// manager: lookups by id and name, language variants, the thumbnails of a catalogue tree, and the removal of
// the catalogue's fonts.
#include "catalog/maindefs.FileResources.h"

#include "EntityFixture.h"
#include "catalog/Installer.h"

#include <QFontDatabase>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace brv {
namespace {

// The installer lives exactly as long as one test: the constructor creates it, and this destructor
// body runs before the base fixture's, so the installer is gone before TEntityTest tears down its
// own state. GoogleTest builds a new fixture per test, so no queue carries over.
class FileResourcesTest : public TEntityTest {
protected:
    FileResourcesTest() { CreateResourceInstaller(); }
    ~FileResourcesTest() override { FreeResourceInstaller(); }

    // Inserts the catalogue row directly, with a fixed size of 1. ACommit decides where the file
    // is expected: the rows left at 0 resolve below InstallFolder, while 922 with commit 5
    // resolves below UserDataFolder.
    void AddFile(int AID, const QString& AName, int ACommit = 0) {
        Sql(QStringLiteral(
                "INSERT INTO FileResources (ID, Name, FileSize, ContentFileCommit) VALUES (?, ?, 1, ?)"),
            {AID, AName, ACommit});
    }
    // Keeps the queue's own order, so comparing the result with a vector checks the order of
    // queuing as well as the ids.
    std::vector<int> PendingIDs() {
        std::vector<int> ids;
        for (IFileResource* file : ResourceInstaller->Pending()) {
            ids.push_back(file->ID());
        }
        return ids;
    }
};

TEST_F(FileResourcesTest, LookupsByIdAndName) {
    AddFile(920, QStringLiteral("Plantillas\\ESN\\tapa.lay"));
    AddFile(921, QStringLiteral("Plantillas\\DEU\\tapa.lay"));
    AddFile(922, QStringLiteral("Ayuda\\guia.pdf"), 5);
    TFileResource* spanish = Find<TFileResource>(920);
    TFileResource* german = Find<TFileResource>(921);
    const QString unknown = QStringLiteral("No\\existe.png");

    EXPECT_FALSE(FileResourceExists(QString()));
    EXPECT_FALSE(FileResourceExists(unknown));
    // Names match whatever their case, and the next check shows that a full path with forward
    // slashes below InstallFolder finds the same row.
    EXPECT_TRUE(FileResourceExists(QStringLiteral("plantillas\\esn\\TAPA.lay")));
    EXPECT_TRUE(FileResourceExists(InstallFolder + QStringLiteral("/Plantillas/ESN/tapa.lay")));
    EXPECT_EQ(LocateFileResource(QStringLiteral("Ayuda\\guia.pdf")), Find<TFileResource>(922));
    EXPECT_EQ(LocateFileResource(unknown), nullptr);

    // Id 0 and an empty name stand for "no file" and give null. A real id or name without a row
    // throws instead, unlike LocateFileResource, which answers null for it.
    EXPECT_EQ(GetFileResource(0), nullptr);
    EXPECT_EQ(GetFileResource(QString()), nullptr);
    EXPECT_EQ(GetFileResource(920), spanish);
    EXPECT_EQ(GetFileResource(QStringLiteral("Plantillas\\DEU\\tapa.lay")), german);
    EXPECT_THROW(GetFileResource(99999), EAssertionFailed);
    EXPECT_THROW(GetFileResource(unknown), EAssertionFailed);

    EXPECT_EQ(GetFileResourceFileName(QString()), QString());
    EXPECT_EQ(GetFileResourceFileName(QStringLiteral("Plantillas\\ESN\\tapa.lay")),
              InstallFolder + QStringLiteral("/Plantillas/ESN/tapa.lay"));
    EXPECT_EQ(GetFileResourceFileName(QStringLiteral("Ayuda\\guia.pdf")),
              UserDataFolder + QStringLiteral("/Ayuda/guia.pdf"));
    EXPECT_THROW(GetFileResourceFileName(unknown), EAssertionFailed);

    // German has a variant; French has none, so the user's Spanish one answers.
    EXPECT_EQ(GetLocalizedFileResource(920, 0x0407), german);
    EXPECT_EQ(GetLocalizedFileResource(QStringLiteral("Plantillas\\ESN\\tapa.lay"), 0x0407), german);
    EXPECT_EQ(GetLocalizedFileResource(german, 0x040C), spanish);
    // Language 0 asks for no variant, so the German file comes back unchanged rather than the
    // Spanish one.
    EXPECT_EQ(GetLocalizedFileResource(german, 0), german);
    EXPECT_EQ(GetLocalizedFileResource(QString(), 0x0407), nullptr);
    EXPECT_THROW(GetLocalizedFileResource(unknown, 0x0407), EAssertionFailed);

    // The failure names the file a user can look for, not a place in the program's source.
    for (const auto& [lookup, name] : std::vector<std::pair<std::function<void()>, QString>>{
             {[&] { GetFileResource(unknown); }, unknown},
             {[&] { GetFileResource(99999); }, QStringLiteral("99999")}}) {
        try {
            lookup();
            // ADD_FAILURE records the failure without leaving the test, so the second lookup still
            // runs.
            ADD_FAILURE() << "no failure for " << name.toStdString();
        } catch (const EAssertionFailed& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("El archivo \"%1\" no está en el catálogo.").arg(name));
        }
    }
}

// Only thumbnails are queued (not content files, not dependencies), from nested nodes too; a node that
// lists an ancestor does not make the walk go round.
TEST_F(FileResourcesTest, ThumbnailsOfACatalogueTree) {
    AddFile(940, QStringLiteral("Miniaturas\\estrella.png"), 7);
    AddFile(941, QStringLiteral("Miniaturas\\azul.png"), 8);
    AddFile(942, QStringLiteral("Miniaturas\\incluida.png"));  // ships with the program
    AddFile(943, QStringLiteral("Adornos\\estrella.clip"), 9);
    AddFile(944, QStringLiteral("Miniaturas\\comun.png"), 10);
    // File 944 hangs on thumbnail 940, which is queued, so its absence from the result shows that
    // dependencies are not followed here.
    Sql(QStringLiteral("INSERT INTO FilesDependencies (Parent, FileResource) VALUES (940, 944)"));
    Sql(QStringLiteral("INSERT INTO Nodes (ID, Name) VALUES (930, 'raiz'), (932, 'fondos')"));
    Sql(QStringLiteral(
        "INSERT INTO ClipArts (ID, Name, Thumbnail, FileResource) VALUES (931, 'estrella', 940, 943), "
        "(935, 'incluida', 942, NULL)"));
    Sql(QStringLiteral("INSERT INTO Backgrounds (ID, Name, Thumbnail) VALUES (933, 'azul', 941)"));
    Sql(QStringLiteral("INSERT INTO FrameMasks (ID, Name, Thumbnail) VALUES (934, 'sin miniatura', NULL)"));
    // Packed pairs a kind with a row id: 15 goes with ClipArts, 13 with Nodes, 17 with
    // Backgrounds, 16 with FrameMasks and 0 with a file. The pair {932, 930} closes the loop back
    // to the root.
    const struct {
        int node;
        int entity;
    } members[] = {{930, Packed(15, 931)}, {930, Packed(13, 932)}, {930, Packed(15, 935)},
                   {932, Packed(17, 933)}, {932, Packed(16, 934)}, {932, Packed(13, 930)},
                   {932, Packed(0, 944)}};
    int sequence = 0;
    for (const auto& m : members) {
        Sql(QStringLiteral("INSERT INTO NodeMembers (Node, Entity, SequenceNumber) VALUES (?, ?, ?)"),
            {m.node, m.entity, ++sequence});
    }

    ResourceInstaller->AddThumbnails(nullptr, 0);
    EXPECT_FALSE(ResourceInstaller->InstallNeeded());
    ResourceInstaller->AddThumbnails(Find<TNode>(930), -1);
    // 940 comes from the root's first member and 941 from the nested node. 942 drops out because
    // its commit is 0, 934 has no thumbnail, and 943 is a content file.
    EXPECT_EQ(PendingIDs(), (std::vector<int>{940, 941}));
}

TEST_F(FileResourcesTest, CatalogueFontsAreRemoved) {
    const auto oswald = [] { return QFontDatabase::families().contains(QStringLiteral("Oswald")); };
    // If the machine already had this family installed, the later checks would prove nothing, so
    // the test stops here.
    ASSERT_FALSE(oswald());
    AddFile(950, QStringLiteral("Fonts\\Titulo.ttf"));
    AddFile(951, QStringLiteral("Otros\\Titulo.ttf"));
    // Both files are called Titulo.ttf and hold the same family, so the folder is what tells them
    // apart.
    TCatalogueFolders::WriteFile(
        Find<TFileResource>(950)->FileName(),
        TCatalogueFolders::ReadFile(QStringLiteral(BRV_SHARE_DIR "/Fonts/Oswald_400Regular.ttf")));
    TCatalogueFolders::WriteFile(
        Find<TFileResource>(951)->FileName(),
        TCatalogueFolders::ReadFile(QStringLiteral(BRV_SHARE_DIR "/Fonts/Oswald_700Bold.ttf")));
    for (int id : {950, 951}) {
        AddPrivateFont(Find<TFileResource>(id)->FileName());
    }
    ASSERT_TRUE(oswald());

    RemoveResourceFonts();
    EXPECT_TRUE(oswald());  // the file outside "Fonts" stays registered
    // The family disappears after this one removal, which proves that RemoveResourceFonts had
    // already unregistered 950; otherwise it would still be listed.
    RemovePrivateFont(Find<TFileResource>(951)->FileName());
    EXPECT_FALSE(oswald());
}

}  // namespace
}  // namespace brv
