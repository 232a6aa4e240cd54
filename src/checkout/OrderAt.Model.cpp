/*
 * Holds the decisions behind the delivery steps: swapping a held envelope number for one of
 * another dealer, checking a typed home address, narrowing dealers down to a chosen one, and
 * turning a dealer into card text. The envelope work runs as a chain of continuations, giving back
 * first, then requesting, then the caller's step, with the held number as shared state. The picker
 * works on the dealers that Populate gathers, so that call comes before the queries. From there
 * each choice clears the levels below it and refills them, down to the shop list, whose first
 * entry becomes the chosen dealer.
 */
#include "checkout/OrderAt.Model.h"

#include "catalog/Entities.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "zuvo/Order.h"

#include <algorithm>

namespace brv {

// --- Envelope numbers --------------------------------------------------------------------------------------

bool TEnvelopeHolder::Request(TEnvelopeNumbers& ANumbers, const TRequestStarter& AStart, TOrder& AOrder,
                              int ADealer, const QString& ASession, bool AZeroRequestsNone, bool ASetOrder,
                              std::function<bool()> AThen) {
    // The dealer is read out of the number itself, so no separate field has to be kept in step
    // with it. On this path the order is not written, whatever ASetOrder says.
    if (EnvelopeDealer(FNumber) == ADealer) {
        return AThen();
    }
    // Giving back has to finish before the new request starts: the release clears FNumber in its
    // continuation, which would wipe a number stored earlier. The continuations hold this,
    // ANumbers and AOrder by reference, so all three must outlive the requests.
    return Release(ANumbers, AStart, AOrder,
                   [this, &ANumbers, AStart, &AOrder, ADealer, ASession, AZeroRequestsNone, ASetOrder,
                    then = std::move(AThen)]() mutable {
                       // The old number is already gone here, so AThen runs with an empty holder.
                       if (ADealer == 0 && AZeroRequestsNone) {
                           return then();
                       }
                       return ANumbers.StartRequest(
                           AStart, ADealer, ASession,
                           [this, &AOrder, ASetOrder, then = std::move(then)](const QString& ANumber) {
                               FNumber = ANumber;
                               if (ASetOrder) {
                                   AOrder.SetEnvelopeNumber(FNumber);
                               }
                               return then();
                           });
                   });
}

bool TEnvelopeHolder::Release(TEnvelopeNumbers& ANumbers, const TRequestStarter& AStart, TOrder& AOrder,
                              std::function<bool()> AThen) {
    // With nothing held there is nothing to ask, and the order's own number stays as it is.
    if (FNumber.isEmpty()) {
        return AThen();
    }
    // Both numbers are emptied inside the continuation, so they stay in place until the release
    // gets that far.
    return ANumbers.StartRelease(AStart, FNumber, [this, &AOrder, then = std::move(AThen)] {
        AOrder.SetEnvelopeNumber(QString());
        FNumber.clear();
        return then();
    });
}

// --- The home address --------------------------------------------------------------------------------------

bool PostalCodeMatchesMask(const QString& APostalCode, const QString& AMask) {
    // Equal lengths also keep APostalCode[i] in range below. An empty mask therefore fits only an
    // empty code.
    if (APostalCode.size() != AMask.size()) {
        return false;
    }
    for (qsizetype i = 0; i < AMask.size(); ++i) {
        const QChar c = APostalCode[i];
        const QChar m = AMask[i];
        bool fits;
        if (m == u'8' || m == u'0') {
            fits = c >= u'0' && c <= u'9';
        } else if (m == u'9') {
            fits = c >= u'1' && c <= u'9';
        } else {
            // Compares character codes, so a mask character sets a lower bound and not an exact
            // match: mask "3" takes "3", "7" and also letters, but not "2".
            fits = c >= m;
        }
        if (!fits) {
            return false;
        }
    }
    return true;
}

// A prefix test in list order: with a province whose prefix is "28", the code "28013" finds it
// unless an earlier entry also fits.
TProvince* ProvinceOfPostalCode(const QString& APostalCode) {
    for (TProvince* province : CatalogueManager->List<TProvince>()) {
        if (APostalCode.startsWith(province->PostalCode(), Qt::CaseSensitive)) {
            return province;
        }
    }
    return nullptr;
}

// The order of the tests decides which message is shown when several things are wrong. Missing
// values come before lengths, and the mask and province tests run last, on a postal code known not
// to be empty.
QString CheckHomeAddress(int ADealerNumber, const QString& AEnvelopeNumber, const THomeAddress& AAddress,
                         const QString& APostalCodeMask) {
    if (ADealerNumber == 0) {
        return QStringLiteral("No hay una tienda seleccionada");
    }
    if (AEnvelopeNumber.isEmpty()) {
        return QStringLiteral("No existe un numero de pedido");
    }
    if (AAddress.FirstName.isEmpty()) {
        return GetResourceString(5772);
    }
    if (AAddress.Address.isEmpty() || AAddress.PostalCode.isEmpty() || AAddress.City.isEmpty() ||
        AAddress.StateOrProvince.isEmpty()) {
        return GetResourceString(5773);
    }
    // Limits count UTF-8 bytes, not characters: "ñ" takes two, so 21 of them make 42 bytes and
    // exceed a limit of 40.
    const auto bytes = [](const QString& AText) { return AText.toUtf8().size(); };
    if (bytes(AAddress.FirstName) > HomeFirstNameMax) {
        return GetResourceString(5774);
    }
    if (bytes(AAddress.Address) > HomeAddressMax) {
        return GetResourceString(5775);
    }
    if (bytes(AAddress.PostalCode) > HomePostalCodeMax) {
        return GetResourceString(5776);
    }
    if (bytes(AAddress.City) > HomeCityMax) {
        return GetResourceString(5777);
    }
    if (bytes(AAddress.StateOrProvince) > HomeProvinceMax) {
        return GetResourceString(5778);
    }
    if (!PostalCodeMatchesMask(AAddress.PostalCode, APostalCodeMask)) {
        return GetResourceString(5677);
    }
    // A code that belongs to no known province passes; only a province found and not active is
    // refused.
    if (const TProvince* province = ProvinceOfPostalCode(AAddress.PostalCode);
        province != nullptr && !province->Active()) {
        return GetResourceString(15745);
    }
    return QString();
}

// --- The dealer picker -------------------------------------------------------------------------------------

namespace {

// Only A to Z change, so "Ñ" and "ñ" stay different to the comparisons built on this.
QChar AsciiLower(QChar AChar) {
    return AChar >= u'A' && AChar <= u'Z' ? QChar(AChar.unicode() + 32) : AChar;
}

// Compares by character code, not by locale. When one text begins the other, the shorter comes
// first: "Ab" against "abc" is equal for two characters and then gives -1.
int CompareAsciiText(const QString& A, const QString& B) {
    const qsizetype n = std::min(A.size(), B.size());
    for (qsizetype i = 0; i < n; ++i) {
        const ushort a = AsciiLower(A[i]).unicode();
        const ushort b = AsciiLower(B[i]).unicode();
        if (a != b) {
            return a < b ? -1 : 1;
        }
    }
    return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

}  // namespace

// Two empty texts are the same, but an empty one never equals a filled one.
bool SamePickerText(const QString& A, const QString& B) {
    if (A == B) {
        return true;
    }
    return !A.isEmpty() && !B.isEmpty() && CompareAsciiText(A, B) == 0;
}

TDealerPicker::TDealerPicker(int AShippingMethod, bool AWithDistrict)
    : FShippingMethod(AShippingMethod), FWithDistrict(AWithDistrict) {}

// The first field that differs decides. Dealers equal in all five fields compare as not less
// either way, as std::sort requires, and their order among themselves is not fixed.
void TDealerPicker::SortDealers(std::vector<TDealer*>& ADealers) {
    std::sort(ADealers.begin(), ADealers.end(), [](const TDealer* A, const TDealer* B) {
        const QString a[] = {A->StateOrProvince(), A->City(), A->distrito(), A->PostalCode(),
                             A->AddressLine1()};
        const QString b[] = {B->StateOrProvince(), B->City(), B->distrito(), B->PostalCode(),
                             B->AddressLine1()};
        for (int i = 0; i < 5; ++i) {
            const int order = CompareAsciiText(NormalizeSearchText(a[i]), NormalizeSearchText(b[i]));
            if (order != 0) {
                return order < 0;
            }
        }
        return false;
    });
}

// Keeps pointers to the catalogue's dealers without owning them. Lists already gathered are not
// touched, and the queries skip filled lists, so ClearStateOrProvince is needed before new dealers
// show up in them.
void TDealerPicker::Populate() {
    FDealers.clear();
    for (TDealer* dealer : CatalogueManager->List<TDealer>()) {
        if (dealer->Active() && dealer->ShippingMethod() == FShippingMethod) {
            FDealers.push_back(dealer);
        }
    }
    SortDealers(FDealers);
    FPopulated = true;
}

// Clearing runs downwards: each level empties its text, list and index and then the next level,
// ending with the shops and the chosen dealer. A narrower choice thus never outlives the wider one
// it was made under.
void TDealerPicker::ClearStateOrProvince() {
    FStateOrProvince.clear();
    FProvinces.clear();
    FProvinceIndex = -1;
    ClearCity();
}

void TDealerPicker::ClearCity() {
    FCity.clear();
    FCities.clear();
    FCityIndex = -1;
    if (FWithDistrict) {
        ClearDistrito();
    } else {
        ClearShops();
    }
}

void TDealerPicker::ClearDistrito() {
    FDistrito.clear();
    FDistricts.clear();
    FDistritoIndex = -1;
    ClearShops();
}

void TDealerPicker::ClearShops() {
    FShops.clear();
    FShopIndex = -1;
    FChosen = nullptr;
}

// ALevel is the list being collected, and the test covers the levels above it: 0 checks the
// country, 1 adds the province, 2 adds the town.
bool TDealerPicker::Matches(const TDealer* ADealer, int ALevel) const {
    if (!SamePickerText(ADealer->CountryCode(), FCountryCode)) {
        return false;
    }
    if (ALevel >= 1 && !SamePickerText(ADealer->StateOrProvince(), FStateOrProvince)) {
        return false;
    }
    return ALevel < 2 || SamePickerText(ADealer->City(), FCity);
}

void TDealerPicker::Collect(QStringList& AList, int& AIndex, int ALevel) {
    if (!AList.isEmpty()) {
        return;
    }
    for (const TDealer* dealer : FDealers) {
        if (!Matches(dealer, ALevel)) {
            continue;
        }
        const QString value =
            ALevel == 0 ? dealer->StateOrProvince() : (ALevel == 1 ? dealer->City() : dealer->distrito());
        // Spellings that differ only in A to Z case share one entry, "Madrid" and "MADRID" for
        // instance, and the first in sorted order is kept. An empty value counts as an entry too,
        // so a town whose dealers have no district gets one empty district.
        if (std::none_of(AList.begin(), AList.end(),
                         [&value](const QString& AItem) { return CompareAsciiText(AItem, value) == 0; })) {
            AList << value;
        }
    }
    AIndex = -1;
}

void TDealerPicker::QueryStateOrProvince() {
    WriteLog(QStringLiteral("QueryStateOrProvince()"), 0);
    if (!FProvinces.isEmpty()) {
        return;
    }
    Collect(FProvinces, FProvinceIndex, 0);
    // A sole entry is chosen at once, which queries the towns and may cascade down to a shop in
    // this one call.
    if (FProvinces.size() == 1) {
        SelectStateOrProvince(0);
    }
}

void TDealerPicker::QueryCity() {
    WriteLog(QStringLiteral("QueryCity()"), 0);
    if (!FCities.isEmpty()) {
        return;
    }
    Collect(FCities, FCityIndex, 1);
    if (FCities.size() == 1) {
        SelectCity(0);
    }
}

void TDealerPicker::QueryDistrito() {
    WriteLog(QStringLiteral("QueryDistrito()"), 0);
    if (!FDistricts.isEmpty()) {
        return;
    }
    Collect(FDistricts, FDistritoIndex, 2);
    if (FDistricts.size() == 1) {
        SelectDistrito(0);
    }
}

// An empty town or district does not filter, so choosing a province already lists all its dealers.
// That is why Matches, which compares the town strictly, is not used here. The province is
// compared even when empty.
void TDealerPicker::QueryShops() {
    WriteLog(QStringLiteral("QueryShops()"), 0);
    if (!FShops.empty()) {
        return;
    }
    for (TDealer* dealer : FDealers) {
        if (SamePickerText(dealer->CountryCode(), FCountryCode) &&
            SamePickerText(dealer->StateOrProvince(), FStateOrProvince) &&
            (FCity.isEmpty() || SamePickerText(dealer->City(), FCity)) &&
            (FDistrito.isEmpty() || SamePickerText(dealer->distrito(), FDistrito))) {
            FShops.push_back(dealer);
        }
    }
    if (!FShops.empty()) {
        SelectShop(0);
    }
}

// An index outside the list, -1 included, leaves the current choice as it was.
void TDealerPicker::SelectStateOrProvince(int AIndex) {
    if (AIndex < 0 || AIndex >= FProvinces.size()) {
        return;
    }
    FProvinceIndex = AIndex;
    FStateOrProvince = FProvinces[AIndex];
    ClearCity();
    QueryCity();
    // If the province had a single town, QueryCity has already chosen it and filled the shops, and
    // this call returns at once. With several towns it lists the whole province.
    QueryShops();
}

void TDealerPicker::SelectCity(int AIndex) {
    if (AIndex < 0 || AIndex >= FCities.size()) {
        return;
    }
    FCityIndex = AIndex;
    FCity = FCities[AIndex];
    if (FWithDistrict) {
        // The old districts must go first, since QueryDistrito does nothing while its list is
        // filled.
        ClearDistrito();
        QueryDistrito();
    } else {
        ClearShops();
    }
    QueryShops();
}

void TDealerPicker::SelectDistrito(int AIndex) {
    if (AIndex < 0 || AIndex >= FDistricts.size()) {
        return;
    }
    FDistritoIndex = AIndex;
    FDistrito = FDistricts[AIndex];
    ClearShops();
    QueryShops();
}

// FChosen points into the catalogue's dealers and changes together with the index; an index out of
// range changes neither.
void TDealerPicker::SelectShop(int AIndex) {
    if (AIndex < 0 || AIndex >= static_cast<int>(FShops.size())) {
        return;
    }
    FShopIndex = AIndex;
    FChosen = FShops[static_cast<size_t>(AIndex)];
}

// --- Cards -------------------------------------------------------------------------------------------------

QString ShopCardHTML(TDealer* ADealer, bool AWithTown) {
    const auto e = [](const QString& AText) { return AText.toHtmlEscaped(); };
    const QString title = ADealer->rotulo().isEmpty() ? ADealer->Name() : ADealer->rotulo();
    QString html = QStringLiteral("<p style=\"font-size:12pt; margin:0\"><b>%1</b></p>").arg(e(title));
    html += QStringLiteral("<p style=\"font-size:9pt; margin-top:4px\"><b>%1</b>")
                .arg(e(ADealer->AddressLine1()));
    if (AWithTown) {
        // Both values go in with one arg call, so a "%2" inside the first is not taken for a
        // placeholder.
        html += QStringLiteral("<br>%1 %2").arg(e(ADealer->PostalCode()), e(ADealer->City()));
    }
    const std::pair<int, QString> hours[] = {
        {5780, ADealer->horario_lv()}, {5781, ADealer->horario_s()}, {5782, ADealer->horario_f()}};
    for (const auto& [text, value] : hours) {
        if (!value.isEmpty()) {
            html += QStringLiteral("<br>%1: %2").arg(e(GetResourceString(text)), e(value));
        }
    }
    if (!ADealer->observaciones().isEmpty()) {
        html += QStringLiteral("<br>") + e(ADealer->observaciones());
    }
    // Closes the paragraph opened with the address, so the lines added in between must stay inside
    // it.
    html += QStringLiteral("<br>") + e(ADealer->TelephoneNumber()) + QStringLiteral("</p>");
    return html;
}

// Plain text with nothing escaped, unlike the shop card, so it needs escaping before use as HTML.
QString PickPointText(TDealer* ADealer, bool AWithTown) {
    const QString eol = QStringLiteral("\r\n");
    QString text = ADealer->AddressLine1() + eol;
    if (AWithTown) {
        text += ADealer->PostalCode() + QLatin1Char(' ') + ADealer->City() + eol;
    }
    const std::pair<int, QString> hours[] = {
        {5780, ADealer->horario_lv()}, {5781, ADealer->horario_s()}, {5782, ADealer->horario_f()}};
    for (const auto& [id, value] : hours) {
        if (!value.isEmpty()) {
            text += GetResourceString(id) + QStringLiteral(": ") + value + eol;
        }
    }
    return text;
}

}  // namespace brv
