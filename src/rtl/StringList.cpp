/*
 * Keeps texts with their object tags in one vector and lets callers edit, search, sort, parse and
 * join them. Additions funnel through AddObject, which appends or, while the list is sorted, asks
 * Find for the place, and the text readers feed their pieces through Add, so they follow the same
 * sorting and duplicate rules. CompareStrings decides order and equality for searching, for the
 * default sort and for name lookup. Find relies on the items being in that order, which is why Put
 * and the insertions refuse a sorted list and why a change of case sensitivity sorts again.
 */
#include "rtl/StringList.h"

#include "rtl/SysUtils.h"

using namespace Qt::Literals::StringLiterals;

namespace brv {

namespace {

[[noreturn]] void SortedListError() {
    throw EStringListError(u"Operation not allowed on sorted list"_s);
}

// Space and everything below it count, so tab, CR and LF are blanks, while a no-break space
// (U+00A0) is not.
bool IsBlank(QChar c) {
    return c.unicode() <= u' ';
}

}  // namespace

void TStringList::CheckIndex(int index) const {
    if (index < 0 || index >= Count()) {
        throw EStringListError(u"List index out of bounds (%1)"_s.arg(index));
    }
}

// The reference points into the vector: it is good only until items are inserted, deleted or
// moved.
const QString& TStringList::Get(int index) const {
    CheckIndex(index);
    return FItems[index].Text;
}

void TStringList::Put(int index, const QString& text) {
    if (FSorted) {
        SortedListError();
    }
    CheckIndex(index);
    FItems[index].Text = text;
}

void* TStringList::Objects(int index) const {
    CheckIndex(index);
    return FItems[index].Object;
}

// Allowed on a sorted list too, since tags play no part in the order.
void TStringList::SetObjects(int index, void* object) {
    CheckIndex(index);
    FItems[index].Object = object;
}

int TStringList::Add(const QString& text) {
    return AddObject(text, nullptr);
}

int TStringList::AddObject(const QString& text, void* object) {
    int index = Count();
    // Find runs only for a sorted list; otherwise index keeps Count() and the item is appended.
    // With dupAccept a found index is that of the first equal item, so the new one goes in front
    // of its equals.
    if (FSorted && Find(text, index)) {
        // The item already present keeps its own tag; the object passed in is dropped.
        if (FDuplicates == dupIgnore) {
            return index;
        }
        if (FDuplicates == dupError) {
            throw EStringListError(u"String list does not allow duplicates"_s);
        }
    }
    InsertItem(index, text, object);
    return index;
}

void TStringList::AddStrings(const TStringList& other) {
    for (const TItem& item : other.FItems) {
        AddObject(item.Text, item.Object);
    }
}

void TStringList::Insert(int index, const QString& text) {
    InsertObject(index, text, nullptr);
}

void TStringList::InsertObject(int index, const QString& text, void* object) {
    if (FSorted) {
        SortedListError();
    }
    // An index equal to Count() is valid here, unlike in CheckIndex, and appends.
    if (index < 0 || index > Count()) {
        throw EStringListError(u"List index out of bounds (%1)"_s.arg(index));
    }
    InsertItem(index, text, object);
}

// Checks neither range nor order: callers must pass 0 to Count() and, for a sorted list, the place
// Find gave.
void TStringList::InsertItem(int index, const QString& text, void* object) {
    FItems.insert(FItems.begin() + index, TItem{text, object});
}

// Only the entry goes; the object behind its tag is not freed.
void TStringList::Delete(int index) {
    CheckIndex(index);
    FItems.erase(FItems.begin() + index);
}

void TStringList::Exchange(int index1, int index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    std::swap(FItems[index1], FItems[index2]);
}

int TStringList::CompareStrings(const QString& s1, const QString& s2) const {
    return FCaseSensitive ? AnsiCompareStr(s1, s2) : AnsiCompareText(s1, s2);
}

int TStringList::IndexOf(const QString& text) const {
    if (FSorted) {
        int index = 0;
        return Find(text, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i) {
        if (CompareStrings(FItems[i].Text, text) == 0) {
            return i;
        }
    }
    return -1;
}

bool TStringList::Find(const QString& text, int& index) const {
    int low = 0;
    int high = Count() - 1;
    bool found = false;
    // Looking for b in a, b, b, c: middle 1 is equal, so high becomes 0; middle 0 is smaller, so
    // low becomes 1 and the loop ends with index 1, the first b. When nothing is equal, low ends
    // at the first greater item, or at Count().
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int c = CompareStrings(FItems[middle].Text, text);
        if (c < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;  // on equality go on to the left, towards the first equal item
            if (c == 0) {
                found = true;
            }
        }
    }
    index = low;
    return found;
}

// Scans from the front even in a sorted list, because the order is that of whole texts, not of
// names. An item without a separator never matches, not even an empty name.
int TStringList::IndexOfName(const QString& name) const {
    for (int i = 0; i < Count(); ++i) {
        const QString& text = FItems[i].Text;
        const qsizetype separator = text.indexOf(FNameValueSeparator);
        if (separator >= 0 && CompareStrings(text.left(separator), name) == 0) {
            return i;
        }
    }
    return -1;
}

QString TStringList::Names(int index) const {
    const QString& text = Get(index);
    const qsizetype separator = text.indexOf(FNameValueSeparator);
    return separator < 0 ? QString() : text.left(separator);
}

QString TStringList::ValueFromIndex(int index) const {
    const QString& text = Get(index);
    const qsizetype separator = text.indexOf(FNameValueSeparator);
    // Only the first separator splits, so a=b=c gives the value b=c.
    return separator < 0 ? QString() : text.mid(separator + 1);
}

QString TStringList::Values(const QString& name) const {
    const int index = IndexOfName(name);
    return index < 0 ? QString() : ValueFromIndex(index);
}

void TStringList::SetValues(const QString& name, const QString& value) {
    const int index = IndexOfName(name);
    // An empty value for a name that is not present changes nothing.
    if (value.isEmpty()) {
        if (index >= 0) {
            Delete(index);
        }
        return;
    }
    const QString item = name + FNameValueSeparator + value;
    if (index < 0) {
        Add(item);
    } else {
        Put(index, item);
    }
}

QString TStringList::DelimitedWith(QChar delimiter, QChar quote) const {
    // Without this, a list of one empty item would give the same empty text as a list with no
    // items.
    if (Count() == 1 && FItems[0].Text.isEmpty()) {
        return QString(2, quote);
    }
    QString result;
    for (int i = 0; i < Count(); ++i) {
        const QString& text = FItems[i].Text;
        bool needsQuotes = false;
        for (const QChar c : text) {
            if (c == quote || c == delimiter || (!FStrictDelimiter && IsBlank(c))) {
                needsQuotes = true;
                break;
            }
        }
        if (i > 0) {
            result += delimiter;
        }
        result += needsQuotes ? AnsiQuotedStr(text, quote) : text;
    }
    return result;
}

void TStringList::SetDelimitedWith(const QString& text, QChar delimiter, QChar quote) {
    // The old items go first, so if Add raises on a duplicate, the list is left with the items
    // read up to then.
    Clear();
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (!FStrictDelimiter && i < n && IsBlank(text[i])) {
            ++i;
        }
    };
    // The end of an unquoted part: the delimiter, the end or, unless strict, a blank.
    auto partEnd = [&](qsizetype from) {
        while (from < n && text[from] != delimiter && (FStrictDelimiter || !IsBlank(text[from]))) {
            ++from;
        }
        return from;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        if (text[i] == quote) {
            item = AnsiExtractQuotedStr(text, i, quote);
        }
        const qsizetype end = partEnd(i);
        item += QStringView(text).mid(i, end - i);
        i = end;
        Add(item);
        skipBlanks();
        // Blanks before the delimiter are already skipped, so "a , b" gives two items rather than
        // an empty one between them. In "a,b," the last comma leaves i at n, and a third, empty
        // item is added.
        if (i < n && text[i] == delimiter) {
            ++i;
            if (i == n) {
                Add(QString());  // a final delimiter ends with an empty item
            }
            skipBlanks();
        }
    }
}

QString TStringList::DelimitedText() const {
    return DelimitedWith(FDelimiter, FQuoteChar);
}

void TStringList::SetDelimitedText(const QString& text) {
    SetDelimitedWith(text, FDelimiter, FQuoteChar);
}

QString TStringList::CommaText() const {
    return DelimitedWith(u',', u'"');
}

void TStringList::SetCommaText(const QString& text) {
    SetDelimitedWith(text, u',', u'"');
}

QString TStringList::Text() const {
    QString result;
    for (const TItem& item : FItems) {
        result += item.Text;
        result += u"\r\n"_s;
    }
    return result;
}

void TStringList::SetText(const QString& text) {
    Clear();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype end = i;
        while (end < n && text[end] != u'\r' && text[end] != u'\n') {
            ++end;
        }
        Add(text.mid(i, end - i));
        i = end;
        // CR and then LF are taken as one break, but LF followed by CR counts as two and yields an
        // empty item between them.
        if (i < n && text[i] == u'\r') {
            ++i;
        }
        if (i < n && text[i] == u'\n') {
            ++i;
        }
    }
}

void TStringList::SetSorted(bool sorted) {
    if (sorted && !FSorted) {
        // Must run before FSorted is set, because CustomSort does nothing on a sorted list.
        Sort();
    }
    FSorted = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
    FCaseSensitive = caseSensitive;
    if (FSorted) {
        // The flag is lowered only so that Sort will run. Items that become equal under the new
        // setting are all kept.
        FSorted = false;
        Sort();
        FSorted = true;
    }
}

void TStringList::Sort() {
    CustomSort([](TStringList& list, int i, int j) {
        return list.CompareStrings(list.FItems[i].Text, list.FItems[j].Text);
    });
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
    if (!FSorted && Count() > 1) {
        QuickSort(0, Count() - 1, compare);
    }
}

// Hoare partitioning around the middle item, which is followed through the exchanges; recursion on the
// lower part, iteration on the upper.
void TStringList::QuickSort(int low, int high, const TStringListSortCompare& compare) {
    int i;
    do {
        i = low;
        int j = high;
        int pivot = (low + high) / 2;
        do {
            // The scans have no bounds check and stop by comparison alone, so compare must be a
            // consistent order that gives 0 for an item against itself.
            while (compare(*this, i, pivot) < 0) {
                ++i;
            }
            while (compare(*this, j, pivot) > 0) {
                --j;
            }
            if (i <= j) {
                if (i != j) {
                    std::swap(FItems[i], FItems[j]);
                }
                // The pivot is an index, since compare takes only indexes, so it must move with
                // its item. With b, c, a the pivot is 1; swapping 1 and 2 gives b, a, c and the
                // pivot becomes 2.
                if (pivot == i) {
                    pivot = j;
                } else if (pivot == j) {
                    pivot = i;
                }
                ++i;
                --j;
            }
        } while (i <= j);
        if (low < j) {
            QuickSort(low, j, compare);
        }
        low = i;
    } while (i < high);
}

}  // namespace brv
