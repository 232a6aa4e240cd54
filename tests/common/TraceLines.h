// The trace lines of the run log, as a test sees them: the log is opened in a temporary folder at the
// trace level and every line's text (without thread id and time) is collected until the object goes.
#pragma once

#include "dunmarro/maindefs.h"

#include <QStringList>
#include <QTemporaryDir>

#include <mutex>

namespace brv::testsupport {

class TTraceLines {
public:
    TTraceLines() {
        CreateRunLog(FDir.filePath(QStringLiteral("run.log")));
        DebugLevel = 0;
        Lines().clear();
        SetLogViewerSink([](const QString& line) {
            std::lock_guard lock(LinesLock());
            Lines() << line.section(u'\t', 2, 2);
        });
    }
    ~TTraceLines() {
        SetLogViewerSink(nullptr);
        DebugLevel = 1;
    }
    // The lines since the last call.
    QStringList Take() {
        std::lock_guard lock(LinesLock());
        QStringList lines = Lines();
        Lines().clear();
        return lines;
    }

private:
    static QStringList& Lines() {
        static QStringList lines;
        return lines;
    }
    static std::mutex& LinesLock() {
        static std::mutex lock;
        return lock;
    }
    QTemporaryDir FDir;
};

}  // namespace brv::testsupport
