// The checkout's web services against the chain peer: the fields each request sends and their order, the
// answers read, the merges of countries and dealers, and bad answers (non-200, malformed, a missing field, a
// value of the wrong type, an answer longer than its service gives), each of which changes nothing. Secrets
// and customer details never reach the debug copies; plain http goes only to the loopback.
// labels: checkoutws
#include "CheckoutFixture.h"
#include "catalog/Entities.h"
#include "checkout/Order.Services.h"
#include "core/HTTPUtils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <functional>

#include <gtest/gtest.h>

namespace brv {
namespace {

// Copies the rule and ties it to one service: requests for index.php are told apart by their
// resource, so both keys are set here. Keys of the same names in ARule are overwritten. Services
// with a path of their own, such as Dealers and PriceMatrix, cannot use it and get their route set
// where they are tested.
QJsonObject Fault(const QString& AResource, const QJsonObject& ARule) {
    QJsonObject rule = ARule;
    rule[QStringLiteral("route")] = QStringLiteral("index.php");
    rule[QStringLiteral("resource")] = AResource;
    return rule;
}

// The one account the peer knows in CheckoutPlan. The password holds & < and > and the names hold
// accented letters, so a field damaged on its way through a form, XML or the debug copy shows up
// in a comparison. AddressLine2 and AddressLine3 are left out, and tests compare the session and
// customer values literally, so a change here must be carried into them.
QJsonObject Account() {
    return QJsonObject{{QStringLiteral("username"), QStringLiteral("ana@example.com")},
                       {QStringLiteral("password"), QStringLiteral("s3cr&to<1>")},
                       {QStringLiteral("session"), QStringLiteral("SESSION-77")},
                       {QStringLiteral("customer"),
                        QJsonObject{{QStringLiteral("Number"), QStringLiteral("C-1001")},
                                    {QStringLiteral("EmailAddress"), QStringLiteral("ana@example.com")},
                                    {QStringLiteral("FirstName"), QStringLiteral("Ana")},
                                    {QStringLiteral("LastName"), QStringLiteral("Núñez")},
                                    {QStringLiteral("AddressLine1"), QStringLiteral("Calle Mayor 1")},
                                    {QStringLiteral("City"), QStringLiteral("Madrid")},
                                    {QStringLiteral("StateOrProvince"), QStringLiteral("Madrid")},
                                    {QStringLiteral("PostalCode"), QStringLiteral("28013")},
                                    {QStringLiteral("CountryCode"), QStringLiteral("ES")},
                                    {QStringLiteral("TelephoneNumber"), QStringLiteral("600000000")},
                                    {QStringLiteral("TaxID"), QStringLiteral("00000000T")}}}};
}

// Adds to the common fixture the peer plan that most login, customer, shipping and envelope tests
// start from. Tests of dealer data, countries and dealers pass StartPeer a plan of their own.
class CheckoutServices : public TCheckoutTest {
protected:
    // With no faults the peer answers normally; each fault passed in bends the answer of the
    // service it names. The single shipping entry is looked up by method 0 but answers
    // ShippingMethod 3, so a test can tell the method it asked for from the one it was given.
    QJsonObject CheckoutPlan(const QJsonArray& AFaults = {}) {
        return QJsonObject{
            {QStringLiteral("checkout"),
             QJsonObject{{QStringLiteral("accounts"), QJsonArray{Account()}},
                         {QStringLiteral("shipping"),
                          QJsonArray{QJsonObject{
                              {QStringLiteral("method"), 0},
                              {QStringLiteral("Code"), QStringLiteral("ENV-H")},
                              {QStringLiteral("Description"), QStringLiteral("Envío a casa")},
                              {QStringLiteral("Price"), QStringLiteral("4.5")},
                              {QStringLiteral("ShippingMethod"), 3},
                              {QStringLiteral("ShippingMethodDescription"), QStringLiteral("Mensajero")}}}}}},
            {QStringLiteral("faults"), AFaults}};
    }
};

// --- Dealer data -----------------------------------------------------------------------------------------

TEST_F(CheckoutServices, DealerDataPostsTheDealerAndReplacesTheSettingsItNames) {
    // The answer names the currency, the rate and the flag but has no TaxDescription. The three
    // values differ from the EUR, 21 and true that the bad-answer test treats as the settings
    // before a request.
    StartPeer(QJsonObject{
        {QStringLiteral("xml"),
         QJsonObject{{DealerDataResource,
                      QStringLiteral("<Dealer><PriceCurrency>USD</PriceCurrency><TaxType>7.5</TaxType>"
                                     "<TaxIncludedFlag>false</TaxIncludedFlag></Dealer>")}}}});
    ASSERT_TRUE(RequestDealerTaxData());
    const QJsonArray requests = Requests(DealerDataResource);
    ASSERT_EQ(requests.size(), 1);
    // The whole list of names is compared, so an extra field fails the test just as a missing one
    // does.
    EXPECT_EQ(FieldNames(requests[0]), QStringList{QStringLiteral("DealerNumber")});
    EXPECT_EQ(Field(requests[0], QStringLiteral("DealerNumber")), QStringLiteral("99"));
    EXPECT_EQ(PriceCurrency, QStringLiteral("USD"));
    EXPECT_FLOAT_EQ(TaxRate, 7.5f);
    EXPECT_FALSE(TaxIncludedFlag);
    EXPECT_EQ(TaxDescription, QStringLiteral("IVA")) << "an element the answer lacks keeps the setting";
}

TEST_F(CheckoutServices, DealerDataWithoutAnAddressAsksNothing) {
    StartPeer({});
    // The peer is running although no request is expected: one sent by mistake would be recorded
    // and caught by the check of its list. The missing address is reported by a false result, not
    // by an exception.
    URLDealerData.clear();
    EXPECT_FALSE(RequestDealerTaxData());
    EXPECT_TRUE(Peer->Requests().isEmpty());
}

TEST_F(CheckoutServices, BadDealerDataAnswersChangeNoSetting) {
    struct TCase {
        const char* Name;
        QJsonObject Rule;
        QString Message;  // what the error says (contained)
    };
    // The order of elements matters in the wrong-type case: a good PriceCurrency of USD stands
    // before the unreadable TaxType. If the code stored each setting as it read it, the currency
    // would already be USD when the rate fails, and the check for EUR below would catch it.
    const TCase cases[] = {
        {"non-200",
         {{QStringLiteral("action"), QStringLiteral("status")},
          {QStringLiteral("status"), 503},
          {QStringLiteral("reason"), QStringLiteral("Service Unavailable")}},
         QStringLiteral("Error HTTP 503 - Service Unavailable")},
        {"malformed",
         {{QStringLiteral("action"), QStringLiteral("raw")},
          {QStringLiteral("body"), QStringLiteral("<Dealer><TaxType>")}},
         QStringLiteral("No se puede leer")},
        {"wrong type",
         {{QStringLiteral("action"), QStringLiteral("raw")},
          {QStringLiteral("body"),
           QStringLiteral("<Dealer><PriceCurrency>USD</PriceCurrency><TaxType>veinte</TaxType></Dealer>")}},
         QStringLiteral("impuesto")},
        {"wrong flag",
         {{QStringLiteral("action"), QStringLiteral("raw")},
          {QStringLiteral("body"),
           QStringLiteral("<Dealer><TaxIncludedFlag>quizás</TaxIncludedFlag></Dealer>")}},
         QStringLiteral("impuesto incluido")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each round starts the peer with its own fault and sets the three settings again, so a
        // change leaked by one case cannot hide or cause a failure in the next.
        StartPeer(QJsonObject{{QStringLiteral("faults"), QJsonArray{Fault(DealerDataResource, c.Rule)}}});
        PriceCurrency = QStringLiteral("EUR");
        TaxRate = 21;
        TaxIncludedFlag = true;
        try {
            RequestDealerTaxData();
            // Reached only when the request returns normally. It records the failure without
            // leaving the test, so the settings are still checked and the remaining cases still
            // run.
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(c.Message)) << e.Message().toStdString();
        }
        EXPECT_EQ(PriceCurrency, QStringLiteral("EUR"));
        EXPECT_FLOAT_EQ(TaxRate, 21.0f);
        EXPECT_TRUE(TaxIncludedFlag);
    }
}

// --- Countries ---------------------------------------------------------------------------------------------

TEST_F(CheckoutServices, CountriesEnableTheCodesOfTheAnswerComparedExactly) {
    // Three rows that exercise the comparison: ES matches a stored country, pt differs from the
    // stored code only in case, and XX is a code that no country should be enabled for.
    StartPeer(QJsonObject{{QStringLiteral("packets"),
                           QJsonObject{{CountryResource, Packet({{"CountryCode", "string.uni"},
                                                                 {"Name", "string.uni"},
                                                                 {"PostalCodeMask", "string.uni"},
                                                                 {"UE", "boolean"}},
                                                                {QJsonObject{{"CountryCode", "ES"},
                                                                             {"Name", "España peninsular"},
                                                                             {"PostalCodeMask", "00000"},
                                                                             {"UE", "true"}},
                                                                 QJsonObject{{"CountryCode", "pt"},
                                                                             {"Name", "portugal"},
                                                                             {"PostalCodeMask", "0"},
                                                                             {"UE", "true"}},
                                                                 QJsonObject{{"CountryCode", "XX"},
                                                                             {"Name", "Nadie"},
                                                                             {"PostalCodeMask", ""},
                                                                             {"UE", "false"}}})}}}});
    const std::vector<TCountryRow> rows = RequestCountries();
    ASSERT_EQ(Peer->Requests(QStringLiteral("index.php")).size(), 1);
    // The country list is asked for with a plain GET, so there is no form whose fields could be
    // compared as for the other services.
    EXPECT_EQ(
        Peer->Requests(QStringLiteral("index.php"))[0].toObject().value(QLatin1String("method")).toString(),
        QStringLiteral("GET"));
    const std::vector<TCountry*> countries = Manager().List<TCountry>();
    // The request only returns rows; this separate step changes the country objects in memory. ES
    // is enabled and takes the name from the answer, while every other country in the list must
    // end up not enabled.
    MergeCountries(rows, countries);
    for (TCountry* country : countries) {
        if (country->CountryCode() == QLatin1String("ES")) {
            EXPECT_TRUE(country->Enabled());
            EXPECT_EQ(country->Name(), QStringLiteral("España peninsular"));
        } else {
            EXPECT_FALSE(country->Enabled())
                << country->CountryCode().toStdString() << ": \"pt\" is not \"PT\"";
        }
    }
    // Reads the table directly, past the objects. The object now says España peninsular while the
    // row still says España, which shows that the merge stays in memory.
    const QVariant stored = Scalar(QStringLiteral("SELECT Name FROM Country WHERE CountryCode='ES'"));
    EXPECT_EQ(stored.toString(), QStringLiteral("España")) << "nothing is written to the database";
}

TEST_F(CheckoutServices, ACountryAnswerWithoutAFieldChangesNoCountry) {
    // PostalCodeMask is missing both from the declared fields and from the row. The exception
    // comes out of RequestCountries itself, so no rows ever reach MergeCountries and no country
    // can be half updated.
    StartPeer(QJsonObject{
        {QStringLiteral("packets"),
         QJsonObject{{CountryResource,
                      Packet({{"CountryCode", "string.uni"}, {"Name", "string.uni"}, {"UE", "boolean"}},
                             {QJsonObject{{"CountryCode", "ES"}, {"Name", "X"}, {"UE", "true"}}})}}}});
    EXPECT_THROW(RequestCountries(), EDatabaseError);
}

// --- Dealers -----------------------------------------------------------------------------------------------

class CheckoutDealers : public CheckoutServices {
protected:
    // Replaces whatever dealers the base fixture has with two active ones at releases 4 and 6. The
    // tests count on these numbers: the largest release is 6, dealer 11 is the one updated, and 12
    // and 13 are free for inserts.
    CheckoutDealers() {
        Sql(QStringLiteral("DELETE FROM Dealers"));
        Sql(QStringLiteral(
            "INSERT INTO Dealers (ID, Name, City, CountryCode, ShippingMethod, Release, Active) VALUES"
            " (10, 'Foto Sol', 'Madrid', 'ES', 0, 4, 1), (11, 'Foto Mar', 'Cádiz', 'ES', 0, 6, 1)"));
    }
    // Builds a complete active dealer, with every text field present. Tests spoil exactly one
    // field of it to make a bad element, so the refusal can be traced to that field.
    static QJsonObject Active(int AID, int ARelease, const QString& AName) {
        QJsonObject dealer;
        // The fields are set to null rather than left out because the two differ: a null is read
        // as empty text, while a missing key makes the merge fail. City is in this list too and
        // gets its real value further down.
        for (const char* name : {"AddressLine1", "AddressLine2", "AddressLine3", "PostalCode", "City",
                                 "StateOrProvince", "CountryCode", "TelephoneNumber", "horario_lv",
                                 "horario_s", "horario_f", "observaciones", "rotulo", "distrito"}) {
            dealer[QLatin1String(name)] = QJsonValue::Null;
        }
        dealer[QStringLiteral("ID")] = AID;
        dealer[QStringLiteral("Active")] = true;
        dealer[QStringLiteral("Release")] = ARelease;
        dealer[QStringLiteral("Name")] = AName;
        dealer[QStringLiteral("City")] = QStringLiteral("Sevilla");
        dealer[QStringLiteral("longitud")] = -5.98;
        dealer[QStringLiteral("latitud")] = 37.38;
        dealer[QStringLiteral("ShippingMethod")] = 8;
        return dealer;
    }
};

TEST_F(CheckoutDealers, TheListIsAskedFromTheLargestReleaseAndMerged) {
    // An inactive dealer may come with nothing but its ID, flag and release. Dealer 10 is already
    // stored and must only change those, whereas 13 is unknown and must be inserted with its other
    // fields empty.
    const QJsonObject inactive{{"ID", 10}, {"Active", false}, {"Release", 7}};
    const QJsonObject newInactive{{"ID", 13}, {"Active", false}, {"Release", 8}};
    StartPeer(QJsonObject{
        {QStringLiteral("dealers"), QJsonArray{inactive, Active(11, 7, QStringLiteral("Foto Mar 2")),
                                               Active(12, 8, QStringLiteral("Punto Triana")), newInactive}}});
    // The stored releases are 4 and 6, so 6 is sent as the starting point and the peer answers
    // with elements of releases 7 and 8. The value travels as text in the query string, which is
    // why it is compared with a string below.
    const int release = LargestDealerRelease(Manager().List<TDealer>());
    EXPECT_EQ(release, 6);
    ASSERT_TRUE(MergeDealers(RequestDealerList(release)));
    const QJsonArray requests = Peer->Requests(QStringLiteral("Dealers"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0]
                  .toObject()
                  .value(QLatin1String("query"))
                  .toObject()
                  .value(QLatin1String("Release"))
                  .toString(),
              QStringLiteral("6"));

    // Dealer 10 got the short inactive element: its flag and its release, 4 before and 7 now,
    // change, while the name that the element lacks has to survive.
    TDealer* sol = Find<TDealer>(10);
    EXPECT_FALSE(sol->Active());
    EXPECT_EQ(sol->Release(), 7);
    EXPECT_EQ(sol->Name(), QStringLiteral("Foto Sol")) << "an inactive dealer keeps its other fields";
    EXPECT_EQ(Find<TDealer>(11)->Name(), QStringLiteral("Foto Mar 2"));
    EXPECT_EQ(Find<TDealer>(11)->City(), QStringLiteral("Sevilla"));
    // The checks above look at the objects the merge changed; those after the restart have to find
    // the same data in the database. The pointer sol belongs to the time before it and is not used
    // again.
    Restart();
    TDealer* triana = Find<TDealer>(12);
    ASSERT_NE(triana, nullptr);
    EXPECT_EQ(triana->ShippingMethod(), 8);
    EXPECT_DOUBLE_EQ(triana->longitud(), -5.98);
    EXPECT_EQ(triana->AddressLine1(), QString()) << "null reads as empty";
    TDealer* fresh = Find<TDealer>(13);
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->Active());
    EXPECT_EQ(fresh->Name(), QString());
    EXPECT_EQ(Find<TDealer>(10)->Release(), 7) << "stored";
}

TEST_F(CheckoutDealers, WithoutDealersNoReleaseIsSent) {
    Sql(QStringLiteral("DELETE FROM Dealers"));
    StartPeer(QJsonObject{{QStringLiteral("dealers"), QJsonArray{}}});
    // With no dealers there is no largest release, so the query must leave the parameter out
    // instead of sending a made-up one. An empty array is still a good answer: the merge succeeds
    // and adds nothing.
    ASSERT_TRUE(MergeDealers(RequestDealerList(LargestDealerRelease(Manager().List<TDealer>()))));
    const QJsonObject query =
        Peer->Requests(QStringLiteral("Dealers"))[0].toObject().value(QLatin1String("query")).toObject();
    EXPECT_FALSE(query.contains(QLatin1String("Release")));
    EXPECT_TRUE(Manager().List<TDealer>().empty());
}

TEST_F(CheckoutDealers, ABadElementRollsTheWholeMergeBack) {
    // Both spoiled elements start from a complete new dealer 12, one with text where a number
    // belongs and one with a single key removed.
    QJsonObject wrongType = Active(12, 9, QStringLiteral("Nuevo"));
    wrongType[QStringLiteral("ShippingMethod")] = QStringLiteral("ocho");
    QJsonObject missing = Active(12, 9, QStringLiteral("Nuevo"));
    missing.remove(QStringLiteral("distrito"));
    // In the first three answers a good update of dealer 11 comes before the bad element, so the
    // merge may already have changed it when the error appears and has to undo it. The last two
    // fail as a whole: an object where an array is expected, and JSON cut off in the middle of a
    // value.
    const QByteArray answers[] = {
        QJsonDocument(QJsonArray{Active(11, 9, QStringLiteral("Cambiado")), wrongType}).toJson(),
        QJsonDocument(QJsonArray{Active(11, 9, QStringLiteral("Cambiado")), missing}).toJson(),
        QJsonDocument(QJsonArray{Active(11, 9, QStringLiteral("Cambiado")), 5}).toJson(),
        QByteArray("{\"ID\": 11}"),
        QByteArray("[{\"ID\": 11, \"Active\": tru"),
    };
    for (const QByteArray& answer : answers) {
        SCOPED_TRACE(answer.left(60).toStdString());
        // A bad answer is reported by a false result, not by an exception. Dealer 11 must have its
        // old name back, and 12, which is in the three array answers, must not exist even as an
        // object.
        EXPECT_FALSE(MergeDealers(answer));
        EXPECT_EQ(Find<TDealer>(11)->Name(), QStringLiteral("Foto Mar"));
        EXPECT_EQ(Find<TDealer>(12), nullptr);
    }
}

TEST_F(CheckoutDealers, ADatabaseFailureRollsBackAndRereadsTheDealersTouched) {
    // The second dealer's insert fails: the first one's update is undone in the database and in memory.
    Sql(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON Dealers BEGIN SELECT RAISE(ABORT, 'no'); END"));
    // The trigger refuses inserts only, so the update of 11 goes through and the failure comes at
    // 12. Both elements are valid, which means the error arises in the database and not while the
    // answer is read.
    const QByteArray answer = QJsonDocument(QJsonArray{Active(11, 9, QStringLiteral("Cambiado")),
                                                       Active(12, 9, QStringLiteral("Nuevo"))})
                                  .toJson();
    EXPECT_FALSE(MergeDealers(answer));
    // The object and the row are checked separately: a rollback restores only the table, so the
    // object would keep the name Cambiado and release 9 if it were not read again.
    EXPECT_EQ(Find<TDealer>(11)->Name(), QStringLiteral("Foto Mar"));
    EXPECT_EQ(Find<TDealer>(11)->Release(), 6);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Name FROM Dealers WHERE ID=11")).toString(),
              QStringLiteral("Foto Mar"));
}

// --- Login and customer data -------------------------------------------------------------------------------

TEST_F(CheckoutServices, TheLoginSendsItsFieldsInOrder) {
    StartPeer(CheckoutPlan());
    // The values follow the order of the structure's members: dealer, user name, password and
    // language. A member inserted between them would shift the values after it.
    TLoginRequest request{99, QStringLiteral("ana@example.com"), QStringLiteral("s3cr&to<1>"), 3082};
    const TLoginAnswer answer = RequestLogin(request);
    EXPECT_TRUE(answer.Accepted);
    EXPECT_EQ(answer.Session, QStringLiteral("SESSION-77"));
    const QJsonArray requests = Requests(LoginResource);
    ASSERT_EQ(requests.size(), 1);
    // Names and order are both fixed by this list. PHPSession is not among them because the login
    // is what yields the session.
    EXPECT_EQ(FieldNames(requests[0]), (QStringList{"ApplicationID", "ProductCode", "SoftwareVersion",
                                                    "DealerNumber", "username", "password", "LanguadeID"}));
    EXPECT_EQ(Field(requests[0], QStringLiteral("ApplicationID")), QStringLiteral("1"));
    EXPECT_EQ(Field(requests[0], QStringLiteral("ProductCode")).size(), 38);
    EXPECT_EQ(Field(requests[0], QStringLiteral("SoftwareVersion")), GetApplicationVersion());
    // The password arrives at the peer with its & < and > intact, so whatever encoding the request
    // uses is undone exactly once on the other side.
    EXPECT_EQ(Field(requests[0], QStringLiteral("password")), QStringLiteral("s3cr&to<1>"));
    EXPECT_EQ(Field(requests[0], QStringLiteral("LanguadeID")), QStringLiteral("3082"));
}

TEST_F(CheckoutServices, OnlyAnUpperCaseOkIsALogin) {
    // These answers are parsed without a peer. The second case carries a session and is still
    // refused, so the attribute alone decides; its message is passed on for the user. A refusal is
    // an ordinary result with Accepted false.
    const struct {
        QByteArray Answer;
        bool Accepted;
        QString Message;
    } cases[] = {
        {"<Login login=\"OK\"><PHPSession>abc</PHPSession></Login>", true, QString()},
        {"<Login login=\"ok\"><PHPSession>abc</PHPSession><message>mal</message></Login>", false,
         QStringLiteral("mal")},
        {"<Login login=\"Ok\"/>", false, QString()},
        {"<Login login=\"KO\"><message>Usuario desconocido</message></Login>", false,
         QStringLiteral("Usuario desconocido")},
    };
    for (const auto& c : cases) {
        const TLoginAnswer answer = ParseLoginAnswer(c.Answer);
        EXPECT_EQ(answer.Accepted, c.Accepted) << c.Answer.constData();
        EXPECT_EQ(answer.Message, c.Message) << c.Answer.constData();
    }
    // XML that cannot be read is kept apart from a refused login: it throws instead of returning
    // an answer with Accepted false.
    EXPECT_THROW(ParseLoginAnswer("<Login login="), ECheckoutAnswer);
}

TEST_F(CheckoutServices, TheDebugCopiesHoldNeitherPasswordNorSession) {
    TLogCapture log;  // level 0: the copies are written
    StartPeer(CheckoutPlan());
    const QString password = QStringLiteral("s3cr&to<1>");
    const TLoginAnswer answer =
        RequestLogin(TLoginRequest{99, QStringLiteral("ana@example.com"), password, 3082});
    ASSERT_TRUE(answer.Accepted);
    // The customer request carries the session too, so its copies land in the same folder and are
    // covered by the search below.
    RequestCustomerData(99, answer.Session);
    const QDir folder(UserDataFolder);
    const QString request = folder.filePath(QStringLiteral("URLUserLogin(Request).XML"));
    const QString response = folder.filePath(QStringLiteral("URLUserLogin(Response).XML"));
    // Without these two checks the search for secrets would also pass if no copy had been written
    // at all.
    ASSERT_TRUE(QFile::exists(request));
    ASSERT_TRUE(QFile::exists(response));
    const QByteArray requestBytes = F.ReadFile(request);
    // The copy of the request is UTF-16 text, two bytes to a unit, so the byte count is halved to
    // get the length in characters.
    const QString requestText = QString::fromUtf16(
        reinterpret_cast<const char16_t*>(requestBytes.constData()), requestBytes.size() / 2);
    // The user name stays readable while the password is replaced by three asterisks, whatever its
    // length, so the copy is still of use for tracing a request.
    EXPECT_TRUE(requestText.contains(QStringLiteral("username=ana@example.com\r\n")));
    EXPECT_TRUE(requestText.contains(QStringLiteral("password=***\r\n")));
    // Every file in the folder is searched, not just the two named above, and in both encodings:
    // as UTF-8 and as the raw UTF-16 units. SESSION-77 has 10 units, so its second form is 20
    // bytes long.
    for (const QString& name : folder.entryList(QDir::Files)) {
        const QByteArray bytes = F.ReadFile(folder.filePath(name));
        for (const QString& secret : {password, QStringLiteral("SESSION-77")}) {
            EXPECT_FALSE(bytes.contains(secret.toUtf8())) << name.toStdString();
            EXPECT_FALSE(
                bytes.contains(QByteArray(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2)))
                << name.toStdString();
        }
    }
    EXPECT_TRUE(log.Lines(password).isEmpty());
    EXPECT_TRUE(log.Lines(QStringLiteral("SESSION-77")).isEmpty());
}

// The session as the login answer may carry it: each form is read as the session, and none reaches the
// copy of the answer.
TEST_F(CheckoutServices, TheLoginAnswersCopyHidesTheSessionInEveryForm) {
    TLogCapture log;  // level 0: the copies are written
    // A plain text search would miss some of these. In the CDATA case with markup the first
    // closing tag is part of the session, so hiding up to it would leave ION behind. The
    // references spell out letters: &#83; and &#x53; are both S and &#69; is E, which gives
    // SESSION-77. With nested elements the session read is the outer one's own text, yet the inner
    // text must be hidden as well.
    const struct {
        const char* Name;
        const char* Body;
        const char* Session;
    } cases[] = {
        {"text", "<Login login=\"OK\"><PHPSession>SESSION-77</PHPSession></Login>", "SESSION-77"},
        {"CDATA", "<Login login=\"OK\"><PHPSession><![CDATA[SESSION-77]]></PHPSession></Login>",
         "SESSION-77"},
        {"CDATA holding markup",
         "<Login login=\"OK\"><PHPSession><![CDATA[SE<b>SS</PHPSession>ION]]>"
         "</PHPSession></Login>",
         "SE<b>SS</PHPSession>ION"},
        {"character references",
         "<Login login=\"OK\"><PHPSession>&#83;&#69;&#x53;&#x53;ION-77</PHPSession>"
         "</Login>",
         "SESSION-77"},
        {"attribute too",
         "<Login login=\"OK\" PHPSession=\"SESSION-77\"><PHPSession a=\"&gt;\">SESSION-77"
         "</PHPSession></Login>",
         "SESSION-77"},
        {"one inside another",
         "<Login login=\"OK\"><PHPSession>SESSION-77<PHPSession>ION-77<a/><a/><a/><a/><a/><a/><a/><a/>"
         "<a/><a/><a/><a/><a/><a/><a/><a/></PHPSession></PHPSession></Login>",
         "SESSION-77"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        StartPeer(CheckoutPlan({Fault(LoginResource, {{"action", "raw"}, {"body", QLatin1String(c.Body)}})}));
        const TLoginAnswer answer =
            RequestLogin(TLoginRequest{99, QStringLiteral("ana@example.com"), QStringLiteral("x"), 3082});
        ASSERT_TRUE(answer.Accepted);
        // Checked before the copy is read: the session must be hidden only in the file, while the
        // caller gets it whole and decoded.
        EXPECT_EQ(answer.Session, QString::fromUtf8(c.Session));
        const QByteArray copy =
            F.ReadFile(QDir(UserDataFolder).filePath(QStringLiteral("URLUserLogin(Response).XML")));
        // The copy must not be emptied to hide the session; the outcome of the login has to stay
        // visible in it.
        EXPECT_TRUE(copy.contains("login=\"OK\"")) << copy.constData();
        // Neither the session nor a piece of it as written in the answer.
        for (const char* piece : {"SESSION", "ION-77", "SS</PHPSession>", "&#83;", "&#x53;"}) {
            // Each piece fits at least one of the forms above: the tail ION-77 follows the
            // references, the closing tag preceded by SS comes from the CDATA case, and the two
            // references are the session as written rather than as decoded.
            EXPECT_FALSE(copy.contains(piece)) << piece << " in " << copy.constData();
        }
    }
}

// The customer's details as the peer answers them, and in rows the packet's reader takes whatever they are
// named: none reaches the copy of the answer.
TEST_F(CheckoutServices, TheCustomerDataCopyHoldsNoCustomerDetails) {
    TLogCapture log;
    const QJsonObject customer = Account().value(QLatin1String("customer")).toObject();
    QString fields;
    QString values;
    // Declares 13 text fields and builds one row's attributes from the account. AddressLine2 and
    // AddressLine3 are not in the account, so they come out as empty attributes but are still
    // declared, since a missing field would be an error. Each attribute begins with a space, so
    // the text can follow an element name directly.
    for (const char* field :
         {"Number", "EmailAddress", "FirstName", "LastName", "AddressLine1", "AddressLine2", "AddressLine3",
          "City", "StateOrProvince", "PostalCode", "CountryCode", "TelephoneNumber", "TaxID"}) {
        fields += QStringLiteral("<FIELD attrname=\"%1\" fieldtype=\"string.uni\" WIDTH=\"100\"/>")
                      .arg(QLatin1String(field));
        values += QStringLiteral(" %1=\"%2\"")
                      .arg(QLatin1String(field), customer.value(QLatin1String(field)).toString());
    }
    // Wraps the given rows in a packet with all the fields declared. The form of arg with two
    // values fills both places in one pass, so a percent sign followed by a digit inside the
    // inserted text would not be replaced again.
    const auto packet = [&fields](const QString& ARows) {
        return QStringLiteral(
                   "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>%1</FIELDS><PARAMS/></METADATA>"
                   "<ROWDATA>%2</ROWDATA></DATAPACKET>")
            .arg(fields, ARows);
    };
    // The first case has no fault and uses the peer's own packet. In the third, %1 occurs twice
    // and arg fills both, so the same details stand in the outer and in the inner row and both
    // have to be hidden.
    const struct {
        const char* Name;
        QJsonArray Faults;
    } cases[] = {
        {"the peer's rows", {}},
        {"a row of another name",
         {Fault(CustomerResource,
                {{"action", "raw"}, {"body", packet(QStringLiteral("<R%1/>").arg(values))}})}},
        {"a row inside a row",
         {Fault(CustomerResource,
                {{"action", "raw"}, {"body", packet(QStringLiteral("<ROW%1><ROW%1/></ROW>").arg(values))}})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        StartPeer(CheckoutPlan(c.Faults));
        const TCustomerData data = RequestCustomerData(99, QStringLiteral("SESSION-77"));
        // Proves that the reader accepts the row whatever its element is called. Only then does it
        // matter that the copy hides it: hiding only elements named ROW directly under ROWDATA
        // would miss the other cases.
        ASSERT_EQ(data.LastName, QStringLiteral("Núñez"));
        const QByteArray copy =
            F.ReadFile(QDir(UserDataFolder).filePath(QStringLiteral("URLCustomerData(Response).XML")));
        EXPECT_TRUE(copy.contains("attrname=\"LastName\"")) << "the packet's fields stay";
        for (const QString& field : customer.keys()) {
            const QString value = customer.value(field).toString();
            // Two values of the account are this short, Ana and ES. A search for so few letters
            // could hit the packet's own markup, so only the longer values are looked for.
            if (value.size() < 4) {
                continue;  // "ES" is in "FIELDS"
            }
            EXPECT_FALSE(copy.contains(value.toUtf8())) << field.toStdString() << " in " << copy.constData();
        }
    }
}

// The thumbnails of the order's pictures kept at log level 0 go when the checkout ends.
TEST_F(CheckoutServices, TheDebugThumbnailsGoWithTheCheckout) {
    const QDir folder(QDir(UserDataFolder).filePath(QStringLiteral("tmp")));
    folder.mkpath(QStringLiteral("."));
    // The files are empty because only their names count: the two that begin with EXIF_ must go,
    // with either extension, and the picture of another name has to stay.
    for (const char* name : {"EXIF_0000000000001.jpg", "EXIF_0000000000002.png", "other.jpg"}) {
        QFile file(folder.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    TRecordingHost host;
    // Cancelling is used here as the way to end the checkout; no order has to be sent for the
    // clean-up to happen.
    host.Cancel();
    EXPECT_EQ(folder.entryList(QDir::Files), QStringList{QStringLiteral("other.jpg")});
}

// The largest resident size of the process since the last reset, in KiB.
int64_t PeakResidentKiB() {
    // Linux keeps the peak on a line such as "VmHWM:    51234 kB". The label is six characters
    // long; once it is cut off and the blanks trimmed, the part before the next space is 51234.
    // Where the file or the line is absent the result is -1, for both calls of a test, so the
    // growth comes out as 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:")) {
                return line.mid(6).trimmed().split(' ').first().toLongLong();
            }
        }
    }
    return -1;
}

// On Linux, writing 5 to this file sets the recorded peak back to the current resident size. If it
// cannot be opened nothing is reset, and a later difference then measures only growth beyond the
// earlier peak.
void ResetPeakResident() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
    }
}

// Every answer of a checkout service is bounded: 2 GiB streamed by the peer end the request as soon as the
// service's limit is passed, with a clear message, without the memory to hold them, and nothing is kept.
TEST_F(CheckoutServices, AnAnswerLongerThanItsServiceGivesFailsAtOnceAndKeepsNothing) {
    TLogCapture log;  // level 0: a debug copy would be written
    // The size is 2 to the power of 31, one more than a 32-bit int can hold, hence the
    // floating-point literal; a JSON number carries it exactly.
    const QJsonObject flood{{"action", "flood"}, {"bytes", 2147483648.0}};
    // For the two services with a path of their own. No resource is set, as the route alone
    // identifies the request.
    const auto route = [&flood](const char* ARoute) {
        QJsonObject rule = flood;
        rule["route"] = QLatin1String(ARoute);
        return rule;
    };
    // One entry for each service, with the rule that floods it and the call that asks it. The
    // calls are stored as functions so that the same timing, memory and file checks run around all
    // of them. A new service belongs in this table too.
    const struct {
        const char* Name;
        QJsonObject Rule;
        std::function<void()> Request;
    } cases[] = {
        {"login", Fault(LoginResource, flood),
         [] {
             RequestLogin(TLoginRequest{99, QStringLiteral("ana@example.com"), QStringLiteral("x"), 3082});
         }},
        {"customer", Fault(CustomerResource, flood), [] { RequestCustomerData(99, QStringLiteral("S")); }},
        {"shipping", Fault(ShippingResource, flood),
         [] { RequestShippingPrice(99, QStringLiteral("ES"), QStringLiteral("28013"), 0); }},
        {"envelope", Fault(EnvelopeResource, flood), [] { TEnvelopeNumbers().Request(99); }},
        {"dealer data", Fault(DealerDataResource, flood), [] { RequestDealerTaxData(); }},
        {"countries", Fault(CountryResource, flood), [] { RequestCountries(); }},
        {"dealers", route("Dealers"), [] { RequestDealerList(0); }},
        {"prices", route("PriceMatrix"), [] { GetPriceMatrix(QStringLiteral("A")); }},
    };
    const QDir folder(UserDataFolder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        StartPeer(CheckoutPlan({c.Rule}));
        // The reset must come before the first reading. Otherwise start could hold a peak left by
        // an earlier case, and memory used by this one could stay hidden beneath it.
        ResetPeakResident();
        const int64_t start = PeakResidentKiB();
        QElapsedTimer timer;
        timer.start();
        try {
            c.Request();
            ADD_FAILURE() << "accepted";
        } catch (const EHTTPTooLarge& e) {
            // This exception alone counts as the right outcome. Another kind, caught below, would
            // mean that the flood was cut short and then handed to the parser as if it were an
            // answer.
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("La respuesta del servidor supera los ")))
                << e.Message().toStdString();
        } catch (const Exception& e) {
            ADD_FAILURE() << "read as an answer: " << e.Message().toStdString();
        }
        // The limits are wide so that a slow machine passes, yet far from what reading it all
        // would need: 100 * 1024 KiB is 100 MiB, a small part of the 2 GiB on offer.
        EXPECT_LT(timer.elapsed(), 10000);
        EXPECT_LT(PeakResidentKiB() - start, 100 * 1024) << "KiB more at the peak";
        // The names found are joined into one string, so a failure shows which copy was left
        // behind and not just that there was one.
        EXPECT_EQ(
            folder.entryList({QStringLiteral("*Response*"), QStringLiteral("PriceMatrix.txt")}, QDir::Files)
                .join(QLatin1Char(' '))
                .toStdString(),
            "")
            << "no copy of the answer";
        // Adds up the three routes because each case uses just one of them. A total of 2 would
        // mean that the service took the broken transfer for a passing fault and repeated the
        // request.
        EXPECT_EQ(Peer->Requests(QStringLiteral("index.php")).size() +
                      Peer->Requests(QStringLiteral("Dealers")).size() +
                      Peer->Requests(QStringLiteral("PriceMatrix")).size(),
                  1)
            << "not asked again";
    }
    // The flood also went to the dealer data service, whose good answer may replace this setting;
    // it must still have its starting value.
    EXPECT_EQ(PriceCurrency, QStringLiteral("EUR"));
}

TEST_F(CheckoutServices, CustomerDataFillsTheOrder) {
    StartPeer(CheckoutPlan());
    const TCustomerData data = RequestCustomerData(99, QStringLiteral("SESSION-77"));
    const QJsonArray requests = Requests(CustomerResource);
    ASSERT_EQ(requests.size(), 1);
    // The session is expected under two field names in this request, PHPSession and SessionID,
    // after the dealer number.
    EXPECT_EQ(FieldNames(requests[0]), (QStringList{"DealerNumber", "PHPSession", "SessionID"}));
    EXPECT_EQ(Field(requests[0], QStringLiteral("SessionID")), QStringLiteral("SESSION-77"));
    TOrder order;
    // Asking and applying are two steps: RequestCustomerData only returns values, and the order
    // changes here. This is what lets a failed request leave an order untouched.
    ApplyCustomerData(data, order);
    EXPECT_EQ(order.CustomerNumberPhotofinisher(), QStringLiteral("C-1001"));
    EXPECT_EQ(order.CustomerLastName(), QStringLiteral("Núñez"));
    EXPECT_EQ(order.CustomerTaxID(), QStringLiteral("00000000T"));
    // A session the peer does not know yields a packet without rows. That is not an error here,
    // unlike for the shipping price, where a missing row is reported.
    EXPECT_EQ(RequestCustomerData(99, QStringLiteral("otra")).Number, QString()) << "no row: empty fields";
}

TEST_F(CheckoutServices, ACustomerAnswerWithoutAFieldNamesItAndLeavesTheOrder) {
    StartPeer(
        CheckoutPlan(QJsonArray{Fault(CustomerResource, {{"action", "drop_field"}, {"field", "TaxID"}})}));
    TOrder order;
    order.SetCustomerFirstName(QStringLiteral("Antes"));
    try {
        // The request is evaluated as an argument, so its exception leaves the statement before
        // ApplyCustomerData is entered. The first name set beforehand therefore stays as it was.
        ApplyCustomerData(RequestCustomerData(99, QStringLiteral("SESSION-77")), order);
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field 'TaxID' not found"));
    }
    EXPECT_EQ(order.CustomerFirstName(), QStringLiteral("Antes"));
}

// --- Shipping price ----------------------------------------------------------------------------------------

TEST_F(CheckoutServices, TheShippingPriceSendsItsFieldsInOrder) {
    StartPeer(CheckoutPlan());
    const TShippingPrice price = RequestShippingPrice(99, QStringLiteral("ES"), QStringLiteral("28013"), 0);
    EXPECT_EQ(price.Code, QStringLiteral("ENV-H"));
    // Money is kept as a whole number of ten-thousandths: the answer's 4.5 becomes 4.5 * 10000 =
    // 45000, with no floating-point rounding left in the price.
    EXPECT_EQ(price.Price.Value, 45000);
    // The 3 comes from the answer; the request asked with 0, as the last check shows. Mixing up
    // the two numbers would fail one of these checks.
    EXPECT_EQ(price.ShippingMethod, 3);
    const QJsonArray requests = Requests(ShippingResource);
    EXPECT_EQ(FieldNames(requests[0]),
              (QStringList{"DealerNumber", "CountryCode", "PostalCode", "ShippingMethodID"}));
    EXPECT_EQ(Field(requests[0], QStringLiteral("ShippingMethodID")), QStringLiteral("0"));
}

TEST_F(CheckoutServices, BadShippingAnswersGiveTheirErrorAndLeaveTheWork) {
    struct TCase {
        const char* Name;
        QJsonObject Rule;
        QString Message;
    };
    // The cases fail at different depths: at the HTTP status, in the XML, at a missing field, at a
    // conversion and at the row count. The last one declares every field the reader needs and
    // leaves ROWDATA empty, so its error can come only from the lack of a row.
    const TCase cases[] = {
        {"non-200",
         {{"action", "status"}, {"status", 404}, {"reason", "Not Found"}},
         "Error HTTP 404 - Not Found"},
        {"malformed", {{"action", "raw"}, {"body", "<DATAPACKET><METADATA>"}}, ""},
        {"missing field", {{"action", "drop_field"}, {"field", "Price"}}, "Field 'Price' not found"},
        {"wrong type",
         {{"action", "set_field"},
          {"field", "ShippingMethod"},
          {"fieldtype", "string.uni"},
          {"value", "ocho"}},
         "not a valid integer"},
        {"no rows",
         {{"action", "raw"},
          {"body",
           "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"Code\" fieldtype=\"string.uni\" WIDTH=\"20\"/>"
           "<FIELD attrname=\"Description\" fieldtype=\"string.uni\" WIDTH=\"100\"/>"
           "<FIELD attrname=\"Price\" fieldtype=\"fixed\" WIDTH=\"19\"/>"
           "<FIELD attrname=\"ShippingMethod\" fieldtype=\"i4\"/>"
           "<FIELD attrname=\"ShippingMethodDescription\" fieldtype=\"string.uni\" WIDTH=\"100\"/>"
           "</FIELDS></METADATA><ROWDATA/></DATAPACKET>"}},
         "No hay precio de envío"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        StartPeer(CheckoutPlan(QJsonArray{Fault(ShippingResource, c.Rule)}));
        TOrder order;
        TShippingWork* work = order.AppendShippingWork();
        // A raw value of 12, or 0.0012, is nothing the peer would answer, so finding it afterwards
        // proves that the price was not written.
        work->SetPrice(TMoney{12});
        try {
            // Whichever of the two calls throws, the work must be left as it was; so the price and
            // the product code are both checked after the catch.
            ApplyShippingPrice(RequestShippingPrice(99, QStringLiteral("ES"), QStringLiteral("28013"), 0),
                               *work, order);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(c.Message)) << e.Message().toStdString();
        }
        EXPECT_EQ(work->Price().Value, 12);
        EXPECT_EQ(work->LocalProductCode(), QString());
    }
}

// --- Envelope numbers --------------------------------------------------------------------------------------

TEST_F(CheckoutServices, EnvelopeNumbersCarryTheirDealer) {
    // The dealer is read from the last digits, and the length decides whether the number is valid
    // at all. Numbers of 10, 12 and 14 digits give their dealer, as 0000010099 gives 99 and
    // 00000001000007 gives 7. Lengths 11, 15 and 0 give 0, which stands for no dealer and is not
    // an error.
    const struct {
        const char* Number;
        int Dealer;
    } cases[] = {{"0000010099", 99},    {"0000010100", 100}, {"000001000099", 99},
                 {"00000001000007", 7}, {"00000100099", 0},  {"", 0},
                 {"123456789012345", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(EnvelopeDealer(QLatin1String(c.Number)), c.Dealer) << c.Number;
    }
    // Both have the valid length of 10, so the conversion is reached and throws instead of giving
    // 0. The minus is refused as a character that is no digit and is not taken as a sign.
    EXPECT_THROW(EnvelopeDealer(QStringLiteral("00000100A9")), EConvertError);
    EXPECT_THROW(EnvelopeDealer(QStringLiteral("000001-099")), EConvertError);
}

TEST_F(CheckoutServices, EnvelopeRequestsPadTheDealerAndReleasesHappenOnce) {
    StartPeer(CheckoutPlan());
    TEnvelopeNumbers numbers;
    // The first request passes a session and the second does not; the lists of names below show
    // that SessionID is then left out altogether and not sent empty.
    const QString first = numbers.Request(7, QStringLiteral("SESSION-77"));
    EXPECT_EQ(first, QStringLiteral("0000010007"));
    const QString second = numbers.Request(1234);
    const QJsonArray requests = Requests(EnvelopeResource);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(FieldNames(requests[0]),
              (QStringList{"DealerNumber", "MachineID", "Quantity", "Reusable", "SessionID"}));
    // Padding goes up to three digits and never cuts: 7 is sent as 007, while 1234 is already
    // longer and goes out as it is.
    EXPECT_EQ(Field(requests[0], QStringLiteral("DealerNumber")), QStringLiteral("007"));
    EXPECT_EQ(Field(requests[0], QStringLiteral("MachineID")), QStringLiteral("1099"));
    EXPECT_EQ(FieldNames(requests[1]), (QStringList{"DealerNumber", "MachineID", "Quantity", "Reusable"}));
    EXPECT_EQ(Field(requests[1], QStringLiteral("DealerNumber")), QStringLiteral("1234"));

    // The first number is released twice and the second is marked as used. Neither the repeated
    // release nor the used number may add a request.
    numbers.Release(first);
    numbers.Release(first);
    numbers.Consume(second);
    // TakeUnused returns a function, which the second pair of parentheses runs at once. Doing it
    // again must find nothing left to give back, so the total stays at one request.
    numbers.TakeUnused()();
    numbers.TakeUnused()();
    const QJsonArray releases = Requests(ReleaseResource);
    ASSERT_EQ(releases.size(), 1) << "given back once; a used number is kept";
    EXPECT_EQ(FieldNames(releases[0]), QStringList{QStringLiteral("ReusableNumber")});
    EXPECT_EQ(Field(releases[0], QStringLiteral("ReusableNumber")), first);
}

TEST_F(CheckoutServices, AnEnvelopeAnswerWithoutANumberIsAnError) {
    StartPeer(CheckoutPlan(QJsonArray{
        Fault(EnvelopeResource, {{"action", "set_field"}, {"field", "EnvelopeNumber"}, {"value", ""}})}));
    TEnvelopeNumbers numbers;
    EXPECT_THROW(numbers.Request(99), Exception);
    // A request that failed must leave nothing in the held numbers; otherwise a later clean-up
    // would try to give back a number that was never received.
    EXPECT_TRUE(numbers.Held().empty());
}

// --- Transport ---------------------------------------------------------------------------------------------

TEST_F(CheckoutServices, PlainHttpGoesOnlyToTheLoopback) {
    StartPeer(CheckoutPlan());
    // Keeps the address that StartPeer set, so that the end of the test can go back to it.
    const QString secure = URLUserLogin;
    URLUserLogin = QStringLiteral("http://login.brevane.example/index.php?resource=WEBSRV210060");
    EXPECT_THROW(RequestLogin(TLoginRequest{99, QStringLiteral("ana@example.com"), QStringLiteral("x"), 3082}),
                 EHTTPInsecureURL);
    // An address in a private network is still another machine: being local to the site does not
    // make it the loopback.
    URLPriceShipping = QStringLiteral("http://192.168.1.10/index.php?resource=WEBSRV050270");
    EXPECT_THROW(RequestShippingPrice(99, QStringLiteral("ES"), QStringLiteral("28013"), 0),
                 EHTTPInsecureURL);
    // The refusal happens before anything is sent, so the password never leaves the process. An
    // error raised only after the request went out would be too late.
    EXPECT_TRUE(Peer->Requests().isEmpty());
    URLUserLogin = secure;
    // The same login with the peer's own address succeeds, which shows that the address alone
    // caused the refusal and not the request's contents.
    EXPECT_NO_THROW(
        RequestLogin(TLoginRequest{99, QStringLiteral("ana@example.com"), QStringLiteral("x"), 3082}));
}

}  // namespace
}  // namespace brv
