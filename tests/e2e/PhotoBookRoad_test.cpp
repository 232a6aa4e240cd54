// labels: e2e
// test-main: gui
// The photo book's road as a new user walks it: the program started in a fresh home with the demo catalogue
// and no project, the wizard driven with the mouse and the keyboard (photo book, automatic, a style, a title,
// 60 photos), the filled book in the main window, one photo box moved, the book saved and the program closed;
// then the program started again and the book opened from the wizard's "Abrir proyecto", with every photo
// placed once and the move kept.
//
// Each start is a process of its own (this program run with one of the disabled tests below), so that the
// second start finds only what the first left on the disk.
#include "UserEnvironment.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "album/Frames.h"
#include "app/Program.h"
#include "app/StartUp.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/OpenAlbum.h"
#include "mainwindow/SaveAlbum.h"
#include "mainwindow/SaveAlbumAs.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.Model.h"
#include "mainwindow/main.View.h"
#include "rtl/Streams.h"
#include "rtl/Threads.h"
#include "skin/ProductListBox.h"
#include "skin/SkinForm.h"
#include "view/Album.View.h"
#include "wizard/Assistant.AutoManual.h"
#include "wizard/Assistant.CustomizeSheet.h"
#include "wizard/Assistant.Dlg.h"
#include "wizard/Assistant.FillQuorvel.h"
#include "wizard/Assistant.OpenMedia.h"
#include "wizard/Assistant.SelectCover.h"
#include "wizard/Catalog.Product.View.h"
#include "wizard/Catalog.ProductFamily.View.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace brv {
namespace {

constexpr int kPhotos = 60;
const char* const kProduct = "Fotolibro cuadrado 20x20";

QByteArray Hash(const QByteArray& ABytes) { return QCryptographicHash::hash(ABytes, QCryptographicHash::Md5).toHex(); }
QByteArray Hash(TMemoryStream& AStream) {
    return Hash(QByteArray::fromRawData(static_cast<const char*>(AStream.Memory()), static_cast<qsizetype>(AStream.Size())));
}

// The photos of the road: JPEGs of different sizes and orientations, each of its own colour and stripes.
QStringList MakePhotos(const QString& AFolder) {
    QDir().mkpath(AFolder);
    QStringList files;
    for (int i = 0; i < kPhotos; ++i) {
        const bool portrait = i % 4 == 1;
        QImage photo(portrait ? QSize(480, 720) : QSize(720 + i % 3 * 60, 480), QImage::Format_RGB32);
        photo.fill(QColor::fromHsv(i * 6, 180, 230));
        for (int x = i % 7; x < photo.width(); x += 40) {
            for (int y = 0; y < photo.height(); ++y) {
                photo.setPixel(x, y, qRgb(40, 40, 40));
            }
        }
        files << QDir(AFolder).filePath(QStringLiteral("viaje-%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
        photo.save(files.back(), "JPG", 90);
    }
    return files;
}

// Runs the main queue until ADone holds or the time is up.
bool WaitFor(const std::function<bool()>& ADone, int AMilliseconds) {
    QElapsedTimer watch;
    watch.start();
    while (!ADone() && watch.elapsed() < AMilliseconds) {
        TThread::CheckSynchronize(10);
        QApplication::processEvents();
    }
    return ADone();
}

// A click on the row of a list page that shows AText, as the mouse gives it.
bool ClickRow(TCategoryListBox& AList, const QString& AText) {
    AList.grab();  // paints the rows, which places them
    for (size_t i = 0; i < AList.Items().size(); ++i) {
        const auto& item = *AList.Items()[i];
        if (item.Text.trimmed() != AText) {
            continue;
        }
        if (item.BoundsRect.isValid()) {
            QTest::mouseClick(&AList, Qt::LeftButton, Qt::NoModifier, item.BoundsRect.center());
        } else {
            AList.ClickItem(static_cast<int>(i));
        }
        return true;
    }
    return false;
}

void Click(QPushButton* AButton) {
    ASSERT_NE(AButton, nullptr);
    ASSERT_TRUE(AButton->isVisible() && AButton->isEnabled()) << AButton->objectName().toStdString();
    QTest::mouseClick(AButton, Qt::LeftButton);
}

// Where each photo of the book lies: the hash of the stored picture of every photo box -> the boxes.
struct TPlacement {
    int Sheet;
    TFrameBox* Box;
};
std::multimap<QByteArray, TPlacement> Placements(TCustomAlbumStorage& AProject) {
    std::multimap<QByteArray, TPlacement> placed;
    TSheetList* sheets = AProject.Album()->Sheets();
    for (int s = 0; s < sheets->Count(); ++s) {
        TLayerList* layers = sheets->Get(s)->Layers();
        for (int i = 0; i < layers->Count(); ++i) {
            auto* box = dynamic_cast<TFrameBox*>(layers->Get(i));
            if (box == nullptr || box->Background() || box->FrameRef() == nullptr) {
                continue;
            }
            if (std::unique_ptr<TMemoryStream> stream = AProject.GetImageStream(box->FrameRef())) {
                placed.insert({Hash(*stream), TPlacement{s, box}});
            }
        }
    }
    return placed;
}

// The photos' hashes -> their file names.
std::map<QByteArray, QString> PhotoHashes(const QString& AFolder) {
    std::map<QByteArray, QString> hashes;
    for (const QFileInfo& file : QDir(AFolder).entryInfoList({QStringLiteral("*.jpg")}, QDir::Files)) {
        QFile photo(file.filePath());
        if (photo.open(QIODevice::ReadOnly)) {
            hashes[Hash(photo.readAll())] = file.fileName();
        }
    }
    return hashes;
}

// Every photo in exactly one box; the lines "PLACED <file> <sheet> <left> <top> <right> <bottom>".
QStringList CheckEveryPhotoPlacedOnce(TCustomAlbumStorage& AProject, const QString& AFolder) {
    const auto placed = Placements(AProject);
    QStringList lines;
    for (const auto& [hash, file] : PhotoHashes(AFolder)) {
        const auto [first, last] = placed.equal_range(hash);
        const auto count = std::distance(first, last);
        EXPECT_EQ(count, 1) << file.toStdString() << " is in " << count << " boxes";
        if (count == 1) {
            const TRect r = first->second.Box->BoundRect();
            lines << QStringLiteral("PLACED %1 %2 %3 %4 %5 %6")
                         .arg(file)
                         .arg(first->second.Sheet)
                         .arg(r.Left)
                         .arg(r.Top)
                         .arg(r.Right)
                         .arg(r.Bottom);
        }
    }
    EXPECT_EQ(lines.size(), kPhotos);
    return lines;
}

// One start of the program in the home the parent made: set up as main() sets it up, every dialog answered
// by the script.
class TProgramStart {
public:
    explicit TProgramStart(std::function<int(QDialog&)> AAnswer)
        : FScript([this, AAnswer](QDialog& ADialog) {
              Dialogs << ADialog.metaObject()->className();
              return AAnswer(ADialog);
          }) {
        Ready = SetUpProgram({QCoreApplication::applicationFilePath()});
        if (Ready) {
            Result = TStartUpFrm::Execute({QCoreApplication::applicationFilePath()});
        }
    }
    ~TProgramStart() { TearDownProgram(); }

    bool Ready = false;
    TStartUpResult Result;
    QStringList Dialogs;

private:
    TScriptedDialogs FScript;
};

// The answers of a user: the save's name typed, its progress left to run, anything else cancelled.
int UserAnswer(QDialog& ADialog) {
    if (auto* save = dynamic_cast<TSaveAlbumAsDlg*>(&ADialog)) {
        save->show();
        save->NameEdit()->setText(QStringLiteral("Viaje"));
        QTest::keyClick(save->NameEdit(), Qt::Key_Return);
        const int result = save->result();
        save->hide();
        return result;
    }
    // The save's progress runs while it shows and closes it when done.
    if (dynamic_cast<TSaveAlbumDlg*>(&ADialog) != nullptr) {
        ADialog.show();
        WaitFor([&] { return !ADialog.isVisible(); }, 60000);
        return ADialog.result();
    }
    return int(mrCancel);
}

QString PhotoFolder() { return qEnvironmentVariable("BRV_ROAD_PHOTOS"); }

// ---------------------------------------------------------------------------------------------------------
// The two starts, run by the road below in processes of their own

TEST(PhotoBookRoadStart, DISABLED_MakeTheBook) {
    TProgramStart start(UserAnswer);
    ASSERT_TRUE(start.Ready);
    ASSERT_FALSE(start.Result.Terminate);
    // No project: the wizard shows.
    ASSERT_NE(AssistantDlg, nullptr);
    ASSERT_TRUE(AssistantDlg->isVisible());
    QStringList photos;
    for (const QFileInfo& file : QDir(PhotoFolder()).entryInfoList({QStringLiteral("*.jpg")}, QDir::Files)) {
        photos << file.filePath();
    }
    ASSERT_EQ(photos.size(), kPhotos);
    // The picker's choice: the whole folder.
    AssistantDlg->OpenMediaPage()->RunPicker = [photos](TOpenMediaRules&, Frames::TFrameList&) { return photos; };

    const QString style = qEnvironmentVariable("BRV_ROAD_STYLE");
    QStringList walked;
    for (int step = 0; step < 30 && AssistantDlg != nullptr && AssistantDlg->isVisible(); ++step) {
        QWidget* page = AssistantDlg->CurrentForm();
        ASSERT_NE(page, nullptr);
        walked << page->objectName();
        const auto state = AssistantDlg->State();
        if (auto* family = qobject_cast<TCatalogProductFamilyView*>(page)) {
            // The first panel: photo books.
            QTest::mouseClick(family->Panels()[0].Panel, Qt::LeftButton);
        } else if (auto* product = qobject_cast<TCatalogProductView*>(page)) {
            if (!ClickRow(*product->ListBox(), QString::fromUtf8(kProduct))) {
                // The product lies in a group: open the groups first.
                ASSERT_TRUE(ClickRow(*product->ListBox(), QStringLiteral("Fotolibros")));
                ASSERT_TRUE(ClickRow(*product->ListBox(), QString::fromUtf8(kProduct)));
            }
            Click(product->NextButton());
        } else if (auto* mode = qobject_cast<TAssistantAutoManualFrm*>(page)) {
            Click(mode->AutoButton());
        } else if (auto* styles = qobject_cast<TAssistantSelectStyleFrm*>(page)) {
            ASSERT_TRUE(ClickRow(*styles->ListBox(), style)) << style.toStdString();
            Click(styles->NextButton());
        } else if (auto* cover = qobject_cast<TAssistantSelectCoverBackgroundFrm*>(page)) {
            cover->Tittle()->selectAll();
            QTest::keyClicks(cover->Tittle(), QStringLiteral("Viaje a Lisboa"));
            Click(cover->NextButton());
        } else if (auto* media = qobject_cast<TAssistantOpenMediaFrm*>(page)) {
            ASSERT_TRUE(WaitFor([&] { return media->Frames().Count() == kPhotos; }, 60000));
            Click(media->NextButton());
        } else if (auto* fill = qobject_cast<TAssistantFillQuorvelFrm*>(page)) {
            const QPointer<TAssistantFillQuorvelFrm> watched(fill);
            const bool handed = WaitFor(
                [&] {
                    return AssistantDlg == nullptr || !AssistantDlg->isVisible() ||
                           (watched && watched->PreviousButton()->isVisible());
                },
                300000);
            ASSERT_TRUE(handed && (AssistantDlg == nullptr || !AssistantDlg->isVisible()))
                << "the filling did not end well: "
                << (watched ? (watched->Title()->text() + QLatin1Char('|') + watched->Label1()->text() +
                               QLatin1Char('|') + watched->Label2()->text())
                                  .toStdString()
                            : std::string())
                << " after " << walked.join(QStringLiteral(" > ")).toStdString() << "; dialogs "
                << start.Dialogs.join(QStringLiteral(", ")).toStdString();
            break;
        } else if (auto* other = qobject_cast<TCatalogStepPage*>(page)) {
            // A step whose proposed choice suits the road (the cover, the sheet).
            Click(other->NextButton());
        }
        QApplication::processEvents();
        ASSERT_TRUE(AssistantDlg == nullptr || AssistantDlg->State() != state || !AssistantDlg->isVisible())
            << "the step stayed on " << page->objectName().toStdString() << " after "
            << walked.join(QStringLiteral(" > ")).toStdString() << "; dialogs "
            << start.Dialogs.join(QStringLiteral(", ")).toStdString();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::printf("WALKED %s\n", qPrintable(walked.join(QStringLiteral(" > "))));

    // The filled book in the main window.
    ASSERT_NE(mainView, nullptr);
    ASSERT_TRUE(mainView->isVisible());
    TMainModel& model = mainView->Model();
    ASSERT_NE(model.Project(), nullptr);
    CheckEveryPhotoPlacedOnce(*model.Project(), PhotoFolder());

    // One photo box moved: the first inner sheet, its first photo box picked with the mouse and moved with
    // the move tool and the arrow keys.
    mainView->resize(1280, 900);
    QApplication::processEvents();
    mainView->FindAction(QStringLiteral("ActionNextPage"))->trigger();
    QApplication::processEvents();
    auto* viewer = qobject_cast<TAlbumViewer*>(mainView->Canvas()->Widget());
    ASSERT_NE(viewer, nullptr);
    viewer->Relayout();
    TFrameBox* box = nullptr;
    for (int i = 0; i < model.Layers()->Count() && box == nullptr; ++i) {
        auto* candidate = dynamic_cast<TFrameBox*>(model.Layers()->Get(i));
        if (candidate != nullptr && !candidate->Background() && candidate->FrameRef() != nullptr) {
            box = candidate;
        }
    }
    ASSERT_NE(box, nullptr);
    const TPoint centre = viewer->Bmp2Scr(box->GetCenter());
    QTest::mouseClick(viewer->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(centre.X, centre.Y));
    QApplication::processEvents();
    ASSERT_EQ(model.Layer(), box);
    const TRect before = box->BoundRect();
    mainView->FindAction(QStringLiteral("ActionMoveLayer"))->trigger();
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(viewer, Qt::Key_Right, Qt::ControlModifier);
    }
    mainView->FindAction(QStringLiteral("ActionLayerSelection"))->trigger();
    ASSERT_NE(box->BoundRect(), before);
    ASSERT_EQ(box->BoundRect().Width(), before.Width());
    const std::unique_ptr<TMemoryStream> moved = model.Project()->GetImageStream(box->FrameRef());
    ASSERT_NE(moved, nullptr);
    const TRect after = box->BoundRect();
    std::printf("MOVED %s %d %d %d %d\n", Hash(*moved).constData(), after.Left, after.Top, after.Right,
                after.Bottom);

    // Saved with "Guardar como" under a name of the user's, then the window closed.
    mainView->FindAction(QStringLiteral("ActionSaveAlbumAs"))->trigger();
    QApplication::processEvents();
    const QString saved = model.Project()->FileName();
    EXPECT_EQ(QFileInfo(saved).fileName(), QStringLiteral("Viaje.Qrv")) << start.Dialogs.join(QLatin1Char(' ')).toStdString();
    std::printf("SAVED %s\n", qPrintable(saved));
    for (const QString& line : CheckEveryPhotoPlacedOnce(*model.Project(), PhotoFolder())) {
        std::printf("%s\n", qPrintable(line));
    }
    std::fflush(stdout);
    mainView->close();
    QApplication::processEvents();
}

TEST(PhotoBookRoadStart, DISABLED_OpenTheBookAgain) {
    TProgramStart start(UserAnswer);
    ASSERT_TRUE(start.Ready);
    // The program's end kept the project of the run: the next start opens it again, without the wizard.
    EXPECT_TRUE(AssistantDlg == nullptr || !AssistantDlg->isVisible());
    QApplication::processEvents();
    ASSERT_NE(mainView, nullptr);
    ASSERT_NE(mainView->Model().Project(), nullptr);
    std::printf("OPENED %s\n", qPrintable(mainView->Model().Project()->FileName()));
    for (const QString& line : CheckEveryPhotoPlacedOnce(*mainView->Model().Project(), PhotoFolder())) {
        std::printf("%s\n", qPrintable(line));
    }
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------------------------------------
// The road

struct TRun {
    bool Passed = false;
    QStringList Lines;
    QString Output;
};

TRun RunStart(const char* ATest, const QString& APhotos, const QString& AStyle) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("BRV_ROAD_PHOTOS"), APhotos);
    environment.insert(QStringLiteral("BRV_ROAD_STYLE"), AStyle);
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_also_run_disabled_tests"),
                   QStringLiteral("--gtest_filter=PhotoBookRoadStart.") + QString::fromLatin1(ATest)});
    TRun run;
    if (!program.waitForFinished(600000)) {
        program.kill();
        program.waitForFinished();
    }
    run.Output = QString::fromUtf8(program.readAll());
    run.Passed = program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
    for (const QString& line : run.Output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("PLACED ")) || line.startsWith(QLatin1String("MOVED ")) ||
            line.startsWith(QLatin1String("SAVED ")) || line.startsWith(QLatin1String("OPENED ")) ||
            line.startsWith(QLatin1String("WALKED "))) {
            run.Lines << line;
        }
    }
    return run;
}

QStringList Starting(const QStringList& ALines, const QString& APrefix) {
    QStringList result;
    for (const QString& line : ALines) {
        if (line.startsWith(APrefix)) {
            result << line;
        }
    }
    return result;
}

TEST(PhotoBookRoad, FilledMovedSavedAndReopened) {
    TUserEnvironment home;
    QDir().mkpath(QFileInfo(home.UserSettings()).absolutePath());
    QFile settings(home.UserSettings());
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    // No service hosts: the start-up asks no server and the demo catalogue serves.
    settings.write("[Services]\nWebServiceURL=\nRetailURL=\nRestURL=\n");
    settings.close();
    const QString photos = home.Path(QStringLiteral("home/Imágenes/Lisboa"));
    MakePhotos(photos);
    // "Moderno" (24 pages) takes the 60 photos.
    const QString style = QStringLiteral("Moderno");

    const TRun first = RunStart("DISABLED_MakeTheBook", photos, style);
    ASSERT_TRUE(first.Passed) << first.Output.toStdString();
    const QStringList moved = Starting(first.Lines, QStringLiteral("MOVED "));
    ASSERT_EQ(moved.size(), 1) << first.Output.toStdString();
    const QStringList saved = Starting(first.Lines, QStringLiteral("SAVED "));
    ASSERT_EQ(saved.size(), 1);
    const QStringList placed = Starting(first.Lines, QStringLiteral("PLACED "));
    EXPECT_EQ(placed.size(), kPhotos);

    const TRun second = RunStart("DISABLED_OpenTheBookAgain", photos, style);
    ASSERT_TRUE(second.Passed) << second.Output.toStdString();
    // The same book, every photo where the first start left it: the moved box too.
    EXPECT_EQ(Starting(second.Lines, QStringLiteral("OPENED ")).value(0).mid(7), saved[0].mid(6));
    EXPECT_EQ(Starting(second.Lines, QStringLiteral("PLACED ")), placed);
    // The moved photo's box in the reopened book.
    const QStringList parts = moved[0].split(QLatin1Char(' '));
    ASSERT_EQ(parts.size(), 6);
    const auto hashes = PhotoHashes(photos);
    const auto photo = hashes.find(parts[1].toLatin1());
    ASSERT_NE(photo, hashes.end());
    const QString where = Starting(second.Lines, QStringLiteral("PLACED ") + photo->second + QLatin1Char(' ')).value(0);
    EXPECT_TRUE(where.endsWith(QStringLiteral(" %1 %2 %3 %4").arg(parts[2], parts[3], parts[4], parts[5])))
        << where.toStdString() << " / " << moved[0].toStdString();
}

}  // namespace
}  // namespace brv
