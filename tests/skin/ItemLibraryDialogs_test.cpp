// labels: albumextras
// test-main: gui
// The item library's dialogs driven through the scripted dialog factory: a new folder made from the save
// dialog and chosen at once, an item saved into it and found again, and the question before replacing.
#include "skin/CreateNewNode.h"

#include "dunmarro/maindefs.h"
#include "skin/Message.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "Fixtures.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

class ItemLibraryDialogsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString savedUserDataFolder = UserDataFolder;

    static void SetUpTestSuite() { shoot::PrepareEnvironment(); }
    void SetUp() override { UserDataFolder = dir.filePath("data"); }
    void TearDown() override { UserDataFolder = savedUserDataFolder; }

    void Prepare(TItemLibraryForm& ADialog) {
        ADialog.XMLFile = dir.filePath("Biblioteca.xml");
        ADialog.ParentName = QStringLiteral("Biblioteca");
    }
};

TEST_F(ItemLibraryDialogsTest, NewFolderIsChosenAtOnceAndTheItemIsFoundAgain) {
    TSaveItemAsDlg save;
    Prepare(save);
    save.KindItem = kiBackground;
    int questions = 0;
    TScriptedDialogs dialogs([&](QDialog& ADialog) {
        if (auto* node = dynamic_cast<TCreateNewNodeDlg*>(&ADialog)) {
            EXPECT_FALSE(node->AddBtn()->isEnabled());
            node->NameEdit()->setText(QStringLiteral("Playa"));
            EXPECT_TRUE(node->AddBtn()->isEnabled());
            node->AddBtn()->click();
            return node->result();
        }
        if (dynamic_cast<TMessageDlg*>(&ADialog)) {
            ++questions;
            return int(mrNo);
        }
        auto& dialog = dynamic_cast<TSaveItemAsDlg&>(ADialog);
        dialog.NewNodeBtn()->click();
        EXPECT_EQ(dialog.NodeList()->currentItem()->text(0), QStringLiteral("Playa"));
        dialog.NameEdit()->setText(QStringLiteral("Atardecer"));
        dialog.AddBtn()->click();
        return dialog.result();
    });
    ASSERT_EQ(save.Execute(), mrOk);
    EXPECT_TRUE(save.FileName().startsWith(UserDataFolder + "/Backgrounds/{"))
        << save.FileName().toStdString();
    EXPECT_EQ(questions, 0);

    // A second dialog over the same library finds the item and asks before replacing it; No keeps it open.
    TSaveItemAsDlg again;
    Prepare(again);
    again.KindItem = kiBackground;
    TScriptedDialogs second([&](QDialog& ADialog) {
        if (dynamic_cast<TMessageDlg*>(&ADialog)) {
            return int(++questions == 1 ? mrNo : mrYes);
        }
        auto& dialog = dynamic_cast<TSaveItemAsDlg&>(ADialog);
        QTreeWidgetItem* playa = dialog.NodeList()->findItems(QStringLiteral("Playa"), Qt::MatchRecursive)[0];
        dialog.NodeList()->setCurrentItem(playa);
        dialog.NameEdit()->setText(QStringLiteral("Atardecer"));
        dialog.AddBtn()->click();
        EXPECT_EQ(dialog.result(), 0);  // still open after No
        dialog.AddBtn()->click();
        return dialog.result();
    });
    ASSERT_EQ(again.Execute(), mrOk);
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(again.FileName(), save.FileName());
}

}  // namespace
}  // namespace brv
