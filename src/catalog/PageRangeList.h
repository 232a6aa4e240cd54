// A list of page ranges written as text: "1,4-6,10-" (items separated by commas; a range "a-b" may leave
// either end open). The design styles keep the pages they exclude in one; the album's pages use the same
// list.
#pragma once

#include "rtl/Exceptions.h"

#include <QString>

#include <climits>
#include <vector>

namespace brv {

struct TPageRange {
    int Low = 0;
    int High = 0;
};

class TPageRangeList {
public:
    // The open ends of a range.
    static constexpr int OpenLow = -INT_MAX;
    static constexpr int OpenHigh = INT_MAX;

    // Empties the list, then parses each comma-separated item: one number n (the range n..n) or two
    // numbers separated by "-", either of which may be missing. An item that is not of that form raises
    // EConvertError "Syntax error at ..." and keeps the ranges parsed before it.
    void SetText(const QString& AValue);
    int Count() const { return static_cast<int>(FItems.size()); }
    const TPageRange& operator[](int AIndex) const { return FItems.at(static_cast<size_t>(AIndex)); }
    const std::vector<TPageRange>& Items() const { return FItems; }

private:
    std::vector<TPageRange> FItems;
};

}  // namespace brv
