// labels: startup shop
// The shop choice against the dealer-group service of the chain peer: the settings read whole from the
// answer, the logo fetched before anything is replaced, and the unknown alias.
#include "app/RequestDealerData.h"

#include "CatalogueFixture.h"
#include "ChainPeer.h"
#include "catalog/EntityRegistry.h"
#include "core/StringResources.h"
#include "skin/TaskDialogEx.h"

#include "core/HTTPUtils.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>

#include <QThread>

#include <gtest/gtest.h>

namespace brv {
namespace {

QByteArray Png(QColor AColor) {
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(AColor);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A dealer answer with every element; AChanges replaces or (with an empty value) removes elements.
QString Answer(const QString& ALogo, const std::map<QString, QString>& AChanges = {}) {
    std::vector<std::pair<QString, QString>> elements = {
        {"DealerNumber", "512"},     {"DealerName", "Foto Sol"},  {"BMSHost", "bms.fotosol.example"},
        {"BMSPort", "7001"},         {"MachineNumber", "4512"},   {"MachineType", "51"},
        {"MachineName", "Caja 1"},   {"PriceCurrency", "EUR"},    {"TaxType", "21"},
        {"TaxDescription", "IVA"},   {"TaxIncludedFlag", "true"}, {"OrderAtHome", "false"},
        {"OrderAtShop", "true"},     {"ExportAlbum", "false"},    {"OrderAlbum", "false"},
        {"DealerLogo", ALogo}};
    QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Dealer>";
    for (auto& [name, value] : elements) {
        const auto change = AChanges.find(name);
        if (change != AChanges.end()) {
            if (change->second.isEmpty()) {
                continue;
            }
            value = change->second;
        }
        xml += QStringLiteral("<%1>%2</%1>").arg(name, value.toHtmlEscaped());
    }
    return xml + "</Dealer>";
}

class ShopTest : public ::testing::Test {
protected:
    ShopTest() : FSavedURL(URLDealerGroup) {
        THTTPManager::SetTimeouts(2000, 3000);
        DealerNumber = 99;
        DealerName = "Quorvel";
        BMSPort = 443;
        TaxRate = 7;
        ServiceFlags = 0xFA;
        QFile file(FFiles.filePath("7"));
        file.open(QIODevice::WriteOnly);
        file.write(Png(Qt::red));
        file.close();
        QFile broken(FFiles.filePath("8"));
        broken.open(QIODevice::WriteOnly);
        broken.write("no es una imagen");
        broken.close();
        FLogos = std::make_unique<TChainPeer>(QJsonObject{{"files_dir", FFiles.path()}});
        InitEntityManager();  // the dialogs' texts
    }
    ~ShopTest() override {
        FreeEntityManager();
        URLDealerGroup = FSavedURL;
        THTTPManager::SetTimeouts(30000, 60000);
    }
    // The peer answering AAnswer for the dealer-group form.
    std::unique_ptr<TChainPeer> Peer(const QString& AAnswer) {
        auto peer = std::make_unique<TChainPeer>(QJsonObject{{"xml", QJsonObject{{"WEBSRV100200", AAnswer}}}});
        URLDealerGroup = peer->URL("/index.php?resource=WEBSRV100200");
        return peer;
    }
    QString Logo() const { return F.UserFile("DealerLogoHiRes.png"); }
    // The address of a logo the second peer serves: 7 a red picture, 8 not a picture.
    QString LogoURL(int ANumber) const { return FLogos->URL(QStringLiteral("/svn/CommitFile/%1").arg(ANumber)); }

    TCatalogueFolders F;
    QTemporaryDir FFiles;
    std::unique_ptr<TChainPeer> FLogos;

private:
    QString FSavedURL;
};

TEST_F(ShopTest, AGoodAnswerReplacesTheDealerAndItsLogo) {
    TCatalogueFolders::WriteFile(Logo(), "old logo");
    auto peer = Peer(Answer(LogoURL(7)));

    ASSERT_TRUE(QueryShop("fotosol"));
    EXPECT_EQ(DealerNumber, 512);
    EXPECT_EQ(DealerName, "Foto Sol");
    EXPECT_EQ(BMSHost, "bms.fotosol.example");
    EXPECT_EQ(BMSPort, 7001);
    EXPECT_EQ(MachineNumber, 4512);
    EXPECT_EQ(MachineType, 51);
    EXPECT_EQ(MachineName, "Caja 1");
    EXPECT_EQ(TaxRate, 21.0f);
    EXPECT_TRUE(TaxIncludedFlag);
    // OrderAtShop alone: bit 4; bits 5 to 7 clear; the start-up bits 0 to 3 of $FA stay.
    EXPECT_EQ(ServiceFlags, 0x1A);
    const QImage logo(Logo());
    ASSERT_FALSE(logo.isNull());
    EXPECT_EQ(logo.size(), QSize(8, 4));
    EXPECT_EQ(logo.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_FALSE(QFileInfo::exists(Logo() + ".$$$"));
    const QJsonArray requests = peer->Requests("index.php");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].toObject()["form"].toArray(), (QJsonArray{QJsonArray{"Alias", "fotosol"}}));
}

TEST_F(ShopTest, ABadAnswerOrLogoChangesNothing) {
    TCatalogueFolders::WriteFile(Logo(), "old logo");
    struct TCase {
        const char* Name;
        std::map<QString, QString> Changes;
        bool BrokenLogo;
    };
    const std::vector<TCase> cases = {
        {"missing element", {{"TaxDescription", ""}}, false},
        {"not a number", {{"BMSPort", "siete"}}, false},
        {"port out of range", {{"BMSPort", "70000"}}, false},
        {"host with a path", {{"BMSHost", "bms.example/../x"}}, false},
        {"logo not on the web", {{"DealerLogo", "file:///etc/passwd"}}, false},
        {"logo not a picture", {}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto peer = Peer(Answer(LogoURL(c.BrokenLogo ? 8 : 7), c.Changes));
        EXPECT_THROW(QueryShop("fotosol"), Exception);
        EXPECT_EQ(DealerNumber, 99);
        EXPECT_EQ(DealerName, "Quorvel");
        EXPECT_EQ(BMSPort, 443);
        EXPECT_EQ(TaxRate, 7.0f);
        EXPECT_EQ(ServiceFlags, 0xFA);
        EXPECT_EQ(TCatalogueFolders::ReadFile(Logo()), "old logo");
        EXPECT_FALSE(QFileInfo::exists(Logo() + ".$$$"));
    }
}

// The sent bytes the flooding peer logged once the client stopped reading; -1 when it logged none in time.
int64_t FloodSent(const TChainPeer& APeer) {
    for (int wait = 0; wait < 100; ++wait) {
        const QJsonArray flood = APeer.Requests(QStringLiteral("flood"));
        if (!flood.isEmpty()) {
            return flood[0].toObject()[QStringLiteral("sent")].toInteger();
        }
        QThread::msleep(50);
    }
    return -1;
}

// A logo far larger than the 16 MiB allowed is refused while it arrives, not after it was read whole.
TEST_F(ShopTest, ALogoPastTheLimitIsNotReadWhole) {
    TCatalogueFolders::WriteFile(Logo(), "old logo");
    TChainPeer flood(QJsonObject{
        {"faults",
         QJsonArray{QJsonObject{{"route", "CommitFile"}, {"action", "flood"}, {"bytes", 512 << 20}}}}});
    auto peer = Peer(Answer(flood.URL(QStringLiteral("/svn/CommitFile/7"))));
    try {
        QueryShop("fotosol");
        ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("El logotipo de la tienda es demasiado grande"));
    }
    EXPECT_EQ(TCatalogueFolders::ReadFile(Logo()), "old logo");
    const int64_t sent = FloodSent(flood);
    EXPECT_GT(sent, int64_t(16) << 20);
    EXPECT_LT(sent, int64_t(64) << 20) << "the client read on past the limit";
    EXPECT_EQ(flood.Requests(QStringLiteral("CommitFile")).size(), 1)
        << "a refused answer is not asked again";
}

// The shop's data is a short record: an answer that streams without end is cut off while it streams, and
// the shop stays as it was.
TEST_F(ShopTest, AnEndlessDealerAnswerIsCutOff) {
    TChainPeer flood(QJsonObject{
        {"faults",
         QJsonArray{QJsonObject{{"route", "index.php"}, {"action", "flood"}, {"bytes", 256 << 20}}}}});
    URLDealerGroup = flood.URL("/index.php?resource=WEBSRV100200");
    EXPECT_THROW(QueryShop("fotosol"), EHTTPTooLarge);
    EXPECT_EQ(DealerNumber, 99);
    EXPECT_EQ(DealerName, "Quorvel");
    const std::vector<int64_t> sent = flood.FloodsSent(1);
    ASSERT_EQ(sent.size(), 1u) << "the client read on to the end";
    EXPECT_LT(sent[0], int64_t(64) << 20);
}

TEST_F(ShopTest, AnUnknownAliasKeepsTheDialogOpen) {
    auto peer = Peer("<Dealer/>");
    QStringList shown;
    TScriptedDialogs dialogs([&shown](QDialog& ADialog) {
        if (auto* box = qobject_cast<TTaskDialogEx*>(&ADialog)) {
            shown << box->Label1()->text();
        }
        return static_cast<int>(mrOk);
    });
    TRequestDealerDataDlg dialog;
    dialog.Alias()->setText("nadie");
    dialog.OkBtnClick();
    EXPECT_EQ(shown, QStringList{"Shop not exists"});
    EXPECT_EQ(dialog.result(), 0);  // still open
    EXPECT_EQ(DealerNumber, 99);

    // A failing service shows its error, and the dialog stays open too.
    auto failing = std::make_unique<TChainPeer>(QJsonObject{
        {"faults", QJsonArray{QJsonObject{{"route", "index.php"}, {"action", "status"}, {"status", 500}, {"reason", "Mal"}}}}});
    URLDealerGroup = failing->URL("/index.php?resource=WEBSRV100200");
    dialog.OkBtnClick();
    EXPECT_EQ(shown.value(1), "Error HTTP 500 - Mal");
    EXPECT_EQ(dialog.result(), 0);
}

}  // namespace
}  // namespace brv
