// The text box editor: the page in twips from the box's size and margins, the start size of an empty box
// and its text colour against the box's colour, storing (placeholder kept, empty text clearing the box,
// overflow refused), a box too small for any text, the size box and the global text font.
// labels: texteditor
// test-main: gui
#include "dialogs/EditTextBox.h"

#include "album/Album.Layers.RTFBox.h"
#include "dialogs/SelectFont.h"
#include "dunmarro/maindefs.h"
#include "platform/richtext/RtfWriter.h"
#include "skin/YesMessage.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace brv {
namespace {

// Runs the messages the dialog posts to itself, and those they post in turn.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
    }
}

// A text box of AWidth x AHeight units (1/254 inch) with 20-unit margins, owned by the test.
struct TBox {
    TRTFBox* Box = TAlbumObject::Create<TRTFBox>(nullptr);
    TBox(int AWidth, int AHeight) {
        Box->SetBoundRect(TRect(0, 0, AWidth, AHeight));
        Box->SetMarginLeft(20);
        Box->SetMarginTop(20);
        Box->SetMarginRight(20);
        Box->SetMarginBottom(20);
    }
    ~TBox() { TAlbumObject::Free(Box); }
    void SetText(const QString& AText) {
        QTextDocument document;
        document.setPlainText(AText);
        Box->SetData(WriteRtf(document));
    }
};

TEST(TextBoxEditor, ThePageIsTheBoxInTwips) {
    EXPECT_EQ(BoxToTwips(500), 2835);
    EXPECT_EQ(BoxToTwips(100), 567);
    EXPECT_EQ(BoxToTwips(20), 113);
    EXPECT_EQ(TwipsToBox(113), 20);
    EXPECT_EQ(TwipsToBox(2835), 500);
    TBox box(500, 100);
    box.SetText(QStringLiteral("Hola"));
    TEditTextBoxModel model;
    ASSERT_TRUE(model.Load(*box.Box));
    EXPECT_EQ(model.Page().PageWidth(), 2835);
    EXPECT_EQ(model.Page().PageHeight(), 567);
    EXPECT_EQ(model.Page().MarginLeft(), 113);
    EXPECT_EQ(model.Page().MarginBottom(), 113);
    EXPECT_EQ(model.Caption(), QStringLiteral("Hola"));
    // Stored back, the margins of 113 twips are 20 units again.
    model.Document().setPlainText(QStringLiteral("Adiós"));
    ASSERT_TRUE(model.Store());
    EXPECT_EQ(box.Box->MarginLeft(), 20);
    EXPECT_EQ(box.Box->MarginTop(), 20);
    EXPECT_EQ(box.Box->MarginRight(), 20);
    EXPECT_EQ(box.Box->MarginBottom(), 20);
}

TEST(TextBoxEditor, TheProbeTextStandsOutFromTheBox) {
    struct TCase {
        TAlphaColor Font, Box, Expected;
    } cases[] = {
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000},  // white on white starts black
        {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF},  // white on opaque black stays white
        {0xFF000000, 0xFF000000, 0xFFFFFFFF},  // black on opaque black starts white
        {0xFFFF0000, 0xFFFFFFFF, 0xFFFF0000},  // any other pair keeps the font's colour
        {0xFF000000, 0x00000000, 0xFF000000},
    };
    for (const TCase& test : cases) {
        EXPECT_EQ(ProbeTextColor(test.Font, test.Box), test.Expected) << std::hex << test.Font << " on " << test.Box;
    }
    // An empty box: the probe line is laid out in that colour.
    TBox box(800, 300);
    box.Box->SetAlphaColor(0xFF000000);
    box.Box->Font().Color = 0;  // black text on a black box
    TEditTextBoxModel model;
    ASSERT_TRUE(model.Load(*box.Box));
    EXPECT_EQ(model.ProbeFormat().foreground().color(), QColor(Qt::white));
}

// The start size of an empty box is the largest at which the probe line takes one page.
TEST(TextBoxEditor, AnEmptyBoxStartsAtTheLargestSizeThatFits) {
    std::vector<int> tried;
    const int size = FindProbeSize(14, [&](int ASize) {
        tried.push_back(ASize);
        return ASize >= 12 ? 2 : 1;
    });
    EXPECT_EQ(size, 11);
    EXPECT_EQ(tried, (std::vector<int>{14, 13, 12, 11}));
    EXPECT_EQ(FindProbeSize(3, [](int) { return 2; }), 0);
    EXPECT_EQ(FindProbeSize(9, [](int) { return 0; }), 9);

    // A real box: a tall one keeps the font's size; a low one gets a smaller size.
    TBox tall(1000, 400);
    tall.Box->Font().Height = -19;  // 14 points
    TEditTextBoxModel model;
    ASSERT_TRUE(model.Load(*tall.Box));
    EXPECT_EQ(model.ProbeFormat().fontPointSize(), 14);
    TBox low(1000, 80);  // 40 units of text height: about 4 mm
    low.Box->Font().Height = -19;
    TEditTextBoxModel lowModel;
    ASSERT_TRUE(lowModel.Load(*low.Box));
    EXPECT_LT(lowModel.ProbeFormat().fontPointSize(), 14);
    EXPECT_GT(lowModel.ProbeFormat().fontPointSize(), 0);
}

TEST(TextBoxEditor, APlaceholderClosedWithoutTypingStaysAPlaceholder) {
    TBox box(500, 100);
    box.SetText(QStringLiteral("Escriba aquí su texto"));
    box.Box->SetInvalidContent(true);
    box.Box->SetAlphaColor(0xFF112233);
    const QByteArray data = box.Box->Data();
    TEditTextBoxModel model;
    ASSERT_TRUE(model.Load(*box.Box));
    model.SetPaperColor(0xFFFFFFFF);
    EXPECT_TRUE(model.Store());
    EXPECT_EQ(box.Box->Data(), data);
    EXPECT_TRUE(box.Box->InvalidContent());
    EXPECT_EQ(box.Box->AlphaColor(), 0xFF112233u);
}

TEST(TextBoxEditor, DeletingAllTheTextEmptiesTheBox) {
    TBox box(500, 100);
    box.SetText(QStringLiteral("Escriba aquí su texto"));
    box.Box->SetInvalidContent(true);
    TEditTextBoxModel model;
    ASSERT_TRUE(model.Load(*box.Box));
    model.Document().clear();
    model.SetPaperColor(0xFFFFF0F0);
    EXPECT_TRUE(model.Store());
    EXPECT_TRUE(box.Box->Data().isEmpty());
    EXPECT_FALSE(box.Box->InvalidContent());
    EXPECT_EQ(box.Box->AlphaColor(), 0xFFFFF0F0u);
}

TEST(TextBoxEditor, TypedTextIsStoredAndOverflowIsRefused) {
    TBox box(1000, 300);
    TEditTextBoxModel model;
    ASSERT_TRUE(model.Load(*box.Box));
    QTextCursor cursor(&model.Document());
    cursor.insertText(QStringLiteral("Vacaciones 2025"), model.ProbeFormat());
    ASSERT_TRUE(model.Store());
    EXPECT_TRUE(box.Box->Data().startsWith("{\\rtf"));
    EXPECT_TRUE(box.Box->Data().contains("Vacaciones 2025"));

    // A text that needs a second page is not stored.
    const QByteArray stored = box.Box->Data();
    TEditTextBoxModel overflowing;
    ASSERT_TRUE(overflowing.Load(*box.Box));
    QTextCursor end(&overflowing.Document());
    end.movePosition(QTextCursor::End);
    for (int i = 0; i < 40; ++i) {
        end.insertText(QStringLiteral("\nUna línea más del texto"));
    }
    EXPECT_GT(overflowing.PageCount(), 1);
    EXPECT_FALSE(overflowing.Store());
    EXPECT_EQ(box.Box->Data(), stored);
}

TEST(TextBoxEditor, ABoxTooSmallForAnyTextIsRefused) {
    TBox box(30, 20);  // the margins leave nothing
    std::vector<QString> messages;
    TScriptedDialogs script([&](QDialog& ADialog) {
        if (auto* message = dynamic_cast<TYesMessageDlg*>(&ADialog)) {
            messages.push_back(message->Text());
            return mrYes;
        }
        return mrOk;
    });
    EXPECT_EQ(TEditTextBoxDlg::Execute(*box.Box), mrCancel);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], QStringLiteral("Error Layer to small"));
    EXPECT_TRUE(box.Box->Data().isEmpty());
}

TEST(TextBoxEditor, TheSizeBoxAndTheGlobalTextFont) {
    TBox box(1000, 300);
    box.SetText(QStringLiteral("Hola"));
    TEditTextBoxDlg dialog;
    ASSERT_TRUE(dialog.SetLayer(box.Box));
    dialog.Editor()->selectAll();
    QComboBox* size = dialog.FontSizeBox();
    const QString shown = size->currentText();
    // Letters restore the size shown; a whole number becomes the size.
    size->setEditText(QStringLiteral("abc"));
    dialog.FontSizeExit();
    Settle();
    EXPECT_EQ(size->currentText(), shown);
    size->setEditText(QStringLiteral("18"));
    dialog.FontSizeExit();
    Settle();
    EXPECT_EQ(dialog.Editor()->currentCharFormat().fontPointSize(), 18);
    EXPECT_EQ(TextFont.Size, 18);
    // A style toggled reaches the global font of new text boxes.
    dialog.ToggleStyle(1);
    Settle();
    EXPECT_EQ(TextFont.Style & TFontDef::fsBold, TFontDef::fsBold);
    dialog.ToggleStyle(1);
    Settle();
    EXPECT_EQ(TextFont.Style & TFontDef::fsBold, 0);
    // The size picker opens on the current size: OK without a click keeps it.
    int preset = -1;
    TScriptedDialogs script([&](QDialog& ADialog) {
        preset = dynamic_cast<TSelectFontSizeDlg&>(ADialog).FontSize();
        return mrOk;
    });
    dialog.FontHeightBtnClick();
    EXPECT_EQ(preset, 18);
    EXPECT_EQ(dialog.Editor()->currentCharFormat().fontPointSize(), 18);
}

}  // namespace
}  // namespace brv
