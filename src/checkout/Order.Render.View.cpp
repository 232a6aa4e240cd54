/*
 * Runs one background worker for the order and turns its end into a move of the checkout. Render
 * hands the order and album to a new worker, which reports back through OnRenderProgress and
 * OnRenderTerminate. FThread is set exactly while a run is under way and guards against a second
 * one, while FCancel remembers that the customer asked for the stop. The base page picks the
 * outcome, and the derived page decides what a stop or a finished run leads to.
 */
#include "checkout/Order.Render.View.h"

#include "album/Album.h"
#include "catalog/Products.h"
#include "checkout/Order.Option.View.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "rtl/Format.h"
#include "skin/TaskDialogEx.h"
#include "zuvo/Order.h"
#include "zuvo/ZuvoRender.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace brv {

// ShowNextImage wraps its index with a literal 4, so the array's length and that number have to
// change together.
const int RenderImages[4] = {59915, 59916, 59917, 59918};

QProgressBar* MakeOrderProgressBar(QWidget* AParent) {
    auto* bar = new QProgressBar(AParent);
    bar->setObjectName(QStringLiteral("ProgressBar"));
    // The callers pass percentages straight to setValue; Qt ignores a value outside this range.
    bar->setRange(0, 100);
    bar->setTextVisible(false);
    bar->setFixedSize(440, 4);
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: #CCCCCC; border: none; }"
                                      "QProgressBar::chunk { background: #CC0000; }"));
    return bar;
}

TCustomRenderView::TCustomRenderView(QWidget* AParent) : TOrderStepForm(AParent) {
    setWindowTitle(GetResourceString(6484));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(100, 30, 100, 0);
    FImage1 = new QLabel(this);
    FImage1->setObjectName(QStringLiteral("Image1"));
    FImage1->setFixedSize(440, 264);
    FImage1->setAlignment(Qt::AlignCenter);
    page->addWidget(FImage1, 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("Generando el pedido"), this);
    title->setObjectName(QStringLiteral("Label1"));
    page->addWidget(title);
    FProgressLabel = new QLabel(this);
    FProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    page->addWidget(FProgressLabel);
    FProgressBar = MakeOrderProgressBar(this);
    page->addWidget(FProgressBar, 0, Qt::AlignHCenter);
    page->addStretch(1);
    FNav = MakeNavPanel(this, GetResourceString(6498), GetResourceString(6499), [this] { OkBtnClick(); },
                        [this] { CancelBtnClick(); });
    // A finished run moves on by itself through Done, so the forward button is not offered.
    FNav.OkBtn->hide();
    FTimer1 = new QTimer(this);
    FTimer1->setObjectName(QStringLiteral("Timer1"));
    FTimer1->setInterval(5000);
    connect(FTimer1, &QTimer::timeout, this, [this] { ShowNextImage(); });
    // The default worker; a replacement has to be assigned before Render is called.
    CreateWorker = [] { return new TZuvoRender(); };
}

TCustomRenderView::~TCustomRenderView() {
    // The worker's handlers hold a guarded pointer to the page: it only has to be told to stop.
    if (FThread != nullptr) {
        // The worker is not deleted here, because Render set it to free itself when it ends.
        FThread->Terminate();
        FThread = nullptr;
    }
}

void TCustomRenderView::SetAlbum(TAlbum* AValue) {
    FAlbum = AValue;
    FProduct = AlbumProduct(AValue);
}

void TCustomRenderView::FormShow() {
    // Showing the page again during a run leaves its progress and a pending cancel alone. Render
    // does not clear FCancel, so after a stopped run it is this reset that keeps the next one from
    // ending in Stopped.
    if (FThread == nullptr) {
        FCancel = false;
        FProgressBar->setValue(0);
        FProgressLabel->clear();
    }
}

void TCustomRenderView::ShowNextImage() {
    const QImage image = FileResourceImage(RenderImages[FIndex]);
    FImage1->setPixmap(image.isNull() ? QPixmap()
                                      : QPixmap::fromImage(image.scaled(FImage1->size(), Qt::KeepAspectRatio,
                                                                        Qt::SmoothTransformation)));
    // Paints at once instead of waiting for the event loop, as Render goes straight on to set up
    // the worker.
    FImage1->repaint();
    // The index goes 0, 1, 2, 3, 0 and names the picture to show next: just after Render has shown
    // the first one it is 1.
    FIndex = (FIndex + 1) % 4;
}

void TCustomRenderView::Render() {
    if (Order() == nullptr || FThread != nullptr) {
        return;
    }
    FIndex = 0;
    FProgressBar->setValue(0);
    FProgressLabel->clear();
    // The timer first fires after five seconds, so the first picture is shown by hand.
    ShowNextImage();
    TCustomOrderRender* thread = CreateWorker();
    thread->SetOrder(Order());
    thread->SetAlbum(FAlbum);
    QPointer<TCustomRenderView> self(this);
    thread->OnProgress = [self](int AValue) {
        if (self) {
            self->OnRenderProgress(AValue);
        }
    };
    thread->OnTerminate = [self](TThread* ASender) {
        if (self) {
            self->OnRenderTerminate(ASender);
        }
    };
    thread->SetFreeOnTerminate(true);
    // Stored before Start, so that even a worker that ends quickly finds itself in FThread. Once
    // started it frees itself, and the pointer may be used only until OnRenderTerminate clears it.
    FThread = thread;
    thread->Start();
    FTimer1->start();
}

void TCustomRenderView::OnRenderProgress(int AValue) {
    FProgressBar->setValue(AValue);
    FProgressLabel->setText(Format(QStringLiteral("Procesando… (%d%%)"), {AValue}));
}

void TCustomRenderView::OnRenderTerminate(TThread* ASender) {
    FTimer1->stop();
    // Cleared before the outcome is handled, so that Running() is already false when the checkout
    // changes page and a new Render is possible.
    if (ASender == FThread) {
        FThread = nullptr;
    }
    // The exception is looked at before FCancel: a worker that failed after the customer pressed
    // Cancel is still reported as a failure.
    if (const std::exception_ptr error = ASender->FatalException()) {
        Failed(error);
    } else if (FCancel) {
        Stopped();
    } else {
        Done();
    }
}

void TCustomRenderView::CancelBtnClick() {
    if (FThread != nullptr) {
        // Set before the stop request, so that OnRenderTerminate finds it. The page stays until
        // the worker has really ended, and without a worker the button does nothing.
        FCancel = true;
        FThread->Terminate();
    }
}

void TCustomRenderView::OkBtnClick() {
    GoNext();
}

void TCustomRenderView::Failed(const std::exception_ptr& AError) {
    // The meta-object gives the class of the actual page, so the online page is reported as
    // "brv::TOrderRenderView.RenderTerminate" although this code is in the base.
    ShowCheckoutFault(AError, TCheckoutFault::Render,
                      QString::fromLatin1(metaObject()->className()) + QStringLiteral(".RenderTerminate"));
    if (TCustomOrderView* host = Host()) {
        host->Cancel();
    }
}

// ---- the online render page -------------------------------------------------------------------------------

TOrderRenderView::TOrderRenderView(QWidget* AParent) : TCustomRenderView(AParent) {
    setObjectName(QStringLiteral("OrderRenderView"));
}

void TOrderRenderView::Stopped() {
    GoPrevious();
}

void TOrderRenderView::Done() {
    // The batch on disk carries the order's envelope number from now on: the number is never given back.
    if (TCustomOrderView* host = Host(); host != nullptr && Order() != nullptr) {
        host->EnvelopeNumbers().Consume(Order()->EnvelopeNumber());
    }
    GoNext();
}

}  // namespace brv
