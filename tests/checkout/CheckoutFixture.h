// Fixtures of the checkout tests: the shipped catalogue with the test's products, dealers and provinces, the
// dealer's settings, a settings file of the test's own, the chain peer on 127.0.0.1, a key store with a
// fixed key, a shell that records what it opens, and scripted dialogs that record what they show.
#pragma once

#include "ChainPeer.h"
#include "EntityFixture.h"
#include "checkout/CustomOrder.View.h"
#include "core/HTTPUtils.h"
#include "dunmarro/maindefs.h"
#include "platform/desktop/Desktop.h"
#include "rtl/Threads.h"
#include "skin/Message.h"
#include "skin/TaskDialogEx.h"
#include "skin/YesMessage.h"
#include "zuvo/Order.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace brv {

// A checkout window that only records the moves its step form asks for; a move asked by a form that is not
// the one shown is recorded as ignored.
class TRecordingHost : public TCustomOrderView {
public:
    explicit TRecordingHost(TAlbum* AAlbum = nullptr) { FAlbum = AAlbum; }
    void GoNext(QObject* ASender) override { Moves << (ASender == CurrentForm() ? "next" : "next-ignored"); }
    void GoPrevious(QObject*) override { Moves << "previous"; }
    QStringList Moves;
};

// The deepest event loop the thread has run while this lives, beside the level it was made at: a clock
// samples the level every 10 ms from whatever loop runs it.
class TLoopDepth {
public:
    TLoopDepth() : FLevel(QThread::currentThread()->loopLevel()), FDeepest(FLevel) {
        QObject::connect(&FClock, &QTimer::timeout,
                         [this] { FDeepest = std::max(FDeepest, QThread::currentThread()->loopLevel()); });
        FClock.start(10);
    }
    int Level() const { return FLevel; }
    int Deepest() const { return FDeepest; }

private:
    QTimer FClock;
    int FLevel;
    int FDeepest;
};

// A web service on 127.0.0.1 that takes one request and holds it open, unanswered, until the test answers it:
// a request that outlives its window is seen waiting, and seen to end when the service answers.
class THeldService {
public:
    THeldService() : FListener(LoopbackSocket(FPort)) { EXPECT_EQ(::listen(FListener, 4), 0); }
    ~THeldService() {
        for (int socket : {FClient, FListener}) {
            if (socket >= 0) {
                ::close(socket);
            }
        }
    }
    QString URL(const QString& AResource) const {
        return QStringLiteral("http://127.0.0.1:%1/index.php?resource=%2").arg(FPort).arg(AResource);
    }
    // The request, whole (headers and body); empty when none came (20 s at most: a stop for a broken build,
    // not a measure).
    QByteArray TakeRequest() {
        if (!Ready(FListener)) {
            return {};
        }
        FClient = ::accept(FListener, nullptr, nullptr);
        QByteArray request;
        qsizetype length = -1;
        while (length < 0 || request.size() < length) {
            char buffer[4096];
            const ssize_t got = Ready(FClient) ? ::recv(FClient, buffer, sizeof buffer, 0) : 0;
            if (got <= 0) {
                break;
            }
            request.append(buffer, got);
            const qsizetype end = request.indexOf("\r\n\r\n");
            if (length < 0 && end >= 0) {
                length = end + 4;
                for (const QByteArray& line : request.left(end).split('\n')) {
                    if (line.toLower().startsWith("content-length:")) {
                        length += line.mid(15).trimmed().toLongLong();
                    }
                }
            }
        }
        return request;
    }
    // Answers the request taken with 200 and ABody, and closes the connection.
    void Answer(const QByteArray& ABody) {
        const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                                  QByteArray::number(ABody.size()) + "\r\nConnection: close\r\n\r\n" + ABody;
        ::send(FClient, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
        ::shutdown(FClient, SHUT_WR);
    }

private:
    static bool Ready(int ASocket) {
        pollfd entry{ASocket, POLLIN, 0};
        return ::poll(&entry, 1, 20000) == 1;
    }
    int FPort = 0;
    int FListener = -1;
    int FClient = -1;
};

// The resource codes of the chain's checkout services.
inline const QString DealerDataResource = QStringLiteral("WEBSRV250230");
inline const QString CountryResource = QStringLiteral("WEBSRV050280");
inline const QString LoginResource = QStringLiteral("WEBSRV210060");
inline const QString CustomerResource = QStringLiteral("WEBSRV050240");
inline const QString ShippingResource = QStringLiteral("WEBSRV050270");
inline const QString EnvelopeResource = QStringLiteral("WEBSRV050230");
inline const QString ReleaseResource = QStringLiteral("WEBSRV050235");

// One dialog the code under test showed: its class and its text.
struct TShownDialog {
    QString Kind;
    QString Text;
};

class TCheckoutTest : public TEntityTest {
protected:
    TCheckoutTest() : FDialogs([this](QDialog& ADialog) { return OnDialog(ADialog); }) {
        qputenv("XDG_CONFIG_HOME", FConfig.path().toUtf8());
        MainDefs = std::make_unique<TMainDefs>();
        SetProtectKeyProvider(&Keys);
        SetApplicationHandleException(
            [this](const std::exception_ptr& AError) { Errors << ExceptionMessage(AError); });
        DealerNumber = 99;
        DealerName = QStringLiteral("Foto Núñez");
        PriceCurrency = QStringLiteral("EUR");
        TaxRate = 21;
        TaxDescription = QStringLiteral("IVA");
        TaxIncludedFlag = true;
        MachineNumber = 1099;
        CustomerFlags = 3;
        UserLanguage = 3082;
        WebSessionID.clear();
        FormatSettings.CurrencyString = QStringLiteral("€");
        FormatSettings.CurrencyDecimals = 2;
        FormatSettings.CurrencyFormat = 3;
        SetServiceAddresses(TServiceHosts{});
    }
    ~TCheckoutTest() override {
        // Numbers given back when a window closed are given back before the peer goes.
        WaitForRequests();
        SetApplicationHandleException(nullptr);
        SetProtectKeyProvider(nullptr);
        MainDefs.reset();
        SetServiceAddresses(TServiceHosts{});
        Peer.reset();
    }

    // The chain peer with the plan; every service address points at it.
    void StartPeer(const QJsonObject& APlan) {
        Peer = std::make_unique<TChainPeer>(APlan);
        const QString base = Peer->URL(QString());
        SetServiceAddresses(TServiceHosts{base, base, base, QString(), 0, QString()});
    }
    // The form requests of one service (by resource code), in order.
    QJsonArray Requests(const QString& AResource) const {
        QJsonArray result;
        for (const QJsonValue& entry : Peer->Requests(QStringLiteral("index.php"))) {
            if (entry.toObject().value(QLatin1String("resource")).toString() == AResource) {
                result.append(entry);
            }
        }
        return result;
    }
    // The names of a request's form fields, in order, and one field's value.
    static QStringList FieldNames(const QJsonValue& ARequest) {
        QStringList names;
        for (const QJsonValue& pair : ARequest.toObject().value(QLatin1String("form")).toArray()) {
            names << pair.toArray().at(0).toString();
        }
        return names;
    }
    static QString Field(const QJsonValue& ARequest, const QString& AName) {
        for (const QJsonValue& pair : ARequest.toObject().value(QLatin1String("form")).toArray()) {
            if (pair.toArray().at(0).toString() == AName) {
                return pair.toArray().at(1).toString();
            }
        }
        return QStringLiteral("<missing>");
    }
    // A data-packet answer for the plan's "packets".
    static QJsonObject Packet(std::initializer_list<std::array<const char*, 2>> AFields,
                              std::initializer_list<QJsonObject> ARows) {
        QJsonArray fields;
        for (const auto& [name, type] : AFields) {
            fields.append(QJsonArray{QLatin1String(name), QLatin1String(type), 40, false});
        }
        QJsonArray rows;
        for (const QJsonObject& row : ARows) {
            rows.append(row);
        }
        return QJsonObject{{QStringLiteral("fields"), fields}, {QStringLiteral("rows"), rows}};
    }

    // The dialogs' texts, in order.
    QStringList ShownTexts() const {
        QStringList texts;
        for (const TShownDialog& shown : Shown) {
            texts << shown.Text;
        }
        return texts;
    }

    // A fault rule: the answers of a route (and resource) drip one byte every 0.3 s, for longer than any
    // test runs: such a request ends only by a cancel, a time limit or the peer going.
    static QJsonObject Drip(const QString& ARoute, const QString& AResource = QString(),
                            const QJsonValue& ANth = QStringLiteral("*")) {
        QJsonObject rule{
            {"route", ARoute}, {"nth", ANth}, {"action", "drip"}, {"bytes", 100000}, {"seconds", 0.3}};
        if (!AResource.isEmpty()) {
            rule.insert(QStringLiteral("resource"), AResource);
        }
        return rule;
    }
    // Runs AWork, which makes a request that drips, while a clock on the window's thread ticks every 50 ms
    // and clicks the busy row's "Cancelar" at its sixth tick (or runs ACancel there in its place). Expects
    // the busy row shown meanwhile and hidden after, the clock reaching its sixth tick while the request
    // still runs (the window answered), and the request ended by the cancel: the drip outlasts the total
    // limit, which outlasts WaitForRequests, so nothing but the cancel ends it in time. A request that blocks
    // the window still ends at that total limit, and fails here.
    static void ExpectAnsweringAndCancelled(TCustomOrderView& AHost, const std::function<void()>& AWork,
                                            const std::function<void()>& ACancel = nullptr) {
        THTTPManager::SetTimeouts(2000, 1000, kCancelledRequestLimitMs);
        int ticks = 0;
        bool busyShown = false;
        bool runningAtCancel = false;
        QTimer clock;
        QObject::connect(&clock, &QTimer::timeout, [&] {
            ++ticks;
            busyShown = busyShown || AHost.BusyRow()->isVisible();
            if (ticks == 6) {
                runningAtCancel = RunningRequestTasks() > 0;
                ACancel ? ACancel() : AHost.BusyCancelBtn()->click();
            }
        });
        clock.start(50);
        AWork();
        WaitForRequests();
        clock.stop();
        THTTPManager::SetTimeouts(30000, 60000);
        EXPECT_TRUE(busyShown);
        EXPECT_FALSE(AHost.BusyRow()->isVisible());
        EXPECT_GE(ticks, 6) << "the window did not answer while the request ran";
        EXPECT_TRUE(runningAtCancel) << "the request had ended before the cancel";
    }
    // The total limit of a request while a test cancels it: longer than WaitForRequests waits, so that a
    // cancel that does nothing shows as a request that did not end.
    static constexpr int kCancelledRequestLimitMs = 60000;

    // Lets the checkout's requests end (what follows them runs from here), within 10 s.
    static void WaitForRequests() {
        QElapsedTimer waited;
        waited.start();
        while (RunningRequestTasks() > 0 && waited.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        EXPECT_EQ(RunningRequestTasks(), 0) << "a request did not end";
    }
    // Lets queued calls (the checkout's steps) run, and the requests they start end.
    static void ProcessEvents() {
        do {
            WaitForRequests();
            for (int i = 0; i < 20; ++i) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
        } while (RunningRequestTasks() > 0);
    }

    TTestKeyProvider Keys{true};
    TRecordingShell Opened;
    std::unique_ptr<TChainPeer> Peer;
    std::vector<TShownDialog> Shown;
    // The answers of the dialogs, in order; without one a dialog answers OK (a question: No).
    std::deque<int> Answers;
    // When set, answers every dialog in place of the queue (after it was recorded).
    std::function<int(QDialog&)> Script;
    QStringList Errors;

private:
    int OnDialog(QDialog& ADialog) {
        TShownDialog shown{QString::fromLatin1(ADialog.metaObject()->className()), QString()};
        if (auto* task = qobject_cast<TTaskDialogEx*>(&ADialog)) {
            shown.Text = task->Label1()->text();
        } else if (auto* yes = qobject_cast<TYesMessageDlg*>(&ADialog)) {
            shown.Text = yes->Text();
        } else if (auto* question = qobject_cast<TMessageDlg*>(&ADialog)) {
            shown.Text = question->MessageLbl()->text();
        }
        Shown.push_back(shown);
        if (Script) {
            return Script(ADialog);
        }
        if (!Answers.empty()) {
            const int answer = Answers.front();
            Answers.pop_front();
            return answer;
        }
        return qobject_cast<TMessageDlg*>(&ADialog) != nullptr ? mrNo : mrOk;
    }

    QTemporaryDir FConfig;
    TScriptedDialogs FDialogs;
};

}  // namespace brv
