// The chain's web services that the checkout calls: the dealer's price and tax data, the countries, the
// dealer table, the customer login and customer data, the shipping price, and the envelope numbers (the
// order numbers the chain hands out per dealer).
//
// Each request is a plain function that posts (or gets) through the HTTP layer, so every address must be
// https unless it is a loopback one. A status other than 200 raises "Error HTTP %d - %s"; an answer that
// cannot be read raises before anything is changed, and so does one longer than its service ever answers
// (EHTTPTooLarge, as soon as the limit is passed: a few kilobytes for a login, a customer, a shipping price,
// an envelope number or the dealer's tax data, 1 MiB for the countries, 16 MiB for the dealer table). The
// readers take the whole answer first and the callers apply it afterwards, so a bad answer never leaves an
// order or the settings half changed.
//
// The requests and readers run on any thread (the checkout runs them on a worker); what applies an answer to
// the settings, the catalogue or an order runs on the main thread.
//
// At log level 0 the answers are saved in the user data folder under the names of their services; the
// password, the session id and the customer's details in an answer never reach those copies.
#pragma once

#include "core/DataPacket.h"
#include "rtl/Exceptions.h"
#include "rtl/Money.h"
#include "rtl/StringList.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace brv {

class TCountry;
class TDealer;
class TOrder;
class TShippingWork;

// The identifier of the program that the login service expects with every login (a GUID in braces).
extern QString LoginProductCode;

// An answer of a checkout service that cannot be used.
BRV_DECLARE_EXCEPTION(ECheckoutAnswer, EReadError)

// Runs a piece of work that makes requests (with a text to show while it runs): the checkout window runs it
// on a worker. The work touches no window, no catalogue and no order.
using TRequestRunner = std::function<void(const QString& AText, const std::function<void()>& AWork)>;
// The runner that does the work on the calling thread.
void RunRequestHere(const QString& AText, const std::function<void()>& AWork);
// Starts one request of a chain: AWork (as a runner's) off the window's thread, then AThen on it, which
// answers whether the checkout moves on. The start answers AThen's answer when AThen ran before it returned,
// else false (AThen's answer then goes to the step that started the chain). A failed request does not run
// AThen.
using TRequestStarter =
    std::function<bool(const QString& AText, std::function<void()> AWork, std::function<bool()> AThen)>;
// The starter that runs AWork and AThen on the calling thread; AWork's failure is raised.
bool StartRequestHere(const QString& AText, std::function<void()> AWork, std::function<bool()> AThen);

// --- Debug copies ---------------------------------------------------------------------------------------

// An XML answer for its debug copy, with every element and attribute whose name is a secret's (IsSecretField:
// the session, the password) holding "***", in whatever form the XML carries it (text, CDATA, character
// references). An answer that is not well-formed XML is not copied: the copy is a note of its size.
QByteArray WithoutSession(const QByteArray& AAnswer);
// A data packet for its debug copy: every value of its rows (each element of ROWDATA, and any element ROW)
// "***", the fields kept. Not well-formed XML gives
// a note of its size.
QByteArray WithoutRowValues(const QByteArray& AAnswer);

// --- Dealer price and tax data --------------------------------------------------------------------------

// The dealer's money settings as the service answers them; an element the answer lacks stays empty.
struct TDealerTaxData {
    std::optional<QString> PriceCurrency;
    std::optional<float> TaxRate;
    std::optional<QString> TaxDescription;
    std::optional<bool> TaxIncludedFlag;
};

// Reads the answer: a root element whose children are PriceCurrency, TaxType (a number), TaxDescription and
// TaxIncludedFlag (true/false or 1/0). Raises ECheckoutAnswer for malformed XML or a value of the wrong form.
TDealerTaxData ParseDealerTaxData(const QByteArray& AAnswer);
// Replaces the settings PriceCurrency, TaxRate, TaxDescription and TaxIncludedFlag by the values the answer
// holds; a value it lacks keeps the setting as it was (logged).
void ApplyDealerTaxData(const TDealerTaxData& AData);
// Posts DealerNumber to URLDealerData and reads the answer; nothing, without a request, when that address is
// empty. Any thread.
std::optional<TDealerTaxData> FetchDealerTaxData();
// FetchDealerTaxData, then applies the answer. False, without a request, when that address is empty.
bool RequestDealerTaxData();
// The order's currency and tax settings from the settings (after the dealer data changed them).
void RefreshOrderTaxSettings(TOrder& AOrder);

// --- Countries ------------------------------------------------------------------------------------------

struct TCountryRow {
    QString CountryCode;
    QString Name;
    QString PostalCodeMask;
    bool UE = false;
};

// Reads the countries' data packet; every row must have its four fields. Raises the packet's errors.
std::vector<TCountryRow> ParseCountries(const QByteArray& AAnswer);
// GET URLCountry; the answer saved as "URLCountry(Response).xml" at log level 0.
std::vector<TCountryRow> RequestCountries();
// Every country is enabled when the rows name its code (compared exactly), and then takes the row's name,
// mask and UE. Nothing is written to the database; rows without a country change nothing.
void MergeCountries(const std::vector<TCountryRow>& ARows, const std::vector<TCountry*>& ACountries);

// --- Dealers --------------------------------------------------------------------------------------------

// One dealer object of the dealer table's answer. The address fields are read only for an active dealer.
struct TDealerRow {
    int ID = 0;
    bool Active = false;
    int Release = 0;
    QString Name, AddressLine1, AddressLine2, AddressLine3, PostalCode, City, StateOrProvince, CountryCode,
        TelephoneNumber, horario_lv, horario_s, horario_f, observaciones, rotulo, distrito;
    double longitud = 0;
    double latitud = 0;
    int ShippingMethod = 0;
};

// The largest Release among the dealers, 0 for none.
int LargestDealerRelease(const std::vector<TDealer*>& ADealers);
// Reads the JSON array of dealer objects. A member that is missing or of the wrong type, an element that is
// not an object, or a body that is not an array raises ECheckoutAnswer; a JSON null reads as an empty text
// or 0.
std::vector<TDealerRow> ParseDealerList(const QByteArray& AAnswer);
// GET URLRestService + "/Dealers", with Release when ARelease is above 0; the body of the answer.
QByteArray RequestDealerList(int ARelease);
// Writes the dealers of the answer into the catalogue in one transaction: an existing dealer is updated (an
// inactive one only in Release and Active), a new one inserted. When the answer cannot be read or the
// database fails, nothing changes (the transaction is rolled back and every dealer touched is read again)
// and false is returned; the failure is logged.
bool MergeDealers(const QByteArray& AAnswer);

// --- Customer login -------------------------------------------------------------------------------------

struct TLoginRequest {
    int DealerNumber = 0;
    QString UserName;
    QString Password;
    int Language = 0;
};

struct TLoginAnswer {
    bool Accepted = false;  // the root's attribute login is "OK", compared with letter case
    QString Session;        // PHPSession, on success
    QString Message;        // message, on refusal
};

// The login's form fields, in the order the service expects them.
TStringList LoginForm(const TLoginRequest& ARequest);
// Raises ECheckoutAnswer for malformed XML.
TLoginAnswer ParseLoginAnswer(const QByteArray& AAnswer);
// Posts the login. At log level 0 the form is saved as "URLUserLogin(Request).XML" (UTF-16, the password
// and session replaced by "***") and the answer as "URLUserLogin(Response).XML" (every element and
// attribute of a session or password replaced, whatever form the XML gives it).
TLoginAnswer RequestLogin(const TLoginRequest& ARequest);

struct TCustomerData {
    QString Number, EmailAddress, FirstName, LastName, AddressLine1, AddressLine2, AddressLine3, City,
        StateOrProvince, PostalCode, CountryCode, TelephoneNumber, TaxID;
};

// The first row of the customer data packet; all empty when it has none. A field the packet lacks raises
// EDatabaseError "Field '%s' not found".
TCustomerData ParseCustomerData(const QByteArray& AAnswer);
// Posts DealerNumber, PHPSession and SessionID to URLCustomerData. The copy of the answer at log level 0
// keeps the packet's fields, not the customer's values.
TCustomerData RequestCustomerData(int ADealerNumber, const QString& ASession);
// The order's customer fields from the data.
void ApplyCustomerData(const TCustomerData& AData, TOrder& AOrder);

// --- Shipping price -------------------------------------------------------------------------------------

struct TShippingPrice {
    QString Code;
    QString Description;
    TMoney Price;
    int ShippingMethod = 0;
    QString ShippingMethodDescription;
};

// The first row of the answer. An answer without rows raises ECheckoutAnswer "No hay precio de envío para
// esa dirección".
TShippingPrice ParseShippingPrice(const QByteArray& AAnswer);
// Posts DealerNumber, CountryCode, PostalCode and ShippingMethodID to URLPriceShipping.
TShippingPrice RequestShippingPrice(int ADealerNumber, const QString& ACountryCode,
                                    const QString& APostalCode, int AShippingMethod);
// The work's code, description, price and method from the answer, its tax rate from the dealer's; then the
// order's totals.
void ApplyShippingPrice(const TShippingPrice& APrice, TShippingWork& AWork, TOrder& AOrder);

// --- Envelope numbers -----------------------------------------------------------------------------------

// The dealer an envelope number was issued for: characters 7 to 10 of a 10-character number, 7 to 12 of
// 12 characters, 9 to 14 of 14 characters; 0 for any other length. Digits that are not a number raise
// EConvertError.
int EnvelopeDealer(const QString& AEnvelopeNumber);

// The envelope numbers of one checkout: every number taken from the service is remembered until it is given
// back or used by a sent order, so that the checkout can give back what it took and did not use.
class TEnvelopeNumbers {
public:
    // Posts DealerNumber ("%.3d"), MachineID, Quantity "1", Reusable "1" and, when ASession is not empty,
    // SessionID to URLRequestEnvelopeNumber; the answer's EnvelopeNumber (which must not be empty).
    QString Request(int ADealerNumber, const QString& ASession = QString());
    // Posts ReusableNumber to URLReleaseEnvelopeNumber, unless the number is empty or was given back by
    // this checkout already.
    void Release(const QString& AEnvelopeNumber);
    // Request and Release started with AStart (they run on the calling thread): AThen follows with the number
    // taken (once the number is given back, or at once when there is nothing to give back); the start answers
    // as AStart does.
    bool StartRequest(const TRequestStarter& AStart, int ADealerNumber, const QString& ASession,
                      std::function<bool(const QString&)> AThen);
    bool StartRelease(const TRequestStarter& AStart, const QString& AEnvelopeNumber,
                      std::function<bool()> AThen);
    // The number went out with the order: it is not given back.
    void Consume(const QString& AEnvelopeNumber);
    // Takes out every number taken and neither given back nor used: from then on they count as given back.
    // The work it answers gives them back on whatever thread runs it, without this object (which may be gone
    // by then); a failure is logged and the others are still given back.
    std::function<void()> TakeUnused();
    // Taken and neither given back nor used.
    const std::set<QString>& Held() const { return FHeld; }

private:
    std::set<QString> FHeld;
    std::set<QString> FReleased;
};

}  // namespace brv
