// labels: motors wholeprogram
// timeout: 900
// The headless layout command end to end on the demo catalogue of the build: a photo book of the demo
// style "Clásico" from generated photos, the same again with the same seed, the same style run by the other
// photo-book motors, and the failures it reports.
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/Streams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

#include "BrevaneVersion.h"

namespace brv {
namespace {

class LayoutCommandTest : public ::testing::Test {
protected:
    LayoutCommandTest() { WritePhotos(QStringLiteral("fotos"), 30); }

    // ACount landscape and portrait photos, four of five landscape, in the test folder's AFolder.
    void WritePhotos(const QString& AFolder, int ACount) {
        QDir(Dir.path()).mkpath(AFolder);
        for (int i = 0; i < ACount; ++i) {
            const bool landscape = i % 5 != 4;
            TIEBitmap bitmap(landscape ? 60 : 40, landscape ? 40 : 60);
            TImageEnIO io(&bitmap);
            TFileStreamEx file(
                Dir.filePath(AFolder + QStringLiteral("/foto%1.jpg").arg(i, 2, 10, QLatin1Char('0'))),
                fmCreate);
            io.SaveToStream(file, 3);
        }
    }

    // Runs the command with these arguments after the catalogue's; answers the exit code.
    int Run(const QStringList& AArguments, QString* AErrors = nullptr) {
        QProcess process;
        process.setProgram(QStringLiteral(BRV_LAYOUT_COMMAND));
        process.setArguments(QStringList{QStringLiteral("--catalogue"), QStringLiteral(BRV_SHARE_DIR)} +
                             AArguments);
        process.start();
        EXPECT_TRUE(process.waitForFinished(120000));
        if (AErrors != nullptr) {
            *AErrors = QString::fromUtf8(process.readAllStandardError());
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    QStringList Book(const QString& AName, const QString& ASeed) {
        return {QStringLiteral("--product"), QStringLiteral("1"),
                QStringLiteral("--style"),   QStringLiteral("Styles\\clasico.xml"),
                QStringLiteral("--photos"),  Dir.filePath(QStringLiteral("fotos")),
                QStringLiteral("--out"),     Dir.filePath(AName + QStringLiteral(".Qrv")),
                QStringLiteral("--summary"), Dir.filePath(AName + QStringLiteral(".json")),
                QStringLiteral("--seed"),    ASeed,
                QStringLiteral("--work"),    Dir.filePath(QStringLiteral("trabajo"))};
    }
    // The demo style "Clásico" with AFrom replaced by ATo, as the style file AName in the test folder.
    QString StyleVariant(const QString& AName, const QByteArray& AFrom, const QByteArray& ATo) {
        QFile demo(QStringLiteral(BRV_SHARE_DIR "/Styles/clasico.xml"));
        EXPECT_TRUE(demo.open(QIODevice::ReadOnly));
        const QByteArray style = demo.readAll();
        EXPECT_TRUE(style.contains(AFrom));
        const QString file = Dir.filePath(AName);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(style).replace(AFrom, ATo));
        return file;
    }
    // The photo boxes of a made project that could take a photo and have none (placeholders and
    // backgrounds aside).
    int EmptyPhotoBoxes(const QString& AName) {
        TCustomAlbumStorage project;
        project.LoadFromFile(Dir.filePath(AName + QStringLiteral(".Qrv")), true);
        project.SetPreview(true);
        int empty = 0;
        for (int i = 0; i < project.Album()->Sheets()->Count(); ++i) {
            TLayerList* layers = project.Album()->Sheets()->Get(i)->Layers();
            for (int j = 0; j < layers->Count(); ++j) {
                auto* box = dynamic_cast<TFrameBox*>(layers->Get(j));
                if (box == nullptr) {
                    continue;
                }
                (void)box->Name();  // reading the name loads the box
                if (!box->Background() && !box->IsNamed() && box->FrameRef() == nullptr) {
                    ++empty;
                }
            }
        }
        return empty;
    }
    // The photos of a made project whose box lies over two pages of its sheet, as "sheet:photo".
    QStringList PhotosAcrossTheFold(const QString& AName) {
        TCustomAlbumStorage project;
        project.LoadFromFile(Dir.filePath(AName + QStringLiteral(".Qrv")), true);
        project.SetPreview(true);
        QStringList across;
        for (int i = 0; i < project.Album()->Sheets()->Count(); ++i) {
            TSheet* sheet = project.Album()->Sheets()->Get(i);
            if (sheet == project.Album()->Cover()) {
                continue;
            }
            TLayerList* layers = sheet->Layers();
            for (int j = 0; j < layers->Count(); ++j) {
                auto* box = dynamic_cast<TFrameBox*>(layers->Get(j));
                if (box == nullptr) {
                    continue;
                }
                const QString name = box->Name();
                if (box->Background() || box->FrameRef() == nullptr) {
                    continue;
                }
                const TRect rect = box->BoundRect();
                int pages = 0;
                for (TPage* page : *sheet->Pages()) {
                    const TRect area = page->BoundRect();
                    pages += std::max(area.Left, rect.Left) < std::min(area.Right, rect.Right) &&
                             std::max(area.Top, rect.Top) < std::min(area.Bottom, rect.Bottom);
                }
                if (pages > 1) {
                    across << QStringLiteral("%1:%2").arg(i).arg(QFileInfo(name).fileName());
                }
            }
        }
        return across;
    }
    QJsonObject Summary(const QString& AName) {
        QFile file(Dir.filePath(AName + QStringLiteral(".json")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    QTemporaryDir Dir;
};

// The style fixes 20 pages: the first page, nine spreads and the last page, laid out from the photos.
TEST_F(LayoutCommandTest, MakesABookOfTheDemoStyleTheSameForTheSameSeed) {
    QString errors;
    ASSERT_EQ(Run(Book(QStringLiteral("a"), QStringLiteral("5")), &errors), 0) << errors.toStdString();
    ASSERT_EQ(Run(Book(QStringLiteral("b"), QStringLiteral("5")), &errors), 0) << errors.toStdString();
    const QJsonObject a = Summary(QStringLiteral("a"));
    EXPECT_EQ(a, Summary(QStringLiteral("b")));
    EXPECT_EQ(a.value(QStringLiteral("motor")).toString(), QStringLiteral("v2"));
    EXPECT_EQ(a.value(QStringLiteral("seed")).toInt(), 5);
    EXPECT_EQ(a.value(QStringLiteral("style")).toString(), QStringLiteral("Clásico"));
    EXPECT_EQ(a.value(QStringLiteral("numberOfPages")).toInt(), 20);
    EXPECT_EQ(a.value(QStringLiteral("photos")).toInt(), 30);
    const QJsonArray sheets = a.value(QStringLiteral("sheets")).toArray();
    ASSERT_EQ(sheets.size(), 11);
    EXPECT_EQ(sheets.first().toObject().value(QStringLiteral("layout")).toString(), QStringLiteral("primera-pagina"));
    EXPECT_EQ(sheets.last().toObject().value(QStringLiteral("layout")).toString(), QStringLiteral("ultima-pagina"));
    int used = 0;
    for (const QJsonValue& sheet : sheets) {
        used += static_cast<int>(sheet.toObject().value(QStringLiteral("photos")).toArray().size());
    }
    EXPECT_EQ(used, a.value(QStringLiteral("photosUsed")).toInt());
    EXPECT_GT(used, 20);

    // The project opens with the sheets the summary describes.
    TCustomAlbumStorage project;
    project.LoadFromFile(Dir.filePath(QStringLiteral("a.Qrv")), true);
    EXPECT_EQ(project.Album()->Sheets()->Count(), 11);
    EXPECT_EQ(project.Album()->ID(), 1);
    // Nothing of the run stays in the work folder's temporary projects.
    EXPECT_TRUE(QDir(Dir.filePath(QStringLiteral("trabajo/tmp"))).entryList(QDir::Files).isEmpty());
}

// The demo style with its "Motor" set to another motor, as a style file of the test folder.
TEST_F(LayoutCommandTest, RunsTheOtherPhotoBookMotorsOnTheProductsSheets) {
    // The product takes 20 to 100 pages in steps of 2, laid on the first page alone, spreads, and the last
    // page alone: N pages make N / 2 + 1 sheets. The style asks for 20 pages; --pages overrides it.
    struct TCase {
        const char* Motor;
        const char* Pages;
        int NumberOfPages;
    };
    for (const TCase& c : {TCase{"v1", "24", 24}, TCase{"OneOne", "24", 24}, TCase{"v1", "28", 28}}) {
        const QString name = QStringLiteral("%1-%2").arg(QLatin1String(c.Motor)).arg(c.NumberOfPages);
        SCOPED_TRACE(name.toStdString());
        const QString styleFile = StyleVariant(name + QStringLiteral(".xml"), "<Motor>v2</Motor>",
                                               "<Motor>" + QByteArray(c.Motor) + "</Motor>");
        QStringList args = Book(name, QStringLiteral("3"));
        args[3] = styleFile;
        if (c.Pages != nullptr) {
            args << QStringLiteral("--pages") << QLatin1String(c.Pages);
        }
        QString errors;
        ASSERT_EQ(Run(args, &errors), 0) << errors.toStdString();
        const QJsonObject summary = Summary(name);
        EXPECT_EQ(summary.value(QStringLiteral("motor")).toString(), QLatin1String(c.Motor));
        EXPECT_EQ(summary.value(QStringLiteral("numberOfPages")).toInt(), c.NumberOfPages);
        const QJsonArray sheets = summary.value(QStringLiteral("sheets")).toArray();
        ASSERT_EQ(sheets.size(), c.NumberOfPages / 2 + 1);
        int pages = 0;
        int laidOut = 0;
        for (const QJsonValue& sheet : sheets) {
            pages += static_cast<int>(sheet.toObject().value(QStringLiteral("pages")).toArray().size());
            laidOut += sheet.toObject().value(QStringLiteral("layout")).isString() ? 1 : 0;
        }
        EXPECT_EQ(pages, c.NumberOfPages);
        EXPECT_EQ(sheets.first().toObject().value(QStringLiteral("pages")).toArray().size(), 1);
        EXPECT_EQ(sheets.last().toObject().value(QStringLiteral("pages")).toArray().size(), 1);
        // The motors report the templates they applied; every photo has its place.
        EXPECT_GT(laidOut, 0);
        EXPECT_EQ(summary.value(QStringLiteral("photosUsed")).toInt(), 30);
    }
}

// With a free page count the book gets the pages its photos need, and every photo is placed.
TEST_F(LayoutCommandTest, AFreePageCountPlacesEveryPhoto) {
    QStringList args = Book(QStringLiteral("libre"), QStringLiteral("5"));
    args << QStringLiteral("--pages") << QStringLiteral("0");
    QString errors;
    ASSERT_EQ(Run(args, &errors), 0) << errors.toStdString();
    const QJsonObject summary = Summary(QStringLiteral("libre"));
    EXPECT_EQ(summary.value(QStringLiteral("photosUsed")).toInt(), 30);
    // The product's pages: 20 to 100 in steps of 2, laid as the first page, spreads and the last page.
    const int pages = summary.value(QStringLiteral("numberOfPages")).toInt();
    EXPECT_GE(pages, 20);
    EXPECT_LT(pages, 40);
    EXPECT_EQ(pages % 2, 0);
    EXPECT_EQ(summary.value(QStringLiteral("sheets")).toArray().size(), pages / 2 + 1);
}

// A run that cannot place every photo is no success: it says how many were left out and writes nothing.
TEST_F(LayoutCommandTest, PhotosLeftOutFailTheRun) {
    const QString v1 = StyleVariant(QStringLiteral("v1.xml"), "<Motor>v2</Motor>", "<Motor>v1</Motor>");
    struct TCase {
        const char* Name;
        const char* Product;
        QString Style;
        const char* Pages;
    };
    const TCase cases[] = {
        // The first template offered on each of 20 pages holds fewer than 30 photos.
        {"v1", "1", v1, "20"},
        // A wall calendar of 13 pages.
        {"calendario", "5", QStringLiteral("Styles\\clasico.xml"), "0"},
        // Prints of one page each.
        {"copias", "4", QStringLiteral("Styles\\clasico.xml"), "0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QStringList args = Book(QLatin1String(c.Name), QStringLiteral("3"));
        args[1] = QLatin1String(c.Product);
        args[3] = c.Style;
        args << QStringLiteral("--pages") << QLatin1String(c.Pages);
        QString errors;
        EXPECT_EQ(Run(args, &errors), 1);
        const QRegularExpressionMatch left =
            QRegularExpression(QStringLiteral("No se han podido colocar (\\d+) de las 30 fotos"))
                .match(errors);
        ASSERT_TRUE(left.hasMatch()) << errors.toStdString();
        EXPECT_GT(left.captured(1).toInt(), 0);
        EXPECT_FALSE(QFile::exists(Dir.filePath(QLatin1String(c.Name) + QStringLiteral(".Qrv"))));
        EXPECT_FALSE(QFile::exists(Dir.filePath(QLatin1String(c.Name) + QStringLiteral(".json"))));
    }
}

// The demo styles' fixed books take every photo exactly once whenever their templates add up to the photos:
// "Clásico" has 20 pages (the first and the last page with one photo each, nine spreads of 2, 4, 5, 6 or 8),
// "Moderno" 24 (eleven spreads). Choosing each spread on its own used to strand photos: 60 in "Clásico" left
// 7 out. 73 photos in "Clásico" would need a spread of 7: they go into its 74 places with one box left
// empty. 75 are more than its 74 places: that run fails.
TEST_F(LayoutCommandTest, TheDemoBooksPlaceEveryPhotoOnce) {
    const struct {
        const char* Style;
        int Photos;
        bool Placed;
        int Empty = 0;  // photo boxes left without a photo
    } cases[] = {
        {"clasico", 20, true}, {"clasico", 45, true},    {"clasico", 60, true},  {"clasico", 61, true},
        {"clasico", 74, true}, {"clasico", 73, true, 1}, {"clasico", 75, false}, {"moderno", 24, true},
        {"moderno", 60, true}, {"moderno", 90, true},
    };
    for (const auto& c : cases) {
        const QString folder = QStringLiteral("fotos%1").arg(c.Photos);
        if (!QDir(Dir.filePath(folder)).exists()) {
            WritePhotos(folder, c.Photos);
        }
        const QString seed = QString::number(c.Photos % 7);
        const QString name = QStringLiteral("%1-%2").arg(QLatin1String(c.Style)).arg(c.Photos);
        SCOPED_TRACE(name.toStdString());
        QStringList args = Book(name, seed);
        args[3] = QStringLiteral("Styles\\%1.xml").arg(QLatin1String(c.Style));
        args[5] = Dir.filePath(folder);
        QString errors;
        const int code = Run(args, &errors);
        if (!c.Placed) {
            EXPECT_EQ(code, 1);
            EXPECT_TRUE(errors.contains(QStringLiteral("de las %1 fotos").arg(c.Photos)))
                << errors.toStdString();
            continue;
        }
        ASSERT_EQ(code, 0) << errors.toStdString();
        QStringList placed;
        for (const QJsonValue& sheet : Summary(name).value(QStringLiteral("sheets")).toArray()) {
            for (const QJsonValue& photo : sheet.toObject().value(QStringLiteral("photos")).toArray()) {
                placed << photo.toString();
            }
        }
        EXPECT_EQ(placed.size(), c.Photos);
        placed.removeDuplicates();
        EXPECT_EQ(placed.size(), c.Photos);
        if (c.Photos >= 73) {
            EXPECT_EQ(EmptyPhotoBoxes(name), c.Empty);
        }
        EXPECT_EQ(PhotosAcrossTheFold(name), QStringList());
        // The project holds its pictures at print size: hundreds of megabytes a book.
        QFile::remove(Dir.filePath(name + QStringLiteral(".Qrv")));
    }
}

// A prints product is laid out on its paper size: its sheet takes the paper's height and the photo.
TEST_F(LayoutCommandTest, APrintTakesTheProductsPaperSize) {
    QDir(Dir.path()).mkpath(QStringLiteral("una"));
    ASSERT_TRUE(QFile::copy(Dir.filePath(QStringLiteral("fotos/foto00.jpg")),
                            Dir.filePath(QStringLiteral("una/foto.jpg"))));
    const QString style =
        StyleVariant(QStringLiteral("copias.xml"), "<Motor>v2</Motor>", "<Motor>OneOne</Motor>");
    QStringList args = Book(QStringLiteral("copia"), QStringLiteral("1"));
    args[1] = QStringLiteral("4");  // panoramic prints: paper 7, 1205 pixels high, its length the photo's
    args[3] = style;
    args[5] = Dir.filePath(QStringLiteral("una"));
    QString errors;
    ASSERT_EQ(Run(args, &errors), 0) << errors.toStdString();
    EXPECT_EQ(Summary(QStringLiteral("copia")).value(QStringLiteral("photosUsed")).toInt(), 1);
    TCustomAlbumStorage project;
    project.LoadFromFile(Dir.filePath(QStringLiteral("copia.Qrv")), true);
    TSheet* sheet = project.Album()->Sheets()->Get(0);
    EXPECT_EQ(std::min(sheet->Width(), sheet->Height()), 1205);
    EXPECT_GT(std::max(sheet->Width(), sheet->Height()), 1205);
}

// A style that names a template the catalogue does not hold is refused with the template's name.
TEST_F(LayoutCommandTest, AMissingTemplateIsNamed) {
    const QString style = StyleVariant(QStringLiteral("falta.xml"), "pagina-ovalo.lay", "no-existe.lay");
    QStringList args = Book(QStringLiteral("falta"), QStringLiteral("1"));
    args[3] = style;
    QString errors;
    EXPECT_EQ(Run(args, &errors), 1);
    EXPECT_TRUE(errors.contains(
        QStringLiteral("El archivo \"Layouts\\Fotolibro20x20\\no-existe.lay\" no está en el catálogo.")))
        << errors.toStdString();
    EXPECT_FALSE(errors.contains(QStringLiteral(".cpp"))) << errors.toStdString();
}

// An earlier project at the output is replaced only by the move of the new one: when that move fails, the
// earlier project and its summary stay as they were.
TEST_F(LayoutCommandTest, AFailedMoveKeepsTheEarlierProject) {
    QString errors;
    ASSERT_EQ(Run(Book(QStringLiteral("d"), QStringLiteral("5")), &errors), 0) << errors.toStdString();
    const auto bytes = [](const QString& AName) {
        QFile f(AName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QString out = Dir.filePath(QStringLiteral("d.Qrv"));
    const QByteArray project = bytes(out);
    const QByteArray summary = bytes(Dir.filePath(QStringLiteral("d.json")));
    ASSERT_FALSE(project.isEmpty());
    // Folders that stand in the way of the backup name and of a copy's temporary name: both ways of moving
    // the new project into place fail.
    for (const QString& name : {QStringLiteral("d.bak"), QStringLiteral("d.$$$")}) {
        ASSERT_TRUE(QDir(Dir.path()).mkpath(name + QStringLiteral("/lleno")));
    }
    EXPECT_EQ(Run(Book(QStringLiteral("d"), QStringLiteral("6")), &errors), 1);
    EXPECT_EQ(bytes(out), project);
    EXPECT_EQ(bytes(Dir.filePath(QStringLiteral("d.json"))), summary);
}

// A killed run leaves its work folder behind; the next run removes it, and never a live run's.
TEST_F(LayoutCommandTest, AKilledRunsLeftoversGoWithTheNextRun) {
    const QString temp = Dir.filePath(QStringLiteral("temporal"));
    QDir().mkpath(temp);
    const auto leftovers = [&] {
        return QDir(temp).entryList({QStringLiteral("brevane-layout-*")}, QDir::Dirs);
    };
    QProcess killed;
    killed.setProgram(QStringLiteral(BRV_LAYOUT_COMMAND));
    QStringList args = Book(QStringLiteral("k"), QStringLiteral("5"));
    args.removeAt(args.indexOf(QStringLiteral("--work")) + 1);
    args.removeAll(QStringLiteral("--work"));
    killed.setArguments(QStringList{QStringLiteral("--catalogue"), QStringLiteral(BRV_SHARE_DIR)} + args);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temp);
    killed.setProcessEnvironment(environment);
    killed.start();
    ASSERT_TRUE(killed.waitForStarted());
    // Killed once its project is being made.
    bool started = false;
    for (int i = 0; i < 600 && !started; ++i) {
        for (const QString& folder : leftovers()) {
            started = started || !QDir(temp + QLatin1Char('/') + folder + QStringLiteral("/tmp"))
                                      .entryList({QStringLiteral("*.Qrv")}, QDir::Files)
                                      .isEmpty();
        }
        QThread::msleep(20);
    }
    killed.kill();
    killed.waitForFinished();
    ASSERT_TRUE(started) << "the run never made its project";
    ASSERT_EQ(leftovers().size(), 1);

    QProcess next;
    next.setProgram(QStringLiteral(BRV_LAYOUT_COMMAND));
    next.setArguments({QStringLiteral("--catalogue"), QStringLiteral(BRV_SHARE_DIR),
                       QStringLiteral("--product"), QStringLiteral("999"), QStringLiteral("--style"),
                       QStringLiteral("Styles\\clasico.xml"), QStringLiteral("--photos"),
                       Dir.filePath(QStringLiteral("fotos")), QStringLiteral("--out"),
                       Dir.filePath(QStringLiteral("n.Qrv")), QStringLiteral("--summary"),
                       Dir.filePath(QStringLiteral("n.json"))});
    next.setProcessEnvironment(environment);
    next.start();
    ASSERT_TRUE(next.waitForFinished(120000));
    EXPECT_EQ(next.exitCode(), 1);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
}

TEST_F(LayoutCommandTest, ReportsFailures) {
    QString errors;
    QStringList args = Book(QStringLiteral("c"), QStringLiteral("1"));
    args[1] = QStringLiteral("999");
    EXPECT_EQ(Run(args, &errors), 1);
    EXPECT_TRUE(errors.contains(QStringLiteral("999"))) << errors.toStdString();
    EXPECT_EQ(Run({QStringLiteral("--product"), QStringLiteral("1")}, &errors), 2);
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("c.json"))));
}

}  // namespace
}  // namespace brv
