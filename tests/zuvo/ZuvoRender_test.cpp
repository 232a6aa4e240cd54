// The order renderer on its own: a stop or a failure leaves no batch and none of its pictures, an unsent
// order waiting with provisional pictures is never written over, what a dead render left is cleared, the
// server's refusal of its time ends the run, and the barcode placeholders show the order's values in the
// pictures while the project stays as it was.
// test-main: gui
// labels: orderrender
#include "zuvo/ZuvoRender.h"
#include "OrderFixtures.h"
#include "common/ZbarDecode.h"
#include "platform/imagepack/IEIO.h"
#include "zuvo/OrderBuilder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace brv;

namespace {

class ZuvoRenderTest : public TOrderTest {
protected:
    // A print order of ASheets sheets of 400 x 300 with a coloured area each.
    void MakePrintOrder(int ASheets) {
        TAlbum& album = NewAlbum(kPrints);
        for (int i = 0; i < ASheets; ++i) {
            AddArea(AddSheet(400, 300), TRect(0, 0, 400, 300), 0xFF336699);
        }
        Order = std::make_unique<TOrder>();
        BuildOrder(*Order, album, Find<TProduct>(kPrints));
        Order->SetEnvelopeNumber(QStringLiteral("123"));
    }

    QString Render(const std::function<void(TZuvoRender&)>& ASetUp = nullptr) {
        TZuvoRender render;
        Configure(render.BMS());
        render.SetOrder(Order.get());
        render.SetAlbum(Store->Album());
        if (ASetUp) {
            ASetUp(render);
        }
        return RunToEnd(render);
    }

    void Write(const QString& AFileName, const QByteArray& ABytes) {
        QFile file(AFileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ABytes);
    }

    std::unique_ptr<TOrder> Order;
};

TEST_F(ZuvoRenderTest, AStopDuringTheFirstWorkLeavesNoBatchAndNoPictures) {
    TLabPeer peer;
    UsePeer(peer);
    MakePrintOrder(4);
    const QString failure = Render([](TZuvoRender& ARender) {
        ARender.OnProgress = [&ARender](int AValue) {
            if (AValue > 0) {
                ARender.Terminate();  // after the first sheet
            }
        };
    });
    EXPECT_EQ(failure, QString()) << "a stop is not a failure";
    EXPECT_EQ(Files(DataFolder()), QStringList());
    EXPECT_EQ(Files(PictureFolder()), QStringList());
}

TEST_F(ZuvoRenderTest, AnUnsentOrderWithProvisionalPicturesIsNeverWrittenOver) {
    TLabPeer peer;
    UsePeer(peer);
    MakePrintOrder(2);
    const QString picture = QDir(PictureFolder()).filePath(QStringLiteral("0000000000001.jpg"));
    for (const char* step : {"000000.b00", "000000.b01", "004711.b02"}) {
        const QString batch = QDir(DataFolder()).filePath(QLatin1String(step));
        Write(batch, "earlier batch");
        Write(picture, "earlier picture");
        const QString failure = Render();
        EXPECT_TRUE(failure.contains(QLatin1String(step))) << failure.toStdString();
        EXPECT_EQ(ReadFile(batch), QByteArray("earlier batch")) << step;
        EXPECT_EQ(ReadFile(picture), QByteArray("earlier picture")) << step;
        QFile::remove(batch);
    }
    EXPECT_EQ(peer.Commands(), QString()) << "refused before asking the server anything";

    // A batch renamed past its pictures' provisional names does not stand in the way.
    Write(QDir(DataFolder()).filePath(QStringLiteral("004711.b04")), "numbered batch");
    EXPECT_EQ(Render(), QString());
    EXPECT_EQ(Files(DataFolder()), (QStringList{QStringLiteral("000000.b00"), QStringLiteral("004711.b04")}));
}

TEST_F(ZuvoRenderTest, WhatADeadRenderLeftIsClearedAndASecondRenderReplacesNothingElse) {
    TLabPeer peer;
    UsePeer(peer);
    MakePrintOrder(2);
    Write(QDir(PictureFolder()).filePath(QStringLiteral("0000000000007.jpg")), "stray");
    Write(QDir(DataFolder()).filePath(QStringLiteral("000000.$$$")), "unfinished save");
    Write(QDir(PictureFolder()).filePath(QStringLiteral("0047110010001.jpg")), "a numbered order's picture");
    EXPECT_EQ(Render(), QString());
    EXPECT_EQ(Files(DataFolder()), QStringList{QStringLiteral("000000.b00")});
    EXPECT_EQ(Files(PictureFolder()),
              (QStringList{QStringLiteral("0000000000001.jpg"), QStringLiteral("0000000000002.jpg"),
                           QStringLiteral("0047110010001.jpg")}));
}

// What a render killed in the middle left behind (pictures at print size under provisional names, an
// unfinished batch save) goes at the next start, not only at the next render, which may never come; it
// stays while a batch that names those pictures waits, or while a render is under way.
TEST_F(ZuvoRenderTest, WhatAKilledRenderLeftGoesAtTheNextStart) {
    const QString numbered = QStringLiteral("0047110010001.jpg");
    const auto leave = [&] {
        for (const char* name : {"0000000000001.jpg", "0000000000002.png"}) {
            Write(QDir(PictureFolder()).filePath(QLatin1String(name)), "left by a killed render");
        }
        Write(QDir(PictureFolder()).filePath(numbered), "a numbered order's picture");
        Write(QDir(DataFolder()).filePath(QStringLiteral("000000.$$$")), "unfinished save");
    };
    leave();
    RemoveZuvoRenderLeftovers();
    EXPECT_EQ(Files(PictureFolder()), QStringList{numbered});
    EXPECT_EQ(Files(DataFolder()), QStringList());

    const QString waiting = QDir(DataFolder()).filePath(QStringLiteral("000000.b01"));
    leave();
    Write(waiting, "a batch still naming them");
    RemoveZuvoRenderLeftovers();
    EXPECT_EQ(Files(PictureFolder()).size(), 3) << "a waiting batch keeps them";
    QFile::remove(waiting);

    // Another run of the program renders: it holds the lock.
    const QByteArray lockPath =
        QFile::encodeName(QDir(UserDataFolder).filePath(QStringLiteral("tmp/render.lock")));
    const int running = ::open(lockPath.constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(running, 0);
    ASSERT_EQ(::flock(running, LOCK_EX | LOCK_NB), 0);
    RemoveZuvoRenderLeftovers();
    EXPECT_EQ(Files(PictureFolder()).size(), 3) << "a render under way keeps them";
    // The lock file a killed render leaves (whatever it holds) stands in the way of nothing.
    ::close(running);
    RemoveZuvoRenderLeftovers();
    EXPECT_EQ(Files(PictureFolder()), QStringList{numbered});
}

TEST_F(ZuvoRenderTest, AFailureLeavesNoBatchAndNoPictures) {
    struct TCase {
        const char* Name;
        const char* Plan;
        const char* Barcode;
        const char* Message;
    };
    const TCase cases[] = {
        {"a barcode of another name", "{}", "%OTRO%", "%OTRO% is not a valid BarcodeLayer name"},
        {"the server's time refused",
         R"({"faults": [{"command": "RT", "nth": 3, "action": "refuse", "text": "reloj parado"}]})",
         "%ENVELOPENUMBER%", "reloj parado"},
    };
    for (const TCase& c : cases) {
        TLabPeer peer(QString::fromLatin1(c.Plan));
        UsePeer(peer);
        MakePrintOrder(3);
        AddBarcode(*Store->Album()->Sheets()->Get(1), QString::fromLatin1(c.Barcode),
                   TRect(10, 10, 300, 100));
        EXPECT_EQ(Render(), QString::fromLatin1(c.Message)) << c.Name;
        EXPECT_EQ(Files(DataFolder()), QStringList()) << c.Name;
        EXPECT_EQ(Files(PictureFolder()), QStringList()) << c.Name;
    }
}

// The barcode placeholders show the order's values in the picture, and only there: the project keeps its
// own values, an order changes nothing in it, and its file is not written.
TEST_F(ZuvoRenderTest, BarcodePlaceholdersShowTheOrdersValuesAndTheProjectStaysAsItWas) {
    TLabPeer peer;
    UsePeer(peer);
    TAlbum& album = NewAlbum(kBook);
    TSheet& sheet = AddSheet(1800, 900);
    TBarCodeBox& envelope = AddBarcode(sheet, QStringLiteral("%envelopenumber%"), TRect(0, 0, 900, 300));
    TBarCodeBox& plain = AddBarcode(sheet, QStringLiteral("%EnvelopeNumber%"), TRect(0, 450, 900, 750));
    plain.Barcode = ieaBarcode128B;
    TBarCodeBox& code = AddBarcode(sheet, QStringLiteral("%LOCALPRODUCTCODE%"), TRect(900, 0, 1800, 300));
    code.Barcode = ieaBarcode128B;
    envelope.SetInvalidContent(true);
    Store->Save();
    const QByteArray file = ReadFile(Store->FileName());
    Order = std::make_unique<TOrder>();
    BuildOrder(*Order, album, Find<TProduct>(kBook));
    Order->SetEnvelopeNumber(QStringLiteral("123"));
    Order->Works()[0]->SetLocalProductCode(QStringLiteral("FL-20"));
    EXPECT_EQ(Render(), QString());

    TIEBitmap picture;
    TImageEnIO reader(&picture);
    TBytesStream stream(ReadFile(QDir(PictureFolder()).filePath(QStringLiteral("0000000000001.jpg"))));
    ASSERT_TRUE(reader.LoadFromStream(stream));
    std::multiset<std::string> found;
    for (const testzbar::TDecoded& symbol : testzbar::Decode(picture)) {
        found.insert(symbol.Data);
    }
    // Codabar gets its start and stop characters; a box marked invalid is drawn with the order's value.
    EXPECT_EQ(found, (std::multiset<std::string>{"B123C", "123", "FL-20"}));

    EXPECT_FALSE(Store->Modified()) << "the order changed the project";
    for (TBarCodeBox* box : {&envelope, &plain, &code}) {
        EXPECT_EQ(box->Value(), QStringLiteral("B1234567890C"));
    }
    EXPECT_TRUE(envelope.InvalidContent());
    Store->Save(true);
    EXPECT_EQ(ReadFile(Store->FileName()), file) << "the project file was written";
}

}  // namespace
