// labels: web
// Data packets of the form services read into the in-memory table: nulls, required fields, money and
// doubles with "." whatever the locale, the index, and every way a packet can be refused.
#include "core/DataPacket.h"

#include "core/HTTPUtils.h"
#include "rtl/Format.h"

#include "ChainPeer.h"

#include <gtest/gtest.h>

#include <functional>

using namespace brv;
using DataPacket::TFieldDef;
using DataPacket::TFieldType;

namespace {

// Wraps the pieces in the smallest complete packet. Both arguments go in as they are, without
// escaping, so a case can pass a faulty field or row inside an envelope that is otherwise well
// formed; empty rows give a ROWDATA without records.
QByteArray Packet(const QByteArray& fields, const QByteArray& rows) {
    return "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" +
           fields + "</FIELDS><PARAMS/></METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
}

// The process-wide settings of a locale with a decimal comma while it lives.
class TCommaLocale {
public:
    // The old settings are copied in the initialiser list, before the body overwrites the global
    // that the destructor puts back.
    TCommaLocale() : FSaved(FormatSettings) {
        FormatSettings = TFormatSettings::Create(QStringLiteral("es-ES"));
    }
    ~TCommaLocale() { FormatSettings = FSaved; }

private:
    // A full copy and not a reference: a reference would follow the global and restore nothing.
    TFormatSettings FSaved;
};

}  // namespace

// Reads three rows one after another, moving the cursor with Next, so the order of the checks has
// to follow the order of the rows.
TEST(DataPacketTest, RecordsWithNullsAndTypedValues) {
    // Has to stand before the packet is read and live to the end of the test, so that both the
    // conversion and the typed reads run under the decimal comma.
    TCommaLocale comma;
    // The first row names Count before Code although the fields are declared the other way round,
    // so values must be matched by attribute name and not by position. The second and third rows
    // leave attributes out, which is how a packet expresses null.
    const QByteArray packet =
        Packet(R"(<FIELD attrname="Code" fieldtype="string.uni" WIDTH="10" required="TRUE"/>)"
               R"(<FIELD attrname="Count" fieldtype="i4"/>)"
               R"(<FIELD attrname="Price" fieldtype="fixed" WIDTH="19"/>)"
               R"(<FIELD attrname="Weight" fieldtype="r8"/>)"
               R"(<FIELD attrname="UE" fieldtype="boolean"/>)",
               R"(<ROW Count="3" Code="ES" Price="1234.5" Weight="1234.5" UE="true"/>)"
               R"(<ROW Code="PT" UE="False"/>)"
               R"(<ROW Code="FR" Count="-7" Price="0.00005" Weight="-2.5E3"/>)");
    const auto table = DataPacket2DataSet(packet, QString());
    ASSERT_EQ(table->RecordCount(), 3);
    const std::vector<TFieldDef>& defs = table->FieldDefs();
    ASSERT_EQ(defs.size(), 5u);
    EXPECT_TRUE(defs[0].Required);
    EXPECT_EQ(defs[0].Size, 10);
    // Count has no required attribute at all: a field is optional unless the packet says
    // otherwise.
    EXPECT_FALSE(defs[1].Required);
    // A "fixed" field becomes currency, and its WIDTH of 19 is not carried over as the size, while
    // the string field above keeps its 10.
    EXPECT_EQ(defs[2].DataType, TFieldType::ftCurrency);
    EXPECT_EQ(defs[2].Size, 0);

    table->First();
    // Asked for as "code" though declared as "Code": field names are found whatever their case.
    EXPECT_EQ(table->AsString(QStringLiteral("code")), QStringLiteral("ES"));
    EXPECT_EQ(table->AsInteger(QStringLiteral("Count")), 3);
    // Currency is a whole number of ten-thousandths, so 1234.5 is 1234.5 x 10000 = 12345000.
    // Reading the point by the rules of the comma locale would give another value or an error.
    EXPECT_EQ(table->AsCurrency(QStringLiteral("Price")), 12345000);
    EXPECT_DOUBLE_EQ(table->AsFloat(QStringLiteral("Weight")), 1234.5);
    EXPECT_TRUE(table->AsBoolean(QStringLiteral("UE")));
    table->Next();
    EXPECT_EQ(table->AsString(QStringLiteral("Code")), QStringLiteral("PT"));
    // None of the three attributes is in the PT row. Null is a state of its own here, separate
    // from a stored 0.
    for (const char* field : {"Count", "Price", "Weight"}) {
        EXPECT_TRUE(table->IsNull(QString::fromLatin1(field))) << field;
    }
    // The packet says "False" with a capital here and "true" in the first row; both spellings are
    // understood.
    EXPECT_FALSE(table->AsBoolean(QStringLiteral("UE")));
    table->Next();
    EXPECT_EQ(table->AsInteger(QStringLiteral("Count")), -7);
    EXPECT_EQ(table->AsCurrency(QStringLiteral("Price")), 0);  // half a unit rounds to the even 0
    // Doubles may come with an exponent: -2.5E3 is -2500.
    EXPECT_DOUBLE_EQ(table->AsFloat(QStringLiteral("Weight")), -2500.0);
    EXPECT_TRUE(table->IsNull(QStringLiteral("UE")));
    // The cursor was on the third and last row, so this step takes it past the end, which is what
    // sets Eof.
    table->Next();
    EXPECT_TRUE(table->Eof());
}

TEST(DataPacketTest, IndexOrdersAndLocateFinds) {
    const QByteArray packet = Packet(
        R"(<FIELD attrname="Number" fieldtype="i4"/><FIELD attrname="Name" fieldtype="string.uni" WIDTH="20"/>)",
        R"(<ROW Number="30" Name="c"/><ROW Number="10" Name="a"/><ROW Number="20" Name="b"/>)");
    // The rows arrive as 30, 10, 20; walking the table by its index gives 10, 20, 30 and so the
    // names a, b, c.
    const auto table = DataPacket2DataSet(packet, QStringLiteral("Number"));
    QString names;
    for (table->First(); !table->Eof(); table->Next()) {
        names += table->AsString(QStringLiteral("Name"));
    }
    EXPECT_EQ(names, QStringLiteral("abc"));
    // The stored name is "c", so the comparison ignores case. The loop above left the cursor at
    // the end of the table and the row is found all the same; on success the cursor stands on it,
    // which the next read relies on.
    ASSERT_TRUE(table->Locate(QStringLiteral("Name"), QStringLiteral("C")));
    EXPECT_EQ(table->AsInteger(QStringLiteral("Number")), 30);
    // A value that is not there is reported by the result and not by an exception.
    EXPECT_FALSE(table->Locate(QStringLiteral("Name"), QStringLiteral("d")));
}

TEST(DataPacketTest, MalformedPacketsAreRefused) {
    // One valid, required integer field, shared by the cases whose fault lies in the row and not
    // in the definitions.
    const QByteArray okField = R"(<FIELD attrname="A" fieldtype="i4" required="true"/>)";
    struct Case {
        const char* name;
        QByteArray packet;
        std::function<void(const QByteArray&)> expect;
    };
    // Builds a check from an exception object that serves only to name its type; its contents are
    // not looked at. A null text leaves the message open, for cases where only the kind of error
    // matters.
    const auto raises = [](auto exceptionTag, const char* text) {
        return [text](const QByteArray& packet) {
            try {
                DataPacket2DataSet(packet, QString());
                ADD_FAILURE() << "no exception";
            } catch (const Exception& e) {
                // The cast also accepts derived classes, so a case that names Exception passes
                // with any of its descendants, while one that names EDatabaseError demands that
                // class or one below it.
                EXPECT_NE(dynamic_cast<const decltype(exceptionTag)*>(&e), nullptr)
                    << "other exception: " << e.what();
                if (text != nullptr) {
                    EXPECT_EQ(e.Message(), QString::fromUtf8(text));
                }
            }
        };
    };
    // Each packet has one fault and is sound up to it: in the row with A="1" B="2", for instance,
    // A converts and B alone can be the reason. The last groups take away one structural element
    // at a time, so the message must name the first one missing.
    const Case cases[] = {
        {"unknown field type", Packet(R"(<FIELD attrname="A" fieldtype="i8"/>)", ""),
         raises(Exception(), "Unknow field at DataPacket2DataSet")},
        {"missing field type", Packet(R"(<FIELD attrname="A"/>)", ""),
         raises(Exception(), "Unknow field at DataPacket2DataSet")},
        {"fixed not 19 wide", Packet(R"(<FIELD attrname="A" fieldtype="fixed" WIDTH="18"/>)", ""),
         raises(EAssertionFailed(QString(), QString(), 0), nullptr)},
        {"attribute names no field", Packet(okField, R"(<ROW A="1" B="2"/>)"),
         raises(EDatabaseError(), "Field 'B' not found")},
        {"required field missing", Packet(okField, R"(<ROW/>)"),
         raises(EDatabaseError(), "Field 'A' must have a value")},
        {"value does not convert", Packet(okField, R"(<ROW A="1,5"/>)"), raises(EConvertError(), nullptr)},
        {"malformed XML", "<DATAPACKET><METADATA>", raises(Exception(), nullptr)},
        {"no METADATA", "<DATAPACKET><ROWDATA/></DATAPACKET>",
         raises(Exception(), "Paquete de datos no válido: falta METADATA")},
        {"no FIELDS", "<DATAPACKET><METADATA/><ROWDATA/></DATAPACKET>",
         raises(Exception(), "Paquete de datos no válido: falta FIELDS")},
        {"no ROWDATA", "<DATAPACKET><METADATA><FIELDS/></METADATA></DATAPACKET>",
         raises(Exception(), "Paquete de datos no válido: falta ROWDATA")},
        {"element names keep their case", "<DATAPACKET><metadata><FIELDS/></metadata><ROWDATA/></DATAPACKET>",
         raises(Exception(), "Paquete de datos no válido: falta METADATA")},
        {"empty answer", "", raises(Exception(), nullptr)},
    };
    for (const Case& c : cases) {
        // All cases share the same check code, so the name is what tells in a failure which packet
        // it was.
        SCOPED_TRACE(c.name);
        c.expect(c.packet);
    }
}

TEST(DataPacketTest, MoneyTextWithDecimalPoint) {
    // Expected values are ten-thousandths. Ties go to the even neighbour: 0.00015 is 1.5 units and
    // gives 2, 0.00025 is 2.5 units and gives 2 as well, while 0.000251 is 2.51 units, past the
    // tie, and gives 3. Blanks around the number, a leading plus, a bare final point and an
    // exponent are accepted.
    const std::pair<const char*, int64_t> cases[] = {
        {"1234.5", 12345000}, {"-0.0001", -1},
        {"12", 120000},       {" 7.25 ", 72500},
        {"0.00015", 2},       {"0.00025", 2},
        {"0.000251", 3},      {"+3.", 30000},
        {"1e2", 1000000},     {"922337203685", 9223372036850000},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(StrToCurrInvariant(QString::fromLatin1(text)), value) << text;
    }
    // Empty text is an error here and not zero. The last number exceeds what 64 bits hold even
    // before it is multiplied by 10000.
    for (const char* text : {"", "1,5", "abc", "1.2.3", "-", "99999999999999999999"}) {
        EXPECT_THROW(StrToCurrInvariant(QString::fromLatin1(text)), EConvertError) << text;
    }
}

// Takes the whole path from an HTTP answer to a table, with the stream as the link between HTTPGet
// and DataPacket2DataSet.
TEST(DataPacketTest, FormServiceAnswersBecomeTables) {
    const QJsonObject countries{
        {QStringLiteral("fields"),
         QJsonArray{QJsonArray{QStringLiteral("CountryCode"), QStringLiteral("string.uni"), 2, true},
                    QJsonArray{QStringLiteral("Name"), QStringLiteral("string.uni"), 40, false},
                    QJsonArray{QStringLiteral("UE"), QStringLiteral("boolean"), 0, false},
                    QJsonArray{QStringLiteral("Price"), QStringLiteral("fixed"), 19, false}}},
        {QStringLiteral("rows"),
         QJsonArray{QJsonObject{{QStringLiteral("CountryCode"), QStringLiteral("PT")},
                                {QStringLiteral("Name"), QStringLiteral("Portugal")},
                                {QStringLiteral("UE"), QStringLiteral("true")},
                                {QStringLiteral("Price"), QStringLiteral("7.5")}},
                    QJsonObject{{QStringLiteral("CountryCode"), QStringLiteral("AD")}}}}};
    // The fault applies to the second request only, so the same address gives a good packet first
    // and then one that breaks off before ROWDATA and the closing tag.
    const QJsonObject plan{
        {QStringLiteral("packets"), QJsonObject{{QStringLiteral("WEBSRV050280"), countries}}},
        {QStringLiteral("faults"),
         QJsonArray{QJsonObject{
             {QStringLiteral("route"), QStringLiteral("index.php")},
             {QStringLiteral("nth"), 2},
             {QStringLiteral("action"), QStringLiteral("raw")},
             {QStringLiteral("body"), QStringLiteral("<DATAPACKET><METADATA><FIELDS/></METADATA>")}}}}};
    TChainPeer peer(plan);
    const QString url = peer.URL(QStringLiteral("/index.php?resource=WEBSRV050280"));
    TMemoryStream response;
    ASSERT_EQ(HTTPGet(url, response), 200);
    // The peer lists PT before AD; the index on CountryCode turns them round, so First lands on
    // AD, the row that has nothing but its code.
    const auto table = DataPacket2DataSet(response, QStringLiteral("CountryCode"));
    ASSERT_EQ(table->RecordCount(), 2);
    table->First();
    EXPECT_EQ(table->AsString(QStringLiteral("CountryCode")), QStringLiteral("AD"));
    EXPECT_TRUE(table->IsNull(QStringLiteral("Name")));
    EXPECT_TRUE(table->IsNull(QStringLiteral("Price")));
    table->Next();
    EXPECT_EQ(table->AsString(QStringLiteral("Name")), QStringLiteral("Portugal"));
    EXPECT_TRUE(table->AsBoolean(QStringLiteral("UE")));
    EXPECT_EQ(table->AsCurrency(QStringLiteral("Price")), 75000);

    // A cut answer is refused, not read past.
    ASSERT_EQ(HTTPGet(url, response), 200);
    // The status was 200 again, so only the reading of the packet can notice that the answer is
    // incomplete.
    EXPECT_THROW(DataPacket2DataSet(response, QString()), Exception);
}
