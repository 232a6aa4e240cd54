// The bill of the order as the summary page shows it: the customer, the order number, one row per order line
// (the envelope and the manual validation lines are not shown), under each photo-book line the priced
// materials of its bill of materials, under a prints line its print sizes, the handling charge, and a last
// row with the totals, with or without tax included.
//
// A row holds the texts of the three columns: description, quantity (empty for 0) and amount.
// Main thread only; building asks the price service for the materials of the album lines.
#pragma once

#include "core/Prices.h"

#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace brv {

class TBOM;
class TCustomAlbumWork;
class TLocalProductCode;
class TOrder;

struct TBillRow {
    std::array<QString, 3> Cells;
};

struct TBill {
    QString CustomerName;
    // The order's number; empty for an order without one.
    QString Info;
    // The last row holds the totals.
    std::vector<TBillRow> Rows;
};

class TBillBuilder {
public:
    // The price tiers of the comma-separated item codes (the price service by default).
    std::function<TPriceItemList(const QString& ACodes)> PriceMatrix;

    TBillBuilder();
    // Raises "LocalProductCode not exists" for an album line whose options select no code of its product, and
    // the price service's error.
    TBill Build(TOrder& AOrder);

    // The first code of the work's product whose paper size, options, paper surface and page count (0 for a
    // prints product; a code of no page count fits any) are the work's; raises "LocalProductCode not exists".
    static TLocalProductCode* FindLocalProductCode(TCustomAlbumWork& AWork);
    // The bill-of-materials rows of the work's product whose columns are 0 or the work's value.
    static std::vector<TBOM*> GetBOMItems(TCustomAlbumWork& AWork);
};

}  // namespace brv
