// labels: startup refresh
// The start-up's catalogue refresh against the chain peer on 127.0.0.1: the active flags of products and
// product codes, the texts, and the import of verified files.
#include "app/StartUp.Refresh.h"

#include "ChainPeer.h"
#include "EntityFixture.h"
#include "catalog/Installer.h"
#include "catalog/Products.LocalProductCodes.h"
#include "catalog/maindefs.FileResources.h"
#include "core/HTTPUtils.h"
#include "platform/desktop/Desktop.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace brv {
namespace {

// Each test plays the start-up's requests against a peer on this machine and then checks three
// things: the catalogue objects in memory, the cached texts on disk, and the peer's log of
// requests. A test makes a peer, names it with UsePeer, calls the request, and can check at once
// because the work is done when the call returns. The constructor saves and sets the global
// address, flags and dealer, and the destructor puts them back. ImportTest builds on the same
// fixture but needs no peer: it adds catalogue rows and fills the Import folder.
class StartUpRefreshTest : public TEntityTest {
protected:
    StartUpRefreshTest() : FSavedRest(URLRestService), FSavedFlags(ServiceFlags), FSavedDealer(DealerNumber) {
        THTTPManager::SetTimeouts(2000, 3000);
        // 0x06 sets bits 1 and 2; with bit 1 clear RequestProducts sends nothing, so the product
        // tests depend on this value.
        ServiceFlags = 0x06;
        DealerNumber = 99;
    }
    ~StartUpRefreshTest() override {
        // ImportFiles leaves the global installer behind. It is freed here so that the next test
        // starts with a null pointer, which the import test without a folder checks.
        FreeResourceInstaller();
        URLRestService = FSavedRest;
        ServiceFlags = FSavedFlags;
        DealerNumber = FSavedDealer;
        THTTPManager::SetTimeouts(30000, 60000);
    }
    // Call this for each new peer before the request, since every peer has its own address and the
    // global would otherwise still name the previous one.
    void UsePeer(const TChainPeer& APeer) { URLRestService = APeer.URL(QStringLiteral("/Brevane")); }
    std::vector<bool> ProductsActive(std::initializer_list<int> AIDs) {
        std::vector<bool> result;
        for (int id : AIDs) {
            // Each product is looked up afresh, so the flags after a Restart are those of the
            // newly read catalogue. The IDs must exist there, as the result is used directly.
            result.push_back(Find<TProduct>(id)->Active());
        }
        return result;
    }
    QString CachedStrings() const { return F.UserFile(QStringLiteral("Cache/Strings.xml")); }

    TFixedNetState Online{true};

private:
    QString FSavedRest;
    int FSavedFlags;
    int FSavedDealer;
};

// The body is passed as text because QJsonObject sorts its keys and could not express a given
// member order; it also allows malformed answers.
QJsonObject Raw(const QString& ARoute, const QString& ABody) {
    return QJsonObject{{"route", ARoute}, {"action", "raw"}, {"body", ABody}, {"content_type", "application/json"}};
}

TEST_F(StartUpRefreshTest, ProductFlagsFromGoodMisorderedFailingAndOfflineAnswers) {
    struct TCase {
        const char* Name;
        QJsonObject Plan;
        bool Online;
        std::vector<bool> Active;  // products 1 to 3 afterwards
        // The number of requests the peer must have logged: 0 proves that it was not contacted,
        // and 1 for a failing answer that it was not asked again.
        int Requests;
    };
    // Each pair is an ID and its active flag. The unknown 424242 stands between 1 and 3, so
    // product 3 turning inactive proves that reading went on after it.
    const QJsonArray good{QJsonArray{1, false}, QJsonArray{424242, false}, QJsonArray{3, false}};
    // In the misordered case product 1 is switched off, then the second object starts with Active
    // and ends the reading. Product 3 therefore stays active although its own object is well
    // formed, which gives false, true, true.
    const std::vector<TCase> cases = {
        // An ID without a product is passed over.
        {"good", QJsonObject{{"products", good}}, true, {false, true, false}, 1},
        // The second object names its members in the other order: reading ends there.
        {"misordered",
         QJsonObject{{"faults", QJsonArray{Raw("Products", R"([{"ID":1,"Active":false},{"Active":false,"ID":2},)"
                                                             R"({"ID":3,"Active":false}])")}}},
         true, {false, true, true}, 1},
        {"failing", QJsonObject{{"products", good}, {"faults", QJsonArray{QJsonObject{{"route", "Products"}, {"action", "status"}, {"status", 500}}}}},
         true, {true, true, true}, 1},
        {"offline", QJsonObject{{"products", good}}, false, {true, true, true}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Restart();  // the flags of the catalogue again
        TChainPeer peer(c.Plan);
        UsePeer(peer);
        Online.SetOnline(c.Online);
        // The null is the callback for progress texts; the request has to work without one.
        RequestProducts(nullptr);
        EXPECT_EQ(ProductsActive({1, 2, 3}), c.Active);
        EXPECT_EQ(peer.Requests(QStringLiteral("Products")).size(), c.Requests);
        // Nothing is written to the catalogue: a manager that reads it again sees the stored flags.
        Restart();
        EXPECT_EQ(ProductsActive({1, 2, 3}), (std::vector<bool>{true, true, true}));
    }
}

TEST_F(StartUpRefreshTest, ProductCodeFlagsAndTheServiceFlag) {
    TChainPeer peer(QJsonObject{{"local_product_codes", QJsonArray{QJsonArray{2, false}}},
                                {"products", QJsonArray{QJsonArray{1, false}}}});
    UsePeer(peer);
    RequestLocalProductCodes(nullptr);
    EXPECT_FALSE(Find<TLocalProductCode>(2)->Active());
    EXPECT_TRUE(Find<TLocalProductCode>(1)->Active());
    EXPECT_EQ(peer.Requests(QStringLiteral("LocalProductCodes")).size(), 1);

    // Bit 1 clear: no request at all.
    ServiceFlags = 0x04;
    RequestProducts(nullptr);
    // The peer would answer false for product 1, so a request sent despite the cleared bit would
    // show here as well as in the log.
    EXPECT_TRUE(Find<TProduct>(1)->Active());
    EXPECT_EQ(peer.Requests(QStringLiteral("Products")).size(), 0);
}

TEST_F(StartUpRefreshTest, CachedTextsAreReplacedOnlyByAGoodAnswer) {
    const QByteArray old = R"(<Strings><String LanguageID="0" ID="5637" Value="Antiguo"/></Strings>)";
    const QByteArray fresh = R"(<Strings><String LanguageID="0" ID="5637" Value="Nuevo"/></Strings>)";
    TCatalogueFolders::WriteFile(CachedStrings(), old);
    struct TCase {
        const char* Name;
        QJsonObject Plan;
        bool Online;
        QByteArray Cached;
        int Requests;
    };
    // The good case must stay last: the cached file is written only once, before the loop, so each
    // earlier case has to leave the old text for the next one, and the checks after the loop
    // expect the new text.
    const std::vector<TCase> cases = {
        {"failing", QJsonObject{{"strings", QString::fromUtf8(fresh)}, {"faults", QJsonArray{QJsonObject{{"route", "ResourceStrings"}, {"action", "status"}, {"status", 503}}}}},
         true, old, 1},
        {"not xml", QJsonObject{{"faults", QJsonArray{Raw("ResourceStrings", "<Strings><String")}}}, true, old, 1},
        {"offline", QJsonObject{{"strings", QString::fromUtf8(fresh)}}, false, old, 0},
        {"good", QJsonObject{{"strings", QString::fromUtf8(fresh)}}, true, fresh, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TChainPeer peer(c.Plan);
        UsePeer(peer);
        Online.SetOnline(c.Online);
        RequestResourceStrings(nullptr);
        EXPECT_EQ(TCatalogueFolders::ReadFile(CachedStrings()), c.Cached);
        const QJsonArray requests = peer.Requests(QStringLiteral("ResourceStrings"));
        // This stops the test on a wrong count, because the form is read from the first entry
        // below.
        ASSERT_EQ(requests.size(), c.Requests);
        if (c.Requests == 1) {
            // Pairs are compared in order; 99 is the dealer number set by the fixture's
            // constructor.
            EXPECT_EQ(requests[0].toObject()["form"].toArray(),
                      (QJsonArray{QJsonArray{"Version", "1"}, QJsonArray{"DealerNumber", "99"}}));
        }
    }
    // The new text is found without a Restart, so the refresh must update the lookup as well as
    // the file.
    EXPECT_EQ(GetResourceString(5637), "Nuevo");
    EXPECT_FALSE(QFileInfo::exists(CachedStrings() + ".$$$"));
}

// Every answer of the refresh is bounded: a peer that streams without end is cut off while it streams, and
// what was known stays.
TEST_F(StartUpRefreshTest, AnEndlessAnswerIsCutOffAndChangesNothing) {
    const QByteArray old = R"(<Strings><String LanguageID="0" ID="5637" Value="Antiguo"/></Strings>)";
    TCatalogueFolders::WriteFile(CachedStrings(), old);
    const struct {
        const char* Route;
        void (*Request)(const TShowText&);
    } cases[] = {
        {"Products", RequestProducts},
        {"LocalProductCodes", RequestLocalProductCodes},
        {"ResourceStrings", RequestResourceStrings},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Route);
        TChainPeer peer(QJsonObject{
            {"faults",
             QJsonArray{QJsonObject{{"route", c.Route}, {"action", "flood"}, {"bytes", 256 << 20}}}}});
        UsePeer(peer);
        c.Request(nullptr);
        const std::vector<int64_t> sent = peer.FloodsSent(1);
        // The entry must exist before sent[0] is read.
        ASSERT_EQ(sent.size(), 1u) << "the client read on to the end";
        // The peer offers 256 MiB. The bound is loose because the peer counts what it sent, and
        // socket buffers can take in more than the client has read.
        EXPECT_LT(sent[0], int64_t(64) << 20);
        // All three kinds of data are checked in every round, so a cut-off answer may not disturb
        // the other two either.
        EXPECT_EQ(ProductsActive({1, 2, 3}), (std::vector<bool>{true, true, true}));
        EXPECT_TRUE(Find<TLocalProductCode>(1)->Active());
        EXPECT_EQ(TCatalogueFolders::ReadFile(CachedStrings()), old);
    }
}

TEST_F(StartUpRefreshTest, CatalogueFontsTheSystemLacksAreRegistered) {
    const auto oswald = [] { return QFontDatabase::families().contains(QStringLiteral("Oswald")); };
    // If the system already had this family, the later checks would prove nothing.
    ASSERT_FALSE(oswald());
    // FileSize 1 is not the real size of the fonts written below; registration is expected to take
    // the file all the same.
    Sql(QStringLiteral("INSERT INTO FileResources (ID, Name, FileSize, ContentFileCommit) VALUES "
                       "(960, 'Fonts\\Titulo.ttf', 1, 0), (961, 'Fonts\\Comun.ttf', 1, 0)"));
    // File 960 gets the bold face and 961 the regular one, so the styles listed later tell which
    // of the two was registered.
    TCatalogueFolders::WriteFile(Find<TFileResource>(960)->FileName(),
                                 TCatalogueFolders::ReadFile(QStringLiteral(BRV_SHARE_DIR "/Fonts/Oswald_700Bold.ttf")));
    TCatalogueFolders::WriteFile(Find<TFileResource>(961)->FileName(),
                                 TCatalogueFolders::ReadFile(QStringLiteral(BRV_SHARE_DIR "/Fonts/Oswald_400Regular.ttf")));
    // The system has a file named like the second one: that one is not registered again.
    QTemporaryDir system;
    // The content is no font: the name alone must be enough to hold back Comun.ttf.
    TCatalogueFolders::WriteFile(system.filePath("Comun.ttf"), "the system's own");
    const QString savedFonts = FontsFolder;
    // Use no ASSERT between here and the restoring line at the end, since it would leave the test
    // with the global still pointing at a deleted folder.
    FontsFolder = system.path();
    QStringList shown;
    RegisterCatalogFonts([&shown](const QString& AText) { shown << AText; });
    EXPECT_EQ(shown, QStringList{"Cargando fuentes"});
    EXPECT_TRUE(oswald());
    const QStringList styles = QFontDatabase::styles(QStringLiteral("Oswald"));
    EXPECT_TRUE(styles.contains(QStringLiteral("Bold"))) << styles.join(',').toStdString();
    EXPECT_FALSE(styles.contains(QStringLiteral("Regular"))) << styles.join(',').toStdString();
    // Registered fonts belong to the whole process, so a leftover would break the check at the top
    // when the test is repeated.
    RemoveResourceFonts();
    EXPECT_FALSE(oswald());
    FontsFolder = savedFonts;
}

class ImportTest : public StartUpRefreshTest {
protected:
    QString Import(const QString& AName) const { return F.UserFile("Import/" + AName); }
    // A catalogue file whose content the import may bring; its content.
    QByteArray AddResource(int AID, const QString& AName, int ACommit, const QByteArray& AContent) {
        // Size and SHA-256 digest are computed from the content itself, so a file with the
        // returned bytes matches its row. CurrentFileCommit is not set here; a value found there
        // later was written by the import.
        Sql(QStringLiteral("INSERT INTO FileResources (ID, Name, FileSize, Hash, ContentFileCommit) VALUES (?, ?, ?, ?, ?)"),
            {AID, AName, AContent.size(), QCryptographicHash::hash(AContent, QCryptographicHash::Sha256), ACommit});
        return AContent;
    }
    QVariant RecordedCommit(int AID) {
        return Scalar(QStringLiteral("SELECT CurrentFileCommit FROM FileResources WHERE ID=?"), {AID});
    }
};

TEST_F(ImportTest, VerifiedFilesMoveTheRestGoesAndLinksAreLeftAlone) {
    // The catalogue's backslash becomes a folder: this row matches Import/Mascaras/corazon.mask,
    // which ends up as Mascaras/corazon.mask in the user folder.
    const QByteArray mask = AddResource(931, "Mascaras\\corazon.mask", 41, "mascara del corazon");
    const QByteArray back = AddResource(932, "Fondos\\playa.back", 42, "fondo de playa");
    AddResource(933, "Fondos\\otro.back", 43, "el contenido esperado");
    // Name and content will match this row, so only the commit of 0 sets it apart from 931 and
    // 932.
    AddResource(934, "Fondos\\enviado.back", 0, "viene con el programa");
    TCatalogueFolders::WriteFile(Import("Mascaras/corazon.mask"), mask);       // matches: moved
    TCatalogueFolders::WriteFile(Import("playa.back"), back);                  // not at its name: unknown
    TCatalogueFolders::WriteFile(Import("Fondos/playa.back"), back);           // matches: moved
    TCatalogueFolders::WriteFile(Import("Fondos/otro.back"), "otro contenido!!!!!!");  // digest differs
    TCatalogueFolders::WriteFile(Import("Fondos/enviado.back"), "viene con el programa");  // no commit
    // Nested folders without any file must disappear too.
    QDir().mkpath(Import("vacia/mas_vacia"));

    // Links to things outside the folder: neither followed nor deleted, and their targets stay.
    QTemporaryDir outside;
    const QString outsideFile = outside.filePath("fuera.back");
    TCatalogueFolders::WriteFile(outsideFile, "no se toca");
    QDir().mkpath(outside.filePath("carpeta"));
    TCatalogueFolders::WriteFile(outside.filePath("carpeta/dentro.back"), "tampoco");
    ASSERT_TRUE(QFile::link(outsideFile, Import("enlace.back")));
    ASSERT_TRUE(QFile::link(outside.filePath("carpeta"), Import("enlace_carpeta")));

    ImportFiles(nullptr);

    ASSERT_NE(ResourceInstaller, nullptr);
    EXPECT_FALSE(ResourceInstaller->Started());  // created for the lookups, started later
    EXPECT_EQ(TCatalogueFolders::ReadFile(F.UserFile("Mascaras/corazon.mask")), mask);
    EXPECT_EQ(TCatalogueFolders::ReadFile(F.UserFile("Fondos/playa.back")), back);
    EXPECT_EQ(RecordedCommit(931).toInt(), 41);
    EXPECT_EQ(RecordedCommit(932).toInt(), 42);
    EXPECT_FALSE(Find<TFileResource>(931)->InstallNeeded());
    // Null and 0 both count as no commit recorded.
    EXPECT_TRUE(RecordedCommit(933).isNull() || RecordedCommit(933).toInt() == 0);
    EXPECT_FALSE(QFileInfo::exists(F.UserFile("Fondos/otro.back")));

    QStringList left;
    // Folders, hidden entries and broken links are listed as well, so no leftover goes unnoticed.
    // Without the FollowSymlinks flag the iterator does not enter enlace_carpeta, and dentro.back
    // is not listed.
    QDirIterator it(F.UserFile("Import"), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        left << QDir(F.UserFile("Import")).relativeFilePath(it.next());
    }
    // Directory order is not fixed. Sorted, enlace.back comes first because the dot precedes the
    // underscore.
    left.sort();
    EXPECT_EQ(left, (QStringList{"enlace.back", "enlace_carpeta"}));
    EXPECT_EQ(TCatalogueFolders::ReadFile(outsideFile), "no se toca");
    EXPECT_EQ(TCatalogueFolders::ReadFile(outside.filePath("carpeta/dentro.back")), "tampoco");
}

TEST_F(ImportTest, WithoutTheFolderNothingHappensAndAnEmptyFolderGoes) {
    ImportFiles(nullptr);
    EXPECT_EQ(ResourceInstaller, nullptr);

    QDir().mkpath(Import("a/b"));
    // Removal has to work from the inside out: b, then a, then Import itself, which goes here
    // because no link is left in it.
    ImportFiles(nullptr);
    EXPECT_FALSE(QFileInfo::exists(F.UserFile("Import")));
}

}  // namespace
}  // namespace brv
