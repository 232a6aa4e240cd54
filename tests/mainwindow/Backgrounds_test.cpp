// The backgrounds of the main window's sheets and the photo-box commands: the dialog's choice on one sheet
// or all of them, colour, pattern and photo backgrounds, a picture that does not decode, the poster that
// turns to its photo, growing a box, and writing a box's photo into the temporary folder.
// labels: backgrounds
#include "CommandsFixture.h"

#include "album/Album.Layers.BarcodeBox.h"
#include "album/Album.Layers.BrushBox.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.Gradient.h"
#include "album/Album.Layers.RTFBox.h"
#include "mainwindow/main.Backgrounds.h"

#include <QFileInfo>

namespace brv {
namespace {

using test::TCommandsTest;

// Runs TBackgroundCommands against the fixture's model and reads the effect back from sheets,
// layers and the counting canvas. The constructor adds the product and cover rows that Open needs
// and replaces the message box with a list, so a failure can be counted. A test calls Open first,
// prepares layers directly, and commits them with SaveChanges or Edit where a later undo must take
// back the command alone. The tile size, box growth and export name rules are free functions,
// checked on tables of values.
class BackgroundsTest : public TCommandsTest {
protected:
    BackgroundsTest() {
        // A book product with a cover: the cover is the first sheet.
        Sql(QStringLiteral(
            "INSERT INTO Products (ID, Name, HORZSIZE, VERTSIZE, PixelsPerInch, NumberOfPagesMin,"
            " NumberOfPagesMax, NumberOfPagesMul, Flags) VALUES"
            " (600, 'Libro', 0, 0, 254, 1, 40, 1, 0), (601, 'Póster', 0, 0, 254, 1, 1, 0, 0)"));
        Sql(QStringLiteral("INSERT INTO Covers (ID, Name, Flags, NumberOfPages) VALUES (91, 'Tapa', 2, 2)"));
        Commands.ShowMessage = [this](const QString& AText) { Messages << AText; };
        Commands.TemporaryFolder = F.UserFile(QStringLiteral("tmp"));
    }
    // Hands back the pointer it was given, so callers can cast it to the type they created. The
    // default flags suit ordinary layers; a layer meant as the sheet's background passes
    // lyBackground itself.
    TLayer* AddLayer(TSheet& ASheet, TLayer* ALayer, const TRect& ABounds, TLayerFlags AFlags = 60) {
        ALayer->SetBoundRect(ABounds);
        ALayer->SetFlags(AFlags);
        ASheet.Layers()->Add(ALayer);
        return ALayer;
    }
    // The object is created on the model's current project, so Open must have run first.
    template <class T>
    T* New() {
        return TAlbumObject::Create<T>(Model.Project());
    }

    // Model belongs to the base fixture, so it is built before this member and still exists when
    // this member is destroyed.
    TBackgroundCommands Commands{Model};
    QStringList Messages;
};

TEST_F(BackgroundsTest, TheChoiceForAllSheetsSkipsTheCoverAndLockedBackgroundsAsOneUndoPoint) {
    // Five sheets, of which only the first has flag 1. With cover 91 set on the album, that sheet
    // is the one the command must pass over.
    Open(600, {1, 0, 0, 0, 0}, [](TCustomAlbumStorage& AStore) { AStore.Album()->SetCoverID(91); });
    // Sheet 3's background is a locked gradient.
    Model.SetSheet(Sheet(3));
    auto* locked = static_cast<TGradientBox*>(AddLayer(*Sheet(3), New<TGradientBox>(), TRect(0, 0, 1000, 800),
                                                       lySelectable | lyVisible | lyBackground | lyLocked));
    // Commits the locked gradient now, so the single undo at the end covers only what ApplyChoice
    // did.
    Model.SaveChanges();
    // A sheet in the middle is made current, so returning to it differs from merely stopping at
    // the first or last sheet visited.
    Model.SetSheet(Sheet(1));
    TBackgroundChoice choice;
    choice.Kind = 3;
    // Each stop is a position and a colour with alpha first. The checks below read the second stop
    // by its index, 1, not by its position, 100.
    choice.Gradient = {{0, 0xFFFF0000}, {100, 0xFF0000FF}};
    choice.GradientDirection = 1;
    Commands.ApplyChoice(choice, true);

    EXPECT_EQ(Sheet(0)->GetBackground(), nullptr) << "the cover keeps its own";
    for (int i : {1, 2, 4}) {
        auto* gradient = dynamic_cast<TGradientBox*>(Sheet(i)->GetBackground());
        ASSERT_NE(gradient, nullptr) << i;
        EXPECT_EQ(gradient->Name(), QStringLiteral("Background"));
        EXPECT_EQ(gradient->Direction(), 1);
        EXPECT_EQ(gradient->Colors().Count(), 2);
        EXPECT_EQ(gradient->Colors().GetAlphaColor(1), 0xFF0000FFu);
        EXPECT_EQ(Sheet(i)->Layers()->IndexOf(gradient), 0);
    }
    EXPECT_EQ(Sheet(3)->GetBackground(), locked);
    // The test gave this gradient no colours, so white is what a new one starts with; the red of
    // the choice would show here if the lock were ignored.
    EXPECT_EQ(locked->Colors().GetAlphaColor(0), 0xFFFFFFFFu) << "the locked gradient is untouched";
    EXPECT_EQ(Model.Sheet(), Sheet(1)) << "the sheet the user was on";

    // One undo takes every sheet's new background away.
    Model.UndoRedo(false);
    for (int i : {1, 2, 4}) {
        EXPECT_EQ(Model.Sheets()->Get(i)->GetBackground(), nullptr) << i;
    }
}

TEST_F(BackgroundsTest, AColourBackgroundRecoloursLayersOfTheOldColourButNotBarcodes) {
    Open(600, {0});
    TSheet* sheet = Sheet(0);
    // The old sheet colour decides which layers follow. The text box has the same white and
    // becomes 0xFF102030, the green box differs and stays, and the barcode stays although it
    // matches.
    sheet->SetAlphaColor(0xFFFFFFFF);
    TLayer* text = AddLayer(*sheet, New<TRTFBox>(), TRect(10, 10, 200, 100));
    text->SetAlphaColor(0xFFFFFFFF);
    TLayer* other = AddLayer(*sheet, New<TRTFBox>(), TRect(10, 200, 200, 300));
    other->SetAlphaColor(0xFF00FF00);
    auto* barcode = static_cast<TBarCodeBox*>(AddLayer(*sheet, New<TBarCodeBox>(), TRect(300, 10, 600, 100)));
    barcode->SetAlphaColor(0xFFFFFFFF);
    // Gives the command a background to remove; without it the null check on GetBackground would
    // pass even if nothing were done.
    AddLayer(*sheet, New<TBrushBox>(), TRect(0, 0, 1000, 800), lySelectable | lyVisible | lyBackground);
    Model.SaveChanges();
    // Starts at 0, so the final comparison also proves that the callback was called.
    TAlphaColor canvasColour = 0;
    Commands.OnCanvasColor = [&](TAlphaColor AColor) { canvasColour = AColor; };

    Commands.SetColorBackground(0xFF102030);
    EXPECT_EQ(sheet->AlphaColor(), 0xFF102030u);
    EXPECT_EQ(sheet->GetBackground(), nullptr);
    EXPECT_EQ(text->AlphaColor(), 0xFF102030u);
    EXPECT_EQ(other->AlphaColor(), 0xFF00FF00u);
    EXPECT_EQ(barcode->AlphaColor(), 0xFFFFFFFFu) << "a barcode keeps its colours";
    EXPECT_EQ(canvasColour, 0xFF102030u);
}

TEST_F(BackgroundsTest, TheSheetsOwnColourStillRemovesTheBackgroundAndCommitsAndRepaints) {
    Open(600, {0});
    TSheet* sheet = Sheet(0);
    // Edit makes adding the pattern a step of its own, so undoing the command returns to a sheet
    // that still has the pattern.
    Model.Edit([&] {
        AddLayer(*sheet, New<TBrushBox>(), TRect(0, 0, 1000, 800), lySelectable | lyVisible | lyBackground);
    });
    // Read after the set-up, so a repaint caused by adding the pattern cannot satisfy the check.
    const int repaints = Canvas.Repaints;
    // The colour does not change here, so a shortcut for an equal colour would wrongly skip the
    // removal, the commit and the repaint.
    Commands.SetColorBackground(sheet->AlphaColor());
    EXPECT_EQ(sheet->GetBackground(), nullptr);
    EXPECT_GT(Canvas.Repaints, repaints);
    // The removal is an undo point of its own: undo brings the pattern back.
    ASSERT_TRUE(Model.CanUndo());
    Model.UndoRedo(false);
    EXPECT_NE(Model.Sheets()->Get(0)->GetBackground(), nullptr);
}

TEST_F(BackgroundsTest, APatternTakesThePicturesPrintedSizeAtTheAlbumsResolution) {
    // Sizes scale by ppi / dpi, rounded; no resolution (0 or 1) counts as 72 dpi.
    struct {
        // Each axis uses its own resolution. 100 * 254 / 72 = 352.8 gives 353 and 50 * 254 / 72 =
        // 176.4 gives 176, while 300 pixels at 300 ppi stay 300 across at 300 dpi but become 600
        // down at 150 dpi.
        int W, H, DpiX, DpiY, Ppi, ExpectedW, ExpectedH;
    } cases[] = {{100, 100, 72, 72, 254, 353, 353},
                 {100, 50, 0, 1, 254, 353, 176},
                 {300, 300, 300, 150, 300, 300, 600},
                 {1, 1, 254, 254, 254, 1, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(PatternTileSize(c.W, c.H, c.DpiX, c.DpiY, c.Ppi), std::make_pair(c.ExpectedW, c.ExpectedH))
            << c.W << "x" << c.H << " at " << c.DpiX;
    }
    // A GIF counts as 72 dpi whatever it says.
    Open(600, {0});
    Commands.SetPatternBackgroundFile(Picture(QStringLiteral("trama.gif"), 100, 100));
    auto* brush = dynamic_cast<TBrushBox*>(Sheet(0)->GetBackground());
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->Brush().Width(), 353);
    EXPECT_EQ(brush->Brush().Height(), 353);
    // Masked to the three flags that matter, so other flags on the brush do not affect the test.
    EXPECT_EQ(brush->Flags() & (lySelectable | lyVisible | lyBackground),
              lySelectable | lyVisible | lyBackground);
    // The pattern must cover the bleed box, which is compared as a whole rectangle.
    EXPECT_EQ(brush->BoundRect(), Sheet(0)->BleedBox());
}

TEST_F(BackgroundsTest, ALandscapePhotoOnTheOnlyLayerOfAPosterTurnsTheSheet) {
    Open(601, {0});
    TSheet* sheet = Sheet(0);
    // The fixture makes sheets 1000 x 800, already landscape, so sheet and page are both made
    // portrait first.
    Model.Edit([&] {
        sheet->SetWidth(800);
        sheet->SetHeight(1200);
        sheet->Pages()->Get(0)->SetBoundRect(TRect(0, 0, 800, 1200));
    });
    ASSERT_TRUE(sheet->Portrait());
    TFrameBox* box = Commands.SetImageBackgroundFile(Picture(QStringLiteral("paisaje.jpg"), 300, 200), 0);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(sheet->Landscape());
    // The sheet turned to suit the 300 x 200 photo, so the box itself must not be rotated as well.
    EXPECT_EQ(box->Rotation(), 0);
    EXPECT_NE(box->Frame(), nullptr);
    EXPECT_EQ(box->RequestImageEnhancement(), 0);
    EXPECT_EQ(sheet->Layers()->IndexOf(box), 0);
}

TEST_F(BackgroundsTest, APictureThatDoesNotDecodeLeavesTheOldBackgroundAndSaysSo) {
    Open(600, {0});
    TSheet* sheet = Sheet(0);
    TFrameBox* box = Commands.SetImageBackgroundFile(Picture(QStringLiteral("cielo.png"), 40, 30), 0);
    ASSERT_NE(box, nullptr);
    TLayerImage* photo = box->Frame();
    ASSERT_NE(photo, nullptr);

    // Over a photo background: the photo stays.
    EXPECT_EQ(Commands.SetImageBackgroundFile(Broken(QStringLiteral("roto.jpg")), 0), nullptr);
    EXPECT_EQ(sheet->GetBackground(), box);
    // Comparing the image pointer as well as the box shows that the old photo was not dropped or
    // reloaded during the failed attempt.
    EXPECT_EQ(box->Frame(), photo);
    // One message for each failure: the count is 1 here and 2 after the second attempt.
    EXPECT_EQ(Messages.size(), 1);
    // Over a gradient: the gradient stays.
    Commands.SetGradientAsBackground({{0, 0xFF000000}, {100, 0xFFFFFFFF}}, 0, QStringLiteral("Background"));
    TLayer* gradient = sheet->GetBackground();
    ASSERT_NE(dynamic_cast<TGradientBox*>(gradient), nullptr);
    EXPECT_EQ(Commands.SetImageBackgroundFile(Broken(QStringLiteral("roto.jpg")), 0), nullptr);
    EXPECT_EQ(sheet->GetBackground(), gradient);
    EXPECT_EQ(Messages.size(), 2);
}

TEST_F(BackgroundsTest, GrowingAPhotoBoxKeepsItsCentreAndThePhotosAspect) {
    struct {
        TRect Box;
        // A photo of 0 x 0 means an empty box, whose own orientation picks the aspect. In the
        // second case 400 + 40 = 440 wide gives 440 * 3 / 4 = 330 high; the left edge is 100 +
        // (400 - 440) / 2 = 80 and the top 100 + (300 - 330) / 2 = 85. In the third, 220 wide
        // would be only 110 high, so the height becomes 220 and the width 440.
        int PhotoW, PhotoH, Rotation, Delta;
        TRect Expected;
    } cases[] = {
        // An empty portrait box: 3000:4000. 350 x 350*4/3 = 466.67 -> 467; centre kept, (400 - 467) div 2 =
        // -33 (toward zero).
        {TRect(0, 0, 300, 400), 0, 0, 0, 50, TRect(-25, -33, 325, 434)},
        // An empty landscape box: 4000:3000.
        {TRect(100, 100, 500, 400), 0, 0, 0, 40, TRect(80, 85, 520, 415)},
        // A 2:1 photo in a square box: the height would shrink, so the height grows instead.
        {TRect(0, 0, 200, 200), 2000, 1000, 0, 20, TRect(-120, -10, 320, 210)},
        // The same photo turned a quarter: 1:2.
        {TRect(0, 0, 200, 200), 2000, 1000, 90, 20, TRect(-10, -120, 210, 320)},
        // Shrinking: 270 x 360 is below the height, so 370 high and 370*3/4 = 277.5 -> 278 (half to even).
        {TRect(0, 0, 300, 400), 0, 0, 0, -30, TRect(11, 15, 289, 385)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GrownPhotoBox(c.Box, c.PhotoW, c.PhotoH, c.Rotation, c.Delta), c.Expected)
            << c.Box.Width() << "x" << c.Box.Height() << " by " << c.Delta;
    }
}

TEST_F(BackgroundsTest, AnExportedPhotoGoesUnderItsBaseNameIntoTheTemporaryFolderOnly) {
    struct {
        // Both slash kinds separate folders, whatever the platform. Letter case and a leading dot
        // survive, but "." and ".." name folders, so they give an empty result just as an empty
        // name does.
        const char* Name;
        const char* Expected;
    } names[] = {{"/home/ana/fotos/playa.jpg", "playa.jpg"},
                 {"C:\\Fotos\\nieve.JPG", "nieve.JPG"},
                 {"../../.bashrc", ".bashrc"},
                 {"..", ""},
                 {"fotos/.", ""},
                 {"", ""}};
    for (const auto& n : names) {
        EXPECT_EQ(ExportFrameBaseName(QString::fromUtf8(n.Name)), QString::fromUtf8(n.Expected)) << n.Name;
    }

    Open(600, {0});
    TFrameBox* box = Commands.SetImageBackgroundFile(Picture(QStringLiteral("playa.png"), 20, 10), 0);
    ASSERT_NE(box, nullptr);
    // ExportFrame takes no argument and works on the current layer, so the box has to be selected
    // first.
    Model.SetLayer(box);
    box->SetName(QStringLiteral("../../fuera/playa.png"));
    const QString written = Commands.ExportFrame();
    EXPECT_EQ(written, F.UserFile(QStringLiteral("tmp/playa.png")));
    EXPECT_TRUE(QFileInfo(written).isFile());
    EXPECT_GT(QFileInfo(written).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(F.UserFile(QStringLiteral("fuera/playa.png"))));
    box->SetName(QStringLiteral(".."));
    // A name with no usable base yields an empty path, which is how a caller learns that nothing
    // was exported.
    EXPECT_TRUE(Commands.ExportFrame().isEmpty());
}

TEST_F(BackgroundsTest, ATextBoxBecomesAPhotoBoxInItsPlaceOnlyAfterYes) {
    Open(600, {0});
    TSheet* sheet = Sheet(0);
    auto* text = static_cast<TRTFBox*>(AddLayer(*sheet, New<TRTFBox>(), TRect(10, 20, 310, 220)));
    bool answer = false;
    // Reads answer at each call, so the same callback says no first and yes later.
    Commands.AskConvertTextBox = [&] { return answer; };
    EXPECT_EQ(Commands.ConvertTextBoxToPhotoBox(text), nullptr);
    // After a no, the result is null and the text box is still in its place in the list.
    EXPECT_EQ(sheet->Layers()->IndexOf(text), 0);
    answer = true;
    // Made current so that the last check shows the conversion clearing the selection, which would
    // otherwise still refer to the replaced text box.
    Model.SetLayer(text);
    TFrameBox* box = Commands.ConvertTextBoxToPhotoBox(text);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->BoundRect(), TRect(10, 20, 310, 220));
    // A count of 1 shows that the photo box replaced the text box and was not added beside it.
    EXPECT_EQ(sheet->Layers()->Count(), 1);
    EXPECT_EQ(Model.Layer(), nullptr);
}

}  // namespace
}  // namespace brv
