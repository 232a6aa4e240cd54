// The road of an order, with the program (Road.cpp) run in a fresh home against the chain and lab peers on
// the loopback: a photo book made through the wizard is ordered online and reaches the lab as one complete
// batch of its sheets; the same order with the program killed in the middle of the send is offered again at
// the next order command and reaches the lab once; without the lab the book is exported onto a removable
// drive.
// labels: e2e
#include "ChainPeer.h"
#include "UserEnvironment.h"
#include "ZuvoFixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace brv {
namespace {

// One run of the road program: its exit, whether the test killed it, and what it said.
struct TRoadRun {
    int ExitCode = -1;
    bool Killed = false;
    QStringList Lines;

    // What follows "<AKey> " on each line that begins so.
    QStringList Values(const QString& AKey) const {
        QStringList values;
        for (const QString& line : Lines) {
            if (line.startsWith(AKey + QLatin1Char(' '))) {
                values << line.mid(AKey.size() + 1);
            }
        }
        return values;
    }
    std::string Output() const { return Lines.join(QLatin1Char('\n')).toStdString(); }
};

// The customer's account at the chain and the answers of the checkout's services.
QJsonObject ChainPlan() {
    const QJsonObject customer{{"Number", "C-1"},
                               {"EmailAddress", "ana@correo.es"},
                               {"FirstName", "Ana"},
                               {"LastName", "Núñez García"},
                               {"AddressLine1", "Calle de la Princesa 24"},
                               {"City", "Madrid"},
                               {"StateOrProvince", "Madrid"},
                               {"PostalCode", "28008"},
                               {"CountryCode", "ES"},
                               {"TelephoneNumber", "600123456"}};
    const QJsonObject country{
        {"fields", QJsonArray{QJsonArray{"CountryCode", "string.uni", 40, false},
                              QJsonArray{"Name", "string.uni", 40, false},
                              QJsonArray{"PostalCodeMask", "string.uni", 40, false},
                              QJsonArray{"UE", "boolean", 40, false}}},
        {"rows",
         QJsonArray{QJsonObject{
             {"CountryCode", "ES"}, {"Name", "España"}, {"PostalCodeMask", "00000"}, {"UE", "true"}}}}};
    return QJsonObject{
        {"xml", QJsonObject{{"WEBSRV250230",
                             "<Dealer><PriceCurrency>EUR</PriceCurrency><TaxType>21</TaxType>"
                             "<TaxDescription>IVA</TaxDescription>"
                             "<TaxIncludedFlag>true</TaxIncludedFlag></Dealer>"}}},
        {"packets", QJsonObject{{"WEBSRV050280", country}}},
        {"dealers", QJsonArray{}},
        {"prices", QJsonObject{{"FL2020-TA", QJsonArray{QJsonArray{1, 249000, 1}}},
                               {"PAG-FL2020", QJsonArray{QJsonArray{1, 5000, 1}}},
                               {"ACOLCHADO", QJsonArray{QJsonArray{1, 60000, 1}}},
                               {"ESTUCHE", QJsonArray{QJsonArray{1, 95000, 1}}}}},
        {"checkout",
         QJsonObject{{"accounts", QJsonArray{QJsonObject{{"username", "ana@correo.es"},
                                                         {"password", "clave-ana"},
                                                         {"session", "S-ANA"},
                                                         {"customer", customer}}}},
                     {"shipping", QJsonArray{QJsonObject{{"method", 0},
                                                         {"Code", "ENV-28"},
                                                         {"Description", "Envío a domicilio"},
                                                         {"Price", "4.5"},
                                                         {"ShippingMethod", 3},
                                                         {"ShippingMethodDescription", "Mensajero"}}}}}}};
}

QStringList FilesIn(const QString& AFolder) {
    return QDir(AFolder).entryList(QDir::Files, QDir::Name);
}

// What the lab holds: the batch numbers of every batch description, the last description, and the pictures
// by name with the SHA-256 of every copy received.
struct TLabHolds {
    QSet<QString> Numbers;
    QJsonObject Last;
    QMap<QString, QSet<QString>> Pictures;

    QStringList FrameNames() const {
        QStringList names;
        for (const QJsonValue& frame : Last[QLatin1String("rolls")][0][QLatin1String("frames")].toArray()) {
            names << frame[QLatin1String("description")][QLatin1String("48")].toString();
        }
        return names;
    }
    QStringList FrameLabels() const {
        QStringList labels;
        for (const QJsonValue& frame : Last[QLatin1String("rolls")][0][QLatin1String("frames")].toArray()) {
            // The label of the picture file: the sheet's pages and the file's extension.
            const QString label = frame[QLatin1String("description")][QLatin1String("344")].toString();
            labels << label.left(label.lastIndexOf(QLatin1Char('.')));
        }
        return labels;
    }
    QStringList Events() const {
        QStringList codes;
        for (const QJsonValue& event : Last[QLatin1String("events")].toArray()) {
            codes << event[QLatin1String("250")].toString();
        }
        return codes;
    }
};

class OrderRoad : public ::testing::Test {
protected:
    OrderRoad() {
        QDir().mkpath(QFileInfo(Home.UserSettings()).absolutePath());
        SetServices(Chain.URL(QString()), ClosedPort());
    }

    // The chain's addresses and the lab's port in the settings of the home.
    void SetServices(const QString& AChain, int ALabPort) {
        QSettings settings(Home.UserSettings(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Services/WebServiceURL"), AChain);
        settings.setValue(QStringLiteral("Services/RetailURL"), AChain);
        settings.setValue(QStringLiteral("Services/RestURL"), AChain);
        settings.setValue(QStringLiteral("Services/BMSHost"), QStringLiteral("127.0.0.1"));
        settings.setValue(QStringLiteral("Services/BMSPort"), ALabPort);
    }
    // The lab, with its faults, becomes the order server of the settings.
    void StartLab(const QJsonArray& AFaults) {
        Lab = std::make_unique<TLabPeer>(
            QString::fromUtf8(QJsonDocument(QJsonObject{{"faults", AFaults}}).toJson(QJsonDocument::Compact)),
            QStringList{QStringLiteral("--lifetime"), QStringLiteral("900"),
                        QStringLiteral("--first-batch-number"), QStringLiteral("4711")});
        SetServices(Chain.URL(QString()), Lab->Port());
    }

    // Runs one road to its end, or kills the program as soon as AKillWhen holds.
    TRoadRun Run(const QStringList& AArguments, const std::function<bool()>& AKillWhen = {}) {
        TRoadRun run;
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(BRV_ROAD_PROGRAM), AArguments);
        EXPECT_TRUE(program.waitForStarted(10000));
        QElapsedTimer watch;
        watch.start();
        QByteArray pending;
        const auto read = [&] {
            pending += program.readAllStandardOutput();
            int end;
            while ((end = pending.indexOf('\n')) >= 0) {
                run.Lines << QString::fromUtf8(pending.left(end));
                pending.remove(0, end + 1);
            }
        };
        while (program.state() != QProcess::NotRunning) {
            program.waitForReadyRead(100);
            read();
            if (AKillWhen && AKillWhen()) {
                program.kill();
                program.waitForFinished(10000);
                run.Killed = true;
                break;
            }
            if (watch.elapsed() > 600000) {
                program.kill();
                program.waitForFinished(10000);
                ADD_FAILURE() << "the road took more than ten minutes:\n" << run.Output();
                return run;
            }
        }
        program.waitForFinished(10000);
        read();
        run.ExitCode = run.Killed ? -1 : program.exitCode();
        return run;
    }

    // The book the customer makes through the wizard and saves; its number of sheets.
    int MakeBook() {
        const TRoadRun run = Run({QStringLiteral("book")});
        EXPECT_EQ(run.ExitCode, 0) << run.Output();
        const QStringList sheets = run.Values(QStringLiteral("SHEETS"));
        return sheets.isEmpty() ? 0 : sheets.last().toInt();
    }

    TLabHolds Holds() const {
        TLabHolds holds;
        for (const QJsonValue& entry : Lab->Entries()) {
            const QString command = entry[QLatin1String("command")].toString();
            if (command == QLatin1String("BD")) {
                holds.Numbers << entry[QLatin1String("keys")][QLatin1String("bn")].toString();
                holds.Last = entry[QLatin1String("batch")].toObject();
            } else if (command == QLatin1String("PD")) {
                holds.Pictures[entry[QLatin1String("keys")][QLatin1String("id")].toString()]
                    << entry[QLatin1String("payload_sha256")].toString();
            }
        }
        return holds;
    }

    // The batch ended at the lab with a picture for each sheet, named by its pages, each received with the
    // same bytes every time it came; nothing of the order stays in the program's folders.
    void ExpectOneCompleteBatch(const QStringList& ASheets) {
        const TLabHolds holds = Holds();
        ASSERT_EQ(holds.Numbers, QSet<QString>{QStringLiteral("004711")}) << "one batch";
        EXPECT_EQ(holds.Events().mid(holds.Events().size() - 2),
                  (QStringList{QStringLiteral("PHASE01"), QStringLiteral("PHASE02")}));
        EXPECT_EQ(holds.FrameLabels(), ASheets) << "a picture for each sheet";
        for (const QString& name : holds.FrameNames()) {
            EXPECT_EQ(holds.Pictures.value(name).size(), 1)
                << name.toStdString() << ": received, always the same bytes";
        }
        EXPECT_EQ(holds.Pictures.size(), ASheets.size()) << "no other picture";
        EXPECT_EQ(FilesIn(DataFolder()), QStringList());
        EXPECT_EQ(FilesIn(PictureFolder()), QStringList());
    }

    QString DataFolder() const { return QDir(Home.UserDataFolder()).filePath(QStringLiteral("DB/Data")); }
    QString PictureFolder() const { return QDir(Home.UserDataFolder()).filePath(QStringLiteral("DB/Pict")); }

    TUserEnvironment Home;
    TChainPeer Chain{ChainPlan(), nullptr, 900};
    std::unique_ptr<TLabPeer> Lab;
};

// The envelope number the chain gives the first order of dealer 99: serial 1, then the dealer, in ten digits.
const QString kEnvelope = QStringLiteral("0000010099");

TEST_F(OrderRoad, ABookFromTheWizardIsOrderedAndReachesTheLabAsOneCompleteBatch) {
    const int sheets = MakeBook();
    ASSERT_GT(sheets, 0);
    StartLab({});
    const TRoadRun run = Run({QStringLiteral("order")});
    ASSERT_EQ(run.ExitCode, 0) << run.Output();

    // The customer passed every page of the checkout in order.
    QStringList pages = run.Values(QStringLiteral("STEP page"));
    pages.removeDuplicates();
    const QStringList road{"UserLoginView",   "OrderCustomizeView", "OrderAtShopView", "OrderAtHomeView",
                           "OrderSumaryView", "OrderRenderView",    "OrderSendView",   "OrderTerminatedView"};
    int at = 0;
    for (const QString& page : pages) {
        if (at < road.size() && page == road[at]) {
            ++at;
        }
    }
    EXPECT_EQ(at, road.size()) << pages.join(QLatin1Char(' ')).toStdString();
    const QStringList completed = run.Values(QStringLiteral("COMPLETED"));
    ASSERT_EQ(completed.size(), 1) << run.Output();
    EXPECT_TRUE(completed.first().contains(kEnvelope)) << completed.first().toStdString();
    // The bill was shown and the send's progress went forwards.
    EXPECT_FALSE(run.Values(QStringLiteral("STEP bill")).isEmpty());
    int sent = 0;
    for (const QString& percent : run.Values(QStringLiteral("SENDING"))) {
        EXPECT_GE(percent.toInt(), sent) << "the send's progress never goes back";
        sent = percent.toInt();
    }
    EXPECT_GT(sent, 0);

    // The chain was asked for the login, the shipping price of the postal code and the envelope number.
    QStringList resources;
    for (const QJsonValue& request : Chain.Requests(QStringLiteral("index.php"))) {
        resources << request[QLatin1String("resource")].toString();
    }
    for (const char* resource : {"WEBSRV210060", "WEBSRV050270", "WEBSRV050230"}) {
        EXPECT_TRUE(resources.contains(QLatin1String(resource))) << resource;
    }
    ExpectOneCompleteBatch(run.Values(QStringLiteral("SHEET")));
}

TEST_F(OrderRoad, ASendKilledHalfWayIsResumedAtTheNextOrderAndReachesTheLabOnce) {
    const int sheets = MakeBook();
    ASSERT_GE(sheets, 4);
    // The lab holds the reply to the picture in the middle; the program is killed while it waits for it.
    const int middle = sheets / 2 + 1;
    StartLab({QJsonObject{{"command", "PD"}, {"nth", middle}, {"action", "delay"}, {"seconds", 60}}});
    const auto held = [this] {
        for (const QJsonValue& entry : Lab->Entries()) {
            if (entry[QLatin1String("command")].toString() == QLatin1String("PD") &&
                entry[QLatin1String("fault")].toString() == QLatin1String("delay")) {
                return true;
            }
        }
        return false;
    };
    const TRoadRun killed = Run({QStringLiteral("order")}, held);
    ASSERT_TRUE(killed.Killed) << killed.Output();
    EXPECT_TRUE(killed.Values(QStringLiteral("COMPLETED")).isEmpty());
    ASSERT_EQ(FilesIn(DataFolder()).size(), 1) << "the unsent batch stays";
    EXPECT_EQ(Holds().Pictures.size(), middle) << "half the pictures reached the lab";

    // The next start: the order command offers the batch first, the customer resumes it, and declines the
    // new checkout that follows.
    const TRoadRun resumed = Run({QStringLiteral("resume")});
    ASSERT_EQ(resumed.ExitCode, 0) << resumed.Output();
    const QStringList dialogs = resumed.Values(QStringLiteral("DIALOG"));
    ASSERT_FALSE(dialogs.isEmpty());
    EXPECT_TRUE(dialogs.first().startsWith(QLatin1String("brv::TQueryResumeSendDlg Yes")) ||
                dialogs.first().startsWith(QLatin1String("TQueryResumeSendDlg Yes")))
        << dialogs.first().toStdString();
    EXPECT_TRUE(dialogs.first().contains(kEnvelope)) << dialogs.first().toStdString();
    const QStringList completed = resumed.Values(QStringLiteral("COMPLETED"));
    ASSERT_EQ(completed.size(), 1) << resumed.Output();
    EXPECT_TRUE(completed.first().contains(kEnvelope)) << completed.first().toStdString();
    EXPECT_TRUE(dialogs.contains(QStringLiteral("TOrderView declined")));
    ExpectOneCompleteBatch(killed.Values(QStringLiteral("SHEET")));
}

TEST_F(OrderRoad, WithoutTheLabTheBookIsExportedOntoARemovableDrive) {
    const int sheets = MakeBook();
    ASSERT_GT(sheets, 0);
    // No lab answers (the settings name a closed port): the chain's prices still serve the bill.
    QTemporaryDir drives;
    const QString drive = QDir(drives.path()).filePath(QStringLiteral("PEDIDO"));
    QDir().mkpath(drive);
    const TRoadRun run = Run({QStringLiteral("export"), drive});
    ASSERT_EQ(run.ExitCode, 0) << run.Output();
    EXPECT_EQ(run.Lines.count(QStringLiteral("EXPORTED")), 1) << run.Output();

    // The drive holds the order's document and a picture for each sheet that it names.
    QFile document(QDir(drive).filePath(QStringLiteral("Album.XML")));
    ASSERT_TRUE(document.open(QIODevice::ReadOnly)) << FilesIn(drive).join(QLatin1Char(' ')).toStdString();
    QXmlStreamReader xml(&document);
    QStringList images;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("ImageID")) {
            images << xml.readElementText();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(images.size(), sheets);
    for (const QString& image : images) {
        EXPECT_GT(QFileInfo(QDir(drive).filePath(image)).size(), 0) << image.toStdString();
    }
    EXPECT_EQ(FilesIn(QDir(drive).filePath(QStringLiteral("Pict"))).size(), sheets);
    // Nothing went to the lab's folders.
    EXPECT_EQ(FilesIn(DataFolder()), QStringList());
}

}  // namespace
}  // namespace brv
