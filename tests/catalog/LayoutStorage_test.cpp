// labels: templates
// Layout template boxes and the template file: box rules, the writer's exact bytes, round trips of every
// box kind, the older versions, damaged files, text encoding and the safe replacement of a file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "TemplateBytes.h"
#include "catalog/EntityRegistry.h"
#include "catalog/Layout.Storage.h"
#include "catalog/UserFileTypes.mask.Types.h"
#include "codecs/CodecTestUtil.h"

namespace brv {
namespace {

using testing::MakeGreyRamp;
using testing::TBytes;

// Serialises into memory through the same writer class that saves files, so tests can compare
// exact bytes. The stream has to be attached before SaveToStream, and a refused layout lets its
// exception pass through to the caller.
QByteArray Write(TLayout& layout) {
    TBytesStream out;
    TLayoutWriter writer;
    writer.SetStream(&out);
    writer.SaveToStream(layout);
    return out.Bytes();
}

// The reader hands over a layout that the caller owns, hence the unique_ptr. Preview has to be set
// before loading because it decides which parts are kept. Exceptions pass through, which the
// damaged-file tests rely on.
std::unique_ptr<TLayout> Read(const QByteArray& bytes, bool preview = false) {
    TBytesStream in(bytes);
    TLayoutReader reader;
    reader.SetPreview(preview);
    return std::unique_ptr<TLayout>(reader.LoadFromStream(in));
}

// The reference points into the layout and is valid only while that layout keeps the box. The cast
// also accepts kinds derived from T, so a test that needs the exact kind compares typeid instead.
template <class T>
T& At(TLayout& layout, int index) {
    auto* box = dynamic_cast<T*>(layout.Layers().Get(index));
    EXPECT_NE(box, nullptr) << "box " << index << " is not of the expected kind";
    return *box;
}

QByteArray Png(TIEBitmap& bitmap) {
    return testing::Encode(bitmap, ioPNG);
}

// Builds the stored form of a mask. The frame is given as edges, not margins: {1, 2, 17, 6} in a
// 20 x 10 mask leaves 1 at the left, 2 at the top, 20 - 17 = 3 at the right and 10 - 6 = 4 at the
// bottom.
QByteArray MaskContainer(int width, int height, const TRect& frame) {
    auto shape = MakeGreyRamp(width, height);
    TLayerMask mask;
    mask.SetWidth(width);
    mask.SetHeight(height);
    mask.SetFrameRect(frame);
    mask.SetBoundsRect({0, 0, width, height});
    mask.SetAlpha(shape.get());
    TBytesStream out;
    mask.Write(out);
    return out.Bytes();
}

// The preamble and the fields of version 14 of a layout of that size without pages.
TBytes Preamble(int version) {
    // Eight signature bytes put the version at offset 8, and the two zero integers end the
    // preamble at offset 20. The tests that patch bytes in place count from there.
    return std::move(TBytes().Text("QZ#24kfd").Int(version).Int(0).Int(0));
}

class LayoutStorageTest : public ::testing::Test {
protected:
    // Runs again for every test in the process, since each gets a new fixture, so the registration
    // has to bear being repeated.
    LayoutStorageTest() { RegisterUserFileTypes(); }
};

// ---- Boxes ----

TEST_F(LayoutStorageTest, BoxFlagsAndAngles) {
    EXPECT_EQ(TLLayer().Flags(), 61u);
    EXPECT_EQ(TLFrameBox().Flags(), 61u);
    EXPECT_EQ(TLBarCodeBox().Flags(), 60u);
    EXPECT_EQ(TLBrushBox().Flags(), 60u);

    TLLayer box;
    box.SetBackground(true);
    EXPECT_TRUE(box.StayOnBottom());
    // Setting Background also sets StayOnBottom, but clearing it takes back Background alone. That
    // leaves the default 61 plus the StayOnBottom bit 0x200.
    box.SetBackground(false);
    EXPECT_EQ(box.Flags(), 61u | 0x200u);

    TLFrameBox photo;
    // Angles are kept in 0 to 359. A plain C++ remainder would not do for negative input: -725 %
    // 360 is -5, which needs another 360 to become 355.
    for (auto [given, stored] : {std::pair{-90, 270}, {725, 5}, {360, 0}, {-725, 355}}) {
        photo.SetRotation(given);
        photo.SetImageRotation(given);
        EXPECT_EQ(photo.Rotation(), stored) << given;
        EXPECT_EQ(photo.ImageRotation(), stored) << given;
    }
}

TEST_F(LayoutStorageTest, UnrotatedSizeIsDerivedFromTheBoundRectangle) {
    // Expected values from W = w c + h s, H = w s + h c solved by hand for each row.
    struct Case {
        // A w0 and h0 of 0 mean that no earlier size is known. At 45 degrees sine and cosine are
        // equal, so both equations say the same and fix just w + h; the aspect must settle the
        // rest. For 106 x 106 the sum is about 150, which the old 2:1 aspect splits into 100 and
        // 50.
        TRect bounds;
        int rotation, w0, h0, width, height;
    } cases[] = {
        {{0, 0, 100, 50}, 0, 0, 0, 100, 50},
        {{0, 0, 100, 50}, 90, 0, 0, 50, 100},
        {{0, 0, 100, 50}, 270, 0, 0, 50, 100},
        {{0, 0, 141, 141}, 45, 0, 0, 99, 99},      // k = 70, sqrt(9800) = 98.99
        {{0, 0, 106, 106}, 45, 100, 50, 100, 50},  // the old aspect is kept
        {{0, 0, 112, 93}, 30, 0, 0, 101, 49},      // a 100 x 50 box turned by 30 degrees, bounds rounded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        TLLayer box;
        box.SetBoundRect(c.bounds);
        box.SetRotation(c.rotation);
        box.SetWidth(c.w0);
        box.SetHeight(c.h0);
        // With no stored size, the width and height follow from the bounds without a further call.
        // A box that already has a size must be fitted to its new bounds explicitly.
        if (c.w0 != 0) {
            box.FixResizeLayer();
        }
        EXPECT_EQ(box.Width(), c.width);
        EXPECT_EQ(box.Height(), c.height);
    }
}

TEST_F(LayoutStorageTest, AssignCopiesTheCommonPartAcrossKinds) {
    TLRTFBox text;
    text.SetName(QStringLiteral("%BACK%"));
    text.SetBoundRect({1, 2, 31, 22});
    text.SetRotation(90);
    text.SetShadow(std::make_unique<TLLayerShadow>());
    text.Shadow()->Distance = 7;
    text.Data = "{\\rtf1 x}";
    TLFrameBox photo;
    photo.Border = 4;
    // The bounds of 30 x 20 turned by 90 degrees belong to an unrotated box of 20 x 30, and that
    // derived size travels with the common part. The text in Data has no counterpart in a photo
    // box.
    photo.Assign(text);
    EXPECT_EQ(photo.Name(), QStringLiteral("%BACK%"));
    EXPECT_EQ(photo.BoundRect(), TRect(1, 2, 31, 22));
    EXPECT_EQ(photo.Width(), 20);  // derived on the source: turned by 90
    EXPECT_EQ(photo.Height(), 30);
    ASSERT_NE(photo.Shadow(), nullptr);
    EXPECT_EQ(photo.Shadow()->Distance, 7);
    EXPECT_EQ(photo.Border, 4);  // not a text box's field

    TLFrameBox plain;
    // Between two boxes of the same kind the kind's own fields are copied too, so Border falls to
    // 0. A source without a shadow removes the one the target had.
    photo.Assign(plain);
    EXPECT_EQ(photo.Shadow(), nullptr);
    EXPECT_EQ(photo.Border, 0);
}

TEST_F(LayoutStorageTest, PicturesDecodeOnceAndAnEmptyOneFreesTheCache) {
    auto picture = MakeGreyRamp(6, 4);
    TBitmapStream image;
    TBytesStream source(Png(*picture));
    // A length of 0 takes the whole source. The mask test below passes a real length instead,
    // because other bytes follow its container.
    image.LoadFromStream(source, 0);
    EXPECT_EQ(image.FileType(), ioPNG);
    TIEBitmap* first = image.Bitmap();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(image.Bitmap(), first);
    EXPECT_EQ(first->Width(), 6);
    // Replacing the bytes has to drop the decoded picture as well, or Bitmap would go on answering
    // with the old 6 x 4 image. The pointer in first must not be used from here on.
    image.SetStream(std::make_unique<TMemoryStream>());
    EXPECT_EQ(image.Bitmap(), nullptr);
}

// A copy reads the source's bytes from their start, wherever a reader left the source's position.
TEST_F(LayoutStorageTest, CopiedPictureKeepsItsFileType) {
    TBitmapStream image;
    TBytesStream source(Png(*MakeGreyRamp(6, 4)));
    image.LoadFromStream(source, 0);
    ASSERT_NE(image.Bitmap(), nullptr);
    TMemoryStream* bytes = image.Stream();
    bytes->SetPosition(bytes->Size());
    TBitmapStream copy;
    copy.Assign(image);
    EXPECT_EQ(copy.FileType(), ioPNG);
    ASSERT_NE(copy.Stream(), nullptr);
    EXPECT_EQ(copy.Stream()->Size(), bytes->Size());
    ASSERT_NE(copy.Bitmap(), nullptr);
    EXPECT_EQ(copy.Bitmap()->Width(), 6);
}

TEST_F(LayoutStorageTest, MaskIsTurnedWhenLoadedAndNotAgainWhenCopied) {
    const QByteArray container = MaskContainer(20, 10, {1, 2, 17, 6});  // margins (1, 2, 3, 4)
    TLFrameBoxMask mask;
    // The angle must be known before the bytes arrive, because loading is the step that turns the
    // mask.
    mask.SetRotation(90);
    // The two bytes in front and the tail behind show that loading starts at the stream's current
    // position and consumes exactly the given length, as it must inside a larger file.
    TBytesStream source(QByteArray("xx") + container + QByteArray("tail"));
    source.SetPosition(2);
    mask.LoadFromStream(source, container.size());
    EXPECT_EQ(source.Position(), 2 + container.size());
    EXPECT_EQ(mask.FileType(), ioMASK);

    TLFrameBoxMask copy;
    copy.Assign(mask);
    EXPECT_EQ(copy.Rotation(), 90);
    for (TLFrameBoxMask* m : {&mask, &copy}) {
        TLayerMask turned;
        turned.Read(*m->Stream());
        EXPECT_EQ(turned.Width(), 10);
        EXPECT_EQ(turned.Height(), 20);
        // A quarter turn moves the old top margin to the left, right to top, bottom to right and
        // left to bottom. A copy turned a second time would be 20 x 10 again and fail the size
        // checks above.
        EXPECT_EQ(turned.FrameRect(), TRect(2, 3, 10 - 4, 20 - 1));  // margins (2, 3, 4, 1)
    }
}

// ---- The file ----

TEST_F(LayoutStorageTest, NewLayoutIsWrittenAsTheMinimalFile) {
    TLayout layout;
    // After the 20-byte preamble come an integer and the name length at 20 and 24, then width,
    // height, resolution and colour up to 44. A flag byte, the rotation and another flag byte
    // follow, then the page count at 50 and the box count at 54.
    const QByteArray expected = Preamble(14)
                                    .Int(0)
                                    .Int(0)
                                    .Int(100)
                                    .Int(100)
                                    .Int(254)
                                    .Color(0xFF, 0xFF, 0xFF)
                                    .Byte(1)
                                    .Int(0)
                                    .Byte(1)
                                    .Int(0)
                                    .Int(0)
                                    .Data;
    EXPECT_EQ(expected.size(), 58);
    EXPECT_EQ(Write(layout), expected);
}

// A layout with one box of every kind and every field away from its default.
std::unique_ptr<TLayout> MakeFullLayout() {
    auto layout = std::make_unique<TLayout>();
    layout->SetName(QStringLiteral("Doble página"));
    layout->SetWidth(4000);
    layout->SetHeight(2000);
    layout->SetPixelsPerInch(300);
    // The alpha of 0x80 is there to be lost: the file does not carry it, and reading makes the
    // colour opaque.
    layout->SetAlphaColor(0x80102030);
    layout->SetTransparent(false);
    layout->SetRotation(90);
    layout->SetAutoRotate(false);
    // Pages and categories are parallel lists, the category at an index belonging to the page at
    // that index. The file stores them together, each rectangle followed by its category.
    layout->Pages() = {{0, 0, 2000, 2000}, {2000, 0, 4000, 2000}};
    layout->Categories() = {3, 5};

    auto base = std::make_unique<TLLayer>();
    base->SetName(QStringLiteral("fondo"));
    base->SetBoundRect({0, 0, 4000, 2000});
    base->SetFlags(0x40);  // Background alone: StayOnBottom comes with it
    layout->Layers().Add(std::move(base));

    auto photo = std::make_unique<TLFrameBox>();
    photo->SetBoundRect({100, 100, 900, 700});
    photo->SetAlphaColor(0x7F00FF00);
    photo->SetTransparency(200);
    photo->SetRotation(10);
    photo->SetShadow(std::make_unique<TLLayerShadow>());
    photo->Shadow()->AlphaColor = 0x40112233;
    photo->Shadow()->Angle = 45;
    photo->Shadow()->Visible = false;
    photo->Border = 300;  // the file keeps 300 mod 256 = 44
    photo->Trim = {5, 6, 7, 8};
    photo->AutoRotate = true;
    photo->SetImageRotation(270);
    photo->ImageFillFlag = 2;
    photo->Red = -10;
    photo->Green = 20;
    // -128 here and 127 for the contrast are the two ends of a signed byte, the width in which
    // these adjustments are stored.
    photo->Blue = -128;
    photo->Contrast = 127;
    photo->Saturation = -1;
    photo->Monocrome = true;
    photo->Negative = true;
    photo->CustomerImageName = QStringLiteral("foto.jpg");
    // Not part of the file: after a round trip this reads 0, as the barcode's Space reads as an
    // empty point.
    photo->xImageWidth = 3000;
    auto picture = MakeGreyRamp(5, 3);
    TBytesStream frame(Png(*picture));
    photo->Frame().LoadFromStream(frame, 0);
    // The mask gets a name, a type and an orientation but no bytes, so the round trip checks that
    // a reference to a mask survives without a picture.
    photo->Mask().SetFileName(QStringLiteral("Masks\\oval.mask"));
    photo->Mask().SetFileType(ioMASK);
    photo->Mask().SetRotation(180);
    photo->Mask().SetHMirror(true);
    layout->Layers().Add(std::move(photo));

    auto text = std::make_unique<TLRTFBox>();
    text->SetName(QStringLiteral("%BACK%"));
    text->MarginLeft = 1;
    text->MarginTop = 2;
    text->MarginRight = 3;
    text->MarginBottom = 4;
    text->Font().Name = QStringLiteral("Oswald");
    text->Font().Height = -40;
    text->Font().Style = 5;
    text->Font().Color = 0x00123456;
    text->Alignment = 2;
    text->Data = QByteArray("{\\rtf1\\ansi \\'f1}");
    text->Transparent = false;
    layout->Layers().Add(std::move(text));

    auto barcode = std::make_unique<TLBarCodeBox>();
    barcode->SetName(QStringLiteral("%ENVELOPENUMBER%"));
    barcode->Angle = 90;
    barcode->AlphaBackground = 0x00FFEEDD;
    barcode->BandWidth = 9;
    barcode->Barcode = ieaBarcode128A;
    barcode->Checksum = true;
    barcode->AlphaColorBar = 0xFF010203;
    barcode->LineWidth = 2;
    barcode->Ratio = 2.5;
    barcode->Slope = 1;
    barcode->Space = {3, 4};
    barcode->Transparent = true;
    barcode->Value = QStringLiteral("B0000000001C");
    layout->Layers().Add(std::move(barcode));

    auto image = std::make_unique<TLImageBox>();
    image->HMirror = true;
    TBytesStream imageBytes(Png(*picture));
    image->Image().LoadFromStream(imageBytes, 0);
    layout->Layers().Add(std::move(image));

    auto brush = std::make_unique<TLBrushBox>();
    brush->SetName(QStringLiteral("Patterns\\rayas.patt"));
    layout->Layers().Add(std::move(brush));
    return layout;
}

TEST_F(LayoutStorageTest, EveryBoxKindRoundTrips) {
    auto original = MakeFullLayout();
    const QByteArray bytes = Write(*original);
    auto back = Read(bytes);

    EXPECT_EQ(back->Width(), 4000);
    EXPECT_EQ(back->Height(), 2000);
    EXPECT_EQ(back->PixelsPerInch(), 300);
    EXPECT_EQ(back->AlphaColor(), 0xFF102030u);  // colours come back opaque
    EXPECT_FALSE(back->Transparent());
    EXPECT_EQ(back->Rotation(), 90);
    EXPECT_FALSE(back->AutoRotate());
    EXPECT_EQ(back->Pages(), original->Pages());
    EXPECT_EQ(back->Categories(), original->Categories());
    ASSERT_EQ(back->Layers().Count(), 6);

    TLLayer* base = back->Layers().Get(0);
    // The exact type is compared because a cast to the base class would succeed for any kind of
    // box.
    EXPECT_EQ(typeid(*base), typeid(TLLayer));
    EXPECT_EQ(base->Name(), QStringLiteral("fondo"));
    EXPECT_EQ(base->Flags(), 0x240u);

    auto& photo = At<TLFrameBox>(*back, 1);
    EXPECT_EQ(photo.BoundRect(), TRect(100, 100, 900, 700));
    EXPECT_EQ(photo.AlphaColor(), 0xFF00FF00u);
    EXPECT_EQ(photo.Transparency(), 200);
    EXPECT_EQ(photo.Rotation(), 10);
    ASSERT_NE(photo.Shadow(), nullptr);
    EXPECT_EQ(photo.Shadow()->AlphaColor, 0xFF112233u);
    EXPECT_EQ(photo.Shadow()->Angle, 45);
    // MakeFullLayout leaves the distance alone, so 60 is the shadow's default carried through the
    // file.
    EXPECT_EQ(photo.Shadow()->Distance, 60);
    EXPECT_FALSE(photo.Shadow()->Visible);
    EXPECT_EQ(photo.Border, 44);
    EXPECT_EQ(photo.Trim, TRect(5, 6, 7, 8));
    EXPECT_TRUE(photo.AutoRotate);
    EXPECT_EQ(photo.ImageRotation(), 270);
    EXPECT_EQ(photo.ImageFillFlag, 2);
    EXPECT_EQ(photo.Red, -10);
    EXPECT_EQ(photo.Green, 20);
    EXPECT_EQ(photo.Blue, -128);
    EXPECT_EQ(photo.Contrast, 127);
    EXPECT_EQ(photo.Saturation, -1);
    EXPECT_TRUE(photo.Monocrome);
    EXPECT_TRUE(photo.Negative);
    EXPECT_EQ(photo.CustomerImageName, QStringLiteral("foto.jpg"));
    EXPECT_EQ(photo.xImageWidth, 0);
    EXPECT_EQ(photo.Frame().FileType(), ioPNG);
    EXPECT_EQ(photo.Frame().Bitmap()->Width(), 5);
    EXPECT_EQ(photo.Mask().FileName(), QStringLiteral("Masks\\oval.mask"));
    EXPECT_EQ(photo.Mask().FileType(), ioMASK);
    EXPECT_EQ(photo.Mask().Rotation(), 180);
    EXPECT_TRUE(photo.Mask().HMirror());
    EXPECT_FALSE(photo.Mask().VMirror());
    EXPECT_TRUE(photo.Mask().Empty());
    // The unrotated size is derived again: 800 x 600 bounds at 10 degrees.
    EXPECT_EQ(photo.Width(), 728);
    // With the cosine 0.985 and sine 0.174 of 10 degrees, the height is (600 * 0.985 - 800 *
    // 0.174) / cos 20, about 481, and the width (800 * 0.985 - 600 * 0.174) / cos 20, about 728.
    EXPECT_EQ(photo.Height(), 481);

    auto& text = At<TLRTFBox>(*back, 2);
    EXPECT_EQ(text.MarginLeft, 1);
    EXPECT_EQ(text.MarginBottom, 4);
    // The font colour keeps its zero high byte, unlike the box colours, which come back with alpha
    // 0xFF.
    EXPECT_EQ(text.Font(), (TLFont{QStringLiteral("Oswald"), -40, 5, 0x00123456}));
    EXPECT_EQ(text.Alignment, 2);
    EXPECT_EQ(text.Data, QByteArray("{\\rtf1\\ansi \\'f1}"));
    EXPECT_FALSE(text.Transparent);

    auto& barcode = At<TLBarCodeBox>(*back, 3);
    EXPECT_EQ(barcode.Name(), QStringLiteral("%ENVELOPENUMBER%"));
    EXPECT_EQ(barcode.Angle, 90);
    EXPECT_EQ(barcode.AlphaBackground, 0xFFFFEEDDu);
    EXPECT_EQ(barcode.BandWidth, 9);
    EXPECT_EQ(barcode.Barcode, ieaBarcode128A);
    EXPECT_TRUE(barcode.Checksum);
    EXPECT_EQ(barcode.AlphaColorBar, 0xFF010203u);
    EXPECT_EQ(barcode.LineWidth, 2);
    EXPECT_EQ(barcode.Ratio, 2.5);
    EXPECT_EQ(barcode.Slope, 1);
    EXPECT_EQ(barcode.Space, TPoint());
    EXPECT_TRUE(barcode.Transparent);
    // In the current version a placeholder name leaves the stored value as it is; the sample
    // values of the version 1 and 2 tests do not replace it.
    EXPECT_EQ(barcode.Value, QStringLiteral("B0000000001C"));
    EXPECT_EQ(barcode.Flags(), 60u);

    auto& image = At<TLImageBox>(*back, 4);
    EXPECT_TRUE(image.HMirror);
    EXPECT_FALSE(image.VMirror);
    EXPECT_FALSE(image.Empty());

    auto& brush = At<TLBrushBox>(*back, 5);
    EXPECT_TRUE(brush.Empty());
    EXPECT_EQ(brush.Name(), QStringLiteral("Patterns\\rayas.patt"));

    // Written again, the file is the same (the name is not read back: the catalogue row holds it).
    back->SetName(original->Name());
    // Equal bytes also prove that the values changed by the first pass do not matter to the
    // writer: an alpha of 0x80 or 0xFF, a border of 300 or 44, and the lost xImageWidth and Space
    // all produce the same file.
    EXPECT_EQ(Write(*back), bytes);
}

TEST_F(LayoutStorageTest, PhotoBoxFieldsHaveTheirStoredBytes) {
    TLayout layout;
    auto photo = std::make_unique<TLFrameBox>();
    photo->Red = -10;
    photo->SetImageRotation(270);
    layout.Layers().Add(std::move(photo));
    const QByteArray bytes = Write(layout);
    // Box record from offset 58: kind, name (4), rect (16), colour, transparency, rotation, flags (16),
    // shadow flag; then border (1), trim (16), auto-rotate (1), image rotation (2), fill flag, red.
    const int record = 58;
    EXPECT_EQ(uint8_t(bytes[record]), 130);
    // The record starts at 58 because this layout has no pages and an empty name. Its common part
    // takes 1 + 4 + 16 + 16 + 1 = 38 bytes, so the photo fields begin at 96.
    const int part = record + 1 + 4 + 16 + 16 + 1;
    EXPECT_EQ(qFromLittleEndian<int16_t>(bytes.constData() + part + 18), 270);
    // Red lies 1 + 16 + 1 + 2 + 1 = 21 bytes into the photo part, and -10 as an unsigned byte is
    // 256 - 10 = 246. The image rotation has two bytes because 270 does not fit in one.
    EXPECT_EQ(uint8_t(bytes[part + 21]), 246);
}

TEST_F(LayoutStorageTest, PreviewSkipsEveryPicture) {
    auto original = MakeFullLayout();
    // The full layout's mask has no bytes and would be empty in any mode, so a real one is loaded
    // to make the check below mean something. Clearing the orientation first keeps it from being
    // turned or mirrored on loading.
    At<TLFrameBox>(*original, 1).Mask().SetRotation(0);
    At<TLFrameBox>(*original, 1).Mask().SetHMirror(false);
    TBytesStream maskBytes(MaskContainer(8, 8, {0, 0, 8, 8}));
    At<TLFrameBox>(*original, 1).Mask().LoadFromStream(maskBytes, 0);
    auto preview = Read(Write(*original), true);
    auto& photo = At<TLFrameBox>(*preview, 1);
    EXPECT_TRUE(photo.Frame().Empty());
    EXPECT_TRUE(photo.Mask().Empty());
    EXPECT_TRUE(At<TLImageBox>(*preview, 4).Empty());
    // This box lies behind the photo in the file, so its value comes out right only if the skipped
    // pictures are passed over by their exact length.
    EXPECT_EQ(At<TLBarCodeBox>(*preview, 3).Value, QStringLiteral("B0000000001C"));
}

// ---- Older versions ----

// Layout fields of versions 1 to 10: name, description, three unused integers, the size, ...
TBytes OldHeader(int version, int width, int height, int category) {
    TBytes b = Preamble(version);
    b.Str(QStringLiteral("viejo")).Str(QString()).Int(1).Int(2).Int(3).Int(width).Int(height);
    // The header grows with the version: the transparency byte appears in 4, and the auto-rotation
    // flag and angle in 6. A wrong limit would shift everything after it.
    if (version >= 4) {
        b.Byte(0);  // not transparent
    }
    // The fourth byte of a colour is ignored: 10, 20, 30, 99 reads back as the opaque 0xFF0A141E.
    b.Color(10, 20, 30, 99).Int(0).Int(0);
    if (version >= 6) {
        b.Byte(0).Int(180);  // no auto-rotation, turned by 180
    }
    // The one category goes to the single page that the reader makes from the layout's size. The
    // font fields and the payload have to be read past, so that the box count a test appends is
    // found where it is expected.
    b.Int(category).Str(QStringLiteral("Arial")).Int(0).Int(-13).Byte(0).Payload("skipped");
    return b;
}

// The part that follows a barcode box's common fields, ending with the value. In the version 1 and
// 2 files built here that value is a placeholder, which the reader moves into the box name,
// putting sample text in its place.
TBytes BarcodePart(const QString& value) {
    TBytes b;
    b.Int(0).Color(255, 255, 255).Int(6).Int(ieaBarcodeCodabar).Byte(0).Color(0, 0, 0).Int(1);
    const double ratio = 1.0;
    b.Data.append(reinterpret_cast<const char*>(&ratio), 8);
    b.Int(0).Byte(0).Str(value);
    return b;
}

TEST_F(LayoutStorageTest, VersionOneBarcodeBecomesANamedPlaceholder) {
    TBytes b = OldHeader(1, 300, 200, 4);
    b.Int(2);
    // A version 1 record has no name, and two single bytes stand where version 2 keeps an integer
    // of flags.
    b.Byte(132).Rect(10, 10, 110, 40).Color(1, 2, 3).Byte(0).Byte(1);
    b.Data.append(BarcodePart(QStringLiteral("%ENVELOPENUMBER%")).Data);
    b.Byte(132).Rect(0, 0, 50, 20).Color(1, 2, 3).Byte(0).Byte(0);
    b.Data.append(BarcodePart(QStringLiteral("%LOCALPRODUCTCODE%")).Data);
    auto layout = Read(b.Data);
    EXPECT_EQ(layout->Width(), 300);
    EXPECT_EQ(layout->AlphaColor(), 0xFF0A141Eu);
    EXPECT_TRUE(layout->Transparent());
    EXPECT_EQ(layout->Pages(), (std::vector<TRect>{{0, 0, 300, 200}}));
    EXPECT_EQ(layout->Categories(), std::vector<int>{4});
    auto& envelope = At<TLBarCodeBox>(*layout, 0);
    EXPECT_EQ(envelope.Name(), QStringLiteral("%ENVELOPENUMBER%"));
    EXPECT_EQ(envelope.Value, QStringLiteral("B1234567890C"));
    // 162 is 0xA2. The record holds no such integer, so the reader has to compose the flags
    // itself.
    EXPECT_EQ(envelope.Flags(), 162u);
    auto& code = At<TLBarCodeBox>(*layout, 1);
    EXPECT_EQ(code.Name(), QStringLiteral("%LOCALPRODUCTCODE%"));
    // The placeholder is 18 characters long, so a length of 13 shows that it was replaced; the
    // digits themselves are left open.
    EXPECT_EQ(code.Value.size(), 13);
}

TEST_F(LayoutStorageTest, VersionTwoBarcodeKeepsItsStoredFlags) {
    TBytes b = OldHeader(2, 300, 200, 0);
    // 0x3E differs from the barcode default 60, which is 0x3C, so the last check can tell a stored
    // value from a default one.
    b.Int(1).Byte(132).Rect(0, 0, 50, 20).Color(1, 2, 3).Int(0x3E);
    b.Data.append(BarcodePart(QStringLiteral("%LOCALPRODUCTCODE%")).Data);
    auto layout = Read(b.Data);
    auto& code = At<TLBarCodeBox>(*layout, 0);
    EXPECT_EQ(code.Name(), QStringLiteral("%LOCALPRODUCTCODE%"));
    EXPECT_EQ(code.Value.size(), 13);
    EXPECT_NE(code.Value, QStringLiteral("%LOCALPRODUCTCODE%"));
    EXPECT_EQ(code.Flags(), 0x3Eu);
}

TEST_F(LayoutStorageTest, VersionTwelveHasPagesAndShadows) {
    TBytes b = Preamble(12);
    // Version 12 keeps the resolution, 300, ahead of the size; version 13 moves it behind. Mixing
    // the two orders would give a wrong width without any error.
    b.Int(5).Str(QStringLiteral("n")).Int(0).Int(0).Int(300).Int(0).Int(600).Int(400);
    // After the colour, flag, rotation and flag comes the page count of 2, then each rectangle
    // with its category, 2 for the first page and 1 for the second.
    b.Color(255, 0, 0)
        .Byte(1)
        .Int(90)
        .Byte(1)
        .Int(2)
        .Rect(0, 0, 300, 400)
        .Int(2)
        .Rect(300, 0, 600, 400)
        .Int(1);
    // A plain box is kind 129. Its rotation is stored as -30 and has to come back as 330, so
    // stored angles are brought into range like those set by a caller.
    b.Int(1)
        .Byte(129)
        .Str(QStringLiteral("caja"))
        .Rect(10, 10, 20, 20)
        .Color(0, 0, 0)
        .Int(128)
        .Int(-30)
        .Int(61);
    // The leading 1 announces a shadow: colour, angle, distance, radius, transparency and a
    // visibility byte follow.
    b.Byte(1).Color(9, 8, 7).Int(45).Int(12).Int(3).Int(100).Byte(0);
    auto layout = Read(b.Data);
    EXPECT_EQ(layout->PixelsPerInch(), 300);
    EXPECT_EQ(layout->Width(), 600);
    EXPECT_EQ(layout->AlphaColor(), 0xFFFF0000u);
    EXPECT_EQ(layout->Rotation(), 90);
    EXPECT_EQ(layout->Categories(), (std::vector<int>{2, 1}));
    TLLayer* box = layout->Layers().Get(0);
    EXPECT_EQ(box->Name(), QStringLiteral("caja"));
    EXPECT_EQ(box->Transparency(), 128);
    EXPECT_EQ(box->Rotation(), 330);
    ASSERT_NE(box->Shadow(), nullptr);
    EXPECT_EQ(box->Shadow()->AlphaColor, 0xFF090807u);
    EXPECT_EQ(box->Shadow()->Angle, 45);
    EXPECT_EQ(box->Shadow()->Distance, 12);
    EXPECT_EQ(box->Shadow()->Radius, 3);
    EXPECT_EQ(box->Shadow()->Transparency, 100);
    EXPECT_FALSE(box->Shadow()->Visible);
}

TEST_F(LayoutStorageTest, VersionFiveHasOnePageAndTheOldTextRecord) {
    TBytes b = OldHeader(5, 1000, 500, 7);
    b.Int(1);
    b.Byte(131).Str(QStringLiteral("titulo")).Rect(0, 0, 100, 50).Color(0, 0, 0).Int(255).Int(0).Int(61);
    // Four margins come first, then the font. Its height, -20, is the second integer after the
    // name, so a reader taking the first one would get 255.
    b.Int(1).Int(2).Int(3).Int(4).Str(QStringLiteral("Verdana")).Int(0xFF).Int(-20).Byte(1).Byte(1);
    b.Int(3).Text("abc").Byte(0);  // data, then Transparent false
    auto layout = Read(b.Data);
    EXPECT_EQ(layout->Pages(), (std::vector<TRect>{{0, 0, 1000, 500}}));
    EXPECT_EQ(layout->Categories(), std::vector<int>{7});
    EXPECT_EQ(layout->PixelsPerInch(), 254);
    // Version 5 stores no orientation, so the layout keeps its defaults of no rotation and
    // automatic rotation.
    EXPECT_EQ(layout->Rotation(), 0);
    EXPECT_TRUE(layout->AutoRotate());
    EXPECT_FALSE(layout->Transparent());
    auto& text = At<TLRTFBox>(*layout, 0);
    EXPECT_EQ(text.Name(), QStringLiteral("titulo"));
    EXPECT_EQ(text.Font().Height, -20);
    EXPECT_EQ(text.Data, QByteArray("abc"));
    EXPECT_FALSE(text.Transparent);
}

TEST_F(LayoutStorageTest, VersionNineMaskIsTurnedOnReading) {
    const QByteArray container = MaskContainer(20, 10, {1, 2, 17, 6});
    TBytes b = OldHeader(9, 400, 300, 1);
    b.Int(1);
    b.Byte(130).Str(QString()).Rect(0, 0, 100, 100).Color(0, 0, 0).Int(255).Int(0).Int(61);
    b.Byte(3)
        .Rect(0, 0, 0, 0)
        .Byte(0)
        .Int16(0)
        .Byte(1)
        .Byte(0)
        .Byte(0)
        .Byte(0)
        .Byte(0)
        .Byte(0)
        .Byte(0)
        .Byte(0);
    b.Str(QString()).Payload(QByteArray());                                     // no photo
    // The container is stored unturned beside its angle of 90. The reader must know the angle
    // before it loads the bytes, so that the 20 x 10 mask becomes 10 x 20.
    b.Str(QStringLiteral("oval.mask")).Int(ioMASK).Int(90).Payload(container);  // no mirror bits in 9
    auto layout = Read(b.Data);
    EXPECT_EQ(layout->Rotation(), 180);
    EXPECT_FALSE(layout->AutoRotate());
    auto& photo = At<TLFrameBox>(*layout, 0);
    EXPECT_EQ(photo.Border, 3);
    EXPECT_EQ(photo.Mask().FileName(), QStringLiteral("oval.mask"));
    EXPECT_EQ(photo.Mask().Rotation(), 90);
    TLayerMask turned;
    turned.Read(*photo.Mask().Stream());
    EXPECT_EQ(turned.Width(), 10);
    EXPECT_EQ(turned.Height(), 20);
}

TEST_F(LayoutStorageTest, PatternBoxesNeedVersionEleven) {
    // Builds the same single pattern box, kind 134, behind whichever header the version calls for,
    // so the version alone decides whether it can be read.
    auto body = [](int version) {
        TBytes b = version <= 10 ? OldHeader(version, 100, 100, 0) : Preamble(version);
        if (version == 11) {
            b.Int(0).Str(QString()).Int(0).Int(0).Int(300).Int(0).Int(100).Int(100);
            b.Color(1, 1, 1).Byte(1).Int(0).Byte(1).Int(0);
        }
        b.Int(1).Byte(134).Str(QStringLiteral("p")).Rect(0, 0, 10, 10).Color(0, 0, 0).Int(255).Int(0).Int(60);
        b.Payload(QByteArray());
        return b.Data;
    };
    // These cover the three header shapes of OldHeader: without the transparency byte, with it,
    // and with the orientation too. Version 10 is also the last one to refuse the box.
    for (int version : {3, 5, 10}) {
        try {
            Read(body(version));
            // FAIL leaves the test body at once, so later versions are not tried after a miss.
            FAIL() << "a pattern box was read in version " << version;
        } catch (const ELayoutError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Read layer not defined for %1").arg(version));
        }
    }
    auto layout = Read(body(11));
    EXPECT_EQ(layout->PixelsPerInch(), 300);
    EXPECT_EQ(At<TLBrushBox>(*layout, 0).Name(), QStringLiteral("p"));
}

TEST_F(LayoutStorageTest, VersionThirteenFieldOrder) {
    TBytes b = Preamble(13);
    // The size precedes the resolution here, the reverse of version 12. A resolution of 127
    // differs from the default 254, so an unread field would show.
    b.Int(77).Str(QStringLiteral("n")).Int(0).Int(0).Int(500).Int(400).Int(127);
    b.Color(0, 0, 255).Byte(0).Int(270).Byte(0).Int(1).Rect(0, 0, 500, 400).Int(9).Int(0);
    auto layout = Read(b.Data);
    EXPECT_EQ(layout->Width(), 500);
    EXPECT_EQ(layout->Height(), 400);
    EXPECT_EQ(layout->PixelsPerInch(), 127);
    EXPECT_EQ(layout->AlphaColor(), 0xFF0000FFu);
    EXPECT_EQ(layout->Rotation(), 270);
    EXPECT_EQ(layout->Categories(), std::vector<int>{9});
}

// ---- Damaged files ----

TEST_F(LayoutStorageTest, WrongSignatureAndVersionAreNamed) {
    QByteArray bytes = Write(*MakeFullLayout());
    QByteArray wrongSignature = bytes;
    wrongSignature[2] = '$';
    QByteArray wrongVersion = bytes;
    // The version follows the eight signature bytes, and 15 is the first number above the 14 that
    // the writer produces.
    qToLittleEndian<int32_t>(15, wrongVersion.data() + 8);
    struct Case {
        QByteArray bytes;
        QString message;
    } cases[] = {{wrongSignature, QStringLiteral("LayoutReader Unknown file format .")},
                 {wrongVersion, QStringLiteral("LayoutReader Unknown file version  15.")}};
    for (const Case& c : cases) {
        try {
            Read(c.bytes);
            FAIL() << c.message.toStdString();
        } catch (const ELayoutError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST_F(LayoutStorageTest, EveryTruncationAndOversizedCountFails) {
    const QByteArray bytes = Write(*MakeFullLayout());
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        // The exception type depends on which field the cut falls in, so any will do. The last
        // length tried lacks a single byte, so even the end of the final box has to be checked.
        EXPECT_ANY_THROW(Read(bytes.left(n))) << "cut at " << n;
    }
    // A name length, a page count and a box count far beyond the file.
    for (int offset : {24, 50, 54}) {
        TLayout small;
        QByteArray lying = Write(small);
        // A count close to the largest 32-bit integer has to be reported as a read error, not
        // followed into a huge allocation or a long loop.
        qToLittleEndian<int32_t>(0x7FFFFFF0, lying.data() + offset);
        EXPECT_THROW(Read(lying), EReadError) << "offset " << offset;
        qToLittleEndian<int32_t>(-1, lying.data() + offset);
        // A length of -1 must be refused as well; for the page and box counts no expectation is
        // set.
        if (offset == 24) {
            EXPECT_THROW(Read(lying), EReadError);
        }
    }
}

// ---- Text ----

TEST_F(LayoutStorageTest, TextsAreOneWindows1252BytePerCharacter) {
    TLayout layout;
    layout.SetName(QStringLiteral("Año €"));
    const QByteArray bytes = Write(layout);
    // Five characters give five bytes; UTF-8 would need eight. The length stands at 24 and the
    // text at 28, with the n-tilde as 0xF1 and the euro sign as 0x80.
    EXPECT_EQ(qFromLittleEndian<int32_t>(bytes.constData() + 24), 5);
    EXPECT_EQ(bytes.mid(28, 5), QByteArray("A\xF1o \x80"));

    // A character outside the code page is refused, whole and named.
    for (const QString& name : {QStringLiteral("Ω"), QStringLiteral("a\U0001F600b")}) {
        TLayout refused;
        refused.SetName(name);
        try {
            Write(refused);
            FAIL() << "written: " << name.toStdString();
        } catch (const ELayoutError& e) {
            // The second name holds a character that QString stores as two code units. Looking for
            // the whole name ensures that the message does not cut it in half.
            EXPECT_TRUE(e.Message().contains(name)) << e.Message().toStdString();
        }
    }
}

// ---- Safe replacement ----

class LayoutFileTest : public LayoutStorageTest {
protected:
    // The backup and the working file share the folder and base name of the target, so these three
    // paths are all that a save may touch.
    QString File() const { return FDir.filePath(QStringLiteral("plantilla.lay")); }
    QString Backup() const { return FDir.filePath(QStringLiteral("plantilla.bak")); }
    QString Temp() const { return FDir.filePath(QStringLiteral("plantilla.$$$")); }
    // A missing file and an empty one both give empty bytes, so tests that care about absence ask
    // QFile::exists.
    static QByteArray Contents(const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void Save(TLayout& layout) { TLayoutWriter().SaveToFile(File(), layout); }

    // A new folder for each test, deleted with the fixture, so no backup or working file reaches
    // the next test.
    QTemporaryDir FDir;
};

TEST_F(LayoutFileTest, SavingOverAFileKeepsTheOldOneAsBackup) {
    TLayout first;
    Save(first);
    const QByteArray firstBytes = Contents(File());
    EXPECT_EQ(firstBytes, Write(first));
    // The first save has no earlier file to keep, so no backup may appear.
    EXPECT_FALSE(QFile::exists(Backup()));

    auto second = MakeFullLayout();
    Save(*second);
    EXPECT_EQ(Contents(File()), Write(*second));
    EXPECT_EQ(Contents(Backup()), firstBytes);
    EXPECT_FALSE(QFile::exists(Temp()));
    auto back = std::unique_ptr<TLayout>(TLayoutReader().LoadFromFile(File()));
    EXPECT_EQ(back->Layers().Count(), 6);
}

TEST_F(LayoutFileTest, FailuresAreReportedAndLeaveTheFileAsItWas) {
    TLayout first;
    Save(first);
    const QByteArray firstBytes = Contents(File());

    // A write that fails part-way.
    TLayout refused;
    refused.SetName(QStringLiteral("Ω"));
    EXPECT_THROW(Save(refused), ELayoutError);
    EXPECT_EQ(Contents(File()), firstBytes);
    // The half-written working file must be removed on failure, and the target is untouched
    // because the new bytes go elsewhere first.
    EXPECT_FALSE(QFile::exists(Temp()));

    // A replacement step that fails: the old backup cannot be removed.
    ASSERT_TRUE(QDir(FDir.path()).mkpath(QStringLiteral("plantilla.bak/inside")));
    auto second = MakeFullLayout();
    // The backup's path is now a folder with another folder inside, which cannot be deleted like a
    // file. The save therefore fails after the new content was written but before it took the
    // target's place.
    EXPECT_THROW(Save(*second), EWriteError);
    EXPECT_EQ(Contents(File()), firstBytes);
    EXPECT_FALSE(QFile::exists(Temp()));

    // A folder that does not exist.
    EXPECT_THROW(TLayoutWriter().SaveToFile(FDir.filePath(QStringLiteral("no/such.lay")), first),
                 EStreamError);
}

}  // namespace
}  // namespace brv
