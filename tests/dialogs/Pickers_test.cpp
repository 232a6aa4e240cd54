// The font, font-size and colour pickers, and the one-button message they share the form kit with.
// labels: pickers
// test-main: gui
#include "dialogs/ColorControls.h"
#include "dialogs/SelectColor.h"
#include "dialogs/SelectFont.h"
#include "skin/YesMessage.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace brv {
namespace {

TEST(FontSizePicker, TheFortyThreeSizesAndThePreset) {
    const QList<int>& sizes = FontSizeEntries();
    ASSERT_EQ(sizes.size(), 43);
    EXPECT_EQ(sizes.first(), 6);
    EXPECT_EQ(sizes[22], 50);
    EXPECT_EQ(sizes[23], 54);
    EXPECT_EQ(sizes.last(), 130);
    TSelectFontSizeDlg picker;
    EXPECT_EQ(picker.FontSize(), 0);  // shown and confirmed without a click: 0
    // 11 is not in the list: the first entry (6) is selected and the size stays 11 until a click.
    picker.SetFontSize(11);
    EXPECT_EQ(picker.List()->currentRow(), 0);
    EXPECT_EQ(picker.List()->currentItem()->text(), QStringLiteral("6"));
    EXPECT_EQ(picker.FontSize(), 11);
    picker.SetFontSize(58);
    EXPECT_EQ(picker.List()->currentItem()->text(), QStringLiteral("58"));
    QListWidgetItem* entry = picker.List()->item(5);
    emit picker.List()->itemClicked(entry);
    EXPECT_EQ(picker.FontSize(), 16);
}

TEST(FontPicker, ListsScalableFontsSortedAndSelectsTheName) {
    const QStringList families = ScalableFontFamilies();
    ASSERT_FALSE(families.isEmpty());
    QStringList sorted = families;
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(families, sorted);
    TSelectFontDlg picker;
    EXPECT_EQ(picker.List()->count(), families.size());
    const QString name = families.last();
    picker.SetFontName(name);
    EXPECT_EQ(picker.FontName(), name);
    EXPECT_EQ(picker.List()->currentItem()->text(), name);
    emit picker.List()->itemClicked(picker.List()->item(0));
    EXPECT_EQ(picker.FontName(), families.first());
    // The scroll buttons move the list, not the choice.
    picker.ScrollButton(2)->click();
    EXPECT_EQ(picker.FontName(), families.first());
}

TEST(ColorPicker, StartsOnBlackAndTakesEveryControl) {
    TSelectColorDlg picker;
    EXPECT_EQ(picker.AlphaColor(), 0xFF000000u);
    TColorChooser* chooser = picker.Chooser();
    ASSERT_EQ(chooser->ColorList()->count(), 21);  // no colour, 16 standard, 4 extended
    // The entry for no colour gives 0; the others their colour, opaque.
    chooser->ColorList()->setCurrentRow(0);
    EXPECT_EQ(picker.AlphaColor(), 0u);
    chooser->ColorList()->setCurrentRow(10);  // red
    EXPECT_EQ(picker.AlphaColor(), 0xFFFF0000u);
    EXPECT_EQ(chooser->Edit(0)->value(), 255);
    EXPECT_EQ(chooser->Edit(3)->value(), 0);  // hue
    // The component edits set the HSV box and the colour.
    chooser->Edit(2)->setValue(255);  // blue 255: magenta
    EXPECT_EQ(picker.AlphaColor(), 0xFFFF00FFu);
    EXPECT_EQ(chooser->HSVBox()->Value(), (THSV{300, 100, 100}));
    EXPECT_EQ(chooser->Edit(3)->value(), 300);
    // Hue, saturation and value likewise.
    chooser->Edit(4)->setValue(0);  // no saturation: grey at value 100
    EXPECT_EQ(picker.AlphaColor(), 0xFFFFFFFFu);
    // Setting the colour held changes nothing and leaves the form enabled; another is shown.
    int chosen = 0;
    QObject::connect(chooser, &TColorChooser::ColorChosen, [&chosen] { ++chosen; });
    picker.SetAlphaColor(0xFFFFFFFF);
    EXPECT_TRUE(picker.isEnabled());
    EXPECT_EQ(picker.LockCount(), 0);
    picker.SetAlphaColor(0xFF336699);
    EXPECT_EQ(chooser->Edit(0)->value(), 0x33);
    EXPECT_EQ(chooser->Edit(2)->value(), 0x99);
    EXPECT_TRUE(picker.isEnabled());
    EXPECT_EQ(chosen, 0);  // showing a colour is not choosing one
}

TEST(ColorConversions, HSVRoundTrip) {
    struct TCase {
        QColor Color;
        THSV Hsv;
    } cases[] = {{QColor(255, 0, 0), {0, 100, 100}},   {QColor(0, 255, 0), {120, 100, 100}},
                 {QColor(0, 0, 255), {240, 100, 100}}, {QColor(255, 255, 255), {0, 0, 100}},
                 {QColor(0, 0, 0), {0, 0, 0}},         {QColor(128, 64, 0), {30, 100, 50}}};
    for (const TCase& test : cases) {
        EXPECT_EQ(RGBToHSV(test.Color.red(), test.Color.green(), test.Color.blue()), test.Hsv) << test.Hsv.H;
        const QColor back = HSVToRGB(test.Hsv);
        EXPECT_NEAR(back.red(), test.Color.red(), 1);
        EXPECT_NEAR(back.green(), test.Color.green(), 1);
        EXPECT_NEAR(back.blue(), test.Color.blue(), 1);
    }
}

// The one-button message: a short text gives a window 148 high, a long one stops at 478 x 213; the button
// answers Yes.
TEST(YesMessage, SizeFollowsTheTextUpToItsLimitAndTheButtonAnswersYes) {
    TYesMessageDlg dialog;
    dialog.SetText(QStringLiteral("Hecho."));
    EXPECT_EQ(dialog.height(), 20 + 49 + 79);
    EXPECT_EQ(dialog.width(), 92 + dialog.MessageLbl()->width() + 20);
    EXPECT_LT(dialog.width(), 478);
    QString longText;
    for (int i = 0; i < 40; ++i) {
        longText += QStringLiteral("Un mensaje muy largo que no cabe en una línea. ");
    }
    dialog.SetText(longText);
    EXPECT_EQ(dialog.width(), 478);
    EXPECT_EQ(dialog.height(), 213);
    EXPECT_EQ(dialog.MessageLbl()->width(), 366);
    EXPECT_EQ(dialog.MessageLbl()->height(), 114);
    EXPECT_EQ(dialog.OkButton()->x(), (dialog.width() - 103) / 2);
    dialog.OkButton()->click();
    EXPECT_EQ(dialog.result(), mrYes);
    int answer = 0;
    TScriptedDialogs script([&](QDialog& ADialog) {
        static_cast<TYesMessageDlg&>(ADialog).OkButton()->click();
        return ADialog.result();
    });
    answer = TYesMessageDlg::Execute(QStringLiteral("Tienda no encontrada"));
    EXPECT_EQ(answer, 6);
}

}  // namespace
}  // namespace brv
