// The road of an order, with the program (Road.cpp) run in a fresh home against the chain and lab peers on
// the loopback: a photo book made through the wizard is ordered online and reaches the lab as one complete
// batch of its sheets; the same order with the program killed in the middle of the send is offered again at
// the next order command and reaches the lab once; without the lab the book is exported onto a removable
// drive. Then every product of the demo catalogue with every cover it offers, side by side: made, saved,
// reopened, ordered at the chain's price plan and received by the lab, and once per family exported. What the
// lab receives is looked at: each sheet's picture against its product and cover, its photo boxes showing
// photos, a calendar's days drawn, the pictures' names; and the bill's texts against the product.
// labels: e2e
#include "ChainPeer.h"
#include "UserEnvironment.h"
#include "ZuvoFixtures.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>
#include <QTransform>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <tuple>
#include <vector>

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

// The chain's price plan: every item that the demo catalogue's codes and bills of materials name, each at a
// price of its own (in cents, for one unit from the first unit on), so that an item priced 0, left out or
// counted twice shows in every sum.
// A book's pages beyond its smallest count cost so much per step of pages: "PAG-FL2020-40" is the 20 pages of
// a square book of 40 beyond its first 20, at 0.55 per two.
const std::map<QString, int> kPlan = [] {
    std::map<QString, int> plan{
    {"FL2020-TD", 2740},  {"FL2020-TB", 1970},   {"FL2020-TA", 2490},
    {"ACOLCHADO", 600},   {"ESTUCHE", 950},      {"FLA4-TD", 3480},     {"FLA4-TB", 2630},
    {"ESTUCHE-A4", 1120},  {"C10X15", 29},        {"C13X18", 41},
    {"C15X20", 58},       {"C20X30", 195},       {"CPAN10", 115},       {"CLIBRE15", 235},
    {"CAL-A4", 1790},     {"CAL-A3", 2360},      {"CAL-MESA", 1245},    {"TAZA", 995},
    {"TAZA-NEGRA", 1185}, {"ESTUCHE-TAZA", 325}, {"PUZZLE-500", 2140},  {"LIENZO-3040", 2990},
    {"BASTIDOR-2", 410},  {"BASTIDOR-4", 730},   {"LIENZO-5070", 4450}, {"MARCO-NEGRO", 1560},
    {"BARNIZ", 545},      {"ALU-4060", 4980},    {"FLMINI", 1290},      {"FOLLETO-TRI", 87},
    {"FOLLETO-DIP", 74},  {"FOLLETO-CUA", 99},   {"FLYER-A5", 17},      {"REVERSO-A5", 6}};
    for (const auto& [item, min, step, max, cents] :
         {std::tuple{"PAG-FL2020", 20, 2, 100, 55}, {"PAG-FLA4", 24, 4, 120, 65}, {"PAG-FLMINI", 20, 2, 40, 40}}) {
        for (int pages = min + step; pages <= max; pages += step) {
            plan[QStringLiteral("%1-%2").arg(QLatin1String(item)).arg(pages)] = (pages - min) / step * cents;
        }
    }
    return plan;
}();

// The item a book's code of more pages than the smallest count adds for them ("FL2020-TD-M-40":
// "PAG-FL2020-40"); empty for any other code.
QString PagesItem(const QString& ACode) {
    const QString item = QStringLiteral("PAG-%1-%2").arg(ACode.section(QLatin1Char('-'), 0, 0),
                                                        ACode.section(QLatin1Char('-'), -1));
    return kPlan.count(item) != 0 ? item : QString();
}
// The shipping price of the plan, in cents.
constexpr int kShipping = 450;

// The customer's account at the chain and the answers of the checkout's services.
QJsonObject ChainPlan() {
    const QJsonObject customer{{"Number", "C-1"},
                               {"EmailAddress", "ana@example.com"},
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
    QJsonObject prices;
    for (const auto& [item, cents] : kPlan) {
        // One tier from the first unit on: the amount in ten-thousandths for one unit.
        prices[item] = QJsonArray{QJsonArray{1, cents * 100, 1}};
    }
    return QJsonObject{
        {"xml", QJsonObject{{"WEBSRV250230",
                             "<Dealer><PriceCurrency>EUR</PriceCurrency><TaxType>21</TaxType>"
                             "<TaxDescription>IVA</TaxDescription>"
                             "<TaxIncludedFlag>true</TaxIncludedFlag></Dealer>"}}},
        {"packets", QJsonObject{{"WEBSRV050280", country}}},
        {"dealers", QJsonArray{}},
        {"prices", prices},
        {"checkout",
         QJsonObject{{"accounts", QJsonArray{QJsonObject{{"username", "ana@example.com"},
                                                         {"password", "clave-ana"},
                                                         {"session", "S-ANA"},
                                                         {"customer", customer}}}},
                     {"shipping", QJsonArray{QJsonObject{{"method", 0},
                                                         {"Code", "ENV-28"},
                                                         {"Description", "Envío a domicilio"},
                                                         {"Price", QString::number(kShipping / 100.0)},
                                                         {"ShippingMethod", 3},
                                                         {"ShippingMethodDescription", "Mensajero"}}}}}}};
}

QStringList FilesIn(const QString& AFolder) {
    return QDir(AFolder).entryList(QDir::Files, QDir::Name);
}

// The drive holds the order's document and a picture for each sheet that it names: the number of pictures
// it names, each of which must be there.
int ExportedImages(const QString& ADrive) {
    QFile document(QDir(ADrive).filePath(QStringLiteral("Album.XML")));
    if (!document.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no order document: " << FilesIn(ADrive).join(QLatin1Char(' ')).toStdString();
        return 0;
    }
    QXmlStreamReader xml(&document);
    QStringList images;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("ImageID")) {
            images << xml.readElementText();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    for (const QString& image : images) {
        EXPECT_GT(QFileInfo(QDir(ADrive).filePath(image)).size(), 0) << image.toStdString();
    }
    return static_cast<int>(images.size());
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
                        QStringLiteral("--first-batch-number"), QStringLiteral("4711"),
                        QStringLiteral("--keep-pictures"), Kept.path()});
        SetServices(Chain.URL(QString()), Lab->Port());
    }

    // Runs one road to its end, or kills the program as soon as AKillWhen holds.
    TRoadRun Run(const QStringList& AArguments, const std::function<bool()>& AKillWhen = {}) {
        return RunWatched(
            AArguments, [&AKillWhen](const TRoadRun&) { return AKillWhen && AKillWhen(); }, 100);
    }
    // The same, AKillWhen asked with what the program has said so far at least every APollMs milliseconds;
    // with ATerminate the program is sent SIGTERM instead and killed only when it has not ended 10 s later
    // (the run then counts as not ended: its exit code stays -1).
    TRoadRun RunWatched(const QStringList& AArguments, const std::function<bool(const TRoadRun&)>& AKillWhen,
                        int APollMs, bool ATerminate = false) {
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
            program.waitForReadyRead(APollMs);
            read();
            if (AKillWhen(run)) {
                if (ATerminate) {
                    program.terminate();
                    if (program.waitForFinished(10000)) {
                        read();
                        run.Killed = true;
                        run.ExitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
                        return run;
                    }
                }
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

    // The batch ended at the lab with a picture for each sheet, named by its pages (for books and calendars,
    // ALabelled), each received with the same bytes every time it came; nothing of the order stays in the
    // program's folders.
    void ExpectOneCompleteBatch(const QStringList& ASheets, bool ALabelled = true) {
        const TLabHolds holds = Holds();
        ASSERT_EQ(holds.Numbers, QSet<QString>{QStringLiteral("004711")}) << "one batch";
        EXPECT_EQ(holds.Events().mid(holds.Events().size() - 2),
                  (QStringList{QStringLiteral("PHASE01"), QStringLiteral("PHASE02")}));
        if (ALabelled) {
            EXPECT_EQ(holds.FrameLabels(), ASheets) << "a picture for each sheet";
        } else {
            EXPECT_EQ(holds.FrameNames().size(), ASheets.size()) << "a picture for each sheet";
        }
        for (const QString& name : holds.FrameNames()) {
            EXPECT_EQ(holds.Pictures.value(name).size(), 1)
                << name.toStdString() << ": received, always the same bytes";
        }
        EXPECT_EQ(holds.Pictures.size(), ASheets.size()) << "no other picture";
        EXPECT_EQ(FilesIn(DataFolder()), QStringList());
        EXPECT_EQ(FilesIn(PictureFolder()), QStringList());
    }

    // The saved project exported for a shop onto a removable drive: the drive holds the order's document and
    // a picture for each of its ASheets sheets.
    void ExpectExported(int ASheets) {
        QTemporaryDir drives;
        const QString drive = QDir(drives.path()).filePath(QStringLiteral("PEDIDO"));
        QDir().mkpath(drive);
        const TRoadRun run = Run({QStringLiteral("export"), drive});
        ASSERT_EQ(run.ExitCode, 0) << run.Output();
        EXPECT_EQ(run.Lines.count(QStringLiteral("EXPORTED")), 1) << run.Output();
        EXPECT_EQ(ExportedImages(drive), ASheets);
        EXPECT_EQ(FilesIn(QDir(drive).filePath(QStringLiteral("Pict"))).size(), ASheets);
    }

    QString DataFolder() const { return QDir(Home.UserDataFolder()).filePath(QStringLiteral("DB/Data")); }
    QString PictureFolder() const { return QDir(Home.UserDataFolder()).filePath(QStringLiteral("DB/Pict")); }

    TUserEnvironment Home;
    TChainPeer Chain{ChainPlan(), nullptr, 900};
    std::unique_ptr<TLabPeer> Lab;
    // Where the lab keeps the pictures it receives.
    QTemporaryDir Kept;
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
    ExpectExported(sheets);
    // Nothing went to the lab's folders.
    EXPECT_EQ(FilesIn(DataFolder()), QStringList());
}

// ---------------------------------------------------------------------------------------------------------
// One road for every product of the demo catalogue and every cover it offers

// A product as the customer makes and orders it, with what the catalogue says it costs and measures.
struct TProductRoad {
    const char* Name;
    int Family;  // the family's node of the wizard's catalogue
    int Node;    // the product's node
    int Cover;   // 0: a product without covers
    int Style;   // 0: the wizard's empty project filled by hand
    int Photos;
    bool Panoramic;  // panoramic photos
    // The items of the retail code the choices select: its own item, then the items of the bill-of-materials
    // rows that match it.
    std::vector<const char*> Items;
    int FrameQuantity;  // the product's least quantity, which the product frame prices
    int Quantity;       // the quantity the order carries
    // An inner sheet's picture in pixels without the bleed (a folded product's: one panel's; 0: its width
    // follows the photos), the resolution and the bleed in tenths of a millimetre.
    int Width, Height, PixelsPerInch, Bleed;
    bool HasCover;   // the first sheet is the book's cover and has a size of its own
    bool PhotoStep;  // the wizard asks for the photos
    bool Export;     // the road of its family that also exports the project for a shop
    int Sheets;      // the sheets the project has (0: they follow the style and the photos)
    // A folded product's sheet: the panels across and down (0: not folded).
    int FoldColumns, FoldRows;
    // The product's size as the customer sees it, in millimetres: width x height as it stands (a book's
    // page, a leaflet's panel), a print's width x length (0: none).
    int ShownWidth, ShownHeight;
    // The paper size of the prints, chosen on the product frame and given to every print in the window (0:
    // the product's), and the surcharge of a print longer than the product's: its price times 2 to the
    // power of the whole part of the lengths' ratio plus one, when the ratio is above 1.15 (else 1).
    int PaperSize, Surcharge;
};

std::ostream& operator<<(std::ostream& AStream, const TProductRoad& ARoad) {
    return AStream << ARoad.Name;
}

// Families of the wizard's catalogue.
constexpr int kBooks = 2742, kPrints = 2771, kPrinting = 2805, kGifts = 2954, kCalendars = 3171, kWall = 7866;

// clang-format off
const TProductRoad kProductRoads[] = {
    // name                     family      node cover style photos pano  items                       frame-q q  width height ppi bleed cover photo-step export sheets fold  shown     paper surcharge
    {"SquareBookHardCover",     kBooks,     2744, 1,  1, 24, false, {"FL2020-TD"},              1,  1,  4724, 2362, 300, 30,  true,  true,  false, 0,  0, 0, 200, 200, 0, 1},
    {"SquareBookSoftCover",     kBooks,     2744, 2,  1, 24, false, {"FL2020-TB"},              1,  1,  4724, 2362, 300, 30,  true,  true,  false, 0,  0, 0, 200, 200, 0, 1},
    {"SquareBookPaddedCover",   kBooks,     2747, 3,  1, 24, false, {"FL2020-TA", "ACOLCHADO"}, 1,  1,  4724, 2362, 300, 30,  true,  true,  true,  0,  0, 0, 200, 200, 0, 1},
    {"SquareBookPaddedModerno", kBooks,     2747, 3,  2, 41, false, {"FL2020-TA", "ACOLCHADO"}, 1,  1,  4724, 2362, 300, 30,  true,  true,  false, 0,  0, 0, 200, 200, 0, 1},
    {"A4BookHardCover",         kBooks,     2745, 1,  4, 24, false, {"FLA4-TD"},                1,  1,  7016, 2480, 300, 30,  true,  true,  false, 0,  0, 0, 297, 210, 0, 1},
    {"A4BookSoftCover",         kBooks,     2745, 2,  4, 24, false, {"FLA4-TB"},                1,  1,  7016, 2480, 300, 30,  true,  true,  false, 0,  0, 0, 297, 210, 0, 1},
    {"MiniBookSoftCover",       kBooks,     2750, 2,  0, 6,  false, {"FLMINI"},                 1,  1,  2362, 1181, 300, 30,  true,  false, false, 0,  0, 0, 100, 100, 0, 1},
    {"Prints",                  kPrints,    2772, 0,  5, 4,  false, {"C10X15"},                 1,  4,  1795, 1205, 300, 20,  false, true,  true,  4,  0, 0, 102, 152, 0, 1},
    {"Prints13x18",             kPrints,    2772, 0,  5, 4,  false, {"C13X18"},                 1,  4,  2102, 1500, 300, 20,  false, true,  false, 4,  0, 0, 127, 178, 4, 4},
    {"PanoramicPrints",         kPrints,    2773, 0,  5, 3,  true,  {"CPAN10"},                 1,  3,  0,    1205, 300, 20,  false, true,  false, 3,  0, 0, 0,   0,   0, 1},
    {"WallCalendar",            kCalendars, 3172, 0,  3, 13, false, {"CAL-A4"},                 1,  1,  2480, 3508, 300, 30,  false, true,  true,  13, 0, 0, 210, 297, 0, 1},
    {"DeskCalendar",            kCalendars, 3173, 0,  3, 13, false, {"CAL-MESA"},               1,  1,  2480, 1181, 300, 30,  false, true,  false, 13, 0, 0, 210, 100, 0, 1},
    {"Mug",                     kGifts,     2955, 0,  0, 2,  false, {"TAZA"},                   1,  1,  2362, 1004, 300, 20,  false, false, true,  1,  0, 0, 200, 85,  0, 1},
    {"Puzzle",                  kGifts,     2956, 0,  0, 2,  false, {"PUZZLE-500"},             1,  1,  4724, 3543, 300, 30,  false, false, false, 1,  0, 0, 400, 300, 0, 1},
    {"Canvas",                  kWall,      7867, 0,  0, 2,  false, {"LIENZO-3040", "BASTIDOR-2"}, 1, 1, 4724, 3543, 150, 250, false, false, true,  1,  0, 0, 400, 300, 0, 1},
    {"AluminiumPrint",          kWall,      7868, 0,  0, 2,  false, {"ALU-4060"},               1,  1,  7087, 4724, 300, 30,  false, false, false, 1,  0, 0, 600, 400, 0, 1},
    {"FoldedLeaflet",           kPrinting,  2809, 0,  0, 6,  false, {"FOLLETO-TRI"},            10, 10, 1169, 2482, 300, 29,  false, false, true,  0,  3, 1, 99,  210, 0, 1},
    {"FlyerA5",                 kPrinting,  2810, 0,  0, 4,  false, {"FLYER-A5"},               25, 25, 1748, 2480, 300, 30,  false, false, false, 1,  0, 0, 148, 210, 0, 1},
};
// clang-format on

// The first amount of a text as the program shows it ("30,90 €", "1.234,50 €", "30.90€") or as the batch
// holds it ("30,9"), in cents; -1 without digits.
int Cents(const QString& AText) {
    // The first run of digits and separators; its last point or comma is the decimal one when one or two
    // digits follow it, any other groups thousands.
    const QRegularExpressionMatch run =
        QRegularExpression(QStringLiteral("(-?)(\\d[\\d.,]*\\d|\\d)")).match(AText);
    if (!run.hasMatch()) {
        return -1;
    }
    QString digits = run.captured(2);
    const qsizetype separator =
        std::max(digits.lastIndexOf(QLatin1Char('.')), digits.lastIndexOf(QLatin1Char(',')));
    QString decimals;
    if (separator >= 0 && digits.size() - separator - 1 <= 2) {
        decimals = digits.mid(separator + 1);
        digits.truncate(separator);
    }
    digits.remove(QLatin1Char('.')).remove(QLatin1Char(','));
    const int cents = digits.toInt() * 100 + (decimals + QStringLiteral("00")).left(2).toInt();
    return run.captured(1).isEmpty() ? cents : -cents;
}

// A side of a folded sheet with its bleeds, in pixels: brought to the nearest half millimetre.
int HalfMillimetres(int APixels, int APixelsPerInch) {
    const double halves = std::nearbyint(APixels * 50.8 / APixelsPerInch);
    return static_cast<int>(std::nearbyint(halves * 5 * APixelsPerInch / 254));
}

// The bleed in pixels: tenths of a millimetre at the resolution, to the nearest pixel.
int BleedPixels(int ATenths, int APixelsPerInch) {
    return static_cast<int>(std::lround(ATenths * APixelsPerInch / 254.0));
}

// ---------------------------------------------------------------------------------------------------------
// What the lab's pictures show and what the bill says

// An area of a picture: its commonest colour (its ground) and how many of the pixels looked at stand out
// from it.
struct TInk {
    int Pixels = 0;
    int Inked = 0;
    double Share() const { return Pixels == 0 ? 0 : double(Inked) / Pixels; }
};

// A pixel stands out from the ground when a channel differs by more than JPEG leaves beside an edge.
constexpr int kInkStep = 64;
// A picture is one flat colour when less than this share of it stands out (a page number or a title on it
// is more); a photo box's area shows no photo when less than kBlank does: the photos the roads make are two
// colours of their own, a ground and an ellipse over the middle half, which the middle of a box shows.
constexpr double kFlat = 0.001;
constexpr double kBlank = 0.01;

// Large areas are looked at on a grid of about 250 000 points. APicture is 32-bit RGB.
TInk InkOf(const QImage& APicture, const QRect& AArea) {
    TInk ink;
    const QRect area = AArea.intersected(APicture.rect());
    if (area.isEmpty()) {
        return ink;
    }
    const int step = std::max(1, static_cast<int>(std::sqrt(double(area.width()) * area.height() / 250000)));
    std::vector<QRgb> samples;
    std::vector<int> counts(1 << 15);
    const auto bin = [](QRgb c) { return (qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | qBlue(c) >> 3; };
    for (int y = area.top(); y <= area.bottom(); y += step) {
        const auto* line = reinterpret_cast<const QRgb*>(APicture.constScanLine(y));
        for (int x = area.left(); x <= area.right(); x += step) {
            samples.push_back(line[x]);
            ++counts[bin(line[x])];
        }
    }
    const int commonest = static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    long sum[3] = {0, 0, 0};
    for (const QRgb c : samples) {
        if (bin(c) == commonest) {
            sum[0] += qRed(c);
            sum[1] += qGreen(c);
            sum[2] += qBlue(c);
        }
    }
    const int n = counts[commonest];
    const int ground[3] = {int(sum[0] / n), int(sum[1] / n), int(sum[2] / n)};
    for (const QRgb c : samples) {
        ink.Inked += std::abs(qRed(c) - ground[0]) > kInkStep || std::abs(qGreen(c) - ground[1]) > kInkStep ||
                             std::abs(qBlue(c) - ground[2]) > kInkStep
                         ? 1
                         : 0;
    }
    ink.Pixels = static_cast<int>(samples.size());
    return ink;
}

// A rectangle "l t r b" of the road program's lines (from the field AFirst on).
QRect RectOf(const QStringList& AFields, int AFirst) {
    return QRect(QPoint(AFields.value(AFirst).toInt(), AFields.value(AFirst + 1).toInt()),
                 QPoint(AFields.value(AFirst + 2).toInt() - 1, AFields.value(AFirst + 3).toInt() - 1));
}

// A rectangle of a sheet's picture before its rotation (AUnturned the picture's size then), in the picture
// the lab receives: turned by the sheet's rotation, clockwise as the picture shows.
QRect Turned(const QRect& ARect, const QSize& AUnturned, int ARotation) {
    QTransform turn;
    turn.rotate(ARotation);
    const QRectF whole = turn.mapRect(QRectF(QPointF(0, 0), QSizeF(AUnturned)));
    return turn.mapRect(QRectF(ARect)).translated(-whole.topLeft()).toAlignedRect();
}

// The middle of a box, without the fifth on each side where a frame or a mask's edge may lie.
QRect Middle(const QRect& ARect) {
    return ARect.adjusted(ARect.width() / 5, ARect.height() / 5, -ARect.width() / 5, -ARect.height() / 5);
}

// The pages of the calendars in the catalogue's names: the cover, then the months.
const QStringList kCalendarPages{"Portada", "Enero",     "Febrero",  "Marzo",  "Abril",
                                 "Mayo",    "Junio",     "Julio",    "Agosto", "Septiembre",
                                 "Octubre", "Noviembre", "Diciembre"};
// The catalogue's name of a book's cover pages.
const QString kBookCover = QStringLiteral("Tapas");
// The year and first month of the calendars the road program makes.
constexpr int kCalendarYear = 2027;

// The catalogue's paper surfaces: a surface names its material, which may be the product's own ("Lienzo
// mate" of a canvas), and is not counted as naming the product again.
const QStringList kSurfaces{"Fotográfico brillo", "Fotográfico mate", "Estucado seda", "Lienzo mate"};

// A text of the bill as the customer reads it: each thing named once (no word said twice, a word being
// letters of three or more, or letters with digits, as "A5"), no count of 0 pages, and every size given the
// product's as he sees it (AWidth x AHeight millimetres, shown as centimetres with a decimal comma).
void ExpectShownText(const QString& AText, int AWidth, int AHeight) {
    QString words = AText;
    for (const QString& surface : kSurfaces) {
        words.remove(surface);
    }
    QStringList said;
    QStringList twice;
    QRegularExpressionMatchIterator word =
        QRegularExpression(QStringLiteral("[\\p{L}\\p{N}]+")).globalMatch(words);
    while (word.hasNext()) {
        const QString w = word.next().captured().toLower();
        const bool letters = w.contains(QRegularExpression(QStringLiteral("\\p{L}")));
        const bool digits = w.contains(QRegularExpression(QStringLiteral("\\p{N}")));
        if (!letters || (w.size() < 3 && !digits)) {
            continue;
        }
        if (said.contains(w)) {
            twice << w;
        }
        said << w;
    }
    EXPECT_TRUE(twice.isEmpty()) << "\"" << AText.toStdString()
                                 << "\" says twice: " << twice.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(AText.contains(QRegularExpression(QStringLiteral("(^|\\D)0 p[aá]g\\."))))
        << "\"" << AText.toStdString() << "\" counts 0 pages";
    QRegularExpressionMatchIterator size =
        QRegularExpression(QStringLiteral("(\\d+(?:,\\d+)?) x (\\d+(?:,\\d+)?) cm")).globalMatch(AText);
    while (size.hasNext()) {
        const QRegularExpressionMatch shown = size.next();
        const auto millimetres = [&](int AGroup) {
            QString centimetres = shown.captured(AGroup);
            return std::lround(centimetres.replace(QLatin1Char(','), QLatin1Char('.')).toDouble() * 10);
        };
        EXPECT_EQ(QStringLiteral("%1 x %2 mm").arg(millimetres(1)).arg(millimetres(2)).toStdString(),
                  QStringLiteral("%1 x %2 mm").arg(AWidth).arg(AHeight).toStdString())
            << "\"" << AText.toStdString() << "\": a size other than the product's as the customer sees it";
    }
}

class ProductRoad : public OrderRoad, public ::testing::WithParamInterface<TProductRoad> {
protected:
    // Every BD of the lab, in order.
    QJsonArray Descriptions() const {
        QJsonArray batches;
        for (const QJsonValue& entry : Lab->Entries()) {
            if (entry[QLatin1String("command")].toString() == QLatin1String("BD")) {
                batches.append(entry[QLatin1String("batch")]);
            }
        }
        return batches;
    }
    // The size of each picture the lab received, by its name.
    QMap<QString, QSize> PictureSizes() const {
        QMap<QString, QSize> sizes;
        for (const QJsonValue& entry : Lab->Entries()) {
            if (entry[QLatin1String("command")].toString() == QLatin1String("PD")) {
                const QJsonArray size = entry[QLatin1String("image_size")].toArray();
                sizes[entry[QLatin1String("keys")][QLatin1String("id")].toString()] =
                    QSize(size.at(0).toInt(), size.at(1).toInt());
            }
        }
        return sizes;
    }

    // The picture the lab kept under that name, as 32-bit RGB (null when it kept none).
    QImage KeptPicture(const QString& AName) const {
        for (const QJsonValue& entry : Lab->Entries()) {
            if (entry[QLatin1String("command")].toString() == QLatin1String("PD") &&
                entry[QLatin1String("keys")][QLatin1String("id")].toString() == AName) {
                // A sheet's picture may be larger than what a picture is allowed by default.
                QImageReader::setAllocationLimit(0);
                return QImage(entry[QLatin1String("kept")].toString()).convertToFormat(QImage::Format_RGB32);
            }
        }
        return QImage();
    }

    // The sheets' pictures as the lab received them (ANames in the order of the sheets; AOrdered the road of
    // the order, which gave each sheet's size, photo boxes and day cells): none is blank, that is one flat
    // colour or with a photo box whose area is, and every day cell of a calendar's month has its number
    // drawn in a colour of its own. The days each sheet's cells hold, by sheet.
    std::map<int, std::vector<int>> ExpectPicturesShown(const QStringList& ANames,
                                                        const TRoadRun& AOrdered) const {
        const QStringList sheetSizes = AOrdered.Values(QStringLiteral("SHEETSIZE"));
        std::map<int, std::vector<QStringList>> boxes;
        std::map<int, std::vector<QStringList>> cells;
        for (const QString& line : AOrdered.Values(QStringLiteral("PHOTOBOX"))) {
            boxes[line.section(QLatin1Char(' '), 0, 0).toInt()].push_back(line.split(QLatin1Char(' ')));
        }
        for (const QString& line : AOrdered.Values(QStringLiteral("DAYCELL"))) {
            cells[line.section(QLatin1Char(' '), 0, 0).toInt()].push_back(line.split(QLatin1Char(' ')));
        }
        std::map<int, std::vector<int>> days;
        QStringList blank;
        QStringList unphotographed;
        QStringList unnumbered;
        for (int i = 0; i < ANames.size(); ++i) {
            const QImage picture = KeptPicture(ANames[i]);
            if (picture.isNull()) {
                ADD_FAILURE() << "the lab keeps no picture " << ANames[i].toStdString();
                continue;
            }
            const QStringList sheet = sheetSizes.value(i).split(QLatin1Char(' '));
            const QSize unturned(sheet.value(0).toInt(), sheet.value(1).toInt());
            const int rotation = sheet.value(2).toInt();
            if (InkOf(picture, picture.rect()).Share() < kFlat) {
                blank << QString::number(i);
            }
            for (const QStringList& box : boxes[i]) {
                if (InkOf(picture, Turned(Middle(RectOf(box, 2)), unturned, rotation)).Share() < kBlank) {
                    unphotographed
                        << QStringLiteral("sheet %1 at %2").arg(i).arg(box.mid(2).join(QLatin1Char(' ')));
                }
            }
            for (const QStringList& cell : cells[i]) {
                for (const QString& day : cell.value(1).split(QLatin1Char('+'))) {
                    days[i].push_back(day.toInt());
                }
                // A number is a few hundred pixels of its place; without one the place is the cell's ground
                // alone (a cell of no size has no room for one).
                const QRect area = RectOf(cell, 2);
                const TInk number =
                    area.isEmpty() ? TInk() : InkOf(picture, Turned(area, unturned, rotation));
                if (number.Inked < 10 || number.Share() < 0.002) {
                    unnumbered << QStringLiteral("%1 of sheet %2").arg(cell.value(1)).arg(i);
                }
            }
        }
        EXPECT_TRUE(blank.isEmpty()) << "sheets whose picture is one flat colour: "
                                     << blank.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(unphotographed.isEmpty()) << "photo boxes whose area is one flat colour: "
                                              << unphotographed.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(unnumbered.isEmpty())
            << "days drawn without their number: " << unnumbered.join(QStringLiteral(", ")).toStdString();
        return days;
    }
};

TEST_P(ProductRoad, MadeOrderedAtThePlansPriceAndReceivedByTheLab) {
    const TProductRoad& road = GetParam();
    // The plan's arithmetic: the price of one unit is the sum of its items' prices (with a long print's
    // surcharge).
    int unit = 0;
    for (const char* item : road.Items) {
        ASSERT_EQ(kPlan.count(QLatin1String(item)), 1u) << item;
        unit += kPlan.at(QLatin1String(item));
    }
    unit *= road.Surcharge;
    int work = unit * road.Quantity;
    int total = work + kShipping;

    // Made through the wizard and saved.
    QStringList make{QStringLiteral("make"),      QString::number(road.Family), QString::number(road.Node),
                     QString::number(road.Cover), QString::number(road.Style),  QString::number(road.Photos)};
    if (road.Panoramic) {
        make << QStringLiteral("pano");
    }
    if (road.PaperSize != 0) {
        make << QStringLiteral("paper%1").arg(road.PaperSize);
    }
    const TRoadRun made = Run({make.join(QLatin1Char(':'))});
    ASSERT_EQ(made.ExitCode, 0) << made.Output();
    const QString walked = made.Values(QStringLiteral("WALKED")).value(0);
    EXPECT_EQ(walked.contains(QLatin1String("OpenMedia")), road.PhotoStep) << walked.toStdString();
    EXPECT_EQ(Cents(made.Values(QStringLiteral("FRAMEPRICE")).value(0)), unit * road.FrameQuantity)
        << "the product frame's price: " << made.Output();
    const QStringList madeBoxes = made.Values(QStringLiteral("BOXES")).value(0).split(QLatin1Char(' '));
    ASSERT_EQ(madeBoxes.size(), 2) << made.Output();
    if (road.PhotoStep) {
        // The photos of the photo step, and those put on the cover page into the cover's boxes.
        const int coverPhotos = made.Values(QStringLiteral("COVERPHOTOS")).value(0).toInt();
        EXPECT_EQ(madeBoxes[0].toInt(), std::min(road.Photos + coverPhotos, madeBoxes[1].toInt()))
            << "every photo placed";
    }
    // Filled by the wizard or by the customer, every photo box holds a photo, the cover's too.
    QStringList emptyBoxes;
    for (const QString& box : made.Values(QStringLiteral("PHOTOBOX"))) {
        if (box.section(QLatin1Char(' '), 1, 1) != QLatin1String("1")) {
            emptyBoxes << QStringLiteral("sheet ") + box;
        }
    }
    EXPECT_TRUE(emptyBoxes.isEmpty()) << "photo boxes left empty (sheet, filled, rectangle): "
                                      << emptyBoxes.join(QStringLiteral(", ")).toStdString();
    const int sheets = made.Values(QStringLiteral("SHEETS")).value(0).toInt();
    ASSERT_GT(sheets, 0);
    if (road.Sheets != 0) {
        EXPECT_EQ(sheets, road.Sheets);
    }
    const int pictured = made.Values(QStringLiteral("PICTURED")).value(0).toInt();
    if (road.PhotoStep) {
        EXPECT_GT(pictured, 0) << made.Output();
    } else {
        EXPECT_EQ(pictured, sheets) << "a photo on every sheet: " << made.Output();
    }

    // Opened again and ordered online.
    StartLab({});
    const TRoadRun ordered = Run({QStringLiteral("order")});
    ASSERT_EQ(ordered.ExitCode, 0) << ordered.Output();
    EXPECT_EQ(ordered.Values(QStringLiteral("SHEETS")).value(0).toInt(), sheets) << "the project reopened";
    EXPECT_EQ(ordered.Values(QStringLiteral("BOXES")).value(0), madeBoxes.join(QLatin1Char(' ')));
    EXPECT_EQ(ordered.Values(QStringLiteral("PICTURED")).value(0).toInt(), pictured);
    // A book of more pages than its smallest count pays them.
    const QString pages = PagesItem(ordered.Values(QStringLiteral("WORK")).value(0).section(QLatin1Char(' '), 1, 1));
    if (!pages.isEmpty()) {
        work += kPlan.at(pages) * road.Quantity;
        total = work + kShipping;
    }
    EXPECT_EQ(Cents(ordered.Values(QStringLiteral("OPTIONSPRICE")).value(0)), work)
        << "the options page's price: " << ordered.Output();

    // The bill: the product's line, the breakdown of its items in indented details when it has a bill of
    // materials, the delivery; every line described; the total the sum of the lines that are not details.
    const QStringList bill = ordered.Values(QStringLiteral("BILL"));
    ASSERT_GE(bill.size(), 3) << ordered.Output();
    std::vector<int> details;
    if (road.Items.size() > 1 || !pages.isEmpty()) {
        for (const char* item : road.Items) {
            details.push_back(kPlan.at(QLatin1String(item)) * road.Quantity);
        }
        if (!pages.isEmpty()) {
            details.push_back(kPlan.at(pages) * road.Quantity);
        }
    }
    std::vector<int> lines;
    std::vector<int> detailed;
    for (int i = 0; i + 1 < bill.size(); ++i) {
        const QStringList cells = bill[i].split(QStringLiteral(" | "));
        ASSERT_EQ(cells.size(), 3) << bill[i].toStdString();
        EXPECT_FALSE(cells[0].trimmed().isEmpty()) << "a line without description: " << bill[i].toStdString();
        EXPECT_FALSE(cells[0].contains(QRegularExpression(QStringLiteral("%\\d"))))
            << "a description with a placeholder: " << bill[i].toStdString();
        ExpectShownText(cells[0].trimmed(), road.ShownWidth, road.ShownHeight);
        if (!cells[2].isEmpty()) {
            (cells[0].startsWith(QLatin1Char('\t')) ? detailed : lines).push_back(Cents(cells[2]));
        }
    }
    const std::string shown = bill.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines, (std::vector<int>{work, kShipping})) << shown;
    EXPECT_EQ(detailed, details) << shown;
    EXPECT_EQ(Cents(bill.last()), total) << "the total: " << shown;
    EXPECT_TRUE(bill.first().contains(QStringLiteral(" | %1 | ").arg(road.Quantity)))
        << bill.first().toStdString();

    // The order's works carry the same prices.
    const QStringList works = ordered.Values(QStringLiteral("WORK"));
    ASSERT_FALSE(works.isEmpty());
    int worksTotal = 0;
    bool shipped = false;
    for (const QString& line : works) {
        const QStringList parts = line.split(QLatin1Char(' '));
        const int price = static_cast<int>(std::lround(parts.last().toDouble() * 100));
        worksTotal += price;
        shipped = shipped || (parts.first().contains(QLatin1String("Shipping")) && price == kShipping);
    }
    EXPECT_EQ(std::lround(works.first().split(QLatin1Char(' ')).last().toDouble() * 100), work)
        << works.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(shipped) << works.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(worksTotal, total) << works.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(std::lround(ordered.Values(QStringLiteral("ORDERPRICE")).value(0).toDouble() * 100), total);

    // At the lab: one complete batch of every sheet's picture, named without folders, at the sheet's size
    // and, inside a book, at the product's.
    const QStringList labels = ordered.Values(QStringLiteral("SHEET"));
    ASSERT_EQ(labels.size(), sheets);
    // The lab names the pictures of the works it takes as books (books, calendars, leaflets and flyers) by
    // their pages.
    ExpectOneCompleteBatch(labels,
                           road.Family == kBooks || road.Family == kCalendars || road.Family == kPrinting);
    const TLabHolds holds = Holds();
    for (const QJsonValue& batch : Descriptions()) {
        for (const QJsonValue& frame : batch[QLatin1String("rolls")][0][QLatin1String("frames")].toArray()) {
            const QString name = frame[QLatin1String("description")][QLatin1String("48")].toString();
            EXPECT_FALSE(name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
                << "a picture named with its folder: " << name.toStdString();
        }
    }
    const QMap<QString, QSize> sizes = PictureSizes();
    const QStringList names = holds.FrameNames();
    const QStringList sheetSizes = ordered.Values(QStringLiteral("SHEETSIZE"));
    ASSERT_EQ(names.size(), sheets);
    ASSERT_EQ(sheetSizes.size(), sheets);
    const int bleed = BleedPixels(road.Bleed, road.PixelsPerInch);
    for (int i = 0; i < sheets; ++i) {
        const QSize size = sizes.value(names[i]);
        const QStringList sheet = sheetSizes[i].split(QLatin1Char(' '));
        const bool turned = sheet.value(2).toInt() % 180 != 0;
        const QSize ofSheet(sheet.value(0).toInt(), sheet.value(1).toInt());
        EXPECT_EQ(size, turned ? ofSheet.transposed() : ofSheet)
            << "sheet " << i << " " << names[i].toStdString();
        if (road.HasCover && i == 0) {
            continue;
        }
        QSize pixels(road.Width + 2 * bleed, road.Height + 2 * bleed);
        if (road.FoldColumns != 0) {
            // A folded sheet is its panels across and down, a narrower panel giving its width to the others.
            pixels = QSize(HalfMillimetres(road.Width * road.FoldColumns + 2 * bleed, road.PixelsPerInch),
                           HalfMillimetres(road.Height * road.FoldRows + 2 * bleed, road.PixelsPerInch));
        }
        const bool fits =
            (road.Width == 0 || size.width() == pixels.width()) && size.height() == pixels.height();
        const bool fitsTurned =
            (road.Width == 0 || size.height() == pixels.width()) && size.width() == pixels.height();
        EXPECT_TRUE(fits || (road.Width != 0 && fitsTurned))
            << "sheet " << i << " is " << size.width() << " x " << size.height() << ", the product "
            << pixels.width() << " x " << pixels.height();
    }
    // The pictures are named as the catalogue names the pages: a calendar's by its months after its cover, a
    // book's cover as the cover.
    if (road.Family == kCalendars) {
        EXPECT_EQ(holds.FrameLabels(), kCalendarPages);
    }
    if (road.HasCover) {
        EXPECT_EQ(holds.FrameLabels().value(0), kBookCover);
        // The cover wraps the book: without its bleeds it is at least as wide and as high as a spread.
        const QStringList cover = sheetSizes[0].split(QLatin1Char(' '));
        const QSize picture = sizes.value(names[0]);
        const QSize unturned = cover.value(2).toInt() % 180 != 0 ? picture.transposed() : picture;
        const QSize trimmed(unturned.width() - cover.value(3).toInt() - cover.value(5).toInt(),
                            unturned.height() - cover.value(4).toInt() - cover.value(6).toInt());
        EXPECT_TRUE(trimmed.width() >= road.Width && trimmed.height() >= road.Height)
            << "the cover is " << trimmed.width() << " x " << trimmed.height()
            << " without its bleeds, a spread " << road.Width << " x " << road.Height;
    }
    const std::map<int, std::vector<int>> days = ExpectPicturesShown(names, ordered);
    if (road.Family == kCalendars) {
        // Every month sheet holds the days of its month once, the cover none.
        for (int month = 0; month <= 12; ++month) {
            std::vector<int> expected;
            for (int day = 1; month > 0 && day <= QDate(kCalendarYear, month, 1).daysInMonth(); ++day) {
                expected.push_back(day);
            }
            std::vector<int> held = days.count(month) != 0 ? days.at(month) : std::vector<int>{};
            std::sort(held.begin(), held.end());
            EXPECT_EQ(held, expected) << "the days of sheet " << month;
        }
    }

    // The roll and its product work at the plan's prices.
    const QJsonObject roll = holds.Last[QLatin1String("rolls")][0].toObject();
    EXPECT_EQ(Cents(roll[QLatin1String("description")][QLatin1String("54")].toString()), total);
    EXPECT_EQ(Cents(roll[QLatin1String("works")][0][QLatin1String("54")].toString()), work);

    // The envelope number the chain handed out reached the lab and was never given back.
    const QStringList completed = ordered.Values(QStringLiteral("COMPLETED"));
    ASSERT_EQ(completed.size(), 1) << ordered.Output();
    EXPECT_TRUE(completed.first().contains(kEnvelope)) << completed.first().toStdString();
    EXPECT_EQ(roll[QLatin1String("description")][QLatin1String("18")].toString(), kEnvelope);
    int handedOut = 0;
    for (const QJsonValue& request : Chain.Requests(QStringLiteral("index.php"))) {
        const QString resource = request[QLatin1String("resource")].toString();
        handedOut += resource == QLatin1String("WEBSRV050230") ? 1 : 0;
        if (resource == QLatin1String("WEBSRV050235")) {
            for (const QJsonValue& field : request[QLatin1String("form")].toArray()) {
                EXPECT_NE(field[1].toString(), kEnvelope) << "the envelope number was handed back";
            }
        }
    }
    EXPECT_EQ(handedOut, 1) << "one envelope number for one order";

    if (!road.Export) {
        return;
    }
    // Without the lab, exported for a shop onto a removable drive.
    Lab.reset();
    SetServices(Chain.URL(QString()), ClosedPort());
    ExpectExported(sheets);
}

INSTANTIATE_TEST_SUITE_P(DemoCatalogue, ProductRoad, ::testing::ValuesIn(kProductRoads),
                         [](const ::testing::TestParamInfo<TProductRoad>& AInfo) {
                             return std::string(AInfo.param.Name);
                         });

// ---------------------------------------------------------------------------------------------------------
// The kill matrix: an order killed at every point of its render and send, then ordered again

// Where the program is killed during an order: a name for the report and what the lab does meanwhile.
struct TKillPoint {
    QString Name;
    QJsonArray Faults;  // the lab's fault plan
    std::function<bool(const TRoadRun&, const TLabHolds&, qint64)>
        When;  // what was said, the lab, ms since the render
};

// The points of a product of ASheets pictures in one group: "render" (a moment of the render), "received"
// (once the lab holds so much), "held" (while the lab holds back its reply to a message) or "said" (once the
// send page says so).
std::vector<TKillPoint> KillPoints(const QString& AGroup, int ASheets, const QString& ADataFolder) {
    std::vector<TKillPoint> points;
    const auto pictures = [](const TLabHolds& AHolds) {
        int count = 0;
        for (const QSet<QString>& copies : AHolds.Pictures) {
            count += copies.size();
        }
        return count;
    };
    if (AGroup == QLatin1String("render")) {
        const QString at = qEnvironmentVariable("BRV_KILL_RENDER_MS");
        for (const int ms :
             at.isEmpty() ? std::vector<int>{0, 300, 800, 1500, 2500, 4000} : std::vector<int>{at.toInt()}) {
            points.push_back({QStringLiteral("render+%1ms").arg(ms),
                              {},
                              [ms](const TRoadRun&, const TLabHolds&, qint64 AMs) { return AMs >= ms; }});
        }
    } else if (AGroup == QLatin1String("received")) {
        points.push_back(
            {QStringLiteral("first-BD-received"), {}, [](const TRoadRun&, const TLabHolds& AHolds, qint64) {
                 return !AHolds.Numbers.isEmpty();
             }});
        for (int k = 1; k <= ASheets; ++k) {
            points.push_back({QStringLiteral("picture-%1-received").arg(k),
                              {},
                              [k, pictures](const TRoadRun&, const TLabHolds& AHolds, qint64) {
                                  return pictures(AHolds) >= k;
                              }});
        }
        // As soon as the record that the lab has the order is written, and as soon as it is gone again.
        const QString sent = QDir(ADataFolder).filePath(QStringLiteral("Enviados"));
        points.push_back(
            {QStringLiteral("record-written"), {}, [sent](const TRoadRun&, const TLabHolds&, qint64) {
                 return !FilesIn(sent).isEmpty();
             }});
        auto seen = std::make_shared<bool>(false);
        points.push_back(
            {QStringLiteral("record-forgotten"), {}, [sent, seen](const TRoadRun&, const TLabHolds&, qint64) {
                 const bool there = !FilesIn(sent).isEmpty();
                 const bool gone = *seen && !there;
                 *seen = *seen || there;
                 return gone;
             }});
        points.push_back(
            {QStringLiteral("final-BD-received"), {}, [](const TRoadRun&, const TLabHolds& AHolds, qint64) {
                 return AHolds.Events().contains(QStringLiteral("PHASE02"));
             }});
    } else if (AGroup == QLatin1String("held")) {
        const auto held = [](const char* ACommand, int ANth) {
            return TKillPoint{
                QStringLiteral("%1-%2-reply-held").arg(QLatin1String(ACommand)).arg(ANth),
                QJsonArray{
                    QJsonObject{{"command", ACommand}, {"nth", ANth}, {"action", "delay"}, {"seconds", 60}}},
                {}};
        };
        points.push_back(held("RI", 1));
        points.push_back(held("BD", 1));
        for (int k = 1; k <= ASheets; ++k) {
            points.push_back(held("PD", k));
        }
        points.push_back(held("BD", 2));
    } else if (AGroup == QLatin1String("said")) {
        for (const int percent : {1, 30, 60, 90, 100}) {
            points.push_back({QStringLiteral("SENDING-%1").arg(percent),
                              {},
                              [percent](const TRoadRun& ARun, const TLabHolds&, qint64) {
                                  const QStringList said = ARun.Values(QStringLiteral("SENDING"));
                                  return !said.isEmpty() && said.last().toInt() >= percent;
                              }});
        }
        points.push_back(
            {QStringLiteral("COMPLETED-shown"), {}, [](const TRoadRun& ARun, const TLabHolds&, qint64) {
                 return !ARun.Values(QStringLiteral("COMPLETED")).isEmpty();
             }});
    }
    return points;
}

// The demo product of that name; nullptr for none.
const TProductRoad* FindRoad(const char* AName) {
    for (const TProductRoad& road : kProductRoads) {
        if (QLatin1String(road.Name) == QLatin1String(AName)) {
            return &road;
        }
    }
    return nullptr;
}

// The road program's "make" road of ARoad.
QString MakeRoad(const TProductRoad& ARoad) {
    QStringList make{QStringLiteral("make"),       QString::number(ARoad.Family),
                     QString::number(ARoad.Node),  QString::number(ARoad.Cover),
                     QString::number(ARoad.Style), QString::number(ARoad.Photos)};
    if (ARoad.Panoramic) {
        make << QStringLiteral("pano");
    }
    return make.join(QLatin1Char(':'));
}

class KillMatrix : public OrderRoad,
                   public ::testing::WithParamInterface<std::tuple<const char*, const char*>> {
protected:
    // Runs the order and kills it once APoint holds (a held reply: once the lab holds it).
    TRoadRun RunKilled(const TKillPoint& APoint) {
        QElapsedTimer render;
        const auto due = [&](const TRoadRun& ARun) {
            if (!render.isValid()) {
                if (!ARun.Lines.contains(QStringLiteral("STEP page OrderRenderView"))) {
                    return false;
                }
                render.start();
            }
            if (!APoint.When) {
                for (const QJsonValue& entry : Lab->Entries()) {
                    if (entry[QLatin1String("fault")].toString() == QLatin1String("delay")) {
                        return true;
                    }
                }
                return false;
            }
            return APoint.When(ARun, Holds(), render.elapsed());
        };
        return RunWatched({QStringLiteral("order")}, due,
                          APoint.Name.startsWith(QLatin1String("re")) ? 2 : 50);
    }

    // The order killed at APoint, then the order command at the next start. What came of it: "resumed",
    // "told-received", "not-ordered", "done-before-kill", or the faults found.
    QString KillAndOrderAgain(const TKillPoint& APoint, int ASheets) {
        for (const QString& name : FilesIn(Kept.path())) {
            QFile::remove(QDir(Kept.path()).filePath(name));
        }
        StartLab(APoint.Faults);
        const TRoadRun killed = RunKilled(APoint);
        const TRoadRun again = Run({QStringLiteral("resume")});
        const TLabHolds holds = Holds();
        QStringList faults;
        if (again.ExitCode != 0) {
            faults << QStringLiteral("the next order failed: ") +
                          again.Values(QStringLiteral("FAILED")).join(QLatin1Char(' '));
        }
        const QStringList dialogs = again.Values(QStringLiteral("DIALOG"));
        const auto dialogWith = [&](const QString& AText) {
            return std::count_if(dialogs.begin(), dialogs.end(),
                                 [&](const QString& ADialog) { return ADialog.contains(AText); });
        };
        // Anything else the customer was asked or told at the next order.
        for (const QString& dialog : dialogs) {
            if (!dialog.contains(QLatin1String("TQueryResumeSendDlg Yes")) &&
                dialog != QLatin1String("TOrderView declined") &&
                !dialog.contains(QLatin1String("TSummaryDlg OK")) &&
                !dialog.contains(QLatin1String("el laboratorio lo ha recibido"))) {
                faults << QStringLiteral("said: ") + dialog;
            }
        }
        QString result;
        if (holds.Numbers.size() > 1) {
            faults << QStringLiteral("batches at the lab: ") +
                          QStringList(holds.Numbers.values()).join(QLatin1Char(' '));
        } else if (holds.Numbers.isEmpty()) {
            result = QStringLiteral("not-ordered");
            if (!holds.Pictures.isEmpty()) {
                faults << QStringLiteral("pictures without a batch");
            }
            if (!killed.Values(QStringLiteral("COMPLETED")).isEmpty() ||
                !again.Values(QStringLiteral("COMPLETED")).isEmpty()) {
                faults << QStringLiteral("completed without a batch at the lab");
            }
        } else {
            const QString envelope =
                holds.Last[QLatin1String("rolls")][0][QLatin1String("description")][QLatin1String("18")]
                    .toString();
            const QStringList events = holds.Events();
            if (events.mid(events.size() - 2) !=
                QStringList{QStringLiteral("PHASE01"), QStringLiteral("PHASE02")}) {
                faults << QStringLiteral("the batch never ended: ") + events.join(QLatin1Char(' '));
            }
            const QStringList names = holds.FrameNames();
            if (names.size() != ASheets) {
                faults << QStringLiteral("%1 frames for %2 sheets").arg(names.size()).arg(ASheets);
            }
            for (const QString& name : names) {
                if (holds.Pictures.value(name).size() != 1) {
                    faults << QStringLiteral("%1 received %2 ways")
                                  .arg(name)
                                  .arg(holds.Pictures.value(name).size());
                }
                QImageReader kept(QDir(Kept.path()).filePath(name));
                if (!kept.canRead() || kept.size().isEmpty()) {
                    faults << QStringLiteral("%1 kept unreadable").arg(name);
                }
            }
            if (holds.Pictures.size() != names.size()) {
                faults << QStringLiteral("%1 pictures for %2 frames")
                              .arg(holds.Pictures.size())
                              .arg(names.size());
            }
            // The customer knows the order: its completion page, or the next start's word.
            // (The completion page forgets the order's record as it writes the number: its showing counts.)
            const bool completedKilled =
                killed.Values(QStringLiteral("COMPLETED")).join(QLatin1Char(' ')).contains(envelope) ||
                killed.Lines.contains(QStringLiteral("STEP page OrderTerminatedView"));
            const bool completedAgain =
                again.Values(QStringLiteral("COMPLETED")).join(QLatin1Char(' ')).contains(envelope);
            const int resumedAgain = dialogWith(QStringLiteral("TQueryResumeSendDlg Yes"));
            const int toldAgain = dialogWith(QStringLiteral("el laboratorio lo ha recibido"));
            if (resumedAgain > 0) {
                result = QStringLiteral("resumed");
                if (!completedAgain || dialogWith(envelope) < 1) {
                    faults << QStringLiteral("resumed without the order's number or its completion");
                }
            } else if (toldAgain > 0) {
                result = QStringLiteral("told-received");
                if (dialogWith(envelope) != 1) {
                    faults << QStringLiteral("told without the order's number");
                }
            } else if (completedKilled) {
                result = QStringLiteral("done-before-kill");
            } else {
                faults
                    << QStringLiteral("the lab has order %1 and the customer was never told").arg(envelope);
            }
            if (completedKilled && toldAgain > 0) {
                // Killed while the completion page showed: told again, which does no harm.
                result += QStringLiteral("(page shown too)");
            }
        }
        if (!FilesIn(DataFolder()).isEmpty() || !FilesIn(PictureFolder()).isEmpty()) {
            faults << QStringLiteral("left behind: ") +
                          (FilesIn(DataFolder()) + FilesIn(PictureFolder())).join(QLatin1Char(' '));
        }
        if (!FilesIn(QDir(DataFolder()).filePath(QStringLiteral("Enviados"))).isEmpty()) {
            faults << QStringLiteral("records never told: ") +
                          FilesIn(QDir(DataFolder()).filePath(QStringLiteral("Enviados")))
                              .join(QLatin1Char(' '));
        }
        // Nothing of a failed point stays for the next one.
        for (const QString& folder :
             {DataFolder(), PictureFolder(), QDir(DataFolder()).filePath(QStringLiteral("Enviados"))}) {
            for (const QString& name : FilesIn(folder)) {
                QFile::remove(QDir(folder).filePath(name));
            }
        }
        Lab.reset();
        for (const QString& name : FilesIn(Kept.path())) {
            QFile::remove(QDir(Kept.path()).filePath(name));
        }
        if (!killed.Killed) {
            result += QStringLiteral("(not killed)");
        }
        if (!qEnvironmentVariableIsEmpty("BRV_KILL_VERBOSE") &&
            (!faults.isEmpty() || qEnvironmentVariable("BRV_KILL_VERBOSE") == QLatin1String("2"))) {
            std::printf("KILLED RUN\n%s\nNEXT RUN\n%s\n", killed.Output().c_str(), again.Output().c_str());
        }
        return faults.isEmpty() ? result
                                : QStringLiteral("FAULT ") + result + QStringLiteral(": ") +
                                      faults.join(QStringLiteral("; "));
    }
};

// Run by scripts/kill-matrix (BRV_KILL_MATRIX=1): too long for every test run.
TEST_P(KillMatrix, NothingLostNothingTwice) {
    if (qEnvironmentVariableIsEmpty("BRV_KILL_MATRIX")) {
        GTEST_SKIP() << "the kill matrix runs with BRV_KILL_MATRIX=1";
    }
    const auto& [product, group] = GetParam();
    const TProductRoad* road = FindRoad(product);
    ASSERT_NE(road, nullptr);
    const TRoadRun made = Run({MakeRoad(*road)});
    ASSERT_EQ(made.ExitCode, 0) << made.Output();
    const int sheets = made.Values(QStringLiteral("SHEETS")).value(0).toInt();
    ASSERT_GT(sheets, 0);
    const QString only = qEnvironmentVariable("BRV_KILL_POINT");
    for (const TKillPoint& point : KillPoints(QLatin1String(group), sheets, DataFolder())) {
        if (!only.isEmpty() && point.Name != only) {
            continue;
        }
        const QString result = KillAndOrderAgain(point, sheets);
        std::printf("MATRIX %s %s %s\n", product, qPrintable(point.Name), qPrintable(result));
        std::fflush(stdout);
        EXPECT_FALSE(result.startsWith(QLatin1String("FAULT")))
            << point.Name.toStdString() << ": " << result.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(DemoCatalogue, KillMatrix,
                         ::testing::Combine(::testing::Values("SquareBookHardCover", "Prints", "DeskCalendar",
                                                              "Mug", "Canvas", "WallCalendar"),
                                            ::testing::Values("render", "received", "held", "said")),
                         [](const ::testing::TestParamInfo<std::tuple<const char*, const char*>>& AInfo) {
                             return std::string(std::get<0>(AInfo.param)) + "_" + std::get<1>(AInfo.param);
                         });

// ---------------------------------------------------------------------------------------------------------
// The wizard's kill matrix: a product killed while the wizard makes it, or once it shows in the window unsaved
// (there also ended by SIGTERM), then the program started again

class WizardKillMatrix : public OrderRoad, public ::testing::WithParamInterface<const char*> {
protected:
    QString TemporaryFolder() const { return QDir(Home.UserDataFolder()).filePath(QStringLiteral("tmp")); }
    // What the "tmp" folder holds but its locks (its own and the render's, which stay for good).
    QStringList LeftInTemporaryFolder() const {
        QStringList left = QDir(TemporaryFolder())
                               .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        left.removeAll(QStringLiteral(".lock"));
        left.removeAll(QStringLiteral("render.lock"));
        return left;
    }

    // AMake made with the program ended (killed, or with ATerminate sent SIGTERM) once AWhen holds of what it
    // said, then started again. What came of it: "offered" (the window had shown the project, which the start
    // offered again and opened), "cleared" (never shown, nothing offered), or the faults found.
    QString EndAndStartAgain(const QString& AMake, const std::function<bool(const TRoadRun&)>& AWhen,
                             bool ATerminate) {
        const TRoadRun ended = RunWatched({AMake + QStringLiteral(":hold")}, AWhen, 50, ATerminate);
        const TRoadRun again = Run({QStringLiteral("recover")});
        QStringList faults;
        if (!ended.Killed) {
            faults << QStringLiteral("the road ended before its point: ") +
                          ended.Values(QStringLiteral("FAILED")).join(QLatin1Char(' '));
        }
        if (ATerminate && ended.ExitCode != 0) {
            faults << QStringLiteral("SIGTERM did not end the program within 10 s");
        }
        if (again.ExitCode != 0) {
            faults << QStringLiteral("the next start failed: ") +
                          again.Values(QStringLiteral("FAILED")).join(QLatin1Char(' '));
        }
        int offered = 0;
        for (const QString& dialog : again.Values(QStringLiteral("DIALOG"))) {
            if (dialog.startsWith(QLatin1String("ShownProjectDlg Yes"))) {
                ++offered;
            } else if (!dialog.startsWith(QLatin1String("TSaveAlbumAsDlg")) &&
                       !dialog.contains(QLatin1String("closed itself"))) {
                faults << QStringLiteral("said: ") + dialog;
            }
        }
        // The window shows the project once the road says its sheets.
        const QStringList sheets = ended.Values(QStringLiteral("SHEETS"));
        QString result;
        if (!sheets.isEmpty()) {
            result = QStringLiteral("offered");
            if (offered != 1) {
                faults << QStringLiteral("lost: the project the window showed was offered %1 times").arg(offered);
            } else if (again.Values(QStringLiteral("SHEETS")).value(0) != sheets.last()) {
                faults << QStringLiteral("offered with %1 sheets of %2")
                              .arg(again.Values(QStringLiteral("SHEETS")).value(0), sheets.last());
            } else if (!again.Lines.contains(QStringLiteral("STEP saved"))) {
                faults << QStringLiteral("the project offered was not saved");
            }
        } else if (offered != 0) {
            // The window took the project after the road's last line, before the kill landed.
            result = QStringLiteral("offered(late)");
            if (again.Values(QStringLiteral("SHEETS")).isEmpty() ||
                !again.Lines.contains(QStringLiteral("STEP saved"))) {
                faults << QStringLiteral("the project offered was not opened and saved");
            }
        } else {
            result = QStringLiteral("cleared");
        }
        const QStringList left = LeftInTemporaryFolder();
        if (!left.isEmpty()) {
            faults << QStringLiteral("left behind: ") + left.join(QLatin1Char(' '));
        }
        // Nothing of a point stays for the next one, which starts with the wizard again.
        for (const QString& name : left) {
            const QString path = QDir(TemporaryFolder()).filePath(name);
            QFileInfo(path).isDir() ? (void)QDir(path).removeRecursively() : (void)QFile::remove(path);
        }
        const QDir projects(Home.Path(QStringLiteral("home/Documents/Mis Proyectos")));
        QFile::remove(projects.filePath(QStringLiteral("Mi proyecto.Qrv")));
        QFile::remove(projects.filePath(QStringLiteral("Mi proyecto.bak")));
        if (!qEnvironmentVariableIsEmpty("BRV_KILL_VERBOSE") &&
            (!faults.isEmpty() || qEnvironmentVariable("BRV_KILL_VERBOSE") == QLatin1String("2"))) {
            std::printf("ENDED RUN\n%s\nNEXT RUN\n%s\n", ended.Output().c_str(), again.Output().c_str());
        }
        return faults.isEmpty() ? result : QStringLiteral("FAULT ") + result + QStringLiteral(": ") +
                                               faults.join(QStringLiteral("; "));
    }
};

// Run by scripts/kill-matrix (BRV_KILL_MATRIX=1) with the order's matrix.
TEST_P(WizardKillMatrix, ShownProjectsOfferedNothingLeftBehind) {
    if (qEnvironmentVariableIsEmpty("BRV_KILL_MATRIX")) {
        GTEST_SKIP() << "the kill matrix runs with BRV_KILL_MATRIX=1";
    }
    const TProductRoad* road = FindRoad(GetParam());
    ASSERT_NE(road, nullptr);
    const auto said = [](const QString& ALine) {
        return [ALine](const TRoadRun& ARun) {
            return std::any_of(ARun.Lines.begin(), ARun.Lines.end(),
                               [&](const QString& AItem) { return AItem.startsWith(ALine); });
        };
    };
    struct TPoint {
        QString Name;
        std::function<bool(const TRoadRun&)> When;
        bool Terminate;
    };
    std::vector<TPoint> points;
    if (road->Style != 0) {
        // During the photos' copy into the project, and during the layout.
        points.push_back({QStringLiteral("importing"), said(QStringLiteral("FILLING importing")), false});
        points.push_back({QStringLiteral("placing"), said(QStringLiteral("FILLING placing")), false});
    }
    points.push_back({QStringLiteral("shown"), said(QStringLiteral("STEP held")), false});
    points.push_back({QStringLiteral("shown-SIGTERM"), said(QStringLiteral("STEP held")), true});
    const QString only = qEnvironmentVariable("BRV_KILL_POINT");
    for (const TPoint& point : points) {
        if (!only.isEmpty() && point.Name != only) {
            continue;
        }
        const QString result = EndAndStartAgain(MakeRoad(*road), point.When, point.Terminate);
        std::printf("MATRIX %s %s %s\n", GetParam(), qPrintable(point.Name), qPrintable(result));
        std::fflush(stdout);
        EXPECT_FALSE(result.startsWith(QLatin1String("FAULT")))
            << point.Name.toStdString() << ": " << result.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(DemoCatalogue, WizardKillMatrix,
                         ::testing::Values("SquareBookHardCover", "Prints", "DeskCalendar", "Mug", "Canvas",
                                           "WallCalendar"),
                         [](const ::testing::TestParamInfo<const char*>& AInfo) { return std::string(AInfo.param); });

}  // namespace
}  // namespace brv
