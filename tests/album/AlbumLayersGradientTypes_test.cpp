// labels: layers
#include "album/Album.Layers.Gradient.Types.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <vector>

#include "rtl/Exceptions.h"

namespace brv {
namespace {

// These tests check a gradient's colour list: stops stay sorted by position, a position occurs
// once, changes are reported through a callback, and an XML file can fill the list. Stops copies a
// list into TStop values, so one comparison covers count, order and colours, and PrintTo makes a
// mismatch readable. The file tests write their XML to a temporary folder first and then load it.
struct TStop {
    int Position;
    TAlphaColor Color;
    friend bool operator==(const TStop&, const TStop&) = default;
};

std::vector<TStop> Stops(const TGradientColorList& AList) {
    std::vector<TStop> stops;
    for (int i = 0; i < AList.Count(); ++i) {
        stops.push_back({AList.GetPosition(i), AList.GetAlphaColor(i)});
    }
    return stops;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of TStop.
// A stop prints as 25:ffff0000; std::dec puts the stream back for the next position.
void PrintTo(const TStop& s, std::ostream* os) {
    *os << s.Position << ":" << std::hex << s.Color << std::dec;
}

TEST(TGradientColorList, StopsStaySortedAndAPositionIsKeptOnce) {
    int invalidations = 0;
    TGradientColorList list([&] { ++invalidations; });
    // Add returns the index the stop ends up at: 75 enters an empty list at 0, 25 goes before it,
    // 50 between them at 1, and 100 last at 3.
    EXPECT_EQ(list.Add(75, 0xFF0000FF), 0);
    EXPECT_EQ(list.Add(25, 0xFFFF0000), 0);
    EXPECT_EQ(list.Add(50, 0xFF00FF00), 1);
    EXPECT_EQ(list.Add(100, 0xFF000000), 3);
    EXPECT_GT(invalidations, 0);
    invalidations = 0;
    EXPECT_EQ(list.Add(25, 0xFFFFFFFF), 0);  // replaces the colour, adds no stop
    EXPECT_EQ(invalidations, 1);
    EXPECT_EQ(Stops(list),
              (std::vector<TStop>{{25, 0xFFFFFFFF}, {50, 0xFF00FF00}, {75, 0xFF0000FF}, {100, 0xFF000000}}));
    invalidations = 0;
    list.Add(50, 0xFF00FF00);  // the same colour: nothing changes
    EXPECT_EQ(invalidations, 0);

    TGradientColorList copy;
    copy.Add(10, 0xFF123456);
    // The stop at 10 has to disappear: Assign replaces the contents and does not merge them.
    copy.Assign(list);
    EXPECT_EQ(Stops(copy), Stops(list));
    // Assigning a list to itself must not empty it, as clearing before copying would.
    copy.Assign(copy);
    EXPECT_EQ(Stops(copy), Stops(list));
    invalidations = 0;
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // One report for the whole call, though four stops were removed.
    EXPECT_EQ(invalidations, 1);
}

class GradientFileTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    // Every call overwrites the same file. QFile closes it on return, so the text is complete on
    // disk before the list loads it.
    QString Write(const char* AXml) {
        const QString path = Dir.filePath(QStringLiteral("gradient.xml"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(AXml);
        return path;
    }
};

TEST_F(GradientFileTest, ItemsAtAnyDepthInDocumentOrderEndSorted) {
    TGradientColorList list;
    // This stop is missing from the expected result, since a successful load replaces the earlier
    // contents.
    list.Add(40, 0xFF111111);
    // Six colour digits give an opaque stop, while eight carry their own alpha in front, as in
    // #80FFFFFF. claNone still makes a stop, with the colour 0.
    list.LoadFromFile(Write(R"(<?xml version="1.0"?>
<Gradient>
  <Direction>90</Direction>
  <Items>
    <Item Position="100" Color="$0000FF"/>
    <Group><Item Position="0" Color="#FF0000"/></Group>
    <Item Position="60" Color="claMedGray"/>
    <Item Position="30"/>
    <Item Color="#80FFFFFF"/>
    <Item Position="70" Color="claNone"/>
  </Items>
</Gradient>)"));
    // "$" digits are blue first: both the "#" and the "$" stop are opaque red. A missing colour is black, a
    // missing position 0 (which replaces the colour of the stop at 0).
    EXPECT_EQ(Stops(list),
              (std::vector<TStop>{
                  {0, 0x80FFFFFF}, {30, 0xFF000000}, {60, 0xFFA0A0A0}, {70, 0x00000000}, {100, 0xFFFF0000}}));
}

TEST_F(GradientFileTest, ABadColourKeepsTheStopsBeforeItAndABadFileKeepsTheList) {
    TGradientColorList list;
    try {
        list.LoadFromFile(
            Write(R"(<G><Item Position="10" Color="#00FF00"/><Item Position="20" Color="#12345"/>)"
                  R"(<Item Position="30" Color="#0000FF"/></G>)"));
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Invalid format at ReadAlphaColor() Value=")))
            << e.what();
    }
    // Items are added as they are read: 10 is in, the five-digit colour at 20 raises, and 30 is
    // never reached.
    EXPECT_EQ(Stops(list), (std::vector<TStop>{{10, 0xFF00FF00}}));

    // The Item is not closed, so the XML is malformed. Its stop at 50 must not appear, and the
    // list keeps what it held before.
    EXPECT_THROW(list.LoadFromFile(Write("<G><Item Position=\"50\" Color=\"#FF0000\"></G>")), Exception);
    EXPECT_THROW(list.LoadFromFile(Dir.filePath(QStringLiteral("missing.xml"))), Exception);
    EXPECT_EQ(Stops(list), (std::vector<TStop>{{10, 0xFF00FF00}}));
}

}  // namespace
}  // namespace brv
