// labels: prefs
// The preferences: the image enhancement list against its setting, a save that checks every field before it
// assigns any, the tabs that show with the advanced options, and Cancel.
#include "mainwindow/ConfigureOptions.h"
#include "dunmarro/maindefs.h"
#include "rtl/Format.h"
#include "skin/SkinForm.h"
#include "skin/YesMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

#include <QPushButton>

#include <gtest/gtest.h>

namespace brv {
namespace {

// The two mappings are not inverses: the settings 2, 3 and 7 all show entry 2, and entry 2 goes
// back as 3, so a setting of 2 or 7 that passes through both comes out as 3. Both functions are
// static and take plain numbers, so this test needs neither the fixture nor a dialog.
TEST(ConfigureOptions, TheEnhancementListMapsEntriesToSettings) {
    // Entry 2 stands for the setting 3; a setting above 2 shows entry 2.
    const int settings[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {7, 2}};
    for (const auto& c : settings) {
        EXPECT_EQ(TConfigureOptions::EnhancementEntryOf(c[0]), c[1]) << c[0];
    }
    const int entries[][2] = {{0, 0}, {1, 1}, {2, 3}};
    for (const auto& c : entries) {
        EXPECT_EQ(TConfigureOptions::EnhancementSettingOf(c[0]), c[1]) << c[0];
    }
}

// The settings the dialog edits, kept and restored around each test.
class ConfigureOptionsTest : public ::testing::Test {
protected:
    // The copies are taken in the initializer list, before the body overwrites the globals. FSaved
    // is filled by position, so this list must keep the order of the struct's fields; two bools
    // swapped here would still compile and be restored into the wrong settings.
    ConfigureOptionsTest()
        : FSavedFormat(FormatSettings), FSaved{HideAdvancedOptions, EnableCover0,   RequestImageEnhancement,
                                               TaxIncludedFlag,     TaxDescription, TaxRate,
                                               DefaultFont,         TextFont} {
        // Spanish number format makes the decimal sign a comma whatever the machine's locale, so
        // "7,5" can stand for 7.5 in the tests below.
        FormatSettings = TFormatSettings::Create(QStringLiteral("es_ES"));
        // These starting values differ from what GoodEntry asks for, so a field that a save leaves
        // out, or one that a refused save assigns, shows up in the checks.
        HideAdvancedOptions = true;
        EnableCover0 = false;
        RequestImageEnhancement = 3;
        TaxIncludedFlag = true;
        TaxDescription = QStringLiteral("IVA");
        TaxRate = 21;
        // A fresh TFontDef clears what the next lines do not set, such as the style, which the
        // Cancel test expects to be 0.
        DefaultFont = TFontDef();
        DefaultFont.Name = QStringLiteral("Arial");
        DefaultFont.Size = 10;
        TextFont = DefaultFont;
    }
    // The fixture is destroyed after each test, even one that stopped at a failed assertion, so
    // the globals go back before the next test reads them.
    ~ConfigureOptionsTest() override {
        FormatSettings = FSavedFormat;
        HideAdvancedOptions = FSaved.Hide;
        EnableCover0 = FSaved.Cover0;
        RequestImageEnhancement = FSaved.Enhancement;
        TaxIncludedFlag = FSaved.TaxIncluded;
        TaxDescription = FSaved.TaxDescription;
        TaxRate = FSaved.TaxRate;
        DefaultFont = FSaved.Default;
        TextFont = FSaved.Text;
    }

    // An entry that Save accepts together with Fonts. It starts from Load, so a field not set here
    // carries the current setting; call it again after a save to build on the new values.
    TOptionsEntry GoodEntry() const {
        TOptionsEntry entry = TConfigureOptions::Load();
        entry.ShowAdvancedOptions = true;
        entry.EnableCoverType0 = true;
        entry.ImageEnhancementEntry = 1;
        entry.TaxIncludedFlag = false;
        entry.TaxDescription = QStringLiteral("IGIC");
        entry.TaxType = QStringLiteral("7,5");
        entry.FontName = QStringLiteral("Verdana");
        entry.FontSize = QStringLiteral("14");
        entry.FontStyle = TFontDef::fsBold | TFontDef::fsStrikeOut;
        entry.FontColor = 0x0000FF;
        return entry;
    }
    // The font names Save accepts; a name outside this list, or an empty one, is refused.
    const QStringList Fonts = {QStringLiteral("Arial"), QStringLiteral("Verdana")};

private:
    TFormatSettings FSavedFormat;
    struct {
        bool Hide, Cover0;
        int Enhancement;
        bool TaxIncluded;
        QString TaxDescription;
        float TaxRate;
        TFontDef Default, Text;
    } FSaved;
};

TEST_F(ConfigureOptionsTest, LoadShowsTheSettingsInTheUsersNumberFormat) {
    TaxRate = 7.5f;
    const TOptionsEntry entry = TConfigureOptions::Load();
    // The entry holds the opposite sense of the setting: HideAdvancedOptions is true, so this is
    // false.
    EXPECT_FALSE(entry.ShowAdvancedOptions);
    EXPECT_EQ(entry.ImageEnhancementEntry, 2);  // the stored 3
    EXPECT_EQ(entry.TaxType, QStringLiteral("7,5"));
    EXPECT_EQ(entry.FontName, QStringLiteral("Arial"));
    EXPECT_EQ(entry.FontSize, QStringLiteral("10"));
}

TEST_F(ConfigureOptionsTest, ASaveAssignsEverythingAndGivesNewTextLayersTheFont) {
    int saves = 0;
    // Save returns the message to show, and an empty string means that the values were assigned.
    // The callback counts how often the save step runs: once for a good entry, not at all for a
    // refused one.
    EXPECT_EQ(TConfigureOptions::Save(GoodEntry(), Fonts, [&] { ++saves; }), QString());
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(HideAdvancedOptions);
    EXPECT_TRUE(EnableCover0);
    EXPECT_EQ(RequestImageEnhancement, 1);
    EXPECT_FALSE(TaxIncludedFlag);
    EXPECT_EQ(TaxDescription, QStringLiteral("IGIC"));
    EXPECT_FLOAT_EQ(TaxRate, 7.5f);
    EXPECT_EQ(DefaultFont.Name, QStringLiteral("Verdana"));
    EXPECT_EQ(DefaultFont.Size, 14);
    EXPECT_EQ(DefaultFont.Style, TFontDef::fsBold | TFontDef::fsStrikeOut);
    EXPECT_EQ(DefaultFont.Color, 0x0000FFu);
    // The entry carries a single font, and Save writes it to both DefaultFont and TextFont.
    EXPECT_EQ(TextFont.Name, QStringLiteral("Verdana"));
    EXPECT_EQ(TextFont.Size, 14);
    // Entry 2 goes back as the setting 3.
    TOptionsEntry entry = GoodEntry();
    entry.ImageEnhancementEntry = 2;
    entry.TaxType = QStringLiteral("21");
    EXPECT_EQ(TConfigureOptions::Save(entry, Fonts, [] {}), QString());
    EXPECT_EQ(RequestImageEnhancement, 3);
    EXPECT_FLOAT_EQ(TaxRate, 21.0f);
}

TEST_F(ConfigureOptionsTest, ABadValueShowsAMessageAndAssignsNothing) {
    // Lambdas without captures convert to plain function pointers, which lets the table hold one
    // change for each case.
    struct {
        const char* What;
        void (*Spoil)(TOptionsEntry&);
    } cases[] = {
        {"tax rate", [](TOptionsEntry& AEntry) { AEntry.TaxType = QStringLiteral("veintiuno"); }},
        {"empty tax rate", [](TOptionsEntry& AEntry) { AEntry.TaxType.clear(); }},
        {"font not listed", [](TOptionsEntry& AEntry) { AEntry.FontName = QStringLiteral("Comic"); }},
        {"no font chosen", [](TOptionsEntry& AEntry) { AEntry.FontName.clear(); }},
        {"size", [](TOptionsEntry& AEntry) { AEntry.FontSize = QStringLiteral("12,5"); }},
        {"size zero", [](TOptionsEntry& AEntry) { AEntry.FontSize = QStringLiteral("0"); }},
    };
    for (const auto& c : cases) {
        // A new good entry for each case leaves exactly one bad field, so the refusal can only
        // come from that field.
        TOptionsEntry entry = GoodEntry();
        c.Spoil(entry);
        int saves = 0;
        EXPECT_FALSE(TConfigureOptions::Save(entry, Fonts, [&] { ++saves; }).isEmpty()) << c.What;
        EXPECT_EQ(saves, 0) << c.What;
        // The fields before the bad one keep their old values too.
        EXPECT_TRUE(HideAdvancedOptions) << c.What;
        EXPECT_FALSE(EnableCover0) << c.What;
        EXPECT_EQ(RequestImageEnhancement, 3) << c.What;
        EXPECT_EQ(TaxDescription, QStringLiteral("IVA")) << c.What;
        EXPECT_FLOAT_EQ(TaxRate, 21.0f) << c.What;
        EXPECT_EQ(DefaultFont.Name, QStringLiteral("Arial")) << c.What;
        EXPECT_EQ(TextFont.Size, 10) << c.What;
    }
}

TEST_F(ConfigureOptionsTest, TheTabsShowOnlyWithTheAdvancedOptionsAndTheTicketTabNever) {
    TConfigureOptionsDlg dialog;
    // The dialog is not shown in this test, so isVisible would be false for every widget; isHidden
    // tells whether the pager itself was hidden.
    EXPECT_FALSE(dialog.ShowAdvancedOptionsChk()->isChecked());
    EXPECT_TRUE(dialog.OptionsPager()->isHidden());
    dialog.ShowAdvancedOptionsChk()->setChecked(true);
    EXPECT_FALSE(dialog.OptionsPager()->isHidden());
    EXPECT_GE(dialog.OptionsPager()->indexOf(dialog.AdvancedTab()), 0);
    EXPECT_GE(dialog.OptionsPager()->indexOf(dialog.FontTab()), 0);
    // The ticket tab still exists as a widget, but -1 means that it is not a page of the pager.
    EXPECT_EQ(dialog.OptionsPager()->indexOf(dialog.TicketTab()), -1);
    EXPECT_EQ(dialog.RequestImageEnhancementCombo()->currentIndex(), 2);
    EXPECT_EQ(dialog.RequestImageEnhancementCombo()->count(), 3);
}

// The preferences open with the advanced options hidden: the dialog is then the row of the check box and
// the buttons, no empty area above them; ticked, the tabs show whole within the dialog, and it shrinks again.
TEST_F(ConfigureOptionsTest, TheDialogNeverShowsAnEmptyArea) {
    TConfigureOptionsDlg dialog;
    // Without this the children would not count as visible and the area measured below would be
    // empty.
    dialog.show();
    auto shown = [&dialog] {
        QRect all;
        // Direct children only, because their geometry is in the dialog's coordinates while that
        // of deeper widgets is relative to their own parent. Hidden children are skipped since
        // they may keep an old geometry.
        for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisible()) {
                all = all.united(child->geometry());
            }
        }
        return all;
    };
    // The first pass checks the dialog as it opens, the second its growth, the third that it
    // shrinks again.
    for (bool advanced : {false, true, false}) {
        SCOPED_TRACE(advanced);
        dialog.ShowAdvancedOptionsChk()->setChecked(advanced);
        // Measured straight after the toggle with no events processed between, so the dialog must
        // have its new size by the time setChecked returns.
        const QRect content = shown();
        EXPECT_TRUE(dialog.rect().contains(content));
        // Nothing but a margin of the row's own size lies outside what the dialog shows.
        EXPECT_LE(content.top(), 16);
        // QRect::bottom() is the last row inside the rectangle, so the dialog's own last row is
        // height - 1: with a height of 50 and a content bottom of 40, 9 rows lie below.
        EXPECT_LE(dialog.height() - 1 - content.bottom(), 16);
        EXPECT_EQ(dialog.OptionsPager()->isVisible(), advanced);
        EXPECT_TRUE(dialog.ShowAdvancedOptionsChk()->isVisible());
        EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("OkBtn"))->isVisible());
    }
}

TEST_F(ConfigureOptionsTest, OkWithABadTaxRateKeepsTheDialogOpenAndCancelChangesNothing) {
    std::vector<QString> shown;
    // Answers each modal dialog with mrOk and notes its class, so the message box cannot block the
    // test.
    TScriptedDialogs dialogs([&](QDialog& ADialog) {
        shown.push_back(ADialog.metaObject()->className());
        return mrOk;
    });
    {
        TConfigureOptionsDlg dialog;
        dialog.ShowAdvancedOptionsChk()->setChecked(true);
        dialog.TaxType()->setText(QStringLiteral("x"));
        dialog.OkBtnClick();
        EXPECT_EQ(shown, std::vector<QString>{QStringLiteral("brv::TYesMessageDlg")});
        // The handler is called directly, without exec, so a result still at 0 shows that the
        // dialog was not accepted.
        EXPECT_EQ(dialog.result(), 0);
        EXPECT_TRUE(HideAdvancedOptions);
    }
    {
        // The sample changes, the dialog goes without OK: nothing is assigned.
        TConfigureOptionsDlg dialog;
        dialog.BoldChk()->setChecked(true);
        dialog.FontSizeLst()->setCurrentText(QStringLiteral("48"));
        // The sample follows the controls at once, while the settings wait for OK.
        EXPECT_TRUE(dialog.SampleTextLbl()->font().bold());
    }
    EXPECT_EQ(DefaultFont.Style, 0);
    EXPECT_EQ(DefaultFont.Size, 10);
}

}  // namespace
}  // namespace brv
