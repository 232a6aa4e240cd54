// The order renderer: a worker thread that turns an order and its project's album into the lab's batch on
// disk. Every sheet of every album work becomes one picture "DB/Pict/000000000NNNN.jpg" (".png" with
// transparency) of the user data folder, and the batch file "DB/Data/000000.b00" describes the order: one
// roll with a frame per picture and the works at batch, roll and frame level. The batch sender later
// numbers and transfers it. The lab's server is asked only for its time. The barcodes "%ENVELOPENUMBER%" and
// "%LOCALPRODUCTCODE%" show the order's values in the pictures only: the project is read, never changed, so
// that ordering a project writes nothing into it.
//
// A few sheets are drawn at once on drawing threads of their own, each reading the album under the project
// store's lock and drawing its pixels without it (the photos a sheet needs decoded side by side first), and
// their pictures are encoded and written on writer threads; the frames and the pictures' names follow the
// sheets' order whatever the threads. The memory held stays within the sheets being drawn plus the pictures
// being written, a fixed number whatever the number of sheets.
//
// Nothing of an earlier order is ever destroyed: while a batch whose pictures still carry the provisional
// names waits in "DB/Data" (steps .b00 to .b02), a render is refused. Otherwise the pictures a dead render
// left behind are removed first. A render that stops or fails leaves no batch file and none of its
// pictures; the batch file is written last, after every picture is on disk.
//
// Threads: created suspended; Order and Album are set before Start. OnProgress and OnFrame run on the main
// thread through Synchronize (the worker waits); the album and the order are read while the checkout waits.
#pragma once

#include "zuvo/SheetPicture.h"
#include "zuvo/ZuvoClient.h"

#include <memory>

namespace brv {

class TRenderLock;

// A render refused because an earlier order waits to be sent with the pictures a render would write over.
BRV_DECLARE_EXCEPTION(EZuvoPendingBatch, Exception)

// "DB/Data" and "DB/Pict" of the user data folder.
QString ZuvoDataFolder();
QString ZuvoPictureFolder();
// The names of the batch folders: a picture "NNNNNNRRRFFFF.jpg" (or ".png") of batch, roll and frame, and a
// batch file "NNNNNN.bSS" of batch number and next step (ABatchNumber and AStep receive them).
bool IsZuvoPictureName(const QString& AName);
bool IsZuvoBatchName(const QString& AName, int* ABatchNumber = nullptr, int* AStep = nullptr);

// Removes what a render killed before its end left behind (pictures under provisional names, an unfinished
// batch save), unless a batch whose pictures carry those names waits or a render is under way: at the start.
void RemoveZuvoRenderLeftovers();

// A protocol client set up from the settings: the order server's host and port, the machine number as the
// machine id and "%d:%s" of machine type and name as the equipment type.
void SetUpZuvoClient(TZuvoClient& AClient);
// The server's date and time; a refusal raises ENCRequestTime with the server's text.
QDateTime ZuvoServerTime(TZuvoClient& AClient);
// Adds a batch event at the server's time: type, machine number and type, format "4.2", its position in the
// batch's events, the program's title and AMachineMessageCode.
void AddZuvoBatchEvent(TZuvoBatch& ABatch, TZuvoClient& AClient, int AEventType,
                       const QString& AMachineMessageCode);

class TZuvoRender : public TCustomOrderRender {
public:
    TZuvoRender();
    ~TZuvoRender() override;

    // The batch file a render writes.
    static QString BatchFileName();

    // The client, set up from the settings at creation; a caller may change its time-outs before Start.
    TZuvoClient& BMS() { return *FBMS; }

protected:
    void Execute() override;

private:
    // A stop request, noticed between sheets and works: no batch is written.
    struct TStopped {};

    void CheckPending();
    void RemoveLeftovers();
    void FillBatchDescription();
    void FillRollDescription();
    void AddRollWork(TWork& AWork);
    void PrintRoutine(TServicePrintWork& AWork, TZuvoRollWork& ARollWork);
    void PhotoBookRoutine(TQuorvelWork& AWork, TZuvoRollWork& ARollWork);
    void GiftRoutine(TGiftWork& AWork, TZuvoRollWork& ARollWork);
    void ShippingRoutine(TShippingWork& AWork, TZuvoRollWork& ARollWork);
    int SheetCount();
    // Draws the sheet into a picture and its frame; the frame is the roll's last afterwards.
    TZuvoFrame& RenderFrame(int AIndex);
    void FillBarcode(TBarCodeBox& ALayer);
    QString BackPrintLine(const TWork& AWork, const TZuvoFrame& AFrame);
    void CheckStop();

    std::unique_ptr<TZuvoClient> FBMS;
    std::unique_ptr<TZuvoBatch> FBatch;
    TZuvoRoll* FRoll = nullptr;
    int FBatchNumber = 0;
    TWork* FWork = nullptr;
    TWork* FFrameWork = nullptr;
    // The roll's frame count once every sheet is drawn, for the back-print lines.
    int FExpectedFrames = 0;
    QStringList FPictures;                  // written or being written by this run
    std::unique_ptr<TRenderLock> FRunning;  // while this run renders (see RemoveZuvoRenderLeftovers)
};

}  // namespace brv
