// The forms of the program with fixture content, for tools/shoot and the golden-image tests: each fixture
// builds one form, skinned and filled, ready to be rendered. Forms of later subsystems add their fixtures
// with RegisterFixture.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

namespace brv::shoot {

// The skin pack and style sheet of the build tree's install folder, the program's texts from the sources,
// and the install folder's fonts. Needs the GUI application.
void PrepareEnvironment();
// The build tree's install folder (catalogue, skin, fonts).
QString ShareFolder();

using TFixtureFactory = std::function<std::unique_ptr<QWidget>()>;
void RegisterFixture(const QString& AName, TFixtureFactory AFactory);
QStringList FixtureNames();
// nullptr for an unknown name.
std::unique_ptr<QWidget> MakeFixture(const QString& AName);

// The main window with the demo project on its first sheet (0) or the next one (MainWindowFixtures.cpp).
std::unique_ptr<QWidget> MainViewWithDemo(int ASheet, QSize ASize);

// The size of the screen the forms are shown on, for fixtures made to fill it.
QSize ScreenSize();
// A wizard page shown as the wizard shows it: without a frame, over the whole screen.
std::unique_ptr<QWidget> AsTheWizardShowsIt(std::unique_ptr<QWidget> APage);
// What does not fit in a window, one line each: captions cut by the window, by their parent or by their own
// size, and captions and buttons that overlap one another.
QStringList LookAtWindow(QWidget& AWindow);
// A line naming a window that is shown with its frame (the window manager's) beyond the screen, or an empty
// text.
QString FrameOutsideScreen(const QWidget& AWindow);

// The form rendered as it shows on screen (client area; the window frame is the desktop's).
QImage Shoot(QWidget& AForm);

// A comparison of two pictures: pixels differ when a channel differs by more than AChannelTolerance; the
// pictures match when they have one size, at most AMaxDifferentShare of the pixels differ, and no square of
// ComparisonCell pixels holds more than ComparisonCellPixels differing ones. The share lets shading and
// scattered edge pixels pass; the squares do not let a word pass: a changed, added or missing word (a
// letter, even) changes a dense patch of pixels however small it is beside the picture. Difference shows
// differing pixels red over a faded copy of the expected picture; DenseCells counts the squares that fail.
inline constexpr int ComparisonCell = 16;
inline constexpr int ComparisonCellPixels = 6;
struct TComparison {
    bool Match = false;
    bool SameSize = false;
    int DifferentPixels = 0;
    int DenseCells = 0;
    QImage Difference;
};
TComparison ComparePictures(const QImage& AExpected, const QImage& AActual, int AChannelTolerance = 40,
                            double AMaxDifferentShare = 0.01);

}  // namespace brv::shoot
