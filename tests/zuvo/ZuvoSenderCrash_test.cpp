// The crash matrix of the batch sender: a sender process is killed with SIGKILL just after each message of a
// transfer went out, just after each reply came back, just after each save of the batch (before the step's
// rename), and once the transfer has ended; the next start then ends the transfer. Whatever the point, the
// lab peer ends with one complete batch (one batch number, the four events once each, every picture named
// by its bare name) and every picture byte for byte as rendered, the batch folders are empty, and the record
// that the lab has the order names its envelope number for the customer to be told.
// labels: batchsender
#include "SenderFixtures.h"
#include "zuvo/ZuvoSender.h"

#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

using namespace brv;

namespace {

struct TKillPoint {
    const char* Point;
    int N;
};

// A fresh transfer of two pictures: ER RT RI BD PD PD RT BD, and seven saves (the two events, the number,
// the renaming, each picture, the end of the pictures).
std::vector<TKillPoint> KillPoints() {
    std::vector<TKillPoint> points;
    for (int n = 1; n <= 8; ++n) {
        points.push_back({"message-before", n});
        points.push_back({"message-after", n});
    }
    for (int n = 1; n <= 7; ++n) {
        points.push_back({"save", n});
    }
    points.push_back({"end", 0});
    return points;
}

class ZuvoSenderCrashTest : public TSenderTest, public ::testing::WithParamInterface<TKillPoint> {
protected:
    // Runs the child; true when it was killed by SIGKILL, false when it ended by itself (AStatus its code).
    static bool RunChild(const TLabPeer& APeer, const QStringList& AKill, int& AStatus) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QStringLiteral(BRV_SENDER_CHILD),
                    QStringList{UserDataFolder, QString::number(APeer.Port())} + AKill);
        EXPECT_TRUE(child.waitForFinished(60000));
        AStatus = child.exitCode();
        return child.exitStatus() == QProcess::CrashExit;
    }
};

TEST_P(ZuvoSenderCrashTest, TheNextStartEndsWithOneCompleteBatch) {
    const TKillPoint kill = GetParam();
    TLabPeer peer(QStringLiteral("{}"), {QStringLiteral("--first-batch-number"), QStringLiteral("4711")});
    const auto pictures = MakeBatch(2);
    int status = 0;
    ASSERT_TRUE(RunChild(peer, {QLatin1String(kill.Point), QString::number(kill.N)}, status))
        << "the sender was not killed at " << kill.Point << " " << kill.N;
    if (QLatin1String(kill.Point) != QLatin1String("end")) {
        ASSERT_FALSE(RunChild(peer, {}, status));
        ASSERT_EQ(status, 0);
    }
    EXPECT_EQ(Files(DataFolder()), QStringList());
    EXPECT_EQ(Files(PictureFolder()), QStringList());
    const std::vector<TSentZuvoOrder> sent = SentZuvoOrders();
    ASSERT_EQ(sent.size(), 1u) << "the order the lab has is on record";
    EXPECT_EQ(sent[0].EnvelopeNumber, QStringLiteral("0099123456"));

    // One batch number in every description; the last one complete.
    QSet<QString> numbers;
    QJsonObject last;
    QMap<QString, QSet<QString>> received;  // picture name -> SHA-256 of every copy received
    for (const QJsonValue& entry : peer.Entries()) {
        const QString command = entry[QLatin1String("command")].toString();
        if (command == QLatin1String("BD")) {
            numbers << entry[QLatin1String("keys")][QLatin1String("bn")].toString();
            last = entry[QLatin1String("batch")].toObject();
        } else if (command == QLatin1String("PD")) {
            received[entry[QLatin1String("keys")][QLatin1String("id")].toString()]
                << entry[QLatin1String("payload_sha256")].toString();
        }
    }
    ASSERT_EQ(numbers.size(), 1) << "one batch";
    const QString number = *numbers.begin();
    EXPECT_EQ(last[QLatin1String("description")][QLatin1String("11")].toInt(), number.toInt());
    QStringList events;
    for (const QJsonValue& event : last[QLatin1String("events")].toArray()) {
        events << event[QLatin1String("250")].toString() + QLatin1Char(' ') +
                      QString::number(event[QLatin1String("217")].toInt());
    }
    EXPECT_EQ(events, (QStringList{QStringLiteral("PHARE01 1"), QStringLiteral("PHARE02 2"),
                                   QStringLiteral("PHASE01 3"), QStringLiteral("PHASE02 4")}));
    const QJsonArray frames = last[QLatin1String("rolls")][0][QLatin1String("frames")].toArray();
    ASSERT_EQ(frames.size(), 2);
    for (int f = 0; f < 2; ++f) {
        const QString name = number + QStringLiteral("001000%1.jpg").arg(f + 1);
        EXPECT_EQ(frames[f][QLatin1String("description")][QLatin1String("48")].toString(), name);
        EXPECT_EQ(received.value(name), QSet<QString>{QString::fromLatin1(Sha256(pictures[f].second))})
            << name.toStdString() << " received once or more, always the rendered bytes";
    }
    EXPECT_EQ(received.size(), 2) << "no other picture";
}

INSTANTIATE_TEST_SUITE_P(EveryMessageAndSave, ZuvoSenderCrashTest, ::testing::ValuesIn(KillPoints()),
                         [](const ::testing::TestParamInfo<TKillPoint>& AInfo) {
                             std::string name = AInfo.param.Point;
                             for (char& c : name) {
                                 if (c == '-') {
                                     c = '_';
                                 }
                             }
                             return name + "_" + std::to_string(AInfo.param.N);
                         });

}  // namespace
