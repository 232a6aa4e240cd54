// The render, send and completion pages: the render page's progress, its worker's end (next step, back to the
// bill after Cancel, the error box after a failure) and its pictures in turn; the send page's progress; a
// resumed send through the checkout to the lab peer, a resumption whose batch has gone, the picture on its
// way shown whatever its size, and the envelope number kept by the batch that carries it.
// labels: sendpages
#include "CheckoutFixture.h"
#include "SenderFixtures.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Products.h"
#include "checkout/Order.Giftbox.View.h"
#include "checkout/Order.Render.View.h"
#include "checkout/Order.Send.View.h"
#include "checkout/Order.View.h"
#include "checkout/OrderAtShop.h"
#include "core/StringResources.h"
#include "rtl/Format.h"
#include "zuvo/SheetPicture.h"
#include "zuvo/ZuvoSender.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>

#include <gtest/gtest.h>

namespace brv {
namespace {

// A worker that reports 50 % and then ends, fails, or waits until it is told to stop.
class TStubRender : public TCustomOrderRender {
public:
    enum TEnd { Ends, Fails, DiskFull, Waits };
    explicit TStubRender(TEnd AEnd) : FEnd(AEnd) {}

protected:
    void Execute() override {
        Progress(50);
        if (FEnd == Fails) {
            throw Exception(QStringLiteral("boom"));
        }
        if (FEnd == DiskFull) {
            throw EWriteError(QStringLiteral("No queda espacio en el dispositivo"));
        }
        while (FEnd == Waits && !Terminated()) {
            Sleep(5);
        }
    }

private:
    TEnd FEnd;
};

class SendPages : public TCheckoutTest {
protected:
    SendPages() {
        SetTestOrderSettings();
        Sql(QStringLiteral("INSERT INTO Products (ID, Name, HORZSIZE, VERTSIZE, WorkType, Flags) VALUES"
                           " (940, 'Libro', 300, 300, 84, 0)"));
        Store = std::make_unique<TCustomAlbumStorage>(QDir(UserDataFolder).filePath(QStringLiteral("s.Qrv")));
        Store->Album()->SetID(940);
    }
    ~SendPages() override {
        View.reset();
        Store.reset();
    }
    // The chain's answers to the checkout's first requests.
    void StartChain() {
        StartPeer(QJsonObject{
            {"xml", QJsonObject{{"WEBSRV250230",
                                 "<Dealer><PriceCurrency>EUR</PriceCurrency><TaxType>21</TaxType>"
                                 "<TaxDescription>IVA</TaxDescription>"
                                 "<TaxIncludedFlag>true</TaxIncludedFlag></Dealer>"}}},
            {"packets", QJsonObject{{"WEBSRV050280", Packet({{"CountryCode", "string.uni"},
                                                             {"Name", "string.uni"},
                                                             {"PostalCodeMask", "string.uni"},
                                                             {"UE", "boolean"}},
                                                            {QJsonObject{{"CountryCode", "ES"},
                                                                         {"Name", "España"},
                                                                         {"PostalCodeMask", "00000"},
                                                                         {"UE", "true"}}})}}},
            {"dealers", QJsonArray{}},
            {"checkout", QJsonObject{}}});
    }
    // Lets the checkout run until ADone holds (10 s at most).
    static bool RunUntil(const std::function<bool()>& ADone) {
        QElapsedTimer timer;
        timer.start();
        while (!ADone() && timer.elapsed() < 10000) {
            ProcessEvents();
            TThread::CheckSynchronize(10);
        }
        return ADone();
    }

    std::unique_ptr<TCustomAlbumStorage> Store;
    std::unique_ptr<TOrderView> View;
};

TEST_F(SendPages, TheRenderPageFollowsItsWorker) {
    const struct {
        TStubRender::TEnd End;
        bool Cancel;
        QStringList Moves;
        QStringList Shown;
    } cases[] = {
        {TStubRender::Ends, false, {"next"}, {}},
        {TStubRender::Waits, true, {"previous"}, {}},
        // A fault is told in the customer's words: what happened, that nothing went and the project is as it
        // was, and what to do.
        {TStubRender::Fails,
         false,
         {},
         {QStringLiteral("No se ha podido preparar el pedido para enviarlo.\r\nNo se ha enviado nada y su "
                         "proyecto no ha cambiado.\r\nVuelva a hacer el pedido; si vuelve a ocurrir, contacte "
                         "con su tienda.")}},
        {TStubRender::DiskFull,
         false,
         {},
         {QStringLiteral("No se ha podido guardar el pedido en este ordenador: puede que el disco esté lleno."
                         "\r\nNo se ha enviado nada y su proyecto no ha cambiado.\r\nLibere espacio en el disco "
                         "y vuelva a hacer el pedido.")}},
    };
    TOrder order;
    for (const auto& c : cases) {
        Shown.clear();
        TRecordingHost host(Store->Album());
        host.resize(640, 480);
        auto* page = new TOrderRenderView(&host);
        page->CreateWorker = [&c] { return new TStubRender(c.End); };
        page->SetAlbum(Store->Album());
        page->SetOrder(&order);
        host.show();
        host.ShowForm(page);
        page->Render();
        ASSERT_TRUE(page->Running());
        EXPECT_TRUE(page->Timer1()->isActive());
        ASSERT_TRUE(RunUntil([&] { return page->ProgressBar()->value() == 50; }));
        EXPECT_EQ(page->ProgressLabel()->text(), QStringLiteral("Procesando… (50%)"));
        if (c.Cancel) {
            page->Nav().CancelBtn->click();
        }
        ASSERT_TRUE(RunUntil([&] { return !page->Running(); }));
        EXPECT_FALSE(page->Timer1()->isActive());
        EXPECT_EQ(host.Moves, c.Moves);
        EXPECT_EQ(ShownTexts(), c.Shown);
        EXPECT_EQ(host.result(), c.Shown.isEmpty() ? 0 : int(mrCancel));
    }
}

// An envelope number is the order's for good once a batch carries it: after the render wrote the batch,
// neither a send cut (the batch waits in the data folder) nor a completed send (the batch went to the lab)
// gives it back when the checkout closes. A stopped render leaves no batch, and its number goes back.
TEST_F(SendPages, AnEnvelopeNumberIsGivenBackOnlyWhenNoBatchCarriesIt) {
    StartChain();
    const auto released = [this] {
        QStringList numbers;
        for (const QJsonValue& request : Requests(ReleaseResource)) {
            numbers << Field(request, QStringLiteral("ReusableNumber"));
        }
        return numbers;
    };
    const QString batch = QDir(DataFolder()).filePath(QStringLiteral("000000.b00"));
    const struct {
        const char* Road;
        TStubRender::TEnd End;
        bool Cancel;
        bool Sent;
        bool GivenBack;
    } cases[] = {
        {"send cut after the render", TStubRender::Ends, false, false, false},
        {"order sent", TStubRender::Ends, false, true, false},
        {"render stopped", TStubRender::Waits, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Road);
        TRecordingHost host(Store->Album());
        TOrder order;
        order.SetEnvelopeNumber(host.EnvelopeNumbers().Request(99));
        const QString number = order.EnvelopeNumber();
        auto* page = new TOrderRenderView(&host);
        page->CreateWorker = [&c, &order] {
            // The worker's batch carries the order's number.
            if (c.End == TStubRender::Ends) {
                MakeBatch(1, order.EnvelopeNumber());
            }
            return new TStubRender(c.End);
        };
        page->SetAlbum(Store->Album());
        page->SetOrder(&order);
        host.show();
        host.ShowForm(page);
        page->Render();
        if (c.Cancel) {
            ASSERT_TRUE(RunUntil([&] { return page->ProgressBar()->value() == 50; }));
            page->Nav().CancelBtn->click();
        }
        ASSERT_TRUE(RunUntil([&] { return !page->Running(); }));
        if (c.Sent) {
            DiscardZuvoBatch(batch);
            host.Terminate();
        } else {
            host.Cancel();
        }
        WaitForRequests();
        EXPECT_EQ(released().contains(number), c.GivenBack) << number.toStdString();
        QFile::remove(batch);
        QDir(PictureFolder()).removeRecursively();
        QDir().mkpath(PictureFolder());
    }

    // A batch waiting in the data folder keeps its number even when no page saw it written.
    TRecordingHost host(Store->Album());
    const QString carried = host.EnvelopeNumbers().Request(99);
    const QString free = host.EnvelopeNumbers().Request(99);
    MakeBatch(1, carried);
    host.Cancel();
    WaitForRequests();
    EXPECT_TRUE(released().contains(free));
    EXPECT_FALSE(released().contains(carried));
}

TEST_F(SendPages, ThePicturesComeInTurnAndTheProgressIsAPercentage) {
    TRecordingHost host(Store->Album());
    auto* page = new TOrderRenderView(&host);
    EXPECT_EQ(page->Timer1()->interval(), 5000);
    for (int expected : {1, 2, 3, 0, 1}) {
        page->ShowNextImage();
        EXPECT_EQ(page->ImageIndex(), expected);
    }
    const struct {
        int64_t Sent, Total;
        int Percent;
    } cases[] = {{0, 0, 0}, {5, 0, 0}, {0, 3, 0}, {1, 3, 33}, {2, 3, 67}, {3, 3, 100}};
    for (const auto& c : cases) {
        EXPECT_EQ(TOrderSendView::Percent(c.Sent, c.Total), c.Percent) << c.Sent << "/" << c.Total;
    }
}

// The send page's heading says the order is being sent while it is: "sent" only once all of it is.
TEST_F(SendPages, TheHeadingSaysSentOnlyWhenAllIsSent) {
    TRecordingHost host(Store->Album());
    auto* page = new TOrderSendView(&host);
    auto* heading = page->findChild<QLabel*>(QStringLiteral("Label1"));
    ASSERT_NE(heading, nullptr);
    page->FormShow();
    EXPECT_EQ(heading->text(), QStringLiteral("Enviando el pedido"));
    const struct {
        int Percent;
        const char* Text;
    } cases[] = {{0, "Enviando el pedido"},
                 {86, "Enviando el pedido"},
                 {99, "Enviando el pedido"},
                 {100, "Enviado el pedido"}};
    for (const auto& c : cases) {
        EXPECT_EQ(TOrderSendView::SendingText(c.Percent), QLatin1String(c.Text)) << c.Percent;
    }
}

// The picture on its way is shown whatever its size: a large sheet's picture too, which whole would be more
// than the image reader allows itself.
TEST_F(SendPages, ThePictureSentIsShownWhateverItsSize) {
    TRecordingHost host(Store->Album());
    auto* page = new TOrderSendView(&host);
    host.show();
    QTemporaryDir folder;
    for (const QSize size : {QSize(600, 300), QSize(9000, 4000)}) {
        SCOPED_TRACE(size.width());
        QImage sheet(size, QImage::Format_RGB32);
        sheet.fill(Qt::blue);
        const QString file = folder.filePath(QStringLiteral("sheet.jpg"));
        ASSERT_TRUE(sheet.save(file, "JPG"));
        page->ShowPicture(file);
        const QImage shown = page->Image()->pixmap().toImage();
        const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        EXPECT_LT(middle.red(), 40);
        EXPECT_GT(middle.blue(), 200);
    }
}

TEST_F(SendPages, AResumedBatchIsSentAndConfirmed) {
    StartChain();
    TLabPeer lab;
    UsePeer(lab);
    MakeBatch(2, QStringLiteral("0099123456"));
    View = std::make_unique<TOrderView>();
    View->SetBatchFile(QDir(DataFolder()).filePath(QStringLiteral("000000.b00")));
    View->show();
    ASSERT_TRUE(RunUntil([&] { return View->Status() == TOrderView::TStatus::SendCompleted2; }));
    auto* send = static_cast<TOrderSendView*>(View->StepForm(QStringLiteral("OrderSendView")));
    auto* done = static_cast<TOrderTerminatedView*>(View->CurrentForm());
    EXPECT_EQ(send->EnvelopeNumber(), QStringLiteral("0099123456"));
    EXPECT_EQ(send->ImageLabel()->text(), Format(GetResourceString(5798), {2, 2}));
    EXPECT_EQ(done->Label1()->text(), Format(GetResourceString(5676), {"0099123456"}));
    EXPECT_EQ(View->BatchFile(), QString());
    EXPECT_EQ(Files(DataFolder()), QStringList());
    EXPECT_EQ(lab.Commands().count(QStringLiteral("BD")), 2);
    EXPECT_EQ(lab.Commands().count(QStringLiteral("PD")), 2);
    done->Nav().OkBtn->click();
    EXPECT_FALSE(View->isVisible());
    EXPECT_TRUE(SentZuvoOrders().empty()) << "the customer has been told: nothing to tell at the next start";
}

// The record that the lab has the order stays while the completion page shows, so that a program ended before
// the customer read it tells him at the next start; it goes once he leaves the page, by its button or by
// closing the window.
TEST_F(SendPages, TheSentOrdersRecordStaysUntilTheCustomerLeavesTheCompletionPage) {
    StartChain();
    TLabPeer lab;
    UsePeer(lab);
    for (const bool button : {true, false}) {
        MakeBatch(1, QStringLiteral("0099123456"));
        View = std::make_unique<TOrderView>();
        View->SetBatchFile(QDir(DataFolder()).filePath(QStringLiteral("000000.b00")));
        View->show();
        ASSERT_TRUE(RunUntil([&] { return View->Status() == TOrderView::TStatus::SendCompleted2; }));
        ProcessEvents();
        ASSERT_EQ(SentZuvoOrders().size(), 1u) << "while the completion page shows";
        EXPECT_EQ(SentZuvoOrders().front().EnvelopeNumber, QStringLiteral("0099123456"));
        if (button) {
            static_cast<TOrderTerminatedView*>(View->CurrentForm())->Nav().OkBtn->click();
        } else {
            View->close();
        }
        ProcessEvents();
        EXPECT_FALSE(View->isVisible());
        EXPECT_TRUE(SentZuvoOrders().empty()) << (button ? "Finalizar" : "the window closed");
        View.reset();
    }
}

// Faults of the lab in the middle of a send: the connection closed, a reply that cannot be read and a reply
// that never ends. The customer reads in his own words what happened, that the order is kept and offered
// again, and nothing of the program's technical text, which goes to the log; the batch stays on disk.
TEST_F(SendPages, ASendFaultIsToldInTheCustomersWordsAndTheOrderIsKept) {
    const struct {
        const char* Name;
        const char* Plan;
        QString Says;
    } cases[] = {
        {"connection cut", R"({"faults": [{"command": "PD", "nth": 2, "action": "close_before_reply"}]})",
         QStringLiteral("perdido la conexión con el laboratorio")},
        {"garbage reply",
         R"({"faults": [{"command": "PD", "nth": 2, "action": "raw", "reply": "TDtm2026:12EM"}]})",
         QStringLiteral("no se entiende")},
        {"endless reply",
         R"({"faults": [{"command": "PD", "nth": 2, "action": "stream", "reply": "TD", "pattern": "a",
                         "limit": 268435456}]})",
         QStringLiteral("no se entiende")},
    };
    StartChain();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Shown.clear();
        // Each case's batch is kept with its pictures: the next starts from empty folders.
        for (const QString& folder : {DataFolder(), PictureFolder()}) {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
        }
        TLabPeer lab(QString::fromUtf8(c.Plan));
        UsePeer(lab);
        MakeBatch(2, QStringLiteral("0099123456"));
        View = std::make_unique<TOrderView>();
        View->SetBatchFile(QDir(DataFolder()).filePath(QStringLiteral("000000.b00")));
        View->show();
        ASSERT_TRUE(RunUntil([&] { return !ShownTexts().isEmpty(); })) << Errors.join("|").toStdString();
        ASSERT_EQ(ShownTexts().size(), 1);
        const QString text = ShownTexts().front();
        EXPECT_TRUE(text.contains(c.Says)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("guardado en este ordenador"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("próxima vez"))) << text.toStdString();
        for (const char* technical :
             {"Fatal error", "EZuvo", "Exception", "SenderTerminate", "soporte técnico"}) {
            EXPECT_FALSE(text.contains(QString::fromUtf8(technical))) << text.toStdString();
        }
        RunUntil([&] { return !View->isVisible(); });
        EXPECT_FALSE(View->isVisible());
        EXPECT_FALSE(Files(DataFolder()).isEmpty()) << "the batch is kept for the next order";
        View.reset();
    }
}

// The pages of the end of an order show the demo catalogue's pictures: the four that turn on the render page,
// the parcel of the completion page and the shop of the pick-up page.
TEST_F(SendPages, TheLastPagesShowTheCataloguesPictures) {
    const QString install = InstallFolder;
    InstallFolder = QStringLiteral(BRV_SHARE_DIR);
    TOrder order;
    TRecordingHost host(Store->Album());
    host.resize(640, 480);
    auto* render = new TOrderRenderView(&host);
    render->CreateWorker = [] { return new TStubRender(TStubRender::Waits); };
    render->SetAlbum(Store->Album());
    render->SetOrder(&order);
    host.show();
    host.ShowForm(render);
    render->Render();
    QList<QImage> turned;
    for (int i = 0; i < 4; ++i) {
        turned << render->Image1()->pixmap().toImage();
        EXPECT_FALSE(turned.back().isNull()) << "picture " << i;
        render->ShowNextImage();
    }
    EXPECT_EQ(render->Image1()->pixmap().toImage(), turned.front()) << "the first again after the fourth";
    for (int i = 1; i < 4; ++i) {
        EXPECT_NE(turned[i], turned[i - 1]) << "picture " << i << " is a picture of its own";
    }
    render->Nav().CancelBtn->click();
    ASSERT_TRUE(RunUntil([&] { return !render->Running(); }));

    auto* done = new TOrderTerminatedView(&host);
    done->SetEnvelopeNumber(QStringLiteral("0099123456"));
    host.ShowForm(done);
    EXPECT_FALSE(done->Image()->pixmap().isNull());
    TOrderAtShopView shop;
    EXPECT_FALSE(shop.Image1()->pixmap().isNull());

    // The gift box the demo's photo book offers.
    std::vector<TCustomEntity*> related;
    for (TRelatedMaterial* item : CatalogueManager->List<TRelatedMaterial>(QStringLiteral("Product=?"), {1})) {
        related.push_back(item);
    }
    ASSERT_FALSE(related.empty());
    bool boxPictured = false;
    Script = [&](QDialog& ADialog) {
        boxPictured = !dynamic_cast<TOrderGiftboxView&>(ADialog).Image(1)->pixmap().isNull();
        return int(mrNo);
    };
    TPriceItemList prices;
    TCustomEntity* chosen = nullptr;
    TOrderGiftboxView::Execute(related, 1, &prices, chosen);
    Script = nullptr;
    EXPECT_TRUE(boxPictured);
    InstallFolder = install;
}

TEST_F(SendPages, TheCompletionPagesButtonIsCentred) {
    TRecordingHost host;
    auto* page = new TOrderTerminatedView(&host);
    host.resize(640, 480);
    host.show();
    host.ShowForm(page);
    for (const int width : {640, 1000}) {
        host.resize(width, 480);
        ProcessEvents();
        const QPushButton* ok = page->Nav().OkBtn;
        ASSERT_TRUE(ok->isVisible());
        EXPECT_FALSE(page->Nav().CancelBtn->isVisible());
        const int left = ok->mapTo(page, QPoint(0, 0)).x();
        EXPECT_NEAR(left, (page->width() - ok->width()) / 2, 1) << width;
    }
}

TEST_F(SendPages, AResumptionWhoseBatchHasGoneEndsAtOnce) {
    StartChain();
    View = std::make_unique<TOrderView>();
    View->SetBatchFile(QDir(DataFolder()).filePath(QStringLiteral("000042.b03")));
    View->show();
    ASSERT_TRUE(RunUntil([&] { return View->Status() == TOrderView::TStatus::SendCompleted2; }))
        << TOrderView::StatusName(View->Status()).toStdString() << " " << ShownTexts().join("|").toStdString()
        << Errors.join("|").toStdString();
    auto* done = static_cast<TOrderTerminatedView*>(View->CurrentForm());
    EXPECT_EQ(done->EnvelopeNumber(), QString());
    EXPECT_EQ(done->Label1()->text(), Format(GetResourceString(5676), {""}));
}

}  // namespace
}  // namespace brv
