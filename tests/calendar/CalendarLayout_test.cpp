// Docking layout of items, mapping onto the page, and the picture operations every item uses.
// test-main: gui
#include "CalendarFixtures.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

// A plain item of the model, as the grids and captions are.
std::unique_ptr<TCalendarLayer> Item(TCalendar& ACalendar, TAlign AAlign, int AHeight, int AWidth = 100) {
    // The calendar is passed in here, but the item joins its layers through AddLayer, which takes
    // over the unique_ptr and returns a plain pointer for the checks.
    auto item = std::make_unique<TCalendarLayer>(&ACalendar);
    item->SetAlign(AAlign);
    item->SetHeight(AHeight);
    item->SetWidth(AWidth);
    return item;
}

TEST(CalendarLayout, TopItemsStackAndClientTakesTheRest) {
    TCalendar calendar;
    calendar.SetAlign(TAlign::Client);
    std::vector<TCalendarCustomLayer*> items;
    for (int h : {100, 200, 300}) {
        items.push_back(calendar.AddLayer(Item(calendar, TAlign::Top, h)));
    }
    // A hidden item must take no space: the Client item below starts at 600, not at 650.
    TCalendarCustomLayer* hidden = calendar.AddLayer(Item(calendar, TAlign::Top, 50));
    hidden->SetVisible(false);
    items.push_back(calendar.AddLayer(Item(calendar, TAlign::Client, 10)));
    TRect page(0, 0, 1000, 1000);
    calendar.Realign(page);
    EXPECT_EQ(items[0]->BoundsRect(), TRect(0, 0, 1000, 100));
    EXPECT_EQ(items[1]->BoundsRect(), TRect(0, 100, 1000, 300));
    EXPECT_EQ(items[2]->BoundsRect(), TRect(0, 300, 1000, 600));
    EXPECT_EQ(items[3]->BoundsRect(), TRect(0, 600, 1000, 1000));
    // The height of 10 given above is overwritten by the layout with what the page has left, 1000
    // - 600.
    EXPECT_EQ(items[3]->Height(), 400);
    // Realign cuts the used space from the rectangle it is given. The calendar is itself a Client
    // item, so it uses up the whole page.
    EXPECT_TRUE(page.IsEmpty());
}

// Left, Right and Bottom cut a strip from the free area; the centred kinds and Contents leave it
// whole. The table is written relative to the client area, where centring 100 in 1000 gives (1000
// - 100) / 2 = 450.
TEST(CalendarLayout, AlignTable) {
    const struct {
        TAlign align;
        TRect expected;
        TRect freeAfter;
    } cases[] = {
        {TAlign::Left, {0, 0, 100, 1000}, {100, 0, 1000, 1000}},
        {TAlign::Right, {900, 0, 1000, 1000}, {0, 0, 900, 1000}},
        {TAlign::Bottom, {0, 900, 1000, 1000}, {0, 0, 1000, 900}},
        {TAlign::HorzCenter, {0, 450, 1000, 550}, {0, 0, 1000, 1000}},
        {TAlign::VertCenter, {450, 0, 550, 1000}, {0, 0, 1000, 1000}},
        {TAlign::Center, {450, 450, 550, 550}, {0, 0, 1000, 1000}},
        {TAlign::Contents, {0, 0, 1200, 1200}, {0, 0, 1000, 1000}},
    };
    for (const auto& c : cases) {
        TCalendar calendar;
        calendar.SetAlign(TAlign::Client);
        // The padding turns the page of 1200 into a client area of 1000 that starts at (100, 100),
        // so an item placed without regard to padding would be noticed.
        calendar.SetPadding(TRect(100, 100, 100, 100));
        TCalendarCustomLayer* item = calendar.AddLayer(Item(calendar, c.align, 100));
        TRect page(0, 0, 1200, 1200);
        calendar.Realign(page);
        // The calendar's client area is (100, 100, 1100, 1100); Contents ignores it.
        TRect expected = c.expected;
        TRect freeAfter = c.freeAfter;
        if (c.align != TAlign::Contents) {
            expected.Offset(100, 100);
        }
        freeAfter.Offset(100, 100);
        EXPECT_EQ(item->BoundsRect(), expected) << static_cast<int>(c.align);
        // The calendar keeps its own free rectangle to itself, so the item is aligned once more on
        // a copy of the client area to see what it leaves.
        TRect free(100, 100, 1100, 1100);
        item->Realign(free);
        EXPECT_EQ(free, freeAfter) << static_cast<int>(c.align);
    }
}

TEST(CalendarLayout, MarginsTakeSpaceFromTheFreeAreaNotFromTheItem) {
    TCalendar calendar;
    auto item = Item(calendar, TAlign::Top, 100);
    item->SetMargins(TRect(10, 10, 10, 10));
    TRect free(0, 0, 1000, 1000);
    item->Realign(free);
    // The strip taken is 10 + 100 + 10 = 120 high, while the item keeps its height of 100 and
    // loses 10 on either side in width.
    EXPECT_EQ(free, TRect(0, 120, 1000, 1000));
    EXPECT_EQ(item->BoundsRect(), TRect(10, 10, 990, 110));
    // With the switch off, Margins reads as zero although values were set before.
    item->SetAlignWithMargins(false);
    EXPECT_EQ(item->Margins(), TRect());
}

TEST(CalendarLayout, RotatedItems) {
    TCalendar calendar;
    TCalendarRender render;
    pugi::xml_document doc;
    testing::ReadXml(render,
                     testing::OneCalendar(QStringLiteral(
                         "<Layers><CalendarCaption><Align>None</Align><Width>200</Width><Height>100</Height>"
                         "<Rotation>90</Rotation></CalendarCaption>"
                         "<CalendarCaption><Align>None</Align><Width>200</Width><Height>100</Height>"
                         "<Rotation>30</Rotation></CalendarCaption></Layers>")),
                     doc);
    TCalendar* c = render.Calendar();
    auto* quarter = (*c->Layers())[0].get();
    auto* tilted = (*c->Layers())[1].get();
    // A quarter turn swaps the sides of the box. The box is already right after reading, before
    // any Realign.
    EXPECT_EQ(quarter->BoundsRect(), TRect(0, 0, 100, 200));
    // 200 cos 30 + 100 sin 30 = 223.2; 200 sin 30 + 100 cos 30 = 186.6.
    EXPECT_EQ(tilted->BoundsRect(), TRect(0, 0, 223, 187));
    TRect page(0, 0, 1000, 1000);
    c->Realign(page);
    // Width and Height stay those of the unturned item, also after the layout; BoundsRect alone
    // shows the turned size.
    EXPECT_EQ(quarter->Width(), 200);
    EXPECT_EQ(quarter->Height(), 100);
    EXPECT_EQ(tilted->Width(), 200);
    // The centre of a turned item lands on the centre of its box; a corner turns counter-clockwise.
    const QPointF centre = tilted->LocalToTarget(QPointF(100, 50));
    // Half of the rounded box, 223 / 2 and 187 / 2, while the local point (100, 50) is half of the
    // unturned size.
    EXPECT_NEAR(centre.x(), 111.5, 1e-4);
    EXPECT_NEAR(centre.y(), 93.5, 1e-4);
    // The middle of the right edge lies 100 to the right of the centre. Turned counter-clockwise
    // by 90 degrees it lies 100 above it, so from the box centre (50, 100) it lands on (50, 0).
    const QPointF right = quarter->LocalToTarget(QPointF(200, 50));
    EXPECT_NEAR(right.x(), 50, 1e-4);
    EXPECT_NEAR(right.y(), 0, 1e-4);
}

TEST(CalendarLayout, OpacityOfStylesIsTheEffectiveOne) {
    TCalendarRender render;
    pugi::xml_document doc;
    testing::ReadXml(render,
                     testing::OneCalendar(QStringLiteral("<Opacity>0,5</Opacity><Layers><MonthName>"
                                                         "<Opacity>0,5</Opacity><Styles><Stroke/></Styles>"
                                                         "</MonthName></Layers>")),
                     doc);
    const auto* item = (*render.Calendar()->Layers())[0].get();
    // The calendar's opacity times the item's, 0.5 * 0.5; the item's own value stays 0.5.
    EXPECT_FLOAT_EQ(item->EffectiveOpacity(), 0.25f);
    EXPECT_FLOAT_EQ(item->Opacity(), 0.5f);
}

// Alpha colour of a picture's pixel, fully opaque without an alpha channel.
uint32_t PixelOf(TIEBitmap& ABitmap, int x, int y) {
    const TRGB c = ABitmap.Pixel(x, y);
    // Colour and alpha lie in separate planes, so the alpha is fetched from its own scanline and
    // put in the top byte.
    const uint32_t a = ABitmap.HasAlphaChannel() ? ABitmap.AlphaChannel()->Scanline(y)[x] : 0xFF;
    return (a << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
}

TEST(CalendarBitmaps, AlphaFromIntensityColoursAGlyph) {
    TIEBitmap glyph;
    CalendarBitmaps::NewOpaque(glyph, 20, 10, 0);
    for (int y = 2; y < 8; ++y) {
        glyph.SetPixel(5, y, {255, 255, 255});
        glyph.SetPixel(6, y, {128, 128, 128});
    }
    TRect box;
    // The empty rectangle stands for the whole picture. The brightness of each pixel scales the
    // alpha of the colour given, and the colour itself replaces the white and grey.
    CalendarBitmaps::AlphaFromIntensity(glyph, TRect(), 0x80FF0000, box);
    // The box encloses the pixels that are not black, with right and bottom exclusive: columns 5
    // and 6, rows 2 to 7.
    EXPECT_EQ(box, TRect(5, 2, 7, 8));
    ASSERT_TRUE(CalendarBitmaps::HasAlpha(glyph));
    EXPECT_FALSE(glyph.AlphaChannel()->Full());
    EXPECT_EQ(PixelOf(glyph, 5, 3), 0x80FF0000u);
    // Grey 128 is about half of full brightness, so alpha 0x80 becomes 128 * 128 / 255 = 64, which
    // is 0x40.
    EXPECT_EQ(PixelOf(glyph, 6, 3), 0x40FF0000u);
    EXPECT_EQ(PixelOf(glyph, 0, 0) >> 24, 0u);
    // A one-pixel line gives a one-pixel box; an opaque result drops the alpha channel.
    TIEBitmap line;
    CalendarBitmaps::NewOpaque(line, 4, 4, 0xFFFFFF);
    CalendarBitmaps::AlphaFromIntensity(line, TRect(), 0xFF00FF00, box);
    EXPECT_EQ(box, TRect(0, 0, 4, 4));
    EXPECT_FALSE(CalendarBitmaps::HasAlpha(line));
}

TEST(CalendarBitmaps, CompositeBlendsAndAccumulatesCoverage) {
    TIEBitmap target;
    CalendarBitmaps::NewOpaque(target, 2, 1, 0x808080);
    TIEBitmap source;
    CalendarBitmaps::NewTransparent(source, 2, 1);
    source.SetPixel(0, 0, {0, 0, 255});
    source.SetPixel(1, 0, {255, 255, 255});
    source.AlphaChannel()->Scanline(0)[0] = 0xFF;
    source.AlphaChannel()->Scanline(0)[1] = 0x80;
    CalendarBitmaps::Composite(target, source, 0, 0, 1, TBlendMode::Multiply);
    // Multiplying 0x80 by full red keeps the red at 0x80 and brings green and blue to 0.
    EXPECT_EQ(PixelOf(target, 0, 0), 0xFF800000u);
    // White is neutral in Multiply, so the half-covered pixel leaves the grey as it was.
    EXPECT_EQ(PixelOf(target, 1, 0), 0xFF808080u);
    TIEBitmap page;
    CalendarBitmaps::NewTransparent(page, 1, 1);
    // The source is one pixel wider than the page, and the part outside is left out.
    CalendarBitmaps::Composite(page, source, 0, 0, 0.5, TBlendMode::Normal);
    // Half the opacity of an opaque pixel gives coverage 0x80. The red stays full because the page
    // below is transparent and adds no colour of its own.
    EXPECT_EQ(PixelOf(page, 0, 0), 0x80FF0000u);
}

}  // namespace
}  // namespace brv
