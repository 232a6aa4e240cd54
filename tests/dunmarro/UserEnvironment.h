// A fresh home for one test: HOME and the XDG folders point into a temporary folder while the object lives,
// so that settings, logs and documents never touch the real ones.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

class TUserEnvironment {
public:
    TUserEnvironment() {
        Set("HOME", Path("home"));
        Set("XDG_DATA_HOME", Path("home/.local/share"));
        Set("XDG_CONFIG_HOME", Path("home/.config"));
        Set("XDG_CONFIG_DIRS", Path("etc/xdg"));
    }
    ~TUserEnvironment() {
        for (auto it = FSaved.rbegin(); it != FSaved.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.constData(), it->second->constData(), 1);
            } else {
                ::unsetenv(it->first.constData());
            }
        }
    }
    TUserEnvironment(const TUserEnvironment&) = delete;
    TUserEnvironment& operator=(const TUserEnvironment&) = delete;

    QString Path(const QString& relative) const { return FDir.filePath(relative); }
    QString UserDataFolder() const { return Path("home/.local/share/Dunmarro/Brevane"); }
    QString UserSettings() const { return Path("home/.config/Dunmarro/Brevane.conf"); }
    QString SystemSettings() const { return Path("etc/xdg/Dunmarro/Brevane.conf"); }

    void Set(const char* name, const QString& value) {
        const char* old = std::getenv(name);
        FSaved.emplace_back(name, old ? std::optional<QByteArray>(old) : std::nullopt);
        ::setenv(name, QFile::encodeName(value).constData(), 1);
    }

private:
    QTemporaryDir FDir;
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> FSaved;
};

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// The lines of a run log, without their CR LF.
inline QStringList ReadLogLines(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}
