// TStringList: the run-time library's list of texts, each with an untyped object tag, with name=value
// access, comma and delimited text in both directions, line text, and an optional sorted mode with the
// original's duplicate rules. Text comparisons are locale-aware, case-insensitive unless CaseSensitive.
// A list is a plain value (copying copies the texts and the tags, not what the tags point to); not
// thread-safe.
#pragma once

#include "rtl/Exceptions.h"

#include <QString>

#include <functional>
#include <vector>

namespace brv {

BRV_DECLARE_EXCEPTION(EStringListError, Exception)

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList {
public:
    // Negative when the item at index1 sorts before the one at index2, 0 when equal, positive after.
    using TStringListSortCompare = std::function<int(TStringList& list, int index1, int index2)>;

    int Count() const { return static_cast<int>(FItems.size()); }

    // Index errors raise EStringListError "List index out of bounds (%d)".
    const QString& Get(int index) const;
    const QString& Strings(int index) const { return Get(index); }
    const QString& operator[](int index) const { return Get(index); }
    // Raises "Operation not allowed on sorted list" when Sorted.
    void Put(int index, const QString& text);
    void* Objects(int index) const;
    void SetObjects(int index, void* object);

    // Appends, or in a sorted list inserts at the sorted place; there a duplicate is ignored (returning
    // the index of the one present), accepted, or raises "String list does not allow duplicates".
    int Add(const QString& text);
    int AddObject(const QString& text, void* object);
    void AddStrings(const TStringList& other);
    // Raises "Operation not allowed on sorted list" when Sorted.
    void Insert(int index, const QString& text);
    void InsertObject(int index, const QString& text, void* object);
    void Delete(int index);
    void Exchange(int index1, int index2);
    void Clear() { FItems.clear(); }

    int IndexOf(const QString& text) const;
    // Binary search of a sorted list: true when found; index is then the first equal item, otherwise
    // where the text would be inserted.
    bool Find(const QString& text, int& index) const;

    // Name=value items: the name is the text before the first NameValueSeparator.
    QChar NameValueSeparator() const { return FNameValueSeparator; }
    void SetNameValueSeparator(QChar separator) { FNameValueSeparator = separator; }
    int IndexOfName(const QString& name) const;
    QString Names(int index) const;           // empty when the item has no separator
    QString ValueFromIndex(int index) const;  // empty when the item has no separator
    QString Values(const QString& name) const;
    // Sets the value of the first item with that name, appending one when there is none; an empty value
    // deletes the item.
    void SetValues(const QString& name, const QString& value);

    // Delimited text: items joined by Delimiter; an item holding the quote character or the delimiter
    // (or, unless StrictDelimiter, a blank or control character) is written between quote characters with
    // inner quotes doubled; a single empty item is written as two quote characters. Reading splits at the
    // delimiter and, unless StrictDelimiter, at blanks too; a quoted part may hold delimiters, a doubled
    // quote in it is one quote, and text after its closing quote up to the next delimiter is kept with it.
    QChar Delimiter() const { return FDelimiter; }
    void SetDelimiter(QChar delimiter) { FDelimiter = delimiter; }
    QChar QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(QChar quote) { FQuoteChar = quote; }
    bool StrictDelimiter() const { return FStrictDelimiter; }
    void SetStrictDelimiter(bool strict) { FStrictDelimiter = strict; }
    QString DelimitedText() const;
    void SetDelimitedText(const QString& text);
    // The delimited text with ',' and '"', whatever Delimiter and QuoteChar hold.
    QString CommaText() const;
    void SetCommaText(const QString& text);

    // Every item followed by CR LF. Reading splits at CR LF, CR or LF; a final line break adds no item.
    QString Text() const;
    void SetText(const QString& text);

    bool Sorted() const { return FSorted; }
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates duplicates) { FDuplicates = duplicates; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool caseSensitive);

    // Sort orders an unsorted list by CompareStrings (not stable); both do nothing on a Sorted list.
    void Sort();
    void CustomSort(const TStringListSortCompare& compare);
    int CompareStrings(const QString& s1, const QString& s2) const;

private:
    struct TItem {
        QString Text;
        void* Object = nullptr;
    };

    void CheckIndex(int index) const;
    void InsertItem(int index, const QString& text, void* object);
    void QuickSort(int low, int high, const TStringListSortCompare& compare);
    QString DelimitedWith(QChar delimiter, QChar quote) const;
    void SetDelimitedWith(const QString& text, QChar delimiter, QChar quote);

    std::vector<TItem> FItems;
    QChar FNameValueSeparator = u'=';
    QChar FDelimiter = u',';
    QChar FQuoteChar = u'"';
    bool FStrictDelimiter = false;
    bool FSorted = false;
    TDuplicates FDuplicates = dupIgnore;
    bool FCaseSensitive = false;
};

}  // namespace brv
