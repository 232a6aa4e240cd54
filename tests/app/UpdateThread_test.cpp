// labels: startup update
// The update check: the comparison of versions, the verification of a downloaded setup, and the thread's
// states against the version service of the chain peer.
#include "catalog/UpdateThread.h"

#include "CatalogueFixture.h"
#include "ChainPeer.h"
#include "catalog/EntityRegistry.h"

#include "core/HTTPUtils.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <sodium.h>

namespace brv {
namespace {

TEST(UpdateVersionTest, NumbersNotTextsAreCompared) {
    struct TCase {
        const char* Running;
        const char* Offered;
        bool Newer;
    };
    const TCase cases[] = {
        {"2.1.0.7", "2.1.0.10", true},  {"2.1.0.7", "2.0.9.9", false}, {"2.1.0.7", "2.1.0.7", false},
        {"2.9.9.9", "3.0.0.0", true},   {"2.1.0.7", "2.2", true},      {"2.1.0.7", "2.1", false},
        {"2.1.0.7", "2.x.0.9", false},  {"2.1.0.7", "", false},        {"2.1.0.7", " 2 . 1 . 1 . 0", true},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(IsNewerVersion(c.Running, c.Offered), c.Newer) << c.Running << " / " << c.Offered;
    }
}

struct TSigned {
    QByteArray PublicKey;  // base64
    QByteArray Signature;  // base64
    QString SHA256;
};

TSigned Sign(const QByteArray& AContent) {
    EXPECT_GE(sodium_init(), 0);
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(AContent.constData()),
                         static_cast<unsigned long long>(AContent.size()), secretKey);
    return {QByteArray(reinterpret_cast<const char*>(publicKey), sizeof publicKey).toBase64(),
            QByteArray(reinterpret_cast<const char*>(signature), sizeof signature).toBase64(),
            QString::fromLatin1(QCryptographicHash::hash(AContent, QCryptographicHash::Sha256).toHex())};
}

TEST(UpdateVerifyTest, SizeHashAndSignatureMustAllMatch) {
    const QByteArray setup = "#!/bin/sh\necho nueva version\n";
    const TSigned good = Sign(setup);
    const TSigned other = Sign(setup);  // another key
    EXPECT_NO_THROW(VerifyUpdate(setup, setup.size(), good.SHA256, good.Signature, good.PublicKey));
    QByteArray changed = setup;
    changed[3] = 'X';
    EXPECT_THROW(VerifyUpdate(setup, setup.size() + 1, good.SHA256, good.Signature, good.PublicKey), EUpdateVerifyError);
    EXPECT_THROW(VerifyUpdate(changed, setup.size(), good.SHA256, good.Signature, good.PublicKey), EUpdateVerifyError);
    EXPECT_THROW(VerifyUpdate(setup, setup.size(), good.SHA256, other.Signature, good.PublicKey), EUpdateVerifyError);
    EXPECT_THROW(VerifyUpdate(setup, setup.size(), good.SHA256, good.Signature, other.PublicKey), EUpdateVerifyError);
    EXPECT_THROW(VerifyUpdate(setup, setup.size(), good.SHA256, good.Signature, QString()), EUpdateVerifyError);
    // The hash of the changed file with the old signature: the signature still refuses it.
    const QString changedHash = QString::fromLatin1(QCryptographicHash::hash(changed, QCryptographicHash::Sha256).toHex());
    EXPECT_THROW(VerifyUpdate(changed, changed.size(), changedHash, good.Signature, good.PublicKey), EUpdateVerifyError);
}

class UpdateThreadTest : public ::testing::Test {
protected:
    UpdateThreadTest() : FSavedURL(URLVersion), FSavedKey(UpdatePublicKey) {
        THTTPManager::SetTimeouts(2000, 3000);
        QFile file(FFiles.filePath("77"));
        file.open(QIODevice::WriteOnly);
        file.write(Setup);
        InitEntityManager();  // the status texts
    }
    ~UpdateThreadTest() override {
        FreeEntityManager();
        URLVersion = FSavedURL;
        UpdatePublicKey = FSavedKey;
        THTTPManager::SetTimeouts(30000, 60000);
    }

    struct TEvents {
        std::vector<int> Statuses;
        std::vector<std::pair<int, int>> Errors;  // retries, state
        std::vector<bool> CloseNeeded;
        QString SetupPath;
    };
    // Runs the check to its end against a version service answering AAnswer.
    TEvents Check(const QJsonObject& APlan) {
        TChainPeer peer(APlan);
        URLVersion = peer.URL("/index.php?resource=WEBSRV250220");
        FPeerRequests = 0;
        TEvents events;
        TUpdateThread thread(QStringLiteral("2.1.0.7"));
        thread.WaitMs = 0;
        thread.OnStatus = [&events](int Status, const QString&) { events.Statuses.push_back(Status); };
        thread.OnError = [&events](int Retries, int Status, const QString&) { events.Errors.emplace_back(Retries, Status); };
        thread.OnCloseNeeded = [&events](bool CloseNeeded) { events.CloseNeeded.push_back(CloseNeeded); };
        thread.Start();
        thread.WaitFor();
        events.SetupPath = thread.SetupPath();
        FPeerRequests = peer.Requests().size();
        return events;
    }
    QJsonObject Plan(const QString& AVersion, const TSigned& ASigned, int64_t ASize, const QString& AURL) const {
        const QString answer =
            QStringLiteral("<Version><Version>%1</Version><CreationDateAndTime>2026-11-30T10:15:00.250</CreationDateAndTime>"
                           "<URL>%2</URL><Size>%3</Size><SHA256>%4</SHA256><Signature>%5</Signature></Version>")
                .arg(AVersion, AURL)
                .arg(ASize)
                .arg(ASigned.SHA256, QString::fromLatin1(ASigned.Signature));
        return QJsonObject{{"xml", QJsonObject{{"WEBSRV250220", answer}}}, {"files_dir", FFiles.path()}};
    }

    const QByteArray Setup = "#!/bin/sh\necho nueva version\n";
    TCatalogueFolders F;
    QTemporaryDir FFiles;
    qsizetype FPeerRequests = 0;

private:
    QString FSavedURL;
    QString FSavedKey;
};

TEST_F(UpdateThreadTest, TheSameVersionEndsWithoutClosing) {
    const TSigned signed_ = Sign(Setup);
    UpdatePublicKey = QString::fromLatin1(signed_.PublicKey);
    const TEvents events = Check(Plan("2.1.0.7", signed_, Setup.size(), "http://127.0.0.1:1/none"));
    EXPECT_EQ(events.Statuses, (std::vector<int>{0, 1, 2, 10}));
    EXPECT_TRUE(events.Errors.empty());
    EXPECT_EQ(events.CloseNeeded, std::vector<bool>{false});
    EXPECT_EQ(FPeerRequests, 1);
}

TEST_F(UpdateThreadTest, AFailingServiceIsTriedFourTimes) {
    const TEvents events = Check(QJsonObject{
        {"faults", QJsonArray{QJsonObject{{"route", "index.php"}, {"action", "status"}, {"status", 500}}}}});
    EXPECT_EQ(events.Errors, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
    EXPECT_EQ(events.Statuses, (std::vector<int>{0, 1, 10}));
    EXPECT_EQ(events.CloseNeeded, std::vector<bool>{false});
    EXPECT_EQ(FPeerRequests, 4);
}

TEST_F(UpdateThreadTest, ANewerVersionIsDownloadedVerifiedAndNeverStarted) {
    const TSigned signed_ = Sign(Setup);
    UpdatePublicKey = QString::fromLatin1(signed_.PublicKey);
    TChainPeer files(QJsonObject{{"files_dir", FFiles.path()}});
    const TEvents events = Check(Plan("2.1.0.10", signed_, Setup.size(), files.URL("/svn/CommitFile/77")));
    EXPECT_EQ(events.Statuses, (std::vector<int>{0, 1, 2, 3, 4, 5, 10}));
    EXPECT_EQ(events.CloseNeeded, std::vector<bool>{false});
    ASSERT_FALSE(events.SetupPath.isEmpty());
    EXPECT_TRUE(events.SetupPath.endsWith("/Update 2.1.0.10"));
    EXPECT_EQ(TCatalogueFolders::ReadFile(events.SetupPath), Setup);
    EXPECT_FALSE(QFileInfo(events.SetupPath).isExecutable());
    QFile::remove(events.SetupPath);
}

TEST_F(UpdateThreadTest, ASetupThatDoesNotVerifyIsDeleted) {
    const TSigned signed_ = Sign(Setup);
    const TSigned stranger = Sign(Setup);
    TChainPeer files(QJsonObject{{"files_dir", FFiles.path()}});
    struct TCase {
        const char* Name;
        QString Key;
        int64_t Size;
        int Requests;  // of the version service and of the file
    };
    const std::vector<TCase> cases = {
        {"another key", QString::fromLatin1(stranger.PublicKey), Setup.size(), 1},
        {"wrong size", QString::fromLatin1(signed_.PublicKey), Setup.size() + 5, 1},
        // Without a key nothing is even fetched.
        {"no key", QString(), Setup.size(), 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        UpdatePublicKey = c.Key;
        const TEvents events = Check(Plan("9.0.0.0", signed_, c.Size, files.URL("/svn/CommitFile/77")));
        EXPECT_TRUE(events.SetupPath.isEmpty());
        EXPECT_EQ(events.CloseNeeded, std::vector<bool>{false});
        EXPECT_FALSE(QFileInfo::exists(QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath("Update 9.0.0.0")));
    }
    EXPECT_EQ(files.Requests().size(), 2);
}

}  // namespace
}  // namespace brv
