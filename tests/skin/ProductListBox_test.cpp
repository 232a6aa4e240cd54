// The category list box: the tree it computes, the rows it shows as the user drills down and back up, the
// change events, and its scroll bar.
// test-main: gui
#include "skin/ProductListBox.h"

#include <QScrollBar>

#include <gtest/gtest.h>

namespace brv {
namespace {

std::vector<QString> Shown(TCategoryListBox& AList) {
    std::vector<QString> texts;
    for (int i : AList.ShownItems()) {
        texts.push_back(AList.Items()[size_t(i)]->Text);
    }
    return texts;
}

using Texts = std::vector<QString>;

TEST(CategoryListBox, TreeAndDrillDown) {
    QWidget parent;
    TCategoryListBox list(&parent);
    int data[5] = {};
    const char* names[] = {"A", "B", "C", "D", "E"};
    const int levels[] = {0, 1, 2, 1, 0};
    for (int i = 0; i < 5; ++i) {
        list.AddItem(QString::fromLatin1(names[i]), levels[i], &data[i]);
    }
    list.RecalcItems();
    const auto& items = list.Items();
    EXPECT_EQ(items[1]->Parent, items[0].get());
    EXPECT_EQ(items[3]->Parent, items[0].get());
    EXPECT_EQ(items[2]->Parent, items[1].get());
    EXPECT_EQ(items[0]->Parent, nullptr);
    EXPECT_EQ(items[0]->Count, 3);
    EXPECT_EQ(items[1]->Count, 1);
    EXPECT_EQ(items[4]->Count, 0);

    std::vector<void*> changes;
    list.OnChage = [&](QObject*, void* AData) { changes.push_back(AData); };
    EXPECT_EQ(Shown(list), (Texts{"A", "E"}));
    list.ClickItem(0);
    EXPECT_EQ(Shown(list), (Texts{"A", "B", "D"}));
    list.ClickItem(1);
    EXPECT_EQ(Shown(list), (Texts{"A", "B", "C"}));
    list.ClickItem(2);  // a leaf: its siblings stay
    EXPECT_EQ(Shown(list), (Texts{"A", "B", "C"}));
    list.ClickItem(2);  // the chosen leaf again: nothing
    EXPECT_EQ(changes.size(), 3u);
    list.ClickItem(1);  // an open ancestor: back to its parent's level
    EXPECT_EQ(list.ItemIndex(), 0);
    EXPECT_EQ(Shown(list), (Texts{"A", "B", "D"}));
    list.ClickItem(0);
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_EQ(Shown(list), (Texts{"A", "E"}));
    EXPECT_EQ(changes, (std::vector<void*>{&data[0], &data[1], &data[2], &data[0], nullptr}));
}

TEST(CategoryListBox, PaintedRowsHitAndScroll) {
    QWidget parent;
    parent.resize(400, 400);
    TCategoryListBox list(&parent);
    list.setGeometry(10, 10, 200, 200);
    for (int i = 0; i < 10; ++i) {
        list.AddItem(QStringLiteral("Familia %1").arg(i), 0, nullptr, i == 0 ? 5 : 0);
    }
    list.grab();
    EXPECT_EQ(list.ScrollPage(), 5);
    EXPECT_EQ(list.ScrollMaximum(), 10);
    EXPECT_FALSE(list.ScrollBar()->isHidden());
    EXPECT_EQ(list.Items()[1]->BoundsRect, QRect(1, 1 + 36, 198, 35));
    EXPECT_EQ(list.ItemAt(QPoint(50, 40)), 1);
    EXPECT_EQ(list.ItemAt(QPoint(50, 36)), -1);  // the pixel between rows
    // Flag dots 0 and 2: red at the left edge, blue 10 pixels to its right.
    const QImage painted = list.Buffer();
    EXPECT_EQ(painted.pixelColor(4, 4), QColor(255, 0, 0));
    EXPECT_EQ(painted.pixelColor(14, 4), QColor(0, 0, 255));
    list.ScrollBar()->setValue(3);
    list.grab();
    EXPECT_EQ(list.Items()[0]->BoundsRect.top(), 1 - 108);
}

}  // namespace
}  // namespace brv
