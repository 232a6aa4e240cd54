// labels: motors
// The motor base on its own thread: the photos of a run, the import into the project store with its
// progress, the project made from the product template, the three events on the main thread, and how a
// run ends: handed over, failed (its temporary project closed and deleted) or stopped by destroying the
// motor while it runs.
#include "layoutmotor/Assistant.Motor.h"
#include "layoutmotor/TemporaryProjects.h"

#include "DngWriter.h"
#include "MotorFixture.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "album/Frames.h"
#include "common/FileSizeLimit.h"
#include "core/StorageLock.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/Streams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

namespace brv {
namespace {

using motortest::TMotorTest;
using testing::TFileSizeLimit;

// A motor whose run is given by the test.
class TTestMotor : public TCustomAssistant {
public:
    ~TTestMotor() override = default;

    std::function<void(TTestMotor&)> Body;

    using TCustomAssistant::CheckTerminated;
    using TCustomAssistant::DoOnImage;
    using TCustomAssistant::FreeResources;
    using TCustomAssistant::ImportFrames;
    using TCustomAssistant::NewAlbum;
    using TCustomAssistant::NotitySheet;

protected:
    void Execute() override {
        if (Body) {
            Body(*this);
        }
    }
};

class MotorBaseTest : public TMotorTest {
protected:
    MotorBaseTest() {
        // The product template: an empty album at 254 pixels per inch.
        Template = Dir.filePath(QStringLiteral("Product0012.Qrv"));
        TCustomAlbumStorage store(Template);
        store.Album()->SetPixelsPerInch(254);
        store.Save();
    }

    // A photo file of that size written with the image pack (type 3 JPEG, 8 PNG).
    QString Photo(const QString& AName, int AWidth, int AHeight, int AFileType) {
        TIEBitmap bitmap(AWidth, AHeight);
        TImageEnIO io(&bitmap);
        const QString name = Dir.filePath(AName);
        TFileStreamEx file(name, fmCreate);
        io.SaveToStream(file, AFileType);
        return name;
    }
    static Frames::TFrameList PhotoList(const QStringList& AFiles) {
        Frames::TFrameList photos;
        for (const QString& file : AFiles) {
            photos.Add(std::make_unique<Frames::TFrame>(file));
        }
        return photos;
    }
    static QByteArray FileBytes(const QString& AName) {
        QFile file(AName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The run's temporary projects still on disk.
    QStringList TemporaryProjects() const {
        return QDir(UserDataFolder + QStringLiteral("/tmp"))
            .entryList({QStringLiteral("*.Qrv")}, QDir::Files);
    }
    // Starts the motor and waits (serving its calls to the main thread) until it has ended.
    static void Run(TTestMotor& AMotor) {
        AMotor.Start();
        AMotor.WaitFor();
    }

    QTemporaryDir Dir;
    QString Template;
};

TEST_F(MotorBaseTest, PhotoOrientation) {
    const QString landscape = Photo(QStringLiteral("l.png"), 30, 20, 8);
    const QString square = Photo(QStringLiteral("s.png"), 20, 20, 8);
    const QString portrait = Photo(QStringLiteral("p.png"), 20, 30, 8);
    const struct {
        QString file;
        int rotation;
        bool landscape;
    } cases[] = {
        {landscape, 0, true}, {landscape, 90, false}, {landscape, 270, false}, {landscape, 180, true},
        {square, 0, true},    {square, 90, false},    {portrait, 0, false},    {portrait, 90, true},
    };
    Frames::TFrameList photos;
    for (const auto& c : cases) {
        auto frame = std::make_unique<Frames::TFrame>(c.file);
        frame->SetRotation(c.rotation);
        photos.Add(std::move(frame));
    }
    TTestMotor motor;
    motor.SetFrames(photos);
    ASSERT_EQ(motor.Frames().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(motor.Frames()[i]->Landscape(), cases[i].landscape);
        EXPECT_EQ(motor.Frames()[i]->Rotation(), cases[i].rotation);
    }
    EXPECT_EQ(motor.Frames()[0]->Width(), 30);
    EXPECT_EQ(motor.Frames()[0]->FileType(), 8);
}

TEST_F(MotorBaseTest, NumberOfFramesComesFromThePhotosOnlyWhenTheStyleSetsNone) {
    const QString photo = Photo(QStringLiteral("a.jpg"), 8, 8, 3);
    Frames::TFrameList photos;
    for (int i = 0; i < 10; ++i) {
        photos.Add(std::make_unique<Frames::TFrame>(photo));
    }
    TTestMotor fromStyle;
    fromStyle.SetNumberOfFrames(12);
    fromStyle.SetFrames(photos);
    EXPECT_EQ(fromStyle.NumberOfFrames(), 12);
    TTestMotor fromPhotos;
    fromPhotos.SetFrames(photos);
    EXPECT_EQ(fromPhotos.NumberOfFrames(), 10);
    Frames::TFrameList none;
    TTestMotor empty;
    empty.SetFrames(none);
    EXPECT_EQ(empty.NumberOfFrames(), 0);
    EXPECT_TRUE(empty.Frames().empty());
}

// Three photos report 0, 33, 67 and 100 percent, each before its photo is read; every photo is stored
// with its file's own bytes and type, as a record "type, length, bytes".
TEST_F(MotorBaseTest, ImportStoresEachPhotoAsItsFileWithProgress) {
    const QStringList files{Photo(QStringLiteral("uno.jpg"), 40, 30, 3),
                            Photo(QStringLiteral("dos.png"), 30, 40, 8),
                            Photo(QStringLiteral("tres.jpg"), 16, 16, 3)};
    Frames::TFrameList photos = PhotoList(files);
    TTestMotor motor;
    motor.SetID(42);
    motor.SetFrames(photos);
    std::vector<int> progress;
    // Whether the photo a report announces is still to be read when the report comes.
    std::vector<bool> announcedFirst;
    motor.OnImportFrames = [&](TCustomAssistant* ASender, int AValue) {
        EXPECT_EQ(ASender, &motor);
        progress.push_back(AValue);
        if (progress.size() > 1) {
            announcedFirst.push_back(motor.Frames()[progress.size() - 2]->Bitmap == nullptr);
        }
    };
    TAlbum* album = nullptr;
    TCustomAlbumStorage* storage = nullptr;
    motor.OnTerminate = [&](TThread* AThread) {
        EXPECT_FALSE(AThread->FatalException()) << AThread->FatalExceptionMessage().toStdString();
        album = motor.Album();
        storage = motor.Storage();
        motor.SetAlbum(nullptr);
    };
    motor.Body = [&](TTestMotor& AMotor) {
        AMotor.NewAlbum(Template);
        AMotor.ImportFrames();
    };
    Run(motor);
    EXPECT_EQ(progress, (std::vector<int>{0, 33, 67, 100}));
    EXPECT_EQ(announcedFirst, (std::vector<bool>{true, true, true}));
    ASSERT_NE(storage, nullptr);
    std::unique_ptr<TCustomAlbumStorage> owned(storage);
    EXPECT_EQ(album->StyleID(), 42);
    EXPECT_EQ(album->PixelsPerInch(), 254);
    const int types[] = {3, 8, 3};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        TLayerImage* image = motor.Frames()[static_cast<size_t>(i)]->Bitmap;
        ASSERT_NE(image, nullptr);
        TMemoryStream record;
        int version = -1;
        storage->GetObjectRelease(image, record, version);
        EXPECT_EQ(version, 0);
        const QByteArray bytes = FileBytes(files[i]);
        QByteArray expected(8, '\0');
        qToLittleEndian<int32_t>(types[i], expected.data());
        qToLittleEndian<int32_t>(static_cast<int32_t>(bytes.size()), expected.data() + 4);
        expected += bytes;
        const QByteArray stored(static_cast<const char*>(record.Memory()), static_cast<int>(record.Size()));
        // The store hands back the whole block; the record is at its start.
        ASSERT_GE(stored.size(), expected.size());
        EXPECT_TRUE(stored.left(expected.size()) == expected);
    }
    // The project stays with the caller, under the run's temporary name.
    EXPECT_EQ(TemporaryProjects().size(), 1);
    owned.reset();
    QFile::remove(UserDataFolder + QStringLiteral("/tmp/") + TemporaryProjects().value(0));
}

// A camera RAW photo is stored as a JPEG (type 3) with an EXIF thumbnail 160 pixels wide and EXIF colour
// space sRGB; like every imported photo its image object is left unloaded, holding no pixels.
TEST_F(MotorBaseTest, CameraRawIsStoredAsJpeg) {
    const QString dng = Dir.filePath(QStringLiteral("camara.dng"));
    {
        QFile file(dng);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(tools::MakeDng({64, 48, 1}));
    }
    const QString jpeg = Photo(QStringLiteral("normal.jpg"), 20, 10, 3);
    Frames::TFrameList photos;
    photos.Add(std::make_unique<Frames::TFrame>(dng));
    photos.Add(std::make_unique<Frames::TFrame>(jpeg));
    TTestMotor motor;
    motor.SetFrames(photos);
    std::vector<bool> loaded;
    motor.Body = [&](TTestMotor& AMotor) {
        AMotor.NewAlbum(Template);
        AMotor.ImportFrames();
        for (const auto& frame : AMotor.Frames()) {
            loaded.push_back(AMotor.Storage()->Catalog().FindByObjectRef(frame->Bitmap)->Loaded ||
                             !frame->Bitmap->IsEmpty());
        }
        TMemoryStream record;
        int version = 0;
        AMotor.Storage()->GetObjectRelease(AMotor.Frames()[0]->Bitmap, record, version);
        record.SetPosition(0);
        int32_t type = 0;
        int32_t length = 0;
        record.ReadBuffer(&type, 4);
        record.ReadBuffer(&length, 4);
        EXPECT_EQ(type, 3);
        TMemoryStream stored;
        stored.CopyFrom(record, length);
        stored.SetPosition(0);
        TImageEnIO io;
        ASSERT_TRUE(io.ParamsFromStream(stored));
        EXPECT_EQ(io.Params().FileType, 3);
        EXPECT_EQ(io.Params().Width, 64);
        EXPECT_EQ(io.Params().Height, 48);
        EXPECT_EQ(io.Params().EXIF_ColorSpace, 1);
        ASSERT_NE(io.Params().EXIF_Bitmap, nullptr);
        EXPECT_EQ(io.Params().EXIF_Bitmap->Width(), 160);
        EXPECT_EQ(io.Params().EXIF_Bitmap->Height(), 120);
    };
    Run(motor);
    EXPECT_FALSE(motor.FatalException()) << motor.FatalExceptionMessage().toStdString();
    EXPECT_EQ(loaded, (std::vector<bool>{false, false}));
}

TEST_F(MotorBaseTest, AnEmptyPhotoListReportsOnlyTheStart) {
    TTestMotor motor;
    std::vector<int> progress;
    motor.OnImportFrames = [&](TCustomAssistant*, int AValue) { progress.push_back(AValue); };
    motor.Body = [](TTestMotor& AMotor) {
        AMotor.NewAlbum(AMotor.FileName());
        AMotor.ImportFrames();
    };
    motor.SetFileName(Template);  // the test body takes the template from here
    Run(motor);
    EXPECT_FALSE(motor.FatalException()) << motor.FatalExceptionMessage().toStdString();
    EXPECT_EQ(progress, std::vector<int>{0});
}

// A failed run ends with its exception for the caller; its temporary project is closed and deleted before
// the caller hears of the end.
TEST_F(MotorBaseTest, AFailedRunDeletesItsTemporaryProject) {
    const QString photo = Photo(QStringLiteral("a.jpg"), 8, 8, 3);
    Frames::TFrameList photos;
    photos.Add(std::make_unique<Frames::TFrame>(photo));
    photos.Add(std::make_unique<Frames::TFrame>(Dir.filePath(QStringLiteral("borrada.jpg"))));
    QFile::copy(photo, Dir.filePath(QStringLiteral("borrada.jpg")));
    TTestMotor motor;
    motor.SetFrames(photos);
    QFile::remove(Dir.filePath(QStringLiteral("borrada.jpg")));
    QString message;
    QStringList projectsAtEnd;
    bool albumAtEnd = true;
    motor.OnTerminate = [&](TThread* AThread) {
        message = AThread->FatalExceptionMessage();
        albumAtEnd = motor.Album() != nullptr;
        projectsAtEnd = TemporaryProjects();
    };
    motor.Body = [&](TTestMotor& AMotor) {
        AMotor.NewAlbum(Template);
        EXPECT_EQ(TemporaryProjects().size(), 1);
        AMotor.ImportFrames();  // the second photo's file is gone: it is left out
        throw Exception(QStringLiteral("el diseño ha fallado"));
    };
    Run(motor);
    EXPECT_FALSE(message.isEmpty());
    EXPECT_FALSE(albumAtEnd);
    EXPECT_TRUE(projectsAtEnd.isEmpty());
    EXPECT_EQ(motor.Storage(), nullptr);
}

// A photo that cannot be read as it is imported (cut short or replaced while it is copied, gone, not a
// photo any more) is left out, named with the cause, and the run goes on; its picture reads as a damaged
// one does (empty), the others whole. A photo too large for a project is refused by name before any photo
// is copied; a project that cannot be written names its folder and the cause, not a photo.
TEST_F(MotorBaseTest, ImportFailuresNameThePhotoOrTheFolderAndTheCause) {
    const QString folder = QFileInfo(UserDataFolder + QStringLiteral("/tmp/x")).absolutePath();
    struct TCase {
        const char* name;
        std::function<void(const QStringList&)> beforeRun;      // once the photos are chosen
        std::function<void(const QStringList&, int)> onReport;  // at each import report
        bool diskFull;    // no file grows past the project's size after the template is copied
        QString failure;  // of the run; empty: none
        QString message;  // what the run says otherwise
        int leftOut;      // the photo with no picture, or -1
    };
    const QString second = QDir::toNativeSeparators(Dir.filePath(QStringLiteral("dos.jpg")));
    const TCase cases[] = {
        {"cut short while it is copied", nullptr,
         [](const QStringList& AFiles, int APercent) {
             // The report of the second photo comes once its size is taken and before it is copied.
             if (APercent == 67) {
                 QFile::resize(AFiles[1], 100);
             }
         },
         false, QString(),
         QStringLiteral("La foto «%1» no se ha podido leer y queda fuera del libro: el archivo ha cambiado "
                        "mientras se copiaba (se ha acortado o se ha sustituido por otro).")
             .arg(second),
         1},
        {"gone before the run", [](const QStringList& AFiles) { QFile::remove(AFiles[1]); }, nullptr, false,
         QString(),
         QStringLiteral("La foto «%1» no se ha podido leer y queda fuera del libro: el archivo ya no existe.")
             .arg(second),
         1},
        {"over 2 GB",
         [](const QStringList& AFiles) {
             // Sparse: it takes no room on the disk.
             QFile file(AFiles[1]);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.resize((int64_t(1) << 31) + 1));
         },
         nullptr, false,
         QStringLiteral("La foto «%1» ocupa más de 2 GB y no cabe en un proyecto. Quítela de la selección y "
                        "vuelva a intentarlo.")
             .arg(second),
         QString(), -1},
        {"the disk full", nullptr, nullptr, true,
         QStringLiteral(
             "No se ha podido escribir el archivo «%1» en la carpeta «%2»: el archivo ha llegado al "
             "tamaño más grande que el sistema permite."),
         QString(), -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList files{Photo(QStringLiteral("uno.jpg"), 40, 30, 3),
                                Photo(QStringLiteral("dos.jpg"), 300, 200, 3),
                                Photo(QStringLiteral("tres.jpg"), 16, 16, 3)};
        Frames::TFrameList photos = PhotoList(files);
        TTestMotor motor;
        motor.SetFrames(photos);
        if (c.beforeRun) {
            c.beforeRun(files);
        }
        motor.OnImportFrames = [&](TCustomAssistant*, int APercent) {
            if (c.onReport) {
                c.onReport(files, APercent);
            }
        };
        QString projectName;
        TCustomAlbumStorage* storage = nullptr;
        motor.OnTerminate = [&](TThread* AThread) {
            if (!AThread->FatalException()) {
                storage = motor.Storage();
                motor.SetAlbum(nullptr);
            }
        };
        motor.Body = [&](TTestMotor& AMotor) {
            AMotor.NewAlbum(Template);
            projectName = QFileInfo(AMotor.Storage()->FileName()).fileName();
            std::unique_ptr<TFileSizeLimit> limit;
            if (c.diskFull) {
                limit = std::make_unique<TFileSizeLimit>(QFileInfo(AMotor.Storage()->FileName()).size());
            }
            AMotor.ImportFrames();
            TStorageLock lock(*AMotor.Storage());
            AMotor.Storage()->Save(true);  // as a run ends: waits for every copy
        };
        Run(motor);
        std::unique_ptr<TCustomAlbumStorage> owned(storage);
        if (!c.failure.isEmpty()) {
            EXPECT_EQ(motor.FatalExceptionMessage(),
                      c.diskFull ? c.failure.arg(projectName, folder) : c.failure);
            continue;
        }
        ASSERT_FALSE(motor.FatalException()) << motor.FatalExceptionMessage().toStdString();
        EXPECT_EQ(motor.Message(), c.message);
        ASSERT_NE(storage, nullptr);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            std::unique_ptr<TMemoryStream> kept = storage->GetImageStream(motor.Frames()[size_t(i)]->Bitmap);
            if (i == c.leftOut) {
                EXPECT_EQ(kept, nullptr);
            } else {
                ASSERT_NE(kept, nullptr);
                EXPECT_EQ(QByteArray(static_cast<const char*>(kept->Memory()), int(kept->Size())),
                          FileBytes(files[i]));
            }
        }
    }
}

// What dead processes left is cleared: their temporary projects, cover stores and runs' folders; what is
// open stays, and so does a project a window showed (the customer's), and everything else.
TEST_F(MotorBaseTest, LeftoversOfDeadRunsAreCleared) {
    const QString folder = UserDataFolder + QStringLiteral("/tmp");
    QDir().mkpath(folder);
    const auto in = [&folder](const char* AName) { return folder + QLatin1Char('/') + QLatin1String(AName); };
    const QString dead = in("{0b8d2a1e-5f3c-4e7a-9c1d-2b3a4c5d6e7f}.Qrv");
    const QString deadBackup = in("{0b8d2a1e-5f3c-4e7a-9c1d-2b3a4c5d6e7f}.bak");
    const QString live = in("{1c9e3b2f-6a4d-4f8b-8d2e-3c4b5d6e7f80}.Qrv");
    const QString shown = in("{2d0f4c3a-7b5e-4a9c-9e3f-4d5c6e7f8091}.Qrv");
    const QString shownMark = in("{2d0f4c3a-7b5e-4a9c-9e3f-4d5c6e7f8091}.shown");
    const QString orphanMark = in("{3e1a5d4b-8c6f-4b0d-8f4a-5e6d7f8091a2}.shown");
    const QString deadCover = in("Cover-4f2b6e5c-9d7a-4c1e-9a5b-6f7e8091a2b3.Qrv");
    const QString liveCover = in("Cover-5a3c7f6d-0e8b-4d2f-8b6c-7a8f91a2b3c4.Qrv");
    const QString other = in("notas.Qrv");
    for (const QString& name : {dead, live, shown, deadCover, liveCover, other}) {
        ASSERT_TRUE(QFile::copy(Template, name));
    }
    for (const QString& name : {deadBackup, orphanMark}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    {
        // The window takes the project: it is the customer's from then on.
        TCustomAlbumStorage open(shown);
        MarkProjectShown(shown);
    }
    EXPECT_TRUE(QFileInfo::exists(shownMark));
    // A run's folder whose process died, with what it made.
    const QString deadRun = in("wizard-Ab12Cd");
    QDir().mkpath(deadRun);
    for (const char* name : {"/.lock", "/Product0002-2.Qrv", "/$Product0002-2.Qrv"}) {
        QFile file(deadRun + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QString liveRunPath;
    {
        TCustomAlbumStorage open(live);
        TCustomAlbumStorage cover(liveCover);
        TRunFolder liveRun(UserDataFolder);
        liveRunPath = liveRun.Path();
        ClearDeadRunLeftovers(UserDataFolder);
        for (const QString& gone : {dead, deadBackup, orphanMark, deadCover, deadRun}) {
            EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
        }
        for (const QString& kept : {live, shown, shownMark, liveCover, liveRunPath, other}) {
            EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
        }
        EXPECT_EQ(ShownProjectsLeft(UserDataFolder), QStringList{shown});
    }
    EXPECT_FALSE(QFileInfo::exists(liveRunPath)) << "a run's folder goes with the run";
    ClearDeadRunLeftovers(UserDataFolder);
    EXPECT_FALSE(QFileInfo::exists(live));
    EXPECT_FALSE(QFileInfo::exists(liveCover));
    EXPECT_TRUE(QFileInfo::exists(shown));
    EXPECT_TRUE(QFileInfo::exists(other));
    DeleteTemporaryProject(shown);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("notas.Qrv")});
    QFile::remove(other);
    // A run makes its project while leftovers are cleared: the new project is never taken for one.
    TTestMotor motor;
    motor.Body = [&](TTestMotor& AMotor) {
        for (int i = 0; i < 20; ++i) {
            AMotor.NewAlbum(Template);
        }
    };
    motor.Start();
    for (int i = 0; i < 200; ++i) {
        ClearDeadRunLeftovers(UserDataFolder);
    }
    motor.WaitFor();
    EXPECT_FALSE(motor.FatalException()) << motor.FatalExceptionMessage().toStdString();
    EXPECT_EQ(TemporaryProjects().size(), 1);
}

TEST_F(MotorBaseTest, AMissingTemplateFailsWithTheSystemsMessage) {
    TTestMotor motor;
    motor.Body = [&](TTestMotor& AMotor) { AMotor.NewAlbum(Dir.filePath(QStringLiteral("no.Qrv"))); };
    Run(motor);
    ASSERT_TRUE(motor.FatalException());
    EXPECT_THROW(std::rethrow_exception(motor.FatalException()), EInOutError);
    EXPECT_TRUE(TemporaryProjects().isEmpty());
}

// Destroying a motor that runs stops it at its next check and waits for its end: no handler runs from
// then on, not even OnTerminate, and its temporary project is deleted.
TEST_F(MotorBaseTest, DestroyingARunningMotorStopsIt) {
    auto motor = std::make_unique<TTestMotor>();
    std::atomic<int> images{0};
    bool terminated = false;
    bool afterStop = false;
    motor->OnImage = [&](const QString&, int, int) { ++images; };
    motor->OnTerminate = [&](TThread*) { terminated = true; };
    motor->Body = [&](TTestMotor& AMotor) {
        AMotor.NewAlbum(Template);
        for (int i = 0;; ++i) {
            AMotor.CheckTerminated();
            AMotor.DoOnImage(QStringLiteral("foto.jpg"), i, 1000000);
        }
        afterStop = true;
    };
    motor->Start();
    ASSERT_TRUE(TThread::WaitWhileSynchronizing([&] { return images >= 3; }, 30000));
    motor.reset();
    const int seen = images;
    TThread::CheckSynchronize(50);
    EXPECT_EQ(images, seen);
    EXPECT_FALSE(terminated);
    EXPECT_FALSE(afterStop);
    EXPECT_TRUE(TemporaryProjects().isEmpty());

    // A motor that was never started does not run.
    bool ran = false;
    auto idle = std::make_unique<TTestMotor>();
    idle->Body = [&](TTestMotor&) { ran = true; };
    idle.reset();
    EXPECT_FALSE(ran);
}

TEST_F(MotorBaseTest, ASheetHandlerCannotEndTheRunAnImageHandlerCan) {
    TTestMotor motor;
    int sheets = 0;
    bool reachedEnd = false;
    motor.OnSheet = [&](TCustomAssistant*, TSheet*) {
        ++sheets;
        throw Exception(QStringLiteral("hoja"));
    };
    motor.OnImage = [&](const QString& AFileName, int ACurrent, int ATotal) {
        EXPECT_EQ(AFileName, QStringLiteral("x.jpg"));
        EXPECT_EQ(ACurrent, 1);
        EXPECT_EQ(ATotal, 2);
        throw Exception(QStringLiteral("Imagen rechazada"));
    };
    motor.Body = [&](TTestMotor& AMotor) {
        AMotor.NotitySheet(nullptr);
        AMotor.NotitySheet(nullptr);
        AMotor.DoOnImage(QStringLiteral("x.jpg"), 1, 2);
        reachedEnd = true;
    };
    Run(motor);
    EXPECT_EQ(sheets, 2);
    EXPECT_FALSE(reachedEnd);
    EXPECT_EQ(motor.FatalExceptionMessage(), QStringLiteral("Imagen rechazada"));
}

TEST_F(MotorBaseTest, FreeResourcesCommitsTheSheet) {
    TTestMotor motor;
    bool modifiedBefore = false;
    bool modifiedAfter = true;
    motor.Body = [&](TTestMotor& AMotor) {
        AMotor.NewAlbum(Template);
        AMotor.Album()->SetStyleID(77);
        const auto modified = [&] {
            return AMotor.Storage()->Catalog().FindByObjectRef(AMotor.Album())->Modified;
        };
        modifiedBefore = modified();
        AMotor.FreeResources();
        modifiedAfter = modified();
    };
    Run(motor);
    EXPECT_FALSE(motor.FatalException()) << motor.FatalExceptionMessage().toStdString();
    EXPECT_TRUE(modifiedBefore);
    EXPECT_FALSE(modifiedAfter);
}

// The run's project is a work file, not written through while the run fills it; handed over, it is the
// user's project and written through from then on. A failed run's file is deleted (above).
TEST_F(MotorBaseTest, TheProjectIsWrittenThroughOnlyOnceHandedOver) {
    TTestMotor motor;
    bool durableInRun = true;
    motor.Body = [&](TTestMotor& AMotor) {
        AMotor.NewAlbum(Template);
        AMotor.Album()->SetStyleID(77);
        AMotor.FreeResources();
        durableInRun = AMotor.Storage()->Durable();
    };
    Run(motor);
    ASSERT_FALSE(motor.FatalException()) << motor.FatalExceptionMessage().toStdString();
    EXPECT_FALSE(durableInRun);
    EXPECT_FALSE(motor.Storage()->Durable());
    std::unique_ptr<TCustomAlbumStorage> storage(motor.Storage());
    motor.SetAlbum(nullptr);
    EXPECT_TRUE(storage->Durable());
    EXPECT_EQ(TemporaryProjects().size(), 1);
    storage->Save();
    storage.reset();
    TCustomAlbumStorage reopened(UserDataFolder + QStringLiteral("/tmp/") + TemporaryProjects().first());
    EXPECT_EQ(reopened.Album()->StyleID(), 77);
}

}  // namespace
}  // namespace brv
