// labels: fillpages
// The sheet page (border samples, what a style locks, the choice handed to the host), the number-of-pages
// proposal and the image-enhancement question, on the demo catalogue.
#include "WizardFixture.h"

#include "album/Album.Layers.Gradient.Types.h"
#include "catalog/Products.h"
#include "core/StringResources.h"
#include "dialogs/SelectColor.h"
#include "layoutmotor/Assistant.Motor.V2.h"
#include "skin/BorderWidths.h"
#include "skin/Message.h"
#include "skin/SkinForm.h"
#include "skin/YesMessage.h"
#include "wizard/Assistant.CustomizeSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <pugixml.hpp>

namespace brv {
namespace {

// A v2 motor that read the style text AXml.
std::unique_ptr<TCustomAssistant> Motor(const char* AXml) {
    pugi::xml_document document;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
    // return a motor.
    EXPECT_TRUE(document.load_string(AXml));
    auto motor = std::make_unique<TAssistantv2>();
    // The document goes away when the function returns, so the motor must have taken what it needs
    // from the element by the end of Read.
    motor->Read(document.document_element());
    return motor;
}

using TBorderSamples = TWizardTest;

TEST_F(TBorderSamples, LabelsAndLines) {
    struct TCase {
        int Width;
        QString Label;
        int Pen;
    };
    // Pen 15 x min(width, 25) / 20, rounded half to even.
    const TCase cases[] = {
        {15, QStringLiteral("1,5 mm"), 11}, {20, QStringLiteral("2 mm"), 15}, {25, QStringLiteral("2,5 mm"), 19},
        {100, QStringLiteral("10 mm"), 19}, {4, QStringLiteral("0,4 mm"), 3},  {0, GetResourceString(6891), 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Width);
        // Widths count tenths of a millimetre: 15 reads "1,5 mm" with a decimal comma, 20 reads "2
        // mm" without a decimal, and 0 takes its text from the resources.
        EXPECT_EQ(BorderWidthText(c.Width), c.Label);
        // Width 15 gives 11.25 and so a pen of 11; 25 gives 18.75 and so 19; 100 is held at 25 and
        // also draws 19.
        EXPECT_EQ(BorderLineWidth(c.Width), c.Pen);
        const QImage sample = BorderWidthBitmap(c.Width);
        // The pixel reads below need an image of this size, so a wrong one ends the test here.
        ASSERT_EQ(sample.size(), QSize(150, 25));
        // Left of the centred label: the line at half height, else the plain ground.
        EXPECT_EQ(sample.pixelColor(2, 12), c.Pen > 0 ? QColor(Qt::black) : QColor(0xD7, 0xD1, 0xC9));
        // Even the thickest pen, 19 of the 25 rows, leaves about three rows free above the line,
        // so the top row keeps the ground colour.
        EXPECT_EQ(sample.pixelColor(2, 0), QColor(0xD7, 0xD1, 0xC9));
    }
    // The case for width 0 takes its expected label from this same resource, so the wording itself
    // is pinned here.
    EXPECT_EQ(GetResourceString(6891), QStringLiteral("Sin borde"));
    // Width 100 draws the same line as 25.
    EXPECT_EQ(BorderWidthBitmap(100).copy(0, 0, 30, 25), BorderWidthBitmap(25).copy(0, 0, 30, 25));
    // An entry that is not a number is left out.
    EXPECT_EQ(ParseBorderWidths(QStringLiteral("0, 4,x,1.5,20")), (QList<int>{0, 4, 20}));
}

TEST(NumberOfPagesProposal, RoundsToTheStepWithinTheProduct) {
    struct TCase {
        int Frames;
        double Ratio;
        int Min, Max, Mul;
        int Expected;
    };
    const TCase cases[] = {
        {71, 3.55, 20, 100, 2, 20},  // 71 / 3.55 = 20
        {90, 4.0, 20, 100, 4, 24},   // 22.5 -> 22 (half to even); 22 / 4 = 5.5 -> 6 -> 24
        {10, 1.0, 20, 100, 2, 20},   // raised to the minimum
        {1000, 2.0, 20, 100, 2, 100},  // lowered to the maximum
        {63, 3.0, 20, 100, 0, 21},   // no step: the count itself
        {63, 0.0, 20, 100, 2, 0},    // no ratio: no proposal
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Frames);
        // Frames divided by the ratio give the raw count, which is then fitted to the step and the
        // limits: 1000 / 2.0 = 500 comes down to 100, and 10 / 1.0 = 10 goes up to 20. A step or a
        // ratio of 0 must not be used as a divisor.
        EXPECT_EQ(OptimalNumberOfPages(c.Frames, c.Ratio, c.Min, c.Max, c.Mul), c.Expected);
    }
    // Both limits belong to the choices. Equal limits leave one entry, and a step of 0 gives the
    // minimum alone instead of counting on without end.
    EXPECT_EQ(NumberOfPagesChoices(20, 26, 2), (std::vector<int>{20, 22, 24, 26}));
    EXPECT_EQ(NumberOfPagesChoices(20, 20, 2), (std::vector<int>{20}));
    EXPECT_EQ(NumberOfPagesChoices(20, 26, 0), (std::vector<int>{20}));
}

using TSheetPageTest = TWizardTest;

TEST_F(TSheetPageTest, WhatTheStyleLocksIsDisabled) {
    struct TCase {
        const char* Style;
        bool Width, Color, Backgrounds;
    };
    // Flag value 1 locks the width and 2 the colour, so 3 locks both. The picture buttons are
    // enabled only in the last case, whose style lists two backgrounds.
    const TCase cases[] = {
        {"<Estilo><Flags>2</Flags></Estilo>", true, false, false},
        {"<Estilo><Flags>1</Flags></Estilo>", false, true, false},
        {"<Estilo><Flags>3</Flags><Backgrounds><Item File='a.xml'/><Item File='b.xml'/></Backgrounds></Estilo>",
         false, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Style);
        TAssistantCustomizeSheetFrm page(Host);
        page.SetProduct(Find<TProduct>(1));
        // The page gets a bare pointer and the motor stays owned here, so it has to live through
        // the page calls below.
        auto motor = Motor(c.Style);
        page.SetAssistant(motor.get());
        page.ShowPage();
        EXPECT_EQ(page.BorderLst()->isEnabled(), c.Width);
        EXPECT_EQ(page.BorderColorLst()->isEnabled(), c.Color);
        EXPECT_EQ(page.LoadImageBtn()->isEnabled(), c.Backgrounds);
        EXPECT_EQ(page.ClearImageBtn()->isEnabled(), c.Backgrounds);
    }
}

TEST_F(TSheetPageTest, NextHandsTheBorderAndBackgroundToTheHost) {
    TAssistantCustomizeSheetFrm page(Host);
    page.SetProduct(Find<TProduct>(1));  // widths 0,4,6,8,10,15,20
    auto motor = Motor("<Estilo><Border>15</Border><BorderColor>#FF0000FF</BorderColor></Estilo>");
    page.SetAssistant(motor.get());
    page.ShowPage();
    ASSERT_EQ(page.BorderLst()->count(), 7);
    // The style's width and colour are shown.
    EXPECT_EQ(page.BorderLst()->currentData().toInt(), 15);
    EXPECT_EQ(page.SelectorColor(), 0xFF0000FFu);

    // "Más colores..." cancelled keeps the colour; accepted takes the picker's.
    int pickers = 0;
    // The dialog script reads this by reference at the moment a picker opens: 0 cancels it,
    // another value is set as its colour and accepted. Assigning it later in the test therefore
    // changes the next answer.
    TAlphaColor picked = 0;
    TScriptedDialogs dialogs([&](QDialog& ADialog) {
        auto* picker = dynamic_cast<TSelectColorDlg*>(&ADialog);
        EXPECT_NE(picker, nullptr);
        ++pickers;
        if (picker == nullptr || picked == 0) {
            return int(mrCancel);
        }
        picker->SetAlphaColor(picked);
        return int(mrOk);
    });
    page.BorderColorLstSelect(TAssistantCustomizeSheetFrm::kMoreColors);
    page.NextButtonClick();
    EXPECT_EQ(Host.Border, 15);
    EXPECT_EQ(Host.BorderColor, 0xFF0000FFu);
    picked = 0xFF123456;
    page.BorderColorLstSelect(TAssistantCustomizeSheetFrm::kMoreColors);
    // The entry is looked up by the width stored as its data, not by its position or label.
    page.BorderLst()->setCurrentIndex(page.BorderLst()->findData(4));
    // The first Next has already logged its GoNext; without clearing, the exact comparison below
    // would find two.
    Host.Calls.clear();
    page.NextButtonClick();
    EXPECT_EQ(pickers, 2);
    EXPECT_EQ(Host.Border, 4);
    EXPECT_EQ(Host.BorderColor, 0xFF123456u);
    // The test has not touched the background so far, so a plain white one is what the page hands
    // over by itself.
    EXPECT_EQ(Host.BackgroundType, TBackgroundType::Color);
    EXPECT_EQ(Host.BackgroundColor, 0xFFFFFFFFu);
    // Addresses are compared: the host refers to the page's own gradients, which last no longer
    // than the page.
    EXPECT_EQ(Host.BackgroundGradients, &page.BackgroundGradients());
    EXPECT_EQ(Host.Calls, QStringList{QStringLiteral("GoNext")});

    // Without a width chosen: no border, white; a cleared background is none.
    page.BorderLst()->setCurrentIndex(-1);
    page.ClearImageBtnClick();
    page.NextButtonClick();
    EXPECT_EQ(Host.Border, 0);
    // The colour picked before, 0xFF123456, is not handed over once the width is missing.
    EXPECT_EQ(Host.BorderColor, 0xFFFFFFFFu);
    EXPECT_EQ(Host.BackgroundType, TBackgroundType::None);
}

TEST_F(TSheetPageTest, NumberOfPagesPageProposesAndAsksBeforeAnotherCount) {
    TAssistantCustomizeNumberOfPagesFrm page(Host);
    page.SetProduct(Find<TProduct>(1));  // 20 to 100 pages in steps of 2
    page.SetNumberOfFrames(71);
    auto motor = Motor("<Estilo><Ratio>3.55</Ratio></Estilo>");
    page.SetAssistant(motor.get());
    // From 20 to 100 in steps of 2 makes (100 - 20) / 2 + 1 = 41 entries.
    ASSERT_EQ(page.NumberOfPagesLst()->count(), 41);
    EXPECT_TRUE(page.NumberOfPagesLst()->isEnabled());
    EXPECT_EQ(page.OptimalNumberOfPages(), 20);
    page.ShowPage();
    EXPECT_EQ(page.InfoLbl()->text(), Format(GetResourceString(5817), {71}));
    EXPECT_EQ(page.Info2Lbl()->text(), Format(GetResourceString(5818), {20}));
    // The proposal appears in the text but is not selected for the customer, and going on without
    // a selection throws.
    EXPECT_EQ(page.NumberOfPagesLst()->currentIndex(), -1);
    EXPECT_THROW(page.GoNextWithChoice(), Exception);

    QStringList questions;
    int answer = mrNo;
    TScriptedDialogs dialogs([&](QDialog& ADialog) {
        if (auto* question = dynamic_cast<TMessageDlg*>(&ADialog)) {
            questions << question->MessageLbl()->text();
        }
        return answer;
    });
    page.NumberOfPagesLstEnter();
    // The proposal itself is taken without a question.
    page.NumberOfPagesLst()->setCurrentIndex(page.NumberOfPagesLst()->findData(20));
    EXPECT_TRUE(questions.isEmpty());
    page.NumberOfPagesLstEnter();
    // 40 pages: the style's 3.55 against 71 / 40 = 1.775; No puts the list back.
    page.NumberOfPagesLst()->setCurrentIndex(page.NumberOfPagesLst()->findData(40));
    // Exactly one question: putting the list back to 20 after the No does not ask again.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], Format(GetResourceString(5816), {3.55, 1.775}));
    EXPECT_EQ(page.NumberOfPagesLst()->currentData().toInt(), 20);
    answer = mrYes;
    // The list stands at 20 again after the No, so choosing 40 is a real change and raises the
    // question a second time.
    page.NumberOfPagesLst()->setCurrentIndex(page.NumberOfPagesLst()->findData(40));
    EXPECT_EQ(page.NumberOfPagesLst()->currentData().toInt(), 40);
    page.GoNextWithChoice();
    EXPECT_EQ(Host.NumberOfPages, 40);
    EXPECT_TRUE(Host.Calls.contains(QStringLiteral("GoNext")));

    // A style with a fixed page count leaves the list disabled.
    auto fixed = Motor("<Estilo><NumberOfPages>30</NumberOfPages></Estilo>");
    page.SetAssistant(fixed.get());
    EXPECT_FALSE(page.NumberOfPagesLst()->isEnabled());
    // The style's 30 replaces the 40 chosen before, without the page being shown again.
    EXPECT_EQ(page.NumberOfPagesLst()->currentData().toInt(), 30);
}

TEST_F(TSheetPageTest, ImageEnhancementMustBeDecided) {
    TAssistantRequestImageEnhancementFrm page(Host);
    QStringList shown;
    TScriptedDialogs dialogs([&](QDialog& ADialog) {
        if (auto* message = dynamic_cast<TYesMessageDlg*>(&ADialog)) {
            shown << message->Text();
        }
        return int(mrYes);
    });
    // 0 stands for undecided and shows as the half-ticked state; 3 is yes and 1 is no.
    page.SetRequestImageEnhancement(0);
    page.ShowPage();
    EXPECT_EQ(page.RequestImageEnhancementChk()->checkState(), Qt::PartiallyChecked);
    page.NextButtonClick();
    EXPECT_EQ(shown, QStringList{GetResourceString(15772)});
    EXPECT_TRUE(Host.Calls.isEmpty());
    // Still -1, so the refused Next handed no decision to the host.
    EXPECT_EQ(Host.RequestImageEnhancement, -1);

    // A three-state box goes from half-ticked to ticked and then to unticked, so the first click
    // gives 3 and the second 1.
    page.RequestImageEnhancementChk()->click();
    EXPECT_EQ(page.RequestImageEnhancement(), 3);
    page.RequestImageEnhancementChk()->click();
    EXPECT_EQ(page.RequestImageEnhancement(), 1);
    page.NextButtonClick();
    EXPECT_EQ(Host.RequestImageEnhancement, 1);
    EXPECT_EQ(Host.Calls, QStringList{QStringLiteral("GoNext")});

    // A page shown again with "yes" shows it ticked.
    page.SetRequestImageEnhancement(3);
    page.ShowPage();
    EXPECT_EQ(page.RequestImageEnhancementChk()->checkState(), Qt::Checked);
}

}  // namespace
}  // namespace brv
