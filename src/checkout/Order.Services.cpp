/*
 * Splits the checkout's service calls into a fetch, a parse and an apply step. The request
 * functions build a form or an address and go through Post or Get, which insist on status 200 and
 * a size limit; where a debug copy is written, secrets and customer values are masked first. The
 * parsers return plain structs or rows and raise on bad input, so the Apply and Merge functions
 * work on complete values when they change the shared settings, the catalogue or an order.
 * Envelope numbers are the one stateful part: callbacks move them between a held and a released
 * set as requests succeed.
 */
#include "checkout/Order.Services.h"

#include "catalog/Entities.h"
#include "core/HTTPUtils.h"
#include "dunmarro/maindefs.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "zuvo/Order.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <pugixml.hpp>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>

namespace brv {

// LoginForm reads this variable each time it builds a form, so a value assigned later takes effect
// with the next login.
QString LoginProductCode = QStringLiteral("{3F2A6C1E-8B47-4D19-A5E2-7C90B1D4E368}");

// The text is ignored, and an exception from the work goes straight to the caller.
void RunRequestHere(const QString&, const std::function<void()>& AWork) {
    AWork();
}

// When AWork throws, AThen is not reached. TEnvelopeNumbers::Request relies on this: it returns a
// number taken or raises, with no third outcome.
bool StartRequestHere(const QString&, std::function<void()> AWork, std::function<bool()> AThen) {
    AWork();
    return AThen();
}

namespace {

// The node returned is a handle into ADocument, which is why the caller supplies the document and
// must keep it alive while it reads the root. The encoding is fixed to UTF-8 and not detected from
// the bytes.
pugi::xml_node ReadXMLRoot(pugi::xml_document& ADocument, const QByteArray& AAnswer, const QString& AWhat) {
    const pugi::xml_parse_result parsed = ADocument.load_buffer(
        AAnswer.constData(), static_cast<size_t>(AAnswer.size()), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        throw ECheckoutAnswer(QStringLiteral("No se puede leer la respuesta de %1: %2")
                                  .arg(AWhat, QString::fromUtf8(parsed.description())));
    }
    return ADocument.document_element();
}

// Keeps apart an element that is absent (no value) and one that is present but empty (an empty
// text). For the dealer data the difference matters: an absent PriceCurrency keeps the old
// setting, an empty one replaces it.
std::optional<QString> ChildText(const pugi::xml_node& ARoot, const char* AName) {
    const pugi::xml_node node = ARoot.child(AName);
    if (!node) {
        return std::nullopt;
    }
    return QString::fromUtf8(node.child_value()).trimmed();
}

// The longest answers taken: a login, a customer, a shipping price, an envelope number or the dealer's tax
// data are a few hundred bytes; the country list and the dealer table grow with the chain.
constexpr int64_t MaxSmallAnswer = 64 << 10;
// The shifts are worked out in int and then widened: 1 << 20 is 1,048,576 and 16 << 20 is
// 16,777,216. A limit of 2 GiB or more would need a 64-bit left operand.
constexpr int64_t MaxCountriesAnswer = 1 << 20;
constexpr int64_t MaxDealersAnswer = 16 << 20;

// A form post to a service whose status must be 200; the answer's body, at most AMaxBytes long
// (EHTTPTooLarge).
QByteArray Post(const QString& AURL, const TStringList& AForm, int64_t AMaxBytes = MaxSmallAnswer) {
    TBytesStream answer;
    // Any other status counts as a failure, 204 included, so a caller does not mistake an empty
    // success for an answer.
    if (HTTPPost(AURL, AForm, answer, AMaxBytes) != 200) {
        RaiseHTTPError();
    }
    return answer.Bytes();
}

// The limit has no default here, unlike in Post, because the two lists fetched this way need very
// different ones.
QByteArray Get(const QString& AURL, int64_t AMaxBytes) {
    TBytesStream answer;
    if (HTTPGet(AURL, answer, AMaxBytes) != 200) {
        RaiseHTTPError();
    }
    return answer.Bytes();
}

// Keeps the fields in the order given, each as one "name=value" entry: DealerNumber with 57
// becomes "DealerNumber=57". Nothing is encoded at this point.
TStringList Form(std::initializer_list<std::pair<const char*, QString>> AFields) {
    TStringList form;
    for (const auto& [name, value] : AFields) {
        form.Add(QLatin1String(name) + QLatin1Char('=') + value);
    }
    return form;
}

// Replaces the content of every element and the value of every attribute that AMasked names by "***".
class TMaskingWalker : public pugi::xml_tree_walker {
public:
    explicit TMaskingWalker(std::function<bool(const pugi::xml_node&)> AMasked)
        : FMasked(std::move(AMasked)) {}
    // Attributes are overwritten during the walk, since that leaves the tree's shape alone;
    // elements are merely noted for Finish, which must be called after traverse or their content
    // stays as it was.
    bool for_each(pugi::xml_node& ANode) override {
        if (ANode.type() == pugi::node_element) {
            for (pugi::xml_attribute attribute : ANode.attributes()) {
                // Two rules meet here: a masked element loses the values of all its attributes,
                // and an attribute with a secret name is masked on whatever element it stands. The
                // second holds for data packets too, outside their rows.
                if (FMasked(ANode) || IsSecretField(QString::fromUtf8(attribute.name()))) {
                    attribute.set_value("***");
                }
            }
            if (FMasked(ANode)) {
                // An xml_node is a light handle, so the copy in the list still points at the same
                // element of the document.
                FElements.push_back(ANode);
            }
        }
        // Returning false would end the walk and leave the rest of the document unmasked.
        return true;
    }
    // The content is replaced after the walk, which must not see the tree change under it. The walk lists an
    // element before those inside it: the innermost are replaced first, so that no element is touched after
    // an outer one has dropped it.
    void Finish() {
        for (auto it = FElements.rbegin(); it != FElements.rend(); ++it) {
            pugi::xml_node& node = *it;
            // Drops text, CDATA and nested elements alike before one text node takes their place:
            // <ROW><a>1</a></ROW> becomes <ROW>***</ROW>. An element that was empty gets the "***"
            // as well, so the copy does not tell the two cases apart.
            while (node.first_child()) {
                node.remove_child(node.first_child());
            }
            node.append_child(pugi::node_pcdata).set_value("***");
        }
    }

private:
    std::function<bool(const pugi::xml_node&)> FMasked;
    // In document order, an outer element ahead of those inside it; Finish depends on that order
    // when it runs backwards.
    std::vector<pugi::xml_node> FElements;
};

// The answer with every element and attribute that AMasked names masked, for a debug copy. An answer that is
// not well-formed XML is not copied: what it holds cannot be told apart.
QByteArray MaskedXML(const QByteArray& AAnswer, const std::function<bool(const pugi::xml_node&)>& AMasked) {
    pugi::xml_document document;
    // parse_full also keeps comments, processing instructions and the declaration, which the
    // default flags would drop, so the copy stays close to the answer received.
    if (!document.load_buffer(AAnswer.constData(), static_cast<size_t>(AAnswer.size()), pugi::parse_full,
                              pugi::encoding_utf8)) {
        return QStringLiteral("(respuesta no legible de %1 bytes)").arg(AAnswer.size()).toUtf8();
    }
    TMaskingWalker walker(AMasked);
    document.traverse(walker);
    walker.Finish();
    std::ostringstream text;
    // Raw format adds no indentation or line breaks of its own, and the second flag stops pugixml
    // from inventing a declaration when the answer had none.
    document.save(text, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return QByteArray::fromStdString(text.str());
}

// Writes the low byte first and no byte order mark: "A" (U+0041) becomes 41 00. A character beyond
// U+FFFF is two QChars and so takes four bytes.
QByteArray Utf16Bytes(const QString& AText) {
    QByteArray bytes;
    bytes.reserve(AText.size() * 2);
    for (const QChar c : AText) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// --- JSON members of the dealer table ---

[[noreturn]] void BadMember(const QString& AName, int AIndex) {
    // The index counts from 1, as ParseDealerList numbers the elements, so the first object of the
    // array is reported as 1.
    throw ECheckoutAnswer(QStringLiteral("El distribuidor %1 de la lista tiene un valor no válido en \"%2\"")
                              .arg(AIndex)
                              .arg(AName));
}

// Raises for a missing member but hands a JSON null back as a value; the typed readers below
// decide what null means for them.
QJsonValue Member(const QJsonObject& AObject, const char* AName, int AIndex) {
    const auto it = AObject.constFind(QLatin1String(AName));
    if (it == AObject.constEnd()) {
        throw ECheckoutAnswer(QStringLiteral("Al distribuidor %1 de la lista le falta \"%2\"")
                                  .arg(AIndex)
                                  .arg(QLatin1String(AName)));
    }
    return *it;
}

// A number or a boolean is refused and not converted to text, so a postal code sent as 8001
// instead of "8001" fails the list.
QString TextMember(const QJsonObject& AObject, const char* AName, int AIndex) {
    const QJsonValue value = Member(AObject, AName, AIndex);
    if (value.isNull()) {
        return QString();
    }
    if (!value.isString()) {
        BadMember(QLatin1String(AName), AIndex);
    }
    return value.toString();
}

// Null reads as 0, so a caller cannot tell an unknown coordinate from a real 0.
double RealMember(const QJsonObject& AObject, const char* AName, int AIndex) {
    const QJsonValue value = Member(AObject, AName, AIndex);
    if (value.isNull()) {
        return 0;
    }
    if (!value.isDouble() || !std::isfinite(value.toDouble())) {
        BadMember(QLatin1String(AName), AIndex);
    }
    return value.toDouble();
}

int IntegerMember(const QJsonObject& AObject, const char* AName, int AIndex) {
    const double value = RealMember(AObject, AName, AIndex);
    // JSON numbers arrive as doubles: 3 and 3.0 pass, 3.5 does not. The range must be checked
    // before the cast, because converting a double that does not fit an int is undefined
    // behaviour. The limit is symmetric, so -2147483648 is refused too.
    if (value != std::trunc(value) || std::fabs(value) > 2147483647.0) {
        BadMember(QLatin1String(AName), AIndex);
    }
    return static_cast<int>(value);
}

// Stricter than the other readers: null is refused here, and so are 0 and 1, because a guessed
// Active would switch a dealer on or off.
bool BooleanMember(const QJsonObject& AObject, const char* AName, int AIndex) {
    const QJsonValue value = Member(AObject, AName, AIndex);
    if (!value.isBool()) {
        BadMember(QLatin1String(AName), AIndex);
    }
    return value.toBool();
}

}  // namespace

// --- Debug copies ------------------------------------------------------------------------------------------

QByteArray WithoutSession(const QByteArray& AAnswer) {
    return MaskedXML(
        AAnswer, [](const pugi::xml_node& ANode) { return IsSecretField(QString::fromUtf8(ANode.name())); });
}

QByteArray WithoutRowValues(const QByteArray& AAnswer) {
    // The packet's reader takes every element of ROWDATA for a row, whatever its name.
    const auto named = [](const pugi::xml_node& ANode, const char* AName) {
        return QByteArray(ANode.name()).compare(AName, Qt::CaseInsensitive) == 0;
    };
    return MaskedXML(AAnswer, [&named](const pugi::xml_node& ANode) {
        // The parent test catches rows under any element name, the name test catches a ROW
        // standing elsewhere. The elements inside a row need no match of their own, as they vanish
        // with the row's content; the field declarations outside ROWDATA stay readable.
        return named(ANode, "ROW") || named(ANode.parent(), "ROWDATA");
    });
}

// --- Dealer price and tax data -----------------------------------------------------------------------------

TDealerTaxData ParseDealerTaxData(const QByteArray& AAnswer) {
    pugi::xml_document document;
    const pugi::xml_node root = ReadXMLRoot(document, AAnswer, QStringLiteral("los datos del distribuidor"));
    // Filled locally and returned at the end, so a bad TaxIncludedFlag also discards a currency
    // that was read correctly before it.
    TDealerTaxData data;
    data.PriceCurrency = ChildText(root, "PriceCurrency");
    data.TaxDescription = ChildText(root, "TaxDescription");
    if (const std::optional<QString> tax = ChildText(root, "TaxType")) {
        double value = 0;
        // The invariant format makes "7.5" mean the same whatever decimal separator the computer
        // uses. The rate is a percentage from 0 to 100 inclusive: "21" gives 21, while "-1" and
        // "121" raise.
        if (!TryStrToFloat(*tax, value, TFormatSettings::Invariant()) || !std::isfinite(value) || value < 0 ||
            value > 100) {
            throw ECheckoutAnswer(QStringLiteral("El impuesto del distribuidor no es válido: %1").arg(*tax));
        }
        data.TaxRate = static_cast<float>(value);
    }
    if (const std::optional<QString> included = ChildText(root, "TaxIncludedFlag")) {
        bool value = false;
        if (!TryStrToBool(*included, value)) {
            throw ECheckoutAnswer(
                QStringLiteral("El indicador de impuesto incluido del distribuidor no es válido: %1")
                    .arg(*included));
        }
        data.TaxIncludedFlag = value;
    }
    return data;
}

void ApplyDealerTaxData(const TDealerTaxData& AData) {
    // Logs the element's name as the service spells it, hence "TaxType" for the setting TaxRate.
    const auto missing = [](const char* AName) {
        WriteLog(QStringLiteral("Los datos del distribuidor no traen %1: se mantiene el valor anterior")
                     .arg(QLatin1String(AName)),
                 1);
    };
    // Both branches of a conditional must have one type; the cast to void matches the assignment
    // with the lambda, which returns nothing.
    AData.PriceCurrency ? void(PriceCurrency = *AData.PriceCurrency) : missing("PriceCurrency");
    AData.TaxRate ? void(TaxRate = *AData.TaxRate) : missing("TaxType");
    AData.TaxDescription ? void(TaxDescription = *AData.TaxDescription) : missing("TaxDescription");
    AData.TaxIncludedFlag ? void(TaxIncludedFlag = *AData.TaxIncludedFlag) : missing("TaxIncludedFlag");
}

// Leaves the settings untouched, so that the request can run on a worker and ApplyDealerTaxData on
// the main thread afterwards.
std::optional<TDealerTaxData> FetchDealerTaxData() {
    if (URLDealerData.isEmpty()) {
        return std::nullopt;
    }
    const QByteArray answer = Post(URLDealerData, Form({{"DealerNumber", IntToStr(DealerNumber)}}));
    // Written before the parse, so that an answer the parser refuses can still be looked at.
    WriteDebugDump(QStringLiteral("URLDealerData(Response).xml"), answer);
    return ParseDealerTaxData(answer);
}

// Fetches and applies on the same thread, so it is for callers on the main thread that can wait
// for the answer.
bool RequestDealerTaxData() {
    const std::optional<TDealerTaxData> data = FetchDealerTaxData();
    if (data) {
        ApplyDealerTaxData(*data);
    }
    return data.has_value();
}

// Has to follow ApplyDealerTaxData: called earlier, it hands the order the values from before the
// answer.
void RefreshOrderTaxSettings(TOrder& AOrder) {
    AOrder.SetPriceCurrency(PriceCurrency);
    AOrder.SetTaxDescription(TaxDescription);
    AOrder.SetTaxIncludedFlag(TaxIncludedFlag);
    AOrder.SetTaxType(TaxRate);
}

// --- Countries --------------------------------------------------------------------------------------------

std::vector<TCountryRow> ParseCountries(const QByteArray& AAnswer) {
    const std::unique_ptr<TMemoryTable> table = DataPacket2DataSet(AAnswer, QStringLiteral("CountryCode"));
    std::vector<TCountryRow> rows;
    // A packet without rows gives an empty list and no error; MergeCountries would then disable
    // every country it is given.
    for (table->First(); !table->Eof(); table->Next()) {
        TCountryRow row;
        row.CountryCode = table->AsString(QStringLiteral("CountryCode"));
        row.Name = table->AsString(QStringLiteral("Name"));
        row.PostalCodeMask = table->AsString(QStringLiteral("PostalCodeMask"));
        row.UE = table->AsBoolean(QStringLiteral("UE"));
        rows.push_back(row);
    }
    return rows;
}

std::vector<TCountryRow> RequestCountries() {
    const QByteArray answer = Get(URLCountry, MaxCountriesAnswer);
    WriteDebugDump(QStringLiteral("URLCountry(Response).xml"), answer);
    return ParseCountries(answer);
}

void MergeCountries(const std::vector<TCountryRow>& ARows, const std::vector<TCountry*>& ACountries) {
    // The first pass settles Enabled for each country by whether its code appears in the rows.
    // With rows ES and FR, a country PT is disabled but keeps its name, mask and UE.
    for (TCountry* country : ACountries) {
        country->SetEnabled(std::any_of(ARows.begin(), ARows.end(), [country](const TCountryRow& ARow) {
            return ARow.CountryCode == country->CountryCode();
        }));
    }
    // The second pass copies the row's data. When two rows carry the same code, the later one
    // wins.
    for (const TCountryRow& row : ARows) {
        for (TCountry* country : ACountries) {
            if (country->CountryCode() == row.CountryCode) {
                country->SetName(row.Name);
                country->SetPostalCodeMask(row.PostalCodeMask);
                country->SetUE(row.UE);
                country->SetEnabled(true);
            }
        }
    }
}

// --- Dealers ----------------------------------------------------------------------------------------------

int LargestDealerRelease(const std::vector<TDealer*>& ADealers) {
    // Starting at 0 means negative releases are passed over. A 0 handed to RequestDealerList
    // leaves the Release parameter out of the address.
    int release = 0;
    for (const TDealer* dealer : ADealers) {
        release = std::max(release, dealer->Release());
    }
    return release;
}

std::vector<TDealerRow> ParseDealerList(const QByteArray& AAnswer) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(AAnswer, &error);
    // A JSON object at the top is refused as well, even if it is well-formed, because the list
    // must be the array itself.
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        throw ECheckoutAnswer(QStringLiteral("La lista de distribuidores no se puede leer"));
    }
    std::vector<TDealerRow> rows;
    int index = 0;
    for (const QJsonValue& element : document.array()) {
        // Raised before the checks so that the messages count from 1.
        ++index;
        // One bad element rejects the whole list: the exception drops the rows already read, and
        // MergeDealers then changes nothing.
        if (!element.isObject()) {
            throw ECheckoutAnswer(
                QStringLiteral("El elemento %1 de la lista de distribuidores no es un objeto").arg(index));
        }
        const QJsonObject object = element.toObject();
        TDealerRow row;
        row.ID = IntegerMember(object, "ID", index);
        // Accepts 1 to 16,777,215 (0xFFFFFF). An ID sent as null reads as 0 and is stopped here.
        if (row.ID <= 0 || row.ID > 0xFFFFFF) {
            BadMember(QStringLiteral("ID"), index);
        }
        row.Active = BooleanMember(object, "Active", index);
        row.Release = IntegerMember(object, "Release", index);
        // An inactive dealer needs just ID, Active and Release, so
        // {"ID":7,"Active":false,"Release":12} is a complete element. Its other fields keep their
        // defaults and must not be copied over a stored dealer.
        if (row.Active) {
            row.Name = TextMember(object, "Name", index);
            row.AddressLine1 = TextMember(object, "AddressLine1", index);
            row.AddressLine2 = TextMember(object, "AddressLine2", index);
            row.AddressLine3 = TextMember(object, "AddressLine3", index);
            row.PostalCode = TextMember(object, "PostalCode", index);
            row.City = TextMember(object, "City", index);
            row.StateOrProvince = TextMember(object, "StateOrProvince", index);
            row.CountryCode = TextMember(object, "CountryCode", index);
            row.TelephoneNumber = TextMember(object, "TelephoneNumber", index);
            row.horario_lv = TextMember(object, "horario_lv", index);
            row.horario_s = TextMember(object, "horario_s", index);
            row.horario_f = TextMember(object, "horario_f", index);
            row.observaciones = TextMember(object, "observaciones", index);
            row.rotulo = TextMember(object, "rotulo", index);
            row.longitud = RealMember(object, "longitud", index);
            row.latitud = RealMember(object, "latitud", index);
            row.distrito = TextMember(object, "distrito", index);
            row.ShippingMethod = IntegerMember(object, "ShippingMethod", index);
        }
        rows.push_back(row);
    }
    return rows;
}

// With ARelease 42 the address ends in "/Dealers?Release=42"; with 0 or less it ends in
// "/Dealers".
QByteArray RequestDealerList(int ARelease) {
    QString url = URLRestService + QStringLiteral("/Dealers");
    if (ARelease > 0) {
        url += QStringLiteral("?Release=") + IntToStr(ARelease);
    }
    return Get(url, MaxDealersAnswer);
}

bool MergeDealers(const QByteArray& AAnswer) {
    std::vector<TDealerRow> rows;
    try {
        // Parsed before the transaction opens, so an unreadable answer touches neither the
        // database nor a dealer in memory.
        rows = ParseDealerList(AAnswer);
    } catch (const Exception&) {
        WriteLogException();
        return false;
    }
    // Declared outside the try block because it is needed after a failure, to bring these objects
    // back in line with the database.
    std::vector<TDealer*> touched;
    TSQLiteDatabase& connection = CatalogueManager->Connection();
    try {
        // Lives inside the try block on purpose: when something throws, it is destroyed, and so
        // rolled back, before the handler runs. The Refresh calls further down therefore read the
        // old rows and not the abandoned changes.
        TSQLiteTransaction transaction(connection);
        for (const TDealerRow& row : rows) {
            TDealer* dealer = CatalogueManager->Find<TDealer>(row.ID);
            // Owns a dealer that is new to the catalogue until the end of this pass; it stays
            // empty for a dealer that Find returned, and that difference later picks Save or
            // Update.
            std::unique_ptr<TDealer> created;
            if (dealer == nullptr) {
                created = std::make_unique<TDealer>();
                dealer = created.get();
            } else {
                // Noted before the first setter, so that a failure at any later step, even in this
                // same row, still gets the dealer read again.
                touched.push_back(dealer);
            }
            // Skipping this for an inactive row keeps the stored name and address, which the row's
            // empty fields would otherwise wipe. A new dealer that is inactive is inserted without
            // them.
            if (row.Active) {
                dealer->SetName(row.Name);
                dealer->SetAddressLine1(row.AddressLine1);
                dealer->SetAddressLine2(row.AddressLine2);
                dealer->SetAddressLine3(row.AddressLine3);
                dealer->SetPostalCode(row.PostalCode);
                dealer->SetCity(row.City);
                dealer->SetStateOrProvince(row.StateOrProvince);
                dealer->SetCountryCode(row.CountryCode);
                dealer->SetTelephoneNumber(row.TelephoneNumber);
                dealer->Sethorario_lv(row.horario_lv);
                dealer->Sethorario_s(row.horario_s);
                dealer->Sethorario_f(row.horario_f);
                dealer->Setobservaciones(row.observaciones);
                dealer->Setrotulo(row.rotulo);
                dealer->Setlongitud(row.longitud);
                dealer->Setlatitud(row.latitud);
                dealer->Setdistrito(row.distrito);
                dealer->SetShippingMethod(row.ShippingMethod);
            }
            dealer->SetRelease(row.Release);
            dealer->SetActive(row.Active);
            if (created) {
                dealer->SetID(row.ID);
                CatalogueManager->Save(dealer);
            } else {
                CatalogueManager->Update(dealer);
            }
        }
        // Reached once every row is written; a failure at the last row undoes the first one too.
        transaction.Commit();
        return true;
    } catch (...) {
        WriteLogException();
    }
    // The transaction is rolled back: the dealers in memory are read again from their rows.
    for (TDealer* dealer : touched) {
        // Each dealer has its own try, so one that cannot be read again does not keep the others
        // from being restored.
        try {
            CatalogueManager->Refresh(dealer);
        } catch (...) {
            WriteLogException();
        }
    }
    return false;
}

// --- Customer login ---------------------------------------------------------------------------------------

TStringList LoginForm(const TLoginRequest& ARequest) {
    // The password sits in this list in plain form; a copy for the debug folder has to go through
    // RedactedForm, as in RequestLogin.
    return Form({{"ApplicationID", QStringLiteral("1")},
                 {"ProductCode", LoginProductCode},
                 {"SoftwareVersion", GetApplicationVersion()},
                 {"DealerNumber", IntToStr(ARequest.DealerNumber)},
                 {"username", ARequest.UserName},
                 {"password", ARequest.Password},
                 {"LanguadeID", IntToStr(ARequest.Language)}});
}

TLoginAnswer ParseLoginAnswer(const QByteArray& AAnswer) {
    pugi::xml_document document;
    const pugi::xml_node root = ReadXMLRoot(document, AAnswer, QStringLiteral("la identificación"));
    TLoginAnswer answer;
    // A missing attribute reads as an empty text in pugixml, so a root without login counts as a
    // refusal, and so does "ok" in small letters.
    answer.Accepted = QString::fromUtf8(root.attribute("login").value()) == QLatin1String("OK");
    if (answer.Accepted) {
        // An accepted login without PHPSession is not an error here: Session is empty, and a
        // caller that needs it must check.
        answer.Session = ChildText(root, "PHPSession").value_or(QString());
    } else {
        answer.Message = ChildText(root, "message").value_or(QString());
    }
    return answer;
}

TLoginAnswer RequestLogin(const TLoginRequest& ARequest) {
    const TStringList form = LoginForm(ARequest);
    // Saved ahead of the post, so the request can be seen even when the service fails to answer.
    WriteDebugDump(QStringLiteral("URLUserLogin(Request).XML"), Utf16Bytes(RedactedForm(form)));
    const QByteArray answer = Post(URLUserLogin, form);
    WriteDebugDump(QStringLiteral("URLUserLogin(Response).XML"), WithoutSession(answer));
    return ParseLoginAnswer(answer);
}

TCustomerData ParseCustomerData(const QByteArray& AAnswer) {
    const std::unique_ptr<TMemoryTable> table = DataPacket2DataSet(AAnswer, QStringLiteral("Number"));
    TCustomerData data;
    // Every field must be declared, also when the packet has no row.
    const auto text = [&table](const char* AName) { return table->AsString(QLatin1String(AName)); };
    // Just the first row counts; further rows are ignored.
    table->First();
    data.Number = text("Number");
    data.EmailAddress = text("EmailAddress");
    data.FirstName = text("FirstName");
    data.LastName = text("LastName");
    data.AddressLine1 = text("AddressLine1");
    data.AddressLine2 = text("AddressLine2");
    data.AddressLine3 = text("AddressLine3");
    data.City = text("City");
    data.StateOrProvince = text("StateOrProvince");
    data.PostalCode = text("PostalCode");
    data.CountryCode = text("CountryCode");
    data.TelephoneNumber = text("TelephoneNumber");
    data.TaxID = text("TaxID");
    return data;
}

TCustomerData RequestCustomerData(int ADealerNumber, const QString& ASession) {
    // The one session id is sent under two field names, PHPSession and SessionID.
    const QByteArray answer = Post(
        URLCustomerData,
        Form({{"DealerNumber", IntToStr(ADealerNumber)}, {"PHPSession", ASession}, {"SessionID", ASession}}));
    // Names and addresses stand under ordinary field names that WithoutSession would let through,
    // so all row values are masked here.
    WriteDebugDump(QStringLiteral("URLCustomerData(Response).XML"), WithoutRowValues(answer));
    return ParseCustomerData(answer);
}

// Sets all the customer fields, the empty ones too, so nothing of an earlier customer remains in
// the order. Data from a packet without rows therefore clears them.
void ApplyCustomerData(const TCustomerData& AData, TOrder& AOrder) {
    AOrder.SetCustomerNumberPhotofinisher(AData.Number);
    AOrder.SetCustomerEmailAddress(AData.EmailAddress);
    AOrder.SetCustomerFirstName(AData.FirstName);
    AOrder.SetCustomerLastName(AData.LastName);
    AOrder.SetCustomerAddressLine1(AData.AddressLine1);
    AOrder.SetCustomerAddressLine2(AData.AddressLine2);
    AOrder.SetCustomerAddressLine3(AData.AddressLine3);
    AOrder.SetCustomerCity(AData.City);
    AOrder.SetCustomerStateorProvince(AData.StateOrProvince);
    AOrder.SetCustomerPostalCode(AData.PostalCode);
    AOrder.SetCustomerCountryCode(AData.CountryCode);
    AOrder.SetCustomerTelephoneNumber(AData.TelephoneNumber);
    AOrder.SetCustomerTaxID(AData.TaxID);
}

// --- Shipping price ---------------------------------------------------------------------------------------

TShippingPrice ParseShippingPrice(const QByteArray& AAnswer) {
    const std::unique_ptr<TMemoryTable> table = DataPacket2DataSet(AAnswer, QStringLiteral("ShippingMethod"));
    table->First();
    // Differs from the customer data, where no row means empty fields: without a row there is no
    // price to charge, and the order must not go on as if there were one.
    if (table->Eof()) {
        throw ECheckoutAnswer(QStringLiteral("No hay precio de envío para esa dirección"));
    }
    TShippingPrice price;
    price.Code = table->AsString(QStringLiteral("Code"));
    price.Description = table->AsString(QStringLiteral("Description"));
    price.Price = TMoney{table->AsCurrency(QStringLiteral("Price"))};
    price.ShippingMethod = table->AsInteger(QStringLiteral("ShippingMethod"));
    price.ShippingMethodDescription = table->AsString(QStringLiteral("ShippingMethodDescription"));
    return price;
}

TShippingPrice RequestShippingPrice(int ADealerNumber, const QString& ACountryCode,
                                    const QString& APostalCode, int AShippingMethod) {
    const QByteArray answer = Post(URLPriceShipping, Form({{"DealerNumber", IntToStr(ADealerNumber)},
                                                           {"CountryCode", ACountryCode},
                                                           {"PostalCode", APostalCode},
                                                           {"ShippingMethodID", IntToStr(AShippingMethod)}}));
    WriteDebugDump(QStringLiteral("URLPriceShipping(Response).xml"), answer);
    return ParseShippingPrice(answer);
}

void ApplyShippingPrice(const TShippingPrice& APrice, TShippingWork& AWork, TOrder& AOrder) {
    AWork.SetLocalProductCode(APrice.Code);
    AWork.SetLocalProductDescription(APrice.Description);
    // The tax rate is not part of the answer but the current setting, so the dealer's tax data
    // should be applied before this runs.
    AWork.SetTaxType(TaxRate);
    AWork.SetPrice(APrice.Price);
    AWork.SetShippingMethod(APrice.ShippingMethod);
    AWork.SetShippingMethodDescription(APrice.ShippingMethodDescription);
    // Comes last because the totals depend on the price and tax rate just set on the work.
    AOrder.Refresh();
}

// --- Envelope numbers -------------------------------------------------------------------------------------

int EnvelopeDealer(const QString& AEnvelopeNumber) {
    QString digits;
    // The length alone decides where the dealer stands: "1234560057" gives "0057", "123456000057"
    // gives "000057" and "12345678000057" gives "000057", all of them dealer 57.
    switch (AEnvelopeNumber.size()) {
        case 10:
            digits = AEnvelopeNumber.mid(6, 4);
            break;
        case 12:
            digits = AEnvelopeNumber.mid(6, 6);
            break;
        case 14:
            digits = AEnvelopeNumber.mid(8, 6);
            break;
        default:
            // Returned without a look at the characters, so an empty text or one of 11 letters
            // gives 0 and no exception.
            return 0;
    }
    static const QRegularExpression number(QStringLiteral("^[0-9]+$"));
    // Needed because toInt would also accept a sign or leading spaces, such as "+057". With at
    // most six digits the value cannot overflow an int.
    if (!number.match(digits).hasMatch()) {
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(digits));
    }
    return digits.toInt();
}

namespace {

TStringList ReleaseForm(const QString& AEnvelopeNumber) {
    return Form({{"ReusableNumber", AEnvelopeNumber}});
}

// A free function, so that the work from TakeUnused can call it after the TEnvelopeNumbers object
// is gone. The body of the answer is saved but not interpreted; status 200 is the confirmation.
void PostRelease(const QString& AURL, const TStringList& AForm) {
    const QByteArray answer = Post(AURL, AForm);
    WriteDebugDump(QStringLiteral("URLReleaseEnvelopeNumber(Response).xml"), answer);
}

}  // namespace

bool TEnvelopeNumbers::StartRequest(const TRequestStarter& AStart, int ADealerNumber, const QString& ASession,
                                    std::function<bool(const QString&)> AThen) {
    // The format pads to at least three digits: dealer 7 is sent as "007" and dealer 1234 as
    // "1234". The form is complete before AStart runs, so the work needs nothing from this object.
    TStringList form = Form({{"DealerNumber", Format(QStringLiteral("%.3d"), {ADealerNumber})},
                             {"MachineID", IntToStr(MachineNumber)},
                             {"Quantity", QStringLiteral("1")},
                             {"Reusable", QStringLiteral("1")}});
    if (!ASession.isEmpty()) {
        form.Add(QStringLiteral("SessionID=") + ASession);
    }
    // Carries the number from the work to the callback. Both may run after this function has
    // returned, so a local variable would not do; no lock is needed because the callback starts
    // after the work has ended.
    auto number = std::make_shared<QString>();
    return AStart(
        QStringLiteral("Pidiendo el número de pedido…"),
        [form = std::move(form), number] {
            const QByteArray answer = Post(URLRequestEnvelopeNumber, form);
            WriteDebugDump(QStringLiteral("URLRequestEnvelopeNumber(Response).xml"), answer);
            const std::unique_ptr<TMemoryTable> table =
                DataPacket2DataSet(answer, QStringLiteral("EnvelopeNumber"));
            table->First();
            *number = table->AsString(QStringLiteral("EnvelopeNumber")).trimmed();
        },
        [this, number, then = std::move(AThen)] {
            // The callback captures this object, which must therefore outlive the request.
            if (number->isEmpty()) {
                throw ECheckoutAnswer(QStringLiteral("El servicio no ha dado un número de pedido"));
            }
            // Recorded before the caller's callback runs: if that throws, the number is still held
            // and TakeUnused can give it back.
            FHeld.insert(*number);
            // The service may hand out a number again after it was given back. Left in FReleased,
            // it would make StartRelease skip it the second time.
            FReleased.erase(*number);
            return then(*number);
        });
}

bool TEnvelopeNumbers::StartRelease(const TRequestStarter& AStart, const QString& AEnvelopeNumber,
                                    std::function<bool()> AThen) {
    // Nothing to post, so AThen runs at once on the calling thread and AStart is not used. FHeld
    // is not consulted: a number that this object did not take is posted as well.
    if (AEnvelopeNumber.isEmpty() || FReleased.count(AEnvelopeNumber) != 0) {
        return AThen();
    }
    return AStart(
        QStringLiteral("Devolviendo el número de pedido…"),
        [form = ReleaseForm(AEnvelopeNumber)] { PostRelease(URLReleaseEnvelopeNumber, form); },
        [this, AEnvelopeNumber, then = std::move(AThen)] {
            // Runs after a successful post. If the post fails, the number stays in FHeld, so
            // TakeUnused tries it again.
            FHeld.erase(AEnvelopeNumber);
            FReleased.insert(AEnvelopeNumber);
            return then();
        });
}

QString TEnvelopeNumbers::Request(int ADealerNumber, const QString& ASession) {
    QString number;
    // Capturing the local by reference works because StartRequestHere finishes before it returns;
    // a starter that defers the work would write to a dead variable.
    StartRequest(StartRequestHere, ADealerNumber, ASession, [&number](const QString& ANumber) {
        number = ANumber;
        return true;
    });
    return number;
}

void TEnvelopeNumbers::Release(const QString& AEnvelopeNumber) {
    StartRelease(StartRequestHere, AEnvelopeNumber, [] { return true; });
}

// The number does not enter FReleased, since it was used and not given back; a number that is not
// held is ignored.
void TEnvelopeNumbers::Consume(const QString& AEnvelopeNumber) {
    FHeld.erase(AEnvelopeNumber);
}

std::function<void()> TEnvelopeNumbers::TakeUnused() {
    std::vector<TStringList> forms;
    for (const QString& number : FHeld) {
        forms.push_back(ReleaseForm(number));
        // Marked before anything is posted, so a Release call made while the work is still waiting
        // does not post the number a second time.
        FReleased.insert(number);
    }
    // A second call finds nothing held and returns work that does nothing.
    FHeld.clear();
    // The address and the forms are copied into the work, which lets it run without this object
    // and without reading the setting later.
    return [url = URLReleaseEnvelopeNumber, forms = std::move(forms)] {
        for (const TStringList& form : forms) {
            // Caught per number, so with three numbers a failure on the first still leaves the
            // other two to be posted.
            try {
                PostRelease(url, form);
            } catch (...) {
                WriteLogException();
            }
        }
    };
}

}  // namespace brv
