// The batch sender against the lab peer: a fresh batch's exchange and what is left afterwards, the
// resumption at a later step, refusals (a pause that doubles, then the same step again; a refused batch
// number ends the run), a stop during the pause, and the picture names and steps a batch file may not hold.
// labels: batchsender
#include "zuvo/ZuvoSender.h"
#include "SenderFixtures.h"
#include "zuvo/ZuvoRender.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace brv;

namespace {

// Runs whole transfers against a lab peer and then compares the peer's log of commands with the
// files left in the data and picture folders. The transfer tests share one order: the peer is put
// in use, a batch is made or altered on disk, a sender is configured for that file, and RunToEnd
// gives back an empty string or the failure's text. A batch's step is the number in its extension,
// so a test enters a transfer midway by renaming or saving the file, as with 123456.b04. The
// helpers below pull descriptions and picture names out of the log in the order they arrived,
// which lets the tests check sequence as well as content.
class ZuvoSenderTest : public TSenderTest {
protected:
    static QString Batch(const char* AName) { return QDir(DataFolder()).filePath(QLatin1String(AName)); }

    // The BD messages' batches and the PD messages' names, as the peer received them.
    static QJsonArray Batches(const TLabPeer& APeer) {
        QJsonArray result;
        for (const QJsonValue& entry : APeer.Entries()) {
            if (entry[QLatin1String("command")] == QLatin1String("BD")) {
                result.append(entry[QLatin1String("batch")]);
            }
        }
        return result;
    }
    static QStringList PictureNames(const TLabPeer& APeer) {
        QStringList result;
        for (const QJsonValue& entry : APeer.Entries()) {
            if (entry[QLatin1String("command")] == QLatin1String("PD")) {
                result << entry[QLatin1String("keys")][QLatin1String("id")].toString();
            }
        }
        return result;
    }
    // Reads the first roll only. A description without rolls or frames gives an empty list, so the
    // caller's comparison fails instead of the helper.
    static QStringList FrameIDs(const QJsonValue& ABatch) {
        QStringList result;
        for (const QJsonValue& frame : ABatch[QLatin1String("rolls")][0][QLatin1String("frames")].toArray()) {
            result << frame[QLatin1String("description")][QLatin1String("48")].toString();
        }
        return result;
    }
};

TEST_F(ZuvoSenderTest, AFreshBatchIsNumberedSentAndRemoved) {
    // With 4711 as the lab's first number the expected names are fixed: 004711, then 001, then
    // 0001 for the first frame, gives 0047110010001.jpg.
    TLabPeer peer(QStringLiteral("{}"), {QStringLiteral("--first-batch-number"), QStringLiteral("4711")});
    UsePeer(peer);
    const auto pictures = MakeBatch(2);
    TZuvoSender sender(Batch("000000.b00"));
    Configure(sender.BMS());
    QStringList frames;
    // The values are taken inside the callback because they describe the transfer at that moment.
    // The name already holds the batch number, so the pictures have been renamed before the first
    // one is reported.
    sender.OnFrame = [&](TZuvoFrame* AFrame) {
        frames << QStringLiteral("%1/%2 %3 %4")
                      .arg(sender.FrameNumber())
                      .arg(sender.NumberOfFrames())
                      .arg(QFileInfo(AFrame->ImageID()).fileName())
                      .arg(sender.TotalBytes());
    };
    EXPECT_EQ(RunToEnd(sender), QString());
    EXPECT_EQ(peer.Commands(), QStringLiteral("ER RT RI BD PD PD RT BD"));
    // Frame numbers count from 1, and 4096 is the total for both pictures together, the same at
    // each frame.
    EXPECT_EQ(frames, (QStringList{QStringLiteral("1/2 0047110010001.jpg 4096"),
                                   QStringLiteral("2/2 0047110010002.jpg 4096")}));
    EXPECT_EQ(sender.TotalBytesSend(), 4096);
    EXPECT_EQ(sender.EnvelopeNumber(), QStringLiteral("0099123456"));
    EXPECT_EQ(Files(DataFolder()), QStringList());
    EXPECT_EQ(Files(PictureFolder()), QStringList());
    // What stays is the record that the lab has the order, until the customer has been told.
    const std::vector<TSentZuvoOrder> sent = SentZuvoOrders();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].BatchNumber, 4711);
    EXPECT_EQ(sent[0].EnvelopeNumber, QStringLiteral("0099123456"));
    // The record is what ties this sender to its entry in the list, and it is also the handle for
    // forgetting that entry.
    EXPECT_EQ(sent[0].Record, sender.SentRecord());
    ForgetSentZuvoOrder(sent[0].Record);
    EXPECT_TRUE(SentZuvoOrders().empty());
    EXPECT_EQ(PictureNames(peer),
              (QStringList{QStringLiteral("0047110010001.jpg"), QStringLiteral("0047110010002.jpg")}));

    const QJsonArray batches = Batches(peer);
    // The description goes out twice: once after the pictures are renamed and before they are
    // sent, and once more when all of them have arrived.
    ASSERT_EQ(batches.size(), 2);
    // Both descriptions name the pictures by their file names alone: no folder of this machine goes out.
    for (const QJsonValue& batch : batches) {
        EXPECT_EQ(FrameIDs(batch),
                  (QStringList{QStringLiteral("0047110010001.jpg"), QStringLiteral("0047110010002.jpg")}));
        // The whole text is searched, not just the frame names, so a path in any other field of
        // the description would be caught as well.
        const QByteArray text = QJsonDocument(batch.toObject()).toJson(QJsonDocument::Compact);
        EXPECT_FALSE(text.contains(QFileInfo(UserDataFolder).fileName().toUtf8())) << text.toStdString();
    }
    QStringList events;
    for (const QJsonValue& event : batches[1][QLatin1String("events")].toArray()) {
        events << QStringLiteral("%1 %2")
                      .arg(event[QLatin1String("250")].toString())
                      .arg(event[QLatin1String("217")].toInt());
    }
    // The final description carries the events of the whole transfer, not just those added since
    // the first one, numbered 1 to 4 without a gap.
    EXPECT_EQ(events, (QStringList{QStringLiteral("PHARE01 1"), QStringLiteral("PHARE02 2"),
                                   QStringLiteral("PHASE01 3"), QStringLiteral("PHASE02 4")}));
    EXPECT_EQ(batches[0][QLatin1String("description")][QLatin1String("11")].toInt(), 4711);
}

// A step's rename never replaces another file: a file that already bears the next name stays as it was, and
// the transfer stops with the batch at the step it reached, its number kept.
TEST_F(ZuvoSenderTest, AStepsRenameNeverReplacesAnotherFile) {
    TLabPeer peer(QStringLiteral("{}"), {QStringLiteral("--first-batch-number"), QStringLiteral("4711")});
    UsePeer(peer);
    MakeBatch(1);
    QFile other(Batch("004711.b02"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("otro archivo");
    // Closing writes the bytes out, so the file has its full content before the sender meets it.
    other.close();
    TZuvoSender sender(Batch("000000.b00"));
    Configure(sender.BMS());
    // Just the fact of a failure is checked here, not its wording; what matters is the state of
    // the files below.
    EXPECT_NE(RunToEnd(sender), QString());
    EXPECT_EQ(ReadFile(Batch("004711.b02")), QByteArray("otro archivo"));
    EXPECT_EQ(Files(DataFolder()), (QStringList{"000000.b01", "004711.b02"}));
    TZuvoBatch batch;
    // The batch is read back from disk because the number must have been saved before the rename
    // was tried. Otherwise the next start would find step 1 without the number the lab had already
    // given.
    batch.LoadFromFile(Batch("000000.b01"));
    EXPECT_EQ(batch.BatchNumber(), 4711);
    // The picture keeps its provisional name, since pictures are renamed only once the batch has
    // reached step 2.
    EXPECT_EQ(Files(PictureFolder()), QStringList{"0000000000001.jpg"});
}

TEST_F(ZuvoSenderTest, ATransferResumesAtTheStepItsFileNames) {
    TLabPeer peer;
    UsePeer(peer);
    // Three pictures, the first sent: the frame names it by its bare name and the picture is gone.
    const auto pictures = MakeBatch(3);
    TZuvoBatch batch;
    batch.LoadFromFile(Batch("000000.b00"));
    batch.Description().SetValue(11, 123456);
    for (int f = 0; f < 3; ++f) {
        TZuvoFrame* frame = batch.Rolls()[0]->Frames()[f];
        const QString name = QStringLiteral("123456001000%1.jpg").arg(f + 1);
        QFile::rename(frame->ImageID(), QDir(PictureFolder()).filePath(name));
        // The form of the name tells sent from unsent: a bare name marks a picture the lab already
        // has, a full path one still to send. Frame 1 gets 1234560010001.jpg alone, frames 2 and 3
        // keep their folder.
        frame->SetImageID(f == 0 ? name : QDir(PictureFolder()).filePath(name));
    }
    QFile::remove(QDir(PictureFolder()).filePath(QStringLiteral("1234560010001.jpg")));
    QFile::remove(Batch("000000.b00"));
    batch.SaveToFile(Batch("123456.b04"));

    TZuvoSender sender(Batch("123456.b04"));
    Configure(sender.BMS());
    // Starts at -1 so that a run in which no frame is reported cannot pass for a total of zero
    // bytes.
    int64_t total = -1;
    sender.OnFrame = [&](TZuvoFrame*) { total = sender.TotalBytes(); };
    EXPECT_EQ(RunToEnd(sender), QString());
    // Step 4 lies past the number and the first description, so neither RI nor the first BD is
    // repeated; ER still opens the exchange.
    EXPECT_EQ(peer.Commands(), QStringLiteral("ER PD PD RT BD"));
    EXPECT_EQ(total, 2 * 3072) << "only the pictures still to send count";
    EXPECT_EQ(PictureNames(peer),
              (QStringList{QStringLiteral("1234560010002.jpg"), QStringLiteral("1234560010003.jpg")}));
    EXPECT_EQ(Files(DataFolder()), QStringList());

    // A batch at step 5 begins with the PHASE02 event.
    TLabPeer second;
    UsePeer(second);
    MakeBatch(1);
    // The batch's content is left as made. The new name alone puts it at step 5, so no picture is
    // sent.
    QFile::rename(Batch("000000.b00"), Batch("123456.b05"));
    TZuvoSender late(Batch("123456.b05"));
    Configure(late.BMS());
    EXPECT_EQ(RunToEnd(late), QString());
    EXPECT_EQ(second.Commands(), QStringLiteral("ER RT BD"));
    EXPECT_EQ(Batches(second)[0][QLatin1String("events")].toArray().last()[QLatin1String("250")].toString(),
              QStringLiteral("PHASE02"));
}

TEST_F(ZuvoSenderTest, ARenamingCutHalfWayIsTakenUpWhereItStopped) {
    TLabPeer peer;
    UsePeer(peer);
    // Step 2 of batch 4711 cut after the first picture was moved: the file still names its old path.
    const auto pictures = MakeBatch(2);
    TZuvoBatch batch;
    batch.LoadFromFile(Batch("000000.b00"));
    batch.Description().SetValue(11, 4711);
    batch.SaveToFile(Batch("004711.b02"));
    QFile::remove(Batch("000000.b00"));
    // From here the first picture exists only under its new name while the batch still gives the
    // old path. The sender has to accept a missing source when the target is already there, and
    // still move the second picture.
    QFile::rename(QDir(PictureFolder()).filePath(QStringLiteral("0000000000001.jpg")),
                  QDir(PictureFolder()).filePath(QStringLiteral("0047110010001.jpg")));
    TZuvoSender sender(Batch("004711.b02"));
    Configure(sender.BMS());
    EXPECT_EQ(RunToEnd(sender), QString());
    EXPECT_EQ(PictureNames(peer),
              (QStringList{QStringLiteral("0047110010001.jpg"), QStringLiteral("0047110010002.jpg")}));
    QStringList sent;
    for (const QJsonValue& entry : peer.Entries()) {
        if (entry[QLatin1String("command")] == QLatin1String("PD")) {
            sent << entry[QLatin1String("payload_sha256")].toString();
        }
    }
    // The names alone would not show a mix-up during the renaming. The hashes prove that each name
    // went out with the bytes rendered for it.
    EXPECT_EQ(sent, (QStringList{QString::fromLatin1(Sha256(pictures[0].second)),
                                 QString::fromLatin1(Sha256(pictures[1].second))}));
    EXPECT_EQ(Files(DataFolder()), QStringList());
    EXPECT_EQ(Files(PictureFolder()), QStringList());
}

TEST_F(ZuvoSenderTest, ARefusedDescriptionIsTriedAgainAfterAPauseThatDoubles) {
    TLabPeer peer(
        QStringLiteral(R"({"faults": [{"command": "BD", "nth": 1, "action": "refuse", "text": "ocupado"},)"
                       R"( {"command": "BD", "nth": 2, "action": "refuse", "text": "ocupado"}]})"));
    UsePeer(peer);
    MakeBatch(1);
    TZuvoSender sender(Batch("000000.b00"));
    Configure(sender.BMS());
    sender.SetRetryDelay(200);
    QStringList errors;
    QElapsedTimer clock;
    std::vector<qint64> times;
    sender.OnError = [&](int ACode, const QString& AMessage) {
        errors << QStringLiteral("%1:%2").arg(ACode).arg(AMessage);
        times.push_back(clock.elapsed());
    };
    clock.start();
    // Refusals that are tried again reach OnError but are not the run's result, which stays empty
    // once the batch gets through.
    EXPECT_EQ(RunToEnd(sender), QString());
    EXPECT_EQ(errors, (QStringList{QStringLiteral("2:ocupado"), QStringLiteral("2:ocupado")}));
    EXPECT_EQ(peer.Commands(), QStringLiteral("ER RT RI BD BD BD PD RT BD"));
    // The third description went out at least 200 + 400 ms after the first refusal.
    EXPECT_GE(clock.elapsed() - times.front(), 600);
    EXPECT_EQ(Files(DataFolder()), QStringList());
}

TEST_F(ZuvoSenderTest, ARefusedBatchNumberEndsTheRunAndAStopEndsThePause) {
    // Each fault counts its own command. The first run ends at RI and sends no picture, so the PD
    // refusal waits for the second run.
    TLabPeer peer(QStringLiteral(
        R"({"faults": [{"command": "RI", "nth": 1, "action": "refuse", "text": "sin números"},)"
        R"( {"command": "PD", "nth": 1, "action": "refuse", "text": "lleno"}]})"));
    UsePeer(peer);
    MakeBatch(1);
    TZuvoSender refused(Batch("000000.b00"));
    Configure(refused.BMS());
    int code = 0;
    refused.OnError = [&](int ACode, const QString&) { code = ACode; };
    EXPECT_EQ(RunToEnd(refused), QStringLiteral("3:sin números"));
    EXPECT_EQ(code, 3);
    // The first step was completed and stays completed: the batch waits at step 1, and the second
    // sender starts from there.
    EXPECT_EQ(Files(DataFolder()), QStringList{QStringLiteral("000000.b01")});

    // A refused picture waits 10 s before it is sent again; a stop ends the wait and keeps the step.
    TZuvoSender stopped(Batch("000000.b01"));
    Configure(stopped.BMS());
    stopped.SetRetryDelay(10000);
    stopped.OnError = [&](int, const QString&) { stopped.Terminate(); };
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(RunToEnd(stopped), QString());
    // Half the retry delay: a run that sat out the 10 s pause would fail here.
    EXPECT_LT(clock.elapsed(), 5000);
    const QStringList left = Files(DataFolder());
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left[0].endsWith(QLatin1String(".b04"))) << left[0].toStdString();
    // The peer chose the batch number, so it is taken from the first six characters of the file's
    // name: 004711.b04 would give 0047110010001.jpg. The refused picture must still be there to be
    // sent again.
    EXPECT_EQ(Files(PictureFolder()), QStringList{left[0].left(6) + QStringLiteral("0010001.jpg")});
}

// A batch number of seven digits from the lab is refused where it arrives: the batch keeps its step, its name
// and its pictures, and a later transfer with a number that fits sends it whole.
TEST_F(ZuvoSenderTest, ABatchNumberThatDoesNotFitLeavesTheBatchResumable) {
    // The smallest number of seven digits, one more than the six-digit field in batch and picture
    // names can hold.
    TLabPeer wide(QStringLiteral("{}"), {QStringLiteral("--first-batch-number"), QStringLiteral("1000000")});
    UsePeer(wide);
    MakeBatch(2);
    TZuvoSender refused(Batch("000000.b00"));
    Configure(refused.BMS());
    const QString failure = RunToEnd(refused);
    EXPECT_TRUE(
        failure.startsWith(QStringLiteral("El laboratorio ha dado al pedido el número de lote 1000000")))
        << failure.toStdString();
    EXPECT_EQ(wide.Commands(), QStringLiteral("ER RT RI"));
    EXPECT_EQ(PendingZuvoBatches(), QStringList{Batch("000000.b01")});
    EXPECT_EQ(Files(PictureFolder()), (QStringList{"0000000000001.jpg", "0000000000002.jpg"}));

    TLabPeer lab(QStringLiteral("{}"), {QStringLiteral("--first-batch-number"), QStringLiteral("4711")});
    UsePeer(lab);
    TZuvoSender resumed(Batch("000000.b01"));
    Configure(resumed.BMS());
    EXPECT_EQ(RunToEnd(resumed), QString());
    // RT belongs to the step already done and is not repeated, but the number is asked for anew
    // because the refused one was not kept.
    EXPECT_EQ(lab.Commands(), QStringLiteral("ER RI BD PD PD RT BD"));
    EXPECT_EQ(PictureNames(lab), (QStringList{"0047110010001.jpg", "0047110010002.jpg"}));
    EXPECT_EQ(Files(DataFolder()), QStringList());
    EXPECT_EQ(Files(PictureFolder()), QStringList());
}

TEST_F(ZuvoSenderTest, PictureNamesAndStepsABatchMayNotHoldAreRefused) {
    TLabPeer peer;
    UsePeer(peer);
    // A real file outside the picture folder, so that a refusal cannot be put down to a missing
    // file.
    const QString outside = QDir(UserDataFolder).filePath(QStringLiteral("secreto.jpg"));
    QFile secret(outside);
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("not a picture of the order");
    secret.close();
    // Folder, name and extension are each tested. Some entries have a valid picture name in a
    // wrong folder, and the last has the right folder and digits but a wrong extension.
    const QString ids[] = {
        outside,
        PictureFolder() + QStringLiteral("/../secreto.jpg"),
        PictureFolder() + QStringLiteral("/../../0000000000001.jpg"),
        QStringLiteral("../0000000000001.jpg"),
        QStringLiteral("/etc/passwd"),
        PictureFolder() + QStringLiteral("/0000000000001.exe"),
    };
    for (const QString& id : ids) {
        MakeBatch(1);
        TZuvoBatch batch;
        batch.LoadFromFile(Batch("000000.b00"));
        batch.Rolls()[0]->Frames()[0]->SetImageID(id);
        // Saved at step 4 because that is where pictures are read and sent.
        batch.SaveToFile(Batch("000000.b04"));
        QFile::remove(Batch("000000.b00"));
        TZuvoSender sender(Batch("000000.b04"));
        Configure(sender.BMS());
        const QString failure = RunToEnd(sender);
        EXPECT_TRUE(failure.startsWith(QStringLiteral("El pedido nombra una imagen no válida")))
            << id.toStdString() << ": " << failure.toStdString();
        // Discarding deletes the pictures a batch names, so it must check the names too and throw
        // before it removes anything.
        EXPECT_THROW(DiscardZuvoBatch(Batch("000000.b04")), EZuvoBatchName);
        QFile::remove(Batch("000000.b04"));
    }
    // Checked after all the rounds: neither a sender nor a discard has touched the file.
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_EQ(peer.Commands(), QString()) << "nothing sent";

    // A picture still to send that is gone is an error, never taken as sent.
    MakeBatch(2);
    QFile::remove(QDir(PictureFolder()).filePath(QStringLiteral("0000000000002.jpg")));
    QFile::rename(Batch("000000.b00"), Batch("000000.b04"));
    TZuvoSender missing(Batch("000000.b04"));
    Configure(missing.BMS());
    EXPECT_TRUE(RunToEnd(missing).contains(QLatin1String("0000000000002.jpg")));
    // The first picture goes out before the second is found missing. That one is named by its full
    // path, so it counts as unsent and the batch stays at step 4.
    EXPECT_EQ(peer.Commands(), QStringLiteral("ER PD"));
    EXPECT_EQ(Files(DataFolder()), QStringList{QStringLiteral("000000.b04")});

    // A step no transfer has.
    QFile::rename(Batch("000000.b04"), Batch("000000.b09"));
    TZuvoSender unknown(Batch("000000.b09"));
    Configure(unknown.BMS());
    EXPECT_EQ(RunToEnd(unknown), QStringLiteral("Paso de envío desconocido: 9"));
}

TEST_F(ZuvoSenderTest, PendingBatchesAreListedReadAndDiscarded) {
    MakeBatch(2, QStringLiteral("0099000111"));
    QFile::rename(Batch("000000.b00"), Batch("000000.b01"));
    // The temporary QFile closes at the end of the statement and leaves an empty unfinished save,
    // which the list of pending batches must pass over.
    QFile(Batch("000000.$$$")).open(QIODevice::WriteOnly);
    EXPECT_EQ(PendingZuvoBatches(), QStringList{Batch("000000.b01")});
    EXPECT_EQ(ZuvoBatchEnvelopeNumber(Batch("000000.b01")), QStringLiteral("0099000111"));
    DiscardZuvoBatch(Batch("000000.b01"));
    // The unfinished save is gone by now as well, not just the discarded batch.
    EXPECT_EQ(Files(DataFolder()), QStringList());
    EXPECT_EQ(Files(PictureFolder()), QStringList());
}

}  // namespace
