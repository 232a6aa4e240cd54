/*
 * Keeps a table from fixture names to functions that build a window, and turns such windows into
 * pictures that can be compared. PrepareEnvironment loads fonts, skin, texts and number formats
 * and adds the fixtures of the general dialogs; it belongs before the first MakeFixture, which
 * looks up a name and builds a new window. Shoot then renders that window to an image, and
 * ComparePictures judges it against an expected one. The table is the state shared by registration
 * and lookup, and other source files fill it while their globals are initialised.
 */
#include "Fixtures.h"

#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "rtl/Format.h"
#include "skin/InfoDialogs.h"
#include "skin/InstallComponents.h"
#include "skin/PasteEx.h"
#include "skin/Message.h"
#include "skin/ProgressDlg.h"
#include "skin/SkinInterface.h"
#include "skin/TaskDialogEx.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <map>
#include <vector>

namespace brv::shoot {

namespace {

// A static inside a function is built on the first call. Registrations run during the
// initialisation of other files' globals, whose order is not fixed, so a global map might not
// exist yet when the first one arrives.
std::map<QString, TFixtureFactory>& Registry() {
    static std::map<QString, TFixtureFactory> registry;
    return registry;
}

template <class TForm>
std::unique_ptr<QWidget> Shown(std::unique_ptr<TForm> AForm) {
    AForm->show();
    return AForm;
}

std::unique_ptr<QWidget> TaskDialog(const QString& AText, int AIcon, TMsgDlgButtons AButtons) {
    auto dialog = std::make_unique<TTaskDialogEx>();
    dialog->SetMessage(AText);
    dialog->SetIcon(AIcon);
    dialog->SetButtons(AButtons);
    return Shown(std::move(dialog));
}

// Returns the concrete type, because the callers must put the window in its state before Shown
// reduces it to a QWidget. The callback ignores its argument, as no one answers the dialog here.
std::unique_ptr<TInstallComponentsDlg> Installer() {
    return std::make_unique<TInstallComponentsDlg>([](int) {});
}

void RegisterProgramFixtures() {
    RegisterFixture(QStringLiteral("message-box"), [] {
        return TaskDialog(QStringLiteral("¿Desea guardar los cambios del proyecto «Viaje a Lisboa» antes de cerrarlo?"),
                          3, mbYes | mbNo | mbCancel);
    });
    RegisterFixture(QStringLiteral("error-box"), [] {
        return TaskDialog(QStringLiteral("No se pudo abrir el archivo «Boda 2025.qrv»: el archivo está dañado o "
                                         "pertenece a una versión más reciente del programa."),
                          1, mbOK);
    });
    RegisterFixture(QStringLiteral("question"), [] {
        auto dialog = std::make_unique<TMessageDlg>();
        dialog->MessageLbl()->setText(QStringLiteral("¿Desea quitar las 12 fotos elegidas del proyecto?"));
        return Shown(std::move(dialog));
    });
    RegisterFixture(QStringLiteral("exit-advice"), [] { return Shown(std::make_unique<TExitAdviceDlg>()); });
    RegisterFixture(QStringLiteral("advice-box"), [] { return Shown(std::make_unique<TMessageBox4Dlg>()); });
    RegisterFixture(QStringLiteral("enhancement"), [] { return Shown(std::make_unique<TMessageBox7Dlg>()); });
    RegisterFixture(QStringLiteral("progress"), [] {
        auto dialog = std::make_unique<TProgressDlg>();
        // The range is set before the position. 7 of 20 puts the bar at 35 % and agrees with the
        // text.
        dialog->SetMaxPos(20);
        dialog->SetPosition(7);
        dialog->FInfo = QStringLiteral("Colocando las fotos en la hoja 7 de 20...");
        return Shown(std::move(dialog));
    });
    RegisterFixture(QStringLiteral("wait"), [] {
        auto dialog = std::make_unique<TWaitDlg>();
        dialog->SetText(QStringLiteral("Preparando las miniaturas de las fotos..."));
        dialog->IncProgress(35);
        // The timer is stopped after showing, so that one started by the show is caught too and
        // the bar stays still for the picture. The casts are needed because Shown returns a
        // QWidget; the object is still the TWaitDlg made above.
        auto shown = Shown(std::move(dialog));
        static_cast<TWaitDlg&>(*shown).Timer().stop();
        static_cast<TWaitDlg&>(*shown).IncProgress(35);
        return shown;
    });
    RegisterFixture(QStringLiteral("installer-question"), [] {
        auto dialog = Installer();
        dialog->QueryInstall();
        return Shown(std::move(dialog));
    });
    RegisterFixture(QStringLiteral("installer-transfer"), [] {
        auto dialog = Installer();
        dialog->InstallStart();
        dialog->InstallProgress(QStringLiteral("Plantillas\\Boda\\Clasica.qrt"), 64);
        // Delivers whatever the two calls before it have posted to the dialog, so that the picture
        // does not miss a queued update.
        QCoreApplication::sendPostedEvents(dialog.get());
        return Shown(std::move(dialog));
    });
    RegisterFixture(QStringLiteral("paste-special"), [] { return Shown(std::make_unique<TPasteExDlg>()); });
    RegisterFixture(QStringLiteral("align-layers"), [] { return Shown(std::make_unique<TAlignLayersDlg>()); });
    RegisterFixture(QStringLiteral("full-screen"), [] { return Shown(std::make_unique<TFullScreenMessageView>()); });
    RegisterFixture(QStringLiteral("about"), [] { return Shown(std::make_unique<TAboutDlg>()); });
    RegisterFixture(QStringLiteral("trim-info"), [] { return Shown(std::make_unique<TTrimInfoDlg>()); });
    RegisterFixture(QStringLiteral("installer-failure"), [] {
        auto dialog = Installer();
        dialog->QueryInstallFail();
        return Shown(std::move(dialog));
    });
}

}  // namespace

// Needs a running QApplication, since it loads fonts. A second call repeats the loading, but
// registers the general fixtures only once.
void PrepareEnvironment() {
    for (const QString& font : QDir(QStringLiteral(BRV_SHARE_DIR "/Fonts")).entryList({QStringLiteral("*.ttf")})) {
        // entryList gives bare file names, so the folder is put in front again. A folder that does
        // not exist gives an empty list and the loop does nothing.
        QFontDatabase::addApplicationFont(QStringLiteral(BRV_SHARE_DIR "/Fonts/") + font);
    }
    InitializeSkin(QStringLiteral(BRV_SHARE_DIR));
    // 3082 is the Windows language number of Spanish (Spain). It is set before the strings are
    // loaded.
    StringTable().SetLanguageID(3082);
    StringTable().LoadFromFile(QStringLiteral(BRV_SOURCE_DIR "/data/catalogue/strings.xml"));
    // Numbers, sizes and amounts as a Spanish user sees them, whatever the locale of the machine that renders:
    // the pictures must not depend on LANG.
    AppFormatSettings = TFormatSettings::Create(QStringLiteral("es_ES"));
    AppFormatSettings.CurrencyString = QStringLiteral("€");
    AppFormatSettings.CurrencyDecimals = 2;
    AppFormatSettings.CurrencyFormat = 1;
    AppFormatSettings.NegCurrFormat = 8;
    // Copied after the last change above, so that both global settings carry the same currency
    // values.
    FormatSettings = AppFormatSettings;
    QueryInstall = true;
    // Forms of later subsystems may have registered theirs already.
    static bool programFixtures = false;
    // Registering replaces an entry of the same name, so repeating it would overwrite a fixture
    // that had been put in its place since.
    if (!programFixtures) {
        programFixtures = true;
        RegisterProgramFixtures();
    }
}

QString ShareFolder() {
    return QStringLiteral(BRV_SHARE_DIR);
}

// A name registered twice keeps the later function, without any warning.
void RegisterFixture(const QString& AName, TFixtureFactory AFactory) {
    Registry()[AName] = std::move(AFactory);
}

// The map is sorted, so the names come out in the same order on every run, whatever the order of
// registration: about comes before advice-box.
QStringList FixtureNames() {
    QStringList names;
    for (const auto& [name, factory] : Registry()) {
        names << name;
    }
    return names;
}

// Each call builds a new window, which the caller owns. An unknown name gives a null pointer, so
// the result must be tested before it is passed to Shoot.
std::unique_ptr<QWidget> MakeFixture(const QString& AName) {
    const auto it = Registry().find(AName);
    return it != Registry().end() ? it->second() : nullptr;
}

QImage Shoot(QWidget& AForm) {
    return AForm.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Pictures match when few enough pixels differ overall and no single cell of the grid holds too
// many of them. The first test allows for scattered noise; the second catches a small, dense
// change, such as a lost icon, that would vanish in the share of a large picture.
TComparison ComparePictures(const QImage& AExpected, const QImage& AActual, int AChannelTolerance,
                            double AMaxDifferentShare) {
    TComparison result;
    result.SameSize = AExpected.size() == AActual.size();
    // Without equal sizes there is no pairing of pixels, so the result goes back with no
    // difference picture and no counts.
    if (!result.SameSize) {
        return result;
    }
    // Both are brought to 32 bits per pixel, which the casts to QRgb below rely on.
    const QImage expected = AExpected.convertToFormat(QImage::Format_RGB32);
    const QImage actual = AActual.convertToFormat(QImage::Format_RGB32);
    result.Difference = QImage(expected.size(), QImage::Format_RGB32);
    // Rounded up, so that a partial cell at the edge counts: with cells of 16, a width of 100
    // gives (100 + 15) / 16 = 7 columns.
    const int columns = (expected.width() + ComparisonCell - 1) / ComparisonCell;
    std::vector<int> cells(std::size_t(columns) * ((expected.height() + ComparisonCell - 1) / ComparisonCell));
    for (int y = 0; y < expected.height(); ++y) {
        const auto* e = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        const auto* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
        auto* d = reinterpret_cast<QRgb*>(result.Difference.scanLine(y));
        for (int x = 0; x < expected.width(); ++x) {
            // Channels are judged one by one, and a difference equal to the tolerance still
            // passes: with 8, the values 100 and 108 agree, while 100 and 109 differ.
            const bool differs = std::abs(qRed(e[x]) - qRed(a[x])) > AChannelTolerance ||
                                 std::abs(qGreen(e[x]) - qGreen(a[x])) > AChannelTolerance ||
                                 std::abs(qBlue(e[x]) - qBlue(a[x])) > AChannelTolerance;
            if (differs) {
                ++result.DifferentPixels;
                // Cells are stored row by row. With cells of 16 and 7 columns, the pixel (40, 20)
                // falls in row 1, column 2, and so in entry 1 * 7 + 2 = 9.
                ++cells[std::size_t(y / ComparisonCell) * columns + x / ComparisonCell];
                d[x] = qRgb(255, 0, 0);
            } else {
                // Squeezes the expected picture into the light greys from 192 to 255, so that it
                // stays recognisable while the red pixels stand out.
                const int grey = 192 + qGray(e[x]) / 4;
                d[x] = qRgb(grey, grey, grey);
            }
        }
    }
    // The product is formed in double, so a large picture cannot overflow an int. Two empty
    // pictures give 0 / 0, which is not a number; the comparison below is then false and they do
    // not match.
    const double share = double(result.DifferentPixels) / (double(expected.width()) * expected.height());
    result.DenseCells = int(std::count_if(cells.begin(), cells.end(),
                                          [](int ACount) { return ACount > ComparisonCellPixels; }));
    result.Match = share <= AMaxDifferentShare && result.DenseCells == 0;
    return result;
}

}  // namespace brv::shoot
