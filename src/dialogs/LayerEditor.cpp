/*
 * Builds and runs the modal image editor for one photo box: a view on the left, ten sections with
 * their control panels on the right. The controls hold no edits of their own: their signals call
 * the TLayerEditorModel in FEditor, which answers through OnRefresh (controls show its values) and
 * OnPreview (view shows its picture). FSetMode is up while code writes to the controls, so that
 * handlers testing it do not send those values back as user edits. EditFrameBox loads the model
 * from the box, runs the dialog and, after OK, reads the picture first and then the values.
 */
#include "dialogs/LayerEditor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "album/Album.Layers.FrameBox.h"
#include "core/ObjectStorage.h"
#include "core/StringResources.h"
#include "dialogs/ColorControls.h"
#include "dialogs/DialogParts.h"
#include "dialogs/ImageView.h"
#include "dunmarro/maindefs.h"
#include "rtl/Math.h"
#include "rtl/Threads.h"

namespace brv {

namespace {

// The room a window manager's frame takes on each side (the title bar counts as four of them).
constexpr int kFrameAllowance = 8;

// The height of an entry of the border-width list (its 25-pixel picture and a margin).
constexpr int kBorderEntryHeight = 29;

// The section bar's texts and the morphing types, from the string table.
constexpr int kSectionTexts[10] = {5791, 5792, 5793, 5794, 5795, 5796, 5799, 5800, 5801, 5802};
// Entry i labels the radio button with id i, and that id is stored as MorphType, so the order here
// must follow the ids given in MakeMorphingPanel.
constexpr int kMorphTypeTexts[4] = {5803, 5804, 5805, 5806};

// Word wrap lets the longer instructions fold inside the fixed 420-pixel column instead of asking
// for more width than it has.
QLabel* StepLabel(QWidget* AParent, const QString& AText) {
    auto* label = new QLabel(AText, AParent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("font-weight: 600;"));
    return label;
}

// The range 0 to 100 is only a starting point: RefreshControls raises the maximum of the four
// light fields to the photo's size. A value set beyond the current maximum is clamped by the spin
// box, so a wider range has to be set before the value.
QDoubleSpinBox* RealEdit(QWidget* AParent, const QString& AName, double AStep, int ADecimals) {
    auto* edit = new QDoubleSpinBox(AParent);
    edit->setObjectName(AName);
    edit->setRange(0, 100);
    edit->setSingleStep(AStep);
    edit->setDecimals(ADecimals);
    return edit;
}

}  // namespace

// Scales a width in tenths of a millimetre to a line that fits the 25-pixel picture: 15 pixels for
// each 20 tenths, with the width capped at 25. A width of 4 gives 15 * 4 / 20 = 3 pixels and 20
// gives 15; 25 and anything above share the largest result, just under 19. Zero or less gives no
// line.
int BorderSizeLineThickness(int AValue) {
    constexpr int height = 25;
    return AValue > 0 ? MulDiv(height - 10, std::min(AValue, height), 20) : 0;
}

// Draws the sample shown as a list entry's icon: the line centred in height, the caption on top of
// it. For a width of 20 the line is 15 pixels thick and starts at row (25 - 15) / 2 = 5. With no
// border there is no line, just the caption.
QImage BorderSizeBitmap(int AValue) {
    QImage picture(150, 25, QImage::Format_RGB888);
    const TColor background = AlphaColorToColor(0xFFD7D1C9);
    picture.fill(QColor(ColorRed(background), ColorGreen(background), ColorBlue(background)));
    QPainter painter(&picture);
    const int thickness = BorderSizeLineThickness(AValue);
    if (thickness > 0) {
        painter.fillRect(0, (picture.height() - thickness) / 2, picture.width(), thickness, Qt::black);
    }
    // The size is set in pixels, not points, so the caption keeps its height in the 25-pixel
    // picture whatever the screen's resolution.
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(Qt::black);
    if (thickness > 0) {
        // The caption stays readable over the line.
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(QColor(ColorRed(background), ColorGreen(background), ColorBlue(background)));
    }
    // The text comes from the model's own function, so the icon and the entry's tooltip name a
    // width in the same way.
    painter.drawText(picture.rect(), Qt::AlignCenter, TLayerEditorModel::BorderEntryText(AValue));
    return picture;
}

// Creates the controls before the model's handlers are connected and the first panel is chosen,
// because both lead to RefreshControls, which writes to controls of nearly every panel without
// checking that they exist.
TLayerEditorDlg::TLayerEditorDlg(QWidget* AParent) : TSkinForm(AParent) {
    setObjectName(QStringLiteral("LayerEditorDlg"));
    setWindowTitle(QStringLiteral("Editar Imagen"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setMinimumSize(900, 640);
    FRepeatClick.SetRepeatingMaxInterval(100);
    // Each resize starts this half-second timer again, so while the window is being dragged the
    // preview is not redrawn; RefreshView runs once the size has stayed the same for 500 ms.
    FTimer.setInterval(500);
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, [this] { RefreshView(); });

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(12, 12, 12, 12);
    body->setSpacing(12);
    root->addLayout(body, 1);

    FImage = new TImageView(this);
    body->addWidget(FImage, 1);
    // The label is a child of the view and belongs to no layout: resizeEvent places it.
    FWaitLbl = new QLabel(QStringLiteral("Generando Imagen. Por favor, espere..."), FImage);
    FWaitLbl->setObjectName(QStringLiteral("WaitLbl"));
    FWaitLbl->setAlignment(Qt::AlignCenter);
    FWaitLbl->setStyleSheet(
        QStringLiteral("background: rgba(255, 255, 255, 220); padding: 8px; font-weight: 600;"));
    FWaitLbl->hide();

    auto* side = new QVBoxLayout;
    side->setSpacing(8);
    body->addLayout(side);
    FOptions = new QListWidget(this);
    FOptions->setObjectName(QStringLiteral("Options"));
    FOptions->setFixedWidth(420);
    // Ten rows of 24 pixels plus 6 for the list's frame, 246 in all, so that the sections fit
    // without scrolling. A new section needs this count, the loops to 10 and kSectionTexts changed
    // together.
    FOptions->setFixedHeight(10 * 24 + 6);
    // The items are created without text; LoadSkin fills it in. The first six are the main
    // sections, in bold; the last four are the filters, which LoadSkin indents under the effects
    // section.
    for (int i = 0; i < 10; ++i) {
        auto* item = new QListWidgetItem(FOptions);
        item->setSizeHint(QSize(0, 24));
        if (i < 6) {
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
        }
    }
    side->addWidget(FOptions);
    FPanels = new QStackedWidget(this);
    FPanels->setFixedWidth(420);
    // The panels are added in the order of TPanel's values, because RefreshControls uses the
    // model's panel number directly as the index in this stack and as the row in the list. The
    // effects section gets an empty page so that the filters after it keep indexes 6 to 9.
    FPanels->addWidget(MakeColorPanel());
    FPanels->addWidget(MakeBorderPanel());
    FPanels->addWidget(MakeRotationPanel());
    FPanels->addWidget(MakeTrimPanel());
    FPanels->addWidget(MakeRedEyesPanel());
    FPanels->addWidget(new QWidget(this));  // the effects section itself has no panel
    FPanels->addWidget(MakeBlurPanel());
    FPanels->addWidget(MakeMorphingPanel());
    FPanels->addWidget(MakeBumpMapPanel());
    FPanels->addWidget(MakePopArtPanel());
    side->addWidget(FPanels, 1);
    // The row also changes when RefreshControls selects it; FSetMode keeps that from counting as a
    // choice. A row of -1 means that the list has no current entry.
    connect(FOptions, &QListWidget::currentRowChanged, this, [this](int ARow) {
        if (!FSetMode && ARow >= 0) {
            SetPanel(ARow);
        }
    });

    auto* nav = new QWidget(this);
    nav->setObjectName(QStringLiteral("NavPanel"));
    auto* navLayout = new QHBoxLayout(nav);
    navLayout->setContentsMargins(12, 10, 12, 10);
    FApplyAllChk = new QCheckBox(QStringLiteral("Aplicar a todas las imágenes"), nav);
    FApplyAllChk->setObjectName(QStringLiteral("ApplyAllChk"));
    // No FSetMode test is needed here: when RefreshControls ticks the box, the value written back
    // is the one the model already holds, and the setter just stores it.
    connect(FApplyAllChk, &QCheckBox::toggled, this, [this](bool AValue) { FEditor.SetApplyAll(AValue); });
    navLayout->addWidget(FApplyAllChk);
    navLayout->addStretch(1);
    // Automatic default is switched off so that Enter keeps going to the OK button, made the
    // default below, and not to whichever button last had the focus.
    auto navButton = [&](const QString& AName, const QString& ACaption) {
        auto* button = new QPushButton(ACaption, nav);
        button->setObjectName(AName);
        button->setAutoDefault(false);
        button->setMinimumWidth(110);
        navLayout->addWidget(button);
        return button;
    };
    QPushButton* undo = navButton(QStringLiteral("UndoBtn"), QStringLiteral("Deshacer"));
    QPushButton* cancel = navButton(QStringLiteral("CancelBtn"), QStringLiteral("Cancelar"));
    QPushButton* ok = navButton(QStringLiteral("OkBtn"), QStringLiteral("Aceptar"));
    ok->setDefault(true);
    connect(undo, &QPushButton::clicked, this, [this] { FEditor.Undo(); });
    SetModalResult(ok, mrOk);
    SetModalResult(cancel, mrCancel);
    root->addWidget(nav);

    // From here on the model drives the form. These handlers capture the form itself, which is why
    // the destructor clears them.
    FEditor.OnRefresh = [this] { RefreshControls(); };
    FEditor.OnPreview = [this] { ShowPreview(); };
    FEditor.OnWait = [this](bool AValue) {
        FWaitLbl->setVisible(AValue);
        if (AValue) {
            // repaint() draws the label at once. An ordinary update would wait for the event loop,
            // which does not run while the model works on the main thread.
            FWaitLbl->repaint();
        }
    };
    // 1024 x 768 where the screen has room for it with the window's frame; on a screen of that size the
    // editor keeps inside its free area, frame included.
    QSize size(1024, 768);
    // With a free area of 1024 x 768 the window gets 1024 - 2 * 8 = 1008 by 768 - 5 * 8 = 728: a
    // frame allowance on both sides, and in height four for the title bar and one for the bottom.
    // The screen is the parent's, or the primary one without a parent.
    if (const QScreen* screen = AParent != nullptr ? AParent->screen() : QGuiApplication::primaryScreen()) {
        const QRect free = screen->availableGeometry();
        size = size.boundedTo(QSize(free.width() - 2 * kFrameAllowance, free.height() - 5 * kFrameAllowance));
    }
    resize(size);
    // The model starts at lpNone, so this counts as a change of panel and passes the early return
    // in SetPanel. LoadSkin comes after it because it fills in texts and ends with another refresh
    // of the controls.
    SetPanel(TLayerEditorModel::lpColor);
    LoadSkin();
}

TLayerEditorDlg::~TLayerEditorDlg() {
    // The editor's handlers point into this form, which goes first.
    FEditor.OnRefresh = nullptr;
    FEditor.OnPreview = nullptr;
    FEditor.OnWait = nullptr;
}

// Puts the string table's texts on items and radio buttons that were created blank. The six
// leading spaces set the four filters under the effects section. It reads FOptions and FMorphType
// without a check, so it may run only after the panels are built.
void TLayerEditorDlg::LoadSkin() {
    TSkinForm::LoadSkin();
    for (int i = 0; i < 10; ++i) {
        const QString text = GetResourceString(kSectionTexts[i]);
        FOptions->item(i)->setText(i < 6 ? text : QStringLiteral("      ") + text);
    }
    const QList<QAbstractButton*> types = FMorphType->buttons();
    for (int i = 0; i < types.size() && i < 4; ++i) {
        types[i]->setText(GetResourceString(kMorphTypeTexts[i]));
    }
    RefreshControls();
}

// Makes a button for single-step actions and binds it to the shared FRepeatClick, whose interval
// the constructor limits. The handlers therefore do one small step per click and keep no state
// between clicks. Without a focus policy the button leaves the keyboard focus where it was.
QPushButton* TLayerEditorDlg::RepeatButton(QWidget* AParent, const QString& AName, const QString& ACaption) {
    auto* button = new QPushButton(ACaption, AParent);
    button->setObjectName(AName);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::NoFocus);
    BindRepeatClick(FRepeatClick, button);
    return button;
}

QWidget* TLayerEditorDlg::MakeColorPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("ColorPnl"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    FColorRows = new TColorRows(panel, FRepeatClick, QStringLiteral("Blanco/Negro"), true);
    layout->addWidget(FColorRows);
    layout->addStretch(1);
    connect(FColorRows, &TColorRows::StepClicked, this,
            [this](TColorButton AButton) { FEditor.ColorStep(AButton); });
    // Positions passed while a track is being dragged are ignored; the model gets one value, on
    // release, and so redraws once for a drag instead of at every step.
    connect(FColorRows, &TColorRows::TrackMoved, this, [this](TColorRow ARow, int AValue, bool AReleased) {
        if (AReleased) {
            FEditor.ColorTrackReleased(ARow, AValue);
        }
    });
    connect(FColorRows, &TColorRows::MonocromeToggled, this,
            [this](bool AValue) { FEditor.SetMonocrome(AValue); });
    connect(FColorRows, &TColorRows::NegativeToggled, this,
            [this](bool AValue) { FEditor.SetNegative(AValue); });
    connect(FColorRows, &TColorRows::SepiaToggled, this, [this](bool AValue) { FEditor.SetSepia(AValue); });
    return panel;
}

QWidget* TLayerEditorDlg::MakeBorderPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("BorderPnl"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    FBorderColor = new TColorChooser(panel);
    layout->addWidget(FBorderColor);
    layout->addWidget(new QLabel(QStringLiteral("Escoge el color de borde"), panel));
    FBorderWidthLst = new QListWidget(panel);
    FBorderWidthLst->setObjectName(QStringLiteral("BorderWidthLst"));
    FBorderWidthLst->setIconSize(QSize(150, 25));
    // Three entries at least, so that the panel keeps within the editor on a screen of 1024 x 768.
    FBorderWidthLst->setMinimumHeight(3 * kBorderEntryHeight + 4);
    layout->addWidget(FBorderWidthLst, 1);
    auto* apply = new QPushButton(QStringLiteral("Aplicar"), panel);
    apply->setObjectName(QStringLiteral("BorderColorAplyBtn"));
    apply->setAutoDefault(false);
    layout->addWidget(apply, 0, Qt::AlignRight);
    // The comparison does the work FSetMode does elsewhere: a signal carrying the colour the model
    // already holds, such as one caused by showing that colour, starts no new drawing.
    connect(FBorderColor, &TColorChooser::ColorChosen, this, [this](unsigned AValue) {
        if (AValue != FEditor.BorderAlphaColor()) {
            FEditor.SetBorderAlphaColor(AValue);
        }
    });
    // FSetMode matters here beyond saving a redraw. The model holds the border in pixels and picks
    // the matching entry; if that selection came back as a choice, the entry's own width could
    // replace the width held.
    connect(FBorderWidthLst, &QListWidget::currentRowChanged, this, [this](int ARow) {
        if (!FSetMode && ARow >= 0) {
            FEditor.SelectBorderEntry(ARow);
        }
    });
    // Colour and width reach the model as soon as they are chosen, so this button has nothing to
    // store and just draws the preview again.
    connect(apply, &QPushButton::clicked, this, [this] { FEditor.UpdatePreview(); });
    return panel;
}

QWidget* TLayerEditorDlg::MakeRotationPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("RotationPnl"));
    auto* layout = new QGridLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto plain = [panel](const QString& AName, const QString& ACaption) {
        auto* button = new QPushButton(ACaption, panel);
        button->setObjectName(AName);
        button->setAutoDefault(false);
        return button;
    };
    layout->addWidget(StepLabel(panel, QStringLiteral("1 - Giro +90º / -90º")), 0, 0, 1, 3);
    QPushButton* left90 = plain(QStringLiteral("RotateLeft90Btn"), QStringLiteral("+90º"));
    QPushButton* right90 = plain(QStringLiteral("RotateRight90Btn"), QStringLiteral("-90º"));
    layout->addWidget(left90, 1, 0);
    layout->addWidget(right90, 1, 1);
    layout->addWidget(StepLabel(panel, QStringLiteral("2 - Giro personalizado (grado a grado)")), 2, 0, 1, 3);
    QPushButton* left = RepeatButton(panel, QStringLiteral("RotateLeftBtn"), QStringLiteral("+1º"));
    QPushButton* right = RepeatButton(panel, QStringLiteral("RotateRightBtn"), QStringLiteral("-1º"));
    FCustomRotation = new QSpinBox(panel);
    FCustomRotation->setObjectName(QStringLiteral("CustomRotation"));
    // The range reaches 360 although the model keeps 0 to 359: a step up from 359 gives 360, which
    // the model turns into 0, and the refresh that follows puts 0 back in the box.
    FCustomRotation->setRange(0, 360);
    layout->addWidget(left, 3, 0);
    layout->addWidget(FCustomRotation, 3, 1);
    layout->addWidget(right, 3, 2);
    layout->addWidget(StepLabel(panel, QStringLiteral("3 - Voltear Horizontal / Vertical")), 4, 0, 1, 3);
    QPushButton* flipH = plain(QStringLiteral("FlipHBtn"), QStringLiteral("Horizontal"));
    QPushButton* flipV = plain(QStringLiteral("FlipVBtn"), QStringLiteral("Vertical"));
    layout->addWidget(flipH, 5, 0);
    layout->addWidget(flipV, 5, 1);
    layout->setRowStretch(6, 1);
    // The sums are passed on unwrapped, because the model brings any angle into 0 to 359: 300 + 90
    // = 390 becomes 30, and 45 - 90 = -45 becomes 315. The same holds for the steps of one degree.
    connect(left90, &QPushButton::clicked, this,
            [this] { FEditor.SetFrameRotation(FEditor.FrameRotation() + 90); });
    connect(right90, &QPushButton::clicked, this,
            [this] { FEditor.SetFrameRotation(FEditor.FrameRotation() - 90); });
    connect(left, &QPushButton::clicked, this,
            [this] { FEditor.SetFrameRotation(FEditor.FrameRotation() + 1); });
    connect(right, &QPushButton::clicked, this,
            [this] { FEditor.SetFrameRotation(FEditor.FrameRotation() - 1); });
    // This also fires when RefreshControls shows an angle set by the buttons; FSetMode stops that
    // echo.
    connect(FCustomRotation, &QSpinBox::valueChanged, this, [this](int AValue) {
        if (!FSetMode) {
            FEditor.SetFrameRotation(AValue);
        }
    });
    connect(flipH, &QPushButton::clicked, this, [this] { FEditor.FlipHorizontal(); });
    connect(flipV, &QPushButton::clicked, this, [this] { FEditor.FlipVertical(); });
    return panel;
}

QWidget* TLayerEditorDlg::MakeTrimPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("TrimPnl"));
    auto* layout = new QGridLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(StepLabel(panel, QStringLiteral("1 - Consola de movimiento")), 0, 0, 1, 3);
    QPushButton* up = RepeatButton(panel, QStringLiteral("MoveUpBtn"), QStringLiteral("▲"));
    QPushButton* down = RepeatButton(panel, QStringLiteral("MoveDownBtn"), QStringLiteral("▼"));
    QPushButton* left = RepeatButton(panel, QStringLiteral("MoveLeftBtn"), QStringLiteral("◀"));
    QPushButton* right = RepeatButton(panel, QStringLiteral("MoveRightBtn"), QStringLiteral("▶"));
    auto* center = new QPushButton(QStringLiteral("●"), panel);
    center->setObjectName(QStringLiteral("CenterBtn"));
    center->setAutoDefault(false);
    layout->addWidget(up, 1, 1);
    layout->addWidget(left, 2, 0);
    layout->addWidget(center, 2, 1);
    layout->addWidget(right, 2, 2);
    layout->addWidget(down, 3, 1);
    layout->addWidget(StepLabel(panel, QStringLiteral("2 - Ampliar / Reducir")), 4, 0, 1, 3);
    QPushButton* more = RepeatButton(panel, QStringLiteral("ZoomMoreBtn"), QStringLiteral("+"));
    QPushButton* minus = RepeatButton(panel, QStringLiteral("ZoomMinusBtn"), QStringLiteral("-"));
    layout->addWidget(more, 5, 0);
    layout->addWidget(minus, 5, 2);
    layout->setRowStretch(6, 1);
    // The step is read from the view at each click, since it depends on the zoom at that moment:
    // with a ScreenPixel of 2 the frame moves by 2 pixels of the view's picture. The handlers
    // below capture this lambda by copy, as the local one is gone when this method returns.
    auto move = [this](int dx, int dy) { FEditor.MoveTrim(dx, dy, FImage->ScreenPixel()); };
    connect(up, &QPushButton::clicked, this, [move] { move(0, -1); });
    connect(down, &QPushButton::clicked, this, [move] { move(0, 1); });
    connect(left, &QPushButton::clicked, this, [move] { move(-1, 0); });
    connect(right, &QPushButton::clicked, this, [move] { move(1, 0); });
    connect(center, &QPushButton::clicked, this, [this] { FEditor.CenterTrim(); });
    // The zoom buttons grow or shrink the framed part (the selection).
    connect(more, &QPushButton::clicked, this, [this] { FEditor.ZoomTrim(true, FImage->ScreenPixel()); });
    connect(minus, &QPushButton::clicked, this, [this] { FEditor.ZoomTrim(false, FImage->ScreenPixel()); });
    // One view serves both selecting panels. In the framing panel a changed selection becomes the
    // trim at once; in the red-eye panel it must not touch the trim and is read only when the
    // correction button is pressed.
    connect(FImage, &TImageView::SelectionChanged, this, [this] {
        if (FEditor.Panel() == TLayerEditorModel::lpTrim) {
            FEditor.SelectionChange(FImage->Selection());
        }
    });
    return panel;
}

QWidget* TLayerEditorDlg::MakeRedEyesPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("RedEyesPnl"));
    auto* layout = new QGridLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(StepLabel(panel, QStringLiteral("1 - Haz click con el ratón encima de la imagen.")), 0,
                      0, 1, 3);
    layout->addWidget(
        StepLabel(panel, QStringLiteral("2 - Selecciona con el recuadro la zona de ojos rojos a corregir.")),
        1, 0, 1, 3);
    layout->addWidget(
        StepLabel(panel, QStringLiteral("3 - Amplía o reduce la imagen para ver mejor los ojos.")), 2, 0, 1,
        3);
    QPushButton* less = RepeatButton(panel, QStringLiteral("LessZoomBtn"), QStringLiteral("-"));
    QPushButton* more = RepeatButton(panel, QStringLiteral("MoreZoomBtn"), QStringLiteral("+"));
    FZoomTrack = new QSlider(Qt::Horizontal, panel);
    FZoomTrack->setObjectName(QStringLiteral("ZoomTrack"));
    // Range and value are set before the signal is connected further down, so this starting value
    // does not change the view's zoom.
    FZoomTrack->setRange(0, 1000);
    FZoomTrack->setValue(100);
    layout->addWidget(less, 3, 0);
    layout->addWidget(FZoomTrack, 3, 1);
    layout->addWidget(more, 3, 2);
    auto* apply = new QPushButton(QStringLiteral("Corregir ojos rojos"), panel);
    apply->setObjectName(QStringLiteral("RedEyesApplyBtn"));
    apply->setAutoDefault(false);
    layout->addWidget(apply, 4, 0, 1, 3);
    layout->setRowStretch(5, 1);
    // The buttons move the zoom by half a unit, finer than the slider, which holds whole numbers.
    // The two handlers below keep the slider from rounding that half away.
    connect(less, &QPushButton::clicked, this, [this] { FImage->SetZoom(FImage->Zoom() - 0.5); });
    connect(more, &QPushButton::clicked, this, [this] { FImage->SetZoom(FImage->Zoom() + 0.5); });
    // Acts only when the slider shows something other than the rounded zoom. With a zoom of 101.5
    // the slider stands at 102, and a signal for 102 leaves the 101.5 alone.
    connect(FZoomTrack, &QSlider::valueChanged, this, [this](int AValue) {
        if (!FSetMode && Round(FImage->Zoom()) != AValue) {
            FImage->SetZoom(AValue);
        }
    });
    // The opposite direction: the slider follows zoom changes made in the view or by the buttons.
    // FSetMode is up meanwhile, otherwise moving the slider from 101 to 102 could set a zoom of
    // 101.5 to 102.
    connect(FImage, &TImageView::ZoomChanged, this, [this] {
        FSetMode = true;
        FZoomTrack->setValue(static_cast<int>(Round(FImage->Zoom())));
        FSetMode = false;
    });
    // The selection is passed in pixels of the view's picture, which for this panel is drawn at
    // the photo's resolution; the model maps the area back to the working copy.
    connect(apply, &QPushButton::clicked, this, [this] { FEditor.RemoveRedEyes(FImage->Selection()); });
    return panel;
}

QWidget* TLayerEditorDlg::MakeBlurPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("FilterBlurPnl"));
    auto* layout = new QGridLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    FBlurActive = new QCheckBox(QStringLiteral("Filtro Blur Activo"), panel);
    FBlurActive->setObjectName(QStringLiteral("BlurActive"));
    FRadius = RealEdit(panel, QStringLiteral("Radius"), 0.5, 1);
    layout->addWidget(FBlurActive, 0, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Radio"), panel), 1, 0);
    layout->addWidget(FRadius, 1, 1);
    layout->setRowStretch(2, 1);
    // The pattern of all the filter controls: a small function changes one field of a copy of the
    // parameters, and ChangeEffects hands the whole set to the model.
    connect(FBlurActive, &QCheckBox::toggled, this,
            [this](bool AValue) { ChangeEffects([AValue](TEffectParams& p) { p.Blur = AValue; }); });
    connect(FRadius, &QDoubleSpinBox::valueChanged, this,
            [this](double AValue) { ChangeEffects([AValue](TEffectParams& p) { p.BlurRadius = AValue; }); });
    return panel;
}

QWidget* TLayerEditorDlg::MakeMorphingPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("FilterMorphingPnl"));
    auto* layout = new QGridLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    FMorphingActive = new QCheckBox(QStringLiteral("Filtro Morphing Activo"), panel);
    FMorphingActive->setObjectName(QStringLiteral("MorphingActive"));
    layout->addWidget(FMorphingActive, 0, 0, 1, 2);
    auto* group = new QGroupBox(QStringLiteral("Tipo de filtro"), panel);
    group->setObjectName(QStringLiteral("MorphType"));
    auto* groupLayout = new QVBoxLayout(group);
    FMorphType = new QButtonGroup(this);
    // The button's id is the MorphType it stands for, 0 to 3; RefreshControls finds the button
    // again by that id. The texts come later, from LoadSkin.
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(group);
        FMorphType->addButton(radio, i);
        groupLayout->addWidget(radio);
    }
    layout->addWidget(group, 1, 0, 1, 2);
    FMorphSize = RealEdit(panel, QStringLiteral("MorphSize"), 0.1, 1);
    layout->addWidget(new QLabel(QStringLiteral("Tamaño de ventana"), panel), 2, 0);
    layout->addWidget(FMorphSize, 2, 1);
    layout->setRowStretch(3, 1);
    connect(FMorphingActive, &QCheckBox::toggled, this,
            [this](bool AValue) { ChangeEffects([AValue](TEffectParams& p) { p.Morphing = AValue; }); });
    // idClicked is emitted when the user clicks, not when RefreshControls calls setChecked, so
    // showing the type raises no signal here.
    connect(FMorphType, &QButtonGroup::idClicked, this,
            [this](int AId) { ChangeEffects([AId](TEffectParams& p) { p.MorphType = AId; }); });
    // The field shows one decimal but the parameter is a whole number: 2.6 is stored as 3.
    connect(FMorphSize, &QDoubleSpinBox::valueChanged, this, [this](double AValue) {
        ChangeEffects([AValue](TEffectParams& p) { p.MorphSize = static_cast<int>(Round(AValue)); });
    });
    return panel;
}

QWidget* TLayerEditorDlg::MakeBumpMapPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("FilterBumpMapPnl"));
    auto* layout = new QGridLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    FBumpMapActive = new QCheckBox(QStringLiteral("Filtro BumpMap Activo"), panel);
    FBumpMapActive->setObjectName(QStringLiteral("BumpMapActive"));
    layout->addWidget(FBumpMapActive, 0, 0, 1, 4);
    const char* names[4] = {"LightX", "LightY", "LampX", "LampY"};
    const char* captions[4] = {"X :", "Y :", "Ancho :", "Alto :"};
    auto* origin = new QGroupBox(QStringLiteral("Origen de la luz"), panel);
    auto* size = new QGroupBox(QStringLiteral("Dimensiones de la luz"), panel);
    auto* originLayout = new QGridLayout(origin);
    auto* sizeLayout = new QGridLayout(size);
    // Indexes 0 and 1 go to the origin group and 2 and 3 to the size group, each at row i % 2. The
    // order X, Y, width, height is repeated in the names, the captions, the table of fields below
    // and the two arrays in RefreshControls; they must stay in step.
    for (int i = 0; i < 4; ++i) {
        FLight[i] = RealEdit(panel, QLatin1String(names[i]), 0.1, 1);
        QGridLayout* target = i < 2 ? originLayout : sizeLayout;
        target->addWidget(new QLabel(QLatin1String(captions[i]), panel), i % 2, 0);
        target->addWidget(FLight[i], i % 2, 1);
        connect(FLight[i], &QDoubleSpinBox::valueChanged, this, [this, i](double AValue) {
            const int value = static_cast<int>(Round(AValue));
            ChangeEffects([i, value](TEffectParams& p) {
                // The table points into the parameter set passed in, so it has to be built inside
                // the function, at each call, and not kept outside it.
                int* fields[4] = {&p.LightX, &p.LightY, &p.LampX, &p.LampY};
                *fields[i] = value;
            });
        });
    }
    layout->addWidget(origin, 1, 0, 1, 2);
    layout->addWidget(size, 1, 2, 1, 2);
    FPcf = RealEdit(panel, QStringLiteral("pcf"), 0.1, 1);
    layout->addWidget(new QLabel(QStringLiteral("Cantidad de imágen fuente"), panel), 2, 0, 1, 3);
    layout->addWidget(FPcf, 2, 3);
    layout->addWidget(new QLabel(QStringLiteral("Color de la luz"), panel), 3, 0, 1, 4);
    FLightColor = new THSVBox(panel);
    FLightColor->setObjectName(QStringLiteral("LightColor"));
    FLightColor->setFixedHeight(120);
    layout->addWidget(FLightColor, 4, 0, 1, 3);
    FLightColorSelected = new QWidget(panel);
    FLightColorSelected->setObjectName(QStringLiteral("LightColorSelected"));
    FLightColorSelected->setAutoFillBackground(true);
    FLightColorSelected->setFixedSize(60, 40);
    layout->addWidget(FLightColorSelected, 4, 3, Qt::AlignTop);
    layout->setRowStretch(5, 1);
    connect(FBumpMapActive, &QCheckBox::toggled, this,
            [this](bool AValue) { ChangeEffects([AValue](TEffectParams& p) { p.BumpMap = AValue; }); });
    connect(FPcf, &QDoubleSpinBox::valueChanged, this, [this](double AValue) {
        ChangeEffects([AValue](TEffectParams& p) { p.Pcf = static_cast<int>(Round(AValue)); });
    });
    // The swatch is coloured whatever the source of the change, while ChangeEffects ignores the
    // call if the colour was set by RefreshControls.
    connect(FLightColor, &THSVBox::Changed, this, [this] {
        const QColor c = FLightColor->Color();
        QPalette palette = FLightColorSelected->palette();
        palette.setColor(QPalette::Window, c);
        FLightColorSelected->setPalette(palette);
        ChangeEffects([c](TEffectParams& p) {
            // This structure is filled with blue first: pure red, 255 0 0, is written as {0, 0,
            // 255}. In another order red and blue would trade places in the light.
            p.LightColor = TRGB{uint8_t(c.blue()), uint8_t(c.green()), uint8_t(c.red())};
        });
    });
    return panel;
}

QWidget* TLayerEditorDlg::MakePopArtPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("FilterPopArtPnl"));
    auto* layout = new QGridLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    FPopArtActive = new QCheckBox(QStringLiteral("Filtro PopArt Activo"), panel);
    FPopArtActive->setObjectName(QStringLiteral("PopArtActive"));
    layout->addWidget(FPopArtActive, 0, 0, 1, 3);
    for (int i = 0; i < 4; ++i) {
        layout->addWidget(new QLabel(QStringLiteral("Tono Imagen %1").arg(i + 1), panel), 1 + i, 0);
        FPopTracks[i] = new QSlider(Qt::Horizontal, panel);
        FPopTracks[i]->setObjectName(QStringLiteral("PopImage%1Track").arg(i + 1));
        FPopTracks[i]->setRange(-180, 180);
        FPopLabels[i] = new QLabel(panel);
        FPopLabels[i]->setFixedWidth(36);
        FPopLabels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(FPopTracks[i], 1 + i, 1);
        layout->addWidget(FPopLabels[i], 1 + i, 2);
        QSlider* track = FPopTracks[i];
        // Reads the slider when it is called rather than taking a value, so that it can serve both
        // signals below. The index and the pointer are captured by copy because they change with
        // each turn of the loop.
        auto release = [this, i, track] {
            const int value = track->value();
            ChangeEffects([i, value](TEffectParams& p) { p.PopHues[i] = value; });
        };
        // During a drag only the number beside the track follows; the effects are recomputed on
        // release. Changes made without holding the handle, by keyboard for instance, have no
        // release to wait for and are stored at once.
        connect(track, &QSlider::valueChanged, this, [this, i, track, release](int AValue) {
            FPopLabels[i]->setText(QString::number(AValue));
            if (!track->isSliderDown()) {
                release();
            }
        });
        connect(track, &QSlider::sliderReleased, this, release);
    }
    layout->setRowStretch(5, 1);
    connect(FPopArtActive, &QCheckBox::toggled, this,
            [this](bool AValue) { ChangeEffects([AValue](TEffectParams& p) { p.PopArt = AValue; }); });
    return panel;
}

// The single way from the filter controls to the model. It changes a copy, so SetEffects can still
// compare the new set with the one it holds and decide whether to recompute. While RefreshControls
// is writing it does nothing; otherwise a half-filled form would be read as a series of edits.
void TLayerEditorDlg::ChangeEffects(const std::function<void(TEffectParams&)>& AChange) {
    if (FSetMode) {
        return;
    }
    TEffectParams params = FEditor.Effects();
    AChange(params);
    FEditor.SetEffects(params);
}

// Clears the view's selection mode and ratio before the model changes panel. The order matters:
// entering the framing panel makes the model report a new preview, and ShowPreview then sets that
// panel's ratio and selection, which a later reset would wipe out. Fit comes last because the new
// panel may show a picture of another size.
void TLayerEditorDlg::SetPanel(int APanel) {
    if (APanel == FEditor.Panel()) {
        return;
    }
    const bool selecting = APanel == TLayerEditorModel::lpTrim || APanel == TLayerEditorModel::lpRedEyes;
    FImage->SetSelectionMode(false);
    FImage->SetAspectRatio(-1);
    FImage->SetSelectionMode(selecting);
    FEditor.SetPanel(APanel);
    FImage->Fit();
}

// Copies the model's state to the controls, all of it each time, so any change in the model can
// call it without saying what changed. FSetMode must be up from the first write to the last, as
// most setters here emit the same signals as a user's edit.
void TLayerEditorDlg::RefreshControls() {
    FSetMode = true;
    const int panel = FEditor.Panel();
    if (panel >= 0) {
        FOptions->setCurrentRow(panel);
        FPanels->setCurrentIndex(panel);
    }
    FColorRows->ShowValues(FEditor.Colors());
    FBorderColor->ShowColor(FEditor.BorderAlphaColor());
    const auto& entries = FEditor.BorderEntries();
    // The icons are drawn again only when the offered widths changed. The list keeps the string it
    // was built from in its "sizes" property, because the count alone is not enough: "0,10,20" and
    // "0,10,30" both give three entries.
    if (FBorderWidthLst->count() != static_cast<int>(entries.size()) ||
        FBorderWidthLst->property("sizes").toString() != FEditor.BorderSizes()) {
        FBorderWidthLst->clear();
        for (const auto& entry : entries) {
            auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(BorderSizeBitmap(entry.Value))),
                                             QString(), FBorderWidthLst);
            item->setToolTip(entry.Text);
            item->setSizeHint(QSize(156, kBorderEntryHeight));
        }
        FBorderWidthLst->setProperty("sizes", FEditor.BorderSizes());
    }
    // An index of -1, when no entry matches the border, leaves the list with no current row.
    FBorderWidthLst->setCurrentRow(FEditor.BorderIndex());
    FCustomRotation->setValue(FEditor.FrameRotation());
    const TEffectParams& effects = FEditor.Effects();
    FBlurActive->setChecked(effects.Blur);
    FRadius->setValue(effects.BlurRadius);
    FMorphingActive->setChecked(effects.Morphing);
    // A type outside 0 to 3 has no button, so the radio buttons then stay as they were.
    if (QAbstractButton* type = FMorphType->button(effects.MorphType)) {
        type->setChecked(true);
    }
    FMorphSize->setValue(effects.MorphSize);
    FBumpMapActive->setChecked(effects.BumpMap);
    // The light's position and size reach across the photo.
    const int photoWidth = FEditor.WorkingCopy() != nullptr ? FEditor.WorkingCopy()->Width() : 100;
    // Before a picture is set there is no working copy, and 100 stands in for its size, the same
    // as the fields' first maximum.
    const int photoHeight = FEditor.WorkingCopy() != nullptr ? FEditor.WorkingCopy()->Height() : 100;
    const int light[4] = {effects.LightX, effects.LightY, effects.LampX, effects.LampY};
    const int maxima[4] = {photoWidth, photoHeight, photoWidth, photoHeight};
    for (int i = 0; i < 4; ++i) {
        // The maximum goes first: in a photo 4000 pixels wide a LightX of 2500 would otherwise be
        // cut to 100. A photo smaller than 100 pixels still gets a range up to 100.
        FLight[i]->setMaximum(std::max(100, maxima[i]));
        FLight[i]->setValue(light[i]);
    }
    FPcf->setValue(effects.Pcf);
    const QColor lightColor(effects.LightColor.r, effects.LightColor.g, effects.LightColor.b);
    FLightColor->SetColor(lightColor);
    QPalette palette = FLightColorSelected->palette();
    palette.setColor(QPalette::Window, lightColor);
    FLightColorSelected->setPalette(palette);
    FPopArtActive->setChecked(effects.PopArt);
    for (int i = 0; i < 4; ++i) {
        FPopTracks[i]->setValue(effects.PopHues[i]);
        // Written explicitly because a slider given the value it already has emits nothing; a hue
        // of 0 on a new slider would leave the label blank.
        FPopLabels[i]->setText(QString::number(effects.PopHues[i]));
    }
    FZoomTrack->setValue(static_cast<int>(Round(FImage->Zoom())));
    FApplyAllChk->setChecked(FEditor.ApplyAll());
    FSetMode = false;
}

// The picture goes first, since the model's selection is expressed in that picture's pixels, and
// the ratio before the selection it governs. In the other panels the selection is left alone, so a
// redraw does not take away the area marked for red eyes. The picture is the model's and is nil
// before the first drawing.
void TLayerEditorDlg::ShowPreview() {
    FImage->SetPicture(FEditor.ViewPicture());
    if (FEditor.Panel() == TLayerEditorModel::lpTrim) {
        FImage->SetAspectRatio(FEditor.SelectionAspect());
        FImage->SetSelection(FEditor.Selection());
    }
}

// Centres the 320 x 40 wait label over the view, which no layout does for it: in a view of 460 x
// 600 it starts at (70, 280). The costly part, drawing the preview at the new size, is left to the
// timer.
void TLayerEditorDlg::resizeEvent(QResizeEvent* AEvent) {
    TSkinForm::resizeEvent(AEvent);
    const QSize view = FImage->viewport()->size();
    FWaitLbl->setGeometry((view.width() - 320) / 2, (view.height() - 40) / 2, 320, 40);
    FTimer.start();
}

// Gives the model the view's new size and then asks for a drawing, as setting the size does not
// redraw by itself. The framing panel goes through ShowTrimSelection, so that the selection is
// laid again over the picture of the new size. Stopping the timer first lets a direct call replace
// a refresh still waiting.
void TLayerEditorDlg::RefreshView() {
    FTimer.stop();
    FEditor.SetViewSize(FImage->viewport()->width(), FImage->viewport()->height());
    if (FEditor.Panel() == TLayerEditorModel::lpTrim) {
        FEditor.ShowTrimSelection();
    } else {
        FEditor.UpdatePreview();
    }
    FImage->Fit();
}

// Returns false, with the box untouched, when there is no photo to edit or the dialog is not
// closed with OK; returns true after OK, even if nothing was changed. The dialog and its model
// live only for this call, so whatever the box is to keep must be copied out before the return.
bool EditFrameBox(TFrameBox& ABox, TObjectStorage* AStore, int ALogPixelsX, const QString& ABorderSizes,
                  QWidget* AParent, const TCommitEdit& ACommit) {
    TLayerImage* photo = ABox.Frame();
    if (photo == nullptr || photo->IsEmpty()) {
        return false;
    }
    TLayerEditorDlg dialog(AParent);
    TLayerEditorModel& editor = dialog.Editor();
    // The box's size and rotation go before the picture, and the picture before the remaining
    // values: setting it resets every edit and would wipe values given earlier.
    editor.SetLayerWidth(ABox.Width());
    editor.SetLayerHeight(ABox.Height());
    editor.SetRotation(ABox.Rotation());
    editor.SetBitmap(photo);
    editor.SetBorderSizes(ABorderSizes);
    editor.SetLogPixelsX(ALogPixelsX);
    editor.SetBorderAlphaColor(ABox.AlphaColor());
    // The border comes after the offered widths and the resolution because the model uses both to
    // select the matching entry. At 254 pixels per inch a pixel is a tenth of a millimetre, so 20
    // pixels match the entry 20; at 300 the same entry is about 24 pixels.
    editor.SetBorder(ABox.Border());
    editor.SetTrim(ABox.Trim());
    editor.SetAutoRotate(ABox.FrameAutoRotate());
    editor.SetFrameRotation(ABox.FrameRotation());
    // The values are given by position and must follow the order of TColorValues' fields.
    editor.SetColors({ABox.Red(), ABox.Green(), ABox.Blue(), ABox.Contrast(), ABox.Saturation(),
                      ABox.Monocrome(), ABox.Negative()});
    // Adds the maximised state to whatever the window already has; the size worked out in the
    // constructor is what it returns to when restored.
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    if (Dialogs().Execute(dialog) != mrOk) {
        return false;
    }
    // A result the effect thread has just handed over is taken before the picture is read.
    TThread::CheckSynchronize();
    // Bitmap() is called for its effect: it finalises the photo in place and settles Modified,
    // which is tested at the end, so it must stay first. The function refers to locals of this
    // call by reference, hence ACommit has to run it before returning and must not keep it for
    // later.
    auto handBack = [&] {
        editor.Bitmap();
        ABox.SetAlphaColor(editor.BorderAlphaColor());
        ABox.SetBorder(editor.Border());
        ABox.SetTrim(editor.Trim());
        ABox.SetFrameAutoRotate(editor.AutoRotate());
        ABox.SetFrameRotation(editor.FrameRotation());
        ABox.SetRed(editor.Red());
        ABox.SetGreen(editor.Green());
        ABox.SetBlue(editor.Blue());
        ABox.SetContrast(editor.Contrast());
        ABox.SetSaturation(editor.Saturation());
        ABox.SetMonocrome(editor.Monocrome());
        ABox.SetNegative(editor.Negative());
        // Only a changed picture needs this: what the store holds for the photo is dropped, then
        // the box is invalidated. A change limited to border, trim or colours passes through the
        // box's setters alone.
        if (editor.Modified()) {
            if (AStore != nullptr) {
                AStore->Invalidate(photo);
            }
            ABox.Invalidate(true);
        }
    };
    // With ACommit the caller decides what happens around the change to the box; without it the
    // values are handed back directly.
    if (ACommit) {
        ACommit(handBack);
    } else {
        handBack();
    }
    return true;
}

}  // namespace brv
