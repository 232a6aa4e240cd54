// Shared fixtures of the batch and client tests: a filled batch, and the lab peer run as a child process.
#pragma once

#include "zuvo/ZuvoObjects.h"

#include "BrevaneVersion.h"
#include "common/PeerProcess.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace brv {

// Builds what the tests feed in and compare against: byte literals, a filled batch in memory, a
// JSON view of a batch, and a Python peer process. The JSON view grows upwards: records become
// objects, objects become sections, and frames are nested in rolls before the batch is put
// together. The peer object starts its child, learns the port from the child's standard output,
// and later reads what happened from a transcript file. Tests must therefore construct the peer
// first, talk to its port, and only then ask for entries.
inline QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// A batch with every level filled: description, works and events of the batch; two rolls with
// description, works, events and two frames each, with works.
inline std::unique_ptr<TZuvoBatch> ZuvoFullBatch() {
    auto batch = std::make_unique<TZuvoBatch>();
    // The same moment is given to the lab peer as its --clock, so dates from both sides can be
    // compared exactly. Change both together.
    const QDateTime when(QDate(2026, 12, 14), QTime(8, 30, 5));
    batch->Description().SetValue(11, 123);
    batch->Description().SetValue(72, when);
    batch->Description().SetValue(32, 2);
    batch->Description().SetRecordSequenceNumber(1);
    // Add takes over the unique_ptr and hands back a plain pointer for filling in; the list owns
    // the object, so nothing here is deleted.
    TZuvoEvent* event = batch->Events().Add(std::make_unique<TZuvoBatchEvent>());
    event->SetEventType(1);
    event->SetEventDateAndTime(when);
    event->SetValue(250, QStringLiteral("PHARE01"));
    TZuvoWork* batchWork = batch->Works().Add(std::make_unique<TZuvoBatchWork>());
    batchWork->SetWorkNumber(1);
    batchWork->SetWorkType(84);
    batchWork->SetWorkCompletionFlag(false);
    for (int r = 1; r <= 2; ++r) {
        TZuvoRoll* roll = batch->Rolls().Add(std::make_unique<TZuvoRoll>());
        roll->Description().SetValue(5, QStringLiteral("Fotografía Núñez"));
        roll->Description().SetValue(18, QStringLiteral("0099123456"));
        // Money counts ten-thousandths: 125000 is 12.5, which a reloaded batch gives back as the
        // text "12,5".
        roll->Description().SetValue(54, QVariant::fromValue(TZuvoCurrency{125000}));
        roll->Description().SetValue(337, true);
        TZuvoEvent* rollEvent = roll->Events().Add(std::make_unique<TZuvoRollEvent>());
        rollEvent->SetEventType(2);
        TZuvoWork* rollWork = roll->Works().Add(std::make_unique<TZuvoRollWork>());
        // Roll and frame works carry the roll's number, so number 1 links the batch work, the
        // first roll and its two frames. The completion test climbs along that link.
        rollWork->SetWorkNumber(r);
        rollWork->SetWorkType(1);
        for (int f = 1; f <= 2; ++f) {
            TZuvoFrame* frame = roll->Frames().Add(std::make_unique<TZuvoFrame>());
            // Roll and frame number form the last two digits: roll 2, frame 2 gives
            // 00000000022.jpg, which the round trip test looks for.
            frame->SetImageID(QStringLiteral("/tmp/DB/Pict/000000000%1%2.jpg").arg(r).arg(f));
            frame->Description().SetValue(98, f);
            TZuvoWork* frameWork = frame->Works().Add(std::make_unique<TZuvoFrameWork>());
            frameWork->SetWorkNumber(r);
            frameWork->SetValue(247, 3);
        }
    }
    return batch;
}

// A batch as a tree of plain values, in the shape the lab peer's own reader gives: every section has its
// description (attribute number -> value), works, events, rolls and frames.
inline QJsonObject ZuvoRecordTree(const TZuvoRecord& record) {
    QJsonObject fields;
    for (int i = 0; i < record.Count(); ++i) {
        const TZuvoField* field = record.Get(i);
        const QString key = QString::number(field->ID());
        switch (field->DataType()) {
            case ZUVO_TYPE_CARDINAL:
            case ZUVO_TYPE_INTEGER:
                fields[key] = field->Value().toLongLong();
                break;
            case ZUVO_TYPE_BOOLEAN:
                fields[key] = field->Value().toBool();
                break;
            case ZUVO_TYPE_DATETIME:
                // Whole seconds without a zone, for example 2026-12-14T08:30:05, because the file
                // format keeps no milliseconds.
                fields[key] = field->Value().toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
                break;
            case ZUVO_TYPE_DIGITALSTRING:
            case ZUVO_TYPE_STRING:
            case ZUVO_TYPE_UCS:
            case ZUVO_TYPE_UNICODE:
                fields[key] = field->Value().toString();
                break;
            default:
                // Binary fields come back from a file with an empty Value(), so their raw bytes
                // are shown as hex instead, cut to the field's size.
                fields[key] = QString::fromLatin1(field->Data().left(field->Size()).toHex());
        }
    }
    return fields;
}

// Needs only a range of pointers to records, so works and events share it; list order is kept.
template <typename List>
QJsonArray ZuvoRecordTrees(const List& list) {
    QJsonArray result;
    for (const auto* record : list) {
        result.append(ZuvoRecordTree(*record));
    }
    return result;
}

// All five keys are written even when a level has nothing to put there: callers pass {} and get an
// empty array, so trees compare without missing keys.
inline QJsonObject ZuvoSectionTree(const TZuvoRecord& description, const QJsonArray& works,
                                   const QJsonArray& events, const QJsonArray& rolls,
                                   const QJsonArray& frames) {
    return QJsonObject{{QStringLiteral("description"), ZuvoRecordTree(description)},
                       {QStringLiteral("works"), works},
                       {QStringLiteral("events"), events},
                       {QStringLiteral("rolls"), rolls},
                       {QStringLiteral("frames"), frames}};
}

inline QJsonObject ZuvoBatchTree(const TZuvoBatch& batch) {
    QJsonArray rolls;
    for (const TZuvoRoll* roll : batch.Rolls()) {
        QJsonArray frames;
        for (const TZuvoFrame* frame : roll->Frames()) {
            frames.append(ZuvoSectionTree(frame->Description(), ZuvoRecordTrees(frame->Works()), {}, {}, {}));
        }
        rolls.append(ZuvoSectionTree(roll->Description(), ZuvoRecordTrees(roll->Works()),
                                     ZuvoRecordTrees(roll->Events()), {}, frames));
    }
    QJsonObject tree = ZuvoSectionTree(batch.Description(), ZuvoRecordTrees(batch.Works()),
                                       ZuvoRecordTrees(batch.Events()), rolls, {});
    // Only the top level has these two keys; roll and frame sections stay at five.
    tree[QStringLiteral("major")] = batch.Major();
    tree[QStringLiteral("minor")] = batch.Minor();
    return tree;
}

// The lab peer (tests/peers/lab.py) on 127.0.0.1 with a fault plan; it ends with this object.
class TLabPeer {
public:
    // Blocks until the peer has reported its port or has failed to, so a test can connect as soon
    // as the object exists. Extra arguments follow the defaults.
    explicit TLabPeer(const QString& plan = QStringLiteral("{}"), const QStringList& extra = {}) {
        FTranscript = FDir.filePath(QStringLiteral("transcript.jsonl"));
        // Port 0 asks the system for a free port, so several peers can run at once without
        // agreeing on numbers.
        QStringList args{QStringLiteral(BRV_SOURCE_DIR "/tests/peers/lab.py"),
                         QStringLiteral("--port"),
                         QStringLiteral("0"),
                         QStringLiteral("--transcript"),
                         FTranscript,
                         QStringLiteral("--plan"),
                         plan,
                         QStringLiteral("--clock"),
                         QStringLiteral("2026:12:14:08:30:05"),
                         QStringLiteral("--lifetime"),
                         QStringLiteral("60")};
        args += extra;
        // Errors go straight to the test's own error output, which leaves standard output free for
        // the PORT line.
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        EndsWithItsParent(FProcess);
        // The system's interpreter when there is one: wrappers on the path can take most of a second to
        // start.
        QString python =
            QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
        if (python.isEmpty()) {
            python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        }
        FProcess.start(python, args);
        // The ten seconds apply to each wait, not to the whole start. Only complete lines are
        // parsed, so a port that has half arrived is not mistaken for a shorter number; "PORT
        // 40123" gives 40123. A peer that exits early ends the wait too.
        while (FPort == 0 && FProcess.waitForReadyRead(10000)) {
            while (FProcess.canReadLine()) {
                const QByteArray line = FProcess.readLine().trimmed();
                if (line.startsWith("PORT ")) {
                    FPort = line.mid(5).toInt();
                }
            }
        }
        // Google Test's ASSERT macros cannot be used in a constructor, so the test goes on after
        // this failure, with Port() at 0.
        EXPECT_NE(FPort, 0) << "the lab peer did not start";
    }
    ~TLabPeer() {
        // The child must be gone before the members are destroyed, as it writes into the temporary
        // directory that goes with them.
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }

    int Port() const { return FPort; }

    // The transcript's entries of one kind ("message", "refused", "connect", ...).
    QJsonArray Entries(const QString& event = QStringLiteral("message")) const {
        // Read afresh on each call, so the result holds what the peer has written so far. A
        // transcript that cannot be opened looks the same as one without matching entries.
        QFile file(FTranscript);
        QJsonArray result;
        if (!file.open(QIODevice::ReadOnly)) {
            return result;
        }
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            // The empty piece after the last newline, or a line only partly written, parses to an
            // empty object and does not match a named event.
            if (entry.value(QLatin1String("event")).toString() == event) {
                result.append(entry);
            }
        }
        return result;
    }

    // The commands of the messages received, in order ("ER RT RI").
    QString Commands() const {
        // An entry without a command adds an empty string, which shows up as a doubled or outer
        // space in the result.
        QStringList commands;
        for (const QJsonValue& entry : Entries()) {
            commands << entry.toObject().value(QLatin1String("command")).toString();
        }
        return commands.join(QLatin1Char(' '));
    }

private:
    // Declared before the process, so it is destroyed after it and the directory outlives the
    // child's handle.
    QTemporaryDir FDir;
    QString FTranscript;
    QProcess FProcess;
    // Stays 0 until the PORT line arrives; the start loop uses that as its condition.
    int FPort = 0;
};

}  // namespace brv
