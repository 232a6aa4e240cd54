// The layout preview: the maps between bitmap pixels and template units, zoom and fit in the image
// control's area, what each kind of template box draws in and out of design mode, and a golden picture of
// a design-mode template (tests/view/golden/layout-design.png).
// test-main: gui
// labels: canvas
#include "view/Layout.View.h"

#include "catalog/Layout.Layers.h"
#include "platform/imagepack/IEIO.h"
#include "platform/richtext/PrivateFonts.h"

#include "GoldenPicture.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace brv {
namespace {

// An image control of the given size at (10, 20) in a form.
class LayoutViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPrivateFonts(QStringLiteral(BRV_SHARE_DIR "/Fonts")); }

    void Area(int AWidth, int AHeight) {
        Label->setGeometry(10, 20, AWidth, AHeight);
        View.SetRenderCanvas(Label);
    }
    template <class T>
    T* Add(const TRect& ABox) {
        auto layer = std::make_unique<T>();
        T* raw = layer.get();
        raw->SetBoundRect(ABox);
        raw->FixResizeLayer();
        Layers.Add(std::move(layer));
        return raw;
    }
    // A page of 1001 x 1001 units fitted into 100 x 100 pixels: ten units a pixel.
    void SmallPage() {
        Area(100, 100);
        View.PHYSICALWIDTH = 1001;
        View.PHYSICALHEIGHT = 1001;
        View.Fit();
        View.Layers = &Layers;
    }
    QRgb Pixel(int x, int y) { return View.Bitmap()->ToQImage().pixel(x, y); }
    // The bounding box of the pixels of ARect that differ from AColor.
    TRect Ink(const TRect& ARect, QRgb AColor) {
        const QImage image = View.Bitmap()->ToQImage();
        TRect ink(ARect.Right, ARect.Bottom, ARect.Left, ARect.Top);
        for (int y = ARect.Top; y < ARect.Bottom; ++y) {
            for (int x = ARect.Left; x < ARect.Right; ++x) {
                if ((image.pixel(x, y) & 0xFFFFFF) != (AColor & 0xFFFFFF)) {
                    ink = TRect(std::min(ink.Left, x), std::min(ink.Top, y), std::max(ink.Right, x + 1),
                                std::max(ink.Bottom, y + 1));
                }
            }
        }
        return ink;
    }

    QWidget Form;
    QLabel* Label = new QLabel(&Form);
    TLLayerList Layers;
    TLayoutView View;
};

std::unique_ptr<TMemoryStream> Png(int AWidth, int AHeight, TColor AColor) {
    TIEBitmap bitmap(AWidth, AHeight, ie24RGB);
    bitmap.Fill(AColor);
    bitmap.FillRect(0, 0, AWidth / 2 - 1, AHeight / 2 - 1, RGBToColor(20, 20, 20));
    auto stream = std::make_unique<TMemoryStream>();
    TImageEnIO io(&bitmap);
    io.SaveToStream(*stream, ioPNG);
    stream->SetPosition(0);
    return stream;
}

TEST_F(LayoutViewTest, FitCentresThePageInTheArea) {
    Area(420, 400);
    View.Fit();
    EXPECT_EQ(View.Bitmap()->Width(), 420);
    EXPECT_EQ(View.Bitmap()->Height(), 270);
    EXPECT_FLOAT_EQ(View.ScalingFactorX(), float(420.0 / 4199));
    EXPECT_FLOAT_EQ(View.ScalingFactorY(), float(270.0 / 2699));
    EXPECT_EQ(View.ExtentX(), 4200);
    EXPECT_EQ(View.ExtentY(), 2700);
    EXPECT_EQ(Label->geometry(), QRect(10, 20 + (400 - 270) / 2, 420, 270));
    // A tall page in a wide area is limited by the height.
    View.PHYSICALWIDTH = 1000;
    View.PHYSICALHEIGHT = 2000;
    Area(420, 400);
    View.Fit();
    EXPECT_EQ(View.Bitmap()->Width(), 200);
    EXPECT_EQ(View.Bitmap()->Height(), 400);
}

TEST_F(LayoutViewTest, ZoomLimitsTheBitmapToTheArea) {
    Area(300, 300);
    View.SetZoom(10);
    EXPECT_EQ(View.Bitmap()->Width(), 300);
    EXPECT_EQ(View.Bitmap()->Height(), 270);
    EXPECT_EQ(View.ExtentX(), 3000);
    EXPECT_EQ(View.ExtentY(), 2700);
    EXPECT_FLOAT_EQ(View.Zoom(), 10);
    EXPECT_EQ(Label->geometry(), QRect(10, 20 + 15, 300, 270));
    // Zoom 0 or below is ignored; before it the preview had a picture, after it still has.
    View.SetZoom(0);
    View.SetZoom(-5);
    EXPECT_FLOAT_EQ(View.Zoom(), 10);
    EXPECT_EQ(View.Bitmap()->Width(), 300);
}

TEST_F(LayoutViewTest, MapsBetweenBitmapAndTemplate) {
    Area(420, 400);
    View.Fit();
    for (const TPoint p : {TPoint(0, 0), TPoint(17, 33), TPoint(419, 269), TPoint(-5, 300)}) {
        const TPoint back = View.ClientToScreen(View.ScreenToClient(p));
        EXPECT_NEAR(back.X, p.X, 1);
        EXPECT_NEAR(back.Y, p.Y, 1);
    }
    // Template (2100, 1350) lies at Round(2100 x 420 / 4199) = 210, Round(1350 x 270 / 2699) = 135.
    EXPECT_EQ(View.ClientToScreen(TPoint(2100, 1350)), TPoint(210, 135));
    EXPECT_EQ(View.Render().Transform(TPoint(2100, 1350)), TPoint(210, 135));

    // After scrolling by 37 pixels the template point that was at x = 37 is at x = 0.
    const TPoint before = View.ScreenToClient(TPoint(37, 10));
    View.ScrollBy(37, 0);
    EXPECT_NEAR(View.ClientToScreen(before).X, 0, 1);
    EXPECT_NEAR(View.Render().Transform(before).X, 0, 1);
    EXPECT_NEAR(View.ClientToScreen(before).Y, 10, 1);

    // An offset moves the transform by Round(-offset x scale) pixels.
    Area(300, 300);
    View.SetZoom(10);
    View.SetOffsetX(100);
    View.SetOffsetY(-30);
    EXPECT_EQ(View.Render().Transform(TPoint(600, 0)), TPoint(50, 3));
    EXPECT_EQ(View.ScreenToClient(TPoint(50, 3)), TPoint(600, 0));
}

TEST_F(LayoutViewTest, NoScaleNoDivisionByZero) {
    // Before any zoom or fit, and for a page one unit wide.
    EXPECT_EQ(View.ScreenToClient(TPoint(5, 5)), TPoint(0, 0));
    View.PHYSICALWIDTH = 1;
    View.PHYSICALHEIGHT = 1;
    Area(100, 100);
    View.Fit();
    EXPECT_EQ(View.Bitmap()->Width(), 100);
    EXPECT_FLOAT_EQ(View.ScalingFactorX(), 100);
}

TEST(LayoutSampleCaption, PlaceholdersBecomeSamples) {
    EXPECT_EQ(LayoutSampleCaption(QStringLiteral("%ENVELOPENUMBER%")), QStringLiteral("B1234567890C"));
    EXPECT_EQ(LayoutSampleCaption(QStringLiteral("%envelopeNumber%")), QStringLiteral("B1234567890C"));
    EXPECT_EQ(LayoutSampleCaption(QStringLiteral("%localproductcode%")),
              QString::fromLatin1(kSampleLocalProductCode));
    EXPECT_EQ(LayoutSampleCaption(QStringLiteral("A12B")), QStringLiteral("A12B"));
}

TEST_F(LayoutViewTest, EmptyTemplateIsTheViewColourWithAnOutline) {
    Area(200, 200);
    View.SetAlphaColor(0xFF336699);
    View.PHYSICALWIDTH = 2000;
    View.PHYSICALHEIGHT = 1000;
    View.Fit();
    int painted = 0;
    View.OnPaint = [&](TLayoutView* ASender) {
        EXPECT_EQ(ASender, &View);
        EXPECT_EQ(ASender->Picture().pixel(0, 0), qRgb(0x33, 0x66, 0x99))
            << "the outline comes after OnPaint";
        ++painted;
    };
    View.Layers = &Layers;
    View.Invalidate();
    EXPECT_EQ(painted, 1);
    const QImage& picture = View.Picture();
    ASSERT_EQ(picture.size(), QSize(200, 100));
    EXPECT_EQ(picture.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(199, 99), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(100, 50), qRgb(0x33, 0x66, 0x99));
    EXPECT_EQ(picture.pixel(1, 1), qRgb(0x33, 0x66, 0x99));
    EXPECT_EQ(Label->pixmap().toImage().convertToFormat(QImage::Format_RGB32), picture);
}

TEST_F(LayoutViewTest, BoxesInAndOutOfDesignMode) {
    SmallPage();
    View.Render().StringResource = {QStringLiteral("Foto"), QStringLiteral("Texto")};
    Add<TLFrameBox>({0, 0, 500, 500});
    Add<TLRTFBox>({500, 500, 1000, 1000});
    Add<TLImageBox>({500, 0, 1000, 500});
    auto* pattern = Add<TLBrushBox>({0, 500, 500, 1000});
    pattern->SetAlphaColor(0xFF00FF00);

    View.Invalidate();
    // An empty photo box: light orange at 220 of 255 over white.
    const QRgb placeholder = Pixel(10, 10);
    EXPECT_NEAR(qRed(placeholder), 255, 1);
    EXPECT_NEAR(qGreen(placeholder), (0xD7 * 220 + 255 * 35) / 255, 2);
    EXPECT_NEAR(qBlue(placeholder), (0x9D * 220 + 255 * 35) / 255, 2);
    // An empty picture box: the light orange as it is.
    EXPECT_EQ(Pixel(60, 10), qRgb(0xFF, 0xD7, 0x9D));
    // Any other box: its colour.
    EXPECT_EQ(Pixel(10, 60), qRgb(0, 0xFF, 0));
    // An empty text box: the view colour inside an orange outline.
    EXPECT_EQ(Pixel(50, 50), qRgb(0xFE, 0x9A, 0x08));
    EXPECT_EQ(Pixel(99, 99), qRgb(0xFE, 0x9A, 0x08));
    EXPECT_EQ(Pixel(55, 55), qRgb(255, 255, 255));
    EXPECT_NE(Ink({0, 0, 50, 50}, placeholder), TRect(50, 50, 0, 0)) << "the photo caption is written";

    View.SetDesignMode(false);
    View.Invalidate();
    EXPECT_EQ(Pixel(10, 10), qRgb(255, 255, 255)) << "no photo boxes outside design mode";
    EXPECT_EQ(Pixel(50, 50), qRgb(255, 255, 255)) << "no empty text boxes outside design mode";
    EXPECT_EQ(Pixel(60, 10), qRgb(0xFF, 0xD7, 0x9D));
}

TEST_F(LayoutViewTest, PicturesStretchIntoTheirBox) {
    SmallPage();
    auto* image = Add<TLImageBox>({0, 0, 1000, 500});
    image->Image().LoadFromStream(*Png(8, 4, RGBToColor(200, 0, 0)), 0);
    View.Invalidate();
    // The dark upper-left quarter of the picture covers the upper-left quarter of the box.
    EXPECT_EQ(Pixel(10, 5), qRgb(20, 20, 20));
    EXPECT_EQ(Pixel(60, 5), qRgb(200, 0, 0));
    EXPECT_EQ(Pixel(10, 40), qRgb(200, 0, 0));
    EXPECT_EQ(Pixel(10, 60), qRgb(255, 255, 255));
}

// A text box turned by -90 degrees is laid out with width and height swapped, then turned: its line runs
// up the tall box.
TEST_F(LayoutViewTest, TurnedTextIsLaidOutSwapped) {
    Area(2100, 1350);
    View.SetZoom(50);
    View.Layers = &Layers;
    const QByteArray rtf("{\\rtf1\\ansi\\fs48 MMMMMMMM\\par}");
    auto* flat = Add<TLRTFBox>({100, 100, 1100, 300});
    flat->Data = rtf;
    flat->SetInvalidContent(false);
    auto* turned = Add<TLRTFBox>({1300, 100, 1500, 1100});
    turned->SetWidth(200);
    turned->SetHeight(1000);
    turned->SetRotation(-90);
    turned->Data = rtf;
    turned->SetInvalidContent(false);
    View.SetDesignMode(false);
    View.Invalidate();
    const TRect flatInk = Ink({50, 50, 550, 150}, qRgb(255, 255, 255));
    const TRect turnedInk = Ink({650, 50, 750, 550}, qRgb(255, 255, 255));
    EXPECT_GT(flatInk.Width(), 3 * flatInk.Height());
    EXPECT_GT(turnedInk.Height(), 3 * turnedInk.Width());
    // Outside design mode a text box whose content is marked invalid is not drawn.
    turned->SetInvalidContent(true);
    View.Invalidate();
    EXPECT_TRUE(Ink({650, 50, 750, 550}, qRgb(255, 255, 255)).IsEmpty());
}

TEST_F(LayoutViewTest, BarcodesShowTheirSampleValue) {
    Area(2100, 1350);
    View.SetZoom(50);
    View.Layers = &Layers;
    auto* envelope = Add<TLBarCodeBox>({100, 100, 900, 400});
    envelope->Value = QStringLiteral("%ENVELOPENUMBER%");
    envelope->LineWidth = 4;
    auto* empty = Add<TLBarCodeBox>({100, 600, 900, 900});
    empty->Value.clear();
    QStringList translated;
    View.Render().SetTranslateCaption([&](const QString& AValue) {
        translated << AValue;
        return LayoutSampleCaption(AValue);
    });
    View.Invalidate();
    EXPECT_EQ(translated, QStringList({QStringLiteral("%ENVELOPENUMBER%"), QString()}));
    // Bars: dark and light columns alternate along the middle of the box.
    int changes = 0;
    for (int x = 51; x < 450; ++x) {
        changes += (qGray(Pixel(x, 100)) < 128) != (qGray(Pixel(x - 1, 100)) < 128);
    }
    EXPECT_GT(changes, 30);
    EXPECT_TRUE(Ink({50, 300, 450, 450}, qRgb(255, 255, 255)).IsEmpty())
        << "a barcode without text draws nothing";
}

TEST_F(LayoutViewTest, GoldenDesignModeTemplate) {
    Area(420, 400);
    View.Fit();
    View.SetDesignMode(true);
    View.SetAlphaColor(0xFFF4F4F0);
    View.Layers = &Layers;
    View.Render().StringResource = {QStringLiteral("Foto"), QStringLiteral("Texto")};
    auto* background = Add<TLImageBox>({0, 0, 4200, 2700});
    background->Image().LoadFromStream(*Png(16, 10, RGBToColor(170, 200, 230)), 0);
    background->SetTransparency(90);
    Add<TLFrameBox>({200, 200, 1900, 1400});
    auto* photo = Add<TLFrameBox>({2100, 200, 4000, 1400});
    photo->Frame().LoadFromStream(*Png(60, 40, RGBToColor(60, 140, 70)), 0);
    photo->Border = 40;
    photo->SetAlphaColor(0xFFFFFFFF);
    Add<TLRTFBox>({200, 1600, 1900, 2500});
    auto* text = Add<TLRTFBox>({2100, 1600, 2900, 2500});
    text->Data = QByteArray("{\\rtf1\\ansi\\fs96 Hola\\par}");
    text->SetRotation(15);
    auto* barcode = Add<TLBarCodeBox>({3000, 1600, 4000, 2000});
    barcode->Value = QStringLiteral("%ENVELOPENUMBER%");
    barcode->LineWidth = 5;
    auto* pattern = Add<TLBrushBox>({3000, 2100, 4000, 2500});
    pattern->SetAlphaColor(0xFFC04080);
    View.Invalidate();
    viewtest::ExpectGoldenPicture(View.Picture(), QStringLiteral("layout-design"));
}

}  // namespace
}  // namespace brv
