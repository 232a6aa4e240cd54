// The product options applied to the open project: the paper sizes and canvas frames the chain sells
// together, the custom paper size, the canvas product's rules between its frames and options, the entries
// of the print-size menu, and the zoom bar's scale.
// labels: options
#include "CommandsFixture.h"

#include "catalog/Products.CanvasFrames.h"
#include "catalog/Products.LocalProductCodes.h"
#include "catalog/Products.PaperSizes.h"
#include "mainwindow/main.Options.h"
#include "mainwindow/main.Skin.h"
#include "rtl/Exceptions.h"

namespace brv {
namespace {

using test::TCommandsTest;

class OptionsTest : public TCommandsTest {
protected:
    OptionsTest() {
        Sql(QStringLiteral(
            "INSERT OR REPLACE INTO Products (ID, Name, HORZSIZE, VERTSIZE, PixelsPerInch, NumberOfPagesMin,"
            " NumberOfPagesMax, NumberOfPagesMul, Flags) VALUES (700, 'Lienzo', 0, 0, 254, 1, 1, 0, 0),"
            " (497, 'Lienzo con marco', 0, 0, 254, 1, 1, 0, 0), (701, 'Copias', 0, 0, 254, 1, 100, 1, 64)"));
        Sql(QStringLiteral(
            "INSERT OR REPLACE INTO PaperSizes (ID, Name, HORZSIZE, VERTSIZE, Width, Height, PixelsPerInch,"
            " ImageFillFlag, SequenceNumber, Flags) VALUES"
            " (190, '30x20', 300, 200, 3000, 2000, 254, 1, 1, 0),"
            " (195, '40x30', 400, 300, 4000, 3000, 254, 1, 2, 0),"
            " (196, 'A medida', 0, 0, 0, 0, 254, 1, 3, 2),"
            " (197, '%1 x %2', 152, 102, 1795, 1205, 300, 1, 4, 0),"
            " (198, '13x18', 180, 130, 2126, 1535, 300, 1, 5, 0)"));
        Sql(
            QStringLiteral("INSERT OR REPLACE INTO CanvasFrames (ID, Name) VALUES (5, 'Fino'), (6, 'Ancho'),"
                           " (20, 'Completo')"));
        Sql(
            QStringLiteral("INSERT OR REPLACE INTO ProductOptions (ID, Name) VALUES (1, 'Sin opción'),"
                           " (2, 'Marco completo')"));
        // Product 700 sells 30x20 with frames 5 and 20, 40x30 only with frame 20, and the custom size with 5.
        // Product 497 sells 30x20 with frames 5 and 20. The prints product has four sizes, in this order.
        Sql(
            QStringLiteral("INSERT INTO LocalProductCodes (ID, Product, PaperSize, CanvasFrame, Flags) VALUES"
                           " (7000, 700, 190, 5, 1), (7001, 700, 190, 20, 1), (7002, 700, 195, 20, 1), "
                           "(7003, 700, 196, 5, 1),"
                           " (4970, 497, 190, 5, 1), (4971, 497, 190, 20, 1),"
                           " (7010, 701, 198, 0, 1), (7011, 701, 197, 0, 1), (7012, 701, 195, 0, 0), (7013, "
                           "701, 190, 0, 1)"));
    }
    void OpenCanvas(int AProduct, int APaperSize, int AFrame, int AOption = 0) {
        Open(AProduct, {0}, [&](TCustomAlbumStorage& AStore) {
            AStore.Album()->SetPaperSize(APaperSize);
            AStore.Album()->SetCanvasFrameID(AFrame);
            AStore.Album()->SetOptionA(AOption);
        });
        Options.SetPaperSize(Find<TProductPaperSize>(APaperSize));
    }
    static QString Refusal(const std::function<void()>& AApply) {
        try {
            AApply();
        } catch (const Exception& E) {
            return E.Message();
        }
        return QString();
    }

    TProductOptions Options{Model};
};

TEST_F(OptionsTest, APaperSizeSoldOnlyWithAnotherFrameIsRefusedAndNothingChanges) {
    OpenCanvas(700, 190, 5);
    const bool undo = Model.CanUndo();
    EXPECT_EQ(Refusal([&] { Options.ApplyPaperSize(Find<TProductPaperSize>(195)); }),
              QString::fromUtf8(kPaperSizeRefused));
    EXPECT_EQ(Model.Album()->PaperSize(), 190);
    EXPECT_EQ(Options.PaperSize(), Find<TProductPaperSize>(190));
    EXPECT_EQ(Model.CanUndo(), undo) << "no undo point";

    // With the frame that allows it the size is applied as one undo point.
    OpenCanvas(700, 190, 20);
    int applied = 0;
    Options.OnApplied = [&](int, bool) { ++applied; };
    Options.ApplyPaperSize(Find<TProductPaperSize>(195));
    EXPECT_EQ(Model.Album()->PaperSize(), 195);
    EXPECT_EQ(Options.PaperSize(), Find<TProductPaperSize>(195));
    EXPECT_EQ(applied, 1);
    EXPECT_TRUE(Model.CanUndo());
}

TEST_F(OptionsTest, TheCustomPaperSize) {
    OpenCanvas(700, 190, 5);
    // Cancel: nothing changes.
    Options.AskCustomPaperSize = [](int&, int&) { return false; };
    Options.ApplyPaperSize(Find<TProductPaperSize>(196));
    EXPECT_EQ(Model.Album()->PaperSize(), 190);
    // A size that a listed paper of fill flag 1 has: that paper is used and becomes the window's.
    Options.AskCustomPaperSize = [](int& AWidth, int& AHeight) {
        AWidth = 300;
        AHeight = 200;
        return true;
    };
    Options.ApplyPaperSize(Find<TProductPaperSize>(196));
    EXPECT_EQ(Options.PaperSize(), Find<TProductPaperSize>(190));
    EXPECT_EQ(Model.Album()->PaperSize(), 190);
    // Any other size: a paper of its own, with the custom entry as the window's choice.
    Options.AskCustomPaperSize = [](int& AWidth, int& AHeight) {
        AWidth = 250;
        AHeight = 180;
        return true;
    };
    Options.ApplyPaperSize(Find<TProductPaperSize>(196));
    EXPECT_EQ(Options.PaperSize(), Find<TProductPaperSize>(196));
    EXPECT_EQ(Model.Album()->HORZSIZE(), 250);
    EXPECT_EQ(Model.Album()->VERTSIZE(), 180);
}

TEST_F(OptionsTest, TheCanvasProductsFramesAndOptionsFollowEachOther) {
    // Frame 5 with option 2 (full frame): the option falls back to 1.
    OpenCanvas(497, 190, 20, 2);
    Options.ApplyCanvasFrame(Find<TProductCanvasFrame>(5));
    EXPECT_EQ(Model.Album()->CanvasFrameID(), 5);
    EXPECT_EQ(Model.Album()->OptionA(), 1);
    // Option 2 with frame 5: the frame becomes 20 first.
    Options.ApplyOption(Find<TProductOption>(2));
    EXPECT_EQ(Model.Album()->OptionA(), 2);
    EXPECT_EQ(Model.Album()->CanvasFrameID(), 20);
    // A frame no code sells with the size is refused before anything changes, the option included.
    EXPECT_EQ(Refusal([&] { Options.ApplyCanvasFrame(Find<TProductCanvasFrame>(6)); }),
              QString::fromUtf8(kCanvasFrameRefused));
    EXPECT_EQ(Model.Album()->CanvasFrameID(), 20);
    EXPECT_EQ(Model.Album()->OptionA(), 2);
    // A frame whose picture cannot be installed is left alone without a word.
    Options.InstallCanvasFrame = [](TProductCanvasFrame&) { return false; };
    EXPECT_NO_THROW(Options.ApplyCanvasFrame(Find<TProductCanvasFrame>(5)));
    EXPECT_EQ(Model.Album()->CanvasFrameID(), 20);
}

TEST_F(OptionsTest, ThePrintSizeMenuOffersSizesOfUsableCodesInTheProductsOrder) {
    Open(701, {0});
    // The code of 30x20 is enabled but no longer sold.
    for (TLocalProductCode* code : Find<TProduct>(701)->LocalProductCodes()) {
        if (code->PaperSizeID() == 190) {
            code->SetActive(false);
        }
    }
    const std::vector<TPrintSizeEntry> entries = PrintSizeEntries(*Find<TProduct>(701), Sheet(0));
    std::vector<int> ids;
    for (const TPrintSizeEntry& entry : entries) {
        ids.push_back(entry.PaperSize->ID());
    }
    // 40x30's code is disabled; the order is the sizes' own (197 before 198), not the codes'.
    EXPECT_EQ(ids, (std::vector<int>{197, 198}));
    // 1795 x 1205 pixels at 300 per inch: 1020 and 1520 tenths of a millimetre, shown in centimetres.
    EXPECT_EQ(entries.front().Caption, QStringLiteral("10,2 x 15,2"));
}

TEST(ZoomTrackBar, ItsScaleIsTheSquareRootOfTheZoom) {
    struct {
        int Position;
        double Zoom;
    } cases[] = {{25, 100}, {50, 400}, {100, 1600}, {2, 0.64}, {0, 0}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(ZoomOfTrackBarPosition(c.Position), c.Zoom) << c.Position;
    }
    EXPECT_EQ(ZoomTrackBarPosition(100), 25);
    EXPECT_EQ(ZoomTrackBarPosition(1600), 100);
    // The window's setter keeps the zoom within 1 and 1600 percent.
    EXPECT_EQ(ClampZoom(ZoomOfTrackBarPosition(2)), 1);
    EXPECT_EQ(NextZoomStep(100, true), 200);
    EXPECT_EQ(NextZoomStep(1200, true), 1600);
    EXPECT_EQ(NextZoomStep(1600, true), 0);
}

}  // namespace
}  // namespace brv
