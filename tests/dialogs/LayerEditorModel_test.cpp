// The image layer editor without its window: the caller's values, the colour, border and rotation panels,
// mirroring, framing, undo, the picture handed back, and the effect thread seen from the editor (stale
// results dropped, closing while a thread runs).
// labels: layereditor effects
#include "dialogs/LayerEditor.Model.h"

#include "DialogTexts.h"
#include "rtl/Format.h"

#include <gtest/gtest.h>

#include <cstring>

namespace brv {
namespace {

std::unique_ptr<TIEBitmap> Photo(int w, int h) {
    auto bitmap = std::make_unique<TIEBitmap>(w, h, ie24RGB);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            bitmap->SetPixel(x, y, TRGB{uint8_t(x * 255 / w), uint8_t((x + y) % 256), uint8_t(y * 255 / h)});
        }
    }
    return bitmap;
}

bool SamePixels(const TIEBitmap& a, const TIEBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) {
        return false;
    }
    for (int y = 0; y < a.Height(); ++y) {
        if (std::memcmp(a.Scanline(y), b.Scanline(y), static_cast<size_t>(a.Width() * a.BytesPerPixel())) != 0) {
            return false;
        }
    }
    return true;
}

// An editor set up as the main window does it, on a 600 x 400 photo in a 300 x 200 box.
struct TEditor {
    std::unique_ptr<TIEBitmap> Picture = Photo(600, 400);
    TLayerEditorModel Model;
    int Refreshes = 0;

    TEditor() {
        Model.OnRefresh = [this] { ++Refreshes; };
        Model.SetViewSize(240, 180);
        Model.SetLayerWidth(300);
        Model.SetLayerHeight(200);
        Model.SetRotation(0);
        Model.SetBitmap(Picture.get());
        Model.SetPanel(TLayerEditorModel::lpColor);
    }
};

TEST(LayerEditor, FrameRotationIsKeptWithinATurn) {
    TEditor editor;
    struct TCase {
        int Set;
        int Stored;
    } cases[] = {{-90, 270}, {360, 0}, {450, 90}, {-1, 359}, {725, 5}};
    for (const TCase& test : cases) {
        editor.Model.SetFrameRotation(test.Set);
        EXPECT_EQ(editor.Model.FrameRotation(), test.Stored) << test.Set;
    }
    // Setting the value held does nothing.
    const int refreshes = editor.Refreshes;
    editor.Model.SetFrameRotation(5);
    EXPECT_EQ(editor.Refreshes, refreshes);
}

TEST(LayerEditor, ColourButtonsAddWithoutLimit) {
    TEditor editor;
    for (int i = 0; i < 60; ++i) {
        editor.Model.ColorStep(cbRed);
    }
    EXPECT_EQ(editor.Model.Red(), 120);  // beyond the track's -100..100
    EXPECT_EQ(editor.Model.Green(), -60);
    EXPECT_EQ(editor.Model.Blue(), -60);
    editor.Model.ColorStep(cbMoreContrast);
    editor.Model.ColorStep(cbLessSaturation);
    EXPECT_EQ(editor.Model.Contrast(), 1);
    EXPECT_EQ(editor.Model.Saturation(), -1);
    // The brightness track moves the three colours by the difference to the density it showed: 0 here.
    editor.Model.ColorTrackReleased(crDensity, 10);
    EXPECT_EQ(editor.Model.Red(), 130);
    EXPECT_EQ(editor.Model.Blue(), -50);
    EXPECT_EQ(editor.Model.Density(), 10);
    // Sepia sets its values; off clears them.
    editor.Model.SetSepia(true);
    const TColorValues sepia{32, 10, -12, 0, 5, true, false};
    EXPECT_EQ(editor.Model.Colors(), sepia);
    editor.Model.SetSepia(false);
    EXPECT_EQ(editor.Model.Colors(), TColorValues());
}

TEST(LayerEditor, BorderWidthEntries) {
    const TFormatSettings saved = FormatSettings;
    FormatSettings = TFormatSettings::Create(QStringLiteral("es_ES"));
    dialogtest::LoadTexts();
    TEditor editor;
    editor.Model.SetLogPixelsX(254);
    editor.Model.SetBorderSizes(QStringLiteral("0,10,25,x"));  // "x" is not a width: left out
    const auto& entries = editor.Model.BorderEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Text, QStringLiteral("Sin borde"));
    EXPECT_EQ(entries[1].Text, QStringLiteral("1 mm"));
    EXPECT_EQ(entries[2].Text, QStringLiteral("2,5 mm"));
    editor.Model.SelectBorderEntry(1);
    EXPECT_EQ(editor.Model.Border(), 10);
    editor.Model.SelectBorderEntry(2);
    EXPECT_EQ(editor.Model.Border(), 25);
    // The first entry means no border whatever its value.
    editor.Model.SetBorderSizes(QStringLiteral("5,10"));
    editor.Model.SelectBorderEntry(0);
    EXPECT_EQ(editor.Model.Border(), 0);
    // 12 pixels at 300 per inch are Round(12 x 254 / 300) = 10 tenths of a millimetre.
    editor.Model.SetLogPixelsX(300);
    editor.Model.SetBorderSizes(QStringLiteral("0,5,10,20"));
    editor.Model.SetBorder(12);
    EXPECT_EQ(editor.Model.BorderIndex(), 2);
    FormatSettings = saved;
}

TEST(LayerEditor, MirroringTwiceRestoresPictureTrimAndTurn) {
    TEditor editor;
    editor.Model.SetTrim(TRect(100, 50, 400, 250));
    editor.Model.SetFrameRotation(30);
    TIEBitmap original;
    original.Assign(*editor.Model.WorkingCopy());
    editor.Model.FlipHorizontal();
    EXPECT_EQ(editor.Model.Trim(), TRect(200, 50, 500, 250));
    EXPECT_EQ(editor.Model.FrameRotation(), 330);
    EXPECT_EQ(editor.Model.Flip(), 1);
    EXPECT_FALSE(SamePixels(original, *editor.Model.WorkingCopy()));
    editor.Model.FlipHorizontal();
    editor.Model.FlipVertical();
    EXPECT_EQ(editor.Model.Trim(), TRect(100, 150, 400, 350));
    editor.Model.FlipVertical();
    EXPECT_EQ(editor.Model.Trim(), TRect(100, 50, 400, 250));
    EXPECT_EQ(editor.Model.FrameRotation(), 30);
    EXPECT_EQ(editor.Model.Flip(), 0);
    EXPECT_TRUE(SamePixels(original, *editor.Model.WorkingCopy()));
    editor.Model.WaitForThreads();
}

TEST(LayerEditor, UndoReturnsEveryEditToItsNeutralValue) {
    TEditor editor;
    editor.Model.SetBorderAlphaColor(0xFF112233);
    editor.Model.SetRed(40);
    editor.Model.SetContrast(-5);
    editor.Model.SetMonocrome(true);
    editor.Model.SetTrim(TRect(10, 10, 310, 210));
    editor.Model.SetFrameRotation(90);
    TEffectParams effects = editor.Model.Effects();
    effects.Blur = true;
    effects.BlurRadius = 3;
    editor.Model.SetEffects(effects);
    editor.Model.FlipVertical();
    editor.Model.Undo();
    EXPECT_EQ(editor.Model.BorderAlphaColor(), 0xFFFFFFFFu);
    EXPECT_EQ(editor.Model.Colors(), TColorValues());
    EXPECT_TRUE(editor.Model.Trim().IsEmpty());
    EXPECT_EQ(editor.Model.FrameRotation(), 0);
    EXPECT_EQ(editor.Model.Flip(), 0);
    const TEffectParams& reset = editor.Model.Effects();
    EXPECT_FALSE(reset.AnyActive());
    EXPECT_EQ(reset.BlurRadius, 1.0);
    EXPECT_EQ(reset.MorphType, 3);
    EXPECT_EQ(reset.MorphSize, 3);
    EXPECT_EQ(reset.LightX, 300);
    EXPECT_EQ(reset.LampY, 200);
    EXPECT_EQ(reset.PopHues, (std::array<int, 4>{-120, -60, 60, 120}));
    EXPECT_TRUE(SamePixels(*editor.Picture, *editor.Model.WorkingCopy()));
    // The preview no longer draws from the blurred pictures, and no late result brings them back.
    editor.Model.WaitForThreads();
    ASSERT_NE(editor.Model.Buffer(), nullptr);
    EXPECT_TRUE(SamePixels(*editor.Picture, *editor.Model.Buffer()));
    // Nothing changed the picture: it is handed back untouched.
    EXPECT_EQ(editor.Model.Bitmap(), editor.Picture.get());
    EXPECT_FALSE(editor.Model.Modified());
}

TEST(LayerEditor, AnUnchangedPictureIsHandedBackUntouched) {
    TEditor editor;
    TIEBitmap original;
    original.Assign(*editor.Picture);
    editor.Model.SetRed(10);  // a value of the box, not of the picture
    TIEBitmap* result = editor.Model.Bitmap();
    EXPECT_EQ(result, editor.Picture.get());
    EXPECT_FALSE(editor.Model.Modified());
    EXPECT_TRUE(SamePixels(original, *result));
}

TEST(LayerEditor, ABoxTurnedBy80DegreesIsPreviewedAsAQuarterTurn) {
    TEditor editor;
    editor.Model.SetViewSize(300, 300);
    editor.Model.SetLayerWidth(400);
    editor.Model.SetLayerHeight(200);
    editor.Model.SetRotation(80);
    // Width and height exchanged: a 200 x 400 box in a 300 x 300 view.
    ASSERT_NE(editor.Model.ViewPicture(), nullptr);
    EXPECT_EQ(editor.Model.ViewPicture()->Width(), 150);
    EXPECT_EQ(editor.Model.ViewPicture()->Height(), 300);
    editor.Model.SetRotation(40);
    EXPECT_EQ(editor.Model.ViewPicture()->Width(), 300);
    EXPECT_EQ(editor.Model.ViewPicture()->Height(), 150);
}

// The framing view's selection shows the trim; the trim taken back from that selection is the trim again.
TEST(LayerEditor, TrimToSelectionAndBackWithinAPixel) {
    for (const int angle : {0, 37, 90, 180, 270}) {
        for (const TRect trim : {TRect(60, 40, 360, 240), TRect(0, 0, 600, 400), TRect(201, 150, 501, 350)}) {
            SCOPED_TRACE(::testing::Message() << "angle " << angle << ", trim " << trim.Left << "," << trim.Top);
            TEditor editor;
            editor.Model.SetLayerWidth(250);
            editor.Model.SetLayerHeight(200);
            editor.Model.SetFrameRotation(angle);
            editor.Model.SetTrim(trim);
            editor.Model.SetPanel(TLayerEditorModel::lpTrim);
            const TRect selection = editor.Model.Selection();
            ASSERT_FALSE(selection.IsEmpty());
            EXPECT_NEAR(double(selection.Height()) / selection.Width(), 200.0 / 250, 0.02);
            editor.Model.SelectionChange(selection);
            const TRect back = editor.Model.Trim();
            EXPECT_NEAR(back.Left, trim.Left, 1);
            EXPECT_NEAR(back.Top, trim.Top, 1);
            EXPECT_NEAR(back.Right, trim.Right, 1);
            EXPECT_NEAR(back.Bottom, trim.Bottom, 1);
        }
    }
}

TEST(LayerEditor, FramingButtonsMoveAndZoomTheTrim) {
    TEditor editor;
    editor.Model.SetPanel(TLayerEditorModel::lpTrim);
    editor.Model.SetTrim(TRect(100, 100, 400, 300));
    editor.Model.MoveTrim(1, 0, 2.0);  // one screen pixel of two picture pixels
    EXPECT_EQ(editor.Model.Trim(), TRect(102, 100, 402, 300));
    editor.Model.MoveTrim(0, -1, 0.1);  // less than a picture pixel still moves by one
    EXPECT_EQ(editor.Model.Trim(), TRect(102, 99, 402, 299));
    editor.Model.ZoomTrim(false, 3.0);
    EXPECT_EQ(editor.Model.Trim(), TRect(105, 102, 399, 296));
    editor.Model.ZoomTrim(true, 3.0);
    EXPECT_EQ(editor.Model.Trim(), TRect(102, 99, 402, 299));
    // The selection follows the trim: the box's proportions within the view's picture.
    const TRect selection = editor.Model.Selection();
    EXPECT_NEAR(double(selection.Height()) / selection.Width(), 200.0 / 300, 0.02);
    // Shrinking to nothing is refused.
    editor.Model.SetTrim(TRect(0, 0, 4, 4));
    editor.Model.ZoomTrim(false, 3.0);
    EXPECT_EQ(editor.Model.Trim(), TRect(0, 0, 4, 4));
    editor.Model.CenterTrim();
    EXPECT_EQ(editor.Model.Trim(), TRect(0, 0, 600, 400));
}

TEST(LayerEditor, RedEyeRemovalMarksThePictureChanged) {
    TEditor editor;
    editor.Picture->SetPixel(10, 10, TRGB{20, 20, 220});
    editor.Model.SetBitmap(editor.Picture.get());
    editor.Model.SetPanel(TLayerEditorModel::lpRedEyes);
    // The box has the photo's proportions: the view is the photo at its own resolution.
    ASSERT_NE(editor.Model.ViewPicture(), nullptr);
    EXPECT_EQ(editor.Model.ViewPicture()->Width(), 600);
    EXPECT_EQ(editor.Model.ViewPicture()->Height(), 400);
    editor.Model.RemoveRedEyes(TRect(5, 5, 15, 15));
    EXPECT_TRUE(editor.Model.Modified());
    EXPECT_EQ(editor.Model.WorkingCopy()->Pixel(10, 10), (TRGB{20, 20, 20}));
    editor.Model.WaitForThreads();
    EXPECT_EQ(editor.Model.Bitmap()->Pixel(10, 10), (TRGB{20, 20, 20}));
    EXPECT_TRUE(editor.Model.Modified());
}

// The red-eye view shows the box with the photo turned inside it: an area chosen where the eye shows there
// reaches the eye in the photo.
TEST(LayerEditor, RedEyeRemovalFindsTheEyeInATurnedPhoto) {
    TEditor editor;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 600; ++x) {
            editor.Picture->SetPixel(x, y, TRGB{100, 100, 100});
        }
    }
    for (int y = 188; y < 193; ++y) {
        for (int x = 258; x < 263; ++x) {
            editor.Picture->SetPixel(x, y, TRGB{20, 20, 220});
        }
    }
    editor.Model.SetBitmap(editor.Picture.get());
    editor.Model.SetFrameRotation(90);
    editor.Model.SetPanel(TLayerEditorModel::lpRedEyes);
    const TIEBitmap* view = editor.Model.ViewPicture();
    ASSERT_NE(view, nullptr);
    // Where the eye shows in the view.
    TRect eye;
    for (int y = 0; y < view->Height(); ++y) {
        for (int x = 0; x < view->Width(); ++x) {
            const TRGB p = view->Pixel(x, y);
            if (p.r > p.g + 60) {
                eye = eye.IsEmpty() ? TRect(x, y, x + 1, y + 1)
                                    : TRect(std::min(eye.Left, x), std::min(eye.Top, y),
                                            std::max(eye.Right, x + 1), std::max(eye.Bottom, y + 1));
            }
        }
    }
    ASSERT_FALSE(eye.IsEmpty());
    eye.Inflate(4, 4);
    editor.Model.RemoveRedEyes(eye);
    const TRGB fixed = editor.Model.WorkingCopy()->Pixel(260, 190);
    EXPECT_LT(fixed.r, 100) << int(fixed.r);
    EXPECT_EQ(editor.Model.WorkingCopy()->Pixel(100, 100), (TRGB{100, 100, 100}));
    editor.Model.WaitForThreads();
}

// ---- The effect thread seen from the editor

// Two quick changes start two threads; only the second one's result is kept, and it is what the
// picture handed back holds.
TEST(LayerEditorEffects, OnlyTheLatestComputationIsKept) {
    TEditor editor;
    TEffectParams effects = editor.Model.Effects();
    effects.Blur = true;
    effects.BlurRadius = 6;
    editor.Model.SetEffects(effects);
    const int first = editor.Model.Generation();
    effects.BlurRadius = 2;
    editor.Model.SetEffects(effects);
    EXPECT_GT(editor.Model.Generation(), first);
    EXPECT_EQ(editor.Model.HighBuffer(), nullptr);
    EXPECT_EQ(editor.Model.Buffer(), editor.Model.LowBuffer());
    editor.Model.WaitForThreads();
    ASSERT_NE(editor.Model.HighBuffer(), nullptr);
    EXPECT_EQ(editor.Model.Buffer(), editor.Model.HighBuffer());
    TIEBitmap expected;
    expected.Assign(*editor.Picture);
    ApplyEffects(expected, effects);
    EXPECT_TRUE(SamePixels(expected, *editor.Model.HighBuffer()));
    // A result of the first computation arriving now is dropped.
    TIEBitmap* kept = editor.Model.HighBuffer();
    auto late = std::make_unique<TIEBitmap>(600, 400, ie24RGB);
    editor.Model.HiResImageReady(std::move(late), first);
    EXPECT_EQ(editor.Model.HighBuffer(), kept);
    EXPECT_TRUE(SamePixels(expected, *editor.Model.Bitmap()));
    EXPECT_TRUE(editor.Model.Modified());
}

TEST(LayerEditorEffects, WithNoEffectTheThreadDeliversTheMirroredCopy) {
    TEditor editor;
    editor.Model.FlipHorizontal();
    editor.Model.WaitForThreads();
    ASSERT_NE(editor.Model.HighBuffer(), nullptr);
    TIEBitmap mirrored;
    mirrored.Assign(*editor.Picture);
    mirrored.Flip(fdHorizontal);
    EXPECT_TRUE(SamePixels(mirrored, *editor.Model.HighBuffer()));
}

// A result arriving while the framing panel is shown is not kept; the picture handed back is then
// computed by the editor itself.
TEST(LayerEditorEffects, AResultDuringFramingIsNotKept) {
    TEditor editor;
    TEffectParams effects = editor.Model.Effects();
    effects.Morphing = true;
    effects.MorphType = 0;
    effects.MorphSize = 5;
    editor.Model.SetEffects(effects);
    editor.Model.SetPanel(TLayerEditorModel::lpTrim);
    editor.Model.WaitForThreads();
    EXPECT_EQ(editor.Model.HighBuffer(), nullptr);
    EXPECT_EQ(editor.Model.Buffer(), editor.Model.LowBuffer());
    TIEBitmap expected;
    expected.Assign(*editor.Picture);
    ApplyEffects(expected, effects);
    EXPECT_TRUE(SamePixels(expected, *editor.Model.Bitmap()));
}

// Closing the editor while a thread computes: the thread is stopped and awaited before the editor's
// pictures go, and nothing reaches the editor afterwards.
TEST(LayerEditorEffects, ClosingWhileAThreadRunsStopsItFirst) {
    auto picture = Photo(3000, 2000);
    int previews = 0;
    {
        TLayerEditorModel model;
        model.OnPreview = [&] { ++previews; };
        model.SetViewSize(200, 150);
        model.SetLayerWidth(300);
        model.SetLayerHeight(200);
        model.SetBitmap(picture.get());
        TEffectParams effects = model.Effects();
        effects.Blur = true;
        effects.BlurRadius = 80;
        effects.Morphing = true;
        effects.MorphSize = 60;
        model.SetEffects(effects);
        ASSERT_NE(model.HiResThread(), nullptr);
        previews = 0;
    }
    // Anything the thread had queued for the editor is dropped.
    while (TThread::CheckSynchronize(20)) {
    }
    EXPECT_EQ(previews, 0);
}

}  // namespace
}  // namespace brv
