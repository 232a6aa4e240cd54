#include "layoutmotor/Assistant.Motor.h"

#include "album/Album.Pages.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "album/Frames.h"
#include "catalog/EntityManager.h"
#include "catalog/PageRangeList.h"
#include "catalog/Products.h"
#include "core/StorageLock.h"
#include "core/maindefs.Pictures.h"
#include "dunmarro/maindefs.h"
#include "ipp/ImagePackRoutes.h"
#include "layoutmotor/Assistant.Motor.Xml.h"
#include "layoutmotor/TemporaryProjects.h"
#include "platform/imagepack/IEFileFormats.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/Math.h"
#include "rtl/Parallel.h"
#include "rtl/StringList.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace brv {

using namespace AssistantMotorXml;

namespace {

void Trace(const QString& AText) {
    WriteLog(AText, 0);
}

// The photo of a camera RAW file as a JPEG: decoded into the working colour space, then written at quality
// 95 without chroma subsampling, in RGB, with EXIF colour space sRGB and a thumbnail 160 pixels wide. The
// decoded picture is freed at once: the store holds the JPEG, decoded again when first drawn.
std::unique_ptr<TMemoryStream> CameraRawToJpeg(TStream& AFile) {
    TIEBitmap picture;
    int32_t fileType = ioRAW;
    AFile.SetPosition(0);
    LoadBitmapFromStream(picture, AFile, WorkingProfile, fileType);
    TImageEnIO io(&picture);
    TIOParams& params = io.Params();
    params.ResetInfo();
    auto thumbnail = std::make_unique<TIEBitmap>(
        160, std::max(1, MulDiv(160, picture.Height(), std::max(1, picture.Width()))), picture.PixelFormat());
    ResampleBitmap(picture, *thumbnail, rfLanczos3);
    params.EXIF_HasEXIFData = true;
    params.EXIF_Bitmap = std::move(thumbnail);
    params.EXIF_ColorSpace = 1;
    params.JPEG_ColorSpace = ioJPEG_RGB;
    params.JPEG_Quality = 95;
    params.JPEG_DCTMethod = ioJPEG_ISLOW;
    params.JPEG_CromaSubsampling = ioJPEG_NONE;
    params.JPEG_OptimalHuffman = false;
    params.JPEG_Smooth = 0;
    params.JPEG_Progressive = false;
    auto jpeg = std::make_unique<TMemoryStream>();
    io.SaveToStream(*jpeg, ioJPEG);
    jpeg->SetPosition(0);
    return jpeg;
}

}  // namespace

bool TCustomAssistant::TCustomFrame::Landscape() const {
    return (FWidth >= FHeight) != (FRotation % 180 == 90);
}

TCustomAssistant::TCustomAssistant()
    : FCategory(std::make_unique<TStringList>()),
      FPages(std::make_unique<TStringList>()),
      FExcludePages(std::make_unique<TPageRangeList>()) {
    FCategory->SetStrictDelimiter(true);
    FPages->SetStrictDelimiter(true);
}

TCustomAssistant::~TCustomAssistant() {
    StopAndWait();
    if (FAlbum != nullptr || FStorage != nullptr) {
        CloseStorage();
    }
}

void TCustomAssistant::StopAndWait() {
    // From here on no handler is called: the window that set them may be going too. A running motor ends
    // at its next check for a stop; the wait keeps the main queue turning, so a motor blocked in an event
    // call is released.
    FDestroying = true;
    if (Started()) {
        Terminate();
        try {
            WaitFor();
        } catch (...) {
            // The thread has ended or cannot be waited for; nothing to report from a destructor.
        }
    }
}

void TCustomAssistant::CloseStorage() {
    FAlbum = nullptr;
    // Photos still being copied into the temporary project are not waited for.
    if (FStorage != nullptr && !FTemporaryFileName.isEmpty()) {
        FStorage->AbandonWrites();
    }
    delete FStorage;
    FStorage = nullptr;
    if (!FTemporaryFileName.isEmpty()) {
        QFile::remove(FTemporaryFileName);
        FTemporaryFileName.clear();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Style

QString AssistantMotorName(const pugi::xml_node& ARoot) {
    const QString motor = ReadText(ARoot, "Motor");
    for (const char* name : {"v1", "v2", "OneOne", "Calendar2", "Calendar"}) {
        if (motor == QLatin1String(name)) {
            return motor;
        }
    }
    return QStringLiteral("v2");
}

void TCustomAssistant::Read(const pugi::xml_node& ANode) {
    FID = ReadInteger(ANode, "ID", 0);
    FName = ReadText(ANode, "Name");
    FRatio = ReadNumber(ANode, "Ratio", 3.5);
    FRatioMin = ReadNumber(ANode, "RatioMin", 1);
    FRatioMax = ReadNumber(ANode, "RatioMax", 10);
    FRatioPer = ReadNumber(ANode, "RatioPer", 0);
    FNumberOfPages = ReadInteger(ANode, "NumberOfPages", 0);
    FNumberOfFrames = ReadInteger(ANode, "NumberOfFrames", 0);
    FNumberOfFramesH = ReadInteger(ANode, "NumberOfFramesH", 0);
    FNumberOfFramesV = ReadInteger(ANode, "NumberOfFramesV", 0);
    FFixNumberOfPages = ReadInteger(ANode, "FixNumberOfPages", 0);
    FFixNumberOfFrames = ReadInteger(ANode, "FixNumberOfFrames", 0);
    ReadCommaList(ANode, "Category", *FCategory);
    ReadCommaList(ANode, "Pages", *FPages);
    ReadPageRanges(ANode, "ExcludePages", *FExcludePages);
    FMotor = ReadText(ANode, "Motor");
    FBackgroundType = 1;
    FBackgroundCount = 0;
    FBackgroundColor = ReadColor(ANode, "Color", 0);
    FImageFillFlag = ReadInteger(ANode, "ImageFillFlag", -1);
    FBorder = ReadInteger(ANode, "Border", 0);
    FBorderColor = ReadColor(ANode, "BorderColor", 0);
    FCoverLayout = ReadFileResource(ANode, "CoverLayout");
    FCoverTitle = ReadText(ANode, "CoverTitle");
    if (const pugi::xml_node backgrounds = ANode.child("Backgrounds")) {
        FBackgroundType = -1;
        int count = 0;
        for (pugi::xml_node child = backgrounds.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_element) {
                ++count;
            }
        }
        FBackgroundCount = count;
        if (const pugi::xml_node item = backgrounds.child("Item"); item && count == 1) {
            FBackgroundType = 4;
            FBackgroundFile = AttributeText(item, "File");
        }
    }
    FFlags = ReadInteger(ANode, "Flags", 0);
}

void TCustomAssistant::Load(const QString& AFileName) {
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_file(QFile::encodeName(AFileName).constData(),
                                                             pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        throw EInOutError(QStringLiteral("%1: %2").arg(AFileName, QString::fromUtf8(result.description())));
    }
    Read(document.document_element());
    FFileName = AFileName;
}

// ---------------------------------------------------------------------------------------------------------
// Material

void TCustomAssistant::SetAlbum(TAlbum* AValue) {
    FAlbum = AValue;
    if (AValue == nullptr) {
        // Handed over: the caller now owns the store and its file, which becomes the user's project and
        // is written through to the disk from here on, starting with everything the run wrote. A failure
        // to write it reaches the caller, who has the store already.
        TCustomAlbumStorage* handed = FStorage;
        FStorage = nullptr;
        FTemporaryFileName.clear();
        if (handed != nullptr) {
            handed->SetReleaseInBackground(false);
            handed->SetDurable(true);
        }
        return;
    }
    FStorage = dynamic_cast<TCustomAlbumStorage*>(AValue->Storage());
    FProduct = CatalogueManager != nullptr ? CatalogueManager->Find<TProduct>(AValue->ID()) : nullptr;
    FPixelsPerInch = AValue->PixelsPerInch();
}

void TCustomAssistant::SetFrames(Frames::TFrameList& AFrames) {
    FFrames.clear();
    // The photos' headers are read side by side, each frame from its own file. A photo that cannot be read
    // is read again below, in order, and says so there.
    TParallel::For(0, AFrames.Count() - 1, [&](int i) {
        try {
            AFrames.Get(i)->FileType();
        } catch (const Exception&) {
        }
    });
    for (int i = 0; i < AFrames.Count(); ++i) {
        Frames::TFrame* source = AFrames.Get(i);
        auto frame = std::make_unique<TCustomFrame>();
        frame->FFileName = source->FileName();
        frame->FFileType = source->FileType();
        frame->FWidth = source->Width();
        frame->FHeight = source->Height();
        frame->FRotation = source->Rotation();
        FFrames.push_back(std::move(frame));
    }
    if (FNumberOfFrames == 0) {
        FNumberOfFrames = static_cast<int>(FFrames.size());
    }
}

// ---------------------------------------------------------------------------------------------------------
// Run

void TCustomAssistant::CheckTerminated() {
    if (Terminated()) {
        Abort();
    }
}

void TCustomAssistant::ImportFrames() {
    Trace(QStringLiteral("TCustomAssistant.ImportFrames() >>>"));
    try {
        FImportFramesCount = 0;
        NotifyImportFrames(0);
        // Each photo's file is copied straight into the project, in order, without passing through memory;
        // the project copies them in the background (its release is written behind), and a decode that reads
        // a photo waits for that photo's copy alone. A photo whose format is found out or converted as it is
        // imported, or whose file does not open, is imported in its turn, alone (and says what is wrong with
        // its file).
        const int count = static_cast<int>(FFrames.size());
        // A photo too large for a project's record is refused by name before any is imported.
        for (const std::unique_ptr<TCustomFrame>& frame : FFrames) {
            if (QFileInfo(frame->FFileName).size() > kLargestPhoto) {
                throw Exception(
                    QStringLiteral("La foto «%1» ocupa más de 2 GB y no cabe en un proyecto. Quítela "
                                   "de la selección y vuelva a intentarlo.")
                        .arg(QDir::toNativeSeparators(frame->FFileName)));
            }
        }
        constexpr size_t kBatch = 32;
        std::vector<TCustomFrame*> frames;
        std::vector<TCustomAlbumStorage::TImageFile> copies;
        // The photos gathered so far go into the store, each reported before it is read: each picture is
        // decoded from the store when first drawn, so its image object stays empty and unloaded.
        const auto importCopies = [&] {
            if (frames.empty()) {
                return;
            }
            for (const TCustomFrame* frame : frames) {
                Trace(QStringLiteral("TCustomAssistant.ImportFrame() >>>"));
                Trace(QStringLiteral("FileName=") + frame->FFileName);
                NotifyImportFrames(MulDiv(100, ++FImportFramesCount, count));
            }
            try {
                TStorageLock lock(*FStorage);
                for (TCustomAlbumStorage::TImageFile& copy : copies) {
                    auto image = std::make_unique<TLayerImage>();
                    copy.Bitmap = image.get();
                    FStorage->AddObject(std::move(image));
                }
                FStorage->SetImageFiles(copies);
                for (size_t i = 0; i < frames.size(); ++i) {
                    if (TObjectStorageItem* item = FStorage->Catalog().FindByObjectRef(copies[i].Bitmap)) {
                        item->Loaded = false;
                    }
                    frames[i]->Bitmap = copies[i].Bitmap;
                }
            } catch (...) {
                WriteLogException();
                throw;
            }
            frames.clear();
            copies.clear();
        };
        for (const std::unique_ptr<TCustomFrame>& frame : FFrames) {
            CheckTerminated();
            int64_t size = -1;
            if (frame->FFileType != 0 && frame->FFileType != ioRAW) {
                try {
                    size = TFileStreamEx(frame->FFileName, fmOpenRead).Size();
                } catch (const Exception&) {
                }
            }
            if (size < 0) {
                importCopies();
                ImportFrame(*frame);
                continue;
            }
            frames.push_back(frame.get());
            copies.push_back({nullptr, frame->FFileType, frame->FFileName, size});
            if (frames.size() == kBatch) {
                importCopies();
            }
        }
        importCopies();
    } catch (...) {
        Trace(QStringLiteral("TCustomAssistant.ImportFrames() <<<"));
        throw;
    }
    Trace(QStringLiteral("TCustomAssistant.ImportFrames() <<<"));
}

void TCustomAssistant::LeaveOutPhoto(const QString& AFileName, const QString& ACause) {
    const QString text = QStringLiteral("La foto «%1» no se ha podido leer y queda fuera del libro: %2.")
                             .arg(QDir::toNativeSeparators(AFileName), ACause);
    WriteLog(text, 3);
    AddMessage(text);
}

void TCustomAssistant::NoteCopyFailures() {
    if (FStorage == nullptr) {
        return;
    }
    for (const TFileStreamEx::TCopyFailure& failure : FStorage->TakeCopyFailures()) {
        LeaveOutPhoto(failure.Source, TFileStreamEx::FailureText(failure.Error));
    }
}

void TCustomAssistant::ImportFrame(TCustomFrame& AFrame) {
    Trace(QStringLiteral("TCustomAssistant.ImportFrame() >>>"));
    Trace(QStringLiteral("FileName=") + AFrame.FFileName);
    try {
        const int n = ++FImportFramesCount;
        NotifyImportFrames(MulDiv(100, n, static_cast<int>(FFrames.size())));
        Assert(FStorage != nullptr, QStringLiteral("TCustomAssistant.ImportFrame() without a project"));
        std::unique_ptr<TFileStreamEx> file;
        std::unique_ptr<TMemoryStream> converted;
        int fileType = AFrame.FFileType;
        try {
            file = std::make_unique<TFileStreamEx>(AFrame.FFileName, fmOpenRead);
            if (fileType == 0) {
                fileType = FindStreamFormat(*file);
                file->SetPosition(0);
            }
            if (fileType == ioRAW) {
                converted = CameraRawToJpeg(*file);
                fileType = ioJPEG;
            }
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            // A photo that cannot be read is left out as a damaged one is: its picture is kept empty.
            const QFileInfo info(AFrame.FFileName);
            LeaveOutPhoto(AFrame.FFileName, !info.exists()       ? TFileStreamEx::FailureText(ENOENT)
                                            : !info.isReadable() ? TFileStreamEx::FailureText(EACCES)
                                                                 : e.Message());
            file.reset();
            converted = std::make_unique<TMemoryStream>();
        }
        // The picture is decoded from the store when first drawn, so the image object stays empty and
        // unloaded.
        auto image = std::make_unique<TLayerImage>();
        TLayerImage* object = image.get();
        {
            TStorageLock lock(*FStorage);
            FStorage->AddObject(std::move(image));
            FStorage->SetImageStream(object, converted ? static_cast<TStream&>(*converted) : *file, fileType);
            if (TObjectStorageItem* item = FStorage->Catalog().FindByObjectRef(object)) {
                item->Loaded = false;
            }
        }
        AFrame.Bitmap = object;
    } catch (...) {
        WriteLogException();
        Trace(QStringLiteral("TCustomAssistant.ImportFrame(AFrame=%1) <<<").arg(AFrame.FFileName));
        throw;
    }
    Trace(QStringLiteral("TCustomAssistant.ImportFrame(AFrame=%1) <<<").arg(AFrame.FFileName));
}

void TCustomAssistant::NewAlbum(const QString& ATemplate) {
    Trace(QStringLiteral("TCustomAssistant.NewAlbum(Template=%1)").arg(ATemplate));
    const QString folder = TemporaryFolder(UserDataFolder);
    QDir().mkpath(folder);
    const QString target =
        folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithBraces) + QStringLiteral(".Qrv");
    CloseStorage();
    {
        // Between the copy and the store's own lock on it, the new file must not look like a dead run's.
        TTemporaryFolderLock born(folder, false);
        QFile source(ATemplate);
        if (!source.copy(target)) {
            throw EInOutError(source.errorString());
        }
        try {
            FStorage = new TCustomAlbumStorage(target);
        } catch (...) {
            QFile::remove(target);
            throw;
        }
    }
    FTemporaryFileName = target;
    // The run's work file: deleted when the run fails, forced to disk once when it is handed over. Each
    // sheet's commit is copied into the file on the stream's writing thread while the run lays out the next
    // sheet; the run's last save waits for it.
    FStorage->SetDurable(false);
    FStorage->SetReleaseInBackground(true);
    TStorageLock lock(*FStorage);
    FAlbum = FStorage->Album();
    if (FProduct != nullptr) {
        FAlbum->SetNumberOfPagesMin(FProduct->NumberOfPagesMin());
        FAlbum->SetNumberOfPagesMax(FProduct->NumberOfPagesMax());
        FAlbum->SetNumberOfPagesMul(FProduct->NumberOfPagesMul());
    }
    if (FProductCover != nullptr) {
        FAlbum->SetCover(FProductCover);
    }
    FAlbum->SetStyleID(FID);
    FAlbum->SetDealerLogo();
    FPixelsPerInch = FAlbum->PixelsPerInch();
}

void TCustomAssistant::FreeResources(int AGroup) {
    Trace(QStringLiteral("TCustomAssistant.FreeResources() >>>"));
    QElapsedTimer lap;
    lap.start();
    if (FStorage != nullptr) {
        TStorageLock lock(*FStorage);
        TLayerList* layers = FSheet != nullptr ? FSheet->Layers() : nullptr;
        if (layers != nullptr) {
            for (int i = 0; i < layers->Count(); ++i) {
                layers->Get(i)->ClearModified();
            }
        }
        FStorage->SaveGroups(AGroup);
        if (FSheet != nullptr) {
            FStorage->FreeResources(FSheet);
            if (TPageList* pages = FSheet->Pages()) {
                for (int i = 0; i < pages->Count(); ++i) {
                    FStorage->FreeResources(pages->Get(i));
                }
                FStorage->FreeResources(pages);
            }
            if (layers != nullptr) {
                for (int i = 0; i < layers->Count(); ++i) {
                    FStorage->FreeResources(layers->Get(i));
                }
                FStorage->FreeResources(layers);
            }
        }
        FStorage->FreeGroupResources(AGroup);
        NoteCopyFailures();
    }
    Trace(QStringLiteral("TCustomAssistant.FreeResources() <<< Lap=%1").arg(lap.elapsed()));
}

// ---------------------------------------------------------------------------------------------------------
// Events

void TCustomAssistant::SynchronizeEvent(const std::function<void()>& AProc) {
    if (FDestroying) {
        return;
    }
    Synchronize([this, &AProc] {
        // Tested again on the main thread, where destruction sets it: a call that was waiting in the queue
        // when the motor's destruction began is dropped.
        if (!FDestroying) {
            AProc();
        }
    });
}

void TCustomAssistant::NotifyImportFrames(int AValue) {
    if (OnImportFrames) {
        SynchronizeEvent([&] { OnImportFrames(this, AValue); });
    }
}

void TCustomAssistant::DoOnImage(const QString& AFileName, int ACurrentImageNumber, int ANumberOfImages) {
    if (OnImage) {
        SynchronizeEvent([&] { OnImage(AFileName, ACurrentImageNumber, ANumberOfImages); });
    }
}

void TCustomAssistant::NotitySheet(TSheet* ASheet) {
    if (!OnSheet) {
        return;
    }
    try {
        SynchronizeEvent([&] { OnSheet(this, ASheet); });
    } catch (...) {
        // A sheet's notice never ends the run.
    }
}

void TCustomAssistant::DoTerminate() {
    // The caller takes nothing from a failed run: its temporary project goes at once.
    if (FatalException() && (FAlbum != nullptr || FStorage != nullptr)) {
        CloseStorage();
    } else if (FStorage != nullptr) {
        // The run's last save waited for every photo's copy: the ones that failed are all known now.
        NoteCopyFailures();
    }
    if (FDestroying) {
        return;
    }
    TThread::DoTerminate();
}

}  // namespace brv
