// Prices of the chain's price matrix: its tiers per sellable item, the answer that carries them, the price of a
// quantity of an item, and the price of a quantity of a local product code with its bill of materials (the
// large-format rule included). Money is fixed point with four decimals. Nothing here keeps state; the caller
// owns the lists, so any thread may price with its own.
#pragma once

#include "rtl/StringList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace brv {

// Money: units of 1/10000.
using TCurrency = int64_t;

// One price tier of a sellable item: from Quantity units on, Amount pays for AmountQuantity units.
struct TPriceItem {
    QString Code;
    double Quantity = 0;
    TCurrency Amount = 0;
    float AmountQuantity = 1;
};
using TPriceItemList = std::vector<TPriceItem>;

// Reads the price records of a price-matrix answer (little-endian, back to back: int32 n, n bytes of UTF-8
// code, double Quantity, int64 Amount, float AmountQuantity; an AmountQuantity of 0 becomes 1). A record
// that runs past the end of the body, has a NaN or infinite Quantity or AmountQuantity, a negative Amount, an
// AmountQuantity below zero or above the largest int, a positive Amount that rounds to no price at the tier's
// first quantity, or whose price of some int quantity would not fit the 64-bit money value raises EReadError
// ("No se puede obtener el precio…"): the whole answer is refused, and nothing is priced at it.
TPriceItemList ReadPriceMatrix(const QByteArray& ABody);
// Orders by Code (ordinal), then by the whole part of Quantity; equal keys keep no particular order.
void SortPriceItems(TPriceItemList& AItems);

// The codes of ACodes that APrices holds no tier of, in their order.
TStringList MissingPriceCodes(const TStringList& ACodes, const TPriceItemList& APrices);
// The price of AQuantity units of ACode by the greatest tier not above AQuantity; 0 without one.
TCurrency GetItemPrice(const QString& ACode, int AQuantity, const TPriceItemList* APrices);
// The same price, or nothing when ACode has no tier that applies (or there is no list).
std::optional<TCurrency> FindItemPrice(const QString& ACode, int AQuantity, const TPriceItemList* APrices);

// The option values that select a local product code's bill-of-materials lines (entity ids; in a line, 0
// means any value).
struct TPriceOptions {
    int Product = 0;
    int PaperSize = 0;
    int Cover = 0;
    int Color = 0;
    int CanvasFrame = 0;
    int Fold = 0;
    int OptionA = 0;
    int PaperSurface = 0;
    int NumberOfPages = 0;
};

struct TPriceBOMLine {
    TPriceOptions Options;
    QString ITEMID;
};

// What the price of a local product code reads of the code, its paper size and the product.
struct TPriceCode {
    QString ITEMID;
    TPriceOptions Options;      // PaperSize: the id of the code's paper size, 0 for none
    int PaperSizeHORZSIZE = 0;  // millimetres
    int ProductFlags = 0;
    int ProductHORZSIZE = 0;  // millimetres
};

// Whether a bill-of-materials line applies to a code: each of its options is 0 (any) or the code's.
bool BOMLineApplies(const TPriceOptions& ALine, const TPriceOptions& ACode);
// The item codes whose prices the price of a local product code reads: its own item, then those of the
// applying bill-of-materials lines, each once.
QStringList PricedItemCodes(const TPriceCode& ACode, const std::vector<TPriceBOMLine>& BOMLines);

// The price of AQuantity units of a local product code: its own item plus every applying bill-of-materials
// line; a large-format product (flag $40) whose paper is more than 1.15 times as wide as the product pays
// 2^(whole part of the ratio + 1) times that, rounded to the currency's decimals.
TCurrency GetLocalProductCodePrice(const TPriceCode& ACode, int AQuantity, const TPriceItemList* APrices,
                                   const std::vector<TPriceBOMLine>& BOMLines);

}  // namespace brv
