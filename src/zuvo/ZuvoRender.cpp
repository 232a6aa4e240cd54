/*
 * Turns the current order into a batch for the lab: it draws the album's sheets, hands the
 * pictures to background writers, and saves a batch file that names them. Execute drives it: it
 * checks for waiting batches, cleans up, fills the batch and roll records, then passes each work
 * to AddRollWork, which picks a routine by work type. Routines that need pictures go through
 * RenderFrame, sharing FWork, FRoll and FBatch as the state of the run. Files carry provisional,
 * zero-filled names, so a waiting batch blocks the next render and a lock file protects the
 * pictures of a running one.
 */
#include "zuvo/ZuvoRender.h"

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/EntityManager.h"
#include "catalog/Products.CanvasFrames.h"
#include "catalog/Products.Colors.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.PaperSizes.h"
#include "catalog/Products.Styles.h"
#include "catalog/Products.h"
#include "dunmarro/maindefs.h"
#include "core/StorageLock.h"
#include "rtl/Parallel.h"
#include "rtl/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

namespace brv {

namespace {

// Stores the amount in the variant as a TMoney, not as text or a floating number, so the record
// receives the money type itself.
QVariant Money(const TMoney& AValue) {
    return QVariant::fromValue(AValue);
}

// Tax rates travel as text formatted with ZuvoFormatSettings, so the text follows those settings
// and not the regional settings of the machine.
QString Rate(float AValue) {
    return FloatToStr(static_cast<double>(AValue), ZuvoFormatSettings);
}

// Accepts ASCII digits alone, which QChar::isDigit would not ensure, since it also takes digits of
// other scripts. Empty text gives false, so a missing part of a name is never taken for a number.
bool AllDigits(QStringView AText) {
    return !AText.isEmpty() && std::all_of(AText.begin(), AText.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

// The batches waiting in the data folder whose pictures may still have their provisional names: those
// before or at the renaming step.
QStringList PendingProvisionalBatches() {
    QStringList result;
    for (const QString& name : QDir(ZuvoDataFolder()).entryList(QDir::Files)) {
        int step = 0;
        // A batch just saved by a render is 000000.b00, step 0, and counts as pending; 000123.b03
        // has passed the renaming step and does not. The batch number is not needed here, hence
        // the null.
        if (IsZuvoBatchName(name, nullptr, &step) && step <= 2) {
            result << name;
        }
    }
    return result;
}

}  // namespace

// Held by a render while it runs, so that what a render killed before its end left behind is told from the
// pictures of a render under way in another run of the program. The kernel's lock on an open file: it goes
// with the process that holds it, however that process ends, and leaves nothing stale behind.
class TRenderLock {
public:
    // Null while another render holds it.
    static std::unique_ptr<TRenderLock> Take() {
        // The folder is created first because open with O_CREAT makes the file but not its parent
        // folders.
        const QString folder = QDir(UserDataFolder).filePath(QStringLiteral("tmp"));
        QDir().mkpath(folder);
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(QStringLiteral("render.lock")));
        // O_CLOEXEC keeps the descriptor out of programs started with exec; an inherited copy
        // would keep the lock held after this process let go. The file itself is left in place
        // when the lock is released: deleting it could let two runs lock two different files of
        // the same name.
        const int handle = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (handle < 0) {
            RaiseLastOSError(errno);
        }
        // LOCK_NB makes the call return at once instead of waiting for the other render. The lock
        // belongs to this opening of the file, so a second Take fails even within the same process
        // while the first lock is alive.
        if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
            ::close(handle);
            return nullptr;
        }
        // The constructor is private, so make_unique cannot reach it. From here the object owns
        // the handle.
        return std::unique_ptr<TRenderLock>(new TRenderLock(handle));
    }
    // Closing the handle releases the lock. Copying is forbidden because two owners would close
    // the same handle twice.
    ~TRenderLock() { ::close(FHandle); }
    TRenderLock(const TRenderLock&) = delete;
    TRenderLock& operator=(const TRenderLock&) = delete;

private:
    explicit TRenderLock(int AHandle) : FHandle(AHandle) {}
    int FHandle;
};

namespace {

// The pictures under provisional names and the unfinished batch save in the folders.
void RemoveLeftoverFiles() {
    // Callers must first make sure that no pending batch refers to these pictures and must hold
    // the render lock. The names alone do not tell an abandoned picture from one still in use.
    QDir pictures(ZuvoPictureFolder());
    for (const QString& name : pictures.entryList(QDir::Files)) {
        // Nine leading zeros mean batch 000000 and roll 000, the two numbers RenderFrame puts in
        // front of the picture's position. So 0000000000012.jpg is removed, while
        // 0001230010012.jpg stays.
        if (IsZuvoPictureName(name) && name.startsWith(QLatin1String("000000000"))) {
            pictures.remove(name);
        }
    }
    QDir(ZuvoDataFolder()).remove(QStringLiteral("000000.$$$"));
}

}  // namespace

// Cleans up outside a render. It does nothing while a provisional batch waits, since that batch
// still names its pictures, or while a render holds the lock. The lock taken here lasts for the
// removal and is released when the if statement ends.
void RemoveZuvoRenderLeftovers() {
    if (!PendingProvisionalBatches().isEmpty()) {
        return;
    }
    if (const std::unique_ptr<TRenderLock> lock = TRenderLock::Take()) {
        RemoveLeftoverFiles();
    }
}

bool IsZuvoPictureName(const QString& AName) {
    return AName.size() == 17 && AllDigits(QStringView(AName).left(13)) &&
           (AName.endsWith(QLatin1String(".jpg")) || AName.endsWith(QLatin1String(".png")));
}

// Splits a name such as 000123.b02 into batch number 123 and step 2. Either pointer may be null
// when the caller does not want that part, and on a false return neither target is written.
bool IsZuvoBatchName(const QString& AName, int* ABatchNumber, int* AStep) {
    const QStringView name(AName);
    if (name.size() != 10 || !AllDigits(name.left(6)) || name.mid(6, 2) != QLatin1String(".b") ||
        !AllDigits(name.mid(8))) {
        return false;
    }
    if (ABatchNumber != nullptr) {
        *ABatchNumber = name.left(6).toInt();
    }
    if (AStep != nullptr) {
        *AStep = name.mid(8).toInt();
    }
    return true;
}

QString ZuvoDataFolder() {
    return QDir(UserDataFolder).filePath(QStringLiteral("DB/Data"));
}

QString ZuvoPictureFolder() {
    return QDir(UserDataFolder).filePath(QStringLiteral("DB/Pict"));
}

void SetUpZuvoClient(TZuvoClient& AClient) {
    AClient.SetHost(BMSHost);
    AClient.SetPort(BMSPort);
    AClient.SetMachineID(QString::number(MachineNumber));
    AClient.SetEquipmentType(QStringLiteral("%1:%2").arg(MachineType).arg(MachineName));
}

// Raises ENCRequestTime with the client's error code when the request fails, so callers never go
// on with an invalid time or fall back on the local clock. A render therefore fails before its
// first sheet if the server gives no time.
QDateTime ZuvoServerTime(TZuvoClient& AClient) {
    QDateTime result;
    if (!AClient.RequestTime(result)) {
        throw ENCRequestTime(AClient.ErrorCode());
    }
    return result;
}

void AddZuvoBatchEvent(TZuvoBatch& ABatch, TZuvoClient& AClient, int AEventType,
                       const QString& AMachineMessageCode) {
    // The time is requested before the event is added, so a failed request leaves the batch
    // without a half-filled event.
    const QDateTime now = ZuvoServerTime(AClient);
    TZuvoEvent* event = ABatch.Events().Add(std::make_unique<TZuvoBatchEvent>());
    event->SetValue(224, now);
    event->SetValue(150, AEventType);
    event->SetValue(27, MachineNumber);
    event->SetValue(19, MachineType);
    event->SetValue(288, QStringLiteral("4.2"));
    // The event is already in the list here, so Count is its own 1-based number: the first event
    // gets 1. Works are numbered before they are added and so use Count() + 1.
    event->SetValue(217, ABatch.Events().Count());
    event->SetValue(53, AppTitle);
    event->SetValue(250, AMachineMessageCode);
}

// ---- TZuvoRender ----------------------------------------------------------------------------------------

TZuvoRender::TZuvoRender() : FBMS(std::make_unique<TZuvoClient>()) {
    SetUpZuvoClient(*FBMS);
}

TZuvoRender::~TZuvoRender() {
    // The thread has to end while this object's members still exist, because Execute uses them
    // until it returns.
    StopAndWait();
}

QString TZuvoRender::BatchFileName() {
    // Gives 000000.b00: number zero padded to six digits, at step 0. This is the form
    // PendingProvisionalBatches recognises, so once saved the batch blocks a new render until it
    // has moved on.
    return QDir(ZuvoDataFolder()).filePath(QStringLiteral("%1.b00").arg(0, 6, 10, QLatin1Char('0')));
}

void TZuvoRender::CheckStop() {
    // Leaves the routines by exception, so a stop requested between sheets unwinds to Execute,
    // which discards the run without passing the exception on.
    if (Terminated()) {
        throw TStopped();
    }
}

int TZuvoRender::SheetCount() {
    TStorageLock lock(*FStorage);
    return FAlbum->Sheets()->Count();
}

void TZuvoRender::CheckPending() {
    const QStringList pending = PendingProvisionalBatches();
    // A new render would reuse the names of the waiting batch and its pictures, both numbered from
    // zero, so it is refused. The message lists the files that have to be sent first.
    if (!pending.isEmpty()) {
        throw EZuvoPendingBatch(
            QStringLiteral("Hay un pedido anterior pendiente de enviar al laboratorio (%1). Envíelo antes de "
                           "generar un pedido nuevo.")
                .arg(pending.join(QStringLiteral(", "))));
    }
}

void TZuvoRender::RemoveLeftovers() {
    // With no batch waiting at those steps and no other render under way, provisional pictures and an
    // unfinished batch save can only be what a render that died left behind.
    FRunning = TRenderLock::Take();
    if (FRunning) {
        RemoveLeftoverFiles();
    }
}

void TZuvoRender::FillBatchDescription() {
    TZuvoRecord& d = FBatch->Description();
    d.SetValue(11, FBatchNumber);
    d.SetValue(72, ZuvoServerTime(*FBMS));
    d.SetValue(74, 3);
    // The roll count starts at 0 and is replaced in Execute once the roll has joined the batch.
    d.SetValue(32, 0);
    d.SetValue(79, FOrder->ProcessPriority());
    d.SetValue(223, 0);
    d.SetValue(217, 1);
    d.SetValue(340, MachineNumber);
    d.SetValue(346, MachineType);
    d.SetValue(125, FWorkNumbersAssigned);
}

void TZuvoRender::FillRollDescription() {
    const TOrder& o = *FOrder;
    TZuvoRecord& d = FRoll->Description();
    d.SetValue(72, ZuvoServerTime(*FBMS));
    d.SetValue(5, o.DealerName());
    d.SetValue(6, o.DealerNumber());
    d.SetValue(18, o.EnvelopeNumber());
    // A placeholder for the frame count: Execute writes the real number after the works have been
    // drawn.
    d.SetValue(30, 0);
    d.SetValue(204, o.CustomerNumberPhotofinisher());
    d.SetValue(260, o.CustomerFirstName());
    d.SetValue(259, o.CustomerLastName());
    d.SetValue(261, o.CustomerAddressLine1());
    d.SetValue(271, o.CustomerAddressLine2());
    d.SetValue(272, o.CustomerAddressLine3());
    d.SetValue(262, o.CustomerCity());
    d.SetValue(263, o.CustomerStateorProvince());
    d.SetValue(264, o.CustomerPostalCode());
    d.SetValue(270, o.CustomerCountryCode());
    d.SetValue(221, o.CustomerTelephoneNumber());
    d.SetValue(252, o.CustomerEmailAddress());
    d.SetValue(12051, o.CustomerTaxID());
    // This charge and the coupon and pricing fields below are written only when they hold
    // something, so the record leaves them out instead of carrying zeros or empty texts.
    if (!o.HandlingCharge().IsZero()) {
        d.SetValue(345, Money(o.HandlingCharge()));
    }
    if (!o.CouponCode().isEmpty()) {
        d.SetValue(122, o.CouponCode());
    }
    if (!o.CouponDescription().isEmpty()) {
        d.SetValue(63, o.CouponDescription());
    }
    if (!o.PricingModifier().isEmpty()) {
        d.SetValue(280, o.PricingModifier());
    }
    d.SetValue(300, o.PriceCurrency());
    d.SetValue(54, Money(o.Price()));
    d.SetValue(336, Money(o.TaxAmount()));
    d.SetValue(338, o.TaxDescription());
    d.SetValue(337, o.TaxIncludedFlag());
    d.SetValue(12050, Rate(o.TaxType()));
    d.SetValue(217, 1);
}

// Ends in one of three ways. Success leaves a saved batch and its pictures; a stop discards
// everything and returns normally; any other failure discards everything, releases the lock and is
// thrown again.
void TZuvoRender::Execute() {
    CheckInputs();
    FBatchNumber = 0;
    QDir().mkpath(ZuvoDataFolder());
    QDir().mkpath(ZuvoPictureFolder());
    QDir().mkpath(QDir(UserDataFolder).filePath(QStringLiteral("tmp")));
    // The pending check must come before the cleanup: pictures with provisional names may be
    // deleted only when no waiting batch needs them.
    CheckPending();
    RemoveLeftovers();
    FPictures.clear();
    // The sheets drawn ahead bound the pictures in memory: the writers take every one handed over.
    FWriters = std::make_unique<TPictureWriters>(std::numeric_limits<uint64_t>::max());
    // A run that stops or fails takes its pictures with it.
    const auto discard = [this] {
        // A failure here is logged and kept inside, so the rest of the cleanup still runs and the
        // error that ended the run is the one Execute rethrows.
        try {
            EndSheetsAhead();  // the store as a sheet at a time leaves it
        } catch (...) {
            WriteLog(ExceptionMessage(std::current_exception()), 3);
        }
        // The writers go before the files are removed; one still at work could otherwise create a
        // picture again after its deletion. FPictures may name files not yet written, and removing
        // those does no harm.
        FWriters->Abandon();
        FWriters.reset();
        for (const QString& name : FPictures) {
            QFile::remove(name);
        }
        FBatch.reset();
        FRoll = nullptr;
    };
    // Owns the roll until it is moved into the batch. FRoll is a plain pointer to the same object,
    // so it stays good across the move and has to be cleared whenever the batch is released.
    std::unique_ptr<TZuvoRoll> roll;
    try {
        FBatch = std::make_unique<TZuvoBatch>();
        FillBatchDescription();
        AddZuvoBatchEvent(*FBatch, *FBMS, 1, QStringLiteral("PHARE01"));
        roll = std::make_unique<TZuvoRoll>();
        FRoll = roll.get();
        FillRollDescription();
        FBMS->Disconnect();
        const int sheets = SheetCount();
        // Adds up the frames in advance because the back print lines are composed while frames are
        // still being added. With 20 sheets and two album works the total is 40.
        FExpectedFrames = 0;
        for (const TWork* work : FOrder->Works()) {
            if (dynamic_cast<const TCustomAlbumWork*>(work) != nullptr) {
                FExpectedFrames += sheets;
            }
        }
        for (TWork* work : FOrder->Works()) {
            AddRollWork(*work);
            CheckStop();
        }
        FRoll->Description().SetValue(30, FRoll->Frames().Count());
        FBatch->Rolls().Add(std::move(roll));
        FBatch->Description().SetValue(32, FBatch->Rolls().Count());
        AddZuvoBatchEvent(*FBatch, *FBMS, 2, QStringLiteral("PHARE02"));
        // Every picture is on disk before the batch that names them.
        FStage = {4, 0};
        FWriters->Join();
        ZuvoSyncFolder(ZuvoPictureFolder());
        // Saving the batch is the last step that can fail. If the program dies before it, no batch
        // names the pictures and the next render can remove them as leftovers.
        FBatch->SaveToFile(BatchFileName());
        FWriters.reset();
        FBatch.reset();
        FRoll = nullptr;
    } catch (const TStopped&) {
        discard();  // a stopped run reports nothing
    } catch (...) {
        discard();
        FRunning.reset();
        throw;
    }
    FRunning.reset();
}

void TZuvoRender::AddRollWork(TWork& AWork) {
    auto owned = std::make_unique<TZuvoRollWork>();
    // The reference outlives the move below: ownership passes to the roll, but the object stays
    // where it is.
    TZuvoRollWork& rollWork = *owned;
    rollWork.SetValue(82, false);
    rollWork.SetValue(124, AWork.WorkNumber());
    rollWork.SetValue(216, AWork.WorkType());
    rollWork.SetValue(217, FRoll->Works().Count() + 1);
    rollWork.SetValue(26, AWork.LocalProductCode());
    rollWork.SetValue(349, AWork.LocalProductDescription());
    rollWork.SetValue(54, Money(AWork.Price()));
    rollWork.SetValue(336, Money(AWork.TaxAmount()));
    rollWork.SetValue(12050, Rate(AWork.TaxType()));
    rollWork.SetValue(280, AWork.PricingModifier());
    rollWork.SetValue(122, AWork.CouponCode());
    rollWork.SetValue(63, AWork.CouponDescription());
    // The roll work is the roll's whatever its routine does.
    FRoll->Works().Add(std::move(owned));
    // The first matching type decides. A work that matches none keeps just the common fields set
    // above, and the batch work is still added for it.
    if (auto* print = dynamic_cast<TServicePrintWork*>(&AWork)) {
        PrintRoutine(*print, rollWork);
    } else if (auto* book = dynamic_cast<TQuorvelWork*>(&AWork)) {
        PhotoBookRoutine(*book, rollWork);
    } else if (auto* gift = dynamic_cast<TGiftWork*>(&AWork)) {
        GiftRoutine(*gift, rollWork);
    } else if (auto* shipping = dynamic_cast<TShippingWork*>(&AWork)) {
        ShippingRoutine(*shipping, rollWork);
    } else if (auto* packaging = dynamic_cast<TPackagingWork*>(&AWork)) {
        rollWork.SetValue(200, packaging->Rotation());
        FWork = packaging;
    } else if (dynamic_cast<TProductSaleWork*>(&AWork) != nullptr) {
        rollWork.SetValue(247, AWork.Quantity());
    }
    // Built after the routine has run, because fields 39 and 41, copied below for work types 1 and
    // 2, are filled in by the routines and not by the common part.
    auto batchWork = std::make_unique<TZuvoBatchWork>();
    batchWork->SetValue(82, false);
    batchWork->SetValue(124, rollWork.GetValue(124));
    batchWork->SetValue(216, rollWork.GetValue(216));
    batchWork->SetValue(217, FBatch->Works().Count() + 1);
    const int workType = rollWork.GetValue(216).toInt();
    if (workType == 1 || workType == 2) {
        batchWork->SetValue(39, rollWork.GetValue(39));
        batchWork->SetValue(41, rollWork.GetValue(41));
    }
    FBatch->Works().Add(std::move(batchWork));
}

void TZuvoRender::PrintRoutine(TServicePrintWork& AWork, TZuvoRollWork& ARollWork) {
    // Set before the sheets are started, since FillBarcode and RenderFrame read FWork to learn
    // which work they serve.
    FWork = &AWork;
    ARollWork.SetValue(247, AWork.Quantity());
    if (AWork.PaperSurface() != 0) {
        ARollWork.SetValue(39, AWork.PaperSurface());
    }
    ARollWork.SetValue(41, AWork.PrintWidth());
    ARollWork.SetValue(43, AWork.PrintsRequested());
    Progress(0);
    const int count = SheetCount();
    StartSheetsAhead(count, [this](TBarCodeBox& ALayer) { FillBarcode(ALayer); });
    for (int i = 0; i < count; ++i) {
        // The order's frame works run parallel to the sheets, one for each index. With fewer frame
        // works than sheets the run fails here instead of reading past the list.
        if (i >= FOrder->FrameWorks().Count()) {
            throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
        }
        FFrameWork = FOrder->FrameWorks().Get(i);
        auto* frameWork = dynamic_cast<TServicePrintWork*>(FFrameWork);
        int wmm = 0;
        int hmm = 0;
        int imageFillFlag = 0;
        int aspectRatio = 0;
        {
            // Everything needed from the sheet is copied out within this block, so the storage is
            // not kept locked while the sheet is drawn; RenderFrame takes the lock itself.
            TStorageLock lock(*FStorage);
            TSheet* sheet = FAlbum->Sheets()->Get(i);
            int w = sheet->Width();
            int h = sheet->Height();
            // At 90 or 270 degrees the printed width is the sheet's height, so the sides are
            // exchanged before conversion.
            if (sheet->Rotation() % 180 != 0) {
                std::swap(w, h);
            }
            // Converts pixels to millimetres in whole numbers: 25.4 mm per inch is written as 254
            // over 10. A side of 1500 pixels at 300 pixels per inch gives 1500 * 254 / 3000 = 127.
            wmm = MulDiv(w, 254, sheet->PixelsPerInch() * 10);
            hmm = MulDiv(h, 254, sheet->PixelsPerInch() * 10);
            imageFillFlag = sheet->ImageFillFlag();
            aspectRatio = sheet->PrintAspectRatioPAR();
        }
        TZuvoFrame& frame = RenderFrame(i);
        auto owned = std::make_unique<TZuvoFrameWork>();
        TZuvoFrameWork& work = *owned;
        work.SetValue(124, AWork.WorkNumber());
        work.SetValue(216, AWork.WorkType());
        work.SetValue(82, false);
        work.SetValue(217, frame.Works().Count() + 1);
        if (AWork.PaperSurface() != 0) {
            work.SetValue(39, AWork.PaperSurface());
        }
        work.SetValue(40, wmm);
        work.SetValue(41, hmm);
        // The frame work may be of another type, and then the number of prints is 0. The values
        // below come from FFrameWork itself and are written only when they are not zero.
        work.SetValue(43, frameWork != nullptr ? frameWork->PrintsRequested() : 0);
        work.SetValue(11007, imageFillFlag);
        work.SetValue(9, aspectRatio);
        work.SetValue(91, BackPrintLine(AWork, frame));
        if (FFrameWork->Quantity() != 0) {
            work.SetValue(247, FFrameWork->Quantity());
        }
        if (!FFrameWork->Price().IsZero()) {
            work.SetValue(54, Money(FFrameWork->Price()));
        }
        if (!FFrameWork->TaxAmount().IsZero()) {
            work.SetValue(336, Money(FFrameWork->TaxAmount()));
        }
        if (FFrameWork->TaxType() != 0) {
            work.SetValue(12050, Rate(FFrameWork->TaxType()));
        }
        frame.Works().Add(std::move(owned));
        CheckStop();
    }
    // Reached when every sheet has been taken. A stop or an error skips this call, and the cleanup
    // in Execute makes it instead.
    EndSheetsAhead();
    Progress(100);
}

QString TZuvoRender::BackPrintLine(const TWork& AWork, const TZuvoFrame& AFrame) {
    // The roll's frame count is written only once every sheet is drawn; the line takes the count the roll
    // will have, which is known from the start.
    return Format(QStringLiteral("%.8s %.11s %2d/%2d ..............%3d/%3d %.32s"),
                  {FRoll->Description().GetValue(5).toString(), FRoll->Description().GetValue(18).toString(),
                   AWork.WorkNumber(), FBatch->Description().GetValue(125).toInt(),
                   AFrame.Description().GetValue(98).toInt(), FExpectedFrames,
                   AFrame.Description().GetValue(344).toString()});
}

void TZuvoRender::PhotoBookRoutine(TQuorvelWork& AWork, TZuvoRollWork& ARollWork) {
    FWork = &AWork;
    ARollWork.SetValue(247, AWork.Quantity());
    if (AWork.PaperSurface() != 0) {
        ARollWork.SetValue(39, AWork.PaperSurface());
    }
    ARollWork.SetValue(12061, AWork.NumberOfPages());
    ARollWork.SetValue(12062, AWork.QuantityMul());
    ARollWork.SetValue(12100, AWork.StyleID());
    // The cover and the parts below are optional: a null pointer leaves its field out of the
    // record.
    if (AWork.Cover() != nullptr) {
        ARollWork.SetValue(12101, AWork.Cover()->ID());
    }
    if (AWork.Color() != nullptr) {
        ARollWork.SetValue(12102, AWork.Color()->ID());
    }
    if (AWork.CanvasFrame() != nullptr) {
        ARollWork.SetValue(12103, AWork.CanvasFrame()->ID());
    }
    if (AWork.Fold() != nullptr) {
        ARollWork.SetValue(12104, AWork.Fold()->ID());
    }
    if (AWork.PaperSize() != nullptr) {
        ARollWork.SetValue(12105, AWork.PaperSize()->ID());
    }
    if (AWork.OptionA() != nullptr) {
        ARollWork.SetValue(12106, AWork.OptionA()->ID());
    }
    // The style is looked up in the product's own list, and the field stays unset if the style is
    // not found there.
    if (AWork.StyleID() != 0 && AWork.Product() != nullptr) {
        if (TProductStyle* style = AWork.Product()->Styles().Locate(AWork.StyleID())) {
            ARollWork.SetValue(12068, style->StyleID());
        }
    }
    if (AWork.Cover() != nullptr) {
        ARollWork.SetValue(12060, AWork.Cover()->CoverType());
    }
    int count = 0;
    QStringList pageLabels;
    {
        // The cover measures, the sheet count and all page labels are read under one lock, so they
        // describe the same state of the album and no sheet has to be opened again for its label
        // while drawing.
        TStorageLock lock(*FStorage);
        if (TSheet* cover = FAlbum->Cover()) {
            ARollWork.SetValue(12063, FAlbum->BackSize());
            ARollWork.SetValue(12064, cover->BleedLeft());
            ARollWork.SetValue(12065, cover->BleedTop());
            ARollWork.SetValue(12066, cover->BleedRight());
            ARollWork.SetValue(12067, cover->BleedBottom());
        }
        count = FAlbum->Sheets()->Count();
        for (int i = 0; i < count; ++i) {
            std::vector<int> numbers;
            if (TPageList* pages = FAlbum->Sheets()->Get(i)->Pages()) {
                for (TPage* page : *pages) {
                    numbers.push_back(page->Number());
                }
            }
            // Without a product the label is empty, but it is still added: the list needs one
            // entry per sheet because the loop below indexes it by sheet.
            pageLabels << (FProduct != nullptr ? FProduct->GetPageNumbersStr(numbers, true) : QString());
        }
    }
    Progress(0);
    StartSheetsAhead(count, [this](TBarCodeBox& ALayer) { FillBarcode(ALayer); });
    for (int i = 0; i < count; ++i) {
        TZuvoFrame& frame = RenderFrame(i);
        // Done after RenderFrame because the suffix comes from the file name chosen there. A label
        // of 4 with a picture ending in .jpg gives 4.jpg.
        frame.Description().SetValue(344,
                                     pageLabels[i] + QLatin1Char('.') + QFileInfo(frame.ImageID()).suffix());
        CheckStop();
    }
    EndSheetsAhead();
    Progress(100);
}

void TZuvoRender::GiftRoutine(TGiftWork& AWork, TZuvoRollWork& ARollWork) {
    FWork = &AWork;
    ARollWork.SetValue(247, AWork.Quantity());
    Progress(0);
    const int count = SheetCount();
    StartSheetsAhead(count, [this](TBarCodeBox& ALayer) { FillBarcode(ALayer); });
    for (int i = 0; i < count; ++i) {
        TZuvoFrame& frame = RenderFrame(i);
        auto work = std::make_unique<TZuvoFrameWork>();
        work->SetValue(124, AWork.WorkNumber());
        work->SetValue(216, AWork.WorkType());
        work->SetValue(82, false);
        work->SetValue(217, frame.Works().Count() + 1);
        // Each frame repeats the work's full quantity, price and tax; nothing is divided among the
        // sheets.
        work->SetValue(247, AWork.Quantity());
        work->SetValue(54, Money(AWork.Price()));
        work->SetValue(336, Money(AWork.TaxAmount()));
        work->SetValue(12050, Rate(AWork.TaxType()));
        frame.Works().Add(std::move(work));
        CheckStop();
    }
    EndSheetsAhead();
    Progress(100);
}

void TZuvoRender::ShippingRoutine(TShippingWork& AWork, TZuvoRollWork& ARollWork) {
    FWork = &AWork;
    // The dealer fields are written only when the work names a dealer of its own. This routine
    // draws no sheets and adds no frames.
    if (!AWork.DealerName().isEmpty()) {
        ARollWork.SetValue(5, AWork.DealerName());
    }
    if (AWork.DealerNumber() != 0) {
        ARollWork.SetValue(6, AWork.DealerNumber());
    }
    ARollWork.SetValue(301, AWork.ShippingMethod());
    ARollWork.SetValue(302, AWork.ShippingMethodDescription());
    ARollWork.SetValue(303, Money(AWork.Price()));
    ARollWork.SetValue(353, QString(QLatin1String("")));
    ARollWork.SetValue(260, AWork.FirstName());
    ARollWork.SetValue(259, AWork.LastName());
    ARollWork.SetValue(261, AWork.AddressLine1());
    ARollWork.SetValue(271, AWork.AddressLine2());
    ARollWork.SetValue(272, AWork.AddressLine3());
    ARollWork.SetValue(262, AWork.City());
    ARollWork.SetValue(263, AWork.StateorProvince());
    ARollWork.SetValue(264, AWork.PostalCode());
    ARollWork.SetValue(270, AWork.CountryCode());
    ARollWork.SetValue(221, AWork.TelephoneNumber());
}

// Passed to StartSheetsAhead as the callback that fills barcode layers. It chooses the value by
// the layer's name, ignoring case, and an unknown name raises an exception.
void TZuvoRender::FillBarcode(TBarCodeBox& ALayer) {
    const QString name = ALayer.Name();
    const QString current = ALayer.Value();
    QString value = current;
    if (SameText(name, QStringLiteral("%ENVELOPENUMBER%"))) {
        value = FOrder->EnvelopeNumber();
        // Codabar needs a start and a stop character from A to D around the digits, so envelope
        // 12345 becomes B12345C. Other barcode types get the bare number.
        if (ALayer.Barcode == ieaBarcodeCodabar) {
            value = QStringLiteral("B%1C").arg(value);
        }
    } else if (SameText(name, QStringLiteral("%LOCALPRODUCTCODE%"))) {
        // For any other kind of work the layer keeps the value it already has.
        if (dynamic_cast<TQuorvelWork*>(FWork) != nullptr) {
            value = FWork->LocalProductCode();
        }
    } else {
        throw Exception(Format(QStringLiteral("%s is not a valid BarcodeLayer name"), {name}));
    }
    // A layer whose value is already right is left alone, including its invalid-content mark.
    if (value != current) {
        ALayer.SetValue(value);
        ALayer.SetInvalidContent(false);
    }
}

// Takes a drawn sheet, queues it for writing and adds its frame to the roll. The returned
// reference is to the frame the roll owns, so the calling routine can go on filling it.
TZuvoFrame& TZuvoRender::RenderFrame(int AIndex) {
    try {
        bool enhancement = false;
        std::shared_ptr<TIEBitmap> bitmap = TakeSheet(AIndex, enhancement);
        // No bitmap means the run was stopped, so it takes the same way out as CheckStop.
        if (bitmap == nullptr) {
            throw TStopped();
        }
        TPictureOptions options;
        int count = 0;
        {
            TStorageLock lock(*FStorage);
            options.Variant = TSheetPictureVariant::Lab;
            options.Rotation = FSheet->Rotation();
            options.PixelsPerInch = FAlbum->PixelsPerInch();
            options.PhotoPrint = FWork != nullptr && IsPhotoPrint(FWork->WorkType(), FAlbum->VERTSIZE());
            count = FAlbum->Sheets()->Count();
        }
        FStage = {4, 0};
        // The roll joins the batch only at the end: its number in the picture names is 000 here.
        const int position = FRoll->Frames().Count() + 1;
        const QString fileName =
            PictureFileName(QDir(ZuvoPictureFolder())
                                .filePath(QString::asprintf("%06d%03d%04d.jpg", FBatchNumber, 0, position)),
                            *bitmap);
        auto frame = std::make_unique<TZuvoFrame>();
        frame->SetImageID(fileName);
        frame->Description().SetValue(98, position);
        frame->Description().SetValue(99, position);
        frame->Description().SetValue(217, position);
        // Recorded before the writer receives it, so a run that fails from here on can still
        // delete the file.
        FPictures << fileName;
        // The writer receives the shared pointer, while this method goes on using the same bitmap
        // for Frame below.
        FWriters->Add(bitmap, fileName, options);
        TZuvoFrame& result = *FRoll->Frames().Add(std::move(frame));
        result.Description().SetValue(11015, enhancement ? 1 : 0);
        FStage = {6, 0};
        // Progress is counted per work: sheet index 4 of 20 gives 100 * 5 / 20 = 25.
        Progress(MulDiv(100, AIndex + 1, count));
        Frame(*bitmap);
        return result;
    } catch (const TStopped&) {
        // A stop is passed on unlogged; the handler below would otherwise record it as a failure
        // of the current stage.
        throw;
    } catch (...) {
        WriteLog(ExceptionMessage(std::current_exception()), 3);
        FStage.LogFailure();
        throw;
    }
}

}  // namespace brv
