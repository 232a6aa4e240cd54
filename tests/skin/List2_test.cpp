// The skinned item list: which tile, colour and inset each row gets by level and state, selection by
// clicks, and its scroll bar.
// test-main: gui
#include "skin/List2.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace brv {
namespace {

// Checks the list's row looks and its mouse and scroll handling without showing the widget.
// RowLook() is computed from the level and the item's state, so the first test changes those and
// asks again. The second scrolls, sends mouse presses straight to the list and then shrinks it
// until the bar goes.
TEST(ItemList, TilesByLevelAndState) {
    TList3 list;
    list.resize(300, 200);
    for (int i = 0; i < 5; ++i) {
        list.Add()->SetCaption(QStringLiteral("Fila %1").arg(i));
    }
    EXPECT_EQ(list.Items(0)->State(), 9);
    list.SetLevel(2);
    const QColor white(Qt::white), grey(88, 88, 88), regular(0x66, 0x66, 0x66), disabled(213, 213, 213);
    const struct {
        // The x of the tile is the column, in steps of 276; the y is the state, in steps of 25: 0
        // plain, 25 hover, 50 selected, 75 disabled.
        int Row;
        QPoint Tile;
        QColor Colour;
        bool Bold;
        int Inset;
        bool LeftGlyph;
    } table[] = {
        {0, {0, 25}, white, true, 29, true},      // passed rows: columns 0 and 1, hover tile, left glyph
        {1, {276, 25}, white, true, 29, true},
        {2, {552, 0}, regular, false, 29, false},  // from the level on: column 2, plain tile
        {4, {552, 0}, regular, false, 29, false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.Row);
        const TList3::TRowLook look = list.RowLook(row.Row);
        EXPECT_EQ(look.Tile, row.Tile);
        EXPECT_EQ(look.FontColor, row.Colour);
        EXPECT_EQ(look.Bold, row.Bold);
        EXPECT_EQ(look.CaptionInset, row.Inset);
        EXPECT_EQ(look.LeftGlyph, row.LeftGlyph);
    }
    list.Items(3)->SetSelected(true);
    EXPECT_EQ(list.RowLook(3).Tile, QPoint(552, 50));
    EXPECT_EQ(list.RowLook(3).FontColor, grey);
    list.Items(3)->SetEnabled(false);  // disabled wins over selected
    EXPECT_EQ(list.RowLook(3).Tile, QPoint(552, 75));
    EXPECT_EQ(list.RowLook(3).FontColor, disabled);

    // At level 0 no row counts as passed, so the glyph goes and the inset shrinks from 29 to 10.
    list.SetLevel(0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.RowLook(i).CaptionInset, 10);
        EXPECT_FALSE(list.RowLook(i).LeftGlyph);
    }
    // An overlaid row takes the hover tile and white text that passed rows have.
    list.Items(1)->SetOverlay(true);
    EXPECT_EQ(list.RowLook(1).Tile, QPoint(0, 25));
    EXPECT_EQ(list.RowLook(1).FontColor, white);
}

TEST(ItemList, ClicksSelectAndScrollMovesRows) {
    TList3 list;
    list.resize(300, 200);
    for (int i = 0; i < 12; ++i) {
        list.Add();
    }
    list.UpdateScrollBar();
    ASSERT_NE(list.ScrollBar(), nullptr);
    // The maximum is the last row's index, so any row can be scrolled to the top. The area is 196
    // pixels high and a row 25, which makes 7 whole rows a page.
    EXPECT_EQ(list.ScrollBar()->maximum(), 11);
    EXPECT_EQ(list.ScrollBar()->pageStep(), 7);
    EXPECT_EQ(list.ListRect(), QRect(QPoint(2, 2), QPoint(279, 197)));
    list.ScrollBar()->setValue(3);
    EXPECT_EQ(list.ViewY(), 75);
    // The list starts at y 2, so (2 - 2 + 75) / 25 gives row 3; the press at y 30 below gives 103
    // / 25, row 4.
    EXPECT_EQ(list.ItemAt(QPoint(10, 2)), 3);

    auto press = [&](QPoint APoint) {
        QMouseEvent event(QEvent::MouseButtonPress, APoint, list.mapToGlobal(APoint), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&list, &event);
    };
    press(QPoint(10, 30));
    EXPECT_EQ(list.ItemIndex(), 4);
    EXPECT_TRUE(list.Items(4)->Selected());
    list.ScrollBar()->setValue(11);
    // The view is now at 275, so this point falls at 423 / 25, row 16 of 12; such a press clears
    // the selection.
    press(QPoint(10, 150));  // below the last row
    EXPECT_EQ(list.ItemIndex(), -1);
    for (int i = 0; i < list.Count(); ++i) {
        EXPECT_FALSE(list.Items(i)->Selected());
    }
    // Three rows take 75 pixels and fit, so the update must remove the bar and bring the view back
    // to the top.
    while (list.Count() > 3) {
        list.Delete(list.Count() - 1);
    }
    list.UpdateScrollBar();
    EXPECT_EQ(list.ScrollBar(), nullptr);
    EXPECT_EQ(list.ViewY(), 0);
}

}  // namespace
}  // namespace brv
