/*
 * Builds the page that asks how prints take their photos and keeps its radio buttons, texts and
 * illustration in step with one value, FImageFillFlag. A click stores the value and calls
 * UpdatePreview, which looks up the text and picture in ImageFillView and draws them under a lock.
 * FormShow brings the buttons into line with the stored value, whether it was set from outside or
 * left from an earlier visit. Next reads the buttons once more before the choice goes to the host.
 */
#include "wizard/Assistant.ImageFill.h"

#include "catalog/EntityManager.h"
#include "catalog/Entities.h"
#include "core/StringResources.h"
#include "core/maindefs.Pictures.h"
#include "platform/imagepack/IEBitmap.h"
#include "rtl/Exceptions.h"
#include "skin/TaskDialogEx.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace brv {

namespace {

// Serves twice: as the hint on the page while nothing is chosen, and as the message when Next is
// pressed without a choice.
constexpr int kTextChoose = 16637;

}  // namespace

// Any value other than 0 and 1 gives two zeros, which UpdatePreview turns into an empty text and
// the plain picture.
TImageFillView ImageFillView(int AFlag) {
    switch (AFlag) {
        case 0:
            return {16630, 57840};
        case 1:
            return {16631, 57839};
        default:
            return {0, 0};
    }
}

TAssistantCustomizeImageFillFlagView::TAssistantCustomizeImageFillFlagView(IAssistantHost& AHost, QWidget* AParent)
    : TCatalogStepPage(AHost, QStringLiteral("AssistantCustomizeImageFillFlagView"),
                       QStringLiteral("Nuevo proyecto: ajuste de las fotos"), spNav, AParent) {
    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("Panel"));
    FPanel->resize(760, 470);
    auto* title = new QLabel(QStringLiteral("Elija el tipo de ajuste para sus imágenes. Podrá cambiarlo foto a foto "
                                            "más adelante si lo desea."),
                             FPanel);
    title->setObjectName(QStringLiteral("TitleLbl"));
    title->setWordWrap(true);
    title->setGeometry(0, 0, 760, 50);
    QFont font = title->font();
    font.setPixelSize(18);
    title->setFont(font);
    FFlag0 = new QRadioButton(QStringLiteral("Encajar"), FPanel);
    FFlag0->setObjectName(QStringLiteral("ImageFillFlag0"));
    FFlag0->setGeometry(0, 70, 200, 28);
    FFlag1 = new QRadioButton(QStringLiteral("Estándar"), FPanel);
    FFlag1->setObjectName(QStringLiteral("ImageFillFlag1"));
    FFlag1->setGeometry(0, 106, 200, 28);
    FImage1 = new QLabel(FPanel);
    FImage1->setObjectName(QStringLiteral("Image1"));
    FImage1->setGeometry(240, 70, 520, 300);
    FLabel1 = new QLabel(FPanel);
    FLabel1->setObjectName(QStringLiteral("Label1"));
    FLabel1->setWordWrap(true);
    FLabel1->setGeometry(0, 150, 220, 80);
    FLabel2 = new QLabel(FPanel);
    FLabel2->setObjectName(QStringLiteral("Label2"));
    FLabel2->setWordWrap(true);
    FLabel2->setGeometry(240, 380, 520, 80);
    // The clicked signal comes from the user alone, not from setChecked, so the ticks set in
    // FormShow and UpdatePreview do not come back here as a new choice.
    connect(FFlag0, &QRadioButton::clicked, this, [this] { Guarded([this] { ImageFillFlagClick(0); }); });
    connect(FFlag1, &QRadioButton::clicked, this, [this] { Guarded([this] { ImageFillFlagClick(1); }); });
}

void TAssistantCustomizeImageFillFlagView::FormShow() {
    FLabel1->setText(GetResourceString(kTextChoose));
    HelpButton()->setVisible(HasVideoTutorials());
    // Both buttons are cleared first: a radio button alone cannot be unticked.
    FFlag0->setAutoExclusive(false);
    FFlag1->setAutoExclusive(false);
    FFlag0->setChecked(FImageFillFlag == 0);
    FFlag1->setChecked(FImageFillFlag == 1);
    FFlag0->setAutoExclusive(true);
    FFlag1->setAutoExclusive(true);
    UpdatePreview();
}

void TAssistantCustomizeImageFillFlagView::FormResize() { CenterContentPanel(*this, *FPanel); }

// A click that arrives while the preview is being drawn is dropped and leaves the stored choice as
// it was.
void TAssistantCustomizeImageFillFlagView::ImageFillFlagClick(int AFlag) {
    if (FLockCount > 0) {
        return;
    }
    FImageFillFlag = AFlag;
    UpdatePreview();
}

// Locks nest: only the first one disables the page and sets the busy cursor, and only the last
// Unlock takes both back. Qt stacks override cursors, so each one set needs exactly one restore.
void TAssistantCustomizeImageFillFlagView::Lock() {
    if (++FLockCount == 1) {
        setEnabled(false);
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }
}

void TAssistantCustomizeImageFillFlagView::Unlock() {
    if (--FLockCount < 0) {
        // Back to 0 before throwing, so that the next Lock counts from a sound state and still
        // disables the page.
        FLockCount = 0;
        throw Exception(QStringLiteral("Unlock logical error"));
    }
    if (FLockCount == 0) {
        QApplication::restoreOverrideCursor();
        setEnabled(true);
    }
}

void TAssistantCustomizeImageFillFlagView::UpdatePreview() {
    if (FLockCount > 0) {
        return;
    }
    Lock();
    try {
        // Ticks the button for a value set by code. With -1 both buttons stay as they are, which
        // is why FormShow clears them itself.
        if (FImageFillFlag == 0) {
            FFlag0->setChecked(true);
        } else if (FImageFillFlag == 1) {
            FFlag1->setChecked(true);
        }
        FLabel1->setVisible(FImageFillFlag == -1);
        const TImageFillView view = ImageFillView(FImageFillFlag);
        FLabel2->setText(view.TextID != 0 ? GetResourceString(view.TextID) : QString());
        QImage picture;
        if (view.PictureID != 0) {
            // A catalogue without the illustration shows the plain picture.
            if (auto* file = CatalogueManager->Find<TFileResource>(view.PictureID);
                file != nullptr && !file->InstallNeeded()) {
                // A file that gives no bitmap leaves the picture null and so falls through to the
                // plain one below.
                if (std::unique_ptr<TIEBitmap> bitmap = CreateBitmapFromFile(file->FileName())) {
                    picture = bitmap->ToQImage();
                }
            }
        }
        if (picture.isNull()) {
            picture = QImage(FImage1->size(), QImage::Format_RGB32);
            picture.fill(QColor::fromRgb(kPlainColor));
        }
        FImage1->setPixmap(QPixmap::fromImage(
            picture.scaled(FImage1->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        FImage1->repaint();
    } catch (...) {
        // The lock is released on failure as well; otherwise the page would stay disabled under a
        // busy cursor.
        Unlock();
        throw;
    }
    Unlock();
}

void TAssistantCustomizeImageFillFlagView::NextButtonClick() {
    // The buttons decide here, not the stored value, so a tick set without a click counts too.
    FImageFillFlag = FFlag0->isChecked() ? 0 : FFlag1->isChecked() ? 1 : -1;
    if (FImageFillFlag == -1) {
        ShowTaskDialogEx(GetResourceString(kTextChoose), 2, mbOK);
        return;
    }
    Host().SetImageFillFlag(FImageFillFlag);
    Host().GoNext(this);
}

}  // namespace brv
