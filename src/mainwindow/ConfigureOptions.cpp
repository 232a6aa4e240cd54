/*
 * Moves the user's preferences between the program's global settings and a dialog, by way of a
 * plain TOptionsEntry. Load copies the globals into an entry, LoadOptions spreads it over the
 * widgets, Entry gathers it again, and Save checks it before writing the globals and storing them.
 * Save answers with a text for the user, empty on success, and OkBtnClick closes the dialog only
 * in that case. The tab pages keep their widgets and values while hidden, so a save covers them
 * whether or not the advanced options are showing.
 */
#include "mainwindow/ConfigureOptions.h"

#include "dialogs/SelectColor.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.Skin.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "skin/YesMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

namespace brv {

namespace {

// Text ids in the order of the combo's entries, so the position here is the ImageEnhancementEntry.
// The ids do not ascend; sorting them would put the wrong text beside a setting.
constexpr int kEnhancementTexts[3] = {15775, 15774, 15776};

// A TColor keeps red in its lowest byte and blue in its third, the reverse of the usual RRGGBB.
// For example 0xFF8000 gives red 0, green 128 and blue 255. ResolveColor runs first so that the
// bytes taken apart are those of the resolved color.
QColor ScreenColor(TColor AColor) {
    const TColor color = ResolveColor(AColor);
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

}  // namespace

// Maps a stored setting to one of the three combo entries: 0 and 1 stay, 2 and anything above
// become entry 2, and a negative value becomes 0. The result is therefore a valid index into
// kEnhancementTexts.
int TConfigureOptions::EnhancementEntryOf(int ASetting) {
    return ASetting > 2 ? 2 : std::max(ASetting, 0);
}

// The way back is not an exact inverse, since entry 2 is stored as 3. A setting of 2 loads as
// entry 2 and is saved as 3, while 0, 1 and 3 come back unchanged. The -1 of a combo with nothing
// selected becomes 0.
int TConfigureOptions::EnhancementSettingOf(int AEntry) {
    return AEntry >= 2 ? 3 : std::max(AEntry, 0);
}

// The sizes offered in the combo, as text. They are suggestions, not limits: the combo can be
// edited and Save takes any whole number above zero.
const QStringList& TConfigureOptions::FontSizes() {
    static const QStringList sizes = {"8",  "9",  "10", "11", "12", "14", "16", "18", "20",  "22",
                                      "24", "26", "28", "36", "48", "60", "72", "96", "128", "144"};
    return sizes;
}

TOptionsEntry TConfigureOptions::Load() {
    TOptionsEntry entry;
    // The setting is stored as "hide" and the check box says "show", so the value is turned round
    // here and again in Save.
    entry.ShowAdvancedOptions = !HideAdvancedOptions;
    entry.EnableCoverType0 = EnableCover0;
    entry.ImageEnhancementEntry = EnhancementEntryOf(RequestImageEnhancement);
    entry.TaxIncludedFlag = TaxIncludedFlag;
    entry.TaxDescription = TaxDescription;
    // Rate and size travel as text because they are edited as text; Save turns them back into
    // numbers and can then quote exactly what the user typed.
    entry.TaxType = FloatToStr(TaxRate);
    entry.FontName = DefaultFont.Name;
    entry.FontSize = QString::number(DefaultFont.Size);
    entry.FontStyle = DefaultFont.Style;
    entry.FontColor = DefaultFont.Color;
    return entry;
}

QString TConfigureOptions::Save(const TOptionsEntry& AEntry, const QStringList& AFontNames,
                                const std::function<void()>& ASave) {
    // Every field is checked before any setting changes.
    double taxRate = 0;
    // The text is trimmed for parsing, but the message quotes it untrimmed.
    if (!TryStrToFloat(AEntry.TaxType.trimmed(), taxRate)) {
        return Format(QStringLiteral("«%s» no es un tipo de impuesto válido."), {AEntry.TaxType});
    }
    // Entry passes an empty name when no font is selected. The list comes from the caller, so the
    // check needs no font database of its own.
    if (AEntry.FontName.isEmpty() || !AFontNames.contains(AEntry.FontName)) {
        return QStringLiteral("Elija una fuente de la lista.");
    }
    bool sizeOk = false;
    const int size = AEntry.FontSize.trimmed().toInt(&sizeOk);
    // Both tests are needed: "abc" and "12.5" fail to parse as whole numbers, while "0" and "-3"
    // parse but are no usable size. " 12 " is accepted as 12.
    if (!sizeOk || size <= 0) {
        return Format(QStringLiteral("«%s» no es un tamaño de fuente válido."), {AEntry.FontSize});
    }
    HideAdvancedOptions = !AEntry.ShowAdvancedOptions;
    EnableCover0 = AEntry.EnableCoverType0;
    RequestImageEnhancement = EnhancementSettingOf(AEntry.ImageEnhancementEntry);
    TaxIncludedFlag = AEntry.TaxIncludedFlag;
    TaxDescription = AEntry.TaxDescription;
    TaxRate = static_cast<float>(taxRate);
    DefaultFont.Name = AEntry.FontName;
    DefaultFont.Size = size;
    DefaultFont.Style = AEntry.FontStyle;
    DefaultFont.Color = AEntry.FontColor;
    // New text layers take the font; layers made before keep theirs.
    TextFont = DefaultFont;
    // A caller can supply its own way of storing; an empty function means SaveSettings. Either way
    // the globals are already changed at this point.
    if (ASave) {
        ASave();
    } else {
        SaveSettings();
    }
    // An empty text means success, and callers must test for that.
    return QString();
}

// ---------------------------------------------------------------------------------------------------------
// The dialog

TConfigureOptionsDlg::TConfigureOptionsDlg(QWidget* AParent) : TSkinForm(AParent) {
    // The constructor builds and connects the widgets first and only then fills them, because the
    // slots read widgets from several pages. The positions given to the check box and the button
    // panel are provisional: UpdateTabs moves both.
    setObjectName(QStringLiteral("ConfigureOptionsDlg"));
    setWindowTitle(QStringLiteral("Preferencias"));
    SetClientSize(520, 400);
    FShowAdvancedOptionsChk = new QCheckBox(QStringLiteral("Mostrar opciones avanzadas"), this);
    FShowAdvancedOptionsChk->setObjectName(QStringLiteral("ShowAdvancedOptionsChk"));
    FShowAdvancedOptionsChk->setGeometry(16, 360, 260, 24);

    FOptionsPager = new QTabWidget(this);
    FOptionsPager->setObjectName(QStringLiteral("OptionsPager"));
    FOptionsPager->setGeometry(8, 8, 504, 340);

    // The pages are made without a parent; QTabWidget takes a page over when addTab is called in
    // UpdateTabs.
    FAdvancedTab = new QWidget;
    FAdvancedTab->setObjectName(QStringLiteral("AdvancedTab"));
    FRequestImageEnhancementLabel = new QLabel(FAdvancedTab);
    FRequestImageEnhancementLabel->setObjectName(QStringLiteral("RequestImageEnhancementLabel"));
    FRequestImageEnhancementLabel->setGeometry(12, 12, 470, 40);
    FRequestImageEnhancementLabel->setWordWrap(true);
    FRequestImageEnhancementCombo = new QComboBox(FAdvancedTab);
    FRequestImageEnhancementCombo->setObjectName(QStringLiteral("RequestImageEnhancementCombo"));
    FRequestImageEnhancementCombo->setGeometry(12, 56, 470, 24);
    FEnableCoverType0Chk = new QCheckBox(QStringLiteral("Sin tapas"), FAdvancedTab);
    FEnableCoverType0Chk->setObjectName(QStringLiteral("EnableCoverType0Chk"));
    FEnableCoverType0Chk->setGeometry(12, 96, 470, 24);

    // The ticket tab is part of the design but never shown; only its tax fields are read and written.
    FTicketTab = new QWidget;
    FTicketTab->setObjectName(QStringLiteral("TicketTab"));
    auto label = [](QWidget* AParent, const QString& AText, int ATop) {
        auto* l = new QLabel(AText, AParent);
        l->setGeometry(12, ATop, 140, 22);
        return l;
    };
    label(FTicketTab, QStringLiteral("Cabecera"), 12);
    FTicketHeader = new QPlainTextEdit(FTicketTab);
    FTicketHeader->setObjectName(QStringLiteral("TicketHeader"));
    FTicketHeader->setGeometry(160, 12, 320, 50);
    label(FTicketTab, QStringLiteral("Pie"), 70);
    FTicketFoot = new QPlainTextEdit(FTicketTab);
    FTicketFoot->setObjectName(QStringLiteral("TicketFoot"));
    FTicketFoot->setGeometry(160, 70, 320, 50);
    label(FTicketTab, QStringLiteral("Impresora"), 128);
    FTicketPrinter = new QComboBox(FTicketTab);
    FTicketPrinter->setObjectName(QStringLiteral("TicketPrinter"));
    FTicketPrinter->setGeometry(160, 128, 320, 24);
    label(FTicketTab, QStringLiteral("Copias"), 160);
    FTicketPrintsRequested = new QSpinBox(FTicketTab);
    FTicketPrintsRequested->setObjectName(QStringLiteral("TicketPrintsRequested"));
    FTicketPrintsRequested->setGeometry(160, 160, 80, 24);
    FTaxIncludedFlagChk = new QCheckBox(QStringLiteral("Impuestos incluidos"), FTicketTab);
    FTaxIncludedFlagChk->setObjectName(QStringLiteral("TaxIncludedFlagChk"));
    FTaxIncludedFlagChk->setGeometry(12, 192, 300, 24);
    label(FTicketTab, QStringLiteral("Descripción"), 224);
    FTaxDescription = new QLineEdit(FTicketTab);
    FTaxDescription->setObjectName(QStringLiteral("TaxDescription"));
    FTaxDescription->setGeometry(160, 224, 200, 24);
    label(FTicketTab, QStringLiteral("Tipo (%)"), 256);
    FTaxType = new QLineEdit(FTicketTab);
    FTaxType->setObjectName(QStringLiteral("TaxType"));
    FTaxType->setGeometry(160, 256, 80, 24);

    FFontTab = new QWidget;
    FFontTab->setObjectName(QStringLiteral("FontTab"));
    // The position in these arrays is the meaning of each button: 0 bold, 1 italic, 2 underline, 3
    // strike-out. UpdateSample, LoadOptions and Entry rely on the same order, so a change here has
    // to be made there too.
    const char* styleNames[4] = {"BoldChk", "ItalicChk", "UnderlineChk", "StrikeChk"};
    const char* styleTexts[4] = {"N", "K", "S", "T"};
    const char* styleHints[4] = {"Negrita", "Cursiva", "Subrayado", "Tachado"};
    for (int i = 0; i < 4; ++i) {
        FStyleChk[i] = new QToolButton(FFontTab);
        FStyleChk[i]->setObjectName(QString::fromLatin1(styleNames[i]));
        FStyleChk[i]->setText(QString::fromLatin1(styleTexts[i]));
        FStyleChk[i]->setToolTip(QString::fromUtf8(styleHints[i]));
        FStyleChk[i]->setCheckable(true);
        // A button is 26 wide and the step is 28, which leaves a gap of 2: the left edges are 12,
        // 40, 68 and 96.
        FStyleChk[i]->setGeometry(12 + 28 * i, 12, 26, 26);
        connect(FStyleChk[i], &QToolButton::toggled, this, [this] { UpdateSample(); });
    }
    FFontNameLst = new QComboBox(FFontTab);
    FFontNameLst->setObjectName(QStringLiteral("FontNameLst"));
    FFontNameLst->setGeometry(130, 12, 200, 26);
    FFontNameLst->addItems(QFontDatabase::families());
    FFontSizeLst = new QComboBox(FFontTab);
    FFontSizeLst->setObjectName(QStringLiteral("FontSizeLst"));
    FFontSizeLst->setGeometry(336, 12, 64, 26);
    // Editable, so that a size outside the list can be typed.
    FFontSizeLst->setEditable(true);
    FFontSizeLst->addItems(TConfigureOptions::FontSizes());
    FFontColorLst = new QToolButton(FFontTab);
    FFontColorLst->setObjectName(QStringLiteral("FontColorLst"));
    FFontColorLst->setToolTip(QStringLiteral("Color"));
    FFontColorLst->setGeometry(406, 12, 74, 26);
    FSampleTextLbl = new QLabel(FFontTab);
    FSampleTextLbl->setObjectName(QStringLiteral("SampleTextLbl"));
    FSampleTextLbl->setGeometry(12, 52, 468, 240);
    FSampleTextLbl->setAlignment(Qt::AlignCenter);
    // Connected only after the lists are filled and the sample label exists. Adding the first
    // items to an empty combo changes its current index, and an earlier connection would run
    // UpdateSample before its widgets were there.
    connect(FFontNameLst, &QComboBox::currentIndexChanged, this, [this] { UpdateSample(); });
    // Listens to the text rather than the index, so the sample also follows a size while it is
    // being typed.
    connect(FFontSizeLst, &QComboBox::currentTextChanged, this, [this] { UpdateSample(); });
    connect(FFontColorLst, &QToolButton::clicked, this, [this] { FontColorLstClick(); });

    auto* navPanel = FNavPanel = new QWidget(this);
    navPanel->setObjectName(QStringLiteral("NavPanel"));
    navPanel->setGeometry(300, 352, 220, 48);
    auto* ok = new QPushButton(QStringLiteral("Aceptar"), navPanel);
    ok->setObjectName(QStringLiteral("OkBtn"));
    ok->setGeometry(20, 8, 90, 28);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), navPanel);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    cancel->setGeometry(118, 8, 90, 28);
    // Cancel closes with its own result and never reaches Save. The other button gets no fixed
    // result, because Save may refuse the entry and the dialog must then stay open.
    SetModalResult(cancel, mrCancel);
    connect(ok, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(FShowAdvancedOptionsChk, &QCheckBox::toggled, this, [this] { UpdateTabs(); });

    LoadSkin();
    LoadOptions();
    // Called outright because toggled fires only when the state changes: if the stored value
    // equals the check box's initial unchecked state, LoadOptions sends no signal and the layout
    // would stay provisional.
    UpdateTabs();
    UpdateSample();
}

void TConfigureOptionsDlg::LoadSkin() {
    TSkinForm::LoadSkin();
}

void TConfigureOptionsDlg::LoadOptions() {
    const TOptionsEntry entry = TConfigureOptions::Load();
    FShowAdvancedOptionsChk->setChecked(entry.ShowAdvancedOptions);
    FEnableCoverType0Chk->setChecked(entry.EnableCoverType0);
    FRequestImageEnhancementLabel->setText(WindowText(15773));
    // Cleared first so that a repeated load does not add the three texts twice.
    FRequestImageEnhancementCombo->clear();
    for (int id : kEnhancementTexts) {
        FRequestImageEnhancementCombo->addItem(WindowText(id));
    }
    FRequestImageEnhancementCombo->setCurrentIndex(entry.ImageEnhancementEntry);
    FTicketPrinter->clear();
    FTicketPrinter->addItems(QPrinterInfo::availablePrinterNames());
    FTaxIncludedFlagChk->setChecked(entry.TaxIncludedFlag);
    FTaxDescription->setText(entry.TaxDescription);
    FTaxType->setText(entry.TaxType);
    // findText gives -1 for a font that is not in the list, which leaves the combo without a
    // selection; Entry then reports an empty name and Save asks for a font.
    FFontNameLst->setCurrentIndex(FFontNameLst->findText(entry.FontName));
    FFontSizeLst->setCurrentIndex(FFontSizeLst->findText(entry.FontSize));
    // A stored size outside the list, such as 13, has no index, so it is put in the edit field as
    // text instead.
    if (FFontSizeLst->currentIndex() < 0) {
        FFontSizeLst->setEditText(entry.FontSize);
    }
    SetFontColor(entry.FontColor);
    // Same order as the style buttons. Each value is a bit of FontStyle, so any combination of the
    // four can be set at once.
    const int styles[4] = {TFontDef::fsBold, TFontDef::fsItalic, TFontDef::fsUnderline,
                           TFontDef::fsStrikeOut};
    for (int i = 0; i < 4; ++i) {
        FStyleChk[i]->setChecked((entry.FontStyle & styles[i]) != 0);
    }
}

void TConfigureOptionsDlg::UpdateTabs() {
    const bool advanced = FShowAdvancedOptionsChk->isChecked();
    // Starting from an empty pager keeps the tab order fixed and avoids adding a page twice.
    // removeTab does not delete the page, so its widgets keep their values and can still be read
    // by Entry.
    while (FOptionsPager->count() > 0) {
        FOptionsPager->removeTab(0);
    }
    // The font tab shows together with the advanced options; the ticket tab never.
    if (advanced) {
        FOptionsPager->addTab(FAdvancedTab, QStringLiteral("Avanzado"));
        FOptionsPager->addTab(FFontTab, QStringLiteral("Fuente"));
    }
    FOptionsPager->setVisible(advanced);
    FOptionsPager->update();
    // Without the tabs the dialog is the row of the check box and the buttons, with no empty space above.
    const int top = advanced ? FOptionsPager->geometry().bottom() + 4 : 0;
    FShowAdvancedOptionsChk->move(16, top + 12);
    FNavPanel->move(300, top);
    // The 48 is the height of the button panel, which thus ends exactly at the lower edge.
    SetClientSize(520, top + 48);
}

void TConfigureOptionsDlg::UpdateSample() {
    QFont font(FFontNameLst->currentText());
    // An empty or half-typed size converts to 0, and Qt accepts only point sizes above zero, so
    // the sample falls back to 1 until the text is a number.
    font.setPointSize(std::max(1, FFontSizeLst->currentText().toInt()));
    font.setBold(FStyleChk[0]->isChecked());
    font.setItalic(FStyleChk[1]->isChecked());
    font.setUnderline(FStyleChk[2]->isChecked());
    font.setStrikeOut(FStyleChk[3]->isChecked());
    FSampleTextLbl->setFont(font);
    FSampleTextLbl->setText(FFontNameLst->currentText());
    QPalette palette = FSampleTextLbl->palette();
    // ScreenColor is needed here as well, since FFontColor holds a TColor with its bytes in the
    // other order.
    palette.setColor(QPalette::WindowText, ScreenColor(FFontColor));
    FSampleTextLbl->setPalette(palette);
}

// The one place that changes FFontColor, so the field, the swatch on the button and the sample
// stay in step. The value is kept as given; only the drawing uses the resolved color.
void TConfigureOptionsDlg::SetFontColor(TColor AValue) {
    FFontColor = AValue;
    QPixmap swatch(60, 16);
    swatch.fill(ScreenColor(AValue));
    FFontColorLst->setIcon(QIcon(swatch));
    FFontColorLst->setIconSize(swatch.size());
    UpdateSample();
}

void TConfigureOptionsDlg::FontColorLstClick() {
    TSelectColorDlg picker(this);
    // The picker works with alpha colors, so the color is converted on the way in and back on the
    // way out. Any result other than mrOk leaves the present color alone.
    picker.SetAlphaColor(ColorToAlphaColor(FFontColor));
    if (Dialogs().Execute(picker) == mrOk) {
        SetFontColor(AlphaColorToColor(picker.AlphaColor()));
    }
}

TOptionsEntry TConfigureOptionsDlg::Entry() const {
    TOptionsEntry entry;
    entry.ShowAdvancedOptions = FShowAdvancedOptionsChk->isChecked();
    entry.EnableCoverType0 = FEnableCoverType0Chk->isChecked();
    entry.ImageEnhancementEntry = FRequestImageEnhancementCombo->currentIndex();
    entry.TaxIncludedFlag = FTaxIncludedFlagChk->isChecked();
    entry.TaxDescription = FTaxDescription->text();
    entry.TaxType = FTaxType->text();
    // The name counts only while an entry is selected; otherwise an empty one goes to Save, which
    // refuses it.
    entry.FontName = FFontNameLst->currentIndex() >= 0 ? FFontNameLst->currentText() : QString();
    entry.FontSize = FFontSizeLst->currentText();
    const int styles[4] = {TFontDef::fsBold, TFontDef::fsItalic, TFontDef::fsUnderline,
                           TFontDef::fsStrikeOut};
    for (int i = 0; i < 4; ++i) {
        if (FStyleChk[i]->isChecked()) {
            // Sets one bit per pressed button, so bold and italic together give fsBold | fsItalic.
            // The new entry must start without any style bits for this to hold.
            entry.FontStyle |= styles[i];
        }
    }
    entry.FontColor = FFontColor;
    return entry;
}

// Reads the names back from the combo, so Save checks the choice against exactly the list the user
// was offered.
QStringList TConfigureOptionsDlg::FontNames() const {
    QStringList names;
    for (int i = 0; i < FFontNameLst->count(); ++i) {
        names.append(FFontNameLst->itemText(i));
    }
    return names;
}

void TConfigureOptionsDlg::OkBtnClick() {
    const QString problem = TConfigureOptions::Save(Entry(), FontNames());
    if (!problem.isEmpty()) {
        // The refusal is shown and the dialog stays open with everything the user entered; no
        // setting has changed by then.
        TYesMessageDlg::Execute(problem);
        return;
    }
    done(mrOk);
}

}  // namespace brv
