/*
 * Shows rich-text tips one at a time and lets a check box switch their groups off. The constructor
 * builds the controls and collects the tip files; the first show, Next or Execute then picks a tip
 * through ShowTip. The box works on the dialog's own copy of the flags: ShowTip sets the box from
 * the copy and StoreCheck writes it back. OK alone carries the copy to the global MessageBoxFlags,
 * so closing the window in another way drops the changes.
 */
#include "skin/TipsAndTricks.h"

#include "catalog/Entities.h"
#include "catalog/maindefs.FileResources.h"
#include "dunmarro/maindefs.h"
#include "platform/richtext/RtfReader.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>

namespace brv {

TTipsAndTricksDlg::TTipsAndTricksDlg(QWidget* AParent) : TSkinForm(AParent), FMessageBoxFlags(MessageBoxFlags) {
    setWindowTitle(QStringLiteral("Sugericias y consejos"));
    SetClientSize(520, 380);
    FEditor = new QTextBrowser(this);
    FEditor->setObjectName(QStringLiteral("Editor"));
    FEditor->setGeometry(20, 20, 480, 280);
    FShowDialog = new QCheckBox(QStringLiteral("No volver a mostrar las sugerencias"), this);
    FShowDialog->setObjectName(QStringLiteral("ShowDialog"));
    FShowDialog->setGeometry(20, 322, 240, 32);
    FNextBtn = MakeButton(QStringLiteral("NextBtn"), QStringLiteral("Siguiente"), QRect(284, 326, 104, 32));
    QPushButton* ok = MakeButton(QStringLiteral("OkBtn"), QStringLiteral("OK"), QRect(396, 326, 104, 32));
    ok->setDefault(true);
    connect(FNextBtn, &QPushButton::clicked, this, [this] {
        // The box must be stored first: ShowTip sets FFlag for the new tip and overwrites the box.
        StoreCheck();
        ShowTip(FIndex + 1);
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        StoreCheck();
        if (FMessageBoxFlags != MessageBoxFlags) {
            MessageBoxFlags = FMessageBoxFlags;
            SaveSettings();
        }
        done(mrOk);
    });
    LoadSkin();
    if (ResourceInstaller != nullptr) {
        // The order here gives the tip indexes: with all four files found, 9945 is index 3, which
        // ShowTip ties to bit 7.
        for (int id : {9938, 9943, 9946, 9945}) {
            try {
                if (TFileResource* file = GetLocalizedFileResource(id, UserLanguage)) {
                    FTips << file->FileName();
                }
            } catch (const Exception&) {
                // One file that fails is logged and the loop goes on with the next id.
                WriteLogException();
            }
        }
    }
}

int TTipsAndTricksDlg::Execute(int AIndex) {
    TTipsAndTricksDlg dialog;
    dialog.FNextBtn->hide();
    dialog.ShowTip(AIndex);
    // A tip the catalogue does not provide (or that cannot be read) is never an empty window: the tip after a
    // copy has its own words; any other is not shown.
    if (dialog.FEditor->document()->isEmpty()) {
        if (AIndex != 3) {
            return mrCancel;
        }
        dialog.FEditor->setPlainText(QStringLiteral(
            "Las capas copiadas se pueden pegar en cualquier página: vaya a la página que quiera y pulse "
            "Ctrl+V, o elija \"Paste\" en el menú de la capa."));
        // With an empty list ShowTip returns early and FIndex is still -1. Setting it keeps
        // showEvent from asking for tip 0 and lets StoreCheck keep the box.
        dialog.FIndex = AIndex;
        dialog.FFlag = 7;
        dialog.FShowDialog->setChecked((dialog.FMessageBoxFlags & (1u << dialog.FFlag)) == 0);
    }
    return Dialogs().Execute(dialog);
}

void TTipsAndTricksDlg::showEvent(QShowEvent* AEvent) {
    if (FIndex < 0) {
        ShowTip(0);
    }
    TSkinForm::showEvent(AEvent);
}

void TTipsAndTricksDlg::ShowTip(int AIndex) {
    if (FTips.isEmpty()) {
        return;
    }
    // With four tips, index 4 becomes 0 and -1 becomes 3.
    if (AIndex >= FTips.size()) {
        AIndex = 0;
    } else if (AIndex < 0) {
        AIndex = int(FTips.size()) - 1;
    }
    FIndex = AIndex;
    FFlag = AIndex == 3 ? 7 : 0;
    FEditor->clear();
    QFile file(FTips[AIndex]);
    try {
        if (file.open(QIODevice::ReadOnly)) {
            LoadRichText(file.readAll(), *FEditor->document());
        }
    } catch (const Exception&) {
        WriteLogException();
        // A partly read text is removed, so that Execute finds the document empty.
        FEditor->clear();
    }
    FShowDialog->setChecked((FMessageBoxFlags & (1u << FFlag)) == 0);
}

void TTipsAndTricksDlg::StoreCheck() {
    if (FIndex < 0) {
        return;
    }
    const uint32_t bit = 1u << FFlag;
    // A checked box clears the bit: flags 0x81 with FFlag 7 become 0x01.
    FMessageBoxFlags = FShowDialog->isChecked() ? (FMessageBoxFlags & ~bit) : (FMessageBoxFlags | bit);
}

}  // namespace brv
