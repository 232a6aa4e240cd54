// labels: transform
#include "core/GeoTransform.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

struct TranslateCase {
    const char* name;
    TRect rect;
    int width, height, rotation;
    TRect expected;
};

TEST(GeoTransform, TranslateRectTurnsRectanglesWithTheirBox) {
    const TranslateCase cases[] = {
        // At 0 degrees both shifts use the same truncated halves and cancel, for odd sizes too.
        {"zero, even box", {10, 20, 60, 70}, 200, 100, 0, {10, 20, 60, 70}},
        {"zero, odd box", {1, 2, 8, 5}, 9, 7, 0, {1, 2, 8, 5}},
        // The top-left strip of the landscape box ends at the bottom-left of the portrait box.
        {"quarter turn", {0, 0, 100, 50}, 200, 100, 90, {0, 100, 50, 200}},
        {"half turn", {0, 0, 100, 50}, 200, 100, 180, {100, 50, 200, 100}},
        {"three quarters", {0, 0, 100, 50}, 200, 100, 270, {50, 0, 100, 100}},
        {"minus a quarter", {0, 0, 100, 50}, 200, 100, -90, {50, 0, 100, 100}},
        {"beyond a full turn", {0, 0, 100, 50}, 200, 100, 450, {0, 100, 50, 200}},
        // The turned box is 145.66 wide: truncated to 145, whose half 72 places the result (146 would
        // give 73 and move it by a pixel).
        {"45 degrees", {10, 20, 30, 40}, 103, 103, 45, {21, 79, 49, 79}},
        {"45 degrees, whole box", {0, 0, 40, 20}, 103, 51, 45, {0, 58, 43, 72}},
    };
    for (const auto& c : cases) {
        TGeoTransform t;
        EXPECT_EQ(t.TranslateRect(c.rect, c.width, c.height, c.rotation), c.expected) << c.name;
        EXPECT_EQ(t.MapMode(), mmTEXT) << c.name;
    }
}

TEST(GeoTransform, LRtoDRNormalisesForTheMapMode) {
    TGeoTransform t;
    t.ScaleH(0.5);
    t.ScaleV(-3);
    t.Translate(1, 2);
    // Corners (3, 4) -> (2.5, -10) and (5, 1) -> (3.5, -1): halves round to even.
    const TRect r(3, 4, 5, 1);
    EXPECT_EQ(t.LPtoDP(TPoint(3, 4)), TPoint(2, -10));
    EXPECT_EQ(t.LPtoDP(TPoint(5, 1)), TPoint(4, -1));
    EXPECT_EQ(t.MapMode(), mmISOTROPIC);
    EXPECT_EQ(t.LRtoDR(r), TRect(2, -1, 4, -10));  // the top is the larger y
    t.SetMapMode(mmTEXT);
    EXPECT_EQ(t.LRtoDR(r), TRect(2, -10, 4, -1));

    // Through a matrix given by the caller; the object's own matrix is not used.
    TMatrix m;
    m.m11 = 2;
    m.m22 = 2;
    EXPECT_EQ(t.LRtoDR(TRect(1, 1, 3, 2), m), TRect(2, 2, 6, 4));
    EXPECT_EQ(TGeoTransform::LPtoDP(TPoint(1, 1), m), TPoint(2, 2));
}

TEST(GeoTransform, RotateKeepsTheSignOfTheAngleAndTheTranslation) {
    auto rotated = [](int angle) {
        TGeoTransform t;
        t.Translate(7, 8);
        t.ScaleH(5);
        t.Rotate(angle);
        return t.Matrix();
    };
    const TMatrix m = rotated(-90);
    EXPECT_EQ(m.m31, 7);
    EXPECT_EQ(m.m32, 8);
    EXPECT_EQ(m.m12, -1);  // the earlier scale is overwritten
    EXPECT_EQ(m.m21, 1);
    // The angle is reduced modulo 360 with its sign: -450 is -90, while 270, the same direction, differs
    // in the single-precision cosine (its sign even).
    EXPECT_EQ(rotated(-450), m);
    EXPECT_LT(m.m11, 0);
    EXPECT_GT(rotated(270).m11, 0);

    // ScaleH and ScaleV use the angle of the last Rotate.
    TGeoTransform t;
    t.Rotate(-90);
    t.ScaleH(2);
    t.ScaleV(3);
    EXPECT_EQ(t.Matrix().m21, 2);
    EXPECT_EQ(t.Matrix().m12, -3);
    EXPECT_EQ(t.LPtoDP(TPoint(10, 10)), TPoint(20, -30));
    t.Unity();
    EXPECT_EQ(t.Matrix(), TMatrix::Identity());
    t.ScaleH(2);  // after Unity the angle is 0 again: a pure scale
    EXPECT_EQ(t.Matrix().m11, 2);
    EXPECT_EQ(t.Matrix().m21, 0);
}

}  // namespace
}  // namespace brv
