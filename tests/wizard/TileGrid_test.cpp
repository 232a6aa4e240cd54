// The tile grid, the tiles, the page dots and the item frame of the catalogue steps.
// labels: tilegrid
// test-main: gui
#include "WizardFixture.h"

#include "album/ThumbnailCreator.h"
#include "catalog/Products.PaperSizes.h"
#include "rtl/Format.h"
#include "wizard/frames/Assistant.Frames.Grid.h"
#include "wizard/frames/Assistant.Frames.Item.h"
#include "wizard/frames/Assistant.Frames.Layout.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QStyle>
#include <QTemporaryDir>
#include <QUrl>

namespace brv {
namespace {

class TileGridTest : public TWizardTest {};

TEST(TileGeometry, ColumnsDotsAndFitting) {
    // The room of a scroll bar is always kept: 580 + 10 = 590, 590 div 295 = 2.
    EXPECT_EQ(GridColumns(580 + 17, 17, 285), 2);
    EXPECT_EQ(GridColumns(579 + 17, 17, 285), 1);
    EXPECT_EQ(GridColumns(875 + 17, 17, 285), 3);
    // A frame narrower than one tile still has a column.
    EXPECT_EQ(GridColumns(100, 17, 285), 1);

    // The dot under a release: (x - 11) / 22, halves to even, kept within the dots.
    const struct {
        int X, Count, Dot;
    } dots[] = {{33, 3, 1}, {0, 3, 0}, {22, 3, 0}, {44, 3, 2}, {55, 3, 2}, {200, 3, 2}, {-50, 3, 0}};
    for (const auto& dot : dots) {
        EXPECT_EQ(NivoIndexAt(dot.X, dot.Count), dot.Dot) << "x " << dot.X;
    }

    // Fitting keeps the proportions: 781 x 345 into 1000 x 400 is 906 x 400, centred at the top.
    EXPECT_EQ(FitRect(TRect(0, 0, 781, 345), TRect(0, 0, 1000, 400), 2), TRect(47, 0, 953, 400));
    EXPECT_EQ(FitRect(TRect(0, 0, 781, 345), TRect(0, 0, 1000, 400), 9), TRect(94, 0, 1000, 400));
    EXPECT_EQ(FitRect(TRect(0, 0, 100, 50), TRect(10, 10, 110, 210), 5), TRect(10, 85, 110, 135));
}

TEST(TaggedText, TagsSwitchBoldAndBreakLines) {
    // a <B> b </B> <BR/> c <i>: the lower-case tag is drawn as text.
    const std::vector<TTaggedRun> runs = LayoutTaggedText(QStringLiteral("a<B>b</B><BR/>c<i>"));
    const std::vector<TTaggedRun> expected = {{QStringLiteral("a"), false, 0},
                                              {QStringLiteral("b"), true, 0},
                                              {QStringLiteral("c"), false, 1},
                                              {QStringLiteral("<i>"), false, 1}};
    ASSERT_EQ(runs.size(), expected.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].Text, expected[i].Text);
        EXPECT_EQ(runs[i].Bold, expected[i].Bold);
        EXPECT_EQ(runs[i].Line, expected[i].Line);
    }
    EXPECT_TRUE(LayoutTaggedText(QString()).empty());
    // An unclosed tag runs to the end.
    EXPECT_EQ(LayoutTaggedText(QStringLiteral("x<B")).back().Text, QStringLiteral("<B"));
}

TEST_F(TileGridTest, TilesShowWhatTheCatalogueSays) {
    // A canvas frame with a padding of 25 on a paper size of 300 x 200 states the outer size 30.5 x 20.5
    // with the Spanish decimal comma.
    Sql(QStringLiteral("UPDATE PaperSizes SET HORZSIZE=300, VERTSIZE=200 WHERE ID=14"));
    Sql(QStringLiteral("UPDATE CanvasFrames SET Padding=25 WHERE ID=3"));
    const TTileContent canvas =
        MakeTileContent(Find<TProductCanvasFrame>(3), Find<TProductPaperSize>(14), 285, 310);
    EXPECT_TRUE(canvas.Text.contains(QStringLiteral("30,5x20,5"))) << canvas.Text.toStdString();
    EXPECT_FALSE(MakeTileContent(Find<TProductCanvasFrame>(3), nullptr, 285, 310)
                     .Text.contains(QStringLiteral("Medida")));

    // A paper size without pictures: a picture-only tile with a drawn thumbnail of the tile's size; one with
    // a tile picture in the catalogue: a card with that picture.
    const TTileContent paper = MakeTileContent(Find<TProductPaperSize>(16), nullptr, 200, 218);
    EXPECT_EQ(paper.Style, 1);
    EXPECT_FALSE(paper.Picture.isNull());
    const TTileContent pictured = MakeTileContent(Find<TProductPaperSize>(14), nullptr, 200, 218);
    EXPECT_EQ(pictured.Style, 0);
    EXPECT_FALSE(pictured.Picture.isNull());

    // A product node: the product's title, properties and tile picture; the information button only with
    // flag $200.
    const TTileContent leaflet = MakeTileContent(Find<TNode>(2807), nullptr, 285, 310);
    EXPECT_EQ(leaflet.Title, QStringLiteral("Folleto plegado"));
    EXPECT_TRUE(leaflet.InfoButton);
    EXPECT_FALSE(leaflet.Picture.isNull());
    EXPECT_TRUE(leaflet.Text.contains(QStringLiteral("9,9 x 21 cm")));
    EXPECT_FALSE(MakeTileContent(Find<TNode>(2772), nullptr, 285, 310).InfoButton);
    // The node's own picture comes before its product's.
    EXPECT_FALSE(MakeTileContent(Find<TNode>(2747), nullptr, 285, 310).Picture.isNull());
    EXPECT_EQ(MakeTileContent(Find<TNode>(2747), nullptr, 285, 310).Title,
              QStringLiteral("Fotolibro acolchado"));
}

TEST_F(TileGridTest, ClicksSelectOneTileAndTheInformationButtonAsksForInformation) {
    TAssistantGridFrame grid;
    grid.resize(900, 700);
    std::vector<TCustomEntity*> changes;
    std::vector<TCustomEntity*> requests;
    grid.OnChange = [&](TCustomEntity* AItem) { changes.push_back(AItem); };
    grid.OnRequestInfo = [&](TCustomEntity* AItem) { requests.push_back(AItem); };
    TNode* menu = Find<TNode>(2806);
    grid.SetRoot(menu);
    ASSERT_EQ(grid.Items().size(), 2u);
    EXPECT_EQ(grid.Items()[0]->objectName(), QStringLiteral("Control1"));
    // Two columns of 285 in 900 pixels: side by side, 10 apart.
    EXPECT_EQ(grid.Items()[1]->geometry(), QRect(295, 0, 285, 310));
    grid.show();
    QApplication::processEvents();

    TControl1* tile = grid.Items()[1];
    ASSERT_NE(tile->Glyph(), nullptr);
    ASSERT_FALSE(tile->GlyphButton().isEmpty());
    tile->SetIsOverGlyphButton(true);
    tile->Click();
    EXPECT_TRUE(changes.empty());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], Find<TNode>(2808));
    tile->SetIsOverGlyphButton(false);
    grid.Items()[0]->Click();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], Find<TNode>(2807));
    EXPECT_TRUE(grid.Items()[0]->Selected());
    EXPECT_FALSE(grid.Items()[1]->Selected());

    // A tile repaints only when a flag really changes.
    const int painted = tile->PaintCount();
    tile->SetIsOver(false);
    EXPECT_EQ(tile->PaintCount(), painted);
    tile->SetIsOver(true);
    EXPECT_GT(tile->PaintCount(), painted);

    // Empty fills leave no tile: an empty list, or children that all fail the validation.
    grid.Populate({});
    EXPECT_TRUE(grid.Items().empty());
    grid.OnValidate = [](TCustomEntity*) { return false; };
    grid.SetRoot(menu);
    EXPECT_TRUE(grid.Items().empty());
}

TEST_F(TileGridTest, AFrameOfOneTileWidthStillShowsItsTiles) {
    TAssistantGridFrame grid;
    grid.resize(200, 400);
    grid.SetRoot(Find<TNode>(2806));
    ASSERT_EQ(grid.Items().size(), 2u);
    EXPECT_EQ(grid.Items()[1]->geometry().topLeft(), QPoint(0, 320));
}

TEST_F(TileGridTest, TheItemFrameCyclesItsPicturesAndLoadsOnlyWhatChanged) {
    // A node with three pictures of its own.
    Sql(QStringLiteral("INSERT INTO EntitiesImages (ID, Entity, FileResource, Flags, SequenceNumber) VALUES "
                       "(900, ?, 22100, 1, 1), (901, ?, 22101, 1, 2), (902, ?, 22102, 1, 3)"),
        {Packed(13, 2773), Packed(13, 2773), Packed(13, 2773)});
    TAssistantItemFrame frame;
    frame.resize(781, 630);
    frame.SetNode(Find<TNode>(2773));
    ASSERT_EQ(frame.Model().Images().size(), 3u);
    EXPECT_TRUE(frame.NivoControl()->isVisibleTo(&frame));
    EXPECT_EQ(frame.NivoControl()->width(), 60);
    std::vector<int> shown;
    for (int i = 0; i < 3; ++i) {
        frame.ImageClick();
        shown.push_back(frame.Model().Index());
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(frame.NivoControl()->SelectedItem(), 0);

    // The dots choose a picture; a release beyond them chooses the last.
    frame.NivoControl()->ReleaseAt(33);
    EXPECT_EQ(frame.Model().Index(), 1);
    frame.NivoControl()->ReleaseAt(500);
    EXPECT_EQ(frame.Model().Index(), 2);

    // The node already shown is not loaded again.
    const int loads = frame.LoadCount();
    frame.SetNode(Find<TNode>(2773));
    EXPECT_EQ(frame.LoadCount(), loads);

    // The description of a group comes from its "text" attribute.
    frame.SetNode(Find<TNode>(2743));
    EXPECT_TRUE(frame.DescriptionText()->HTMLText().contains(QStringLiteral("cuadrados o apaisados")));
    // A cover node's description is the cover's.
    frame.SetNode(Find<TNode>(3753));
    EXPECT_EQ(frame.Model().Description(), Find<TProductCover>(1)->Description());
    EXPECT_EQ(frame.Model().Images().size(), 1u);
}

TEST_F(TileGridTest, APictureOf567By372GetsAWhiteStripOnItsLeftEdge) {
    QTemporaryDir folder;
    for (int width : {567, 568}) {
        QImage picture(width, 372, QImage::Format_RGB32);
        picture.fill(QColor(200, 0, 0));
        const QString file = folder.filePath(QStringLiteral("p%1.png").arg(width));
        ASSERT_TRUE(picture.save(file));
        const QImage loaded = LoadFittedPicture(file, width, 372);
        ASSERT_EQ(loaded.size(), QSize(width, 372));
        const bool strip = width == 567;
        for (int x : {0, 3}) {
            EXPECT_EQ(QColor(loaded.pixel(x, 100)) == QColor(Qt::white), strip) << width << " at " << x;
        }
        EXPECT_EQ(QColor(loaded.pixel(4, 100)), QColor(200, 0, 0));
    }
    // The picture control puts a picture centred and fitted.
    EXPECT_EQ(PictureRect(TRect(0, 0, 400, 300), QSize(200, 200)), TRect(50, 0, 350, 300));
    EXPECT_EQ(PictureRect(TRect(10, 10, 110, 60), QSize(0, 0)), TRect(10, 10, 110, 60));
}

TEST_F(TileGridTest, APaperSizeWithoutPicturesShowsItsCaptionInsideItsTile) {
    // The demo's "Lienzo %2 x %1 cm" of 70 x 50 cm (70 wide, 50 high): the picture is that of the name with
    // its sizes written in, as the lists show it.
    TProductPaperSize* canvas = Find<TProductPaperSize>(15);
    ASSERT_EQ(canvas->HORZSIZE(), 700);
    ASSERT_EQ(canvas->VERTSIZE(), 500);
    TProductPaperSize written;
    written.SetName(QStringLiteral("Lienzo ") + Format(QStringLiteral("%.1n"), {70.0}) +
                    QStringLiteral(" x ") + Format(QStringLiteral("%.1n"), {50.0}) + QStringLiteral(" cm"));
    written.SetHORZSIZE(700);
    written.SetVERTSIZE(500);
    const std::unique_ptr<TIEBitmap> picture = CreateThumbnail(canvas, 200, 218);
    const std::unique_ptr<TIEBitmap> expected = CreateThumbnail(&written, 200, 218);
    ASSERT_TRUE(picture && expected);
    EXPECT_EQ(picture->ToQImage(), expected->ToQImage());
    // At a character height of 15/128 of 218 the line would be wider than the tile: its font shrinks and the
    // outer twentieth of either side stays grey.
    const QImage shot = picture->ToQImage();
    int lit = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixelColor(x, y) != QColor(154, 154, 154)) {
                EXPECT_TRUE(x >= 10 && x < 190) << x << "," << y;
                ++lit;
            }
        }
    }
    EXPECT_GT(lit, 0);
}

TEST(ItemFrameText, CatalogueHTMLReadsNoPictureItNames) {
    // A red picture named by a local path, a file address and a relative one: none of it is drawn. The same
    // picture written inline is drawn.
    QTemporaryDir folder;
    QImage red(60, 60, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString file = folder.filePath(QStringLiteral("red.png"));
    ASSERT_TRUE(red.save(file));
    QFile png(file);
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    const QString inlined =
        QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.readAll().toBase64());
    const struct {
        QString Source;
        int Reds;
    } cases[] = {{file, 0},
                 {QUrl::fromLocalFile(file).toString(), 0},
                 {QStringLiteral("red.png"), 0},
                 {inlined, 60 * 60}};
    const QString current = QDir::currentPath();
    QDir::setCurrent(folder.path());
    for (const auto& item : cases) {
        SCOPED_TRACE(item.Source.left(60).toStdString());
        THTMLStaticText text;
        text.resize(200, 100);
        text.SetHTMLText(
            QStringLiteral("<p>Texto <img src=\"%1\" width=\"60\" height=\"60\"></p>").arg(item.Source));
        const QImage shot = text.grab().toImage();
        int reds = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                reds += shot.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
            }
        }
        EXPECT_EQ(reds, item.Reds);
    }
    QDir::setCurrent(current);
}

TEST(ItemFrameLayout, SmallFramesScaleTheWholeDesign) {
    // At the design size and larger, the picture keeps its proportions at the top centre.
    const TReferenceLayout large = ItemFrameLayout(1000, 700);
    EXPECT_TRUE(large.Large);
    EXPECT_EQ(large.Picture, FitRect(TRect(0, 0, 781, 345), TRect(0, 0, 1000, 415), 2));
    EXPECT_EQ(large.Description.Top, large.Picture.Bottom + 7);
    EXPECT_EQ(large.Description.Height(), 278);
    // Half the design: everything halved, the font truncated.
    const TReferenceLayout small = ItemFrameLayout(390, 315);
    EXPECT_FALSE(small.Large);
    EXPECT_EQ(small.Picture, TRect(0, 0, 390, 172));
    EXPECT_EQ(small.Description, TRect(0, 176, 390, 315));
    EXPECT_EQ(small.FontHeight, -7);
}

}  // namespace
}  // namespace brv
