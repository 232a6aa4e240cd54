/*
 * Drives a wizard page from the events of a layout motor. SetAssistant hooks the events, FormShow
 * starts the run, and from then on the motor's callbacks fill the title, the two labels, the bar
 * and the preview. Terminated closes the run: it passes the album to the host and moves on, or it
 * shows the error and brings back the button that FormShow hid. The motor has to be bound before
 * the page is shown, because FormShow is where this page starts it.
 */
#include "wizard/Assistant.FillQuorvel.h"

#include "album/Album.Sheets.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "layoutmotor/Assistant.Motor.h"
#include "platform/imagepack/IEBitmap.h"
#include "rtl/Format.h"
#include "rtl/Math.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

namespace brv {

namespace {

constexpr int kTextImporting = 6711;
constexpr int kTextPlacing = 16571;
// Image formats this text with the current number first and the total second, so its placeholders
// have to fit that pair.
constexpr int kTextCounter = 5721;
constexpr int kTextFailed = 8218;
constexpr int kTextDone = 5725;

}  // namespace

QSize SheetPreviewSize(int ASheetWidth, int ASheetHeight, int ABoxWidth, int ABoxHeight) {
    if (ASheetWidth <= 0 || ASheetHeight <= 0) {
        return {};
    }
    // Width is tried first. In a 400 x 300 box a 300 x 200 sheet becomes 390 x 260 and fits; a
    // square sheet would become 390 x 390, exceeds 290, and is recomputed from the height as 290 x
    // 290.
    int w = ABoxWidth - 10;
    int h = int(Round(double(w) * ASheetHeight / ASheetWidth));
    if (h > ABoxHeight - 10) {
        h = ABoxHeight - 10;
        w = int(Round(double(h) * ASheetWidth / ASheetHeight));
    }
    // A box smaller than the margins gives negative sizes, which end up as zero so that callers
    // can test for an empty size.
    return {std::max(0, w), std::max(0, h)};
}

TAssistantFillQuorvelFrm::TAssistantFillQuorvelFrm(IAssistantHost& AHost, QWidget* AParent)
    : TCatalogStepPage(AHost, QStringLiteral("AssistantFillQuorvelFrm"),
                       QStringLiteral("Creación del proyecto"), spNav, AParent) {
    FImage1 = new QLabel(this);
    FImage1->setObjectName(QStringLiteral("Image1"));
    FTitle = new QLabel(QStringLiteral("Importando imágenes"), this);
    FTitle->setObjectName(QStringLiteral("Title"));
    QFont font = FTitle->font();
    font.setPixelSize(20);
    FTitle->setFont(font);
    FProgress = new QProgressBar(this);
    FProgress->setObjectName(QStringLiteral("Progress"));
    FProgress->setRange(0, 100);
    FLabel1 = new QLabel(this);
    FLabel1->setObjectName(QStringLiteral("Label1"));
    FLabel2 = new QLabel(this);
    FLabel2->setObjectName(QStringLiteral("Label2"));
    FLabel2->setWordWrap(true);
    FImage2 = new QLabel(this);
    FImage2->setObjectName(QStringLiteral("Image2"));
    FImage2->setAlignment(Qt::AlignCenter);
}

TAssistantFillQuorvelFrm::~TAssistantFillQuorvelFrm() = default;

void TAssistantFillQuorvelFrm::SetAssistant(TCustomAssistant* AValue) {
    if (AValue == FAssistant) {
        return;
    }
    FAssistant = AValue;
    if (AValue == nullptr) {
        return;
    }
    // The handlers capture this page, so the motor must not raise them once the page is destroyed.
    AValue->OnImportFrames = [this](TCustomAssistant*, int APercent) { ImportFrames(APercent); };
    AValue->OnImage = [this](const QString& AFileName, int ACurrent, int ACount) {
        Image(AFileName, ACurrent, ACount);
    };
    AValue->OnSheet = [this](TCustomAssistant*, TSheet* ASheet) { PaintSheet(ASheet); };
    AValue->OnTerminate = [this](TThread*) { Terminated(); };
}

void TAssistantFillQuorvelFrm::SetTitle(int AID) {
    // Progress events arrive repeatedly with the same ID; comparing it first saves the text lookup
    // and the resizing on each of them. The field starts at 0, so the first real ID gets through.
    if (AID != FTitleStringResource) {
        FTitleStringResource = AID;
        FTitle->setText(GetResourceString(AID));
        FTitle->adjustSize();
    }
}

void TAssistantFillQuorvelFrm::FormShow() {
    if (NextButton() != nullptr) {
        NextButton()->hide();
    }
    if (PreviousButton() != nullptr) {
        PreviousButton()->hide();
    }
    FLabel1->clear();
    FLabel2->clear();
    FImage2->clear();
    FProgress->setValue(0);
    // The page can be shown again while a run is under way or over; the check keeps the motor from
    // being started twice.
    if (FAssistant != nullptr && !FAssistant->Started()) {
        FAssistant->Start();
    }
}

void TAssistantFillQuorvelFrm::ImportFrames(int APercent) {
    SetTitle(kTextImporting);
    // Image writes to the same bar, so the two kinds of event share one 0 to 100 range and the
    // later value replaces the earlier one.
    FProgress->setValue(APercent);
}

void TAssistantFillQuorvelFrm::Image(const QString& AFileName, int ACurrent, int ACount) {
    SetTitle(kTextPlacing);
    // Cutting in the middle keeps the start of the name and its extension readable. The floor of
    // 50 pixels still leaves some text when the label has hardly any width yet.
    FLabel1->setText(
        QFontMetrics(FLabel1->font()).elidedText(AFileName, Qt::ElideMiddle, std::max(50, FLabel1->width())));
    FLabel2->setText(Format(GetResourceString(kTextCounter), {ACurrent, ACount}));
    // Turns the position into a percentage: image 3 of 12 gives 25.
    FProgress->setValue(MulDiv(100, ACurrent, ACount));
}

void TAssistantFillQuorvelFrm::PaintSheet(TSheet* ASheet) {
    if (ASheet == nullptr) {
        return;
    }
    QElapsedTimer watch;
    watch.start();
    // The preview is the sheet drawn at thumbnail scale: the same look as a full render scaled down.
    ASheet->RefreshThumbnail();
    TIEBitmap* thumbnail = ASheet->Thumbnail();
    if (thumbnail == nullptr) {
        return;
    }
    const QImage picture = thumbnail->ToQImage();
    const QSize box = FImage2->size();
    const QSize size = SheetPreviewSize(picture.width(), picture.height(), box.width(), box.height());
    // Nothing can be drawn in a box without room inside its margins; returning here leaves the
    // previous preview in place.
    if (size.isEmpty()) {
        return;
    }
    // The canvas fills the whole label, not just the sheet, so that the centred sheet has white
    // space around it for the outline and the shadow.
    QImage canvas(box, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    const int x0 = (box.width() - size.width()) / 2;
    const int y0 = (box.height() - size.height()) / 2;
    const int x1 = x0 + size.width();
    const int y1 = y0 + size.height();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(x0, y0, size.width(), size.height()), picture);
    painter.setPen(Qt::black);
    painter.drawRect(x0, y0, size.width(), size.height());
    if (size.width() >= 2 && size.height() >= 2) {
        // The outline runs through x1 and y1, so both shadow strips start one pixel beyond it.
        // They are offset from the top and left corners to look like a shadow cast down and to the
        // right.
        painter.fillRect(QRect(QPoint(x1 + 1, y0 + 2), QPoint(x1 + 5, y1 + 3)), QColor(0, 0, 0, 60));
        painter.fillRect(QRect(QPoint(x0 + 2, y1 + 1), QPoint(x1 + 4, y1 + 5)), QColor(0, 0, 0, 60));
    }
    // The painter has to let go of the canvas before the canvas is converted to a pixmap.
    painter.end();
    FImage2->setPixmap(QPixmap::fromImage(canvas));
    WriteLog(QStringLiteral("Lap=%1").arg(watch.elapsed()), 0);
}

void TAssistantFillQuorvelFrm::Terminated() {
    if (FAssistant == nullptr) {
        return;
    }
    if (FAssistant->FatalException()) {
        // The run failed: its half-made project is of no use. The way back leads to the photos.
        FLabel1->setText(GetResourceString(kTextFailed));
        FLabel2->setText(FAssistant->FatalExceptionMessage());
        if (PreviousButton() != nullptr) {
            PreviousButton()->show();
        }
        return;
    }
    FLabel1->setText(GetResourceString(kTextDone));
    FLabel2->clear();
    // The host receives the album before the motor's reference is cleared, so the album is not
    // lost in between. GoNext comes last because it leaves this page, when the hand-over must be
    // complete.
    TCustomAssistant* motor = FAssistant;
    FHost.SetAlbum(motor->Album());
    motor->SetAlbum(nullptr);
    FHost.GoNext(this);
}

void TAssistantFillQuorvelFrm::PreviousButtonClick() {
    // Going back is possible only after a run that has both finished and failed; in other states
    // the click does nothing.
    if (FAssistant != nullptr && FAssistant->Finished() && FAssistant->FatalException() && OnBack) {
        OnBack();
    }
}

void TAssistantFillQuorvelFrm::FormResize() {
    const int top = TopPanel()->height() + 20;
    const int bottom = height() - (NavPanel() != nullptr ? NavPanel()->height() : 0) - 20;
    QRect r(QPoint(20, top), QPoint(width() - 20, bottom));
    // Narrow pages stack everything in one column of at most 611 pixels. At a width of 1000 the
    // area spans 20 to 980, so the column starts at (20 + 980 - 611) / 2 = 194.
    if (width() < 1280) {
        if (r.width() > 611) {
            r.setLeft((r.left() + r.right() - 611) / 2);
            r.setWidth(611);
        }
        if (r.height() >= 590) {
            r.setTop((r.top() + r.bottom() - 489) / 2);
            r.setHeight(589);
        }
        FImage1->setGeometry(r.left(), r.top(), 61, 45);
        FTitle->move(r.left() + 85, r.top() + 10);
        FLabel1->setGeometry(r.left(), r.top() + 61, 611, 19);
        FLabel2->setGeometry(r.left(), r.top() + 96, 611, 19);
        FProgress->setGeometry(r.left() + 55, r.bottom() - 42, 500, 42);
        // Of the 196 pixels taken off, 132 lie above the preview and 64 below it, where the bar
        // sits.
        FImage2->setGeometry(r.left(), r.top() + 132, r.width(), std::max(0, r.height() - 196));
    } else {
        FImage1->setGeometry(r.left(), r.top(), 61, 45);
        FTitle->move(r.left() + 85, r.top() + 10);
        FLabel1->setGeometry(r.left(), r.top() + 61, 500, 19);
        FLabel2->setGeometry(r.left(), r.top() + 96, 500, 19);
        FProgress->setGeometry(r.left(), r.top() + 132, 500, 42);
        // Wide pages put the preview beside the texts: 500 pixels for the left column and a gap of
        // 20.
        FImage2->setGeometry(r.left() + 520, r.top(), std::max(0, r.width() - 520), r.height());
    }
}

}  // namespace brv
