// The catalogue side bar: its set-up by node name, the zoom steps, the category tree and its filter, the
// items of a category, the styles' geometry, the tab glyphs and the start of a drag.
// labels: catbar
#include "catalog/Entities.h"
#include "mainwindow/Stockers.h"
#include "rtl/Exceptions.h"

#include <QComboBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace brv {
namespace {

// Checks the side bar from its rules up to the widget. Set-up, thumbnail sizes, columns and glyphs
// are free functions of names and numbers, tested on tables. The category tree and item list reach
// the catalogue through the callbacks of TStockerCatalog, which the fixture answers from its own
// maps. TStocker is then given a panel size and a style, and for dragging also a catalogue and a
// root, before its mouse handlers are called directly.
TEST(CatalogueBarTest, SetUpByNodeName) {
    struct TCase {
        const char* Name;
        bool Frames;
        int Style;
        QList<int> Values;
        int Step;
        double Ratio;
    };
    // Divided as float and then widened, because the ratio is compared exactly and a division in
    // double gives a slightly different number.
    const double fourThirds = double(4.0f / 3.0f);
    // Letter case does not matter here: "covers" and "OPTIONSA" still get their own set-up.
    // "Fondos" gets the same as "Layouts": no thumbnail values, step 0 and a 4:3 ratio.
    const TCase cases[] = {
        {"Frames", true, 1, {64, 128}, 1, 1.0},  {"covers", false, 0, {64, 128}, 1, 1.0},
        {"PaperSizes", false, 2, {64, 128}, 1, 1.0}, {"OPTIONSA", false, 2, {64, 128}, 1, 1.0},
        {"Layouts", false, 0, {}, 0, fourThirds},     {"Fondos", false, 0, {}, 0, fourThirds},
    };
    for (const TCase& c : cases) {
        const TStockerConfig config = StockerConfig(QString::fromLatin1(c.Name));
        EXPECT_EQ(config.Frames, c.Frames) << c.Name;
        EXPECT_EQ(config.Style, c.Style) << c.Name;
        EXPECT_EQ(config.ThumbValues, c.Values) << c.Name;
        EXPECT_EQ(config.ZoomStep, c.Step) << c.Name;
        EXPECT_EQ(config.Ratio, c.Ratio) << c.Name;
    }
}

TEST(CatalogueBarTest, ZoomStepsGiveTheThumbnailSizes) {
    const double fourThirds = double(4.0f / 3.0f);  // 1.3333334
    struct TCase {
        QList<int> Values;
        double Ratio;
        int Step;
        QSize Size;
    };
    // The step picks the height from the list, and the width is height times ratio with the
    // fraction cut off: 64 gives 85.33 and so 85, 128 gives 170.67 and so 170, not 171.
    const TCase cases[] = {
        {{64, 96, 128}, fourThirds, 0, {85, 64}},  {{64, 96, 128}, fourThirds, 1, {128, 96}},
        {{64, 96, 128}, fourThirds, 2, {170, 128}}, {{64, 128}, 1.0, 0, {64, 64}},
        {{64, 128}, 1.0, 1, {128, 128}},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(StockerThumbSize(c.Values, c.Ratio, c.Step), c.Size) << c.Step;
    }
    // The step is an index into the values, so two values allow only 0 and 1.
    EXPECT_THROW(StockerThumbSize({64, 128}, 1.0, 2), EArgumentOutOfRangeException);
    EXPECT_THROW(StockerThumbSize({64, 128}, 1.0, -1), EArgumentOutOfRangeException);
    // A grid narrower than one thumbnail keeps one column; (800 - 6) div (85 + 6) = 8.
    EXPECT_EQ(StockerColumns(50, 85, 6), 1);
    // A negative width, as a collapsed panel could produce, must also give one column and not
    // zero.
    EXPECT_EQ(StockerColumns(-20, 85, 6), 1);
    EXPECT_EQ(StockerColumns(800, 85, 6), 8);
}

// A small catalogue tree with its members held by the test.
class CatalogueTreeTest : public ::testing::Test {
protected:
    // FNodes owns the node and the returned pointer stays valid as the vector grows, since only
    // the unique_ptr moves. Members are kept in the test's map, not in the node, so children have
    // to be made before their parent.
    TNode* Node(const QString& AName, std::vector<TCustomEntity*> AMembers = {}, bool ADefault = false) {
        auto node = std::make_unique<TNode>();
        node->SetName(AName);
        FMembers[node.get()] = std::move(AMembers);
        if (ADefault) {
            FDefaults.insert(node.get());
        }
        FNodes.push_back(std::move(node));
        return FNodes.back().get();
    }
    // The callbacks read the fixture's maps when called, so later changes to them take effect.
    // Asking for the members of an unlisted node adds an empty list and does not fail. The
    // catalogue must not outlive the fixture.
    TStockerCatalog Catalog() {
        TStockerCatalog catalog;
        catalog.Members = [this](TNode* ANode) { return FMembers[ANode]; };
        catalog.IsDefault = [this](TNode* ANode) { return FDefaults.count(ANode) != 0; };
        catalog.Text = [](TNode* ANode) { return ANode->Name(); };
        return catalog;
    }
    std::vector<std::unique_ptr<TNode>> FNodes;
    std::map<TNode*, std::vector<TCustomEntity*>> FMembers;
    std::set<TNode*> FDefaults;
};

TEST_F(CatalogueTreeTest, RootWithoutCategoriesIsTheCurrentCategory) {
    TNode* a = Node(QStringLiteral("a"));
    TNode* b = Node(QStringLiteral("b"));
    TNode* root = Node(QStringLiteral("Covers"), {a, b});
    const TStockerTree tree = BuildStockerTree(root, Catalog(), {});
    EXPECT_TRUE(tree.Entries.empty());
    EXPECT_EQ(tree.Current, root);
    // Neither member is named "Node", so there is no category to choose and both are listed as
    // items of the root itself.
    EXPECT_EQ(StockerItems(root, Catalog(), {}), (std::vector<TCustomEntity*>{a, b}));
}

TEST_F(CatalogueTreeTest, FirstDefaultDepthFirstBecomesCurrent) {
    TNode* item = Node(QStringLiteral("plantilla"));
    TNode* deepDefault = Node(QStringLiteral("Node"), {item}, true);
    // Depth first, the entries are first (0), deepDefault (1) and laterDefault (2). The nested
    // default therefore wins over the later one although it lies deeper, and its Parent is the
    // index 0. The "plantilla" node gets no entry.
    TNode* first = Node(QStringLiteral("Node"), {item, deepDefault});
    TNode* laterDefault = Node(QStringLiteral("Node"), {item}, true);
    TNode* root = Node(QStringLiteral("Layouts"), {first, laterDefault});
    const TStockerTree tree = BuildStockerTree(root, Catalog(), {});
    ASSERT_EQ(tree.Entries.size(), 3u);
    EXPECT_EQ(tree.Entries[1].Node, deepDefault);
    EXPECT_EQ(tree.Entries[1].Parent, 0);
    EXPECT_EQ(tree.Current, deepDefault);
    EXPECT_EQ(tree.CurrentEntry, 1);
    // No default: the first entry.
    FDefaults.clear();
    EXPECT_EQ(BuildStockerTree(root, Catalog(), {}).Current, first);
}

TEST_F(CatalogueTreeTest, FilteredCategoriesAndOtherCaseNodes) {
    // Items that are not nodes (a node among the members is a sub-category for the filter).
    TFileResource allowedItem;
    TFileResource refusedItem;
    TCustomEntity* allowed = &allowedItem;
    TCustomEntity* refused = &refusedItem;
    TNode* shown = Node(QStringLiteral("Node"), {allowed, refused});
    TNode* hidden = Node(QStringLiteral("Node"), {refused});
    TNode* lowerCase = Node(QStringLiteral("node"));  // no category, shown as an item
    // Has members but is not named "Node", so it is neither a category nor an item.
    TNode* withMembers = Node(QStringLiteral("grupo"), {refused});
    TNode* root = Node(QStringLiteral("Backgrounds"), {shown, hidden, lowerCase, withMembers});
    const auto filter = [&](TCustomEntity* AItem) { return AItem != refused; };
    const TStockerTree filtered = BuildStockerTree(root, Catalog(), filter);
    // A category stays if the filter lets at least one of its items through: shown has the allowed
    // item, hidden has only the refused one.
    ASSERT_EQ(filtered.Entries.size(), 1u);
    EXPECT_EQ(filtered.Entries[0].Node, shown);
    // Without a filter every category named "Node" shows.
    EXPECT_EQ(BuildStockerTree(root, Catalog(), {}).Entries.size(), 2u);
    EXPECT_EQ(StockerItems(shown, Catalog(), filter), std::vector<TCustomEntity*>{allowed});
    // Of the root's four members two are categories and "grupo" has members of its own, which
    // leaves only the empty lower-case node.
    EXPECT_EQ(StockerItems(root, Catalog(), {}), std::vector<TCustomEntity*>{lowerCase});
}

TEST_F(CatalogueTreeTest, StylesPlaceTheGrid) {
    TStocker stocker;
    // The expected rectangles follow from this size. The grid ends 8 pixels from the right and
    // bottom edges: 184 + 408 = 8 + 584 = 592 and 33 + 209 = 242. Styles 0 and 1 give up space on
    // the left for the tree or the order box.
    stocker.Panel()->resize(600, 250);
    struct TCase {
        int Style;
        QRect Grid;
        bool Tree, OrderBy;
    };
    const TCase cases[] = {{0, {184, 33, 408, 209}, true, false},
                           {1, {184, 33, 408, 209}, false, true},
                           {2, {8, 33, 584, 209}, false, false}};
    for (const TCase& c : cases) {
        stocker.SetStyle(c.Style);
        EXPECT_EQ(stocker.Thumbnails()->geometry(), c.Grid) << c.Style;
        // The panel is never shown, so isVisible would be false for every child; isHidden tells
        // what the style itself hid.
        EXPECT_EQ(!stocker.TreeView()->isHidden(), c.Tree) << c.Style;
        EXPECT_EQ(!stocker.OrderBy()->isHidden(), c.OrderBy) << c.Style;
    }
}

TEST_F(CatalogueTreeTest, DragStartsOnlyAfterALeftPressAndMoreThanFivePixels) {
    TNode* a = Node(QStringLiteral("a"));
    TNode* root = Node(QStringLiteral("Covers"), {a});
    TStocker stocker;
    // Set before SetRoot, which fills the items through these callbacks.
    stocker.Catalog = Catalog();
    stocker.Panel()->resize(600, 250);
    stocker.SetStyle(2);
    stocker.SetRoot(root);
    ASSERT_EQ(stocker.Items().size(), 1u);
    int drags = 0;
    TCustomEntity* dragged = nullptr;
    // The handler owns the drag data and destroys it on return, so only the entity pointer is
    // kept; the node behind it belongs to the fixture.
    stocker.StartDrag = [&](std::unique_ptr<TDragEntityObject> AData) {
        ++drags;
        dragged = AData->FEntity;
    };
    const QPoint inside = stocker.Thumbnails()->ThumbRect(0).center();
    stocker.ThumbnailsMouseDown(inside, Qt::RightButton, false);
    EXPECT_FALSE(stocker.ThumbnailsMouseMove(inside + QPoint(20, 0)));
    // A left press with the last argument true does not arm a drag either.
    stocker.ThumbnailsMouseDown(inside, Qt::LeftButton, true);
    EXPECT_FALSE(stocker.ThumbnailsMouseMove(inside + QPoint(20, 0)));
    stocker.ThumbnailsMouseDown(inside, Qt::LeftButton, false);
    // Five pixels on both axes is still too little, though the straight distance is about 7, so
    // each axis is measured by itself. Six pixels on one axis is enough.
    EXPECT_FALSE(stocker.ThumbnailsMouseMove(inside + QPoint(5, -5)));
    EXPECT_EQ(drags, 0);
    EXPECT_TRUE(stocker.ThumbnailsMouseMove(inside + QPoint(0, 6)));
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(dragged, a);
}

// The lookup is exact, unlike StockerConfig, which accepts node names in other letter cases.
TEST(CatalogueBarTest, TabGlyphsByStyleName) {
    EXPECT_EQ(StockerStyleGlyph(QStringLiteral("FramesStyle")), TRect(240, 0, 332, 23));
    EXPECT_EQ(StockerStyleGlyph(QStringLiteral("OptionsAStyle")), TRect(120, 452, 208, 474));
    // Unknown names and other letter cases take the covers' glyph.
    EXPECT_EQ(StockerStyleGlyph(QStringLiteral("framesStyle")), TRect(240, 30, 328, 52));
    EXPECT_EQ(StockerStyleGlyph(QStringLiteral("OtraCosaStyle")), TRect(240, 30, 328, 52));
}

}  // namespace
}  // namespace brv
