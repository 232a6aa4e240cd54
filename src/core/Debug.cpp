#include "core/Debug.h"

#include "dunmarro/maindefs.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QThread>
#include <QVBoxLayout>

#include <mutex>

namespace brv {

TDebugDlg* DebugDlg = nullptr;
void (*DebugDlgLoadSkin)(QWidget* AForm) = nullptr;

namespace {

// The viewer that receives the run log's lines. The lock keeps a logging thread from using a viewer that the
// main thread is destroying.
std::recursive_mutex ViewerLock;
TDebugDlg* Viewer = nullptr;

void PassLineToViewer(const QString& line) {
    std::lock_guard lock(ViewerLock);
    if (Viewer != nullptr) {
        Viewer->Add(line);
    }
}

}  // namespace

TDebugDlg::TDebugDlg(QWidget* parent) : QWidget(parent, Qt::Window), FMemo(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("DebugDlg"));
    setWindowTitle(QStringLiteral("Debug"));
    FMemo->setObjectName(QStringLiteral("Memo"));
    FMemo->setReadOnly(true);
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FMemo);
    resize(800, 400);
    FormCreate();
    std::lock_guard lock(ViewerLock);
    Viewer = this;
    SetLogViewerSink(PassLineToViewer);
}

TDebugDlg::~TDebugDlg() {
    std::lock_guard lock(ViewerLock);
    if (Viewer == this) {
        Viewer = nullptr;
        SetLogViewerSink(nullptr);
    }
}

void TDebugDlg::FormCreate() {
    if (DebugDlgLoadSkin != nullptr) {
        DebugDlgLoadSkin(this);
    }
    FMemo->clear();
}

void TDebugDlg::Add(const QString& text) {
    if (!FShown.load()) {
        return;
    }
    if (QThread::currentThread() == thread()) {
        FMemo->appendPlainText(text);
        return;
    }
    // Queued with this window as the context: a window destroyed meanwhile drops the call.
    QMetaObject::invokeMethod(
        this, [this, text] { FMemo->appendPlainText(text); }, Qt::QueuedConnection);
}

void TDebugDlg::showEvent(QShowEvent* event) {
    FShown = true;
    QWidget::showEvent(event);
}

void TDebugDlg::hideEvent(QHideEvent* event) {
    FShown = false;
    QWidget::hideEvent(event);
}

}  // namespace brv
