// The photo picker: its information table, the grid's size, which files it offers, the OK and close rules,
// and the check of files of unknown type before anything is allocated; the thumbnail loader's dropped
// requests and bounded batches, and the grid that drops the decoding of cells scrolled past.
// labels: picker
#include "album/Frames.h"
#include "dunmarro/maindefs.h"
#include "openimages/OpenImages.h"
#include "openimages/ThumbnailGrid.h"
#include "openimages/Thumbnails.h"
#include "platform/imagepack/IEFileFormats.h"
#include "skin/SkinForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>

#include "common/TestPictures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>

namespace brv {
namespace {

QString Touch(const QString& AFolder, const QString& AName, const QByteArray& AContent = {}) {
    const QString path = QDir::toNativeSeparators(AFolder + QLatin1Char('/') + AName);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(AContent);
    return path;
}


TEST(PickerTest, InformationTextFollowsTheTable) {
    struct TCase {
        int Chosen, Min, Max;
        int Text, P, Q;
    };
    const TCase cases[] = {
        {15, 20, 40, 15506, 5, 25},  // 5 in the project and 10 selected
        {0, 24, 24, 15502, 24, 24},  {0, 1, 1, 15501, 1, 1},    {0, 10, 20, 15503, 10, 20},
        {1, 2, 2, 15504, 1, 1},      {5, 20, 20, 15505, 15, 15}, {40, 20, 40, 15510, 20, 0},
        {39, 20, 40, 15511, 19, 1},  {20, 20, 40, 15512, 0, 20}, {42, 41, 41, 15507, 1, 1},
        {45, 43, 43, 15508, 2, 2},   {41, 20, 40, 15509, 21, 1},
    };
    for (const TCase& c : cases) {
        const TFramesInfo info = FramesInfo(c.Chosen, c.Min, c.Max);
        EXPECT_EQ(info.TextID, c.Text) << c.Chosen << " in " << c.Min << ".." << c.Max;
        EXPECT_EQ(info.P, c.P) << c.Chosen;
        EXPECT_EQ(info.Q, c.Q) << c.Chosen;
    }
}

TEST(PickerTest, GridSizeNeverReachesZeroRows) {
    // 794 / 8 - 6 = 93.25; 594 / (69.75 + 6 + 16) = 6.47 rows; 594 / 6 - 6 = 93.
    TPickerGridSize size = PickerGridSize(800, 600, 8, 6, 6, 16);
    EXPECT_EQ(size.ThumbWidth, 93);
    EXPECT_EQ(size.Rows, 6);
    EXPECT_EQ(size.ThumbHeight, 93);
    // A client lower than one thumbnail: one row, not a division by zero.
    size = PickerGridSize(800, 20, 2, 6, 6, 16);
    EXPECT_EQ(size.Rows, 1);
    EXPECT_GE(size.ThumbHeight, 1);
    size = PickerGridSize(0, 0, 8, 6, 6, 16);
    EXPECT_GE(size.ThumbWidth, 1);
    EXPECT_GE(size.Rows, 1);
}

TEST(PickerTest, OffersPicturesOnlyAndHidesLoadedOnes) {
    QTemporaryDir dir;
    const QString a = Touch(dir.path(), QStringLiteral("a.jpg"));
    Touch(dir.path(), QStringLiteral("b.png"));
    Touch(dir.path(), QStringLiteral("clip.avi"));
    Touch(dir.path(), QStringLiteral("notes.txt"));
    Touch(dir.path(), QStringLiteral("e.JPG"));
    Frames::TFrameList frames;
    frames.Add(std::make_unique<Frames::TFrame>(a.toUpper()));
    auto names = [](const QStringList& AFiles) {
        QStringList result;
        for (const QString& file : AFiles) {
            result.append(QFileInfo(file).fileName());
        }
        return result;
    };
    EXPECT_EQ(names(PictureFilesOf(dir.path(), &frames, true)), QStringList({"b.png", "e.JPG"}));
    EXPECT_EQ(names(PictureFilesOf(dir.path(), &frames, false)), QStringList({"a.jpg", "b.png", "e.JPG"}));
    EXPECT_EQ(names(PictureFilesOf(dir.path(), nullptr, true)), QStringList({"a.jpg", "b.png", "e.JPG"}));
}

class PickerDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("XDG_CONFIG_HOME", FConfig.path().toUtf8());
        MainDefs = std::make_unique<TMainDefs>();
        FSavedPath = LastImagesPath;
        LastImagesPath = FDir.path();
    }
    void TearDown() override {
        LastImagesPath = FSavedPath;
        MainDefs.reset();
    }

    QTemporaryDir FConfig;
    QTemporaryDir FDir;
    QString FSavedPath;
};

TEST_F(PickerDialogTest, EveryPictureLoadedShowsAnEmptyGridWithoutOk) {
    Frames::TFrameList frames;
    for (const char* name : {"uno.jpg", "dos.jpg"}) {
        frames.Add(std::make_unique<Frames::TFrame>(WriteTestJpeg(FDir.path(), QString::fromLatin1(name))));
    }
    TOpenImagesDlg picker;
    picker.FFrames = &frames;
    picker.show();
    EXPECT_EQ(picker.Thumbnails()->Count(), 0);
    EXPECT_FALSE(picker.OkBtn()->isVisible());
    // The empty grid says why, and how to see the photos.
    auto* empty = picker.findChild<QLabel*>(QStringLiteral("EmptyLbl"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_TRUE(empty->text().contains(QStringLiteral("ya están en el proyecto")))
        << empty->text().toStdString();
    // Showing the loaded photos again: they come back, and nothing is selected yet.
    picker.SetHideFrames(false);
    EXPECT_EQ(picker.Thumbnails()->Count(), 2);
    EXPECT_FALSE(picker.OkBtn()->isVisible());
    EXPECT_FALSE(empty->isVisible());
    picker.Thumbnails()->Loader().WaitForDone();
}

TEST_F(PickerDialogTest, OkGivesTheFilesInSelectionOrderAndRemembersTheFolder) {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        WriteTestJpeg(FDir.path(), QString::fromLatin1(name));
    }
    const QString workingFolder = QDir::currentPath();
    TOpenImagesDlg picker;
    picker.FNumberOfFramesMin = 20;
    picker.FNumberOfFramesMax = 40;
    picker.show();
    ASSERT_EQ(picker.Thumbnails()->Count(), 3);
    picker.Thumbnails()->Loader().WaitForDone();
    picker.Thumbnails()->SetMultiSelect(true);
    picker.Thumbnails()->SetSelectedIndex(2);
    EXPECT_TRUE(picker.OkBtn()->isVisible());
    EXPECT_TRUE(picker.Info2Lbl()->isVisible());
    LastImagesPath.clear();
    picker.Thumbnails()->SelectAll();
    EXPECT_EQ(picker.NumberOfFrames(), 3);
    EXPECT_FALSE(picker.AllBtn()->isEnabled());
    picker.OkBtnClick();
    EXPECT_EQ(picker.result(), mrOk);
    ASSERT_EQ(picker.FFiles.size(), 3);
    EXPECT_EQ(QFileInfo(picker.FFiles[0]).fileName(), QStringLiteral("c.jpg"));
    EXPECT_EQ(QFileInfo(picker.FFiles[1]).fileName(), QStringLiteral("a.jpg"));
    EXPECT_EQ(QDir(LastImagesPath), QDir(FDir.path()));
    // The picker reads its folder without making it the process's working folder, and gives whole paths.
    EXPECT_EQ(QDir::currentPath(), workingFolder);
    EXPECT_TRUE(QFileInfo(picker.FFiles[0]).isAbsolute());
}

TEST_F(PickerDialogTest, DoesNotCloseWhileThumbnailsLoad) {
    WriteTestJpeg(FDir.path(), QStringLiteral("a.jpg"));
    int messages = 0;
    TScriptedDialogs dialogs([&](QDialog&) {
        ++messages;
        return mrOk;
    });
    TOpenImagesDlg picker;
    std::atomic<bool> release{false};
    picker.Thumbnails()->Loader().SetDecoder([&](const QString&, QSize) {
        while (!release) {
            QThread::msleep(2);
        }
        return QImage(10, 10, QImage::Format_RGB32);
    });
    picker.show();
    QApplication::processEvents();
    ASSERT_GT(picker.Thumbnails()->Pending(), 0);
    picker.FFiles = QStringList({QStringLiteral("x")});
    picker.done(mrCancel);
    EXPECT_TRUE(picker.isVisible());
    EXPECT_EQ(messages, 1);
    EXPECT_TRUE(picker.FFiles.isEmpty());
    release = true;
    picker.Thumbnails()->Loader().WaitForDone();
    picker.done(mrCancel);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(picker.result(), mrCancel);
}

TEST(ThumbnailsTest, UnknownFilesAreCheckedBeforeAnythingIsAllocated) {
    QTemporaryDir dir;
    auto dump = [&](int AWidth, int AHeight, int ARowLen, int ARows) {
        QByteArray bytes("TIEBITMAPRAW");
        for (int v : {1, AWidth, AHeight, 3 /* 24-bit */, ARowLen, 0}) {
            bytes.append(reinterpret_cast<const char*>(&v), 4);
        }
        bytes.append(QByteArray(39, '\0'));
        bytes.append(QByteArray(qsizetype(ARowLen) * ARows, '\x40'));
        bytes.append('\0');
        return Touch(dir.path(), QStringLiteral("dump%1x%2.bin").arg(AWidth).arg(ARows), bytes);
    };
    // A header that claims 100000 x 100000 pixels in a file of a few bytes.
    const QString huge = dump(100000, 100000, 300000, 0);
    EXPECT_THROW(CheckPictureFile(huge), EIEImageError);
    EXPECT_THROW(DecodeThumbnail(huge, 64, 64), Exception);
    // Rows missing from the file.
    const QString shortRows = dump(8, 8, 24, 4);
    EXPECT_THROW(CheckPictureFile(shortRows), EIEImageError);
    // Text is no picture.
    const QString text = Touch(dir.path(), QStringLiteral("nota.jpg"), QByteArray("no soy una foto"));
    EXPECT_THROW(CheckPictureFile(text), EIEImageError);
    // A whole dump and a JPEG pass; the JPEG comes fitted into the box.
    EXPECT_NO_THROW(CheckPictureFile(dump(8, 8, 24, 8)));
    const QString jpeg = WriteTestJpeg(dir.path(), QStringLiteral("foto.jpg"), 300, 200);
    EXPECT_NO_THROW(CheckPictureFile(jpeg));
    const QImage thumb = DecodeThumbnail(jpeg, 64, 64);
    // 300 x 200 into 64 x 64: 64 wide, 42.7 high.
    EXPECT_EQ(thumb.width(), 64);
    EXPECT_NEAR(thumb.height(), 42.7, 1.0);
    EXPECT_TRUE(DecodeThumbnail(dir.path() + QStringLiteral("/missing.jpg"), 64, 64).isNull());
}

// A decoder that waits for a gate and notes which files it decoded.
struct TGatedDecoder {
    std::atomic<bool> Open{false};
    std::mutex Lock;
    std::set<QString> Decoded;
    TThumbnailLoader::TDecoder Decoder() {
        return [this](const QString& AFileName, QSize) {
            while (!Open) {
                QThread::msleep(1);
            }
            std::lock_guard<std::mutex> lock(Lock);
            Decoded.insert(AFileName);
            return QImage(4, 4, QImage::Format_RGB32);
        };
    }
};

TEST(ThumbnailsTest, ForgottenRequestsAreNeitherDecodedNorAnsweredAndAnswersComeInBatches) {
    TGatedDecoder gate;
    TThumbnailLoader loader(nullptr, 1);
    loader.SetDecoder(gate.Decoder());
    loader.SetBatchSize(3);
    std::vector<quint64> loaded;
    QObject::connect(&loader, &TThumbnailLoader::Loaded, [&](quint64 AKey, const QImage&) { loaded.push_back(AKey); });
    for (quint64 key = 1; key <= 10; ++key) {
        loader.Request(key, QStringLiteral("f%1").arg(key), QSize(4, 4));
    }
    // The newest request is taken first; the others wait for the one worker. 2, 4 and 6 are not wanted any
    // more, and 10 is asked for again (replacing its first request).
    loader.Forget(2);
    loader.Forget(4);
    loader.Forget(6);
    loader.Request(10, QStringLiteral("f10"), QSize(4, 4));
    EXPECT_EQ(loader.Pending(), 7);
    EXPECT_FALSE(loader.IsPending(4));
    gate.Open = true;
    // Each turn of the event loop delivers at most a batch.
    for (int turn = 0; turn < 200 && loader.Pending() > 0; ++turn) {
        const size_t before = loaded.size();
        QThread::msleep(5);
        QApplication::processEvents();
        EXPECT_LE(loaded.size() - before, 3u);
    }
    loader.WaitForDone();
    std::set<quint64> keys(loaded.begin(), loaded.end());
    EXPECT_EQ(keys, (std::set<quint64>{1, 3, 5, 7, 8, 9, 10}));
    EXPECT_EQ(loaded.size(), 7u);
    for (const char* name : {"f2", "f4", "f6"}) {
        EXPECT_EQ(gate.Decoded.count(QString::fromLatin1(name)), 0u) << name;
    }
}

TEST(ThumbnailsTest, TheGridDropsTheDecodingOfCellsScrolledPast) {
    TGatedDecoder gate;
    TThumbnailGrid grid;
    grid.Loader().SetDecoder(gate.Decoder());
    grid.resize(300, 200);
    grid.SetThumbSize(64, 64);
    grid.SetSource([](int AIndex) {
        TThumbnailGrid::TCell cell;
        cell.FileName = QStringLiteral("cell%1").arg(AIndex);
        return cell;
    });
    grid.SetCount(400);
    grid.show();
    QApplication::processEvents();
    grid.viewport()->repaint();
    const int onScreen = grid.Pending();
    ASSERT_GT(onScreen, 0);
    // Down the whole list while nothing is decoded: only the cells near the view stay asked for.
    QScrollBar* bar = grid.verticalScrollBar();
    for (int value = 0; value <= bar->maximum(); value += 70) {
        bar->setValue(value);
        grid.viewport()->repaint();
    }
    bar->setValue(bar->maximum());
    grid.viewport()->repaint();
    EXPECT_LE(grid.Pending(), onScreen + 2 * grid.Columns());
    gate.Open = true;
    grid.Loader().WaitForDone();
    // What the workers had begun before the view moved on is finished; the other cells passed on the way
    // were never decoded.
    EXPECT_LT(gate.Decoded.size(), size_t(onScreen + 2 * grid.Columns() + 8));
    EXPECT_EQ(gate.Decoded.count(QStringLiteral("cell200")), 0u);
    EXPECT_EQ(gate.Decoded.count(QStringLiteral("cell399")), 1u);
    EXPECT_TRUE(grid.HasPicture(399));
    // Back at the top, the first cell is asked for again and arrives.
    bar->setValue(0);
    grid.viewport()->repaint();
    grid.Loader().WaitForDone();
    grid.viewport()->repaint();
    EXPECT_TRUE(grid.HasPicture(0));
}

}  // namespace
}  // namespace brv
