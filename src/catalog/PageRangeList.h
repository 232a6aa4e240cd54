// A list of page ranges written as text: "3 - 5,8,10 -,- 2" (items separated by commas; a range may leave
// either end open). The design styles keep the pages they exclude in one; the album's pages use the same
// list.
#pragma once

#include "rtl/Exceptions.h"

#include <QString>

#include <climits>
#include <vector>

namespace brv {

class TPageRangeList {
public:
    // One range, both ends included.
    struct TItem {
        int Min = 0;
        int Max = 0;
        bool operator==(const TItem&) const = default;
    };

    // The open ends of a range.
    static constexpr int OpenMin = -INT_MAX;
    static constexpr int OpenMax = INT_MAX;

    int Count() const { return static_cast<int>(FList.size()); }
    // The range at AIndex; EArgumentOutOfRangeException outside 0..Count-1.
    TItem Item(int AIndex) const;
    void SetItem(int AIndex, const TItem& AValue);
    TItem operator[](int AIndex) const { return Item(AIndex); }
    const std::vector<TItem>& Items() const { return FList; }

    // The ranges as text: "3 - 5", "8", "10 -", "- 2" or "-", joined with ",".
    QString Text() const;
    // Empties the list, then parses each comma-separated item (commas only; double quotes group): up to two
    // numbers and at most one dash; a dash before any number opens the start, a dash after the first number
    // alone opens the end, one number alone is a range of one page, and an empty item the range
    // (OpenMin, OpenMin) that holds no page. Any other item raises EConvertError "Syntax error at <item>"
    // and keeps the ranges parsed before it.
    void SetText(const QString& AValue);
    // Whether some range holds AValue.
    bool Found(int AValue) const;

private:
    std::vector<TItem> FList;
};

}  // namespace brv
