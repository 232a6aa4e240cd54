// The preferences dialog (TConfigureOptionsDlg, "Preferencias"): the advanced options (the image
// enhancement choice, offering the cover type 0), the default text font, and the tax settings of the run.
//
// What the dialog decides lives in TConfigureOptions: the values its controls show, read from the settings,
// and the check and assignment of what the user chose. The check comes first and covers every field, so
// that a bad value shows a message and assigns nothing.
#pragma once

#include "platform/imagepack/IETypes.h"
#include "skin/SkinForm.h"

#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace brv {

// What the dialog's controls hold.
struct TOptionsEntry {
    bool ShowAdvancedOptions = false;
    bool EnableCoverType0 = false;
    // The entry of the image enhancement list (0 to 2).
    int ImageEnhancementEntry = 0;
    bool TaxIncludedFlag = false;
    QString TaxDescription;
    // The tax rate as typed, in the user's number format.
    QString TaxType;
    // The chosen font name, empty when no entry of the list is chosen.
    QString FontName;
    // The chosen size as shown in the size list.
    QString FontSize;
    int FontStyle = 0;  // TFontDef::fsBold ...
    TColor FontColor = 0;
};

class TConfigureOptions {
public:
    // The image enhancement list: entry 0 is the setting 0, entry 1 the setting 1, entry 2 the setting 3;
    // a setting above 2 shows entry 2.
    static int EnhancementEntryOf(int ASetting);
    static int EnhancementSettingOf(int AEntry);
    // The sizes of the size list.
    static const QStringList& FontSizes();

    // The values of the settings as the controls show them.
    static TOptionsEntry Load();
    // Checks every field of AEntry (the tax rate a number, the font one of AFontNames, the size an integer
    // above 0); on the first problem returns its message and changes nothing. Otherwise assigns the
    // settings, gives new text layers the chosen font, saves the settings (ASave, the settings file unless
    // a test gives its own) and returns an empty text.
    static QString Save(const TOptionsEntry& AEntry, const QStringList& AFontNames,
                        const std::function<void()>& ASave = {});
};

class TConfigureOptionsDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TConfigureOptionsDlg(QWidget* AParent = nullptr);

    void LoadSkin() override;
    // Fills the controls from the settings.
    void LoadOptions();
    // The advanced tab shows with the check box; the ticket tab never; the pager only with a visible tab.
    // The dialog is as tall as what it shows.
    void UpdateTabs();
    // The sample shows the chosen font name in that font, size, colour and styles.
    void UpdateSample();
    // OK: the entry is checked and saved, and the dialog ends with OK; a bad value shows its message and
    // keeps the dialog open with nothing assigned.
    void OkBtnClick();
    // What the controls hold now.
    TOptionsEntry Entry() const;
    // The font names the list offers.
    QStringList FontNames() const;

    QCheckBox* ShowAdvancedOptionsChk() const { return FShowAdvancedOptionsChk; }
    QCheckBox* EnableCoverType0Chk() const { return FEnableCoverType0Chk; }
    QComboBox* RequestImageEnhancementCombo() const { return FRequestImageEnhancementCombo; }
    QTabWidget* OptionsPager() const { return FOptionsPager; }
    QWidget* AdvancedTab() const { return FAdvancedTab; }
    QWidget* TicketTab() const { return FTicketTab; }
    QWidget* FontTab() const { return FFontTab; }
    QCheckBox* TaxIncludedFlagChk() const { return FTaxIncludedFlagChk; }
    QLineEdit* TaxDescription() const { return FTaxDescription; }
    QLineEdit* TaxType() const { return FTaxType; }
    QComboBox* TicketPrinter() const { return FTicketPrinter; }
    QComboBox* FontNameLst() const { return FFontNameLst; }
    QComboBox* FontSizeLst() const { return FFontSizeLst; }
    QToolButton* FontColorLst() const { return FFontColorLst; }
    QToolButton* BoldChk() const { return FStyleChk[0]; }
    QToolButton* ItalicChk() const { return FStyleChk[1]; }
    QToolButton* UnderlineChk() const { return FStyleChk[2]; }
    QToolButton* StrikeChk() const { return FStyleChk[3]; }
    QLabel* SampleTextLbl() const { return FSampleTextLbl; }
    TColor FontColor() const { return FFontColor; }
    void SetFontColor(TColor AValue);

private:
    void FontColorLstClick();

    QCheckBox* FShowAdvancedOptionsChk;
    QWidget* FNavPanel;
    QTabWidget* FOptionsPager;
    QWidget* FAdvancedTab;
    QWidget* FTicketTab;
    QWidget* FFontTab;
    QLabel* FRequestImageEnhancementLabel;
    QComboBox* FRequestImageEnhancementCombo;
    QCheckBox* FEnableCoverType0Chk;
    QPlainTextEdit* FTicketHeader;
    QPlainTextEdit* FTicketFoot;
    QComboBox* FTicketPrinter;
    QSpinBox* FTicketPrintsRequested;
    QCheckBox* FTaxIncludedFlagChk;
    QLineEdit* FTaxDescription;
    QLineEdit* FTaxType;
    QLabel* FSampleTextLbl;
    QToolButton* FStyleChk[4];
    QComboBox* FFontNameLst;
    QComboBox* FFontSizeLst;
    QToolButton* FFontColorLst;
    TColor FFontColor = 0;
};

}  // namespace brv
