// labels: startup support
// The support of the windows: queued calls run after their caller returned, a worker's synchronised call
// runs while a modal dialog waits, and a command's exception reaches the error dialog.
#include "app/AppSupport.h"

#include "CatalogueFixture.h"
#include "catalog/EntityRegistry.h"
#include "rtl/Threads.h"
#include "skin/TaskDialogEx.h"

#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

namespace brv {
namespace {

TEST(AppSupportTest, AQueuedCallRunsAfterItsCallerReturned) {
    std::vector<QString> order;
    [&order] {
        QueueOnMainThread([&order] { order.push_back("queued"); });
        order.push_back("caller");
    }();
    EXPECT_EQ(order, (std::vector<QString>{"caller"}));
    TThread::CheckSynchronize(1000);
    EXPECT_EQ(order, (std::vector<QString>{"caller", "queued"}));
}

class TWorker : public TThread {
public:
    std::atomic<bool> Ran{false};

protected:
    void Execute() override {
        RunOnMainThread([this] {
            EXPECT_TRUE(TThread::IsMainThread());
            Ran = true;
        });
    }
};

TEST(AppSupportTest, AWorkerReachesTheMainThreadWhileAModalDialogRuns) {
    TWorker worker;
    QDialog dialog;
    // The dialog closes once the worker's call has run on the main thread, inside the dialog's loop.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        if (worker.Ran) {
            dialog.done(1);
        }
    });
    poll.start(5);
    QTimer::singleShot(0, [&worker] { worker.Start(); });
    QTimer::singleShot(10000, &dialog, [&dialog] { dialog.done(2); });
    EXPECT_EQ(dialog.exec(), 1);
    worker.WaitFor();
    EXPECT_TRUE(worker.Ran);
}

TEST(AppSupportTest, ACommandsExceptionReachesTheErrorDialog) {
    TCatalogueFolders folders;
    InitEntityManager();  // the dialog's texts
    QStringList shown;
    TScriptedDialogs dialogs([&shown](QDialog& ADialog) {
        shown << qobject_cast<TTaskDialogEx*>(&ADialog)->Label1()->text();
        return static_cast<int>(mrOk);
    });
    EXPECT_TRUE(RunCommand([] {}));
    EXPECT_FALSE(RunCommand([] { throw Exception("No se pudo guardar el proyecto"); }));
    EXPECT_FALSE(RunCommand([] { Abort(); }));  // silent
    EXPECT_EQ(shown, QStringList{"No se pudo guardar el proyecto"});

    // An exception of a queued call goes to the same dialog.
    InstallApplicationErrorHandler();
    QueueOnMainThread([] { throw Exception("Fallo en segundo plano"); });
    TThread::CheckSynchronize(1000);
    EXPECT_EQ(shown.value(1), "Fallo en segundo plano");
    SetApplicationHandleException(nullptr);
    FreeEntityManager();
}

}  // namespace
}  // namespace brv
