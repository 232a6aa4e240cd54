/*
 * Shows one photo of a list at a time on a dark backdrop, its colours translated for the monitor,
 * with four buttons to move through the list. The constructor builds the widgets and, when it can,
 * one colour transform that serves the photos shown later. A button goes through Go and SetFrame,
 * which make a frame current; ShowFrame then reads the file, translates it and hands the picture
 * to the view. While the dialog is hidden a change of frame only records the pointer, and
 * showEvent loads it later. Frames are plain pointers that are not deleted here, so they must
 * outlive their place in the list.
 */
#include "openimages/ZoomImage.h"

#include "album/Frames.h"
#include "core/maindefs.Pictures.h"
#include "dunmarro/maindefs.h"
#include "qel/CMM.Classes.h"
#include "rtl/Exceptions.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace brv {

namespace {

// The glyphs of the four buttons, drawn: 0 first (a bar and a triangle pointing left), 1 previous, 2 next,
// 3 last; in the button's text colour, greyed when the button is disabled.
QIcon NavigationIcon(int AKind) {
    QIcon icon;
    for (const auto& [mode, colour] : {std::pair{QIcon::Normal, QColor(0x33, 0x33, 0x33)},
                                       std::pair{QIcon::Disabled, QColor(0xB0, 0xB0, 0xB0)}}) {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        const bool left = AKind <= 1;
        const QPolygonF triangle = left ? QPolygonF({QPointF(24, 6), QPointF(24, 26), QPointF(9, 16)})
                                        : QPolygonF({QPointF(8, 6), QPointF(8, 26), QPointF(23, 16)});
        // The shift leaves one pixel between arrow and bar: for kind 0 the tip moves from x 9 to
        // 11 beside a bar ending at 10, for kind 3 from 23 to 21 beside a bar starting at 22.
        painter.drawPolygon(triangle.translated(AKind == 0 ? 2 : AKind == 3 ? -2 : 0, 0));
        if (AKind == 0) {
            painter.drawRect(QRectF(6, 6, 4, 20));
        } else if (AKind == 3) {
            painter.drawRect(QRectF(22, 6, 4, 20));
        }
        // The painter must let go of the pixmap before the icon takes it.
        painter.end();
        icon.addPixmap(pixmap, mode);
    }
    return icon;
}

// The view of the photo: the picture fitted into it, centred.
class TImageView : public QWidget {
public:
    explicit TImageView(QWidget* AParent) : QWidget(AParent) { setObjectName(QStringLiteral("Image")); }
    QImage Picture;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x30, 0x30, 0x30));
        if (Picture.isNull()) {
            return;
        }
        // A picture that fits keeps its own size and is not enlarged. A larger one shrinks in
        // proportion: 1600x1200 in a view of 884x604 becomes 805x604, drawn at x 39, y 0.
        QSize size = Picture.size();
        if (size.width() > width() || size.height() > height()) {
            size.scale(this->size(), Qt::KeepAspectRatio);
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size),
                          Picture);
    }
};

}  // namespace

bool LoadMonitorProfile(TColorProfile& AProfile, const QPoint& APoint) {
    try {
        AProfile.GetMonitorProfile(TPoint{APoint.x(), APoint.y()});
        return true;
    } catch (const Exception&) {
        return false;
    }
}

TZoomImageDlg::TZoomImageDlg(QWidget* AParent) : TSkinForm(AParent) {
    setObjectName(QStringLiteral("ZoomImageDlg"));
    WriteLog(QStringLiteral("TZoomImageDlg.FormCreate()"), 0);
    SetClientSize(900, 680);
    FImage = new TImageView(this);
    FNameImageLbl = MakeLabel(QStringLiteral("NameImageLbl"), QString(), QRect());
    FNameImageLbl->setAlignment(Qt::AlignCenter);
    FControlsPanel = new QWidget(this);
    FControlsPanel->setObjectName(QStringLiteral("ControlsPanel"));
    const char* buttons[] = {"FirstBtn", "PreviousBtn", "NextBtn", "LastBtn"};
    // The index ties name, field, icon kind and position together, so both tables must keep the
    // order of NavigationIcon's kinds.
    QPushButton** fields[] = {&FFirstBtn, &FPreviousBtn, &FNextBtn, &FLastBtn};
    for (int i = 0; i < 4; ++i) {
        *fields[i] = new QPushButton(FControlsPanel);
        (*fields[i])->setObjectName(QString::fromLatin1(buttons[i]));
        (*fields[i])->setIcon(NavigationIcon(i));
        (*fields[i])->setIconSize(QSize(16, 16));
        (*fields[i])->setGeometry(i * 48, 0, 44, 32);
    }
    FFirstBtn->setToolTip(QStringLiteral("Primera"));
    FPreviousBtn->setToolTip(QStringLiteral("Anterior"));
    FNextBtn->setToolTip(QStringLiteral("Siguiente"));
    FLastBtn->setToolTip(QStringLiteral("Última"));
    connect(FFirstBtn, &QPushButton::clicked, this, [this] { First(); });
    connect(FPreviousBtn, &QPushButton::clicked, this, [this] { Previous(); });
    connect(FNextBtn, &QPushButton::clicked, this, [this] { Next(); });
    connect(FLastBtn, &QPushButton::clicked, this, [this] { Last(); });

    // The monitor's profile, else sRGB; the transform from the output profile into it.
    FMonitorProfile = TColorProfile::Create();
    // The monitor is chosen once, by the form's centre at construction.
    FHasMonitorProfile = LoadMonitorProfile(*FMonitorProfile, geometry().center());
    if (!FHasMonitorProfile) {
        try {
            FMonitorProfile = TColorProfile::sRGB();
        } catch (const Exception&) {
            WriteLogException();
            FMonitorProfile.reset();
        }
    }
    // If one of the three is absent, or the creation throws, FColorTransform stays null and
    // ShowFrame shows photos as loaded, without translation.
    if (FMonitorProfile != nullptr && OutputProfile != nullptr && CurrentCMM() != nullptr) {
        try {
            FColorTransform = CurrentCMM()->ColorTransformClass().CreateProofing(
                OutputProfile, FMonitorProfile.get(), nullptr, TRenderIntent::AbsoluteColorimetric,
                TRenderIntent(ColorIntent), TColorTransformFlags(ColorFlags));
        } catch (const Exception&) {
            WriteLogException();
        }
    }
    LoadSkin();
    UpdateButtons();
}

TZoomImageDlg::~TZoomImageDlg() {
    WriteLog(QStringLiteral("TZoomImageDlg.FormDestroy()"), 0);
    // The transform was built on a raw pointer to FMonitorProfile, so it is released while that
    // profile still exists.
    FColorTransform.reset();
}

void TZoomImageDlg::resizeEvent(QResizeEvent* AEvent) {
    TSkinForm::resizeEvent(AEvent);
    FImage->setGeometry(8, 8, width() - 16, height() - 76);
    FNameImageLbl->setGeometry(8, height() - 64, width() - 16, 20);
    // 188 is the width of the button row: three steps of 48 plus a last button of 44.
    FControlsPanel->setGeometry((width() - 188) / 2, height() - 40, 188, 32);
}

void TZoomImageDlg::Clear() {
    // Only the pointers go; the picture, the name and the button states stay as they were until
    // the next refresh.
    FFrames.clear();
    FFrame = nullptr;
}

int TZoomImageDlg::IndexOf(Frames::TFrame* AFrame) const {
    for (size_t i = 0; i < FFrames.size(); ++i) {
        if (FFrames[i] == AFrame) {
            return int(i);
        }
    }
    return -1;
}

void TZoomImageDlg::SetFrame(Frames::TFrame* AFrame) {
    // Choosing the current frame again does not reread its file; ShowFrame called directly does.
    if (AFrame == FFrame) {
        return;
    }
    FFrame = AFrame;
    if (isVisible()) {
        ShowFrame();
    }
}

void TZoomImageDlg::Go(int AIndex) {
    if (AIndex >= 0 && AIndex < int(FFrames.size())) {
        SetFrame(FFrames[size_t(AIndex)]);
        // Needed for a hidden dialog, where SetFrame does not reach ShowFrame and its button
        // update.
        UpdateButtons();
    }
}

void TZoomImageDlg::First() {
    Go(0);
}

void TZoomImageDlg::Previous() {
    // From the first photo this asks for -1, from a frame not in the list for -2; Go ignores both.
    Go(IndexOf(FFrame) - 1);
}

void TZoomImageDlg::Next() {
    const int index = IndexOf(FFrame);
    // Without this test a frame not in the list (-1) would lead to index 0, the first photo.
    if (index >= 0) {
        Go(index + 1);
    }
}

void TZoomImageDlg::Last() {
    Go(int(FFrames.size()) - 1);
}

void TZoomImageDlg::UpdateButtons() {
    // No current frame gives -1 and disables all four buttons, as does a list of one (index 0,
    // last 0). In a list of three, index 1 enables all four.
    const int index = IndexOf(FFrame);
    const int last = int(FFrames.size()) - 1;
    FFirstBtn->setEnabled(index > 0);
    FPreviousBtn->setEnabled(index > 0);
    FNextBtn->setEnabled(index >= 0 && index < last);
    FLastBtn->setEnabled(index >= 0 && index < last);
}

void TZoomImageDlg::ShowFrame() {
    auto* view = static_cast<TImageView*>(FImage);
    // Emptied first, so that a failed load leaves the bare backdrop and not the previous photo
    // under the new name.
    FPicture = QImage();
    FNameImageLbl->setText(FFrame != nullptr ? FFrame->FileName() : QString());
    if (FFrame != nullptr) {
        // Counted before the attempt, so a load that fails counts too.
        ++FLoadCount;
        try {
            TIEBitmap bitmap;
            int32_t fileType = 0;
            LoadBitmapFromFile(bitmap, FFrame->FileName(), WorkingProfile, fileType);
            if (FColorTransform != nullptr) {
                FColorTransform->TranslateBitmap(bitmap, ie24RGB);
            }
            // The deep copy owns its pixels and so outlives the local bitmap.
            FPicture = bitmap.ToQImage().copy();
        } catch (const Exception& AError) {
            FNameImageLbl->setText(FFrame->FileName() + QStringLiteral(" — ") + AError.Message());
        }
    }
    setUpdatesEnabled(false);
    view->Picture = FPicture;
    setUpdatesEnabled(true);
    view->update();
    UpdateButtons();
}

void TZoomImageDlg::showEvent(QShowEvent* AEvent) {
    TSkinForm::showEvent(AEvent);
    setFocus();
    // Catches up with a frame set while hidden; each show reads the file again.
    ShowFrame();
}

}  // namespace brv
