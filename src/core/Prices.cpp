#include "core/Prices.h"

#include "dunmarro/maindefs.h"
#include "rtl/Exceptions.h"
#include "rtl/Math.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace brv {

namespace {

// The price of a quantity at a record's rate, before rounding to money.
double UnroundedPrice(const TPriceItem& AItem, int AQuantity) {
    return static_cast<double>(AQuantity) * static_cast<double>(AItem.Amount) /
           static_cast<double>(AItem.AmountQuantity);
}

// A record must make sense before anything is priced at it: an amount of no less than zero, paid for by a
// positive number of units that no order can exceed (an int), and a positive amount that does not round to
// nothing at the tier's first quantity (one unit at least); its quantities are finite, and the price of every
// quantity GetItemPrice can be asked for (an int) fits the 64-bit money value. The rounded price is monotonic
// in the quantity, so the prices of the smallest and the largest int bound all others.
bool PriceFits(const TPriceItem& AItem) {
    if (!std::isfinite(AItem.Quantity) || !std::isfinite(AItem.AmountQuantity)) {
        return false;
    }
    if (AItem.Amount < 0 || !(AItem.AmountQuantity > 0) ||
        static_cast<double>(AItem.AmountQuantity) > static_cast<double>(INT_MAX)) {
        return false;
    }
    constexpr double kMoneyLimit = 9223372036854775808.0;  // 2^63
    for (const int quantity : {INT_MIN, INT_MAX}) {
        const double price = UnroundedPrice(AItem, quantity);
        if (!(price >= -kMoneyLimit && price < kMoneyLimit)) {  // also refuses an infinite or NaN quotient
            return false;
        }
    }
    // Known to fit from here: the first quantity's price lies between those of the smallest and largest int.
    const double first = std::max(1.0, std::ceil(AItem.Quantity));
    if (AItem.Amount > 0 && first <= INT_MAX && Round(UnroundedPrice(AItem, static_cast<int>(first))) == 0) {
        return false;
    }
    return true;
}

}  // namespace

TPriceItemList ReadPriceMatrix(const QByteArray& ABody) {
    TPriceItemList items;
    const auto invalid = [] {
        return EReadError(QStringLiteral(
            "No se puede obtener el precio: el servicio de precios ha dado una respuesta no válida"));
    };
    qsizetype at = 0;
    const qsizetype size = ABody.size();
    const auto read = [&](void* target, qsizetype count) {
        if (count < 0 || size - at < count) {
            throw invalid();
        }
        std::memcpy(target, ABody.constData() + at, static_cast<size_t>(count));
        at += count;
    };
    // The fixed part of a record after its code: Quantity, Amount, AmountQuantity.
    constexpr qsizetype kFixed = 8 + 8 + 4;
    while (at < size) {
        int32_t length = 0;
        read(&length, 4);
        if (length < 0 || size - at < length + kFixed) {
            throw invalid();
        }
        TPriceItem item;
        item.Code = QString::fromUtf8(ABody.constData() + at, length);
        at += length;
        read(&item.Quantity, 8);
        read(&item.Amount, 8);
        read(&item.AmountQuantity, 4);
        if (item.AmountQuantity == 0) {
            item.AmountQuantity = 1;
        }
        if (!PriceFits(item)) {
            throw invalid();
        }
        items.push_back(std::move(item));
    }
    return items;
}

void SortPriceItems(TPriceItemList& AItems) {
    std::sort(AItems.begin(), AItems.end(), [](const TPriceItem& a, const TPriceItem& b) {
        const int c = QString::compare(a.Code, b.Code, Qt::CaseSensitive);
        if (c != 0) {
            return c < 0;
        }
        return std::trunc(a.Quantity) < std::trunc(b.Quantity);
    });
}

TStringList MissingPriceCodes(const TStringList& ACodes, const TPriceItemList& APrices) {
    TStringList missing;
    for (int i = 0; i < ACodes.Count(); ++i) {
        const QString& code = ACodes[i];
        const bool held = std::any_of(APrices.begin(), APrices.end(),
                                      [&code](const TPriceItem& item) { return item.Code == code; });
        if (!held) {
            missing.Add(code);
        }
    }
    return missing;
}

TCurrency GetItemPrice(const QString& ACode, int AQuantity, const TPriceItemList* APrices) {
    return FindItemPrice(ACode, AQuantity, APrices).value_or(0);
}

std::optional<TCurrency> FindItemPrice(const QString& ACode, int AQuantity, const TPriceItemList* APrices) {
    if (APrices == nullptr) {
        return std::nullopt;
    }
    const TPriceItem* tier = nullptr;
    for (const TPriceItem& item : *APrices) {
        if (item.Code == ACode && item.Quantity <= AQuantity &&
            (tier == nullptr || item.Quantity > tier->Quantity)) {
            tier = &item;
        }
    }
    if (tier == nullptr) {
        return std::nullopt;
    }
    return Round(UnroundedPrice(*tier, AQuantity));
}

bool BOMLineApplies(const TPriceOptions& line, const TPriceOptions& code) {
    const auto matches = [](int lineValue, int codeValue) {
        return lineValue == 0 || lineValue == codeValue;
    };
    return matches(line.Product, code.Product) && matches(line.PaperSize, code.PaperSize) &&
           matches(line.Cover, code.Cover) && matches(line.Color, code.Color) &&
           matches(line.CanvasFrame, code.CanvasFrame) && matches(line.Fold, code.Fold) &&
           matches(line.OptionA, code.OptionA) && matches(line.PaperSurface, code.PaperSurface) &&
           matches(line.NumberOfPages, code.NumberOfPages);
}

QStringList PricedItemCodes(const TPriceCode& ACode, const std::vector<TPriceBOMLine>& BOMLines) {
    QStringList codes;
    const auto add = [&codes](const QString& AItem) {
        if (!AItem.isEmpty() && !codes.contains(AItem)) {
            codes << AItem;
        }
    };
    add(ACode.ITEMID);
    for (const TPriceBOMLine& line : BOMLines) {
        if (BOMLineApplies(line.Options, ACode.Options)) {
            add(line.ITEMID);
        }
    }
    return codes;
}

TCurrency GetLocalProductCodePrice(const TPriceCode& ACode, int AQuantity, const TPriceItemList* APrices,
                                   const std::vector<TPriceBOMLine>& BOMLines) {
    TCurrency result = GetItemPrice(ACode.ITEMID, AQuantity, APrices);
    for (const TPriceBOMLine& line : BOMLines) {
        if (BOMLineApplies(line.Options, ACode.Options)) {
            result += GetItemPrice(line.ITEMID, AQuantity, APrices);
        }
    }
    // Large format: the price grows with the paper's width over the product's. A product without a width
    // gives no ratio.
    if ((ACode.ProductFlags & 0x40) != 0 && ACode.Options.PaperSize != 0 && ACode.ProductHORZSIZE > 0) {
        const double ratio = static_cast<double>(ACode.PaperSizeHORZSIZE) / ACode.ProductHORZSIZE;
        if (ratio > 1.15) {
            const float factor = std::pow(2.0f, static_cast<float>(Trunc(ratio) + 1));
            int decimals = std::clamp<int>(AppFormatSettings.CurrencyDecimals, 0, 4);
            int64_t step = 1;
            for (; decimals < 4; ++decimals) {
                step *= 10;
            }
            result =
                Round(static_cast<double>(factor) * static_cast<double>(result) / static_cast<double>(step)) *
                step;
        }
    }
    return result;
}

}  // namespace brv
