// labels: startup update
// The update check: the comparison of versions, the verification of a downloaded setup, and the thread's
// states against the version service of the chain peer.
#include "catalog/UpdateThread.h"

#include "CatalogueFixture.h"
#include "ChainPeer.h"
#include "catalog/EntityRegistry.h"

#include "core/HTTPUtils.h"
#include "core/StringResources.h"
#include "mainwindow/Update.h"
#include "rtl/DateUtils.h"
#include "skin/SkinForm.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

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

TEST(UpdateVersionTest, OnlyOneToFourDottedNumbersAreAVersion) {
    for (const char* good : {"9", "2.1", "2.1.0.10", " 2 . 1 . 1 . 0", "0.0.0.0"}) {
        EXPECT_TRUE(IsVersionText(QString::fromUtf8(good))) << good;
    }
    for (const char* bad : {"", "2.1.0.7.1", "2..1", "2.1.", "9.0/../../x", "9.x", "-1.0", "+2", "1e3",
                            "2.1.0.7 beta", "1234567890"}) {
        EXPECT_FALSE(IsVersionText(QString::fromUtf8(bad))) << bad;
    }
}

// What a version service would publish for one file, plus the key to check it with. The secret key
// is not kept, so nothing else can be signed to match PublicKey later.
struct TSigned {
    QByteArray PublicKey;  // base64
    QByteArray Signature;  // base64
    QString SHA256;
};

// Makes a new key pair on each call. Two calls on the same content therefore agree in SHA256 but
// differ in key and signature, which is how the tests get a valid signature from the wrong signer.
TSigned Sign(const QByteArray& AContent) {
    // sodium_init() returns 0 the first time, 1 when the library is already set up and -1 on
    // failure, so a repeated call passes too.
    EXPECT_GE(sodium_init(), 0);
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    unsigned char signature[crypto_sign_BYTES];
    // The length is not asked for (nullptr), because a detached signature has the fixed size
    // crypto_sign_BYTES.
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(AContent.constData()),
                         static_cast<unsigned long long>(AContent.size()), secretKey);
    // The sizes are passed because keys and signatures are raw bytes: without them QByteArray
    // would stop at the first zero byte.
    return {QByteArray(reinterpret_cast<const char*>(publicKey), sizeof publicKey).toBase64(),
            QByteArray(reinterpret_cast<const char*>(signature), sizeof signature).toBase64(),
            QString::fromLatin1(QCryptographicHash::hash(AContent, QCryptographicHash::Sha256).toHex())};
}

// Starts from one set of values that verifies and then spoils a single part per call, so each
// refusal can be put down to that part. A check dropped from VerifyUpdate shows up as a missing
// throw.
TEST(UpdateVerifyTest, SizeHashAndSignatureMustAllMatch) {
    const QByteArray setup = "#!/bin/sh\necho nueva version\n";
    const TSigned good = Sign(setup);
    const TSigned other = Sign(setup);  // another key
    EXPECT_NO_THROW(VerifyUpdate(setup, setup.size(), good.SHA256, good.Signature, good.PublicKey));
    QByteArray changed = setup;
    // Turns the "b" of "/bin" into "X". The length stays the same, so the size check passes and
    // the content has to be caught by the hash.
    changed[3] = 'X';
    EXPECT_THROW(VerifyUpdate(setup, setup.size() + 1, good.SHA256, good.Signature, good.PublicKey), EUpdateVerifyError);
    EXPECT_THROW(VerifyUpdate(changed, setup.size(), good.SHA256, good.Signature, good.PublicKey), EUpdateVerifyError);
    // This signature is valid for exactly these bytes, but under the other key pair. The next call
    // is the reverse: the right signature with the wrong key.
    EXPECT_THROW(VerifyUpdate(setup, setup.size(), good.SHA256, other.Signature, good.PublicKey), EUpdateVerifyError);
    EXPECT_THROW(VerifyUpdate(setup, setup.size(), good.SHA256, good.Signature, other.PublicKey), EUpdateVerifyError);
    // An empty key must refuse the file, not switch the signature check off.
    EXPECT_THROW(VerifyUpdate(setup, setup.size(), good.SHA256, good.Signature, QString()), EUpdateVerifyError);
    // The hash of the changed file with the old signature: the signature still refuses it.
    const QString changedHash = QString::fromLatin1(QCryptographicHash::hash(changed, QCryptographicHash::Sha256).toHex());
    EXPECT_THROW(VerifyUpdate(changed, changed.size(), changedHash, good.Signature, good.PublicKey), EUpdateVerifyError);
}

// A file of the folder the setups are downloaded to.
QString UpdateFile(const char* AName) {
    // The version "1" is only there to get a path. Its file name is dropped and the folder kept,
    // so the tests follow wherever UpdateSetupPath puts the setups.
    return QFileInfo(UpdateSetupPath(QStringLiteral("1"))).dir().filePath(QString::fromUtf8(AName));
}

// Runs a real TUpdateThread against a local peer. The service address, the public key, the
// timeouts and TMPDIR are shared by the whole process, so the constructor changes them and the
// destructor puts them back; a test may set URLVersion and UpdatePublicKey without cleaning up.
class UpdateThreadTest : public ::testing::Test {
protected:
    // Members are built before the body runs: the old TMPDIR is read before it is replaced, and
    // FTemp and FFiles are themselves still created in the old temporary folder.
    UpdateThreadTest() : FSavedURL(URLVersion), FSavedKey(UpdatePublicKey), FSavedTemp(qgetenv("TMPDIR")) {
        // The shared temporary folder, where nothing of the update may go: each test gets one of its own.
        qputenv("TMPDIR", FTemp.path().toLocal8Bit());
        // Much shorter than the values the destructor sets, so a transfer that hangs fails soon
        // instead of holding up the whole run.
        THTTPManager::SetTimeouts(2000, 3000);
        // The name must match the end of the download address the tests use, /svn/CommitFile/77.
        // The file is flushed and closed when the constructor returns, before a test body can ask
        // for it.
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
        // qgetenv gives an empty result both for an unset and for an empty variable; either way
        // the variable is removed here.
        if (FSavedTemp.isEmpty()) {
            qunsetenv("TMPDIR");
        } else {
            qputenv("TMPDIR", FSavedTemp);
        }
    }

    // Everything the thread reported during one run, in order. Lists are kept instead of last
    // values so that a test also sees repeats: CloseNeeded equal to {false} means one call, with
    // false.
    struct TEvents {
        std::vector<int> Statuses;
        std::vector<std::pair<int, int>> Errors;  // retries, state
        std::vector<bool> CloseNeeded;
        QString SetupPath;
    };
    // Runs the check to its end against a version service answering AAnswer.
    // AOnStatus, when given, also sees every state change.
    TEvents Check(const QJsonObject& APlan, const std::function<void(int)>& AOnStatus = {}) {
        TChainPeer peer(APlan);
        return Check(peer, AOnStatus);
    }
    TEvents Check(TChainPeer& peer, const std::function<void(int)>& AOnStatus = {}) {
        URLVersion = peer.URL("/index.php?resource=WEBSRV250220");
        FPeerRequests = 0;
        TEvents events;
        TUpdateThread thread(QStringLiteral("2.1.0.7"));
        thread.WaitMs = 0;
        // The callbacks write to locals by reference and must be set before Start(). WaitFor()
        // comes before anything is read, so the lists need no lock and no callback can outlive
        // them.
        thread.OnStatus = [&events, &AOnStatus](int Status, const QString&) {
            events.Statuses.push_back(Status);
            if (AOnStatus) {
                AOnStatus(Status);
            }
        };
        thread.OnError = [&events](int Retries, int Status, const QString&) { events.Errors.emplace_back(Retries, Status); };
        thread.OnCloseNeeded = [&events](bool CloseNeeded) { events.CloseNeeded.push_back(CloseNeeded); };
        thread.Start();
        thread.WaitFor();
        events.SetupPath = thread.SetupPath();
        // Taken now because the peer may be destroyed as soon as this returns.
        FPeerRequests = peer.Requests().size();
        return events;
    }
    QJsonObject Plan(const QString& AVersion, const TSigned& ASigned, int64_t ASize, const QString& AURL) const {
        // The order of the arg() calls matters, since each fills the lowest numbers still open:
        // version and address take %1 and %2 together, the size then takes %3, and hash and
        // signature take %4 and %5.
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
    // Requests the version service got in the last Check; those to a separate file peer are not in
    // it.
    qsizetype FPeerRequests = 0;

private:
    // Removed after the destructor body has run, so TMPDIR no longer points to it by then.
    QTemporaryDir FTemp;
    QString FSavedURL;
    QString FSavedKey;
    QByteArray FSavedTemp;
};

TEST_F(UpdateThreadTest, TheSameVersionEndsWithoutClosing) {
    const TSigned signed_ = Sign(Setup);
    UpdatePublicKey = QString::fromLatin1(signed_.PublicKey);
    // Nothing is expected to answer at this download address, so an attempt to fetch the file
    // would show up as errors and extra states.
    const TEvents events = Check(Plan("2.1.0.7", signed_, Setup.size(), "http://127.0.0.1:1/none"));
    EXPECT_EQ(events.Statuses, (std::vector<int>{0, 1, 2, 10}));
    EXPECT_TRUE(events.Errors.empty());
    EXPECT_EQ(events.CloseNeeded, std::vector<bool>{false});
    EXPECT_EQ(FPeerRequests, 1);
}

TEST_F(UpdateThreadTest, AFailingServiceIsTriedFourTimes) {
    const TEvents events = Check(QJsonObject{
        {"faults", QJsonArray{QJsonObject{{"route", "index.php"}, {"action", "status"}, {"status", 500}}}}});
    // Each pair is the number of the failed try and the state it failed in, so {3, 1} is the third
    // failure in state 1. The state itself is announced once, not once per try, and the run then
    // goes straight to 10 without passing 2.
    EXPECT_EQ(events.Errors, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
    EXPECT_EQ(events.Statuses, (std::vector<int>{0, 1, 10}));
    EXPECT_EQ(events.CloseNeeded, std::vector<bool>{false});
    EXPECT_EQ(FPeerRequests, 4);
}

TEST_F(UpdateThreadTest, ANewerVersionIsDownloadedVerifiedAndNeverStarted) {
    const TSigned signed_ = Sign(Setup);
    UpdatePublicKey = QString::fromLatin1(signed_.PublicKey);
    TChainPeer files(QJsonObject{{"files_dir", FFiles.path()}});
    // Downloaded but not yet verified (state 5 announced), the file has a name of its own: a program killed
    // now leaves nothing under the setup's name.
    const QString setup = UpdateFile("Update 2.1.0.10");
    QFile::remove(setup);
    // Both flags start with the value that fails the checks below, so the test cannot pass if
    // state 5 is never announced.
    bool setupBeforeVerifying = true;
    bool downloadBeforeVerifying = false;
    const TEvents events =
        Check(Plan("2.1.0.10", signed_, Setup.size(), files.URL("/svn/CommitFile/77")), [&](int AStatus) {
            if (AStatus == 5) {
                setupBeforeVerifying = QFileInfo::exists(setup);
                downloadBeforeVerifying = QFileInfo::exists(setup + ".download");
            }
        });
    EXPECT_FALSE(setupBeforeVerifying);
    EXPECT_TRUE(downloadBeforeVerifying);
    EXPECT_FALSE(QFileInfo::exists(setup + ".download"));
    EXPECT_EQ(events.Statuses, (std::vector<int>{0, 1, 2, 3, 4, 5, 10}));
    EXPECT_EQ(events.CloseNeeded, std::vector<bool>{false});
    ASSERT_FALSE(events.SetupPath.isEmpty());
    EXPECT_TRUE(events.SetupPath.endsWith("/Update 2.1.0.10"));
    EXPECT_EQ(TCatalogueFolders::ReadFile(events.SetupPath), Setup);
    EXPECT_FALSE(QFileInfo(events.SetupPath).isExecutable());
    QFile::remove(events.SetupPath);
}

// Another local user may plant links and files in the shared temporary folder under the names an update
// would take there. The download neither follows nor replaces them: it goes to a folder of this user's own,
// and what was verified is what is kept.
TEST_F(UpdateThreadTest, WhatOthersPlantInTheSharedFolderIsLeftAlone) {
    const TSigned signed_ = Sign(Setup);
    UpdatePublicKey = QString::fromLatin1(signed_.PublicKey);
    TChainPeer files(QJsonObject{{"files_dir", FFiles.path()}});
    // Resolves through TMPDIR, so this is the fixture's FTemp and not the machine's real temporary
    // folder.
    const QDir shared(QStandardPaths::writableLocation(QStandardPaths::TempLocation));
    const QString victim = FFiles.filePath(QStringLiteral("mine.txt"));
    TCatalogueFolders::WriteFile(victim, "the customer's own file");
    const QString link = shared.filePath(QStringLiteral("Update 2.1.0.10.download"));
    const QString planted = shared.filePath(QStringLiteral("Update 2.1.0.10"));
    // The link bears the name of the unfinished download. Writing through it would overwrite the
    // victim file, which lies outside the shared folder.
    ASSERT_TRUE(QFile::link(victim, link));
    TCatalogueFolders::WriteFile(planted, "planted");
    const TEvents events = Check(Plan("2.1.0.10", signed_, Setup.size(), files.URL("/svn/CommitFile/77")));
    ASSERT_FALSE(events.SetupPath.isEmpty());
    EXPECT_EQ(TCatalogueFolders::ReadFile(events.SetupPath), Setup);
    EXPECT_EQ(TCatalogueFolders::ReadFile(victim), "the customer's own file");
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), victim);
    EXPECT_FALSE(QFileInfo(planted).isSymLink());
    EXPECT_EQ(TCatalogueFolders::ReadFile(planted), "planted");
    struct stat folder {};
    const QString kept = QFileInfo(events.SetupPath).path();
    // lstat does not follow links, so a link to a directory would fail the S_ISDIR check. The mode
    // must be exactly 0700: no access for group or others.
    ASSERT_EQ(::lstat(QFile::encodeName(kept).constData(), &folder), 0);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_mode & 0777, 0700u) << kept.toStdString();
    EXPECT_EQ(folder.st_uid, ::geteuid());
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
    // The setup has 29 bytes, so the wrong size declares 34. The download thus ends below the
    // declared size and is not cut off for passing it, which is the case of a later test.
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
        EXPECT_FALSE(QFileInfo::exists(UpdateFile("Update 9.0.0.0")));
        EXPECT_FALSE(QFileInfo::exists(UpdateFile("Update 9.0.0.0.download")));
    }
    // One fetch for each of the first two cases and none without a key, 1 + 1 + 0 = 2. A setup
    // that arrives but does not verify is therefore not fetched a second time.
    EXPECT_EQ(files.Requests().size(), 2);
}

// An offered version that is not one to four dot-separated numbers ends the check before anything is
// fetched.
TEST_F(UpdateThreadTest, AnOfferThatIsNoVersionIsNotFetched) {
    const TSigned signed_ = Sign(Setup);
    UpdatePublicKey = QString::fromLatin1(signed_.PublicKey);
    TChainPeer files(QJsonObject{{"files_dir", FFiles.path()}});
    for (const char* version : {"9.0.0.0/../../x", "9.0.0.0.1", "9.x"}) {
        SCOPED_TRACE(version);
        const TEvents events =
            Check(Plan(QString::fromUtf8(version), signed_, Setup.size(), files.URL("/svn/CommitFile/77")));
        // The same states as for an equal version: the run ends after 2, before the states of a
        // download.
        EXPECT_EQ(events.Statuses, (std::vector<int>{0, 1, 2, 10}));
        EXPECT_TRUE(events.SetupPath.isEmpty());
    }
    EXPECT_EQ(files.Requests().size(), 0);
}

// A setup answer far longer than the declared size is stopped as soon as it passes it, on every attempt.
TEST_F(UpdateThreadTest, ADownloadPastTheDeclaredSizeIsStopped) {
    const TSigned signed_ = Sign(Setup);
    UpdatePublicKey = QString::fromLatin1(signed_.PublicKey);
    // The peer offers 256 MiB where the record declares 29 bytes.
    TChainPeer flood(QJsonObject{
        {"faults",
         QJsonArray{QJsonObject{{"route", "CommitFile"}, {"action", "flood"}, {"bytes", 256 << 20}}}}});
    const TEvents events = Check(Plan("9.0.0.0", signed_, Setup.size(), flood.URL("/svn/CommitFile/77")));
    EXPECT_EQ(events.Statuses, (std::vector<int>{0, 1, 2, 3, 4, 10}));
    // Going past the size counts as a failed try in state 4 and is repeated up to four times;
    // state 5, the verification, is not reached.
    EXPECT_EQ(events.Errors, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    EXPECT_TRUE(events.SetupPath.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(UpdateFile("Update 9.0.0.0")));
    EXPECT_FALSE(QFileInfo::exists(UpdateFile("Update 9.0.0.0.download")));
    // What the peer managed to send before the client hung up: the socket buffers, never the whole body.
    QJsonArray sent;
    // The peer may note the end of a flood a little after the client has gone, so its list is
    // polled for about five seconds at most. The ASSERT that follows matters: with an empty list
    // the loop over the entries would check nothing.
    for (int wait = 0; wait < 100 && sent.size() < 4; ++wait) {
        sent = flood.Requests(QStringLiteral("flood"));
        QThread::msleep(50);
    }
    ASSERT_EQ(sent.size(), 4);
    for (const QJsonValue& entry : sent) {
        // A quarter of the full body: wide enough for what the socket buffers swallow, yet far
        // below a complete transfer.
        EXPECT_LT(entry.toObject()[QStringLiteral("sent")].toInteger(), int64_t(64) << 20);
    }
}

// The offer of a version is a short record: an answer that streams without end is cut off while it streams,
// at each of the four tries, and nothing is fetched.
TEST_F(UpdateThreadTest, AnEndlessOfferIsCutOff) {
    TChainPeer peer(QJsonObject{
        {"faults",
         QJsonArray{QJsonObject{{"route", "index.php"}, {"action", "flood"}, {"bytes", 256 << 20}}}}});
    const TEvents events = Check(peer);
    EXPECT_EQ(events.Errors.size(), 4u);
    EXPECT_TRUE(events.SetupPath.isEmpty());
    const std::vector<int64_t> sent = peer.FloodsSent(4);
    ASSERT_EQ(sent.size(), 4u) << "the client read on to the end";
    for (const int64_t bytes : sent) {
        EXPECT_LT(bytes, int64_t(64) << 20);
    }
}

// ---- The update dialog ----

TEST_F(UpdateThreadTest, TheDialogComparesTheOfferWithTheRunningVersion) {
    TUpdateCheck check(QStringLiteral("2.9.9.9"));
    TUpdateOffer offer;
    offer.Version = QStringLiteral("3.0.0.0");
    offer.CreationDateAndTime = EncodeDateTime(2026, 11, 30, 10, 15, 0, 250);
    // The offer's seconds and milliseconds are not shown; 10:15:00.250 appears as 10:15.
    EXPECT_EQ(check.Compare(offer),
              (QStringList{GetResourceString(5652), QString(), QStringLiteral("Versión: 3.0.0.0"),
                           QStringLiteral("Publicada el 30/11/2026 10:15")}));
    EXPECT_TRUE(check.DownloadEnabled());
    // None of these is newer than 2.9.9.9. The button was enabled by the offer before, so this
    // also checks that each comparison sets the state anew.
    for (const char* same : {"2.9.9.9", "2.9", ""}) {
        offer.Version = QString::fromUtf8(same);
        EXPECT_EQ(check.Compare(offer), QStringList{GetResourceString(5656)}) << same;
        EXPECT_FALSE(check.DownloadEnabled());
    }
    // Five parts make no version. Compare throws here instead of answering that there is nothing
    // newer, and the download stays locked, also when Download is called directly.
    offer.Version = QStringLiteral("3.0.0.0.1");
    EXPECT_THROW(check.Compare(offer), EUpdateVerifyError);
    EXPECT_FALSE(check.DownloadEnabled());
    EXPECT_THROW(check.Download(QStringLiteral("key")), EUpdateVerifyError);
}

// The dialog searches and downloads on its worker and shows the verified file; without a key nothing is
// fetched.
TEST_F(UpdateThreadTest, TheDialogShowsTheVerifiedDownload) {
    const TSigned signed_ = Sign(Setup);
    TChainPeer files(QJsonObject{{"files_dir", FFiles.path()}});
    // Service and files are two peers, so that the fetches of the setup can be counted on their
    // own at the end.
    TChainPeer service(Plan("2.1.0.10", signed_, Setup.size(), files.URL("/svn/CommitFile/77")));
    URLVersion = service.URL("/index.php?resource=WEBSRV250220");
    QStringList shown;
    TScriptedDialogs dialogs([&shown](QDialog& ADialog) {
        shown << ADialog.findChild<QLabel*>(QStringLiteral("Label1"))->text();
        return mrOk;
    });
    const QString setup = UpdateFile("Update 2.1.0.10");
    QFile::remove(setup);
    // The events have to be processed here for the dialog to take in what its worker reports;
    // sleeping alone would leave it busy. The loop is bounded, and the last call delivers what was
    // queued just as the dialog became idle.
    const auto waitIdle = [](TUpdateDlg& ADialog) {
        for (int i = 0; i < 500 && ADialog.Busy(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
        }
        QCoreApplication::processEvents();
    };
    // The run without a key must come first: it checks that no setup exists, and the run with a
    // key leaves one behind.
    for (const bool withKey : {false, true}) {
        SCOPED_TRACE(withKey);
        UpdatePublicKey = withKey ? QString::fromLatin1(signed_.PublicKey) : QString();
        shown.clear();
        TUpdateDlg dialog(nullptr, QStringLiteral("2.1.0.7"));
        dialog.show();
        EXPECT_EQ(dialog.VersionLbl->text(), QStringLiteral("2.1.0.7"));
        EXPECT_EQ(dialog.Memo->toPlainText(), dialog.Check().Welcome().join(QLatin1Char('\n')));
        EXPECT_FALSE(dialog.DownloadBtn->isEnabled());
        dialog.SearchBtn->click();
        waitIdle(dialog);
        EXPECT_TRUE(dialog.Memo->toPlainText().contains(QStringLiteral("Versión: 2.1.0.10")));
        // The search needs no key, so the button is enabled in both runs. A missing key shows only
        // on download, as one message box.
        ASSERT_TRUE(dialog.DownloadBtn->isEnabled());
        dialog.DownloadBtn->click();
        waitIdle(dialog);
        if (withKey) {
            EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(dialog.Memo->toPlainText().contains(setup));
            EXPECT_EQ(TCatalogueFolders::ReadFile(setup), Setup);
            EXPECT_FALSE(dialog.DownloadBtn->isEnabled());
        } else {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_FALSE(QFileInfo::exists(setup));
        }
        dialog.close();
    }
    EXPECT_EQ(files.Requests(QStringLiteral("CommitFile")).size(), 1);
    QFile::remove(setup);
}

// A search that fails tells the user in his words; the technical text stays in the log.
TEST_F(UpdateThreadTest, AFailedSearchIsToldInTheUsersWords) {
    URLVersion = QStringLiteral("http://127.0.0.1:1/index.php?resource=WEBSRV250220");
    QStringList shown;
    TScriptedDialogs dialogs([&shown](QDialog& ADialog) {
        shown << ADialog.findChild<QLabel*>(QStringLiteral("Label1"))->text();
        return mrOk;
    });
    TUpdateDlg dialog(nullptr, QStringLiteral("2.1.0.7"));
    dialog.show();
    dialog.SearchBtn->click();
    for (int i = 0; i < 500 && dialog.Busy(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    QCoreApplication::processEvents();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.front().startsWith(GetResourceString(5660))) << shown.front().toStdString();
    // The address and the word "Error" serve as signs of technical text that has slipped into the
    // message.
    EXPECT_FALSE(shown.front().contains(QStringLiteral("127.0.0.1"))) << shown.front().toStdString();
    EXPECT_FALSE(shown.front().contains(QStringLiteral("Error"))) << shown.front().toStdString();
    dialog.close();
}

TEST_F(UpdateThreadTest, TheCommandOpensTheDialogOnlyWithAVersionService) {
    int opened = 0;
    TScriptedDialogs dialogs([&opened](QDialog& ADialog) {
        // Any other dialog adds 100, so a final count of 1 proves that the update dialog opened
        // once and that no message box came with it; one extra box would give 101.
        opened += qobject_cast<TUpdateDlg*>(&ADialog) != nullptr ? 1 : 100;
        return mrOk;
    });
    URLVersion.clear();
    ShowUpdateDlg(nullptr);
    EXPECT_EQ(opened, 0);
    // Any address will do: the command only needs one to be set, and no search is started here.
    URLVersion = QStringLiteral("http://127.0.0.1:1/index.php?resource=WEBSRV250220");
    ShowUpdateDlg(nullptr);
    EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace brv
