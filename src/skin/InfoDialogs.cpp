/*
 * Builds three fixed-size forms whose constructors place, name and wire the controls, so the later
 * flow is only showing the form and reading the result. The about box fills its own labels from
 * string resources and the application's version, while the trimming box creates empty labels and
 * leaves them to LoadSkin. The paper size form is the one that hands data back: its OK button
 * calls Confirm, which parses both edits, stores the numbers in public fields and ends the form
 * with mrOk.
 */
#include "skin/InfoDialogs.h"

#include "core/StringResources.h"
#include "dunmarro/maindefs.Glyphs.h"
#include "dunmarro/maindefs.h"
#include "rtl/SysUtils.h"
#include "skin/TaskDialogEx.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace brv {

TAboutDlg::TAboutDlg(QWidget* AParent) : TSkinForm(AParent) {
    SetClientSize(420, 160);
    QLabel* versionLbl = MakeLabel(QStringLiteral("VersionLbl"), QString(), QRect(20, 20, 110, 22));
    QLabel* version = MakeLabel(QStringLiteral("Version"), QString(), QRect(130, 20, 270, 22));
    QLabel* info = MakeLabel(QStringLiteral("Info"), QString(), QRect(20, 50, 380, 48));
    info->setWordWrap(true);
    info->setProperty("role", QStringLiteral("secondary"));
    QPushButton* ok = MakeButton(QStringLiteral("OkBtn"), QString(), QRect(296, 108, 104, 32));
    ok->setDefault(true);
    SetModalResult(ok, mrOk);
    setWindowTitle(GetResourceString(6470));
    versionLbl->setText(GetResourceString(6471));
    info->setText(GetResourceString(6472));
    ok->setText(GetResourceString(6498));
    // The requested rectangle is 32 wide and 16 high, and copy keeps its left 16 by 16 square as
    // the icon.
    try {
        QImage glyph;
        GetSkinGlyph(glyph, TRect(240, 444, 272, 460));
        ok->setIcon(QIcon(QPixmap::fromImage(glyph.copy(0, 0, 16, 16))));
    } catch (const Exception&) {
        // Without the glyph sheet the button has its text alone.
    }
    version->setText(GetApplicationVersion());
}

TTrimInfoDlg::TTrimInfoDlg(QWidget* AParent) : TSkinForm(AParent) {
    SetClientSize(560, 420);
    MakeLabel(QStringLiteral("Title1"), QString(), QRect(20, 16, 520, 24));
    MakeLabel(QStringLiteral("Title2"), QString(), QRect(20, 196, 520, 24));
    const QRect pictures[4] = {{20, 48, 120, 90}, {290, 48, 120, 90}, {20, 228, 120, 90}, {290, 228, 120, 90}};
    const QString infos[4] = {QStringLiteral("InfoLbl"), QStringLiteral("InfoLbl2"), QStringLiteral("InfoLbl3"),
                              QStringLiteral("InfoLbl4")};
    for (int i = 0; i < 4; ++i) {
        MakeLabel(QStringLiteral("Image%1").arg(i + 1), QString(), pictures[i])->setScaledContents(true);
        // Each text starts 8 pixels right of its 120-wide picture and is 12 wider and 40 taller
        // than it. For the first picture that gives x 148 to 280 and y 48 to 178, which stays
        // clear of the second column at 290 and of Title2 at 196.
        QLabel* text = MakeLabel(infos[i], QString(), pictures[i].translated(128, 0).adjusted(0, 0, 12, 40));
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    QPushButton* ok = MakeButton(QStringLiteral("OKBtn"), QStringLiteral("OK"), QRect(436, 368, 104, 32));
    ok->setDefault(true);
    SetModalResult(ok, mrOk);
    // Runs last because the labels must exist, under their final object names, before the skin is
    // applied to them.
    LoadSkin();
}

TCustomPaperSizeView::TCustomPaperSizeView(QWidget* AParent) : TSkinForm(AParent) {
    SetClientSize(300, 150);
    MakeLabel(QStringLiteral("WidthLbl"), QStringLiteral("Width"), QRect(20, 22, 80, 24));
    MakeLabel(QStringLiteral("HeightLbl"), QStringLiteral("Height"), QRect(20, 58, 80, 24));
    FHorz = new QLineEdit(this);
    FHorz->setObjectName(QStringLiteral("HORZSIZE"));
    FHorz->setGeometry(110, 18, 170, 30);
    FVert = new QLineEdit(this);
    FVert->setObjectName(QStringLiteral("VERTSIZE"));
    FVert->setGeometry(110, 54, 170, 30);
    MakeConfirmButtons(*this, QStringLiteral("OkButton"), QRect(64, 100, 104, 32), QStringLiteral("CancelButton"), QRect(176, 100, 104, 32), [this] { Confirm(); });
}

void TCustomPaperSizeView::Confirm() {
    // Both texts are converted before either field is written. With 2100 and abc the second
    // conversion raises, so the new width is not left paired with the old height, and done is not
    // reached.
    const int horz = StrToInt(FHorz->text());
    const int vert = StrToInt(FVert->text());
    FHORZSIZE = horz;
    FVERTSIZE = vert;
    done(mrOk);
}

}  // namespace brv
