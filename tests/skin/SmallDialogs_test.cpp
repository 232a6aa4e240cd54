// The special paste, alignment, paper size and about forms: their defaults, the ticks that follow each
// other, and OK with good and malformed entries.
// test-main: gui
#include "skin/InfoDialogs.h"
#include "skin/PasteEx.h"
#include "skin/TaskDialogEx.h"

#include "core/StringResources.h"
#include "dunmarro/maindefs.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "Fixtures.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

// Each test builds its forms on the stack, so no ticks or texts carry over from one test to the
// next; only the environment is shared, prepared once before the first test. Button looks a child
// up by its object name and gives null when none matches, and the tests use the result unchecked,
// so renaming a button in a form crashes them here.
class SmallDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shoot::PrepareEnvironment(); }
    static QPushButton* Button(QWidget& AForm, const char* AName) {
        return AForm.findChild<QPushButton*>(QString::fromLatin1(AName));
    }
};

TEST_F(SmallDialogs, PasteOpensWithEverythingAndTheExample) {
    TPasteExDlg dialog;
    dialog.show();
    EXPECT_EQ(dialog.PropertyItem(0)->text(), QStringLiteral("Todo"));  // item texts from the string table
    // Item 0 is the "All" tick, items 1 to 5 are the single properties.
    for (int i = 0; i <= 5; ++i) {
        EXPECT_TRUE(dialog.PropertyItem(i)->isChecked()) << i;
    }
    EXPECT_TRUE(dialog.RangeItem(0)->isChecked());
    EXPECT_FALSE(dialog.PagesEdit()->isEnabled());
    EXPECT_EQ(dialog.PagesEdit()->text(), QStringLiteral("Ej: 2,6,7-10"));
    EXPECT_TRUE(dialog.PropertiesGroup()->isEnabled());
}

TEST_F(SmallDialogs, PasteTicksFollowEachOther) {
    TPasteExDlg dialog;
    dialog.show();
    dialog.PropertyItem(3)->click();  // one item off: "All" goes off
    EXPECT_FALSE(dialog.PropertyItem(0)->isChecked());
    dialog.PropertyItem(0)->click();  // "All" on: every item on
    for (int i = 1; i <= 5; ++i) {
        EXPECT_TRUE(dialog.PropertyItem(i)->isChecked());
    }
    // The click itself clears the tick; with items 1 to 5 all on, the form has to set it back.
    dialog.PropertyItem(0)->click();  // unticking "All" with every item on ticks it again
    EXPECT_TRUE(dialog.PropertyItem(0)->isChecked());
}

TEST_F(SmallDialogs, PastePagesAndFlags) {
    TPasteExDlg dialog;
    // The upper 24 bits belong to none of the ticks. They are set so that the last check on FFlags
    // can show that OK changes only the bits of the items.
    dialog.FFlags = 0xFFFFFF00u | pxColor | pxShadow;
    dialog.show();
    EXPECT_FALSE(dialog.PropertyItem(0)->isChecked());
    EXPECT_TRUE(dialog.PropertyItem(1)->isChecked());
    EXPECT_FALSE(dialog.PropertyItem(2)->isChecked());
    dialog.PropertyItem(2)->click();
    dialog.RangeItem(2)->click();
    EXPECT_TRUE(dialog.PagesEdit()->isEnabled());
    // Choosing the page list clears the example text, so it can't be taken for an entry.
    EXPECT_EQ(dialog.PagesEdit()->text(), QString());
    dialog.PagesEdit()->setText(QStringLiteral("2,6,7-10"));
    dialog.RangeItem(1)->click();  // the typed list is kept while another range is chosen
    EXPECT_EQ(dialog.PagesEdit()->text(), QStringLiteral("2,6,7-10"));
    dialog.RangeItem(2)->click();
    dialog.Confirm();
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(dialog.FRange, 2);
    EXPECT_EQ(dialog.FPages, QStringLiteral("2,6,7-10"));
    // Clicking item 2 added pxTransparency; the other bits are as they were set before show().
    EXPECT_EQ(dialog.FFlags, 0xFFFFFF00u | pxColor | pxTransparency | pxShadow);

    TPasteExDlg bad;
    bad.show();
    bad.RangeItem(2)->click();
    bad.PagesEdit()->setText(QStringLiteral("2,x"));
    int errors = 0;
    // Answers the error message with 1 and counts it. It must be in place before the click, since
    // the message would otherwise wait for a user.
    TScriptedDialogs script([&](QDialog&) { return ++errors, 1; });
    Button(bad, "OkBtn")->click();
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(bad.result(), 0);  // still open, nothing stored
    EXPECT_EQ(bad.FRange, 0);
    // Called directly, Confirm lets the conversion error out; through the OK button the same entry
    // ends in a message.
    EXPECT_THROW(bad.Confirm(), EConvertError);

    TPasteExDlg background;
    background.FBackgroundLayer = true;
    background.show();
    EXPECT_FALSE(background.PropertiesGroup()->isEnabled());
}

TEST_F(SmallDialogs, AlignmentWithoutChoiceAndWithOne) {
    TAlignLayersDlg dialog;
    // isHidden() is needed because the form is never shown: isVisible() would be false for every
    // button.
    EXPECT_TRUE(Button(dialog, "HelpBtn")->isHidden());
    EXPECT_EQ(dialog.HorizontalItem(1)->text(), QStringLiteral("&Lados izquierdos"));
    Button(dialog, "OkBtn")->click();
    EXPECT_EQ(dialog.result(), 1);
    // -1 stands for no choice in that direction.
    EXPECT_EQ(dialog.FHorizontalAlignment, -1);
    EXPECT_EQ(dialog.FVerticalAlignment, -1);
    dialog.VerticalItem(3)->setChecked(true);
    Button(dialog, "OkBtn")->click();
    EXPECT_EQ(dialog.FVerticalAlignment, 3);
}

TEST_F(SmallDialogs, PaperSizeAndAbout) {
    TCustomPaperSizeView view;
    view.HORZSIZE()->setText(QStringLiteral("2100"));
    view.VERTSIZE()->setText(QStringLiteral("2970"));
    view.Confirm();
    EXPECT_EQ(view.FHORZSIZE, 2100);
    EXPECT_EQ(view.FVERTSIZE, 2970);
    TCustomPaperSizeView bad;
    // The text starts with valid digits, so this also shows that the number is not cut off at the
    // blank and stored as 21.
    bad.HORZSIZE()->setText(QStringLiteral("21 cm"));
    EXPECT_THROW(bad.Confirm(), EConvertError);
    EXPECT_EQ(bad.FHORZSIZE, 0);

    TAboutDlg about;
    EXPECT_EQ(about.windowTitle(), GetResourceString(6470));
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("Version"))->text(), GetApplicationVersion());
    EXPECT_EQ(Button(about, "OkBtn")->text(), QStringLiteral("Aceptar"));
}

}  // namespace
}  // namespace brv
