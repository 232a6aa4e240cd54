/*
 * Turns button clicks, track moves and mouse picks into colour values, and shows such values again
 * without reporting them back. The correction rows hold no result of their own: they emit what the
 * user did and wait for ShowValues, whose flag mutes the signals meanwhile. In the chooser, list,
 * box and edits all end in Choose, which shows the colour in the controls under a lock and then
 * emits it once. The box works in whole HSV steps, so colours pass through RGBToHSV and HSVToRGB
 * on their way in and out.
 */
#include "dialogs/ColorControls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

#include "dialogs/DialogParts.h"
#include "dunmarro/maindefs.h"
#include "platform/imagepack/IEProc.h"
#include "rtl/Math.h"
#include "skin/RepeatClick.h"

namespace brv {

// The six colour steps add up to zero (red: 2 - 1 - 1), so they shift the tint and leave the mean
// that Density() shows as it was. The density steps move all three colours by one, more density
// being darker.
TColorStep ColorStepOf(TColorButton AButton) {
    switch (AButton) {
        case cbRed:
            return {2, -1, -1, 0, 0};
        case cbCyan:
            return {-2, 1, 1, 0, 0};
        case cbGreen:
            return {-1, 2, -1, 0, 0};
        case cbMagenta:
            return {1, -2, 1, 0, 0};
        case cbBlue:
            return {-1, -1, 2, 0, 0};
        case cbYellow:
            return {1, 1, -2, 0, 0};
        case cbMoreDensity:
            return {-1, -1, -1, 0, 0};
        case cbLessDensity:
            return {1, 1, 1, 0, 0};
        case cbMoreContrast:
            return {0, 0, 0, 1, 0};
        case cbLessContrast:
            return {0, 0, 0, -1, 0};
        case cbMoreSaturation:
            return {0, 0, 0, 0, 1};
        case cbLessSaturation:
            return {0, 0, 0, 0, -1};
    }
    // Reached only by a value outside the enum; the zero step changes nothing.
    return {};
}

// Takes channels 0..255 and rounds to whole degrees and percents. Example: (255, 128, 0) has delta
// 255, so V and S are 100 and H is 60 * 128 / 255 = 30.1, rounded to 30.
THSV RGBToHSV(int r, int g, int b) {
    const int max = std::max({r, g, b});
    const int min = std::min({r, g, b});
    const int delta = max - min;
    THSV result;
    result.V = static_cast<int>(Round(max * 100.0 / 255));
    // Black would divide by zero here, so its saturation is set to 0.
    result.S = max == 0 ? 0 : static_cast<int>(Round(delta * 100.0 / max));
    // With equal channels the hue is undefined and the divisions below would fail; H stays 0.
    if (delta == 0) {
        return result;
    }
    double h;
    if (max == r) {
        // Adding 6 before the remainder keeps hues on the magenta side of red positive: (255, 0,
        // 128) gives -0.5 + 6 = 5.5, about 330 degrees.
        h = 60 * std::fmod(double(g - b) / delta + 6, 6.0);
    } else if (max == g) {
        h = 60 * (double(b - r) / delta + 2);
    } else {
        h = 60 * (double(r - g) / delta + 4);
    }
    // Rounding can reach 360, as (255, 0, 1) does with 359.76; the remainder turns that into 0, so
    // H here is 0..359.
    result.H = static_cast<int>(Round(h)) % 360;
    return result;
}

// Out-of-range parts are clamped, and hue 360 wraps to 0, so both ends of the hue bar give the
// same red. The six-argument overload called here takes saturation as 0..1 and value as 0..255.
QColor HSVToRGB(const THSV& AValue) {
    const double h = std::fmod(std::clamp(AValue.H, 0, 360), 360);
    const double s = std::clamp(AValue.S, 0, 100) / 100.0;
    const double v = std::clamp(AValue.V, 0, 100) / 100.0 * 255;
    double r, g, b;
    HSVToRGB(h, s, v, r, g, b);
    auto channel = [](double d) { return static_cast<int>(std::clamp<int64_t>(Round(d), 0, 255)); };
    return QColor(channel(r), channel(g), channel(b));
}

// Built on the first call and kept, so references to it stay valid. The chooser uses its list's
// row number as an index into this vector, so the order here is also the order on screen.
const std::vector<TListColor>& StandardColorList() {
    static const std::vector<TListColor> list = {
        {clNone, QStringLiteral("Ninguno")},
        {RGBToColor(0, 0, 0), QStringLiteral("Negro")},
        {RGBToColor(128, 0, 0), QStringLiteral("Granate")},
        {RGBToColor(0, 128, 0), QStringLiteral("Verde")},
        {RGBToColor(128, 128, 0), QStringLiteral("Oliva")},
        {RGBToColor(0, 0, 128), QStringLiteral("Azul marino")},
        {RGBToColor(128, 0, 128), QStringLiteral("Púrpura")},
        {RGBToColor(0, 128, 128), QStringLiteral("Verde azulado")},
        {RGBToColor(128, 128, 128), QStringLiteral("Gris")},
        {RGBToColor(192, 192, 192), QStringLiteral("Plata")},
        {RGBToColor(255, 0, 0), QStringLiteral("Rojo")},
        {RGBToColor(0, 255, 0), QStringLiteral("Lima")},
        {RGBToColor(255, 255, 0), QStringLiteral("Amarillo")},
        {RGBToColor(0, 0, 255), QStringLiteral("Azul")},
        {RGBToColor(255, 0, 255), QStringLiteral("Fucsia")},
        {RGBToColor(0, 255, 255), QStringLiteral("Aguamarina")},
        {RGBToColor(255, 255, 255), QStringLiteral("Blanco")},
        {RGBToColor(192, 220, 192), QStringLiteral("Verde dinero")},
        {RGBToColor(166, 202, 240), QStringLiteral("Azul cielo")},
        {RGBToColor(255, 251, 240), QStringLiteral("Crema")},
        {RGBToColor(160, 160, 164), QStringLiteral("Gris medio")},
    };
    return list;
}

namespace {

// A TColor holds blue in the high byte and red in the low one, the reverse of QRgb, so the
// channels are taken out one by one.
QColor ScreenColor(TColor AColor) {
    return QColor(ColorRed(AColor), ColorGreen(AColor), ColorBlue(AColor));
}

// Without auto-default, Enter in a dialog does not press a step button, and without focus a click
// leaves the keyboard focus where it was.
QPushButton* RowButton(QWidget* AParent, const QString& AName, const QString& ACaption) {
    auto* button = new QPushButton(ACaption, AParent);
    button->setObjectName(AName);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedWidth(84);
    return button;
}

}  // namespace

TColorRows::TColorRows(QWidget* AParent, TRepeatClick& ARepeatClick, const QString& AMonocromeCaption,
                       bool AWithSepia)
    : QWidget(AParent) {
    setObjectName(QStringLiteral("ColorRows"));
    struct TRowDef {
        const char* Left;
        const char* LeftCaption;
        TColorButton LeftButton;
        const char* Track;
        const char* Label;
        const char* Right;
        const char* RightCaption;
        TColorButton RightButton;
        int Range;
        const char* Title;
    };
    // The order must be that of TColorRow, because the row index is cast to it below and
    // ShowValues fills the tracks by the same index. The left button is the one that lowers the
    // row's value, matching the track's negative side.
    static const TRowDef rows[6] = {
        {"CyanBtn", "cyan", cbCyan, "CRTrack", "CRLbl", "RedBtn", "rojo", cbRed, 100, nullptr},
        {"MagentaBtn", "magenta", cbMagenta, "MGTrack", "MGLbl", "GreenBtn", "verde", cbGreen, 100, nullptr},
        {"YellowBtn", "amarillo", cbYellow, "YBTrack", "YBLbl", "BlueBtn", "azul", cbBlue, 100, nullptr},
        {"MoreDensityBtn", "-", cbMoreDensity, "DTrack", "DLbl", "LessDensityBtn", "+", cbLessDensity, 50, "brillo"},
        {"LessContrastBtn", "-", cbLessContrast, "CTrack", "CLbl", "MoreContrastBtn", "+", cbMoreContrast, 50,
         "contraste"},
        {"LessSaturationBtn", "-", cbLessSaturation, "STrack", "SLbl", "MoreSaturationBtn", "+", cbMoreSaturation,
         50, "saturación"},
    };
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    int line = 0;
    for (int i = 0; i < 6; ++i) {
        const TRowDef& def = rows[i];
        if (def.Title != nullptr) {
            auto* title = new QLabel(QString::fromUtf8(def.Title), this);
            title->setProperty("role", QStringLiteral("secondary"));
            grid->addWidget(title, line++, 1, 1, 2, Qt::AlignHCenter);
        }
        QPushButton* left = RowButton(this, QLatin1String(def.Left), QString::fromUtf8(def.LeftCaption));
        QPushButton* right = RowButton(this, QLatin1String(def.Right), QString::fromUtf8(def.RightCaption));
        auto* track = new QSlider(Qt::Horizontal, this);
        track->setObjectName(QLatin1String(def.Track));
        track->setRange(-def.Range, def.Range);
        track->setPageStep(10);
        track->setMinimumWidth(120);
        auto* label = new QLabel(QStringLiteral("0"), this);
        label->setObjectName(QLatin1String(def.Label));
        label->setFixedWidth(36);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(left, line, 0);
        grid->addWidget(track, line, 1);
        grid->addWidget(right, line, 2);
        grid->addWidget(label, line, 3);
        ++line;
        // Stored by button kind, not by position; the six rows name twelve different kinds, so the
        // loop over FButtons below finds no gap.
        FButtons[def.LeftButton] = left;
        FButtons[def.RightButton] = right;
        FTracks[i] = track;
        FLabels[i] = label;
        const auto row = static_cast<TColorRow>(i);
        // The label follows the track even while ShowValues writes, but the report is held back
        // then. A change without the mouse holding the handle, by keyboard for example, counts as
        // released at once.
        connect(track, &QSlider::valueChanged, this, [this, track, label, row](int AValue) {
            label->setText(QString::number(AValue));
            if (!FSetMode) {
                emit TrackMoved(row, AValue, !track->isSliderDown());
            }
        });
        // Moves during a drag are reported with AReleased false, so letting go needs this last
        // report of the final value.
        connect(track, &QSlider::sliderReleased, this, [this, track, row] {
            if (!FSetMode) {
                emit TrackMoved(row, track->value(), true);
            }
        });
    }
    for (int b = 0; b < 12; ++b) {
        QPushButton* button = FButtons[b];
        const auto kind = static_cast<TColorButton>(b);
        BindRepeatClick(ARepeatClick, button);
        connect(button, &QPushButton::clicked, this, [this, kind] { emit StepClicked(kind); });
    }
    auto toggle = [this](const char* AName, const QString& ACaption) {
        auto* button = new QPushButton(ACaption, this);
        button->setObjectName(QLatin1String(AName));
        button->setCheckable(true);
        button->setAutoDefault(false);
        return button;
    };
    FMonocrome = toggle("MonoCromeChk", AMonocromeCaption);
    FNegative = toggle("NegativeChk", QStringLiteral("Negativo"));
    auto* toggles = new QHBoxLayout;
    toggles->addWidget(FMonocrome);
    toggles->addWidget(FNegative);
    // Without sepia FSepia stays null, and so does what SepiaToggle() returns.
    if (AWithSepia) {
        FSepia = toggle("SepiaChk", QStringLiteral("Sepia"));
        toggles->addWidget(FSepia);
        connect(FSepia, &QPushButton::toggled, this, [this](bool AValue) {
            if (!FSetMode) {
                emit SepiaToggled(AValue);
            }
        });
    }
    grid->addLayout(toggles, line, 0, 1, 4);
    connect(FMonocrome, &QPushButton::toggled, this, [this](bool AValue) {
        if (!FSetMode) {
            emit MonocromeToggled(AValue);
        }
    });
    connect(FNegative, &QPushButton::toggled, this, [this](bool AValue) {
        if (!FSetMode) {
            emit NegativeToggled(AValue);
        }
    });
}

// Setting a track or a toggle emits its change signal at once, inside this call, so the flag has
// to be up before the first write and down after the last. Without it, showing values would look
// like user input to the form.
void TColorRows::ShowValues(const TColorValues& AValues) {
    FSetMode = true;
    const int values[6] = {AValues.Red, AValues.Green, AValues.Blue, AValues.Density(), AValues.Contrast,
                           AValues.Saturation};
    for (int i = 0; i < 6; ++i) {
        if (FTracks[i]->value() != values[i]) {
            // The track clamps to its range, and its handler then writes the clamped number into
            // the label: a red of 130 gives a track at 100 and a label of "100" until the line
            // below puts 130 there.
            FTracks[i]->setValue(values[i]);
        }
        // The label shows the value itself, also beyond the track's range.
        FLabels[i]->setText(QString::number(values[i]));
    }
    FMonocrome->setChecked(AValues.Monocrome);
    FNegative->setChecked(AValues.Negative);
    FSetMode = false;
}

// Switches the child widgets one by one and leaves the enabled state of this widget itself alone.
void TColorRows::SetEnabledAll(bool AValue) {
    for (QWidget* child : findChildren<QWidget*>()) {
        child->setEnabled(AValue);
    }
}

// ---- THSVBox

THSVBox::THSVBox(QWidget* AParent) : QWidget(AParent) {
    setObjectName(QStringLiteral("UserColor"));
    setMinimumSize(150, 110);
    setCursor(Qt::CrossCursor);
}

// The 26 pixels taken off are the 20 of the hue bar and a gap of 6: at a width of 150 the square
// covers 0 to 123 and the bar starts at 130. The minimum of 1 keeps the square from vanishing in a
// very narrow box.
QRect THSVBox::SquareRect() const {
    return QRect(0, 0, std::max(1, width() - 26), height());
}

QRect THSVBox::HueRect() const {
    return QRect(width() - 20, 0, 20, height());
}

// Clamping comes before the comparison, so dragging on past an edge repaints and reports nothing.
// Hues 0 and 360 count as different values, which lets the marker rest at either end of the bar.
void THSVBox::SetValue(const THSV& AValue) {
    const THSV value{std::clamp(AValue.H, 0, 360), std::clamp(AValue.S, 0, 100), std::clamp(AValue.V, 0, 100)};
    if (value == FValue) {
        return;
    }
    FValue = value;
    update();
    emit Changed();
}

void THSVBox::SetColor(const QColor& AColor) {
    // Different HSV values can give the same RGB colour, so when the box already shows this colour
    // its value stays untouched. That also keeps the markers still when the chooser hands the
    // box's own colour back to it.
    if (AColor == Color()) {
        return;
    }
    THSV value = RGBToHSV(AColor.red(), AColor.green(), AColor.blue());
    // A grey has no hue of its own: the box keeps the one it shows.
    if (value.S == 0 || value.V == 0) {
        // The test on V also catches colours too dark for a whole percent: (1, 0, 0) has V = 0.39,
        // rounded to 0.
        value.H = FValue.H;
    }
    FValue = value;
    update();
    emit Changed();
}

// The square is two layers: white to the pure hue from left to right, then transparent to black
// from top to bottom. The order matters, since the black has to darken the finished saturation
// layer.
void THSVBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect square = SquareRect();
    QLinearGradient saturation(square.topLeft(), square.topRight());
    saturation.setColorAt(0, Qt::white);
    saturation.setColorAt(1, HSVToRGB({FValue.H, 100, 100}));
    painter.fillRect(square, saturation);
    QLinearGradient value(square.topLeft(), square.bottomLeft());
    value.setColorAt(0, QColor(0, 0, 0, 0));
    value.setColorAt(1, QColor(0, 0, 0, 255));
    painter.fillRect(square, value);
    const QRect hue = HueRect();
    QLinearGradient hues(hue.topLeft(), hue.bottomLeft());
    // One stop per 60 degrees is enough, because between these hues a single channel changes, and
    // it does so linearly.
    for (int h = 0; h <= 360; h += 60) {
        hues.setColorAt(h / 360.0, HSVToRGB({h, 100, 100}));
    }
    painter.fillRect(hue, hues);
    painter.setPen(QPen(Qt::white, 2));
    // The inverse of PickAt: with a square 124 wide, S = 50 sits at 50 * 123 / 100 = 61. Value
    // runs upwards, so V = 100 is the top row.
    const int x = square.left() + FValue.S * (square.width() - 1) / 100;
    const int y = square.top() + (100 - FValue.V) * (square.height() - 1) / 100;
    painter.drawEllipse(QPoint(x, y), 4, 4);
    painter.setPen(QPen(Qt::black, 1));
    const int hy = hue.top() + FValue.H * (hue.height() - 1) / 360;
    painter.drawRect(hue.left(), hy - 2, hue.width() - 1, 4);
}

// The press decides which part is dragged, and later moves stay with that part even when the
// pointer leaves it; the clamps then hold the value at the edge. A press in the gap sets 0, and
// SetValue gets the unchanged value and does nothing.
void THSVBox::PickAt(const QPoint& APoint, bool AStart) {
    if (AStart) {
        FDragging = HueRect().contains(APoint) ? 2 : (SquareRect().contains(APoint) ? 1 : 0);
    }
    THSV value = FValue;
    if (FDragging == 1) {
        const QRect square = SquareRect();
        // Dividing by width - 1 lets the last pixel reach 100. In a square 124 wide, x = 61 gives
        // 61 * 100 / 123 = 49.6, rounded to 50.
        value.S = std::clamp(Round((APoint.x() - square.left()) * 100.0 / std::max(1, square.width() - 1)),
                             int64_t(0), int64_t(100));
        value.V = 100 - std::clamp(Round((APoint.y() - square.top()) * 100.0 / std::max(1, square.height() - 1)),
                                   int64_t(0), int64_t(100));
    } else if (FDragging == 2) {
        const QRect hue = HueRect();
        value.H = static_cast<int>(std::clamp(Round((APoint.y() - hue.top()) * 360.0 / std::max(1, hue.height() - 1)),
                                              int64_t(0), int64_t(360)));
    }
    SetValue(value);
}

void THSVBox::mousePressEvent(QMouseEvent* AEvent) {
    PickAt(AEvent->position().toPoint(), true);
}

void THSVBox::mouseMoveEvent(QMouseEvent* AEvent) {
    // FDragging is not cleared on release; this button test is what ends a drag, and the next
    // press sets the part anew.
    if (AEvent->buttons() & Qt::LeftButton) {
        PickAt(AEvent->position().toPoint(), false);
    }
}

// ---- TColorChooser

namespace {

// The swatch: the colour, or white crossed in red for no colour.
class TSwatch : public QWidget {
public:
    explicit TSwatch(QWidget* AParent) : QWidget(AParent) {
        setObjectName(QStringLiteral("SelectedColorPnl"));
        setMinimumSize(60, 40);
    }
    void SetColor(TAlphaColor AValue) {
        FColor = AValue;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect r = rect().adjusted(0, 0, -1, -1);
        // Only the value 0 means no colour. Opaque black is 0xFF000000, so it is painted as a
        // colour.
        if (FColor == 0) {
            painter.fillRect(r, Qt::white);
            painter.setPen(QPen(QColor(220, 38, 38), 2));
            painter.drawLine(r.bottomLeft(), r.topRight());
        } else {
            painter.fillRect(r, QColor::fromRgb(FColor & 0xFFFFFF));
        }
        painter.setPen(QColor(0xD0, 0xD5, 0xDD));
        painter.drawRect(r);
    }

private:
    TAlphaColor FColor = 0xFF000000;
};

// The colour fills the inner 14 x 14 pixels and the grey frame takes the outermost ones, so light
// colours still stand out from the list.
QIcon ColorIcon(TColor AColor) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    if (AColor == clNone) {
        painter.setPen(QColor(220, 38, 38));
        painter.drawLine(1, 14, 14, 1);
    } else {
        painter.fillRect(1, 1, 14, 14, ScreenColor(AColor));
    }
    painter.setPen(QColor(0x98, 0xA2, 0xB3));
    painter.drawRect(0, 0, 15, 15);
    return QIcon(pixmap);
}

}  // namespace

// Builds the controls, connects them, and shows the initial colour last, since ShowColor writes to
// the box, the edits and the swatch.
TColorChooser::TColorChooser(QWidget* AParent) : QWidget(AParent) {
    setObjectName(QStringLiteral("ColorChooser"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    grid->addWidget(new QLabel(QStringLiteral("Colores Estandar:"), this), 0, 0);
    FColorLst = new QListWidget(this);
    FColorLst->setObjectName(QStringLiteral("ColorLst"));
    for (const TListColor& entry : StandardColorList()) {
        FColorLst->addItem(new QListWidgetItem(ColorIcon(entry.Color), entry.Name));
    }
    FColorLst->setMinimumWidth(150);
    grid->addWidget(FColorLst, 1, 0, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Color de Usuario:"), this), 0, 1, 1, 4);
    FUserColor = new THSVBox(this);
    grid->addWidget(FUserColor, 1, 1, 1, 4);
    const char* names[6] = {"R", "G", "B", "H", "S", "V"};
    const char* captions[6] = {"Rojo:", "Verde:", "Azul:", "Tono:", "Saturacion:", "Valor:"};
    const int maxima[6] = {255, 255, 255, 360, 100, 100};
    for (int i = 0; i < 6; ++i) {
        auto* label = new QLabel(QString::fromUtf8(captions[i]), this);
        FEdits[i] = new QSpinBox(this);
        FEdits[i]->setObjectName(QLatin1String(names[i]));
        FEdits[i]->setRange(0, maxima[i]);
        // Red, green and blue go down the left pair of columns, hue, saturation and value down the
        // right pair: index 4 gets row 3, its label in column 3 and its edit in column 4.
        const int row = 2 + i % 3;
        const int column = 1 + 2 * (i / 3);
        grid->addWidget(label, row, column);
        grid->addWidget(FEdits[i], row, column + 1);
    }
    grid->addWidget(new QLabel(QStringLiteral("Color Seleccionado:"), this), 5, 0);
    FSwatch = new TSwatch(this);
    grid->addWidget(FSwatch, 5, 1, 1, 4);

    connect(FColorLst, &QListWidget::currentRowChanged, this, [this](int ARow) {
        // The row is -1 when the list has no current item, which must not reach the vector.
        if (FLockCount > 0 || ARow < 0) {
            return;
        }
        const TColor color = StandardColorList()[ARow].Color;
        // The no-colour entry is mapped to 0 by hand, the value by which ShowColor and the swatch
        // recognise it.
        Choose(color == clNone ? 0 : ColorToAlphaColor(color));
    });
    connect(FUserColor, &THSVBox::Changed, this, [this] {
        if (FLockCount == 0) {
            const QColor c = FUserColor->Color();
            Choose(ColorToAlphaColor(RGBToColor(c.red(), c.green(), c.blue())));
        }
    });
    for (int i = 0; i < 6; ++i) {
        connect(FEdits[i], &QSpinBox::valueChanged, this, [this, i] {
            if (FLockCount > 0) {
                return;
            }
            // The lock covers the write into the box, whose Changed signal would otherwise run
            // Choose as well and report the edit twice. It is released before the Choose below.
            ++FLockCount;
            if (i < 3) {
                FUserColor->SetColor(QColor(FEdits[0]->value(), FEdits[1]->value(), FEdits[2]->value()));
            } else {
                FUserColor->SetValue({FEdits[3]->value(), FEdits[4]->value(), FEdits[5]->value()});
            }
            --FLockCount;
            // The result is read back from the box, so the chosen colour is one that whole HSV
            // steps can give, and the edits then show that colour.
            const QColor c = FUserColor->Color();
            Choose(ColorToAlphaColor(RGBToColor(c.red(), c.green(), c.blue())));
        });
    }
    ShowColor(FAlphaColor);
}

// The lock is a counter, so locked sections may nest. The colour and the box come before
// ShowEdits, which reads both. For 0 the box keeps its last colour, giving the user a place to go
// on from.
void TColorChooser::ShowColor(TAlphaColor AValue) {
    ++FLockCount;
    FAlphaColor = AValue;
    if (AValue != 0) {
        FUserColor->SetColor(QColor::fromRgb(AValue & 0xFFFFFF));
    }
    ShowEdits();
    static_cast<TSwatch*>(FSwatch)->SetColor(AValue);
    --FLockCount;
}

// Red, green and blue come from the stored colour, but hue, saturation and value come from the
// box, which keeps a hue for greys that the colour alone would lose. 0xFF336699 shows 51, 102, 153
// and, once the box has converted it, 210, 67, 60.
void TColorChooser::ShowEdits() {
    const THSV hsv = FUserColor->Value();
    const int values[6] = {int((FAlphaColor >> 16) & 0xFF), int((FAlphaColor >> 8) & 0xFF), int(FAlphaColor & 0xFF),
                           hsv.H, hsv.S, hsv.V};
    for (int i = 0; i < 6; ++i) {
        FEdits[i]->setValue(values[i]);
    }
}

// Stores and shows the colour before emitting, so a listener that asks AlphaColor() gets the new
// one.
void TColorChooser::Choose(TAlphaColor AValue) {
    ShowColor(AValue);
    emit ColorChosen(AValue);
}

}  // namespace brv
