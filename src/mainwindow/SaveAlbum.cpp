/*
 * Runs one save of the store on a worker thread behind a modal box and turns the outcome into a
 * result or an exception. Execute installs the store's callbacks and shows the box; the first show
 * event starts the worker, whose progress and end reach the widgets as calls queued to the box's
 * own thread. Finished then joins the worker and closes the box. FError is written by the worker
 * and read after the join, so it needs no lock.
 */
#include "mainwindow/SaveAlbum.h"

#include "core/ObjectStorage.h"
#include "core/StringResources.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"

#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

namespace brv {

TSaveAlbumDlg::TSaveAlbumDlg(QWidget* AParent) : TSkinForm(AParent) {
    setObjectName(QStringLiteral("SaveAlbumDlg"));
    SetClientSize(400, 130);
    FInfoLbl = MakeLabel(QStringLiteral("InfoLbl"), QString(), QRect(16, 16, 368, 20));
    FProgressBar = new QProgressBar(this);
    FProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    FProgressBar->setGeometry(16, 44, 368, 18);
    FProgressBar->setRange(0, 100);
    FProgressBar->setValue(0);
    FCancelBtn = MakeButton(QStringLiteral("CancelBtn"), QStringLiteral("Cancelar"), QRect(300, 88, 84, 28));
    connect(FCancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    LoadSkin();
}

TSaveAlbumDlg::~TSaveAlbumDlg() {
    // Destroying a std::thread that is still joinable ends the program, so a running worker is
    // asked to stop and then waited for.
    if (FTask.joinable()) {
        if (FAlbumStorage) {
            FAlbumStorage->Cancel();
        }
        FTask.join();
    }
}

int TSaveAlbumDlg::Percent(int64_t APosition, int64_t ASize) {
    // The division drops the fraction: 1000 of 8000 bytes gives 12, not 12.5.
    return ASize > 0 ? static_cast<int>(APosition * 100 / ASize) : 0;
}

namespace {

// A text of the string table; without a catalogue (a test, a damaged install) the Spanish text itself.
QString SaveText(int AKey, const QString& AFallback) {
    try {
        const QString text = GetResourceString(AKey);
        return text.isEmpty() ? AFallback : text;
    } catch (const Exception&) {
        return AFallback;
    }
}

}  // namespace

QString TSaveAlbumDlg::ProgressText(int64_t APosition, int64_t ASize) {
    return Format(SaveText(5718, QStringLiteral("Guardando el proyecto: %.1f MB de %.1f MB")),
                  {static_cast<double>(APosition) / 1048576.0, static_cast<double>(ASize) / 1048576.0});
}

bool TSaveAlbumDlg::Execute(const QString& AFileName) {
    FFileName = AFileName;
    FAlbumStorage->OnLoadFromFile = nullptr;
    FAlbumStorage->OnLoadFromFileProgress = nullptr;
    FAlbumStorage->OnSaveToFileProgress = [this](TObjectStorage*, int64_t APosition, int64_t ASize) {
        Progress(APosition, ASize);
    };
    FAlbumStorage->OnSaveToFile = [this](TObjectStorage*) {
        // With 100 recorded here, a later report of 100 percent counts as already shown and cannot
        // replace the closing text.
        FPosition = 100;
        QMetaObject::invokeMethod(
            this,
            [this] {
                FInfoLbl->setText(SaveText(5716, QStringLiteral("Proyecto guardado")));
                FProgressBar->setValue(100);
            },
            Qt::QueuedConnection);
    };
    int result = mrCancel;
    try {
        result = Dialogs().Execute(*this);
    } catch (...) {
        FAlbumStorage->OnSaveToFileProgress = nullptr;
        FAlbumStorage->OnSaveToFile = nullptr;
        throw;
    }
    // If the box was closed by something other than Finished, the worker may still be running; it
    // must end before its callbacks are cleared and FError is read.
    if (FTask.joinable()) {
        FTask.join();
    }
    FAlbumStorage->OnSaveToFileProgress = nullptr;
    FAlbumStorage->OnSaveToFile = nullptr;
    if (FError) {
        std::rethrow_exception(FError);
    }
    return result == mrOk;
}

void TSaveAlbumDlg::showEvent(QShowEvent* AEvent) {
    TSkinForm::showEvent(AEvent);
    Start();
}

void TSaveAlbumDlg::Start() {
    // FStarted is never reset, so a second show event cannot assign a new thread over a joinable
    // one.
    if (FStarted) {
        return;
    }
    FStarted = true;
    FTask = std::thread([this] {
        int result = mrCancel;
        try {
            FAlbumStorage->SaveToFile(FFileName);
            result = FAlbumStorage->Canceled() ? mrCancel : mrOk;
        } catch (...) {
            // An exception must not leave the thread function; it is kept for Execute to rethrow,
            // and result stays mrCancel.
            FError = std::current_exception();
        }
        QMetaObject::invokeMethod(this, [this, result] { Finished(result); }, Qt::QueuedConnection);
    });
}

void TSaveAlbumDlg::Progress(int64_t APosition, int64_t ASize) {
    const int percent = Percent(APosition, ASize);
    // FPosition starts at -1, so a first report of 0 gets through. After that a call is queued
    // only when the whole percentage changes: 1000 and then 1030 of 8000 both give 12, and the
    // second is dropped.
    if (FPosition.exchange(percent) == percent) {
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, APosition, ASize, percent] {
            FInfoLbl->setText(ProgressText(APosition, ASize));
            FProgressBar->setValue(percent);
        },
        Qt::QueuedConnection);
}

void TSaveAlbumDlg::Finished(int AResult) {
    if (FTask.joinable()) {
        FTask.join();
    }
    done(AResult);
}

// The box stays open after this: it closes when the worker returns and Finished runs.
void TSaveAlbumDlg::CancelBtnClick() {
    if (FAlbumStorage) {
        FAlbumStorage->Cancel();
    }
    FCanceling = true;
    FCancelBtn->setEnabled(false);
}

}  // namespace brv
