/*
 * Turns page range text into inclusive number pairs and back, and tests numbers against them.
 * SetText splits the text at commas, Tokens cuts each item into numbers, words and signs, and
 * ParseItem makes a range of them. Open ends are stored as OpenMin and OpenMax, ordinary integers,
 * so Found needs no special case for them.
 */
#include "catalog/PageRangeList.h"

#include "rtl/StringList.h"
#include "rtl/SysUtils.h"

#include <QStringList>

#include <algorithm>

namespace brv {

namespace {

[[noreturn]] void SyntaxError(const QString& AItem) {
    throw EConvertError(QStringLiteral("Syntax error at %1").arg(AItem));
}

bool IsDigit(QChar AChar) {
    return AChar >= u'0' && AChar <= u'9';
}

bool IsLetter(QChar AChar) {
    return (AChar >= u'A' && AChar <= u'Z') || (AChar >= u'a' && AChar <= u'z');
}

// The tokens of one item: a run of digits, a letter followed by letters and digits, or any other single
// character; spaces only separate them.
std::vector<QString> Tokens(const QString& AItem) {
    // Spaces are optional between numbers and dashes: "10-12" and "10 - 12" give the same three
    // tokens.
    std::vector<QString> tokens;
    const qsizetype n = AItem.size();
    qsizetype i = 0;
    while (true) {
        while (i < n && AItem[i] == u' ') {
            ++i;
        }
        if (i >= n) {
            return tokens;
        }
        qsizetype end = i + 1;
        if (IsDigit(AItem[i])) {
            while (end < n && IsDigit(AItem[end])) {
                ++end;
            }
        } else if (IsLetter(AItem[i])) {
            while (end < n && (IsLetter(AItem[end]) || IsDigit(AItem[end]))) {
                ++end;
            }
        }
        tokens.push_back(AItem.mid(i, end - i));
        i = end;
    }
}

TPageRangeList::TItem ParseItem(const QString& AItem) {
    TPageRangeList::TItem range{TPageRangeList::OpenMin, TPageRangeList::OpenMax};
    bool dash = false;
    int numbers = 0;
    bool numberIsMax = false;  // a dash came before the first number
    for (const QString& token : Tokens(AItem)) {
        // A minus sign is never part of a number: "-3" is a dash and a 3, hence the range up to 3.
        if (token == u"-") {
            if (dash || numbers == 2) {
                SyntaxError(AItem);
            }
            dash = true;
            numberIsMax = numbers == 0;
            continue;
        }
        int value = 0;
        if (numbers == 2 || !TryStrToInt(token, value)) {
            SyntaxError(AItem);
        }
        // "3 - 5" sets Min to 3 and then Max to 5; in "- 2" the dash comes first, so 2 goes to Max
        // and Min stays open.
        if (numbers == 0 && !numberIsMax) {
            range.Min = value;
        } else {
            range.Max = value;
        }
        ++numbers;
    }
    // Without a dash the end must not stay open: "8" becomes 8 to 8 rather than 8 and up.
    if (!dash) {
        range.Max = range.Min;
    }
    return range;
}

}  // namespace

TPageRangeList::TItem TPageRangeList::Item(int AIndex) const {
    if (AIndex < 0 || AIndex >= Count()) {
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    }
    return FList[size_t(AIndex)];
}

// The ends are not checked: a range whose Min exceeds its Max is kept and matches no number.
void TPageRangeList::SetItem(int AIndex, const TItem& AValue) {
    if (AIndex < 0 || AIndex >= Count()) {
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    }
    FList[size_t(AIndex)] = AValue;
}

QString TPageRangeList::Text() const {
    QStringList pieces;
    for (const TItem& range : FList) {
        // Tested first, since the next branch would print a fully open range with OpenMax as its
        // number.
        if (range.Min == OpenMin && range.Max == OpenMax) {
            pieces << QStringLiteral("-");
        } else if (range.Min == OpenMin) {
            pieces << QStringLiteral("- %1").arg(range.Max);
        } else if (range.Max == OpenMax) {
            pieces << QStringLiteral("%1 -").arg(range.Min);
        } else if (range.Min == range.Max) {
            pieces << QString::number(range.Min);
        } else {
            pieces << QStringLiteral("%1 - %2").arg(range.Min).arg(range.Max);
        }
    }
    return pieces.join(u',');
}

void TPageRangeList::SetText(const QString& AValue) {
    FList.clear();
    TStringList items;
    // Set before the text is given, so that the spaces in "3 - 5" do not split the item.
    items.SetStrictDelimiter(true);
    items.SetCommaText(AValue);
    for (int i = 0; i < items.Count(); ++i) {
        FList.push_back(ParseItem(items[i]));
    }
}

bool TPageRangeList::Found(int AValue) const {
    return std::any_of(FList.begin(), FList.end(), [AValue](const TItem& ARange) {
        return ARange.Min <= AValue && AValue <= ARange.Max;
    });
}

}  // namespace brv
