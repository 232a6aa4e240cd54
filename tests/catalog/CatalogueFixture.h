// Folders of a catalogue test: a user data folder and an install folder under a temporary folder, with the
// catalogue database of the build as the shipped copy, and small verbs that change a database file.
#pragma once

#include "BrevaneVersion.h"
#include "catalog/EntityManager.h"
#include "catalog/SQLite.h"
#include "dunmarro/ProtectKeys.h"
#include "dunmarro/maindefs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace brv {

// The user's key: a fixed one, or none at all (no key store answers).
class TTestKeyProvider : public TProtectKeyProvider {
public:
    explicit TTestKeyProvider(bool AHasKey) : FHasKey(AHasKey) {}
    bool GetKey(bool, QByteArray& AKey) override {
        AKey = QByteArray(ProtectKeySize, '\x5A');
        return FHasKey;
    }

private:
    bool FHasKey;
};

class TCatalogueFolders {
public:
    TCatalogueFolders() {
        QDir root(FRoot.path());
        root.mkpath(QStringLiteral("user"));
        root.mkpath(QStringLiteral("install"));
        UserDataFolder = root.filePath(QStringLiteral("user"));
        InstallFolder = root.filePath(QStringLiteral("install"));
        EXPECT_TRUE(QFile::copy(QStringLiteral(BRV_SHARE_DIR "/Brevane.db"), Shipped()));
        QFile::setPermissions(Shipped(), QFile::ReadOwner | QFile::WriteOwner);
    }
    ~TCatalogueFolders() {
        CatalogueManager = nullptr;
        UserDataFolder.clear();
        InstallFolder.clear();
    }

    QString Working() const { return UserDataFolder + QStringLiteral("/Brevane.db"); }
    QString Backup() const { return UserDataFolder + QStringLiteral("/Brevane.bak"); }
    QString Shipped() const { return InstallFolder + QStringLiteral("/Brevane.db"); }
    QString UserFile(const QString& AName) const { return UserDataFolder + QLatin1Char('/') + AName; }

    // The working copy as a copy of the shipped one, before the program first starts.
    void MakeWorkingCopy() const { ASSERT_TRUE(QFile::copy(Shipped(), Working())); }

    // The run log of this test, from now on.
    void StartRunLog() const { CreateRunLog(FRoot.filePath(QStringLiteral("run.log"))); }
    std::string RunLogText() const {
        return ReadFile(FRoot.filePath(QStringLiteral("run.log"))).toStdString();
    }

    static void Sql(const QString& AFileName, const QString& AScript) {
        TSQLiteConnection(AFileName).ExecuteScript(AScript);
    }
    static std::unique_ptr<TDataSet> Query(const QString& AFileName, const QString& ASQL,
                                           const TSQLParams& AParams = {}) {
        return TSQLiteConnection(AFileName).Query(ASQL, AParams);
    }
    static void WriteFile(const QString& AFileName, const QByteArray& AData) {
        QDir().mkpath(QFileInfo(AFileName).path());
        QFile file(AFileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AData);
    }
    static QByteArray ReadFile(const QString& AFileName) {
        QFile file(AFileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir FRoot;
};

}  // namespace brv
