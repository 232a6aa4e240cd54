/*
 * Checks the integer rounding helpers, the rectangle operations and the content of a failed
 * assertion. Round and MulDiv treat halves differently, so each has its own table.
 */
#include "rtl/Exceptions.h"
#include "rtl/Math.h"
#include "rtl/Types.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

// 2.5 goes down to 2 and 3.5 up to 4; only exact halves follow this rule, so 2.4999 is simply
// nearest to 2.
TEST(Round, HalvesGoToTheEvenNeighbour) {
    const struct {
        double value;
        int64_t expected;
    } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {-0.6, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(Round(c.value), c.expected) << c.value;
    }
}

TEST(Trunc, CutsTowardZero) {
    EXPECT_EQ(Trunc(3.9), 3);
    EXPECT_EQ(Trunc(-3.9), -3);
}

// Failure is reported as -1, which is also a possible quotient. The product needs 64 bits, and
// only the result must fit in 32: 65536 * 65536 / 2 is 2147483648, one too many, while dividing by
// 4 fits.
TEST(MulDiv, RoundsHalvesAwayFromZeroAndFlagsFailures) {
    const struct {
        int a, b, c, expected;
    } cases[] = {
        {5, 1, 2, 3},            // 2.5 -> 3
        {-5, 1, 2, -3},          // -2.5 -> -3, away from zero
        {5, -1, 2, -3},          // sign from the numerator
        {5, 1, -2, -3},          // sign from the denominator
        {-5, 1, -2, 3},          // two negatives
        {7, 3, 2, 11},           // 10.5 -> 11
        {100, 300, 254, 118},    // 118.11 -> 118
        {1, 1, 0, -1},           // zero divisor
        {2147483647, 2, 1, -1},  // result past 32 bits
        {-2147483647 - 1, 1, 1, -2147483647 - 1},
        {65536, 65536, 2, -1},
        {65536, 65536, 4, 1073741824},  // 64-bit product, result fits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
    }
}

// Right and bottom lie outside the rectangle, so a width of 0 or less means empty.
TEST(TRect, HalfOpenRulesForEmptyIntersectionAndUnion) {
    EXPECT_TRUE(TRect(0, 0, 0, 10).IsEmpty());
    EXPECT_TRUE(TRect(5, 0, 4, 10).IsEmpty());
    EXPECT_FALSE(TRect(0, 0, 1, 1).IsEmpty());
    EXPECT_TRUE(TRect(0, 0, 10, 10).Contains(TPoint(9, 9)));
    EXPECT_FALSE(TRect(0, 0, 10, 10).Contains(TPoint(10, 5)));

    // Reused by all the calls below, so the last check shows that a failed union clears the
    // earlier (0, 0, 6, 6).
    TRect r;
    EXPECT_FALSE(IntersectRect(r, TRect(0, 0, 10, 10), TRect(10, 0, 20, 10)));  // touching edges share nothing
    EXPECT_EQ(r, TRect());
    EXPECT_TRUE(IntersectRect(r, TRect(0, 0, 10, 10), TRect(5, -5, 20, 5)));
    EXPECT_EQ(r, TRect(5, 0, 10, 5));

    EXPECT_TRUE(UnionRect(r, TRect(0, 0, 0, 0), TRect(5, 5, 6, 6)));  // an empty operand is ignored
    EXPECT_EQ(r, TRect(5, 5, 6, 6));
    EXPECT_TRUE(UnionRect(r, TRect(0, 0, 2, 2), TRect(5, 5, 6, 6)));
    EXPECT_EQ(r, TRect(0, 0, 6, 6));
    EXPECT_FALSE(UnionRect(r, TRect(3, 3, 3, 9), TRect(1, 1, 0, 0)));
    EXPECT_EQ(r, TRect());
}

// The call passes no file or line, so both must come from the place of the call.
TEST(Assert, RaisesNamingFileAndLine) {
    try {
        Assert(false, QStringLiteral("Invalid pixel format"));
        FAIL() << "no exception";
    } catch (const EAssertionFailed& e) {
        // Only the end of the path is compared, since the directory before it depends on the
        // build.
        EXPECT_TRUE(e.FileName().endsWith(QLatin1String("tests/rtl/Math_test.cpp"))) << e.what();
        EXPECT_GT(e.Line(), 0);
        EXPECT_TRUE(e.Message().startsWith(QLatin1String("Invalid pixel format (")));
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral("line %1)").arg(e.Line())));
    }
    EXPECT_NO_THROW(Assert(true));
}

}  // namespace
}  // namespace brv
