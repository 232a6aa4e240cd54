// labels: web
// Price records, tier selection, the price of a local product code with its bill of materials and the
// large-format factor, and the download of missing codes from the chain peer.
#include "core/HTTPUtils.h"
#include "core/Prices.h"

#include "ChainPeer.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <utility>

using namespace brv;

namespace {

// Builds one price record in the layout ReadPriceMatrix expects: a 4-byte length, the code's
// bytes, an 8-byte quantity, an 8-byte amount and a 4-byte amount quantity, so a one-letter code
// gives 25 bytes. INT32_MIN as declaredLength means "use the real length", so any other value can
// put a false length in front of an unchanged code.
QByteArray Record(const QByteArray& code, double quantity, int64_t amount, float amountQuantity,
                  int32_t declaredLength = INT32_MIN) {
    QByteArray bytes;
    // Copies the value's memory as it is, so the argument's type decides how many bytes are
    // written and the byte order is the host's.
    const auto put = [&bytes](const auto& value) {
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    // The length counts bytes, not characters. The cast keeps the field at 32 bits whatever type
    // size() returns.
    put(declaredLength == INT32_MIN ? static_cast<int32_t>(code.size()) : declaredLength);
    bytes += code;
    put(quantity);
    put(amount);
    put(amountQuantity);
    return bytes;
}

// Makes a price list directly from its tiers, without passing through the checks of
// ReadPriceMatrix.
TPriceItemList Tiers(std::initializer_list<TPriceItem> items) {
    return TPriceItemList(items);
}

// Keeps the two globals that a price request depends on, the service URL and the dealer number,
// from leaking from one test into the next.
class PricesTest : public ::testing::Test {
protected:
    void SetUp() override {
        FSavedURL = URLRestService;
        FSavedDealer = DealerNumber;
        // A fixed dealer number lets a test compare the dealernumber parameter of a request with a
        // known value.
        DealerNumber = 99;
    }
    void TearDown() override {
        // Tests point the URL at a peer that is local to the test body and is gone by now, so the
        // old address must come back.
        URLRestService = FSavedURL;
        DealerNumber = FSavedDealer;
    }

private:
    QString FSavedURL;
    int FSavedDealer = 0;
};

}  // namespace

TEST_F(PricesTest, RecordsAreReadAndChecked) {
    // The second code has a character outside ASCII, so its byte length differs from its character
    // count and a reader that mixed them up would lose its place. Its amount quantity of 0 must be
    // read as 1.
    const QByteArray body = Record("B", 50, 300000, 100) + Record("Añ", 1, 3500, 0);
    const TPriceItemList items = ReadPriceMatrix(body);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Code, QStringLiteral("B"));
    EXPECT_EQ(items[0].Quantity, 50);
    EXPECT_EQ(items[0].Amount, 300000);
    EXPECT_EQ(items[0].AmountQuantity, 100.0f);
    EXPECT_EQ(items[1].Code, QStringLiteral("Añ"));
    EXPECT_EQ(items[1].AmountQuantity, 1.0f);  // 0 in the answer
    EXPECT_TRUE(ReadPriceMatrix(QByteArray()).empty());
    // Free items, and a tier that prices many units at once, are prices.
    EXPECT_EQ(ReadPriceMatrix(Record("FREE", 1, 0, 1) + Record("M", 1000, 100, 1000)).size(), 2u);

    const QByteArray good = Record("A", 1, 1, 1);
    // Each entry must make the whole read fail, even where valid records come before the bad one.
    // The last two entries are about prices that round to nothing: 1 / 3 is 0, and 10000 / 100000
    // is 0.1 for a single unit. The accepted "M" record also costs 0.1 per unit, but its tier
    // starts at 1000 units, where the price is 100.
    const std::pair<const char*, QByteArray> broken[] = {
        {"last record cut short", body + good.left(good.size() - 1)},
        {"length past the end", body + Record("A", 1, 1, 1, 1000)},
        {"negative length", Record("A", 1, 1, 1, -5)},
        {"length field cut short", body + QByteArray("\x01\x00", 2)},
        {"huge length", Record("A", 1, 1, 1, 0x7FFFFFFF)},
        {"NaN quantity", Record("A", std::nan(""), 1, 1)},
        {"infinite quantity", Record("A", -HUGE_VAL, 1, 1)},
        {"NaN amount quantity", Record("A", 1, 50000, std::nanf(""))},
        {"infinite amount quantity", Record("A", 1, 50000, HUGE_VALF)},
        {"amount of 2^62", Record("A", 1, int64_t{1} << 62, 1)},
        {"amount quantity of 1e-30", Record("A", 1, 1, 1e-30f)},
        // -2^31 units at 2^32 + 1 each cost -(2^63 + 2^31).
        {"price just below the money range", Record("A", 1, (int64_t{1} << 32) + 1, 1)},
        {"price just above the money range", Record("A", 1, -(int64_t{1} << 32) - 1, 1)},
        // A price below zero, or a count of units that makes the price vanish, is no price.
        {"negative amount", Record("A", 1, -99500, 1)},
        {"negative amount quantity", Record("A", 1, 99500, -1)},
        {"amount quantity of 3e38", Record("A", 1, 99500, 3e38f)},
        {"amount quantity above any order", Record("A", 1, 0, 4294967296.0f)},
        {"0.0001 for three units", Record("A", 1, 1, 3)},
        {"1.00 for 100000 units from the first", Record("A", 0, 10000, 100000)},
    };
    for (const auto& [name, bytes] : broken) {
        EXPECT_THROW(ReadPriceMatrix(bytes), EReadError) << name;
    }
}

TEST_F(PricesTest, ThePricesAtTheEndsOfTheMoneyRangeAreExact) {
    // 2^32 per unit: -2^31 units cost -2^63 and 2^31 - 1 units cost 2^63 - 2^32, both in 64 bits.
    const TPriceItemList items = ReadPriceMatrix(Record("A", -2147483648.0, int64_t{1} << 32, 1));
    // The tier starts at -2147483648, so even the smallest int quantity reaches it.
    EXPECT_EQ(GetItemPrice(QStringLiteral("A"), INT_MIN, &items), INT64_MIN);
    // INT64_MAX is 2^63 - 1, so subtracting 2^32 and then adding 1 gives 2^63 - 2^32 without ever
    // forming 2^63, which would overflow.
    EXPECT_EQ(GetItemPrice(QStringLiteral("A"), INT_MAX, &items), INT64_MAX - (int64_t{1} << 32) + 1);
}

TEST_F(PricesTest, TierSelection) {
    // Amounts are in ten-thousandths, so 3500 is 0.35. The last number is how many units that
    // amount pays for.
    const TPriceItemList prices = Tiers({{QStringLiteral("A"), 1, 3500, 1},
                                         {QStringLiteral("A"), 50, 3000, 1},
                                         {QStringLiteral("C"), 100, 300000, 100},
                                         {QStringLiteral("Z"), 0, 50000, 1},
                                         {QStringLiteral("Q"), 1, 10000, 3}});
    // The tier reached prices the whole order, not just the units above its start: 49 units cost
    // 49 x 3500 = 171500, while 50 cost 50 x 3000 = 150000, which is less.
    const std::tuple<const char*, int, TCurrency> cases[] = {
        {"A", 10, 35000},    // 10 x 0.35
        {"A", 49, 171500},   // first tier
        {"A", 50, 150000},   // second tier from 50 on
        {"A", 0, 0},         // below the smallest tier
        {"C", 150, 450000},  // 150 x 30.00 / 100
        {"Z", 0, 0},         // a tier at 0: 0 units cost nothing
        {"Q", 1, 3333},      // 1/3 of 1.00 rounded
        {"a", 10, 0},        // codes compare exactly
        {"none", 10, 0},
    };
    for (const auto& [code, quantity, price] : cases) {
        EXPECT_EQ(GetItemPrice(QString::fromLatin1(code), quantity, &prices), price)
            << code << " " << quantity;
    }
    // Without a list the price is 0, the same answer as for an unknown code, and nothing is
    // thrown.
    EXPECT_EQ(GetItemPrice(QStringLiteral("A"), 10, nullptr), 0);
}

// The price is the product's own item plus each bill line whose set options match the code, and
// the sum is then multiplied by the large-format factor. Options left unset in a line match any
// value.
TEST_F(PricesTest, LocalProductCodeWithBillOfMaterialsAndLargeFormat) {
    const TPriceItemList prices = Tiers({{QStringLiteral("BOOK"), 1, 100000, 1},
                                         {QStringLiteral("COVER"), 1, 23456, 1},
                                         {QStringLiteral("PAGE"), 1, 5000, 1},
                                         {QStringLiteral("OTHER"), 1, 999999, 1}});
    TPriceCode code;
    code.ITEMID = QStringLiteral("BOOK");
    code.Options.Product = 1;
    code.Options.Cover = 5;
    code.Options.NumberOfPages = 40;
    code.Options.PaperSize = 8;
    // The factor depends on the paper's width divided by this one: 250 / 200 is 1.25 and 230 / 200
    // is exactly 1.15, which still leaves the price unchanged.
    code.ProductHORZSIZE = 200;
    TPriceBOMLine cover;  // any product, cover 5
    cover.Options.Cover = 5;
    cover.ITEMID = QStringLiteral("COVER");
    TPriceBOMLine pages;  // product 1, 40 pages
    pages.Options.Product = 1;
    pages.Options.NumberOfPages = 40;
    pages.ITEMID = QStringLiteral("PAGE");
    TPriceBOMLine other;  // another cover: does not apply
    other.Options.Cover = 6;
    other.ITEMID = QStringLiteral("OTHER");
    const std::vector<TPriceBOMLine> lines{cover, pages, other};
    // 10.00 + 2.3456 + 0.50 = 12.8456 for one unit.
    const std::tuple<const char*, int, int, TCurrency> cases[] = {
        {"not large format", 0, 250, 128456},
        {"ratio 1.25: x4, two decimals", 0x40, 250, 513800},  // 51.3824 -> 51.38
        {"ratio exactly 1.15", 0x40, 230, 128456},
        {"ratio 2: x8", 0x40, 400, 1027600},  // 102.7648 -> 102.76
        {"narrower paper", 0x40, 100, 128456},
    };
    // One code object serves all the cases, so both the flags and the paper width are set on each
    // pass. Bit 0x40 turns the factor on: the same width of 250 costs 128456 without it and 513800
    // with it.
    for (const auto& [name, flags, paperWidth, price] : cases) {
        code.ProductFlags = flags;
        code.PaperSizeHORZSIZE = paperWidth;
        EXPECT_EQ(GetLocalProductCodePrice(code, 1, &prices, lines), price) << name;
    }
    // Goes back to the case that was multiplied by 4, so that each change below is the only reason
    // for the factor to disappear.
    code.ProductFlags = 0x40;
    code.PaperSizeHORZSIZE = 250;
    code.Options.PaperSize = 0;  // no paper size: no factor
    EXPECT_EQ(GetLocalProductCodePrice(code, 1, &prices, lines), 128456);
    // The paper size is restored first, so the zero width alone is tested. It would be the divisor
    // of the ratio.
    code.Options.PaperSize = 8;
    code.ProductHORZSIZE = 0;  // no width to compare with
    EXPECT_EQ(GetLocalProductCodePrice(code, 1, &prices, lines), 128456);
}

TEST_F(PricesTest, OnlyMissingCodesAreRequestedAndEncoded) {
    // Each price is a triple of quantity, amount and amount quantity. B's tiers are listed with 50
    // before 1, so the order checked later cannot simply be the order of the answer.
    const QJsonObject plan{
        {QStringLiteral("prices"),
         QJsonObject{{QStringLiteral("A"), QJsonArray{QJsonArray{1, 3500, 1}}},
                     {QStringLiteral("B"), QJsonArray{QJsonArray{50, 3000, 1}, QJsonArray{1, 3500, 0}}},
                     {QStringLiteral("C&D \"x\""), QJsonArray{QJsonArray{1, 100, 1}}}}}};
    TChainPeer peer(plan);
    URLRestService = peer.URL(QStringLiteral("/Brevane"));
    // A is already in the list, so only B should be asked for.
    TPriceItemList prices = Tiers({{QStringLiteral("A"), 1, 3500, 1}});
    TStringList codes;
    codes.Add(QStringLiteral("A"));
    codes.Add(QStringLiteral("B"));
    GetPriceMatrix(codes, &prices);
    QJsonArray requests = peer.Requests(QStringLiteral("PriceMatrix"));
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject query = requests[0].toObject().value(QLatin1String("query")).toObject();
    // The double quotes are part of the parameter's value, not just of this literal.
    EXPECT_EQ(query.value(QLatin1String("code")).toString(), QStringLiteral("\"B\""));
    EXPECT_EQ(query.value(QLatin1String("dealernumber")).toString(), QStringLiteral("\"99\""));
    // Sorted by code, then quantity; AmountQuantity 0 became 1.
    ASSERT_EQ(prices.size(), 3u);
    EXPECT_EQ(prices[1].Code, QStringLiteral("B"));
    EXPECT_EQ(prices[1].Quantity, 1);
    EXPECT_EQ(prices[1].AmountQuantity, 1.0f);
    EXPECT_EQ(prices[2].Quantity, 50);

    // Everything present: no request.
    GetPriceMatrix(codes, &prices);
    // The count is still 1 because the first call added B to the same list.
    EXPECT_EQ(peer.Requests(QStringLiteral("PriceMatrix")).size(), 1);

    // A code with query characters travels intact.
    codes.Clear();
    codes.Add(QStringLiteral("C&D \"x\""));
    GetPriceMatrix(codes, &prices);
    requests = peer.Requests(QStringLiteral("PriceMatrix"));
    ASSERT_EQ(requests.size(), 2);
    // The code is quoted twice. As comma text it gets quotes around it and its inner quotes
    // doubled, and the parameter then adds one more pair, which gives four quotes after the x.
    EXPECT_EQ(requests[1]
                  .toObject()
                  .value(QLatin1String("query"))
                  .toObject()
                  .value(QLatin1String("code"))
                  .toString(),
              QStringLiteral("\"\"C&D \"\"x\"\"\"\""));
    EXPECT_EQ(GetItemPrice(QStringLiteral("C&D \"x\""), 2, &prices), 200);
    // The list is where the downloaded prices go, so a null one is refused here, unlike in
    // GetItemPrice.
    EXPECT_THROW(GetPriceMatrix(codes, nullptr), EAssertionFailed);
}

// Every character a query gives a meaning to stays inside the code's value: the request has its two
// parameters and the chain reads back each code as it is.
TEST_F(PricesTest, QueryCharactersOfAnItemIdTravelIntact) {
    // The id and the value the chain reads: the comma text between double quotes (a code with a space is
    // quoted in the comma text too).
    const std::pair<const char*, const char*> ids[] = {
        {"A+B", "\"A+B\""},     {"C=D", "\"C=D\""}, {"E F", "\"\"E F\"\""}, {"G&code=H", "\"G&code=H\""},
        {"I%26J", "\"I%26J\""}, {"K#L", "\"K#L\""}, {"M?N", "\"M?N\""},     {"Ñ/€", "\"Ñ/€\""},
    };
    QJsonObject prices;
    for (const auto& [id, sent] : ids) {
        // All ids get the same tier, so a price of 700 below shows that the peer recognised the id
        // it was sent.
        prices.insert(QString::fromUtf8(id), QJsonArray{QJsonArray{1, 700, 1}});
    }
    TChainPeer peer(QJsonObject{{QStringLiteral("prices"), prices}});
    URLRestService = peer.URL(QStringLiteral("/Brevane"));
    for (const auto& [id, sent] : ids) {
        SCOPED_TRACE(id);
        const QString code = QString::fromUtf8(id);
        // A new list on each pass makes the code missing again, so a request is sent and last() is
        // the one for this id.
        TPriceItemList items;
        TStringList codes;
        codes.Add(code);
        GetPriceMatrix(codes, &items);
        const QJsonObject query = peer.Requests(QStringLiteral("PriceMatrix"))
                                      .last()
                                      .toObject()
                                      .value(QLatin1String("query"))
                                      .toObject();
        // An unescaped & would split the value: "G&code=H" would bring a second code parameter.
        // QJsonObject returns its keys sorted, so the order of the two names is fixed.
        EXPECT_EQ(query.keys(), (QStringList{QStringLiteral("code"), QStringLiteral("dealernumber")}));
        EXPECT_EQ(query.value(QLatin1String("code")).toString(), QString::fromUtf8(sent));
        EXPECT_EQ(GetItemPrice(code, 1, &items), 700);
    }
}

TEST_F(PricesTest, ErrorStatusAndBrokenAnswerRaise) {
    // The faults are chosen by request number: the first PriceMatrix request gets status 503, the
    // second an answer 3 bytes short, and the third is served normally. The calls below must keep
    // that order.
    const QJsonObject plan{
        {QStringLiteral("prices"), QJsonObject{{QStringLiteral("A"), QJsonArray{QJsonArray{1, 3500, 1}}}}},
        {QStringLiteral("faults"),
         QJsonArray{QJsonObject{{QStringLiteral("route"), QStringLiteral("PriceMatrix")},
                                {QStringLiteral("nth"), 1},
                                {QStringLiteral("action"), QStringLiteral("status")},
                                {QStringLiteral("status"), 503},
                                {QStringLiteral("reason"), QStringLiteral("Service Unavailable")}},
                    QJsonObject{{QStringLiteral("route"), QStringLiteral("PriceMatrix")},
                                {QStringLiteral("nth"), 2},
                                {QStringLiteral("action"), QStringLiteral("short")},
                                {QStringLiteral("missing"), 3}}}}};
    TChainPeer peer(plan);
    URLRestService = peer.URL(QStringLiteral("/Brevane"));
    // The exception is caught by hand because its text is checked too, with both the status and
    // the reason sent by the peer.
    try {
        GetPriceMatrix(QStringLiteral("A"));
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error HTTP 503 - Service Unavailable"));
    }
    EXPECT_THROW(GetPriceMatrix(QStringLiteral("A")), EReadError);
    // The same call now succeeds, so the two failures leave nothing behind that blocks a later
    // download.
    EXPECT_EQ(GetPriceMatrix(QStringLiteral("A")).size(), 1u);
    EXPECT_TRUE(GetPriceMatrix(QString()).empty());
    // Three calls with a code made three requests, so the call with an empty string returned
    // without contacting the peer.
    EXPECT_EQ(peer.Requests().size(), 3);
}
