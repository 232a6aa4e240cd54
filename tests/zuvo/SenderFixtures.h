// Shared helpers of the order tests: the settings of a test dealer and machine, the lab peer as the order
// server, the batch folders, threads run to their end, a batch as the peer reads it, and a small batch
// written straight into the data folder for the sender's tests.
#pragma once

#include "ZuvoFixtures.h"
#include "dunmarro/maindefs.h"
#include "rtl/Threads.h"
#include "zuvo/ZuvoClient.h"
#include "zuvo/ZuvoObjects.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brv {

// The dealer, tax and machine settings of the tests; the batch model's dictionary.
inline void SetTestOrderSettings() {
    InitializeZuvoObjects(QStringLiteral(BRV_SHARE_DIR));
    DealerNumber = 99;
    DealerName = QStringLiteral("Foto Núñez");
    PriceCurrency = QStringLiteral("EUR");
    TaxRate = 21;
    TaxDescription = QStringLiteral("IVA");
    TaxIncludedFlag = true;
    MachineNumber = 1099;
    MachineType = 50;
    MachineName = QStringLiteral("N");
    AppTitle = QStringLiteral("Brevane v1.0");
    QDir(UserDataFolder).mkpath(QStringLiteral("DB/Data"));
    QDir(UserDataFolder).mkpath(QStringLiteral("DB/Pict"));
    QDir(UserDataFolder).mkpath(QStringLiteral("tmp"));
}

// The order server of the settings is the peer.
inline void UsePeer(const TLabPeer& APeer) {
    BMSHost = QStringLiteral("127.0.0.1");
    BMSPort = APeer.Port();
}
// Time-outs that keep every test bounded.
inline void Configure(TZuvoClient& AClient) {
    AClient.SetConnectTimeout(2000);
    AClient.SetFirstByteTimeout(10000);
    AClient.SetReadTimeout(5000);
}
// Runs the thread to its end; the message of its failure, empty when none.
inline QString RunToEnd(TThread& AThread) {
    AThread.Start();
    AThread.WaitFor();
    return AThread.FatalExceptionMessage();
}
inline QString DataFolder() {
    return QDir(UserDataFolder).filePath(QStringLiteral("DB/Data"));
}
inline QString PictureFolder() {
    return QDir(UserDataFolder).filePath(QStringLiteral("DB/Pict"));
}
inline QStringList Files(const QString& AFolder) {
    return QDir(AFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}
inline QByteArray Sha256(const QByteArray& ABytes) {
    return QCryptographicHash::hash(ABytes, QCryptographicHash::Sha256).toHex();
}
inline QByteArray ReadFile(const QString& AFileName) {
    QFile file(AFileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The contents of the first segment of a JPEG file with the marker (0xC0 the frame, 0xE1 EXIF, ...), read up
// to the scan; empty when there is none.
inline QByteArray JpegSegment(const QByteArray& AFile, int AMarker) {
    if (AFile.size() < 4 || uint8_t(AFile[0]) != 0xFF || uint8_t(AFile[1]) != 0xD8) {
        return QByteArray();
    }
    for (qsizetype at = 2; at + 4 <= AFile.size() && uint8_t(AFile[at]) == 0xFF;) {
        const int marker = uint8_t(AFile[at + 1]);
        const int length = uint8_t(AFile[at + 2]) << 8 | uint8_t(AFile[at + 3]);
        if (marker == AMarker) {
            return AFile.mid(at + 4, length - 2);
        }
        if (marker == 0xDA) {
            break;
        }
        at += 2 + length;
    }
    return QByteArray();
}

// A batch file as the lab peer's own reader sees it.
inline QJsonObject PeerReadBatch(const QString& AFileName) {
    QProcess reader;
    reader.start(QStringLiteral("python3"), {QStringLiteral(BRV_SOURCE_DIR "/tests/peers/lab.py"),
                                             QStringLiteral("--read-batch"), AFileName});
    reader.waitForFinished(20000);
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

// Every value of AExpected is in AActual: objects key by key, arrays item by item (of equal length).
inline void ExpectSubset(const QJsonValue& AActual, const QJsonValue& AExpected,
                         const QString& APath = QString()) {
    if (AExpected.isObject()) {
        const QJsonObject expected = AExpected.toObject();
        const QJsonObject actual = AActual.toObject();
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            EXPECT_TRUE(actual.contains(it.key())) << (APath + QLatin1Char('/') + it.key()).toStdString();
            ExpectSubset(actual.value(it.key()), it.value(), APath + QLatin1Char('/') + it.key());
        }
    } else if (AExpected.isArray()) {
        const QJsonArray expected = AExpected.toArray();
        const QJsonArray actual = AActual.toArray();
        ASSERT_EQ(actual.size(), expected.size()) << APath.toStdString();
        for (qsizetype i = 0; i < expected.size(); ++i) {
            ExpectSubset(actual[i], expected[i], APath + QStringLiteral("[%1]").arg(i));
        }
    } else if (AExpected.isDouble()) {
        EXPECT_TRUE(AActual.isDouble()) << APath.toStdString();
        EXPECT_EQ(AActual.toDouble(), AExpected.toDouble()) << APath.toStdString();
    } else {
        EXPECT_EQ(AActual, AExpected)
            << APath.toStdString() << ": "
            << QJsonDocument(QJsonArray{AActual}).toJson(QJsonDocument::Compact).toStdString();
    }
}

// Writes a batch as the renderer leaves it, "000000.b00" with one roll of AFrames frames and their
// pictures (bytes of their own, AFrames kilobytes each); the pictures' names and bytes.
inline QList<QPair<QString, QByteArray>> MakeBatch(int AFrames,
                                                   const QString& AEnvelope = QStringLiteral("0099123456")) {
    TZuvoBatch batch;
    batch.Description().SetValue(11, 0);
    batch.Description().SetValue(125, 1);
    for (int i = 1; i <= 2; ++i) {
        TZuvoEvent* event = batch.Events().Add(std::make_unique<TZuvoBatchEvent>());
        event->SetValue(150, i);
        event->SetValue(217, i);
        event->SetValue(250, QStringLiteral("PHARE0%1").arg(i));
    }
    TZuvoRoll* roll = batch.Rolls().Add(std::make_unique<TZuvoRoll>());
    roll->Description().SetValue(18, AEnvelope);
    roll->Description().SetValue(30, AFrames);
    QList<QPair<QString, QByteArray>> pictures;
    for (int f = 1; f <= AFrames; ++f) {
        const QString name = QStringLiteral("000000000%1.jpg").arg(f, 4, 10, QLatin1Char('0'));
        QByteArray bytes;
        for (int k = 0; k < 1024 * AFrames; ++k) {
            bytes += char((k * 31 + f * 7) & 0xFF);
        }
        QFile file(QDir(PictureFolder()).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        TZuvoFrame* frame = roll->Frames().Add(std::make_unique<TZuvoFrame>());
        frame->SetImageID(QDir(PictureFolder()).filePath(name));
        frame->Description().SetValue(98, f);
        pictures.append({name, bytes});
    }
    batch.SaveToFile(QDir(DataFolder()).filePath(QStringLiteral("000000.b00")));
    return pictures;
}

// A user data folder of its own with the test settings.
class TSenderTest : public ::testing::Test {
protected:
    TSenderTest() {
        UserDataFolder = FRoot.path();
        SetTestOrderSettings();
    }
    ~TSenderTest() override { UserDataFolder.clear(); }

private:
    QTemporaryDir FRoot;
};

}  // namespace brv
