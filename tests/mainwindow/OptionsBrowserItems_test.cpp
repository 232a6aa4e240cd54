// labels: options
// Clip-art and maps chosen in the product options browser: a clip-art becomes an image layer in the middle
// of the canvas's media box, a map is dropped there as a photo; each is one undo point.
#include "LayerFixture.h"
#include "album/Album.Layers.ImageBox.h"
#include "catalog/Entities.h"
#include "catalog/EntityFixture.h"
#include "mainwindow/main.Canvas.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>

namespace brv {
namespace {

class OptionsBrowserItemsTest : public TEntityTest {
protected:
    QTemporaryDir Dir;
    std::unique_ptr<TmainView> Window;

    void SetUp() override {
        // Two pictures of the catalogue: a clip-art and a map.
        Sql(
            QStringLiteral("INSERT INTO FileResources (ID, Name) VALUES (900, 'Adornos\\estrella.png'), "
                           "(901, 'Mapas\\plano.png')"));
        Sql(
            QStringLiteral("INSERT INTO ClipArts (ID, Name, FileResource, FileType, Width, Height) VALUES "
                           "(900, 'Estrella', 900, 2, 120, 80)"));
        Sql(
            QStringLiteral("INSERT INTO Maps (ID, Name, FileResource, FileType, Width, Height) VALUES "
                           "(900, 'Plano', 901, 2, 300, 200)"));
        WritePicture(Find<TFileResource>(900)->FileName(), 120, 80);
        WritePicture(Find<TFileResource>(901)->FileName(), 300, 200);
        Window = OpenTwoSheetWindow(Dir.path());
        // The first sheet's pages take the whole sheet: nothing dropped in its middle is moved into a page.
        Window->Model().Edit([&] {
            for (TPage* page : *Window->Model().Sheet()->Pages()) {
                page->SetBoundRect(TRect(0, 0, 2000, 1000));
            }
        });
        Window->show();
        Window->resize(1100, 760);
        Window->FitCanvas();
        QApplication::processEvents();
    }
    void TearDown() override { Window.reset(); }

    static void WritePicture(const QString& AFileName, int AWidth, int AHeight) {
        QDir().mkpath(QFileInfo(AFileName).path());
        QImage picture(AWidth, AHeight, QImage::Format_RGB32);
        picture.fill(qRgb(200, 40, 40));
        ASSERT_TRUE(picture.save(AFileName));
    }
    TLayerList& Layers() { return *Window->Model().Layers(); }
    // The middle of the media box the canvas shows: the whole 2000 x 1000 sheet.
    static TPoint Middle() { return {1000, 500}; }
};

TEST_F(OptionsBrowserItemsTest, AClipArtBecomesAnImageLayerInTheMiddleOfTheMediaBox) {
    ASSERT_EQ(Window->MediaBoxCentre(), Middle());
    Window->Stocker2ItemSelected(Find<TClipArt>(900), nullptr);
    ASSERT_EQ(Layers().Count(), 1);
    auto* image = dynamic_cast<TImageBox*>(Layers()[0]);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->BoundRect().CenterPoint(), Middle());
    Window->FindAction(QStringLiteral("ActionUndo"))->trigger();
    EXPECT_EQ(Layers().Count(), 0);
}

TEST_F(OptionsBrowserItemsTest, AMapIsDroppedAsAPhotoInTheMiddleOfTheMediaBox) {
    Window->Stocker2ItemSelected(Find<TMap>(900), nullptr);
    ASSERT_EQ(Layers().Count(), 1);
    auto* box = dynamic_cast<TFrameBox*>(Layers()[0]);
    ASSERT_NE(box, nullptr);
    EXPECT_NE(box->Frame(), nullptr);
    // The 300 x 200 map fitted into a 50 mm square (500 pixels at 254 ppi): 500 x 333, centred on the point
    // it was dropped at, a client point, so within a screen pixel's worth of sheet pixels of the middle.
    const TRect bounds = box->BoundRect();
    EXPECT_EQ(bounds.Width(), 500);
    EXPECT_NEAR(bounds.Height(), 333, 1);
    EXPECT_LE(std::abs(bounds.CenterPoint().X - Middle().X), 3);
    EXPECT_LE(std::abs(bounds.CenterPoint().Y - Middle().Y), 3);
    Window->FindAction(QStringLiteral("ActionUndo"))->trigger();
    EXPECT_EQ(Layers().Count(), 0);

    // Dropped on the photo box, the map fills it.
    const QString photo = Dir.filePath(QStringLiteral("foto.png"));
    WritePicture(photo, 400, 300);
    TFrameBox* target = Window->NewFrameBoxFromFile(Middle(), photo, 0);
    ASSERT_NE(target, nullptr);
    Window->Stocker2ItemSelected(Find<TMap>(900), nullptr);
    ASSERT_EQ(Layers().Count(), 1);
    EXPECT_EQ(QFileInfo(dynamic_cast<TFrameBox*>(Layers()[0])->Name()).fileName(),
              QStringLiteral("plano.png"));
}

}  // namespace
}  // namespace brv
