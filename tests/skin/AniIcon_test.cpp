// Animated cursor files: frame timing from the header and the "rate" chunk, wrapping, frame choice, and
// files that are cut short or carry lengths past their end.
// test-main: gui
#include "skin/AniIcon.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brv {
namespace {

// Builds animated cursor files in memory and checks how TAniIconFile loads and plays them, and how
// the TAniIcon control picks frames and runs its timer. U32 writes a number low byte first, Chunk
// wraps data in a RIFF chunk, Icon makes one picture, and Ani joins them into a file as a TAniSpec
// describes. Play then steps a loaded file and records the frames. The bad files are made by
// cutting such a file or by patching a length in it, so the byte sizes given here must stay exact.
QByteArray U32(uint32_t v) {
    QByteArray b;
    for (int i = 0; i < 4; ++i) {
        b.append(char((v >> (8 * i)) & 0xFF));
    }
    return b;
}

// The length field counts the data without the padding byte that keeps chunks on even offsets: 5
// bytes of data give 4 + 4 + 5 + 1 = 14 bytes with a stated length of 5. AId needs four
// characters, hence the trailing space in "seq ".
QByteArray Chunk(const char* AId, const QByteArray& AData) {
    QByteArray c = QByteArray(AId, 4) + U32(uint32_t(AData.size())) + AData;
    if (AData.size() % 2) {
        c.append('\0');
    }
    return c;
}

// A 32 x 32 icon of 4-bit colour filled with palette entry AColour: 766 bytes as an icon file.
QByteArray Icon(uint8_t AColour) {
    // The height is 64 for a 32-row icon because the colour rows and the mask rows are counted
    // together. The parts add up to 40 + 64 + 512 + 128 = 744 bytes, and 22 bytes of file header
    // make 766.
    QByteArray dib = U32(40) + U32(32) + U32(64) + QByteArray("\x01\x00\x04\x00", 4) + U32(0) + U32(0) + U32(0) +
                     U32(0) + U32(0) + U32(0);
    for (int i = 0; i < 16; ++i) {
        // Palette entries are stored blue, green, red, reserved. Entry 1 is 16, 8, 239.
        dib += QByteArray(1, char(i * 16)) + QByteArray(1, char(i * 8)) + QByteArray(1, char(255 - i * 16)) +
               QByteArray(1, '\0');
    }
    // Two pixels share a byte, so AColour must be below 16: colour 3 gives 0x33. A row takes 16
    // bytes.
    dib += QByteArray(32 * 16, char(AColour << 4 | AColour));
    // One mask bit per pixel, 4 bytes a row; zero bits leave the picture opaque.
    dib += QByteArray(32 * 4, '\0');
    // The explicit length is needed: without it the literal would end at its first zero byte.
    QByteArray file("\0\0\1\0\1\0", 6);
    // The picture starts at offset 22, after the 6-byte header and this one 16-byte entry.
    file += QByteArray("\x20\x20\x10\x00\x01\x00\x04\x00", 8) + U32(uint32_t(dib.size())) + U32(22);
    return file + dib;
}

// Rate and Seq hold raw chunk data, and an empty one leaves its chunk out. A negative
// DeclaredFrames makes the header state the real count; another value lets header and list
// disagree.
struct TAniSpec {
    int Frames = 3;
    int JifRate = 4;
    bool Info = false;
    QByteArray Rate;
    QByteArray Seq;
    int DeclaredFrames = -1;
};

QByteArray Ani(const TAniSpec& S) {
    QByteArray body("ACON", 4);
    if (S.Info) {
        body += Chunk("LIST", QByteArray("INFO", 4) + Chunk("INAM", "Busy") + Chunk("IART", "Us"));
    }
    // Nine 32-bit fields, so the first states 36. DeclaredFrames goes into the second field only;
    // the third keeps the real number.
    body += Chunk("anih", U32(36) + U32(uint32_t(S.DeclaredFrames < 0 ? S.Frames : S.DeclaredFrames)) +
                              U32(uint32_t(S.Frames)) + U32(32) + U32(32) + U32(4) + U32(1) +
                              U32(uint32_t(S.JifRate)) + U32(1));
    if (!S.Rate.isEmpty()) {
        body += Chunk("rate", S.Rate);
    }
    if (!S.Seq.isEmpty()) {
        body += Chunk("seq ", S.Seq);
    }
    QByteArray frames("fram", 4);
    for (int i = 0; i < S.Frames; ++i) {
        // The remainder keeps the colour within the 16 palette entries when a file has more
        // frames: frame 16 uses entry 0 again.
        frames += Chunk("icon", Icon(uint8_t(i % 16)));
    }
    body += Chunk("LIST", frames);
    return Chunk("RIFF", body);
}

// The frame shown after each of ASteps timer steps.
std::vector<int> Play(TAniIconFile& AFile, int ASteps) {
    std::vector<int> shown;
    for (int i = 0; i < ASteps; ++i) {
        // Stepping comes before recording, so the frame shown at the start is not in the list: a
        // first frame lasting three steps appears twice.
        AFile.AdvanceFrame();
        shown.push_back(AFile.CurrentFrame());
    }
    return shown;
}

TEST(AniIcon, HeaderRateTimesEveryFrame) {
    TAniIconFile file;
    file.LoadFromStream(Ani({}));
    ASSERT_EQ(file.FrameCount(), 3);
    EXPECT_EQ(file.FrameImage(1).size(), QSize(32, 32));
    EXPECT_EQ(file.FrameImage(1).pixel(0, 0), qRgb(255 - 16, 8, 16));  // palette entry 1: blue, green, red
    // Rate 4: each frame for 4 div 2 + 1 = 3 steps, wrapping after the last.
    EXPECT_EQ(Play(file, 10), (std::vector<int>{0, 0, 1, 1, 1, 2, 2, 2, 0, 0}));
}

TEST(AniIcon, RateChunkAndSequence) {
    TAniSpec spec;
    spec.Info = true;
    spec.Rate = U32(0) + U32(6) + U32(1);
    spec.Seq = U32(2) + U32(1) + U32(0);
    TAniIconFile file;
    int changes = 0;
    file.OnChange = [&] { ++changes; };
    file.LoadFromStream(Ani(spec));
    EXPECT_EQ(file.Sequence(0), 2);
    // Rate 0 changes at every step, 6 stays 4 steps, 1 stays 1 step; file order, not "seq".
    EXPECT_EQ(Play(file, 7), (std::vector<int>{1, 1, 1, 1, 2, 0, 1}));
    // The frame goes 0 to 1, 1 to 2, 2 to 0 and 0 to 1 in the seven steps. The handler was set
    // before loading, so four also means that loading reported no change.
    EXPECT_EQ(changes, 4);
}

TEST(AniIcon, FrameChoiceAndLimits) {
    TAniIconFile file;
    TAniSpec spec;
    spec.Frames = 66;
    file.LoadFromStream(Ani(spec));
    EXPECT_EQ(file.FrameCount(), 64);
    // At rate 4 a frame lasts three steps, so the third advance leaves frame 63, the last one
    // kept, and wraps.
    file.SetCurrentFrame(63);
    file.AdvanceFrame();
    file.AdvanceFrame();
    file.AdvanceFrame();
    EXPECT_EQ(file.CurrentFrame(), 0);
    file.SetCurrentFrame(100);
    EXPECT_EQ(file.CurrentFrame(), 0);

    TAniIcon control;
    control.AniFile().LoadFromStream(Ani({}));
    // Starting from frame 2 shows that an index past the end goes to 0 instead of being ignored.
    control.SetFrame(2);
    EXPECT_EQ(control.Frame(), 2);
    control.SetFrame(3);  // past the last frame
    EXPECT_EQ(control.Frame(), 0);
    control.SetVersion(QStringLiteral("9"));
    EXPECT_EQ(control.Version(), QStringLiteral("1.2.0.3"));
    control.SetAnimated(true);
    EXPECT_TRUE(control.TimerRunning());
    control.SetAnimated(false);
    EXPECT_FALSE(control.TimerRunning());
}

// The bytes with the last occurrence of AOld replaced by ANew.
QByteArray ReplaceLast(QByteArray ABytes, const QByteArray& AOld, const QByteArray& ANew) {
    // A frame header occurs once per frame, so taking the last occurrence changes the last frame
    // and leaves the earlier ones whole. AOld has to occur in ABytes.
    return ABytes.replace(ABytes.lastIndexOf(AOld), AOld.size(), ANew);
}

TEST(AniIcon, BadFilesAreRefused) {
    const QByteArray good = Ani({});
    const QByteArray iconHeader = QByteArray("icon") + U32(766);
    auto spec = [](int AFrames, int ADeclared = -1, QByteArray ARate = QByteArray()) {
        TAniSpec s;
        s.Frames = AFrames;
        s.DeclaredFrames = ADeclared;
        s.Rate = ARate;
        return s;
    };
    // Frames is the count expected after loading, even when loading raises: frames read before the
    // fault stay. Cutting 100 bytes hits the third frame, which leaves 2; a cut at byte 30 falls
    // in the header and leaves 0.
    const struct {
        const char* Name;
        QByteArray Bytes;
        bool Raises;
        int Frames;
    } table[] = {
        {"cut inside a frame", good.left(good.size() - 100), true, 2},
        {"cut inside the header", good.left(30), true, 0},
        {"frame count larger than the list", Ani(spec(2, 5)), true, 2},
        {"a frame under 766 bytes ends the frames",
         ReplaceLast(Ani(spec(2)), iconHeader, QByteArray("icon") + U32(700)), false, 1},
        {"rate chunk beyond the table and the file", Ani(spec(3, -1, QByteArray(600, '\1'))), false, 3},
        {"huge rate length", Ani(spec(3, -1, U32(1))).replace(QByteArray("rate") + U32(4), QByteArray("rate") + U32(0x7FFFFFF0)), true, 0},
        {"frame larger than the limit", ReplaceLast(Ani(spec(1)), iconHeader, QByteArray("icon") + U32(30000)), true, 0},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.Name);
        TAniIconFile file;
        if (row.Raises) {
            EXPECT_THROW(file.LoadFromStream(row.Bytes), Exception);
        } else {
            EXPECT_NO_THROW(file.LoadFromStream(row.Bytes));
        }
        EXPECT_EQ(file.FrameCount(), row.Frames);
    }
    // Only ".ani" names load; a wrong name changes nothing.
    QTemporaryDir dir;
    QFile wrong(dir.filePath(QStringLiteral("busy.cur")));
    ASSERT_TRUE(wrong.open(QIODevice::WriteOnly));
    wrong.write(good);
    wrong.close();
    TAniIconFile file;
    file.LoadFromFile(wrong.fileName());
    EXPECT_FALSE(file.HasData());
    // The same bytes load under the new name, so the name alone decided, and its upper-case ending
    // is accepted.
    EXPECT_TRUE(QFile::copy(wrong.fileName(), dir.filePath(QStringLiteral("busy.ANI"))));
    file.LoadFromFile(dir.filePath(QStringLiteral("busy.ANI")));
    EXPECT_EQ(file.FrameCount(), 3);
}

TEST(AniIcon, ShippedBusyAnimation) {
    TAniIconFile file;
    file.LoadFromFile(QStringLiteral(BRV_SHARE_DIR "/Resources/Loading2.ani"));
    ASSERT_TRUE(file.HasData());
    EXPECT_EQ(file.FrameCount(), 12);
    EXPECT_EQ(file.FrameImage(0).size(), QSize(32, 32));
    EXPECT_GT(qAlpha(file.FrameImage(0).pixel(16, 4)), 0);
    EXPECT_EQ(qAlpha(file.FrameImage(0).pixel(16, 16)), 0);
}

}  // namespace
}  // namespace brv
