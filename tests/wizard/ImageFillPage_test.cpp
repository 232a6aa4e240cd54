// labels: printsize
// The prints' image fill page: what it shows for each choice, and Next refused without one.
#include "WizardFixture.h"

#include "core/StringResources.h"
#include "skin/SkinForm.h"
#include "skin/TaskDialogEx.h"
#include "wizard/Assistant.ImageFill.h"

#include <QLabel>
#include <QRadioButton>

namespace brv {
namespace {

using TImageFillPageTest = TWizardTest;

TEST_F(TImageFillPageTest, ShowsTheChoiceAndNeedsOneToGoOn) {
    struct TCase {
        int Flag;
        bool Fit, Fill, Hint;
        QString Explanation;
    };
    // The flag -1 stands for no choice: both buttons are clear, the hint shows and the explanation
    // is empty.
    const TCase cases[] = {
        {-1, false, false, true, QString()},
        {0, true, false, false, GetResourceString(16630)},
        {1, false, true, false, GetResourceString(16631)},
    };
    // One page serves every case, so each pass also checks that ShowPage clears what the previous
    // flag left, such as the hint going away from -1 to 0.
    TAssistantCustomizeImageFillFlagView page(Host);
    page.resize(1024, 768);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Flag);
        page.SetImageFillFlag(c.Flag);
        page.ShowPage();
        EXPECT_EQ(page.ImageFillFlag0()->isChecked(), c.Fit);
        EXPECT_EQ(page.ImageFillFlag1()->isChecked(), c.Fill);
        // The page itself is never shown here, so isVisible would be false throughout; isVisibleTo
        // asks only about the label's state within the page.
        EXPECT_EQ(page.Label1()->isVisibleTo(&page), c.Hint);
        EXPECT_EQ(page.Label1()->text(), GetResourceString(16637));
        EXPECT_EQ(page.Label2()->text(), c.Explanation);
        EXPECT_TRUE(page.isEnabled());
    }
    // Empty or equal resource texts would let the comparisons in the loop pass without telling the
    // choices apart.
    EXPECT_FALSE(GetResourceString(16630).isEmpty());
    EXPECT_NE(GetResourceString(16630), GetResourceString(16631));

    // Without a choice: the plain picture, text 16637 and the page stays.
    QStringList shown;
    TScriptedDialogs dialogs([&](QDialog& ADialog) {
        for (QLabel* label : ADialog.findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) {
                shown << label->text();
            }
        }
        return int(mrOk);
    });
    page.SetImageFillFlag(-1);
    page.ShowPage();
    const QImage preview = page.Image1()->pixmap().toImage();
    // A null image has no centre pixel to read, so the test stops here.
    ASSERT_FALSE(preview.isNull());
    EXPECT_EQ(preview.pixelColor(preview.width() / 2, preview.height() / 2), QColor(209, 234, 231));
    page.NextButtonClick();
    EXPECT_TRUE(shown.contains(GetResourceString(16637))) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(Host.Calls.isEmpty());

    // "Encajar" clicked, then Next: 0 to the host.
    page.ImageFillFlag0()->click();
    EXPECT_EQ(page.ImageFillFlag(), 0);
    // No ShowPage since the click: the click alone must update the explanation.
    EXPECT_EQ(page.Label2()->text(), GetResourceString(16630));
    page.NextButtonClick();
    EXPECT_EQ(Host.ImageFillFlag, 0);
    // The list covers the whole test, so the setter ran once, before GoNext.
    EXPECT_EQ(Host.Calls, (QStringList{QStringLiteral("SetImageFillFlag 0"), QStringLiteral("GoNext")}));
}

}  // namespace
}  // namespace brv
