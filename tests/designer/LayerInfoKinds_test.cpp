// The layer inspector's parts for text, barcode, pattern, calendar, image and photo layers: showing one
// writes nothing and picks its panel, a bad field changes nothing, and each kind's values, loaders and odd
// cases; and the sheet panel's page list. labels: inspector test-main: gui
#include "DesignerFixture.h"
#include "album/Album.Layers.BarcodeBox.h"
#include "album/Album.Layers.BrushBox.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "calendar/Album.Layers.Calendar.h"
#include "designer/LayerInfo.h"
#include "dunmarro/maindefs.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "skin/SkinForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <functional>

#include <gtest/gtest.h>

namespace brv {
namespace {

using designertest::TDesignerProject;

// A template file with two designs, ids 1 and 2, each with a name only.
QString WriteCalendars(const QString& AFileName) {
    QFile file(AFileName);
    // EXPECT_TRUE rather than ASSERT_TRUE, because the fatal macros of gtest need a function that
    // returns void.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Brevane><Calendars>"
        "<Calendar><ID>1</ID><Name>Uno</Name></Calendar>"
        "<Calendar><ID>2</ID><Name>Dos</Name></Calendar>"
        "</Calendars></Brevane>\n");
    // The path is handed back so that the Calendars member can write the file and keep its name in
    // one initialiser.
    return AFileName;
}

// Fixture that drives the inspector without a window: a test adds a layer, shows it, types into
// the Texts, Checks and Items of Info, and calls LayerChanged or one of the loaders. The results
// are then read from the layer itself. Every test gets its own project, sheet and inspector.
class LayerInfoKindsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs before each test, so this registration is repeated within one process.
        RegisterCalendarBoxKind();
        Sheet = Project.AddSheet(2800, 1800);
        // Counts the reports of a change, so a test can tell one write from none or from several.
        Info.OnUpdate = [this](TLayer*) { ++Updates; };
        // Fixed lists keep the tests independent of the fonts installed. What they lack matters
        // too: "Courier New" and 11 points are used later as values that are not on offer.
        Info.FontNames = {QStringLiteral("Arial"), QStringLiteral("Verdana")};
        Info.FontSizes = [](const QString&) { return QList<int>{8, 10, 12, 14}; };
        Info.SetAlbum(Project.Album());
        Info.SetSheet(Sheet);
        Info.SetLayers(Sheet->Layers());
    }
    // Puts a layer of the given kind on the sheet, 800 wide and 400 high. The name "Capa" and the
    // left edge of 100 are the values that the bad field test expects to find untouched.
    template <class T>
    T* Add() {
        auto* layer = TAlbumObject::Create<T>(Project.Store.get());
        layer->SetBoundRect(TRect(100, 100, 900, 500));
        layer->FixResizeLayer();
        layer->SetName(QStringLiteral("Capa"));
        Sheet->Layers()->Add(layer);
        return layer;
    }
    // The four margins differ from one another, so a field wired to the wrong side would be
    // noticed.
    TRTFBox* AddText() {
        TRTFBox* text = Add<TRTFBox>();
        text->SetMarginLeft(5);
        text->SetMarginTop(6);
        text->SetMarginRight(7);
        text->SetMarginBottom(8);
        text->SetTransparent(false);
        text->Font().Name = QStringLiteral("Arial");
        // The height is in pixels and negative: 12 x 96 / 72 = 16.
        text->Font().Height = -16;      // 12 points on a 96 dpi screen
        // Red sits in the lowest byte here, while the colour texts typed in the tests put it
        // before green and blue.
        text->Font().Color = 0x0000FF;  // red
        return text;
    }
    TBarCodeBox* AddBarcode() {
        TBarCodeBox* barcode = Add<TBarCodeBox>();
        barcode->Angle = 90;
        barcode->BandWidth = 6;
        barcode->LineWidth = 2;
        barcode->Ratio = 1.5;
        barcode->Barcode = ieaBarcodeEAN13;
        barcode->Slope = ieaSlopeHalf;
        barcode->SetValue(QStringLiteral("4006381333931"));
        return barcode;
    }
    // AID has to be 1 or 2, the designs in the file from WriteCalendars. Loading comes first, then
    // theme and language are set to values that the tests can recognise.
    TCalendarBox* AddCalendar(int AID) {
        TCalendarBox* calendar = Add<TCalendarBox>();
        EXPECT_TRUE(calendar->LoadFromFile(Calendars, AID));
        calendar->SetTheme(3);
        calendar->SetLanguage(1034);
        return calendar;
    }
    // Shows the layer with its modified state cleared, so that any write would show.
    void Show(TLayer* ALayer) {
        // The setters used while building a layer may have marked it, so the mark is cleared
        // before SetLayer and not after it. The fatal check below leaves this helper, not the
        // calling test.
        ALayer->ClearModified();
        ASSERT_FALSE(ALayer->Modified());
        Info.SetLayer(ALayer);
    }
    // Returns a reference, so the same call reads a field and types into it.
    QString& Text(const char* AName) { return Info.Texts[QString::fromLatin1(AName)]; }

    // Members are built in the order declared, and the initialiser of Calendars uses the folder of
    // Project, so Project has to stay above it. Destruction runs backwards, so Info goes before
    // the project whose album and sheet it was given.
    TDesignerProject Project;
    TSheet* Sheet = nullptr;
    TLayerInfo Info;
    QString Calendars = WriteCalendars(Project.Dir.filePath(QStringLiteral("calendarios.xml")));
    int Updates = 0;
};

TEST_F(LayerInfoKindsTest, ShowingEachKindFillsItsPanelAndWritesNothing) {
    // Make is a function, not a layer, so that each row builds its own fresh layer inside the
    // loop.
    struct TCase {
        std::function<TLayer*()> Make;
        const char* Panel;
        const char* Field;
        const char* Shown;
    };
    // The rows also cover values that are converted for display: a font height of -16 shows as 12
    // points, and the colour 0x0000FF shows by its name.
    const TCase cases[] = {
        {[this] { return AddText(); }, "RTFBoxPnl", "MarginRight", "7"},
        {[this] { return AddText(); }, "RTFBoxPnl", "FontSizeLst", "12"},
        {[this] { return AddText(); }, "RTFBoxPnl", "TextColorBtn", "Red"},
        {[this] { return AddBarcode(); }, "BarcodeBoxPnl", "Angle", "90"},
        {[this] { return AddBarcode(); }, "BarcodeBoxPnl", "BarcodeCaption", "4006381333931"},
        {[this] { return Add<TBrushBox>(); }, "BrushBoxPnl", "LayerName", "Capa"},
        {[this] { return AddCalendar(2); }, "CalendarPanel", "CalendarID", "2"},
        {[this] { return AddCalendar(2); }, "CalendarPanel", "CalendarLanguage", "1034"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Field);
        TLayer* layer = c.Make();
        Show(layer);
        EXPECT_FALSE(layer->Modified());
        EXPECT_EQ(Info.KindPanel(), QString::fromLatin1(c.Panel));
        EXPECT_EQ(Text(c.Field), QString::fromLatin1(c.Shown));
    }
    // Showing eight layers must not have been reported as a change either.
    EXPECT_EQ(Updates, 0);
    TBarCodeBox* barcode = AddBarcode();
    Show(barcode);
    EXPECT_EQ(Info.Items.value(QStringLiteral("Barcode")), 10);  // "EAN13" is the eleventh item
    EXPECT_EQ(Info.Items.value(QStringLiteral("Slope")), 2);     // "Half"
}

// Each row pairs two good edits with one bad field and expects an exception and an untouched
// layer. This holds only if all the fields are read and checked before the first one is written.
TEST_F(LayerInfoKindsTest, ABadFieldOfAnyKindChangesNothing) {
    struct TCase {
        std::function<TLayer*()> Make;
        const char* Field;
        const char* Bad;
    };
    // Not every bad value is mere text: a font size of 0 is a number but is refused, "3,5" is not
    // a whole number, and an empty band width is an error, whereas an empty font size means keep
    // the present one.
    const TCase cases[] = {
        {[this] { return AddText(); }, "MarginTop", "1x"},
        {[this] { return AddText(); }, "TextColorBtn", "#GG0000"},
        {[this] { return AddText(); }, "FontSizeLst", "0"},
        {[this] { return AddBarcode(); }, "Ratio", "dos"},
        {[this] { return AddBarcode(); }, "BandWidth", ""},
        {[this] { return AddBarcode(); }, "Angle", "noventa"},
        {[this] { return AddCalendar(1); }, "CalendarTheme", "x"},
        {[this] { return AddCalendar(1); }, "CalendarLanguage", "3,5"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Field);
        TLayer* layer = c.Make();
        Show(layer);
        // The name and left edge are valid, so finding the old ones afterwards shows that nothing
        // was written ahead of the error.
        Text("LayerName") = QStringLiteral("Nuevo");
        Text("LayerLeft") = QStringLiteral("0");
        Text(c.Field) = QString::fromLatin1(c.Bad);
        EXPECT_THROW(Info.LayerChanged(), Exception);
        EXPECT_EQ(layer->Name(), QStringLiteral("Capa"));
        EXPECT_EQ(layer->Left(), 100);
        EXPECT_FALSE(layer->Modified());
    }
    EXPECT_EQ(Updates, 0);
}

TEST_F(LayerInfoKindsTest, TextBoxWritesMarginsFontAndColour) {
    TRTFBox* text = AddText();
    Show(text);
    Text("MarginLeft") = QStringLiteral("50");
    Text("MarginBottom") = QStringLiteral("80");
    Info.Checks[QStringLiteral("TextTransparent")] = true;
    Text("FontNameLst") = QStringLiteral("Verdana");
    Text("FontSizeLst") = QStringLiteral("14");
    // Alpha, red, green, blue: the font colour checked below takes the last three bytes, 0x00FF00.
    Text("TextColorBtn") = QStringLiteral("#FF00FF00");
    Info.LayerChanged();
    EXPECT_EQ(Updates, 1);
    EXPECT_EQ(text->MarginLeft(), 50);
    // The top margin was not typed over, so it is written back as it was shown.
    EXPECT_EQ(text->MarginTop(), 6);
    EXPECT_EQ(text->MarginBottom(), 80);
    EXPECT_TRUE(text->Transparent());
    EXPECT_EQ(text->Font().Name, QStringLiteral("Verdana"));
    // 18.67 is rounded to 19, not cut to 18, and the sign stays negative.
    EXPECT_EQ(text->Font().Height, -19);  // 14 x 96 / 72 = 18.67 pixels
    EXPECT_EQ(text->Font().Color, 0x00FF00u);

    // A name or size the lists do not offer shows no entry, and writing keeps the font's own.
    text->Font().Name = QStringLiteral("Courier New");
    // 11 x 96 / 72 = 14.67, rounded to 15. The size list offers 10 and 12 but not 11.
    text->Font().Height = -15;  // 11 points
    // The font was changed directly on the layer, so the fields have to be filled again before
    // they reflect it.
    Info.FillLayer();
    EXPECT_TRUE(Text("FontNameLst").isEmpty());
    EXPECT_TRUE(Text("FontSizeLst").isEmpty());
    Info.LayerChanged();
    EXPECT_EQ(text->Font().Name, QStringLiteral("Courier New"));
    EXPECT_EQ(text->Font().Height, -15);
}

TEST_F(LayerInfoKindsTest, BarcodeWritesItsValuesAndTheEmptySlopeKeepsTheSlope) {
    TBarCodeBox* barcode = AddBarcode();
    Show(barcode);
    // The separator comes from the format settings, so the test holds whether the system writes
    // 1.5 or 1,5.
    EXPECT_EQ(Text("Ratio"), QStringLiteral("1") + FormatSettings.DecimalSeparator + QStringLiteral("5"));
    Text("Angle") = QStringLiteral("45");  // typed, not one of the items
    // Unlike the text colour, the barcode colours keep their alpha byte: 80 stays in the value
    // checked below.
    Text("BackGroundBarcode") = QStringLiteral("#80FFFFFF");
    Text("ColorBarBtn") = QStringLiteral("#FF102030");
    Text("BandWidth") = QStringLiteral("9");
    Text("LineWidth") = QStringLiteral("3");
    Text("Ratio") = QStringLiteral("2") + FormatSettings.DecimalSeparator + QStringLiteral("5");
    Info.Checks[QStringLiteral("TransparentChk")] = true;
    Info.Checks[QStringLiteral("CheckSumChk")] = true;
    Info.Items[QStringLiteral("Barcode")] = 1;  // "128A"
    Info.Items[QStringLiteral("Slope")] = 5;    // the empty item
    // Letters and a hyphen do not fit EAN13, which takes digits only, so this value goes with the
    // change of type made in the same write.
    Text("BarcodeCaption") = QStringLiteral("ABC-123");
    Info.LayerChanged();
    EXPECT_EQ(Updates, 1);
    EXPECT_EQ(barcode->Angle, 45);
    EXPECT_EQ(barcode->AlphaBackground, 0x80FFFFFFu);
    EXPECT_EQ(barcode->AlphaColorBar, 0xFF102030u);
    EXPECT_EQ(barcode->BandWidth, 9);
    EXPECT_EQ(barcode->LineWidth, 3);
    EXPECT_DOUBLE_EQ(barcode->Ratio, 2.5);
    EXPECT_TRUE(barcode->Transparent);
    EXPECT_TRUE(barcode->Checksum);
    EXPECT_EQ(barcode->Barcode, ieaBarcode128A);
    EXPECT_EQ(barcode->Slope, ieaSlopeHalf);
    EXPECT_EQ(barcode->Value(), QStringLiteral("ABC-123"));
    // A real item after the empty one shows that the slope can still be changed: item 4 replaces
    // the Half that was kept.
    Info.Items[QStringLiteral("Slope")] = 4;  // "Eighth"
    Info.LayerChanged();
    EXPECT_EQ(barcode->Slope, ieaSlopeEighth);
}

TEST_F(LayerInfoKindsTest, PatternLoadsANewTileAndAFileThatDoesNotReadLosesNothing) {
    TBrushBox* brush = Add<TBrushBox>();
    // The mask flag is set for the InvalidContent check after loading.
    brush->SetFlags(brush->Flags() | lyMask);
    Show(brush);
    // Width and height differ, so swapping them would be caught.
    QImage tile(6, 4, QImage::Format_RGB888);
    tile.fill(Qt::blue);
    const QString file = Project.Dir.filePath(QStringLiteral("trama.png"));
    ASSERT_TRUE(tile.save(file));
    Info.LoadBrush(file);
    EXPECT_EQ(Updates, 1);
    EXPECT_EQ(brush->Brush().Width(), 6);
    EXPECT_EQ(brush->Brush().Height(), 4);
    EXPECT_TRUE(brush->InvalidContent());  // a mask layer waits for its content

    const QString broken = Project.Dir.filePath(QStringLiteral("rota.png"));
    QFile out(broken);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("no es una imagen");
    out.close();
    // Set on the layer behind the inspector's back. If a failed load wrote the fields back, the
    // older name still shown there would replace it.
    brush->SetName(QStringLiteral("Trama"));
    // Two ways to fail: a file that exists but holds no picture, and one that does not exist. Both
    // throw, and the 6 pixel wide tile and the update count stay as they were.
    EXPECT_THROW(Info.LoadBrush(broken), Exception);
    EXPECT_THROW(Info.LoadBrush(Project.Dir.filePath(QStringLiteral("falta.png"))), Exception);
    EXPECT_EQ(brush->Brush().Width(), 6);
    EXPECT_EQ(brush->Name(), QStringLiteral("Trama"));
    EXPECT_EQ(Updates, 1);

    // Writing a pattern back changes nothing of its own.
    Info.FillLayer();
    Info.LayerChanged();
    EXPECT_EQ(brush->Brush().Width(), 6);
}

TEST_F(LayerInfoKindsTest, CalendarLoadsTheDesignOfTheTypedIdOnlyFromANewFile) {
    TCalendarBox* calendar = AddCalendar(1);
    Show(calendar);
    // Without a template file loaded here, a new id only shows.
    Text("CalendarID") = QStringLiteral("2");
    Text("CalendarTheme") = QStringLiteral("4");
    // The theme is written while the id is not, so a pending id does not hold back the other
    // calendar fields.
    Info.LayerChanged();
    EXPECT_EQ(calendar->Calendar()->ID(), 1);
    EXPECT_EQ(calendar->Theme(), 4);

    // The loader takes the id from the field, where "2" is still typed, and so replaces design 1.
    Info.LoadCalendar(Calendars);
    EXPECT_EQ(Info.Style(), Calendars);
    EXPECT_EQ(calendar->Calendar()->ID(), 2);
    EXPECT_EQ(Text("CalendarID"), QStringLiteral("2"));
    // The count so far is kept for comparison, since what matters is that the next call adds
    // nothing to it.
    const int updates = Updates;
    // The same file again does not reload.
    Text("CalendarID") = QStringLiteral("1");
    Info.LoadCalendar(Calendars);
    EXPECT_EQ(calendar->Calendar()->ID(), 2);
    EXPECT_EQ(Updates, updates);

    // With the file loaded, writing back a new id loads that design; an id the file lacks changes nothing.
    Info.LayerChanged();
    // The "1" typed before the skipped reload was still in the field, and this write is what acts
    // on it.
    EXPECT_EQ(calendar->Calendar()->ID(), 1);
    Info.FillLayer();
    Text("CalendarID") = QStringLiteral("7");
    // A new theme is typed beside the unknown id. It must stay 4, so the design has to be found
    // before any calendar value is written.
    Text("CalendarTheme") = QStringLiteral("9");
    EXPECT_THROW(Info.LayerChanged(), Exception);
    EXPECT_EQ(calendar->Calendar()->ID(), 1);
    EXPECT_EQ(calendar->Theme(), 4);
    // A file without that id is not taken as the file loaded last.
    const QString other = WriteCalendars(Project.Dir.filePath(QStringLiteral("otros.xml")));
    // The other file holds the same designs 1 and 2, but the id field still says 7, so loading
    // fails and Style keeps the earlier path.
    EXPECT_THROW(Info.LoadCalendar(other), Exception);
    EXPECT_EQ(Info.Style(), Calendars);
}

TEST_F(LayerInfoKindsTest, ImageFromTheInstallFolderIsNamedByItsPathBelowIt) {
    // InstallFolder is shared by the whole program, so it is remembered here and put back at the
    // end of the test.
    const QString installFolder = InstallFolder;
    InstallFolder = Project.Dir.filePath(QStringLiteral("share"));
    ASSERT_TRUE(QDir(InstallFolder).mkpath(QStringLiteral("Masks")));
    QImage picture(30, 20, QImage::Format_RGB888);
    picture.fill(Qt::green);
    const QString inside = QDir(InstallFolder).filePath(QStringLiteral("Masks/hoja.png"));
    const QString outside = Project.Dir.filePath(QStringLiteral("hoja.png"));
    ASSERT_TRUE(picture.save(inside));
    ASSERT_TRUE(picture.save(outside));
    // Starts 100 x 200 and rotated, so that loading has something to reset. The box takes the
    // picture's 30 x 20 and keeps its top left corner: 10 + 30 = 40 and 20 + 20 = 40.
    TImageBox* image = Project.AddColourBox(Sheet, TRect(10, 20, 110, 220), qRgb(0, 0, 0));
    image->SetRotation(90);
    Show(image);
    Info.LoadImage(inside);
    EXPECT_EQ(image->Name(), QStringLiteral("Masks/hoja.png"));
    EXPECT_EQ(image->Rotation(), 0);
    EXPECT_EQ(image->Width(), 30);
    EXPECT_EQ(image->Height(), 20);
    EXPECT_EQ(image->BoundRect(), TRect(10, 20, 40, 40));
    EXPECT_EQ(Updates, 1);
    // A file elsewhere keeps the name loading gave it.
    Info.LoadImage(outside);
    EXPECT_EQ(image->Name(), outside);
    EXPECT_EQ(Info.Texts.value(QStringLiteral("LayerName")), outside);
    InstallFolder = installFolder;
}

TEST_F(LayerInfoKindsTest, PhotoBoxMaskFromAFileAndTheEnhancementFieldWrittenWhenLeft) {
    auto* frame = Add<TFrameBox>();
    Show(frame);
    EXPECT_TRUE(Text("MaskFileName").isEmpty());
    // No mask means no rotation is chosen, hence -1. Once a mask is loaded the first item, 0, is
    // selected.
    EXPECT_EQ(Info.Items.value(QStringLiteral("MaskRotation")), -1);
    const QString broken = Project.Dir.filePath(QStringLiteral("rota.png"));
    QFile out(broken);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("no es una imagen");
    out.close();
    EXPECT_THROW(Info.LoadFrameMask(broken), Exception);
    EXPECT_EQ(frame->Mask(), nullptr);
    EXPECT_EQ(Updates, 0);

    QImage shape(40, 30, QImage::Format_Grayscale8);
    shape.fill(200);
    const QString file = Project.Dir.filePath(QStringLiteral("ovalo.png"));
    ASSERT_TRUE(shape.save(file));
    Info.LoadFrameMask(file);
    ASSERT_NE(frame->Mask(), nullptr);
    EXPECT_EQ(Text("MaskFileName"), file);
    EXPECT_EQ(Info.Items.value(QStringLiteral("MaskRotation")), 0);
    EXPECT_EQ(Updates, 1);

    // The enhancement belongs to the photo.
    ASSERT_TRUE(frame->LoadFromFile(file));
    Info.FillLayer();
    Text("FrameBoxRequestImageEnhancement") = QStringLiteral("2");
    // Stands for leaving the field: the value reaches the photo without a call of LayerChanged.
    Info.RequestImageEnhancementLeft();
    EXPECT_EQ(frame->RequestImageEnhancement(), 2);
}

TEST_F(LayerInfoKindsTest, WindowShowsTheKindPanelKeepsValuesOnApplyAndLoadsAPatternThroughTheFileDialog) {
    // The window has an inspector of its own, separate from the fixture's Info, so the font lists
    // and the update counter must be handed to it as well.
    TLayerInfoDlg window;
    window.Info().FontNames = Info.FontNames;
    window.Info().FontSizes = Info.FontSizes;
    window.Info().OnUpdate = [this](TLayer*) { ++Updates; };
    window.SetAlbum(Project.Album());
    window.SetSheet(Sheet);
    window.SetLayers(Sheet->Layers());
    TRTFBox* text = AddText();
    TBarCodeBox* barcode = AddBarcode();
    window.SetLayer(text);
    window.show();
    auto visible = [&](const char* AName) {
        // isHidden looks at the widget's own state, so the answer does not depend on whether its
        // parents are on screen.
        return !window.findChild<QWidget*>(QString::fromLatin1(AName))->isHidden();
    };
    EXPECT_TRUE(visible("RTFBoxPnl"));
    EXPECT_FALSE(visible("BarcodeBoxPnl"));
    // Apply without a change gives the layer back what it had.
    auto* apply = window.findChild<QPushButton*>(QStringLiteral("ApplyLayerBtn"));
    apply->click();
    EXPECT_EQ(window.ErrorText(), QString());
    EXPECT_EQ(text->Font().Name, QStringLiteral("Arial"));
    EXPECT_EQ(text->Font().Height, -16);
    EXPECT_EQ(text->Font().Color, 0x0000FFu);
    EXPECT_FALSE(text->Transparent());

    window.SetLayer(barcode);
    EXPECT_TRUE(visible("BarcodeBoxPnl"));
    EXPECT_FALSE(visible("RTFBoxPnl"));
    apply->click();
    EXPECT_EQ(barcode->Angle, 90);
    EXPECT_DOUBLE_EQ(barcode->Ratio, 1.5);
    EXPECT_EQ(barcode->Barcode, ieaBarcodeEAN13);
    EXPECT_EQ(barcode->Slope, ieaSlopeHalf);
    // One update for each of the two clicks on Apply, even though no value was different.
    EXPECT_EQ(Updates, 2);

    QImage tile(5, 3, QImage::Format_RGB888);
    tile.fill(Qt::red);
    const QString file = Project.Dir.filePath(QStringLiteral("roja.png"));
    ASSERT_TRUE(tile.save(file));
    TBrushBox* brush = Add<TBrushBox>();
    window.SetLayer(brush);
    EXPECT_TRUE(visible("BrushBoxPnl"));
    QString chosen = file;
    // Answers the file dialog in place of a user. It captures chosen by reference, so emptying
    // that string later makes the next dialog a cancelled one. The cast to a reference throws if
    // some other dialog opens.
    TScriptedDialogs dialogs([&](QDialog& ADialog) {
        auto& files = dynamic_cast<QFileDialog&>(ADialog);
        files.selectFile(chosen);
        return chosen.isEmpty() ? int(QDialog::Rejected) : int(QDialog::Accepted);
    });
    auto* picture = window.findChild<QLabel*>(QStringLiteral("BrushBoxImage"));
    auto doubleClick = [&] {
        QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers at once and leaves the event with the caller, so it may live on the
        // stack, and the dialog has been answered by the time the call returns.
        QApplication::sendEvent(picture, &event);
    };
    doubleClick();
    EXPECT_EQ(brush->Brush().Width(), 5);
    // The label shows the new tile as well, not just the layer.
    EXPECT_FALSE(picture->pixmap().isNull());
    chosen.clear();  // cancelled: nothing changes
    doubleClick();
    EXPECT_EQ(brush->Brush().Width(), 5);
    EXPECT_EQ(window.ErrorText(), QString());
}

TEST_F(LayerInfoKindsTest, PageListShowsTheNumbersAndFollowsThePageApply) {
    Project.AddPage(Sheet, TRect(0, 0, 1400, 1800), 4);
    Project.AddPage(Sheet, TRect(1400, 0, 2800, 1800), 5);
    // The pages were added after SetUp had passed the sheet to the inspector, so the list has to
    // be filled again.
    Info.FillSheet();
    EXPECT_EQ(Info.PageNumbers(), (QStringList{QStringLiteral("4"), QStringLiteral("5")}));
    EXPECT_EQ(Info.PageIndex(), 0);
    Info.ChoosePage(1);
    // The fields follow the chosen page: 1400 is the left edge of the second one.
    EXPECT_EQ(Text("PageLeft"), QStringLiteral("1400"));
    Text("PageNumber") = QStringLiteral("7");
    Info.ApplyPage();
    EXPECT_EQ(Info.PageNumbers(), (QStringList{QStringLiteral("4"), QStringLiteral("7")}));
    // Applying renews the list without falling back to the first page, so the renumbered page
    // stays chosen.
    EXPECT_EQ(Info.PageIndex(), 1);
}

}  // namespace
}  // namespace brv
