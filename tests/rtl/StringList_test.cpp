/*
 * Pins down how TStringList splits and joins delimited text, looks up name=value lines, orders and
 * searches its items, applies its duplicate rule and answers bad indexes. Items and ListOf carry
 * lists to and from QStringList, so that one comparison covers both count and order. The delimited
 * text tests run tables of cases, and what is written is read back under the same strictness and
 * must give the items it came from. The later tests change one list step by step, so a check there
 * depends on the calls above it.
 */
#include "rtl/StringList.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace brv {
namespace {

QStringList Items(const TStringList& list) {
    QStringList items;
    for (int i = 0; i < list.Count(); ++i) {
        items << list[i];
    }
    return items;
}

// The list keeps its default settings, so items stay in the given order and duplicates are kept.
TStringList ListOf(const QStringList& items) {
    TStringList list;
    for (const QString& item : items) {
        list.Add(item);
    }
    return list;
}

TEST(StringList, ReadsDelimitedTextAsTheRunTime) {
    const struct {
        const char16_t* text;
        bool strict;
        QStringList expected;
    } cases[] = {
        {u"1,2", false, {u"1"_s, u"2"_s}},
        {u"a b,c", false, {u"a"_s, u"b"_s, u"c"_s}},  // blanks delimit too
        {u"a b,c", true, {u"a b"_s, u"c"_s}},
        {u"  a ,  b  ", false, {u"a"_s, u"b"_s}},
        {u" a , b ", true, {u" a "_s, u" b "_s}},
        {u"\"1,2\",3", true, {u"1,2"_s, u"3"_s}},
        {u"\"say \"\"hi\"\"\",x", false, {u"say \"hi\""_s, u"x"_s}},  // a doubled quote is one quote
        {u"\"ab\"cd,e", true, {u"abcd"_s, u"e"_s}},                   // text after the closing quote stays
        {u"\"a b\" c", false, {u"a b"_s, u"c"_s}},
        {u"\"open,x", true, {u"open,x"_s}},            // an unclosed quote runs to the end
        {u"a=\"1,2\"", true, {u"a=\"1"_s, u"2\""_s}},  // a quote groups only at the start of an item
        {u"a,,b", true, {u"a"_s, u""_s, u"b"_s}},
        {u"a,", true, {u"a"_s, u""_s}},
        {u",", true, {u""_s, u""_s}},
        {u"\"\"", true, {u""_s}},
        {u"", true, {}},
        {u"   ", false, {}},
    };
    for (const auto& c : cases) {
        TStringList list;
        // Strictness goes in before the text, because it decides whether blanks split: "a b,c"
        // gives three items without it and two with it.
        list.SetStrictDelimiter(c.strict);
        list.SetCommaText(QString::fromUtf16(c.text));
        EXPECT_EQ(Items(list), c.expected)
            << QString::fromUtf16(c.text).toStdString() << " strict " << c.strict;
    }
}

// Without strictness a blank or a tab is enough to need quotes; with it, blanks stand bare. A lone
// empty item is written as two quotes, since empty text reads back as no items at all, while an
// empty item between others needs none.
TEST(StringList, WritesDelimitedTextWithQuotesWhereNeeded) {
    const struct {
        QStringList items;
        bool strict;
        const char16_t* expected;
    } cases[] = {
        {{u"1"_s, u"2"_s}, false, u"1,2"},
        {{u"a b"_s, u"c"_s}, false, u"\"a b\",c"},
        {{u"a b"_s, u"c"_s}, true, u"a b,c"},
        {{u"1,2"_s, u"say \"hi\""_s}, true, u"\"1,2\",\"say \"\"hi\"\"\""},
        {{u"tab\there"_s}, false, u"\"tab\there\""},
        {{u""_s}, false, u"\"\""},
        {{u"a"_s, u""_s, u"b"_s}, false, u"a,,b"},
        {{}, false, u""},
    };
    for (const auto& c : cases) {
        TStringList list = ListOf(c.items);
        list.SetStrictDelimiter(c.strict);
        const QString text = list.CommaText();
        EXPECT_EQ(text, QString::fromUtf16(c.expected));
        TStringList back;
        // The reader must use the writer's strictness: "a b,c" written strictly would otherwise
        // come back as three items.
        back.SetStrictDelimiter(c.strict);
        back.SetCommaText(text);
        EXPECT_EQ(Items(back), c.items) << text.toStdString();
    }
}

TEST(StringList, DelimitedTextUsesItsOwnDelimiterAndQuote) {
    // The catalogue's attribute column: ';' with '"', strict.
    TStringList list;
    list.SetStrictDelimiter(true);
    list.SetDelimiter(u';');
    list.SetDelimitedText(u"text=Mi libro;\"Product=12;13\";Cover=1"_s);
    EXPECT_EQ(Items(list), (QStringList{u"text=Mi libro"_s, u"Product=12;13"_s, u"Cover=1"_s}));
    EXPECT_EQ(list.Values(u"product"_s), u"12;13"_s);  // names compare without case
    EXPECT_EQ(list.DelimitedText(), u"text=Mi libro;\"Product=12;13\";Cover=1"_s);
    // Quotes depend on the delimiter in use: the semicolon in 12;13 needs them above but not
    // between commas.
    EXPECT_EQ(list.CommaText(), u"text=Mi libro,Product=12;13,Cover=1"_s);
}

TEST(StringList, ValuesNamesAndSetting) {
    TStringList list;
    // CRLF, LF and CR each end a line. The first '=' splits name from value, so b=2=3 has the
    // value 2=3.
    list.SetText(u"a=1\r\nb=2=3\nplain\rc="_s);
    EXPECT_EQ(Items(list), (QStringList{u"a=1"_s, u"b=2=3"_s, u"plain"_s, u"c="_s}));
    EXPECT_EQ(list.Values(u"B"_s), u"2=3"_s);
    EXPECT_EQ(list.Names(1), u"b"_s);
    EXPECT_EQ(list.ValueFromIndex(1), u"2=3"_s);
    // A line without '=' has neither name nor value, so IndexOfName does not find it by its whole
    // text either.
    EXPECT_EQ(list.Names(2), u""_s);
    EXPECT_EQ(list.ValueFromIndex(2), u""_s);
    EXPECT_EQ(list.IndexOfName(u"plain"_s), -1);
    EXPECT_EQ(list.IndexOfName(u"c"_s), 3);

    list.SetValues(u"a"_s, u"9"_s);  // replaces in place
    list.SetValues(u"d"_s, u"4"_s);  // appends
    list.SetValues(u"b"_s, u""_s);   // deletes
    list.SetValues(u"zz"_s, u""_s);  // nothing to delete
    // The deleted b leaves the others in order, d stays last where it was appended, and the last
    // line ends in CRLF too.
    EXPECT_EQ(list.Text(), u"a=9\r\nplain\r\nc=\r\nd=4\r\n"_s);
}

TEST(StringList, SortedListsFindAndApplyTheDuplicateRule) {
    TStringList list;
    list.SetSorted(true);
    for (const QString& s : {u"pera"_s, u"Manzana"_s, u"uva"_s, u"kiwi"_s}) {
        list.Add(s);
    }
    EXPECT_EQ(Items(list), (QStringList{u"kiwi"_s, u"Manzana"_s, u"pera"_s, u"uva"_s}));
    // Find also reports a position on a miss: naranja belongs between Manzana at 1 and pera at 2,
    // so it gives 2.
    int index = -1;
    EXPECT_TRUE(list.Find(u"MANZANA"_s, index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(list.Find(u"naranja"_s, index));
    EXPECT_EQ(index, 2);  // where it would go
    EXPECT_EQ(list.IndexOf(u"UVA"_s), 3);

    EXPECT_EQ(list.Add(u"PERA"_s), 2);  // dupIgnore: the present one's index, nothing added
    EXPECT_EQ(list.Count(), 4);
    list.SetDuplicates(dupAccept);
    list.Add(u"PERA"_s);
    EXPECT_EQ(list.Count(), 5);
    // The list already holds pera and PERA; setting the stricter rule does not raise for them, the
    // next duplicate added does.
    list.SetDuplicates(dupError);
    try {
        list.Add(u"kiwi"_s);
        ADD_FAILURE() << "duplicate accepted";
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.Message(), u"String list does not allow duplicates"_s);
    }
    // The text x is no duplicate here; the calls raise because a sorted list chooses the positions
    // itself.
    EXPECT_THROW(list.Insert(0, u"x"_s), EStringListError);
    EXPECT_THROW(list.Put(0, u"x"_s), EStringListError);

    list.SetCaseSensitive(true);  // re-sorts
    EXPECT_EQ(list.IndexOf(u"manzana"_s), -1);
    // The assertion stops the test before -1 could be used as an index below.
    ASSERT_GE(list.IndexOf(u"Manzana"_s), 0);
    EXPECT_EQ(list[list.IndexOf(u"Manzana"_s)], u"Manzana"_s);
}

TEST(StringList, UnsortedListsKeepOrderAndSortOnRequest) {
    TStringList list = ListOf({u"c"_s, u"a"_s, u"b"_s, u"a"_s});
    list.SetDuplicates(dupError);  // only sorted lists check duplicates
    list.Add(u"a"_s);
    list.Insert(0, u"z"_s);
    // The list is now z, c, a, b, a, a, and the search takes the first match without regard to
    // case.
    EXPECT_EQ(list.IndexOf(u"A"_s), 2);
    list.Sort();
    EXPECT_EQ(Items(list), (QStringList{u"a"_s, u"a"_s, u"a"_s, u"b"_s, u"c"_s, u"z"_s}));
    // Negating the comparison sorts downwards, which brings z from the end to the start.
    list.CustomSort([](TStringList& l, int i, int j) { return -l.CompareStrings(l[i], l[j]); });
    EXPECT_EQ(list[0], u"z"_s);

    int tag = 0;
    // The address of a local serves as a marker. Exchange must move it along with its string, from
    // 0 to 5, and the list must not free it.
    list.SetObjects(0, &tag);
    list.Exchange(0, 5);
    EXPECT_EQ(list.Objects(5), &tag);
    list.Delete(5);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(StringList, BadIndexesRaise) {
    TStringList list = ListOf({u"a"_s});
    try {
        list.Get(1);
        ADD_FAILURE() << "index 1 accepted";
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.Message(), u"List index out of bounds (1)"_s);
    }
    EXPECT_THROW(list.Delete(-1), EStringListError);
    // Insert allows one position more than the other calls: with one item, 1 is accepted and 2 is
    // not.
    EXPECT_THROW(list.Insert(2, u"x"_s), EStringListError);
    EXPECT_THROW(list.Names(3), EStringListError);
    list.Insert(1, u"end"_s);  // inserting at Count appends
    EXPECT_EQ(list[1], u"end"_s);
}

}  // namespace
}  // namespace brv
