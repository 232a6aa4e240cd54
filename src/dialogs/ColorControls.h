// The colour controls the editing dialogs share:
//   - the six colour-correction rows (red, green, blue, brightness, contrast, saturation) with their step
//     buttons, tracks and value labels, and the black-and-white and negative toggles (TColorRows), used by
//     the image layer editor and the colour-correction window;
//   - the HSV colour box (THSVBox) and the colour chooser built on it (TColorChooser): the standard colour
//     list, the HSV box, the red, green, blue and hue, saturation, value edits and the swatch, used by the
//     colour picker and the layer editor's border panel.
// The rules behind them are plain functions and tables, so that tests check them without a window.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <vector>

#include "platform/imagepack/IETypes.h"

class QAbstractButton;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class QSpinBox;

namespace brv {

class TRepeatClick;

// ---- Colour corrections

// The values of a colour correction.
struct TColorValues {
    int Red = 0;
    int Green = 0;
    int Blue = 0;
    int Contrast = 0;
    int Saturation = 0;
    bool Monocrome = false;
    bool Negative = false;
    // The brightness row shows the mean of the three colour values, truncated toward zero.
    int Density() const { return (Red + Green + Blue) / 3; }
    friend bool operator==(const TColorValues&, const TColorValues&) = default;
};

// The twelve step buttons of the rows.
enum TColorButton : int {
    cbRed,
    cbCyan,
    cbGreen,
    cbMagenta,
    cbBlue,
    cbYellow,
    cbMoreDensity,
    cbLessDensity,
    cbMoreContrast,
    cbLessContrast,
    cbMoreSaturation,
    cbLessSaturation,
};

// What one click of a step button adds to each value.
struct TColorStep {
    int Red = 0, Green = 0, Blue = 0, Contrast = 0, Saturation = 0;
};
TColorStep ColorStepOf(TColorButton AButton);

// The rows, in their order on screen.
enum TColorRow : int { crRed, crGreen, crBlue, crDensity, crContrast, crSaturation };

// ---- Colours

// HSV as the colour box speaks it: hue 0..360, saturation and value 0..100.
struct THSV {
    int H = 0, S = 0, V = 0;
    friend bool operator==(const THSV&, const THSV&) = default;
};
THSV RGBToHSV(int r, int g, int b);
QColor HSVToRGB(const THSV& AValue);

// The colours of the standard list: an entry for no colour (alpha colour 0), the sixteen standard colours
// and the four extended ones, in that order, with their names.
struct TListColor {
    TColor Color;  // a screen colour ($00BBGGRR), clNone for the entry for no colour
    QString Name;
};
const std::vector<TListColor>& StandardColorList();

// ---- Widgets

// The colour-correction rows. The form decides what a click or a track does; the rows only show the
// values and report what the user did.
class TColorRows : public QWidget {
    Q_OBJECT

public:
    // AMonocromeCaption is the black-and-white toggle's caption; AWithSepia adds the sepia toggle.
    TColorRows(QWidget* AParent, TRepeatClick& ARepeatClick, const QString& AMonocromeCaption, bool AWithSepia);

    // Writes the values into the tracks, labels and toggles; reports nothing meanwhile. The sepia toggle
    // is not touched.
    void ShowValues(const TColorValues& AValues);
    // While a track is dragged its label shows its value (the brightness row's label the density).
    bool SetMode() const { return FSetMode; }
    void SetEnabledAll(bool AValue);

    QSlider* Track(TColorRow ARow) const { return FTracks[ARow]; }
    QLabel* ValueLabel(TColorRow ARow) const { return FLabels[ARow]; }
    QPushButton* Button(TColorButton AButton) const { return FButtons[AButton]; }
    QPushButton* MonocromeToggle() const { return FMonocrome; }
    QPushButton* NegativeToggle() const { return FNegative; }
    QPushButton* SepiaToggle() const { return FSepia; }

signals:
    void StepClicked(brv::TColorButton AButton);
    // A track's position changed; AReleased when the mouse let go of it (or it moved by keyboard).
    void TrackMoved(brv::TColorRow ARow, int AValue, bool AReleased);
    void MonocromeToggled(bool AValue);
    void NegativeToggled(bool AValue);
    void SepiaToggled(bool AValue);

private:
    QPushButton* FButtons[12] = {};
    QSlider* FTracks[6] = {};
    QLabel* FLabels[6] = {};
    QPushButton* FMonocrome = nullptr;
    QPushButton* FNegative = nullptr;
    QPushButton* FSepia = nullptr;
    bool FSetMode = false;
};

// The HSV colour box: a saturation-value square for the current hue beside a hue bar.
class THSVBox : public QWidget {
    Q_OBJECT

public:
    explicit THSVBox(QWidget* AParent = nullptr);

    THSV Value() const { return FValue; }
    QColor Color() const { return HSVToRGB(FValue); }
    // Both report Changed only when they change what the box shows.
    void SetValue(const THSV& AValue);
    void SetColor(const QColor& AColor);

signals:
    void Changed();

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;

private:
    void PickAt(const QPoint& APoint, bool AStart);
    QRect SquareRect() const;
    QRect HueRect() const;

    THSV FValue;
    int FDragging = 0;  // 1 the square, 2 the hue bar
};

// The colour chooser: the standard list, the HSV box, the red, green, blue edits (0..255) and the hue,
// saturation and value edits, and the swatch of the chosen colour. Any control sets the colour; while
// the chooser writes into its own controls it ignores their changes (its lock).
class TColorChooser : public QWidget {
    Q_OBJECT

public:
    explicit TColorChooser(QWidget* AParent = nullptr);

    // The chosen colour as an alpha colour; 0 is no colour.
    TAlphaColor AlphaColor() const { return FAlphaColor; }
    // Shows AValue in every control without reporting it.
    void ShowColor(TAlphaColor AValue);

    QListWidget* ColorList() const { return FColorLst; }
    THSVBox* HSVBox() const { return FUserColor; }
    QSpinBox* Edit(int AIndex) const { return FEdits[AIndex]; }  // 0 red .. 5 value
    QWidget* Swatch() const { return FSwatch; }

signals:
    // The user chose AValue.
    void ColorChosen(unsigned AValue);

private:
    void Choose(TAlphaColor AValue);
    void ShowEdits();

    QListWidget* FColorLst;
    THSVBox* FUserColor;
    QSpinBox* FEdits[6];
    QWidget* FSwatch;
    TAlphaColor FAlphaColor = 0xFF000000;
    int FLockCount = 0;
};

}  // namespace brv
