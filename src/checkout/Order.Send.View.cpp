/*
 * Sends the waiting batches one at a time, confirms the order and asks about a batch left over
 * from earlier. SendNext picks a batch and starts a sender; OnSenderTerminate either closes the
 * checkout, on a failure or a cancel, or queues SendNext again, until no batch is found and the
 * page moves on. The send page collects the records of what was sent, and the completion page has
 * them removed once the customer has seen it. FThread marks the one running sender, and FCancel
 * tells a stop by the customer from a normal end.
 */
#include "checkout/Order.Send.View.h"

#include "checkout/Order.Option.View.h"
#include "checkout/Order.Render.View.h"
#include "checkout/Order.View.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "rtl/Format.h"
#include "rtl/Math.h"
#include "skin/TaskDialogEx.h"
#include "zuvo/ZuvoRender.h"
#include "zuvo/ZuvoSender.h"
#include "zuvo/ZuvoTransport.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace brv {

namespace {

QLabel* MakeLabel(QWidget* AParent, const QString& AName, const QString& AText = QString()) {
    auto* label = new QLabel(AText, AParent);
    label->setObjectName(AName);
    // Keeps text that comes from outside, such as a sender's error message, from being read as
    // markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

// ---- the send page ---------------------------------------------------------------------------------------

TOrderSendView::TOrderSendView(QWidget* AParent) : TOrderStepForm(AParent) {
    WriteLog(QStringLiteral("TSendOrderDlg.FormCreate()"), 0);
    setObjectName(QStringLiteral("OrderSendView"));
    setWindowTitle(GetResourceString(6486));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(100, 30, 100, 0);
    FImage = MakeLabel(this, QStringLiteral("Image"));
    FImage->setFixedSize(440, 220);
    page->addWidget(FImage, 0, Qt::AlignHCenter);
    FLabel1 = MakeLabel(this, QStringLiteral("Label1"), SendingText(100));
    page->addWidget(FLabel1);
    FImageLabel = MakeLabel(this, QStringLiteral("ImageLabel"));
    page->addWidget(FImageLabel);
    FProgressLabel = MakeLabel(this, QStringLiteral("ProgressLabel"));
    page->addWidget(FProgressLabel);
    FProgressBar = MakeOrderProgressBar(this);
    page->addWidget(FProgressBar, 0, Qt::AlignHCenter);
    FErrorLabel = MakeLabel(this, QStringLiteral("ErrorLabel"));
    FErrorLabel->setWordWrap(true);
    page->addWidget(FErrorLabel);
    page->addStretch(1);
    // The forward button has an empty handler and is hidden: the page moves on only when SendNext
    // finds nothing left to send.
    FNav = MakeNavPanel(this, GetResourceString(6490), GetResourceString(6491), [] {},
                        [this] { CancelBtnClick(); });
    FNav.OkBtn->hide();
}

TOrderSendView::~TOrderSendView() {
    WriteLog(QStringLiteral("TSendOrderDlg.FormDestroy()"), 0);
    // The sender frees itself, so it is only asked to stop. Its handlers hold a guarded pointer
    // and do nothing once the page is gone.
    if (FThread != nullptr) {
        FThread->Terminate();
        FThread = nullptr;
    }
}

void TOrderSendView::SetOrder(TOrder* AOrder) {
    TOrderStepForm::SetOrder(AOrder);
    // A cancel belongs to the order it was made for. Left set, it would make SendNext skip the new
    // order's batch.
    FCancel = false;
}

QString TOrderSendView::SendingText(int APercent) {
    return APercent < 100 ? QStringLiteral("Enviando el pedido") : QStringLiteral("Enviado el pedido");
}

void TOrderSendView::FormShow() {
    setFocus();
    // The heading says the order is on its way until all of it is.
    FLabel1->setText(SendingText(0));
    // Cancel shows only while a refused step waits to be tried again.
    FNav.CancelBtn->hide();
    FErrorLabel->clear();
    FCancel = false;
    // Queued, so that the page can finish being shown first: SendNext gives up on a page that is
    // not visible.
    QMetaObject::invokeMethod(this, &TOrderSendView::SendNext, Qt::QueuedConnection);
}

bool TOrderSendView::event(QEvent* AEvent) {
    return TOrderStepForm::event(AEvent);
}

QString TOrderSendView::PrepareSender() {
    auto* host = qobject_cast<TOrderView*>(Host());
    // The batch to resume goes first. If its file no longer exists, or the host is not a
    // TOrderView, the choice falls to the fresh batch. OnSenderTerminate clears the name after a
    // successful send, which is how the next call gets past this test.
    if (host != nullptr && !host->BatchFile().isEmpty() && QFileInfo::exists(host->BatchFile())) {
        return host->BatchFile();
    }
    const QString fresh = TZuvoRender::BatchFileName();
    return QFileInfo::exists(fresh) ? fresh : QString();
}

void TOrderSendView::SendNext() {
    // Allows one sender at a time, and starts none when the page was hidden before the queued call
    // arrived.
    if (FThread != nullptr || !isVisible()) {
        return;
    }
    const QString batch = FCancel ? QString() : PrepareSender();
    if (batch.isEmpty()) {
        GoNext();
        return;
    }
    auto* sender = new TZuvoSender(batch);
    QPointer<TOrderSendView> self(this);
    // The raw sender pointer is used only inside the sender's own handler, while the sender still
    // exists; the page is the one that may have gone, hence the guard.
    sender->OnFrame = [self, sender](TZuvoFrame* AFrame) {
        if (self) {
            self->OnSenderFrame(*sender, AFrame);
        }
    };
    sender->OnError = [self](int, const QString& AText) {
        if (self) {
            self->OnSenderError(AText);
        }
    };
    sender->OnTerminate = [self](TThread* AThread) {
        if (self) {
            self->OnSenderTerminate(AThread);
        }
    };
    // Runs after the page's handlers are in place and before Start, so the hook sees the sender
    // fully set up and can still change it.
    if (OnSenderCreated) {
        OnSenderCreated(*sender);
    }
    sender->SetFreeOnTerminate(true);
    // Set before Start, so that OnSenderTerminate can match the sender and clear the field however
    // soon it ends.
    FThread = sender;
    sender->Start();
}

int TOrderSendView::Percent(int64_t ASent, int64_t ATotal) {
    // An empty total would otherwise divide by zero.
    if (ATotal == 0) {
        return 0;
    }
    // Divides as doubles, since integer division would give 0 until the very end: 512 of 2048
    // bytes gives 25.
    return static_cast<int>(Round(100.0 * static_cast<double>(ASent) / static_cast<double>(ATotal)));
}

void TOrderSendView::OnSenderFrame(TZuvoSender& ASender, TZuvoFrame* AFrame) {
    // A report without a frame still updates the counters and leaves the last picture standing.
    if (AFrame != nullptr) {
        ShowPicture(AFrame->ImageID());
    }
    // A new report means the sender has got past the refused step, so this takes back what
    // OnSenderError put up.
    FErrorLabel->clear();
    FNav.CancelBtn->hide();
    FImageLabel->setText(Format(GetResourceString(5798), {ASender.FrameNumber(), ASender.NumberOfFrames()}));
    const int percent = Percent(ASender.TotalBytesSend(), ASender.TotalBytes());
    FProgressBar->setValue(percent);
    FProgressLabel->setText(Format(QStringLiteral("Total enviado (%d%%)"), {percent}));
    FLabel1->setText(SendingText(percent));
}

void TOrderSendView::OnSenderError(const QString& AText) {
    // The sender tries the step again after a pause; the customer may stop it meanwhile.
    FErrorLabel->setText(QStringLiteral("El laboratorio no ha aceptado el envío (%1). Se volverá a intentar; "
                                        "puede cancelarlo y reanudarlo en otro momento.")
                             .arg(AText));
    FNav.CancelBtn->show();
}

void TOrderSendView::CancelBtnClick() {
    if (FThread != nullptr) {
        // Only asks for the stop; the checkout is closed by OnSenderTerminate, which needs the
        // flag to tell this end from a complete send.
        FCancel = true;
        FThread->Terminate();
    }
}


void TOrderSendView::OnSenderTerminate(TThread* AThread) {
    // Has to be cleared before the queued SendNext runs, or its guard would see a sender still at
    // work and stop the chain.
    if (AThread == FThread) {
        FThread = nullptr;
    }
    // The cast holds because this handler is attached to TZuvoSender objects only, in SendNext.
    auto* sender = static_cast<TZuvoSender*>(AThread);
    // A failure is handled before a cancel, so an error during a stop the customer asked for is
    // still shown.
    if (const std::exception_ptr error = sender->FatalException()) {
        // The batch keeps the step it reached and is offered again at the next order: the customer reads
        // that; the run log keeps the technical detail.
        ShowCheckoutFault(error, TCheckoutFault::Send, QStringLiteral("TOrderSendView.SenderTerminate"));
        if (TCustomOrderView* host = Host()) {
            host->Cancel();
        }
        return;
    }
    if (FCancel) {
        // Stopped by the customer: the batch keeps its step and is offered again at the next order.
        if (TCustomOrderView* host = Host()) {
            host->Cancel();
        }
        return;
    }
    // Copied now because the sender frees itself after this handler. When a resumed batch is
    // followed by a fresh one, the number of the last batch sent remains.
    FEnvelopeNumber = sender->EnvelopeNumber();
    if (!sender->SentRecord().isEmpty()) {
        FSentRecords << sender->SentRecord();
    }
    if (auto* host = qobject_cast<TOrderView*>(Host())) {
        // Without this PrepareSender would offer the same batch again for as long as its file
        // exists.
        host->SetBatchFile(QString());
    }
    // Queued, so that the handler of the finished sender returns before the next sender is
    // created.
    QMetaObject::invokeMethod(this, &TOrderSendView::SendNext, Qt::QueuedConnection);
}

void TOrderSendView::ForgetSentOrders() {
    for (const QString& record : FSentRecords) {
        // Each record has its own try block, so one that cannot be removed is logged and the rest
        // are still handled.
        try {
            ForgetSentZuvoOrder(record);
        } catch (...) {
            WriteLogException();
        }
    }
    // Emptied even after a failure. A second call therefore does nothing, which matters because
    // the completion page calls this both from its button and when it is hidden.
    FSentRecords.clear();
}

void TOrderSendView::ShowPicture(const QString& AFileName) {
    // Leaves at least 7 pixels on each side for the frame and the shadow: the 440 x 220 area gives
    // 426 x 206 for the picture.
    const QSize room = FImage->size() - QSize(14, 14);
    QImageReader reader(AFileName);
    // Applies the orientation stored in the file, so that a photo taken on its side is shown
    // upright.
    reader.setAutoTransform(true);
    // A sheet's picture is decoded at the size it is shown: whole, the picture of a large sheet can be more
    // than the reader allows itself and would show nothing.
    if (const QSize size = reader.size();
        size.isValid() && (size.width() > room.width() || size.height() > room.height())) {
        // A 4260 x 2060 picture is decoded straight to 426 x 206. The lower bound of 1 x 1 keeps
        // the target from being empty if the label were smaller than the margins.
        reader.setScaledSize(size.scaled(room.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio));
    }
    const QImage picture = reader.read();
    QImage canvas(FImage->size(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    // An unreadable file leaves a plain white area instead of the previous picture.
    if (!picture.isNull()) {
        // Small pictures are enlarged too: 100 x 50 becomes 412 x 206 and is placed at x = 14, y =
        // 7.
        const QSize fitted = picture.size().scaled(room, Qt::KeepAspectRatio);
        const QRect place(QPoint((canvas.width() - fitted.width()) / 2, (canvas.height() - fitted.height()) / 2),
                          fitted);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // A soft shadow along the right and bottom edges, one pixel away from the frame.
        QLinearGradient right(place.right() + 2, 0, place.right() + 7, 0);
        right.setColorAt(0, QColor(0, 0, 0, 90));
        right.setColorAt(1, QColor(0, 0, 0, 0));
        // With a picture 426 wide, right() is 432, so the shadow covers columns 434 to 438 and
        // stays inside the 440-pixel canvas.
        painter.fillRect(QRect(place.right() + 2, place.top() + 5, 5, place.height()), right);
        QLinearGradient bottom(0, place.bottom() + 2, 0, place.bottom() + 7);
        bottom.setColorAt(0, QColor(0, 0, 0, 90));
        bottom.setColorAt(1, QColor(0, 0, 0, 0));
        painter.fillRect(QRect(place.left() + 5, place.bottom() + 2, place.width(), 5), bottom);
        painter.drawImage(place, picture);
        painter.setPen(Qt::black);
        // Moves the outline one pixel outwards on every side, so that the frame surrounds the
        // picture without covering its edge.
        painter.drawRect(place.adjusted(-1, -1, 0, 0));
    }
    FImage->setPixmap(QPixmap::fromImage(canvas));
}

// ---- the completion page ---------------------------------------------------------------------------------

TOrderTerminatedView::TOrderTerminatedView(QWidget* AParent) : TOrderStepForm(AParent) {
    setObjectName(QStringLiteral("OrderTerminatedView"));
    setWindowTitle(GetResourceString(6486));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(40, 30, 40, 0);
    FImage = MakeLabel(this, QStringLiteral("Image"));
    FImage->setFixedSize(228, 180);
    FImage->setAlignment(Qt::AlignCenter);
    page->addWidget(FImage, 0, Qt::AlignHCenter);
    FLabel1 = MakeLabel(this, QStringLiteral("Label1"));
    page->addWidget(FLabel1, 0, Qt::AlignHCenter);
    page->addWidget(MakeLabel(this, QStringLiteral("Label2"), GetResourceString(6676)), 0, Qt::AlignHCenter);
    FLabel3 = MakeLabel(this, QStringLiteral("Label3"));
    FLabel3->setWordWrap(true);
    FLabel3->setAlignment(Qt::AlignCenter);
    page->addWidget(FLabel3);
    page->addStretch(1);
    FNav = MakeNavPanel(this, GetResourceString(6674), QString(), [this] { OkBtnClick(); }, [] {});
    FNav.CancelBtn->hide();
    // "Finalizar" alone, in the middle of the panel.
    if (auto* row = qobject_cast<QHBoxLayout*>(FNav.Panel->layout())) {
        row->addStretch(1);
    }
}

TOrderTerminatedView::~TOrderTerminatedView() {
    WriteLog(QStringLiteral("TSendCompletedFrm.FormDestroy()"), 0);
}

void TOrderTerminatedView::FormShow() {
    WriteLog(QStringLiteral("TSendCompletedFrm.FormCreate()"), 0);
    // The picture is loaded on the first showing only, while the texts below are set each time.
    // SetEnvelopeNumber just stores its value, so it has to be called before the page is shown.
    if (!FActivated) {
        FActivated = true;
        const QImage image = FileResourceImage(59919);
        if (!image.isNull()) {
            FImage->setPixmap(QPixmap::fromImage(
                image.scaled(FImage->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        }
    }
    FLabel1->setText(Format(GetResourceString(5676), {FEnvelopeNumber}));
    FLabel3->setText(Format(GetResourceString(6677), {FEnvelopeNumber}));
}

void TOrderTerminatedView::ForgetSentOrders() {
    if (TCustomOrderView* host = Host()) {
        // The records are kept by the send page, which is reached through the host by its form
        // name; without a host or that page nothing happens.
        if (auto* send = qobject_cast<TOrderSendView*>(host->StepForm(QStringLiteral("OrderSendView")))) {
            send->ForgetSentOrders();
        }
    }
}

void TOrderTerminatedView::resizeEvent(QResizeEvent* AEvent) {
    TOrderStepForm::resizeEvent(AEvent);
}

void TOrderTerminatedView::hideEvent(QHideEvent* AEvent) {
    // The customer has read that the lab has the order once he leaves this page, whichever way: until then
    // the record stays, so that a program ended while the page was coming up tells it at the next start.
    ForgetSentOrders();
    TOrderStepForm::hideEvent(AEvent);
}

void TOrderTerminatedView::OkBtnClick() {
    // Done before the checkout ends. If ending it hides this page, hideEvent asks again and finds
    // the list already empty.
    ForgetSentOrders();
    if (TCustomOrderView* host = Host()) {
        host->Terminate();
    }
}

bool TOrderTerminatedView::Escape() {
    OkBtnClick();
    return true;
}

// ---- the resume question ---------------------------------------------------------------------------------

TQueryResumeSendDlg::TQueryResumeSendDlg(QWidget* AParent) : TSkinForm(AParent) {
    setObjectName(QStringLiteral("QueryResumeSendDlg"));
    setWindowTitle(QStringLiteral("Pedido pendiente de envío"));
    SetClientSize(498, 215);
    FInfo = MakeLabel(QStringLiteral("Info"), QString(), QRect(24, 24, 450, 110));
    FInfo->setTextFormat(Qt::PlainText);
    FInfo->setAlignment(Qt::AlignCenter);
    FInfo->setWordWrap(true);
    FCancelBtn = MakeButton(QStringLiteral("CancelBtn"), QStringLiteral("Eliminar"), QRect(24, 160, 140, 30));
    FYesBtn = MakeButton(QStringLiteral("YesBtn"), QStringLiteral("Enviar ahora"), QRect(180, 160, 140, 30));
    FNoBtn = MakeButton(QStringLiteral("NoBtn"), QStringLiteral("Más tarde"), QRect(334, 160, 140, 30));
    // Each button closes the dialog with its own result, and the caller must tell two refusals
    // apart: "Más tarde" gives mrNo and keeps the batch, while "Eliminar" gives mrCancel and
    // stands for deleting it.
    SetModalResult(FYesBtn, mrYes);
    SetModalResult(FNoBtn, mrNo);
    SetModalResult(FCancelBtn, mrCancel);
    // Enter chooses to send now, not to postpone or delete.
    FYesBtn->setDefault(true);
    LoadSkin();
    // Puts the general question in place, so the dialog reads properly even if no number is set
    // later.
    SetEnvelopeNumber(QString());
}

void TQueryResumeSendDlg::SetEnvelopeNumber(const QString& AValue) {
    FEnvelopeNumber = AValue;
    // A batch whose number is not known gets a question without one, instead of a sentence with a
    // gap where the number belongs.
    FInfo->setText(AValue.isEmpty()
                       ? QStringLiteral("Hay un pedido que no se terminó de enviar. ¿Desea enviarlo ahora?")
                       : QStringLiteral("El pedido %1 no se terminó de enviar. ¿Desea enviarlo ahora?").arg(AValue));
}

}  // namespace brv
