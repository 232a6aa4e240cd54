// bench_project [folder]: the project store on a generated project of 40 sheets with 240 photo boxes (each
// with its own photo kept in the project), each result next to SQLite (WAL, synchronous=FULL) doing the
// same in the same run on a database of the same sheets (with their thumbnails), layers and photos:
//   1. opening the project and reading what the sheet list shows, every sheet with its thumbnail, against
//      opening the database and reading the sheet rows; then the same with every layer's box as well (a
//      layer's record holds its rendered picture, which stays in the file until it is drawn), against
//      reading the layer rows too. Target: every layer's box within 10 times SQLite;
//   2. committing one edit (a photo box moved), as the caller waits and until it is on disk, against a
//      transaction updating one layer row;
//   3. undoing that edit, against a transaction updating one layer row back.
#include "BenchProject.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "core/maindefs.Pictures.h"
#include "dunmarro/maindefs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace brv;
using namespace brv::bench;

namespace {

constexpr int kRounds = 25;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw Exception(
            QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(sqlite3_errmsg(db))));
    }
}

// The same project as rows: sheets with their thumbnails, layers with their boxes, photos apart.
class TSqliteProject {
public:
    explicit TSqliteProject(const QString& AFileName, int AThumbnailBytes, int APhotoBytes)
        : FFileName(AFileName.toUtf8()) {
        QFile::remove(AFileName);
        Open();
        Exec("PRAGMA journal_mode=WAL");
        Exec(
            "CREATE TABLE sheets(id INTEGER PRIMARY KEY, width INTEGER, height INTEGER, flags INTEGER,"
            " thumbnail BLOB)");
        Exec(
            "CREATE TABLE layers(id INTEGER PRIMARY KEY, sheet INTEGER, name TEXT, l INTEGER, t INTEGER,"
            " r INTEGER, b INTEGER, flags INTEGER, photo INTEGER)");
        Exec("CREATE TABLE photos(id INTEGER PRIMARY KEY, data BLOB)");
        Exec("BEGIN");
        const QByteArray thumbnail(AThumbnailBytes, 't');
        const QByteArray photo(APhotoBytes, 'p');
        for (int s = 1; s <= kSheets; ++s) {
            Statement insert(FDb, "INSERT INTO sheets VALUES(?, ?, ?, ?, ?)");
            sqlite3_bind_int(insert, 1, s);
            sqlite3_bind_int(insert, 2, 2 * kPage);
            sqlite3_bind_int(insert, 3, kPage);
            sqlite3_bind_int(insert, 4, 7);
            sqlite3_bind_blob(insert, 5, thumbnail.constData(), int(thumbnail.size()), SQLITE_STATIC);
            Check(sqlite3_step(insert), FDb, "insert sheet");
            for (int b = 0; b < kBoxesPerSheet; ++b) {
                const int id = (s - 1) * kBoxesPerSheet + b + 1;
                Statement layer(FDb, "INSERT INTO layers VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
                const TRect r = BoxRect(b);
                const QByteArray name = QStringLiteral("/fotos/foto%1.jpg").arg(id).toUtf8();
                sqlite3_bind_int(layer, 1, id);
                sqlite3_bind_int(layer, 2, s);
                sqlite3_bind_text(layer, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
                for (int i : {0, 1, 2, 3}) {
                    sqlite3_bind_int(layer, 4 + i, (&r.Left)[i]);
                }
                sqlite3_bind_int(layer, 8, 60);
                sqlite3_bind_int(layer, 9, id);
                Check(sqlite3_step(layer), FDb, "insert layer");
                Statement photoRow(FDb, "INSERT INTO photos VALUES(?, ?)");
                sqlite3_bind_int(photoRow, 1, id);
                sqlite3_bind_blob(photoRow, 2, photo.constData(), int(photo.size()), SQLITE_STATIC);
                Check(sqlite3_step(photoRow), FDb, "insert photo");
            }
        }
        Exec("COMMIT");
        Exec("PRAGMA wal_checkpoint(TRUNCATE)");
        sqlite3_close(FDb);
        FDb = nullptr;
    }
    ~TSqliteProject() {
        if (FDb != nullptr) {
            sqlite3_close(FDb);
        }
    }

    // Opens the database and reads every sheet with its thumbnail and, with ALayers, every layer's box:
    // milliseconds.
    double OpenAndRead(bool ALayers) {
        QElapsedTimer timer;
        timer.start();
        Open();
        int64_t sum = 0;
        {
            Statement sheets(FDb, "SELECT id, width, height, flags, thumbnail FROM sheets ORDER BY id");
            while (sqlite3_step(sheets) == SQLITE_ROW) {
                sum += sqlite3_column_int(sheets, 1) + sqlite3_column_bytes(sheets, 4);
            }
            Statement layers(
                FDb, "SELECT id, sheet, name, l, t, r, b, flags, photo FROM layers ORDER BY sheet, id");
            while (ALayers && sqlite3_step(layers) == SQLITE_ROW) {
                sum += sqlite3_column_int(layers, 3) + sqlite3_column_bytes(layers, 2);
            }
        }
        const double ms = timer.nsecsElapsed() / 1e6;
        FCheckSum += sum;
        sqlite3_close(FDb);
        FDb = nullptr;
        return ms;
    }
    // One transaction moving one layer: milliseconds. The database stays open between calls.
    double MoveLayer(int AID, int ALeft) {
        if (FDb == nullptr) {
            Open();
        }
        QElapsedTimer timer;
        timer.start();
        Exec("BEGIN");
        {
            Statement update(FDb, "UPDATE layers SET l=?, r=r+?-l WHERE id=?");
            sqlite3_bind_int(update, 1, ALeft);
            sqlite3_bind_int(update, 2, ALeft);
            sqlite3_bind_int(update, 3, AID);
            Check(sqlite3_step(update), FDb, "update");
        }
        Exec("COMMIT");
        return timer.nsecsElapsed() / 1e6;
    }
    int64_t CheckSum() const { return FCheckSum; }

private:
    class Statement {
    public:
        Statement(sqlite3* ADb, const char* ASql) {
            Check(sqlite3_prepare_v2(ADb, ASql, -1, &FStmt, nullptr), ADb, ASql);
        }
        ~Statement() { sqlite3_finalize(FStmt); }
        operator sqlite3_stmt*() const { return FStmt; }

    private:
        sqlite3_stmt* FStmt = nullptr;
    };
    void Open() {
        Check(sqlite3_open(FFileName.constData(), &FDb), FDb, "open");
        Exec("PRAGMA synchronous=FULL");
    }
    void Exec(const char* ASql) { Check(sqlite3_exec(FDb, ASql, nullptr, nullptr, nullptr), FDb, ASql); }

    QByteArray FFileName;
    sqlite3* FDb = nullptr;
    int64_t FCheckSum = 0;
};

void Print(const char* AWhat, double AOurs, double ASqlite) {
    std::printf("%-48s %9.3f ms   SQLite %9.3f ms   ratio %7.2f\n", AWhat, AOurs, ASqlite, AOurs / ASqlite);
}

// What the sheet list reads of an opened project: every sheet with its thumbnail, and with ALayers every
// layer's box.
int64_t ReadSheets(TCustomAlbumStorage& AStore, bool ALayers) {
    int64_t sum = 0;
    for (TSheet* sheet : *AStore.Album()->Sheets()) {
        sum += sheet->Width() + sheet->Thumbnail()->Width();
        for (int i = 0; ALayers && i < sheet->Layers()->Count(); ++i) {
            TLayer* layer = sheet->Layers()->Get(i);
            sum += layer->BoundRect().Left;
        }
    }
    return sum;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/brv-bench-XXXXXX"));
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    try {
        const QString project = folder + QStringLiteral("/libro.Qrv");
        QDir().mkpath(folder + QStringLiteral("/fotos"));
        QElapsedTimer setup;
        setup.start();
        WriteProject(project, folder + QStringLiteral("/fotos"));
        const int64_t projectBytes = QFileInfo(project).size();
        int thumbnailBytes = 0;
        {
            TCustomAlbumStorage store(project);
            TIEBitmap* thumbnail = store.Album()->Sheets()->Get(0)->Thumbnail();
            thumbnailBytes = thumbnail->Height() * thumbnail->RowLen();
        }
        const int photoBytes =
            static_cast<int>(QFileInfo(folder + QStringLiteral("/fotos/foto0.jpg")).size());
        TSqliteProject sqlite(folder + QStringLiteral("/libro.db"), thumbnailBytes, photoBytes);
        std::printf(
            "project: %d sheets, %d photo boxes, %.1f MB (set up in %.1f s); thumbnail %d bytes, photo %d "
            "bytes\n",
            kSheets, kSheets * kBoxesPerSheet, projectBytes / 1e6, setup.elapsed() / 1e3, thumbnailBytes,
            photoBytes);

        // 1. Opening and reading the sheets, then the layers' boxes too.
        int64_t sum = 0;
        bool met = true;
        for (const bool layers : {false, true}) {
            std::vector<double> ours, theirs;
            for (int round = 0; round < kRounds; ++round) {
                QElapsedTimer timer;
                timer.start();
                {
                    TCustomAlbumStorage store(project);
                    sum += ReadSheets(store, layers);
                    ours.push_back(timer.nsecsElapsed() / 1e6);
                }
                theirs.push_back(sqlite.OpenAndRead(layers));
            }
            Print(
                layers ? "open, read sheets, thumbnails and layer boxes" : "open, read sheets and thumbnails",
                Median(ours), Median(theirs));
            if (layers) {
                met = Median(ours) <= 10 * Median(theirs);
                std::printf("every layer's box: %.1f times SQLite (target at most 10): %s\n",
                            Median(ours) / Median(theirs), met ? "met" : "MISSED");
            }
        }

        // 2 and 3. Committing one edit and undoing it, in the open project.
        TCustomAlbumStorage store(project);
        ReadSheets(store, true);
        TSheetList* sheets = store.Album()->Sheets();
        std::vector<double> commit, durable, undo, commitSql, undoSql;
        const int syncFd = ::open(project.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
        for (int round = 0; round < kRounds; ++round) {
            const int s = (round * 7) % kSheets;
            const int b = round % kBoxesPerSheet;
            TLayer* layer = sheets->Get(s)->Layers()->Get(b);
            const TRect before = layer->BoundRect();
            TRect moved = before;
            moved.Offset(10 + round, 0);
            QElapsedTimer timer;
            timer.start();
            layer->SetBoundRect(moved);
            store.Save(true);
            commit.push_back(timer.nsecsElapsed() / 1e6);
            ::fdatasync(syncFd);
            durable.push_back(timer.nsecsElapsed() / 1e6);
            const int id = s * kBoxesPerSheet + b + 1;
            commitSql.push_back(sqlite.MoveLayer(id, moved.Left));

            timer.restart();
            store.Undo();
            undo.push_back(timer.nsecsElapsed() / 1e6);
            ::fdatasync(syncFd);
            undoSql.push_back(sqlite.MoveLayer(id, before.Left));
            if (sheets->Get(s)->Layers()->Get(b)->BoundRect() != before) {
                throw Exception(QStringLiteral("the undo did not bring the layer back"));
            }
        }
        ::close(syncFd);
        Print("commit one edit (release save)", Median(commit), Median(commitSql));
        Print("the same, until the release is on disk", Median(durable), Median(commitSql));
        Print("undo the edit", Median(undo), Median(undoSql));
        std::printf("(check sums %lld %lld)\n", static_cast<long long>(sum),
                    static_cast<long long>(sqlite.CheckSum()));
        if (!met) {
            return 1;
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
