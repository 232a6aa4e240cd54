// labels: albumextras
// Re-fitting a layout template onto other pages: the breakpoint mapping, the refusals, the boxes filled in,
// and where backgrounds, fixed boxes, spine boxes, pictures and edges near the bleed end up.
#include "album/Layout.ReScaler.h"

#include "catalog/Layout.h"
#include "rtl/Exceptions.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brv {
namespace {

TRescaler Breakpoints(std::initializer_list<TRect> ARects) {
    TRescaler r;
    for (const TRect& rect : ARects) {
        r.Add(rect);
    }
    return r;
}

TEST(RescalerTest, MapsBreakpointsAndExtrapolatesTheOuterSegments) {
    const TRescaler src = Breakpoints({{0, 0, 1000, 1000}, {1000, 0, 2000, 1000}});
    const TRescaler dst = Breakpoints({{0, 0, 1500, 900}, {1500, 0, 3000, 900}});
    EXPECT_EQ(src.XLUT(), (std::vector<int>{0, 1000, 2000}));
    EXPECT_EQ(src.YLUT(), (std::vector<int>{0, 1000}));
    EXPECT_EQ(src.BoundsRect(), TRect(0, 0, 2000, 1000));
    EXPECT_EQ(src.Transform({500, 500}, dst), TPoint(750, 450));
    EXPECT_EQ(src.Transform({1200, 0}, dst), TPoint(1800, 0));
    EXPECT_EQ(src.Transform({1000, 1000}, dst), TPoint(1500, 900));
    EXPECT_EQ(src.Transform({-100, 1100}, dst), TPoint(-150, 990));
    EXPECT_EQ(src.Transform({2100, -10}, dst), TPoint(3150, -9));
    // 1 * 3 / 2 = 1.5 and 3 * 3 / 2 = 4.5 round to even.
    const TRescaler halves = Breakpoints({{0, 0, 2, 2}});
    const TRescaler three = Breakpoints({{0, 0, 3, 3}});
    EXPECT_EQ(halves.Transform({1, 3}, three), TPoint(2, 4));

    EXPECT_THROW(TRescaler().Transform({0, 0}, dst), EArgumentOutOfRangeException);
    // The third x segment has no counterpart in a target of one rectangle.
    EXPECT_THROW(src.Transform({1500, 0}, Breakpoints({{0, 0, 10, 10}})), EArgumentOutOfRangeException);
}

class LayoutReScalerTest : public ::testing::Test {
protected:
    TLayout layout;

    void SetPages(std::initializer_list<TRect> APages) {
        layout.Pages().assign(APages);
        TRect bounds;
        for (const TRect& page : APages) {
            UnionRect(bounds, bounds, page);
        }
        layout.SetWidth(bounds.Right);
        layout.SetHeight(bounds.Bottom);
    }
    template <class T = TLLayer>
    T* Add(const TRect& ABox, TLLayerFlags AFlags = kDefaultLayerFlags) {
        auto layer = std::make_unique<T>();
        layer->SetFlags(AFlags);
        layer->SetBoundRect(ABox);
        T* result = layer.get();
        layout.Layers().Add(std::move(layer));
        return result;
    }
};

TEST_F(LayoutReScalerTest, RefusesLayoutsItCannotRefitBeforeChangingAnything) {
    struct Case {
        const char* name;
        std::vector<TRect> pages;
        int layoutRotation;
        std::vector<TRect> targets;
        const char* message;
    } cases[] = {
        {"page short of the layout",
         {{0, 0, 900, 1000}},
         0,
         {{0, 0, 500, 500}},
         "Not valid layout at TLayoutReScaler.Resize"},
        {"two pages turned otherwise",
         {{0, 0, 1000, 1000}, {1000, 0, 2000, 1000}},
         90,
         {{0, 0, 500, 500}, {500, 0, 1000, 500}},
         "Not valid layout at TLayoutReScaler.Resize"},
        {"three pages",
         {{0, 0, 10, 10}, {10, 0, 20, 10}, {20, 0, 30, 10}},
         0,
         {{0, 0, 10, 10}, {10, 0, 20, 10}, {20, 0, 30, 10}},
         "Not valid layout at TLayoutReScaler.Resize"},
        {"one target for two pages",
         {{0, 0, 1000, 1000}, {1000, 0, 2000, 1000}},
         0,
         {{0, 0, 3000, 900}},
         "Number of target TRect differs from Layout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layout.Pages().assign(c.pages.begin(), c.pages.end());
        layout.SetWidth(c.pages.back().Right + (c.pages.size() == 1 ? 100 : 0));
        layout.SetHeight(1000);
        if (c.pages.size() == 1) {
            layout.SetWidth(1000);
        }
        layout.SetRotation(c.layoutRotation);
        TLLayer* layer = layout.Layers().Count() ? layout.Layers().Get(0) : Add({10, 10, 20, 20});
        TLayoutReScaler rescaler(&layout);
        try {
            rescaler.Resize(c.targets);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
        }
        EXPECT_EQ(layer->BoundRect(), TRect(10, 10, 20, 20));
        EXPECT_EQ(layout.Pages()[0], c.pages[0]);
    }
    // Resize(AWidth, AHeight) is one target rectangle.
    SetPages({{0, 0, 1000, 1000}, {1000, 0, 2000, 1000}});
    layout.SetRotation(0);
    TLayoutReScaler rescaler(&layout);
    EXPECT_THROW(rescaler.Resize(3000, 900), Exception);
}

TEST_F(LayoutReScalerTest, FillsMissingBoxesAndPutsBackgroundsOnBleedOrTrim) {
    for (bool trimBackground : {false, true}) {
        SCOPED_TRACE(trimBackground);
        layout.Layers().Clear();
        SetPages({{0, 0, 1000, 1000}, {1000, 0, 2000, 1000}});
        TLLayer* background = Add({100, 100, 200, 200}, kDefaultLayerFlags | lfBackground);
        TLayoutReScaler rescaler(&layout);
        rescaler.SetTrimBackground(trimBackground);
        rescaler.Resize(TRect(0, 0, 3000, 900));
        EXPECT_EQ(rescaler.MediaBox(), TRect(0, 0, 3000, 900));
        EXPECT_EQ(rescaler.TrimBox(), TRect(0, 0, 3000, 900));
        EXPECT_EQ(rescaler.BleedBox(), TRect(-30, -30, 3030, 930));
        EXPECT_EQ(background->BoundRect(),
                  trimBackground ? TRect(0, 0, 3000, 900) : TRect(-30, -30, 3030, 930));
        EXPECT_EQ(layout.Width(), 3000);
        EXPECT_EQ(layout.Height(), 900);
        EXPECT_EQ(layout.Pages(), (std::vector<TRect>{{0, 0, 1500, 900}, {1500, 0, 3000, 900}}));
    }
}

TEST_F(LayoutReScalerTest, LockedPageLayerTakesItsMappedPageOutToTheBleed) {
    SetPages({{0, 0, 1000, 1000}, {1000, 0, 2000, 1000}});
    const TLLayerFlags lockedBottom = (kDefaultLayerFlags | lfLocked | lfStayOnBottom) & ~lfMovable;
    TLLayer* page = Add({1000, 0, 2000, 1000}, lockedBottom);
    // Not a page rectangle: treated like any fixed layer (anchored on the second page's top-left corner).
    TLLayer* notPage = Add({1000, 100, 1100, 200}, lockedBottom & ~lfResizable);
    TLayoutReScaler rescaler(&layout);
    rescaler.Resize(TRect(0, 0, 3000, 900));  // split into (0, 0, 1500, 900) and (1500, 0, 3000, 900)
    // Corners (1500, 0) and (3000, 900); the edges on the trim go out to the bleed, 30 beyond.
    EXPECT_EQ(page->BoundRect(), TRect(1500, -30, 3030, 930));
    EXPECT_EQ(notPage->BoundRect(), TRect(1500, 100, 1600, 200));
}

TEST_F(LayoutReScalerTest, FixedBoxesKeepTheirRelationToThePageStructure) {
    SetPages({{0, 0, 1000, 1000}, {1100, 0, 2100, 1000}});
    const TLLayerFlags fixed = kDefaultLayerFlags & ~(lfMovable | lfResizable);
    // Its top-left corner lies on the centre of the second page: that centre maps to (2400, 450).
    TLLayer* onCentre = Add({1600, 500, 1700, 600}, fixed);
    // Across the gap between the pages (the spine), sized or not.
    TLLayer* spine = Add({950, 400, 1150, 600}, fixed);
    TLLayer* spineSized = Add<TLRTFBox>({950, 400, 1150, 600}, fixed | lfResizable);
    TLayoutReScaler rescaler(&layout);
    rescaler.Resize(std::vector<TRect>{{0, 0, 1500, 900}, {1650, 0, 3150, 900}});
    EXPECT_EQ(onCentre->BoundRect(), TRect(2400, 450, 2500, 550));
    // The gap 1000..1100 maps to 1500..1650, whose centre line is x = 1575.
    EXPECT_EQ(spine->BoundRect(), TRect(1475, 350, 1675, 550));
    EXPECT_EQ(spineSized->BoundRect(), TRect(1425, 360, 1725, 540));
}

TEST_F(LayoutReScalerTest, PictureBoxBecomesTheLargestRectangleOfItsPictureAspect) {
    QTemporaryDir dir;
    const QString file = dir.filePath("wide.png");
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(file));
    SetPages({{0, 0, 1000, 1000}});
    auto* box = Add<TLImageBox>({200, 200, 600, 600});
    box->Image().LoadFromFile(file);
    auto* turned = Add<TLImageBox>({200, 200, 600, 600});
    turned->Image().LoadFromFile(file);
    turned->SetRotation(90);
    auto* empty = Add<TLImageBox>({200, 300, 600, 500});
    TLayoutReScaler rescaler(&layout);
    rescaler.Resize(2000, 2000);
    // The square maps to (400, 400, 1200, 1200); 3:2 inside it is 800 x 533.
    EXPECT_EQ(box->BoundRect(), TRect(400, 533, 1200, 1066));
    EXPECT_EQ(turned->BoundRect(), TRect(533, 400, 1066, 1200));
    // Without a picture, the aspect of its rectangle in the layout: (400, 600, 1200, 1000) is already 2:1.
    EXPECT_EQ(empty->BoundRect(), TRect(400, 600, 1200, 1000));
}

TEST_F(LayoutReScalerTest, EdgesNearTheTrimSnapToBleedOrSafetyLine) {
    // Identity re-fit of 1000 x 1000: bleed -30 and 1030, safety lines 30 and 970.
    const struct {
        int left;
        int expected;
    } cases[] = {
        {-20, -30},  // within the bleed
        {5, -30},    // between the trim and the middle of the safety band: pushed out
        {20, 30},    // past the middle: onto the safety line
        {40, 30},    // within half the band of the safety line
        {100, 100},  // far from every line
    };
    SetPages({{0, 0, 1000, 1000}});
    std::vector<TLLayer*> layers;
    for (const auto& c : cases) {
        layers.push_back(Add({c.left, 100, 500, 500}));
    }
    TLayoutReScaler rescaler(&layout);
    rescaler.Resize(1000, 1000);
    for (size_t i = 0; i < layers.size(); ++i) {
        SCOPED_TRACE(cases[i].left);
        EXPECT_EQ(layers[i]->BoundRect(), TRect(cases[i].expected, 100, 500, 500));
    }
}

}  // namespace
}  // namespace brv
