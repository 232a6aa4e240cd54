// labels: rotateborder
// Turning and mirroring layers, photos and masks, the orientation of a sheet, the lossless JPEG turn, and the
// reset and borders of photo boxes.
#include "LayerFixture.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "catalog/UserFileTypes.mask.Types.h"
#include "core/ObjectStorage.h"
#include "designer/LayoutAssistant.h"
#include "mainwindow/main.Availability.h"
#include "mainwindow/main.LayerCommands.h"
#include "platform/imagepack/IEJpeg.h"
#include "rtl/Exceptions.h"

#include <QFile>

namespace brv {
namespace {

// Quarter turns swap the sides exactly, a half turn keeps them, and the sign of the angle makes no
// difference. The 353.6 of the slanted cases ends as 354.
TEST(RotatedBoxSize, IsTheBoundsOfTheTurnedBox) {
    const struct {
        int W, H, Angle;
        TSize Expected;
    } cases[] = {
        {300, 200, 90, {200, 300}},
        {300, 200, 270, {200, 300}},
        {300, 200, 180, {300, 200}},
        {300, 200, 0, {300, 200}},
        // 300 x 0.7071 + 200 x 0.7071 = 353.6 in both directions.
        {300, 200, 45, {354, 354}},
        {300, 200, -45, {354, 354}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RotatedBoxSize(c.W, c.H, c.Angle), c.Expected) << c.Angle;
    }
}

// A sheet that is already turned goes back to 0 whatever its index. Index -1 counts as odd; in C++
// -1 % 2 is -1, so a comparison of the remainder with 1 would miss it.
TEST(SheetTargetRotation, TurnsEvenSheetsLeftAndOddSheetsRight) {
    const struct {
        int Rotation, Index, Expected;
    } cases[] = {{0, 0, 90}, {0, 1, 270}, {0, 2, 90}, {0, -1, 270}, {90, 0, 0}, {270, 1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(SheetTargetRotation(c.Rotation, c.Index), c.Expected) << c.Rotation << " " << c.Index;
    }
}

// Widths are in tenths of a millimetre, and an inch has 254 of them: 15 x 300 / 254 = 17.7 gives
// 18 pixels.
TEST(TenthsToPixels, RoundsTheBorderWidths) {
    const struct {
        int Tenths, Ppi, Expected;
    } cases[] = {{10, 254, 10}, {10, 300, 12}, {15, 300, 18}, {30, 254, 30}, {500, 254, 500}, {0, 300, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(TenthsToPixels(c.Tenths, c.Ppi), c.Expected) << c.Tenths << " at " << c.Ppi;
    }
}

using RotateBorderTest = LayerWindowTest;

// The turns add up to 10 + 10 + 5 - 7 - 18 = 0. Computing each new size from the bounds of the
// previous slanted box would make the box grow with every step, so the first size has to be
// remembered.
TEST_F(RotateBorderTest, SmallTurnsBackAndForthKeepTheFirstSize) {
    Trigger("ActionNewImageBox");
    TLayer* box = Model().Layer();
    Model().Edit([&] { box->SetBoundRect(TRect(100, 100, 400, 300)); });
    for (int delta : {10, 10, 5, -7, -18}) {
        Window->RotateCurrentLayer(delta);
    }
    EXPECT_EQ(box->Rotation(), 0);
    EXPECT_EQ(box->BoundRect(), TRect(100, 100, 400, 300));
    Window->RotateCurrentLayer(90);
    // The box turns about its centre (250, 200), so 300 x 200 becomes 200 x 300 around the same
    // point.
    EXPECT_EQ(box->BoundRect(), TRect(150, 50, 350, 350));
    Window->RotateCurrentLayer(-45);
    // 90 - 45 leaves 45 degrees, and the size again comes from the first 300 x 200: 354 x 354
    // around (250, 200), which starts at 250 - 177 = 73 and 200 - 177 = 23.
    EXPECT_EQ(box->BoundRect(), TRect(73, 23, 427, 377));
}

TEST_F(RotateBorderTest, TurningRightTurnsThePhotoBackAndTheBoxOnByThreeQuarters) {
    const QString photo = Photo(QStringLiteral("foto.png"), 64, 48);
    TFrameBox* box = Window->NewFrameBoxFromFile({500, 250}, photo, 0);
    ASSERT_NE(box, nullptr);
    const TRect bounds = box->BoundRect();
    Trigger("ActionRotateImage90AC");
    // The photo's rotation inside the box and the rotation of the box are separate values. The
    // image actions change only the first, and the layer actions further down change the second.
    EXPECT_EQ(box->FrameRotation(), 270);
    EXPECT_EQ(box->Rotation(), 0);
    Trigger("ActionRotateImage90ACD");
    EXPECT_EQ(box->FrameRotation(), 0);
    Trigger("ActionRotateLayer90AC");
    EXPECT_EQ(box->Rotation(), 270);
    // At three quarters the width and height of the bounds are exchanged.
    EXPECT_EQ(box->BoundRect().Width(), bounds.Height());
    EXPECT_EQ(box->BoundRect().Height(), bounds.Width());
    // A locked box does not turn.
    box->SetLocked(true);
    Trigger("ActionRotateLayer180");
    EXPECT_EQ(box->Rotation(), 270);
}

TEST_F(RotateBorderTest, MirroringTwiceRestoresThePictureAndTheFlag) {
    const QString photo = Photo(QStringLiteral("foto.png"), 64, 48);
    TFrameBox* frame = Window->NewFrameBoxFromFile({500, 250}, photo, 0);
    ASSERT_NE(frame, nullptr);
    const TRGB left = frame->Frame()->Pixel(0, 5);
    const TRGB right = frame->Frame()->Pixel(63, 5);
    // The test needs a picture whose left and right edges differ, as otherwise a mirror that did
    // nothing would pass.
    ASSERT_NE(left, right);
    Trigger("ActionHMirrow");
    // The photo is 64 pixels wide, so column 0 receives what was in column 63.
    EXPECT_EQ(frame->Frame()->Pixel(0, 5), right);
    Trigger("ActionHMirrow");
    EXPECT_EQ(frame->Frame()->Pixel(0, 5), left);

    TImageBox* image = Window->NewImageBoxFromFile(photo, {1500, 500});
    ASSERT_NE(image, nullptr);
    const TRGB top = image->Image()->Pixel(3, 0);
    const TRGB bottom = image->Image()->Pixel(3, 47);
    for (bool flag : {true, false}) {
        Trigger("ActionVMirrow");
        // The flag and the stored pixels must change together: after the first mirror row 0 shows
        // the old row 47, and after the second both are as before.
        EXPECT_EQ(image->VMirror, flag);
        EXPECT_EQ(image->Image()->Pixel(3, 0), flag ? bottom : top);
    }
    // A text box has no picture to mirror.
    AddTextBox();
    EXPECT_FALSE(MirrorLayer(Model().Layer(), true));
}

TEST_F(RotateBorderTest, TheMaskTurnsInItsStoredPictureAndAnUnknownVersionChangesNothing) {
    Trigger("ActionNewImageBox");
    auto* box = dynamic_cast<TFrameBox*>(Model().Layer());
    ASSERT_NE(box, nullptr);
    // A mask stored the old way (version 0: a format code and the picture), 40 x 30.
    const QString file = Photo(QStringLiteral("marco.png"), 40, 30);
    // The file's raw bytes are needed because the old stored form is put together by hand below.
    QFile source(file);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray png = source.readAll();
    TObjectStorage& store = *Model().Project();
    TFrameBoxMask* mask = nullptr;
    // Replaces the mask's stored data by a format code, the length and the PNG bytes, under the
    // given version number. The mask is captured by reference because it is created only later,
    // inside the edit. The same bytes under version 7 serve as the unknown version.
    auto store0 = [&](int AVersion) {
        TMemoryStream data;
        TObjectStorageWriter writer(data);
        writer.WriteInteger(ftPNG);
        writer.WriteInteger(static_cast<int32_t>(png.size()));
        data.WriteBytes(png);
        store.AddObjectRelease(mask, data, AVersion);
    };
    Model().Edit([&] {
        mask = TAlbumObject::Create<TFrameBoxMask>(Model().Project());
        ASSERT_TRUE(mask->LoadFromFile(file));
        box->SetMask(mask);
        // Has to follow the creation of the mask, whose stored data it replaces.
        store0(0);
    });

    Window->TransformMask(90, false, false);
    EXPECT_EQ(mask->Rotation, 90);
    TMemoryStream stored;
    int version = 0;
    store.GetObjectRelease(mask, stored, version);
    // Turning the mask writes its data again in the present version, 10, and the 40 x 30 picture
    // becomes 30 x 40.
    EXPECT_EQ(version, 10);
    EXPECT_EQ(mask->Width(), 30);
    EXPECT_EQ(mask->Height(), 40);
    Window->TransformMask(0, true, false);
    EXPECT_TRUE(mask->HMirror);

    // An unknown version: the error, and neither the fields nor the stored data change.
    store0(7);
    // Asks for a turn and both mirrors at once, so a field changed before the version is checked
    // would show: the rotation must still be 90, HMirror still true from the step above and
    // VMirror still false.
    EXPECT_THROW(TransformFrameMask(store, *box, 90, true, true), Exception);
    EXPECT_EQ(mask->Rotation, 90);
    EXPECT_TRUE(mask->HMirror);
    EXPECT_FALSE(mask->VMirror);
    TMemoryStream after;
    store.GetObjectRelease(mask, after, version);
    EXPECT_EQ(version, 7);
}

// A lossless turn moves whole coded blocks without decoding them to pixels. 64 x 32 consists of
// whole blocks, while 67 x 35 has partial ones at its edges.
TEST(TransformImageStream, TurnsAJpegLosslesslyOnlyWhereItsSizeAllows) {
    auto jpeg = [](int AWidth, int AHeight) {
        TIEBitmap bitmap;
        bitmap.Allocate(AWidth, AHeight, ie24RGB);
        for (int y = 0; y < AHeight; ++y) {
            for (int x = 0; x < AWidth; ++x) {
                bitmap.SetPixel(x, y, TRGB{uint8_t(x * 7), uint8_t(y * 5), uint8_t((x + y) * 3)});
            }
        }
        TImageEnIO io(&bitmap);
        auto stream = std::make_unique<TMemoryStream>();
        io.SaveToStream(*stream, ioJPEG);
        // Writing leaves the position at the end, and the readers start from the current position.
        stream->SetPosition(0);
        return stream;
    };
    // Decodes the stream from its start, so it also proves that the result is still a readable
    // picture.
    auto sizeOf = [](TMemoryStream& AStream) {
        TIEBitmap bitmap;
        TImageEnIO io(&bitmap);
        AStream.SetPosition(0);
        EXPECT_TRUE(io.LoadFromStream(AStream));
        return TSize(bitmap.Width(), bitmap.Height());
    };
    // Whole blocks: the turn is the lossless one.
    auto whole = jpeg(64, 32);
    const QByteArray original = whole->ReadBytes(whole->Size());
    // Reading the original bytes moved the position to the end, so it goes back to the start
    // before the turn.
    whole->SetPosition(0);
    TransformImageStream(whole, 90, false, false);
    // Equal bytes prove the lossless path, since decoding and compressing again would not be
    // expected to give the same file.
    EXPECT_EQ(whole->ReadBytes(whole->Size()), JpegLosslessTransform(original, jtRotate90));
    EXPECT_EQ(sizeOf(*whole), TSize(32, 64));
    // Partial blocks at the edges: nothing is cut off.
    for (int angle : {90, 180, 270}) {
        auto partial = jpeg(67, 35);
        // The stream is passed as its unique_ptr, so the function can put a new stream in its
        // place. The half turn also asks for a mirror.
        TransformImageStream(partial, angle, angle == 180, false);
        // Dropping the partial blocks would leave 64 x 32, so the full 67 and 35 must survive,
        // exchanged for the quarter turns.
        EXPECT_EQ(sizeOf(*partial), angle == 180 ? TSize(67, 35) : TSize(35, 67)) << angle;
    }
}

TEST_F(RotateBorderTest, ResetBringsAPhotoBoxBackToItsPlainState) {
    const QString photo = Photo(QStringLiteral("foto.png"), 64, 48);
    const QString maskFile = Photo(QStringLiteral("marco.png"), 40, 30);
    TFrameBox* box = Window->NewFrameBoxFromFile({500, 250}, photo, 0);
    ASSERT_NE(box, nullptr);
    // Moves every property that the reset is checked for away from its plain value. All of it is
    // one edit, and the undo at the end must return to this state and not to the newly made box.
    Model().Edit([&] {
        auto* mask = TAlbumObject::Create<TFrameBoxMask>(Model().Project());
        ASSERT_TRUE(mask->LoadFromFile(maskFile));
        box->SetMask(mask);
        box->SetBorder(8);
        box->SetAlphaColor(0xFF112233);
        box->SetTransparency(90);
        box->SetFrameRotation(90);
        box->SetRed(20);
        box->SetMonocrome(true);
    });
    Trigger("ActionResetLayer");
    EXPECT_EQ(box->Mask(), nullptr);
    EXPECT_EQ(box->Border(), 0);
    EXPECT_EQ(box->Transparency(), 255);
    EXPECT_EQ(box->FrameRotation(), 0);
    EXPECT_EQ(box->Red(), 0);
    EXPECT_FALSE(box->Monocrome());
    // The colour goes back to that of the sheet, not to a fixed value.
    EXPECT_EQ(box->AlphaColor(), Model().Sheet()->AlphaColor());
    EXPECT_EQ(box->ImageFillFlag(), 1);
    Trigger("ActionUndo");
    // After the undo the box is looked up again as the last layer, and the earlier pointer is not
    // used any more.
    box = dynamic_cast<TFrameBox*>(Layers()[Layers().Count() - 1]);
    ASSERT_NE(box, nullptr);
    EXPECT_NE(box->Mask(), nullptr);
    EXPECT_EQ(box->Transparency(), 90);
}

TEST_F(RotateBorderTest, AddBorderGivesAPlainPhotoBoxATenPixelBorderAgainstTheSheet) {
    const QString photo = Photo(QStringLiteral("foto.png"), 64, 48);
    TFrameBox* box = Window->NewFrameBoxFromFile({500, 250}, photo, 0);
    ASSERT_NE(box, nullptr);
    const struct {
        TAlphaColor Sheet;
        TAlphaColor Expected;
    } cases[] = {{0xFFFFFFFF, 0xFF000000}, {0xFF000000, 0xFFFFFFFF}, {0xFFFFFF00, 0xFFFFFFFF}};
    for (const auto& c : cases) {
        // A border left by the previous case would make AddBorder refuse, so each case starts
        // without one.
        box->SetBorder(0);
        EXPECT_TRUE(AddBorder(box, c.Sheet));
        EXPECT_EQ(box->Border(), 10);
        // On a white sheet the border is black. On the black and the yellow sheet it is white.
        EXPECT_EQ(box->AlphaColor(), c.Expected) << std::hex << c.Sheet;
        // A box that has a border keeps it.
        box->SetBorder(4);
        EXPECT_FALSE(AddBorder(box, c.Sheet));
        EXPECT_EQ(box->Border(), 4);
    }
    // The loop leaves a border of 4, with which the command would change nothing.
    box->SetBorder(0);
    Model().SaveChanges();
    Trigger("BorderMnu");
    EXPECT_EQ(box->Border(), 10);
    // Besides adding the border, the command selects the border tool.
    EXPECT_EQ(Window->CurrentTool(), ctBorder);
    // Empty boxes and other kinds get none.
    Trigger("ActionNewImageBox");
    // A new photo box without a photo is refused although it has no border.
    EXPECT_FALSE(AddBorder(Model().Layer(), 0xFFFFFFFF));
    AddTextBox();
    EXPECT_FALSE(AddBorder(Model().Layer(), 0xFFFFFFFF));
}

// Turning changes the sheet's rotation, and Landscape and Portrait take that rotation into
// account. The angles follow SheetTargetRotation: 90 for index 0, 270 for index 1, and back to 0
// from a turned sheet.
TEST_F(RotateBorderTest, OrientationTurnsTheSheetAndBack) {
    TSheet* sheet = Model().Sheet();
    ASSERT_TRUE(sheet->Landscape());
    // Landscape already: nothing.
    Trigger("ActionLandscape");
    EXPECT_EQ(sheet->Rotation(), 0);
    // The first sheet without a cover turns by 90.
    Trigger("ActionPortrait");
    EXPECT_EQ(sheet->Rotation(), 90);
    EXPECT_TRUE(sheet->Portrait());
    Trigger("ActionLandscape");
    EXPECT_EQ(sheet->Rotation(), 0);
    EXPECT_TRUE(sheet->Landscape());
    // The second turns by 270.
    Model().SetSheet((*Model().Sheets())[1]);
    Trigger("ActionPortrait");
    EXPECT_EQ(Model().Sheet()->Rotation(), 270);
}

}  // namespace
}  // namespace brv
