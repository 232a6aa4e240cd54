#include "catalog/PageRangeList.h"

#include "rtl/SysUtils.h"

#include <QStringList>

namespace brv {

namespace {

[[noreturn]] void SyntaxError(const QString& AItem) {
    throw EConvertError(QStringLiteral("Syntax error at %1").arg(AItem));
}

// One end of a range: a missing number gives AOpen.
int RangeEnd(const QString& AText, const QString& AItem, int AOpen) {
    const QString text = Trim(AText);
    if (text.isEmpty()) {
        return AOpen;
    }
    int value = 0;
    if (!TryStrToInt(text, value)) {
        SyntaxError(AItem);
    }
    return value;
}

}  // namespace

void TPageRangeList::SetText(const QString& AValue) {
    FItems.clear();
    if (Trim(AValue).isEmpty()) {
        return;
    }
    for (const QString& item : AValue.split(u',')) {
        const QStringList ends = item.split(u'-');
        TPageRange range;
        if (ends.size() == 1) {
            if (Trim(item).isEmpty()) {
                SyntaxError(item);
            }
            range.Low = range.High = RangeEnd(item, item, 0);
        } else if (ends.size() == 2) {
            range.Low = RangeEnd(ends[0], item, OpenLow);
            range.High = RangeEnd(ends[1], item, OpenHigh);
        } else {
            SyntaxError(item);
        }
        FItems.push_back(range);
    }
}

}  // namespace brv
