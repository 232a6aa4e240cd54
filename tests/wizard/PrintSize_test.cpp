// labels: printsize
// Print lengths on a paper size and the paper size's hint.
#include "wizard/Assistant.PrintSize.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

TEST(PrintSize, LengthsFollowTheFillFlag) {
    const TPrintPaper fixed{1500, 1000, 1, 0};
    EXPECT_EQ(PrintLengthFor(fixed, 4000, 3000), 1500);
    const TPrintLengthRange all = PrintLengthRange(fixed, {{4000, 3000}, {3000, 3000}});
    EXPECT_EQ(all.Length, 1500);

    // Fill flag 2 on a 10 cm wide paper: 4000 x 3000 gives 750, a square photo 1000.
    const TPrintPaper proportional{1500, 1000, 2, 0};
    EXPECT_EQ(PrintLengthFor(proportional, 4000, 3000), 750);
    EXPECT_EQ(PrintLengthFor(proportional, 3000, 3000), 1000);
    const TPrintLengthRange mixed = PrintLengthRange(proportional, {{4000, 3000}, {3000, 3000}});
    EXPECT_EQ(mixed.Length, 0);
    EXPECT_EQ(mixed.Min, 750);
    EXPECT_EQ(mixed.Max, 1000);
    EXPECT_EQ(kTextVariousLengths, 15705);
    // Fill flag 3 puts the longer side along the length; a photo of unknown size counts for nothing.
    EXPECT_EQ(PrintLengthFor({1500, 1000, 3, 0}, 4000, 3000), 1333);
    const TPrintLengthRange same = PrintLengthRange(proportional, {{4000, 3000}, {0, 0}, {3000, 4000}});
    EXPECT_EQ(same.Length, 750);
    EXPECT_EQ(same.Min, 750);
    EXPECT_EQ(PrintLengthRange(proportional, {}).Length, 1500);
}

TEST(PrintSize, Hints) {
    struct TCase {
        TPrintPaper Paper;
        int Hint;
    };
    const TCase cases[] = {
        {{1333, 1000, 1, 0}, 15701}, {{1500, 1000, 1, 0}, 0},     {{1333, 1000, 2, 0}, 15700},
        {{1000, 1000, 1, 1}, 15702}, {{1000, 1000, 1, 2}, 15703}, {{1000, 1000, 1, 3}, 15704},
        {{1000, 1000, 1, 9}, 0},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(PaperSizeHint(c.Paper), c.Hint)
            << c.Paper.PrintLength << " PAR " << c.Paper.PrintAspectRatioPAR;
    }
}

}  // namespace
}  // namespace brv
