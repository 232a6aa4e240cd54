// What the three delivery steps decide (home, shop, pick-up point): the envelope number a page holds for a
// dealer, the check of a home address, the province of a postal code, and the picker of a shop or pick-up
// point by province, town and district.
//
// Main thread only.
#pragma once

#include "checkout/Order.Services.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace brv {

class TDealer;
class TOrder;
class TProvince;

// The envelope number a delivery page holds.
class TEnvelopeHolder {
public:
    const QString& Number() const { return FNumber; }
    void SetNumber(const QString& AValue) { FNumber = AValue; }

    // Makes the held number one issued for ADealer. A number whose dealer part is ADealer is kept (nothing
    // is asked); any other is given back (the order's number emptied with it) and a new one requested,
    // except for dealer 0 when AZeroRequestsNone. ASetOrder puts the new number into the order at once.
    // ASession, when not empty, goes with the request. The requests start with AStart; AThen follows once
    // the holder holds the number, and the start answers as AStart does.
    bool Request(TEnvelopeNumbers& ANumbers, const TRequestStarter& AStart, TOrder& AOrder, int ADealer,
                 const QString& ASession, bool AZeroRequestsNone, bool ASetOrder,
                 std::function<bool()> AThen);
    // Gives the held number back; the order's number and the held one are emptied; then AThen, as above.
    bool Release(TEnvelopeNumbers& ANumbers, const TRequestStarter& AStart, TOrder& AOrder,
                 std::function<bool()> AThen);

private:
    QString FNumber;
};

// The address typed on the home page.
struct THomeAddress {
    QString FirstName;
    QString LastName;
    QString Address;
    QString PostalCode;
    QString City;
    QString StateOrProvince;
    QString TelephoneNumber;
};

// The field limits of the home page, counted in bytes of UTF-8.
enum : int {
    HomeFirstNameMax = 40,
    HomeLastNameMax = 40,
    HomeAddressMax = 50,
    HomePostalCodeMax = 10,
    HomeCityMax = 30,
    HomeProvinceMax = 25,
    HomeTelephoneMax = 12
};

// The first failure of the home page's check, or an empty text when the address can be sent to.
QString CheckHomeAddress(int ADealerNumber, const QString& AEnvelopeNumber, const THomeAddress& AAddress,
                         const QString& APostalCodeMask);
// Whether the postal code fits the mask: the same length; "8" a digit, "9" a digit 1 to 9, "0" a digit, any
// other mask character a character not below it.
bool PostalCodeMatchesMask(const QString& APostalCode, const QString& AMask);
// The first province (catalogue order) whose postal-code prefix begins APostalCode (an empty prefix fits
// every code), or nil.
TProvince* ProvinceOfPostalCode(const QString& APostalCode);

// The dealers a picker offers, narrowed by province, town and (for shops) district. A list with one entry
// chooses it at once, one level after the other; choosing a level lists the dealers that fit it, and the
// first of them is chosen.
class TDealerPicker {
public:
    // The dealers kept are the active ones with AShippingMethod (0 shops, 8 pick-up points).
    TDealerPicker(int AShippingMethod, bool AWithDistrict);

    // Reads the catalogue's dealers, sorted by province, town, district, postal code and address in their
    // search form.
    void Populate();
    bool Populated() const { return FPopulated; }
    const std::vector<TDealer*>& Dealers() const { return FDealers; }
    // Sorts dealers the picker's way.
    static void SortDealers(std::vector<TDealer*>& ADealers);

    void SetCountryCode(const QString& AValue) { FCountryCode = AValue; }
    const QString& CountryCode() const { return FCountryCode; }

    void ClearStateOrProvince();
    void ClearCity();
    void ClearDistrito();
    void ClearShops();
    // Fill the list when it is empty.
    void QueryStateOrProvince();
    void QueryCity();
    void QueryDistrito();
    void QueryShops();
    // A choice from a list (an index of it; -1 chooses nothing).
    void SelectStateOrProvince(int AIndex);
    void SelectCity(int AIndex);
    void SelectDistrito(int AIndex);
    void SelectShop(int AIndex);

    const QStringList& Provinces() const { return FProvinces; }
    const QStringList& Cities() const { return FCities; }
    const QStringList& Districts() const { return FDistricts; }
    const std::vector<TDealer*>& Shops() const { return FShops; }
    int ProvinceIndex() const { return FProvinceIndex; }
    int CityIndex() const { return FCityIndex; }
    int DistritoIndex() const { return FDistritoIndex; }
    int ShopIndex() const { return FShopIndex; }
    const QString& StateOrProvince() const { return FStateOrProvince; }
    const QString& City() const { return FCity; }
    const QString& Distrito() const { return FDistrito; }
    // The dealer chosen, nil for none.
    TDealer* Chosen() const { return FChosen; }
    // Forgets the chosen dealer (the lists stay).
    void ForgetChosen() { FChosen = nullptr; }

private:
    bool Matches(const TDealer* ADealer, int ALevel) const;
    void Collect(QStringList& AList, int& AIndex, int ALevel);

    int FShippingMethod;
    bool FWithDistrict;
    bool FPopulated = false;
    std::vector<TDealer*> FDealers;
    QString FCountryCode = QStringLiteral("ES");
    QStringList FProvinces;
    QStringList FCities;
    QStringList FDistricts;
    std::vector<TDealer*> FShops;
    int FProvinceIndex = -1;
    int FCityIndex = -1;
    int FDistritoIndex = -1;
    int FShopIndex = -1;
    QString FStateOrProvince;
    QString FCity;
    QString FDistrito;
    TDealer* FChosen = nullptr;
};

// Texts compared as the picker compares them: the same text, or both not empty and equal without regard to
// the case of A to Z.
bool SamePickerText(const QString& A, const QString& B);

// The card of a shop as HTML: its sign (or name) in large bold type, the address in bold, the postal code
// and town unless AWithTown is false, the opening hours that it has (texts 5780, 5781, 5782), remarks and
// telephone. Every value is escaped.
QString ShopCardHTML(TDealer* ADealer, bool AWithTown);
// The lines of a pick-up point: the address, the postal code and town unless AWithTown is false, and the
// opening hours it has; each followed by CR LF.
QString PickPointText(TDealer* ADealer, bool AWithTown);

}  // namespace brv
