// The log viewer: a window that shows the run log's lines while it is visible. Lines logged while it is
// hidden are not shown later. Lines from other threads reach it through the main thread's event queue.
// One instance at a time, held in DebugDlg; it exists from its creation until it is freed.
#pragma once

#include <QWidget>

#include <atomic>

class QPlainTextEdit;

namespace brv {

class TDebugDlg : public QWidget {
    Q_OBJECT

public:
    explicit TDebugDlg(QWidget* parent = nullptr);
    ~TDebugDlg() override;

    QPlainTextEdit* Memo() const { return FMemo; }

    // Adds text as a new line of the memo when the window is visible; from another thread the line is queued
    // to the main thread and the call returns at once.
    void Add(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormCreate();

    QPlainTextEdit* FMemo;
    std::atomic<bool> FShown{false};
};

// The viewer, or nullptr. Created by the start-up with no parent.
extern TDebugDlg* DebugDlg;

// Skins the viewer when it is created; set by the skinned UI kit at start-up (nullptr: the plain look).
extern void (*DebugDlgLoadSkin)(QWidget* AForm);

}  // namespace brv
