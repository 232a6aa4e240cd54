// A sender in a process of its own, for the crash tests: it transfers the one batch waiting in the user
// data folder's "DB/Data" to the order server at 127.0.0.1:<port>, and, when asked, kills itself with
// SIGKILL at a chosen point: just after the Nth message went out (before the lab's reply is read), just
// after its reply was read, just after the Nth save of the batch (before the step's rename or the
// picture's removal), or once the transfer has ended (before anything could tell the customer).
//   zuvo_sender_child <user data folder> <port> [message-before|message-after|save <N>|end 0]
// Exit status 0 when the transfer ended, 1 with the failure on standard error.
#include "BrevaneVersion.h"
#include "dunmarro/maindefs.h"
#include "zuvo/ZuvoSender.h"

#include <QCoreApplication>

#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>

using namespace brv;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: zuvo_sender_child <user folder> <port> [point N]\n");
        return 2;
    }
    UserDataFolder = QString::fromLocal8Bit(argv[1]);
    BMSHost = QStringLiteral("127.0.0.1");
    BMSPort = std::atoi(argv[2]);
    MachineNumber = 1099;
    MachineType = 50;
    MachineName = QStringLiteral("N");
    AppTitle = QStringLiteral("Brevane v1.0");
    const QString point = argc > 4 ? QString::fromLatin1(argv[3]) : QString();
    const int n = argc > 4 ? std::atoi(argv[4]) : 0;
    try {
        InitializeZuvoObjects(QStringLiteral(BRV_SHARE_DIR));
        const QStringList pending = PendingZuvoBatches();
        if (pending.size() != 1) {
            std::fprintf(stderr, "%d batches waiting\n", int(pending.size()));
            return 1;
        }
        TZuvoSender sender(pending.first());
        sender.BMS().SetConnectTimeout(2000);
        sender.BMS().SetFirstByteTimeout(10000);
        sender.BMS().SetReadTimeout(5000);
        sender.SetRetryDelay(50);
        // The client reports each message twice: once written, once answered.
        int reports = 0;
        sender.BMS().OnCommand = [&](TZuvoClient*, const QString&) {
            ++reports;
            if ((point == QLatin1String("message-before") && reports == 2 * n - 1) ||
                (point == QLatin1String("message-after") && reports == 2 * n)) {
                ::kill(::getpid(), SIGKILL);
            }
        };
        int saves = 0;
        sender.OnCheckpoint = [&](int) {
            if (point == QLatin1String("save") && ++saves == n) {
                ::kill(::getpid(), SIGKILL);
            }
        };
        sender.Start();
        sender.WaitFor();
        if (sender.FatalException()) {
            std::fprintf(stderr, "%s\n", sender.FatalExceptionMessage().toUtf8().constData());
            return 1;
        }
        if (point == QLatin1String("end")) {
            ::kill(::getpid(), SIGKILL);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
