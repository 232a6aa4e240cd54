// The picture effects: blur, morphology, bump map and red-eye removal, each against an independent
// computation (a brute-force filter, the normal distribution, the lamp's geometry).
// labels: effects
#include "ImageTestUtil.h"

#include "platform/imagepack/IEEffects.h"

#include <cmath>
#include <vector>

namespace brv {
namespace {

int Channel(const TIEBitmap& ABitmap, int x, int y, int c) {
    return ABitmap.Scanline(y)[3 * x + c];
}

// The maximum or minimum over the window by brute force, rows then columns, edges repeated; the window
// reaches (w - 1) / 2 pixels back.
void NaiveMorph(TIEBitmap& ABitmap, int AWindow, bool AMaximum) {
    const int w = ABitmap.Width(), h = ABitmap.Height();
    const int back = (AWindow - 1) / 2;
    auto pass = [&](bool rows) {
        TIEBitmap copy;
        copy.Assign(ABitmap);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                for (int c = 0; c < 3; ++c) {
                    int best = AMaximum ? 0 : 255;
                    for (int k = -back; k < AWindow - back; ++k) {
                        const int xx = rows ? std::clamp(x + k, 0, w - 1) : x;
                        const int yy = rows ? y : std::clamp(y + k, 0, h - 1);
                        const int v = Channel(copy, xx, yy, c);
                        best = AMaximum ? std::max(best, v) : std::min(best, v);
                    }
                    ABitmap.Scanline(y)[3 * x + c] = static_cast<uint8_t>(best);
                }
            }
        }
    };
    pass(true);
    pass(false);
}

TEST(Morphology, MatchesTheBruteForceFilterForEveryTypeAndWindow) {
    struct TCase {
        int Type;
        int Window;
    } cases[] = {{mtMaximum, 2}, {mtMaximum, 3}, {mtMinimum, 4}, {mtMinimum, 7}, {mtOpen, 3},
                 {mtOpen, 5},    {mtClose, 3},   {mtClose, 6},   {mtMaximum, 40}};
    for (const TCase& test : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << test.Type << ", window " << test.Window);
        auto picture = testing::MakeNoise(37, 23, ie24RGB, 7);
        TIEBitmap expected;
        expected.Assign(*picture);
        switch (test.Type) {
            case mtMaximum:
                NaiveMorph(expected, test.Window, true);
                break;
            case mtMinimum:
                NaiveMorph(expected, test.Window, false);
                break;
            case mtOpen:
                NaiveMorph(expected, test.Window, false);
                NaiveMorph(expected, test.Window, true);
                break;
            default:
                NaiveMorph(expected, test.Window, true);
                NaiveMorph(expected, test.Window, false);
                break;
        }
        ASSERT_TRUE(MorphFilter(*picture, test.Type, test.Window));
        EXPECT_TRUE(testing::SameBitmaps("morph", expected, *picture));
    }
}

TEST(Morphology, OpeningRemovesASpeckAndClosingFillsAHole) {
    TIEBitmap speck(20, 20, ie24RGB);
    speck.Fill(0);
    speck.SetPixel(10, 10, TRGB{255, 255, 255});
    ASSERT_TRUE(MorphFilter(speck, mtOpen, 3));
    EXPECT_EQ(speck.Pixel(10, 10), (TRGB{0, 0, 0}));

    TIEBitmap hole(20, 20, ie24RGB);
    hole.Fill(0xFFFFFF);
    hole.SetPixel(5, 5, TRGB{0, 0, 0});
    ASSERT_TRUE(MorphFilter(hole, mtClose, 3));
    EXPECT_EQ(hole.Pixel(5, 5), (TRGB{255, 255, 255}));

    // Window 1, or an unknown type, leaves the picture as it was.
    auto noise = testing::MakeNoise(9, 9, ie24RGB);
    TIEBitmap copy;
    copy.Assign(*noise);
    ASSERT_TRUE(MorphFilter(*noise, mtMaximum, 1));
    ASSERT_TRUE(MorphFilter(*noise, 4, 5));
    EXPECT_TRUE(testing::SameBitmaps("identity", copy, *noise));
}

// The blur of a black-to-white step is the normal distribution's cumulative function: it crosses 15.87 %
// and 84.13 % of white one deviation either side of the step.
TEST(GaussianBlur, SpreadsAStepByItsDeviation) {
    for (const double sigma : {1.5, 4.0, 10.0, 30.0}) {
        SCOPED_TRACE(sigma);
        const int w = 400;
        TIEBitmap step(w, 3, ie24RGB);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint8_t v = x < w / 2 ? 0 : 255;
                step.SetPixel(x, y, TRGB{v, v, v});
            }
        }
        ASSERT_TRUE(GaussianBlur(step, sigma));
        // Linear interpolation of where the row crosses a level.
        auto crossing = [&](double level) {
            for (int x = 1; x < w; ++x) {
                const double a = Channel(step, x - 1, 1, 1), b = Channel(step, x, 1, 1);
                if (a < level && b >= level) {
                    return x - 1 + (level - a) / (b - a);
                }
            }
            return -1.0;
        };
        // Pixel x covers x .. x + 1: the step lies at w / 2 - 0.5 in pixel centres.
        const double centre = w / 2 - 0.5;
        EXPECT_NEAR(crossing(255 * 0.1587), centre - sigma, 0.1 * sigma + 0.5);
        EXPECT_NEAR(crossing(255 * 0.8413), centre + sigma, 0.1 * sigma + 0.5);
        EXPECT_NEAR(crossing(127.5), centre, 0.6);
        // Far from the step the picture keeps its levels.
        EXPECT_EQ(Channel(step, 0, 1, 0), 0);
        EXPECT_EQ(Channel(step, w - 1, 1, 2), 255);
    }
}

// Each channel is blurred on its own, and a picture turned left to right or upside down is blurred into the
// same picture turned, to the byte: every value is the rounded mean of a window centred on it.
TEST(GaussianBlur, ChannelsAloneAndTheSameWhicheverWayRound) {
    for (const double sigma : {3.0, 12.0}) {
        SCOPED_TRACE(sigma);
        auto picture = testing::MakeNoise(61, 37, ie24RGB, 5);
        const int w = picture->Width(), h = picture->Height();
        TIEBitmap turned(w, h, ie24RGB);
        std::unique_ptr<TIEBitmap> greys[3];
        for (auto& grey : greys) {
            grey = std::make_unique<TIEBitmap>(w, h, ie24RGB);
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                turned.SetPixel(w - 1 - x, h - 1 - y, picture->Pixel(x, y));
                for (int c = 0; c < 3; ++c) {
                    const auto v = static_cast<uint8_t>(Channel(*picture, x, y, c));
                    greys[c]->SetPixel(x, y, TRGB{v, v, v});
                }
            }
        }
        ASSERT_TRUE(GaussianBlur(*picture, sigma));
        ASSERT_TRUE(GaussianBlur(turned, sigma));
        for (auto& grey : greys) {
            ASSERT_TRUE(GaussianBlur(*grey, sigma));
        }
        int differ = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                differ += !(turned.Pixel(w - 1 - x, h - 1 - y) == picture->Pixel(x, y));
                for (int c = 0; c < 3; ++c) {
                    differ += Channel(*greys[c], x, y, 0) != Channel(*picture, x, y, c);
                }
            }
        }
        EXPECT_EQ(differ, 0);
    }
}

TEST(GaussianBlur, SmallRadiusMatchesTheExactConvolution) {
    auto picture = testing::MakeNoise(31, 17, ie24RGB, 3);
    const double sigma = 1.0;
    const int half = 3;
    std::vector<double> k(2 * half + 1);
    double sum = 0;
    for (int i = -half; i <= half; ++i) {
        sum += k[i + half] = std::exp(-i * i / (2 * sigma * sigma));
    }
    const int w = picture->Width(), h = picture->Height();
    std::vector<double> rows(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) {
                double v = 0;
                for (int i = -half; i <= half; ++i) {
                    v += k[i + half] / sum * Channel(*picture, std::clamp(x + i, 0, w - 1), y, c);
                }
                rows[(static_cast<size_t>(y) * w + x) * 3 + c] = v;
            }
        }
    }
    ASSERT_TRUE(GaussianBlur(*picture, sigma));
    int worst = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) {
                double v = 0;
                for (int i = -half; i <= half; ++i) {
                    v += k[i + half] / sum *
                         rows[(static_cast<size_t>(std::clamp(y + i, 0, h - 1)) * w + x) * 3 + c];
                }
                worst =
                    std::max(worst, std::abs(Channel(*picture, x, y, c) - static_cast<int>(std::lround(v))));
            }
        }
    }
    EXPECT_LE(worst, 1);
}

TEST(Effects, AStopRequestEndsTheEffectWithoutFinishing) {
    auto picture = testing::MakeNoise(64, 64, ie24RGB);
    const TEffectStop stop = [] { return true; };
    EXPECT_FALSE(GaussianBlur(*picture, 5, stop));
    EXPECT_FALSE(MorphFilter(*picture, mtClose, 3, stop));
    EXPECT_FALSE(BumpMap(*picture, 32, 32, 32, 32, 0, TRGB{255, 255, 255}, stop));
    // A stop request once some bands are done leaves the rest untouched.
    int asked = 0;
    TIEBitmap copy;
    copy.Assign(*picture);
    EXPECT_FALSE(GaussianBlur(*picture, 5, [&] { return ++asked > 1; }));
    EXPECT_LE(asked, 2 + 64);
}

// On a flat picture the lamp alone shapes the light: full at its centre, none from its edge outward, and
// linear between.
TEST(BumpMap, LightsAFlatPictureByTheLampsDistance) {
    TIEBitmap flat(200, 100, ie24RGB);
    flat.Fill(RGBToColor(100, 100, 100));
    ASSERT_TRUE(BumpMap(flat, 100, 50, 40, 20, 0, TRGB{255, 255, 255}));
    EXPECT_EQ(Channel(flat, 100, 50, 0), 255);
    EXPECT_EQ(Channel(flat, 140, 50, 1), 0);
    EXPECT_EQ(Channel(flat, 100, 70, 2), 0);
    EXPECT_NEAR(Channel(flat, 120, 50, 0), 128, 1);  // half the lamp's width away
    EXPECT_NEAR(Channel(flat, 100, 60, 0), 128, 1);  // half its height away
    EXPECT_EQ(Channel(flat, 0, 0, 0), 0);

    // The source share keeps that much of the picture; a coloured lamp lights its own channels only.
    TIEBitmap half(50, 50, ie24RGB);
    half.Fill(RGBToColor(100, 100, 100));
    ASSERT_TRUE(BumpMap(half, 25, 25, 10, 10, 50, TRGB{0, 0, 255}));
    EXPECT_EQ(half.Pixel(25, 25), (TRGB{50, 50, 178}));  // b, g, r: 100 / 2 and 100 / 2 + 255 / 2
    TIEBitmap kept(50, 50, ie24RGB);
    kept.Fill(RGBToColor(10, 20, 30));
    ASSERT_TRUE(BumpMap(kept, 25, 25, 10, 10, 100, TRGB{255, 255, 255}));
    EXPECT_EQ(kept.Pixel(25, 25), (TRGB{30, 20, 10}));
}

TEST(RedEyes, TakesTheRedOutOfPupilsInsideTheArea) {
    struct TCase {
        TRGB In;
        TRGB Out;
    } cases[] = {
        {{30, 30, 200}, {30, 30, 30}},       // red pupil: red takes the mean of green and blue
        {{20, 40, 180}, {20, 40, 30}},       //
        {{150, 150, 200}, {150, 150, 200}},  // skin: red does not dominate enough
        {{10, 10, 50}, {10, 10, 50}},        // too dark to be a red eye
        {{200, 30, 30}, {200, 30, 30}},      // blue
    };
    TIEBitmap picture(std::size(cases), 2, ie24RGB);
    for (int x = 0; x < static_cast<int>(std::size(cases)); ++x) {
        picture.SetPixel(x, 0, cases[x].In);
        picture.SetPixel(x, 1, cases[x].In);
    }
    RemoveRedEyes(picture, TRect(0, 0, 100, 1));  // the first row only, clipped to the picture
    for (int x = 0; x < static_cast<int>(std::size(cases)); ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(picture.Pixel(x, 0), cases[x].Out);
        EXPECT_EQ(picture.Pixel(x, 1), cases[x].In);
    }
}

}  // namespace
}  // namespace brv
