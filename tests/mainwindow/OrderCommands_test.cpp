// The main window's order and export commands: the unsent batches offered one after the other (resumed,
// kept or deleted, picture names from the batch checked before anything is deleted, a batch that cannot be
// read kept aside or deleted without stopping the order), the project check that stops an order and leads to
// the sheet of a clicked problem, an empty photo box shown before anything is sent, the checkout opened
// straight for a clean project, the sheet the window shows after a checkout changed the album, and the change
// of shop.
// labels: pending
#include "SenderFixtures.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "album/Errors.h"
#include "checkout/Order.Send.View.h"
#include "checkout/Order.View.h"
#include "checkout/Order.XML.View.h"
#include "checkout/Summary.h"
#include "common/TraceLines.h"
#include "core/ObjectStorage.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.Availability.h"
#include "mainwindow/main.Order.h"
#include "mainwindow/main.Shop.h"
#include "mainwindow/main.View.h"
#include "skin/SkinForm.h"
#include "skin/TaskDialogEx.h"
#include "zuvo/ZuvoSender.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brv {
namespace {

// A layer whose check reports the problem it keeps in the project.
class TProblemLayer : public TLayer {
public:
    int Problem = 0;
};

constexpr int cidProblemLayer = 124;

const bool registered = [] {
    TAlbumLayerKind kind = AlbumLayerKind<TProblemLayer>(cidProblemLayer);
    kind.WritePart = [](TCustomAlbumStorage&, TStream& AStream, TLayer& ALayer) {
        TObjectStorageWriter(AStream).WriteInteger(static_cast<TProblemLayer&>(ALayer).Problem);
    };
    kind.ReadPart = [](TCustomAlbumStorage&, TStream& AStream, TLayer& ALayer, int) {
        static_cast<TProblemLayer&>(ALayer).Problem = TObjectStorageReader(AStream).ReadInteger();
    };
    kind.Check = [](TCustomAlbumStorage&, TLayer& ALayer, TSheet&, bool, TErrorList& AErrors) {
        if (const int problem = static_cast<TProblemLayer&>(ALayer).Problem) {
            AErrors.Add(std::make_unique<TErrorItem>(1, problem, problem == 7 ? 4 : 1, QString(), &ALayer));
        }
    };
    RegisterAlbumLayerKind(kind);
    return true;
}();

class OrderCommands : public ::testing::Test {
protected:
    void SetUp() override {
        StringTable().SetLanguageID(3082);
        StringTable().LoadFromFile(QStringLiteral(BRV_SOURCE_DIR "/data/catalogue/strings.xml"));
        FSavedFolder = UserDataFolder;
        UserDataFolder = Dir.filePath(QStringLiteral("user"));
        SetTestOrderSettings();
    }
    void TearDown() override {
        Window.reset();
        UserDataFolder = FSavedFolder;
    }

    // A batch "NNNNNN.bSS" with its pictures, as MakeBatch writes it, under another name.
    QString Batch(const QString& AName, const QString& AEnvelope, int AFrames = 1) {
        MakeBatch(AFrames, AEnvelope);
        const QString target = QDir(DataFolder()).filePath(AName);
        EXPECT_TRUE(QFile::rename(QDir(DataFolder()).filePath(QStringLiteral("000000.b00")), target));
        return target;
    }
    // A window on a project of three sheets; the second holds a layer with AProblem, the first (with ALogo) an
    // empty picture box named "%LOGO%" and (with ACoverFrame) the cover design's empty photo box.
    void OpenWindow(int AProblem, bool ALogo = false, bool ACoverFrame = false) {
        const QString name = Dir.filePath(QStringLiteral("libro.Qrv"));
        QFile::remove(name);
        {
            TCustomAlbumStorage store(name);
            TAlbum* album = store.Album();
            int number = 0;
            for (int i = 0; i < 3; ++i) {
                TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
                album->Sheets()->Add(sheet);
                sheet->SetWidth(2000);
                sheet->SetHeight(1000);
                TPage* page = TAlbumObject::Create<TPage>(&store);
                sheet->Pages()->Add(page);
                page->SetNumber(++number);
                if (i == 0 && ALogo) {
                    auto* logo = TAlbumObject::Create<TImageBox>(&store);
                    logo->SetName(QStringLiteral("%LOGO%"));
                    logo->SetBoundRect(TRect(100, 100, 500, 300));
                    sheet->Layers()->Add(logo);
                }
                if (i == 0 && ACoverFrame) {
                    auto* box = TAlbumObject::Create<TFrameBox>(&store);
                    box->SetName(QStringLiteral("%COVERFRAME1%"));
                    box->SetBoundRect(TRect(1100, 100, 1900, 900));
                    sheet->Layers()->Add(box);
                }
                if (i == 1) {
                    auto* layer = TAlbumObject::Create<TProblemLayer>(&store);
                    layer->Problem = AProblem;
                    layer->SetBoundRect(TRect(0, 0, 100, 100));
                    sheet->Layers()->Add(layer);
                }
            }
            album->StoreNumberOfPages(number);
            store.Save();
        }
        Window = std::make_unique<TmainView>();
        ASSERT_TRUE(Window->SetProject(std::make_unique<TCustomAlbumStorage>(name)));
    }

    QTemporaryDir Dir;
    std::unique_ptr<TmainView> Window;
    QString FSavedFolder;
};

TEST_F(OrderCommands, EveryPendingBatchIsAskedAboutInTurn) {
    TPendingBatches pending;
    QStringList events;
    pending.Ask = [&](const QString& AEnvelope) {
        events << QStringLiteral("ask ") + AEnvelope;
        return AEnvelope.endsWith(QLatin1Char('1')) ? int(mrYes) : int(mrNo);
    };
    pending.Resume = [&](const QString& AFile) { events << QStringLiteral("resume ") + QFileInfo(AFile).fileName(); };
    pending.Offer();
    EXPECT_TRUE(events.isEmpty()) << "no batch, no question";

    Batch(QStringLiteral("000041.b04"), QStringLiteral("0099000001"));
    Batch(QStringLiteral("000042.b02"), QStringLiteral("0099000002"));
    pending.Offer();
    // The first is resumed before the second is asked about; the second is kept.
    EXPECT_EQ(events, (QStringList{"ask 0099000001", "resume 000041.b04", "ask 0099000002"}));
    EXPECT_EQ(Files(DataFolder()), (QStringList{"000041.b04", "000042.b02"}));
}

TEST_F(OrderCommands, ABatchIsDeletedOnlyWhenTheDeletionIsConfirmed) {
    testsupport::TTraceLines trace;
    const QString file = Batch(QStringLiteral("000000.b01"), QStringLiteral("0099000003"), 2);
    TPendingBatches pending;
    pending.Ask = [](const QString&) { return int(mrCancel); };
    bool confirm = false;
    pending.ConfirmDelete = [&](const QString&) { return confirm; };
    pending.Offer();
    EXPECT_EQ(Files(DataFolder()), QStringList{"000000.b01"});
    EXPECT_EQ(Files(PictureFolder()).size(), 2);
    confirm = true;
    // One picture was removed by hand: only the batch's line is logged.
    QFile::remove(QDir(PictureFolder()).filePath(QStringLiteral("0000000000001.jpg")));
    trace.Take();
    pending.Offer();
    EXPECT_EQ(Files(DataFolder()), QStringList());
    EXPECT_EQ(Files(PictureFolder()), QStringList());
    EXPECT_TRUE(trace.Take().contains(QStringLiteral("Batch deleted: ") + file));
}

TEST_F(OrderCommands, APictureNameFromABatchIsAPlainFileNameOrNothingIsDeleted) {
    const struct {
        QString ImageID;
        QString Name;
    } names[] = {
        {QStringLiteral("0000000000001.jpg"), QStringLiteral("0000000000001.jpg")},
        {QDir(PictureFolder()).filePath(QStringLiteral("0000000000001.jpg")), QStringLiteral("0000000000001.jpg")},
        {QStringLiteral("../../victim.txt"), QString()},
        {QStringLiteral("sub/victim.txt"), QString()},
        {QStringLiteral(".."), QString()},
        {QStringLiteral("a\\b.jpg"), QString()},
        {Dir.filePath(QStringLiteral("victim.txt")), QString()},
        {QDir(PictureFolder()).filePath(QStringLiteral("../victim.txt")), QString()},
        {QString(), QString()},
    };
    for (const auto& c : names) {
        EXPECT_EQ(TPendingBatches::PictureName(c.ImageID), c.Name) << c.ImageID.toStdString();
    }

    // A batch naming files outside the picture folder: they stay, the rest goes.
    testsupport::TTraceLines trace;
    QFile victim(Dir.filePath(QStringLiteral("victim.txt")));
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.close();
    MakeBatch(1);
    const QString file = QDir(DataFolder()).filePath(QStringLiteral("000000.b00"));
    TZuvoBatch batch;
    batch.LoadFromFile(file);
    TZuvoRoll* roll = batch.Rolls().First();
    roll->Frames().Add(std::make_unique<TZuvoFrame>())->SetImageID(QStringLiteral("../../victim.txt"));
    roll->Frames().Add(std::make_unique<TZuvoFrame>())->SetImageID(Dir.filePath(QStringLiteral("victim.txt")));
    batch.SaveToFile(file);
    trace.Take();
    TPendingBatches::Delete(file);
    EXPECT_TRUE(QFileInfo::exists(Dir.filePath(QStringLiteral("victim.txt"))));
    EXPECT_EQ(Files(PictureFolder()), QStringList());
    EXPECT_EQ(Files(DataFolder()), QStringList());
    const QStringList lines = trace.Take();
    EXPECT_TRUE(lines.contains(QStringLiteral("Invalid image name: ../../victim.txt")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Batch deleted: ") + file));
}

// A batch file that cannot be read is named to the customer, kept aside with its pictures or deleted with
// them, and the offer goes on with the other batches.
TEST_F(OrderCommands, ABatchThatCannotBeReadIsKeptAsideOrDeleted) {
    const QByteArray contents[] = {
        QByteArray(), QByteArray("esto no es un pedido"),
        QByteArray::fromHex("0080040200821000000020800000"),  // a batch section longer than the file
    };
    const QString damaged = QDir(DataFolder()).filePath(QStringLiteral("004711.b05"));
    const QString picture = QStringLiteral("0047110010001.jpg");
    int keptBefore = 0;
    for (const bool remove : {false, true}) {
        for (const QByteArray& bytes : contents) {
            SCOPED_TRACE(bytes.toHex().toStdString() + (remove ? " deleted" : " kept aside"));
            Batch(QStringLiteral("000041.b04"), QStringLiteral("0099000001"));
            QFile file(damaged);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            file.close();
            QFile own(QDir(PictureFolder()).filePath(picture));
            ASSERT_TRUE(own.open(QIODevice::WriteOnly));
            own.write("picture of 4711");
            own.close();

            TPendingBatches pending;
            QStringList events;
            pending.Ask = [&](const QString& AEnvelope) {
                events << QStringLiteral("ask ") + AEnvelope;
                return int(mrNo);
            };
            pending.DeleteUnreadable = [&](const QString& AName) {
                events << QStringLiteral("unreadable ") + AName;
                return remove;
            };
            pending.Offer();
            EXPECT_EQ(events, (QStringList{"ask 0099000001", "unreadable 004711.b05"}));
            EXPECT_EQ(Files(DataFolder()), QStringList{"000041.b04"});
            EXPECT_EQ(Files(PictureFolder()), QStringList{"0000000000001.jpg"})
                << "the other batch's picture stays";
            const QDir aside(TPendingBatches::AsideFolder());
            if (remove) {
                EXPECT_EQ(Files(aside.path()).size(), 2 * keptBefore) << "nothing more kept aside";
            } else {
                // Never over a batch kept aside before: the later one takes the next free name.
                const QString suffix =
                    keptBefore == 0 ? QString() : QStringLiteral(".%1").arg(keptBefore + 1);
                EXPECT_EQ(ReadFile(aside.filePath(QStringLiteral("004711.b05") + suffix)), bytes);
                EXPECT_EQ(ReadFile(aside.filePath(picture + suffix)), QByteArray("picture of 4711"));
                ++keptBefore;
            }

            events.clear();
            pending.Offer();
            EXPECT_EQ(events, QStringList{"ask 0099000001"}) << "asked about once";
            TPendingBatches::Delete(QDir(DataFolder()).filePath(QStringLiteral("000041.b04")));
        }
    }
}

// A damaged file that bears the number of a good batch owns none of the pictures named after that number:
// kept aside or deleted, it goes alone, and the good batches keep every picture they name.
TEST_F(OrderCommands, ADamagedBatchTakesNoPictureOfAGoodBatchOfItsNumber) {
    // A good batch "NNNNNN.bSS" of the given number whose frames name their pictures by full path.
    const auto good = [this](const QString& AName, int ANumber, int AFrames, const QString& AEnvelope) {
        const QString file = Batch(AName, AEnvelope, AFrames);
        TZuvoBatch batch;
        batch.LoadFromFile(file);
        batch.Description().SetValue(11, ANumber);
        int f = 0;
        for (TZuvoFrame* frame : batch.Rolls().First()->Frames()) {
            const QString name = QString::asprintf("%06d001%04d.jpg", ANumber, ++f);
            const QString path = QDir(PictureFolder()).filePath(name);
            EXPECT_TRUE(QFile::rename(frame->ImageID(), path));
            frame->SetImageID(path);
        }
        batch.SaveToFile(file);
    };
    for (const bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "deleted" : "kept aside");
        good(QStringLiteral("100000.b02"), 100000, 4, QStringLiteral("0099000001"));
        good(QStringLiteral("100001.b03"), 100001, 1, QStringLiteral("0099000002"));
        const QStringList pictures = Files(PictureFolder());
        ASSERT_EQ(pictures.size(), 5);
        QFile damaged(QDir(DataFolder()).filePath(QStringLiteral("100000.b01")));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("esto no es un pedido");
        damaged.close();

        TPendingBatches pending;
        pending.Ask = [](const QString&) { return int(mrNo); };
        pending.DeleteUnreadable = [remove](const QString&) { return remove; };
        pending.Offer();
        EXPECT_EQ(Files(DataFolder()), (QStringList{"100000.b02", "100001.b03"}));
        EXPECT_EQ(Files(PictureFolder()), pictures);
        EXPECT_EQ(Files(TPendingBatches::AsideFolder()),
                  remove ? QStringList() : QStringList{QStringLiteral("100000.b01")});
        QDir(TPendingBatches::AsideFolder()).removeRecursively();
        for (const QString& file : PendingZuvoBatches()) {
            TPendingBatches::Delete(file);
        }
        ASSERT_EQ(Files(PictureFolder()), QStringList());
    }
}

// An order that reached the lab whole while the program ended before its completion page showed (killed
// there): nothing is pending, and the next start tells the customer that the lab has it, with its number,
// once. What the cut left of the batch goes then, unasked.
TEST_F(OrderCommands, AnOrderTheLabReceivedIsToldAtTheNextStart) {
    TLabPeer lab(QStringLiteral("{}"), {QStringLiteral("--first-batch-number"), QStringLiteral("10099")});
    UsePeer(lab);
    MakeBatch(2, QStringLiteral("0000010099"));
    {
        TZuvoSender sender(QDir(DataFolder()).filePath(QStringLiteral("000000.b00")));
        Configure(sender.BMS());
        ASSERT_EQ(RunToEnd(sender), QString());
    }
    ASSERT_EQ(lab.Commands().count(QStringLiteral("BD")), 2) << "the lab has the order";
    // The same cut one step earlier: the record written, the batch not yet removed.
    MakeBatch(1, QStringLiteral("0000020099"));
    TZuvoBatch rest;
    rest.LoadFromFile(QDir(DataFolder()).filePath(QStringLiteral("000000.b00")));
    rest.Description().SetValue(11, 10100);
    rest.SaveToFile(QDir(DataFolder()).filePath(QStringLiteral("010100.b07")));
    QFile::remove(QDir(DataFolder()).filePath(QStringLiteral("000000.b00")));
    RecordZuvoOrderSent(10100, QStringLiteral("0000020099"));

    TPendingBatches pending;
    QStringList events;
    pending.TellReceived = [&](const QString& AEnvelope) {
        events << QStringLiteral("received ") + AEnvelope;
    };
    pending.Ask = [&](const QString& AEnvelope) {
        events << QStringLiteral("ask ") + AEnvelope;
        return int(mrNo);
    };
    pending.ReportReceived();
    pending.Offer();
    EXPECT_EQ(events, (QStringList{"received 0000010099", "received 0000020099"}));
    EXPECT_EQ(Files(DataFolder()), QStringList());
    EXPECT_EQ(Files(PictureFolder()), QStringList());
    events.clear();
    pending.ReportReceived();
    EXPECT_TRUE(events.isEmpty()) << "told once";

    // The box says it in the customer's words.
    MakeBatch(1, QStringLiteral("0000030099"));
    RecordZuvoOrderSent(10101, QStringLiteral("0000030099"));
    QFile::remove(QDir(DataFolder()).filePath(QStringLiteral("000000.b00")));
    QStringList shown;
    TScriptedDialogs dialogs([&](QDialog& ADialog) {
        if (auto* box = dynamic_cast<TTaskDialogEx*>(&ADialog)) {
            shown << box->Label1()->text();
        }
        return int(mrOk);
    });
    TPendingBatches().ReportReceived();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(
        shown[0].contains(QStringLiteral("Su pedido 0000030099 se envió completo y el laboratorio lo ha "
                                         "recibido")))
        << shown[0].toStdString();
}

// The order goes on after a damaged batch: the customer is told its name, closing the question keeps it
// aside, and the checkout opens.
TEST_F(OrderCommands, ADamagedBatchDoesNotStopTheOrder) {
    OpenWindow(0);
    QFile file(QDir(DataFolder()).filePath(QStringLiteral("004711.b05")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QStringList shown;
    TScriptedDialogs dialogs([&](QDialog& ADialog) {
        shown << ADialog.objectName();
        if (auto* question = dynamic_cast<TTaskDialogEx*>(&ADialog)) {
            EXPECT_TRUE(
                question->Label1()->text().contains(QStringLiteral("\"004711.b05\" no se puede leer")))
                << question->Label1()->text().toStdString();
            QStringList buttons;
            for (QPushButton* button : question->Buttons()) {
                buttons << button->text();
            }
            EXPECT_EQ(buttons, (QStringList{"Eliminar", "Apartar"}));
        }
        return int(mrCancel);
    });
    Window->OrderProject();
    EXPECT_EQ(shown, (QStringList{"TaskDialogEx", "OrderView"}));
    EXPECT_EQ(Files(DataFolder()), QStringList());
    EXPECT_EQ(Files(TPendingBatches::AsideFolder()), QStringList{"004711.b05"});
}

TEST_F(OrderCommands, TheCheckStopsAnOrderAndLeadsToTheProblem) {
    OpenWindow(7);
    Window->Model().SetSheet(Window->Model().Sheets()->Get(0));
    Batch(QStringLiteral("000043.b03"), QStringLiteral("0099000004"));
    QStringList shown;
    TScriptedDialogs dialogs([&](QDialog& ADialog) {
        shown << ADialog.objectName();
        if (auto* check = dynamic_cast<TSummaryDlg*>(&ADialog)) {
            check->MemoClick(0);
            return check->result();
        }
        return int(mrNo);
    });
    Window->OrderProject();
    // The batch is asked about first; the fatal problem stops the order at its sheet.
    EXPECT_EQ(shown, (QStringList{"QueryResumeSendDlg", "SummaryDlg"}));
    EXPECT_EQ(Window->Model().SheetIndex(), 1);

    shown.clear();
    Window->Model().SetSheet(Window->Model().Sheets()->Get(0));
    Window->ExportProject();
    EXPECT_EQ(shown, QStringList{"SummaryDlg"});
    EXPECT_EQ(Window->Model().SheetIndex(), 0) << "the export stays where it was";
}

// A photo box still empty when the customer orders (the cover's, left empty on the wizard's cover page) is
// shown to him by the check before anything is sent: back to the project, nothing goes out; told, he may go on
// to the checkout. The export for a shop is checked alike.
TEST_F(OrderCommands, AnEmptyPhotoBoxIsShownBeforeAnythingIsSent) {
    OpenWindow(0, false, true);
    QStringList shown;
    QStringList counted;
    bool goOn = false;
    TScriptedDialogs dialogs([&](QDialog& ADialog) {
        shown << ADialog.objectName();
        if (auto* check = dynamic_cast<TSummaryDlg*>(&ADialog)) {
            counted << check->CountLabel(1)->text();
            (goOn ? check->OkBtn() : check->CancelBtn())->click();
            return check->result();
        }
        return int(mrCancel);
    });
    Window->OrderProject();
    EXPECT_EQ(shown, QStringList{"SummaryDlg"}) << "the checkout is not opened";
    EXPECT_EQ(counted, QStringList{"1"});
    EXPECT_EQ(Files(DataFolder()), QStringList());
    Window->ExportProject();
    EXPECT_EQ(shown, (QStringList{"SummaryDlg", "SummaryDlg"}));

    goOn = true;
    shown.clear();
    Window->OrderProject();
    Window->ExportProject();
    EXPECT_EQ(shown, (QStringList{"SummaryDlg", "OrderView", "SummaryDlg", "OrderXMLView"}));
}

TEST_F(OrderCommands, ACleanProjectGoesStraightToTheCheckout) {
    OpenWindow(3);  // a photo of low resolution is only counted
    QStringList shown;
    TScriptedDialogs dialogs([&](QDialog& ADialog) {
        shown << ADialog.objectName();
        if (auto* view = dynamic_cast<TCustomOrderView*>(&ADialog)) {
            EXPECT_EQ(view->Project(), Window->Model().Project());
        }
        return int(mrCancel);
    });
    Window->OrderProject();
    Window->ExportProject();
    EXPECT_EQ(shown, (QStringList{"OrderView", "OrderXMLView"}));
    EXPECT_EQ(OrderXMLView, nullptr);
}

// "Cambiar de tienda" takes the new shop only on OK: its ordering commands, and its logo in the album's logo
// layer as one undo step.
TEST_F(OrderCommands, ChangingTheShopTakesTheNewShopOnlyOnOk) {
    const int savedFlags = ServiceFlags;
    const QString logoFile = QDir(UserDataFolder).filePath(QStringLiteral("DealerLogoHiRes.png"));
    ShopDialog = [](QWidget* AOwner) {
        auto dialog = std::make_unique<QDialog>(AOwner);
        dialog->setObjectName(QStringLiteral("RequestDealerDataDlg"));
        return dialog;
    };
    for (const int answer : {int(mrCancel), int(mrOk)}) {
        SCOPED_TRACE(answer);
        const bool ok = answer == mrOk;
        ServiceFlags = sfChooseShop | sfOrderAlbum;
        OpenWindow(0, true);
        // The skin never shows the item; shown, it follows the shop flag.
        QAction* change = Window->FindAction(QStringLiteral("RequestDealerDataMnu"));
        EXPECT_FALSE(change->isVisible());
        change->setVisible(true);
        Window->UpdateFlagControls();
        ASSERT_TRUE(change->isEnabled());
        ASSERT_TRUE(Window->FindAction(QStringLiteral("OrderAlbumMnu"))->isEnabled());
        QStringList shown;
        TScriptedDialogs dialogs([&](QDialog& ADialog) {
            shown << ADialog.objectName();
            EXPECT_EQ(ADialog.parent(), Window.get());
            // What the chain's answer sets in the settings: a shop without online orders, with its logo.
            ServiceFlags = sfChooseShop;
            QImage logo(40, 20, QImage::Format_RGB32);
            logo.fill(Qt::red);
            EXPECT_TRUE(logo.save(logoFile));
            return answer;
        });
        change->trigger();
        EXPECT_EQ(shown, QStringList{"RequestDealerDataDlg"});
        EXPECT_EQ(Window->FindAction(QStringLiteral("OrderAlbumMnu"))->isEnabled(), !ok);
        auto* box = dynamic_cast<TImageBox*>(Window->Model().Sheets()->Get(0)->Layers()->Get(0));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->Empty(), !ok);
        if (ok) {
            const QImage shown = box->Bitmap()->ToQImage();
            EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red));
        }
        EXPECT_EQ(Window->Model().CanUndo(), ok);
        Window.reset();
        QFile::remove(logoFile);
    }
    ShopDialog = nullptr;
    ServiceFlags = savedFlags;
}

TEST_F(OrderCommands, AfterAChangedAlbumTheWindowShowsTheFirstSheetOrTheCurrentOne) {
    TCustomAlbumStorage store(Dir.filePath(QStringLiteral("s.Qrv")));
    TAlbum* album = store.Album();
    EXPECT_EQ(SheetAfterCheckout(*album, nullptr), nullptr);
    TSheet* first = TAlbumObject::Create<TSheet>(&store);
    TSheet* second = TAlbumObject::Create<TSheet>(&store);
    album->Sheets()->Add(first);
    album->Sheets()->Add(second);
    TSheet* gone = TAlbumObject::Create<TSheet>(&store);
    EXPECT_EQ(SheetAfterCheckout(*album, second), second);
    EXPECT_EQ(SheetAfterCheckout(*album, nullptr), first);
    EXPECT_EQ(SheetAfterCheckout(*album, gone), first);
}

}  // namespace
}  // namespace brv
