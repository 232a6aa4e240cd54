// labels: runlog
// The run log: line form, levels, exceptions, threads and the lock that keeps a second copy out.
#include "dunmarro/UserEnvironment.h"
#include "dunmarro/maindefs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <stdexcept>
#include <thread>

using namespace brv;

namespace {

// Writes to a real log file and reads it back while the log is still open. SetUp fixes the date
// and time formats, because the log line uses them and LineForm expects exactly that shape, and
// then creates the log. WriteLog, WriteLogFmt and WriteLogException go through the global
// LogStream and are filtered by the global DebugLevel. TearDown closes the one and resets the
// other, so that no test inherits them.
class RunLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        FormatSettings.ShortDateFormat = "dd/mm/yyyy";
        FormatSettings.LongTimeFormat = "hh:nn:ss";
        CreateRunLog(LogName());
    }
    void TearDown() override {
        LogStream.reset();
        DebugLevel = 1;
    }
    QString LogName() const { return Env.Path("run.log"); }
    QStringList Lines() const { return ReadLogLines(LogName()); }

    TUserEnvironment Env;
};

// Thread id, date and time, message, each followed by a tab.
const QRegularExpression LineForm(
    QStringLiteral("^([0-9A-F]{8})\t(\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d)\t(.*)\t$"),
    QRegularExpression::DotMatchesEverythingOption);

TEST_F(RunLogTest, LineFormIsUtf8WithCrLf) {
    WriteLog("Álbum €", 3);
    QFile file(LogName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read as raw bytes, since the line ends and a byte order mark are the very things tested.
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.endsWith("\t\r\n"));
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    // The two bytes of the line end are cut off first, because LineForm ends at the last tab.
    const QRegularExpressionMatch match = LineForm.match(QString::fromUtf8(bytes.chopped(2)));
    ASSERT_TRUE(match.hasMatch()) << bytes.toStdString();
    EXPECT_EQ(match.captured(1).toUInt(nullptr, 16), static_cast<uint32_t>(::gettid()));
    EXPECT_EQ(match.captured(3), "Álbum €");
}

TEST_F(RunLogTest, LevelsBelowDebugLevelAreDropped) {
    // A line is written when its level is not below DebugLevel: 3 at 1 is written, 3 at 4 is not,
    // and equal numbers pass.
    struct Case {
        int debugLevel;
        int level;
        bool written;
    } cases[] = {{1, 0, false}, {1, 1, true}, {1, 3, true}, {1, 4, true}, {0, 0, true}, {4, 3, false}};
    // Counts the lines written so far, since the log is not emptied between cases.
    int expected = 0;
    for (const Case& c : cases) {
        DebugLevel = c.debugLevel;
        WriteLog(QStringLiteral("level %1 at %2").arg(c.level).arg(c.debugLevel), c.level);
        expected += c.written ? 1 : 0;
        const QStringList lines = Lines();
        ASSERT_EQ(lines.size(), expected) << c.level << " at " << c.debugLevel;
        if (c.written) {
            EXPECT_TRUE(
                lines.last().endsWith(QStringLiteral("\tlevel %1 at %2\t").arg(c.level).arg(c.debugLevel)));
        }
    }
}

TEST_F(RunLogTest, MessageWithLineBreaksSpansLinesAndFormattedMessages) {
    WriteLog("one\r\ntwo", 3);
    WriteLogFmt("TStartUpFrm.OnState(AValue=%s) Lap=%d %x %.3f %%", {"Ready", 42, 255, 1.5}, 3);
    const QStringList lines = Lines();
    // Two calls give three lines: the break inside the first message splits it, and its second
    // half has no thread id or time of its own.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith("\tone"));
    EXPECT_EQ(lines[1], "two\t");
    // %x writes capitals, so 255 becomes FF; 1.5 with three decimals is 1.500, and %% leaves a
    // single sign.
    EXPECT_TRUE(lines[2].endsWith("\tTStartUpFrm.OnState(AValue=Ready) Lap=42 FF 1.500 %\t"));
}

TEST_F(RunLogTest, ExceptionsAreLoggedAtLevel3) {
    try {
        // This text has no full stop and gets one in the log, while "ended." below keeps just its
        // own.
        throw EConvertError("'x' is not a valid integer value");
    } catch (...) {
        // The function takes no argument and works on the exception being handled, so it has to be
        // called inside the catch block.
        WriteLogException();
    }
    try {
        throw std::runtime_error("ended.");
    } catch (...) {
        WriteLogException();
    }
    try {
        throw 42;
    } catch (...) {
        WriteLogException();  // not an exception object: nothing
    }
    WriteLogException();  // no exception: nothing
    try {
        // Long enough to be cut: the checks below want at least 900 characters kept, but fewer
        // than 1024.
        throw Exception(QString(3000, 'y'));
    } catch (...) {
        WriteLogException();
    }
    const QString text = Lines().join('\n');
    EXPECT_TRUE(
        text.contains(QRegularExpression("\tException EConvertError in module [^\n]+\\.\n'x' is not a valid "
                                         "integer value\\.\t")))
        << text.toStdString();
    EXPECT_TRUE(
        text.contains(QRegularExpression("\tException std::runtime_error in module [^\n]+\\.\nended\\.\t")));
    // The three are the EConvertError, the runtime_error and the long Exception.
    EXPECT_EQ(text.count("\tException "), 3);  // nothing for the integer and for no exception
    EXPECT_FALSE(text.contains(QString(1024, 'y')));
    EXPECT_TRUE(text.contains(QString(900, 'y')));

    // Exceptions are logged at level 3, so 4 has to silence them.
    DebugLevel = 4;
    const qsizetype before = Lines().size();
    try {
        throw Exception("below the level");
    } catch (...) {
        WriteLogException();
    }
    EXPECT_EQ(Lines().size(), before);
}

TEST_F(RunLogTest, TwoThreadsWriteWholeLines) {
    constexpr int count = 2000;
    const QString payload(200, 'p');
    uint32_t ids[2] = {};
    const auto writer = [&](int index) {
        // Each thread fills only its own slot, and the slots are read after both joins, so no lock
        // is needed.
        ids[index] = static_cast<uint32_t>(::gettid());
        for (int i = 0; i < count; ++i) {
            WriteLog(QStringLiteral("%1 %2 %3").arg(index).arg(i).arg(payload), 3);
        }
    };
    std::thread first(writer, 0);
    std::thread second(writer, 1);
    first.join();
    second.join();
    const QStringList lines = Lines();
    // Both threads together make 4000 lines; a torn or merged line would upset this count or the
    // match below.
    ASSERT_EQ(lines.size(), 2 * count);
    // The number expected next from each thread. The two may interleave freely, but neither may
    // lose, repeat or swap a line.
    int next[2] = {0, 0};
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = LineForm.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        const QStringList parts = match.captured(3).split(' ');
        ASSERT_EQ(parts.size(), 3);
        const int index = parts[0].toInt();
        EXPECT_EQ(match.captured(1).toUInt(nullptr, 16), ids[index]);
        EXPECT_EQ(parts[1].toInt(), next[index]++);  // each thread's lines in its own order
        EXPECT_EQ(parts[2], payload);
    }
}

TEST_F(RunLogTest, LockedLogIsInUseAndKeepsItsContents) {
    WriteLog("first copy", 3);
    const QString other = Env.Path("other.log");
    {
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("running copy\r\n");
    }
    // Another holder of the lock stands for a running copy.
    const int fd = ::open(QFile::encodeName(other).constData(), O_RDWR | O_CLOEXEC);
    // An flock lock belongs to the opened file and not to the process, so this descriptor shuts
    // out a second opening even within the same test.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_THROW(CreateRunLog(other), EApplicationInUse);
    ::close(fd);
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The contents survive because a log is emptied only after its lock is won; emptying it on
    // opening would wipe the running copy's log.
    EXPECT_EQ(file.readAll(), "running copy\r\n");

    // Without a log, lines are dropped.
    WriteLog("dropped", 3);
    // The failed call has also given up the log that SetUp opened, so there is no stream left to
    // write to.
    EXPECT_EQ(LogStream, nullptr);

    // Any other failure is not taken for a second copy.
    EXPECT_THROW(CreateRunLog(Env.Path("missing/folder/run.log")), ERunLogError);

    // A log created anew is emptied once it is locked.
    CreateRunLog(LogName());
    // The line "first copy" from the start of the test is gone.
    EXPECT_TRUE(Lines().isEmpty());
}

}  // namespace
