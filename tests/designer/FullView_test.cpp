// The full view: the zoom steps shared with the print preview, the rendering of one sheet (trimmed
// background, grey pages, decorations beyond the sheet), paging, the sheet saved as a Photoshop file, and
// the conversion into the monitor's colour profile.
// labels: fullview
// test-main: gui
#include "designer/FullView.h"
#include "DesignerFixture.h"
#include "cmm/CmmTestUtil.h"
#include "core/maindefs.Pictures.h"
#include "designer/ZoomScheme.h"
#include "dunmarro/maindefs.h"

#include <QFileDialog>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdlib>

namespace brv {
namespace {

using designertest::Rgb;
using designertest::TDesignerProject;

// Each case starts at From and names the nearest steps below and above it. 150 is no step itself,
// yet gives 100 and 200, so the neighbours are found by comparing values and not by a step index.
TEST(ZoomScheme, StepsClampAndTrackBar) {
    struct TCase {
        double From;
        double Less;
        double More;
    };
    // 12.15 (not 12.5) is one of the program's steps; the ends stay where they are.
    for (const TCase& c : {TCase{100, 66.7, 200}, TCase{10, 8.33, 12.15}, TCase{1, 1, 6},
                           TCase{1600, 1200, 1600}, TCase{150, 100, 200}}) {
        TZoomScheme zoom;
        zoom.SetZoom(c.From);
        // Asking for a neighbour must not move the zoom. From 100, a LessZoom that moved to 66.7
        // would make the next line get 100 instead of 200.
        EXPECT_DOUBLE_EQ(zoom.LessZoom(), c.Less) << c.From;
        EXPECT_DOUBLE_EQ(zoom.MoreZoom(), c.More) << c.From;
    }
    TZoomScheme zoom;
    // SetZoom clamps first and then tells whether the zoom changed: 5000 becomes 1600 and gives
    // true, while 1600 set again gives false.
    EXPECT_TRUE(zoom.SetZoom(0.2));
    EXPECT_DOUBLE_EQ(zoom.Zoom(), 1);
    EXPECT_TRUE(zoom.SetZoom(5000));
    EXPECT_DOUBLE_EQ(zoom.Zoom(), 1600);
    EXPECT_FALSE(zoom.SetZoom(1600));
    // The track bar is not linear in the zoom: 100 stands at position 25, where a linear scale
    // ending at 1600 would put it near 6.
    EXPECT_EQ(TZoomScheme::TrackPosition(100), 25);
    EXPECT_EQ(TZoomScheme::TrackPosition(1600), 100);
    EXPECT_DOUBLE_EQ(TZoomScheme::ZoomOfPosition(25), 100);
    // Label takes its decimal separator from the global FormatSettings, so the test sets the comma
    // itself and puts the saved settings back for the tests that follow. The label has two
    // decimals, hence 66,70 for 66.7.
    const TFormatSettings saved = FormatSettings;
    FormatSettings.DecimalSeparator = QLatin1Char(',');
    EXPECT_EQ(TZoomScheme::Label(66.7), QStringLiteral("66,70"));
    FormatSettings = saved;
}

// Gives each test an empty project of its own and a decimal comma, whatever the locale. The
// separator is global, so TearDown must restore it.
class FullViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        SavedFormat = FormatSettings;
        FormatSettings.DecimalSeparator = QLatin1Char(',');
    }
    void TearDown() override { FormatSettings = SavedFormat; }

    TDesignerProject Project;
    TFormatSettings SavedFormat;
};

TEST_F(FullViewTest, TrimmedBackgroundIsWhiteAndGreyPageStaysInside) {
    // A blue sheet whose two pages leave a band of 10 pixels around them; the right page is grey.
    TSheet* sheet = Project.AddSheet(220, 120, 0xFF0000FF);
    Project.AddPage(sheet, TRect(10, 10, 110, 110), 1);
    TPage* grey = Project.AddPage(sheet, TRect(110, 10, 210, 110), 2);
    grey->SetColorSpace(ie8g);
    // The box spans x 60 to 160 and so crosses the border between the pages at 110. The same red
    // can then be read on the colour page and on the grey one.
    Project.AddColourBox(sheet, TRect(60, 40, 160, 80), qRgb(255, 0, 0));
    const std::unique_ptr<TIEBitmap> picture = RenderFullView(*sheet);
    ASSERT_EQ(picture->Width(), 220);
    ASSERT_EQ(picture->Height(), 120);
    EXPECT_EQ(picture->Pixel(5, 5), Rgb(255, 255, 255));  // outside the trim box
    EXPECT_EQ(picture->Pixel(20, 20), Rgb(0, 0, 255));    // the sheet colour on a page
    EXPECT_EQ(picture->Pixel(80, 60), Rgb(255, 0, 0));    // the box on the colour page
    const TRGB onGrey = picture->Pixel(140, 60);          // the same box on the grey page
    EXPECT_EQ(onGrey.r, onGrey.g);
    EXPECT_EQ(onGrey.g, onGrey.b);
    EXPECT_NEAR(onGrey.r, 76, 1);  // 0.299 × 255
    // The trimmed band is painted opaque white, not left transparent.
    EXPECT_TRUE(picture->AlphaChannel()->Full());
}

TEST_F(FullViewTest, DecorationBeyondTheSheetWidensThePictureWithTransparency) {
    TSheet* sheet = Project.AddSheet(100, 50, 0xFF00FF00);
    sheet->SetFlags(sfBleedBackground);
    Project.AddPage(sheet, TRect(0, 0, 100, 50), 1);
    // The box starts 20 pixels left of the sheet, so the picture is 20 + 100 = 120 wide and sheet
    // x lies at picture x + 20. The box stays within the sheet's height, which remains 50.
    Project.AddColourBox(sheet, TRect(-20, 0, 10, 20), qRgb(255, 0, 0), lyMask);
    const std::unique_ptr<TIEBitmap> picture = RenderFullView(*sheet);
    ASSERT_EQ(picture->Width(), 120);
    ASSERT_EQ(picture->Height(), 50);
    TIEBitmap* alpha = picture->AlphaChannel();
    EXPECT_FALSE(alpha->Full());
    // Picture x 5 is sheet x -15, a column the box covers only down to y 20. Row 40 is below it,
    // so nothing is drawn there.
    EXPECT_EQ(*alpha->PixelAddress(5, 40), 0);     // left of the sheet, under no layer
    EXPECT_EQ(*alpha->PixelAddress(60, 40), 255);  // on the sheet
    EXPECT_EQ(picture->Pixel(60, 40), Rgb(0, 255, 0));
    // Picture x 25 is sheet x 5, inside both the sheet and the box, so the box must lie on top of
    // the green.
    EXPECT_EQ(picture->Pixel(25, 10), Rgb(255, 0, 0));  // the decoration over the sheet's edge
}

TEST_F(FullViewTest, PagingStopsAtTheEndsAndTheDialogStartsOnTheFirstSheet) {
    for (int i = 0; i < 3; ++i) {
        TSheet* sheet = Project.AddSheet(60, 40);
        // Pages are numbered from 1 and sheets indexed from 0, so the texts 1 and 3 below can't be
        // mistaken for the indices 0 and 2.
        Project.AddPage(sheet, TRect(0, 0, 60, 40), i + 1);
    }
    TFullViewDlg dialog;
    dialog.SetAlbum(Project.Album(), nullptr);
    dialog.show();
    TFullView& view = dialog.View();
    ASSERT_EQ(view.SheetIndex(), 0);
    EXPECT_EQ(view.PageNumberText(), QStringLiteral("1"));
    int changes = 0;
    // The dialog has its own handler here. The counting handler replaces it and must call it too,
    // or the dialog would no longer follow the view.
    const auto shown = view.OnSheetChanged;
    view.OnSheetChanged = [&] {
        ++changes;
        shown();
    };
    view.FirstPage();
    view.PreviousPage();
    EXPECT_EQ(changes, 0);
    view.NextPage();
    EXPECT_EQ(view.SheetIndex(), 1);
    view.LastPage();
    EXPECT_EQ(view.SheetIndex(), 2);
    view.NextPage();
    view.LastPage();
    // One change for 0 to 1 and one for 1 to 2. The two calls made on the last sheet add none.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(view.PageNumberText(), QStringLiteral("3"));
    view.FirstPage();
    EXPECT_EQ(dialog.Sheet(), Project.Album()->Sheets()->Get(0));
}

TEST_F(FullViewTest, SaveButtonIsADesignerFunctionAndWritesAReadablePhotoshopFile) {
    const int savedEditMode = EditMode;
    EditMode = 0;
    {
        TFullViewDlg dialog;
        // The test asks isHidden because the dialog is never shown, and a child of a window that
        // is not on screen is not visible in either mode. The button's state is settled when the
        // dialog is built, so each mode needs a new dialog.
        EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("SaveBtn"))->isHidden());
    }
    EditMode = 1;
    TSheet* sheet = Project.AddSheet(80, 60, 0xFFFF0000);
    Project.AddPage(sheet, TRect(0, 0, 80, 60), 1);
    TFullViewDlg dialog;
    EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("SaveBtn"))->isHidden());
    dialog.SetAlbum(Project.Album(), nullptr);
    dialog.SetSheet(sheet);
    EXPECT_EQ(dialog.View().PictureFileName(), QStringLiteral("Sheet0.psd"));
    const QString file = Project.Dir.filePath(QStringLiteral("Sheet0.psd"));
    // The script answers the file dialog that SaveBtnClick opens, so it must be in place before
    // the click.
    TScriptedDialogs script([&](QDialog& ADialog) {
        auto* files = dynamic_cast<QFileDialog*>(&ADialog);
        EXPECT_NE(files, nullptr);
        files->selectFile(file);
        return int(QDialog::Accepted);
    });
    dialog.SaveBtnClick();
    // Restored before the first ASSERT below, which would leave the test and skip this line.
    EditMode = savedEditMode;
    const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
    ASSERT_FALSE(identify.isEmpty()) << "ImageMagick's identify is needed (scripts/setup installs it)";
    QProcess process;
    // Another program reads the file back, so format and size are not judged by the code that
    // wrote them.
    process.start(identify, {QStringLiteral("-format"), QStringLiteral("%m %w %h"), file});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()).trimmed(), QStringLiteral("PSD 80 60"));
}

// The monitor's profile: the rendered sheet goes from the output profile into the monitor's own, unless
// the monitor is sRGB or its profile cannot serve; the expected pixels come from Little CMS directly.
TEST_F(FullViewTest, SheetsAreConvertedIntoTheMonitorsProfile) {
    cmmtest::TProfilesFolder profiles;
    const QString savedInstall = InstallFolder;
    InstallFolder = profiles.Path();
    ColorManagement = true;
    CreateColorVariables();
    // A destructor does the clean-up so that it also runs when an ASSERT leaves the test early.
    // Being declared after profiles, it runs while that object still exists.
    struct TRestore {
        QString Install;
        ~TRestore() {
            FreeColorVariables();
            InstallFolder = Install;
        }
    } restore{savedInstall};

    using namespace iccprofiles;
    const QByteArray wide = AdobeRGBCompatibleProfile(2.1, {{"en", "US", QStringLiteral("Monitor")}});
    const TRGB colour = Rgb(0x20, 0xC0, 0x40);
    TRGB expected{};
    {
        cmsHPROFILE from = cmsOpenProfileFromMem(OutputProfile->Buffer().constData(),
                                                 cmsUInt32Number(OutputProfile->Buffer().size()));
        cmsHPROFILE to = cmsOpenProfileFromMem(wide.constData(), cmsUInt32Number(wide.size()));
        cmsHTRANSFORM transform =
            cmsCreateTransform(from, TYPE_RGB_8, to, TYPE_RGB_8, INTENT_ABSOLUTE_COLORIMETRIC, 0);
        ASSERT_NE(transform, nullptr);
        // TRGB keeps its bytes as blue, green, red, while TYPE_RGB_8 wants red first, so the
        // channels are copied by name.
        const uint8_t in[3] = {colour.r, colour.g, colour.b};
        uint8_t out[3] = {};
        cmsDoTransform(transform, in, out, 1);
        cmsDeleteTransform(transform);
        cmsCloseProfile(to);
        cmsCloseProfile(from);
        expected = Rgb(out[0], out[1], out[2]);
    }
    // A sum above 10 means that red or green moves by more than 5. With a smaller shift, the
    // tolerance of 1 below could not tell a converted picture from an untouched one.
    ASSERT_GT(std::abs(int(expected.r) - int(colour.r)) + std::abs(int(expected.g) - int(colour.g)), 10);

    // Packed as alpha, red, green, blue: 0xFF20C040.
    TSheet* sheet = Project.AddSheet(40, 30, 0xFF000000u | (colour.r << 16) | (colour.g << 8) | colour.b);
    Project.AddPage(sheet, TRect(0, 0, 40, 30), 1);
    const struct {
        const char* Name;
        QByteArray Monitor;  // empty: no profile at all
        bool Converted;
    } cases[] = {
        {"a wide-gamut monitor", wide, true},
        {"an sRGB monitor", SRGBProfile(2.1, {{"en", "US", QStringLiteral("sRGB IEC61966-2.1")}}), false},
        {"the output profile itself", OutputProfile->Buffer(), false},
        {"bytes that are no profile", QByteArray(200, 'x'), false},
        {"a grey monitor", GrayProfile(2.1, {{"en", "US", QStringLiteral("Grey")}}), false},
        {"no profile", QByteArray(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const bool before : {false, true}) {  // the sheet shown before or after the set-up
            TFullView view;
            view.SetAlbum(Project.Album(), nullptr);
            std::unique_ptr<TColorProfile> monitor;
            // Only the empty case passes a null profile. The 200 bytes of x still reach the view
            // as a profile object, which it has to turn down itself.
            if (!c.Monitor.isEmpty()) {
                monitor = TColorProfile::Create();
                monitor->LoadFromBuffer(c.Monitor);
            }
            if (before) {
                view.SetSheet(sheet);
            }
            // When the sheet is already shown, this call must also renew the picture, since no
            // SetSheet follows. The view takes over the profile.
            view.SetMonitorProfile(std::move(monitor));
            if (!before) {
                view.SetSheet(sheet);
            }
            EXPECT_EQ(view.ColorTransform() != nullptr, c.Converted);
            ASSERT_NE(view.Picture(), nullptr);
            const TRGB shown = view.Picture()->Pixel(20, 15);
            const TRGB want = c.Converted ? expected : colour;
            EXPECT_NEAR(shown.r, want.r, 1);
            EXPECT_NEAR(shown.g, want.g, 1);
            EXPECT_NEAR(shown.b, want.b, 1);
        }
    }
}

// Without any published profile the dialog takes sRGB and converts nothing.
TEST_F(FullViewTest, TheDialogWithoutAMonitorProfileShowsTheSheetAsRendered) {
    cmmtest::TProfilesFolder profiles;
    const QString savedInstall = InstallFolder;
    InstallFolder = profiles.Path();
    CreateColorVariables();
    TSheet* sheet = Project.AddSheet(40, 30, 0xFF2040C0);
    Project.AddPage(sheet, TRect(0, 0, 40, 30), 1);
    {
        // The inner block ends the dialog before FreeColorVariables runs.
        TFullViewDlg dialog;
        dialog.SetAlbum(Project.Album(), nullptr);
        dialog.SetSheet(sheet);
        dialog.show();
        EXPECT_EQ(dialog.View().ColorTransform(), nullptr);
        // Nothing is converted, so the sheet colour 0xFF2040C0 must come back exactly, without a
        // tolerance.
        EXPECT_EQ(dialog.View().Picture()->Pixel(20, 15), Rgb(0x20, 0x40, 0xC0));
    }
    FreeColorVariables();
    InstallFolder = savedInstall;
}

}  // namespace
}  // namespace brv
