// TCustomAssistant, the common base of the layout motors. A motor is a worker thread that the new-project
// wizard creates for the chosen design style, configures, starts once and listens to: it makes a new
// project from the product's template, imports the user's photos into the project store, lays the sheets
// out, and commits every finished sheet to the store.
//
// The base holds the style's values (Read, from the style file's root element), the photos of the run,
// the album being built with its store, the three progress events and the operations every motor shares:
// photo import, project creation and the per-sheet commit. Each motor overrides Execute and Read.
//
// Threads: Execute runs on the motor's own thread; creation, settings, Start, the event handlers, the
// thread's OnTerminate and destruction happen on the main thread. The events reach the main thread through
// Synchronize (the motor waits for the handler). The album is changed between the store's Enter and Leave;
// the caller does not touch it between Start and OnTerminate.
//
// Ending: a motor checks for a stop request between photos (and, in the motors, between sheets), so
// destroying a running motor stops it and waits for its end; the handlers are not called any more once its
// destruction began. A run that fails closes its temporary project and deletes the file; so does
// destroying a motor that still holds one. The caller takes a finished album by reading Album and setting
// it to nil.
#pragma once

#include "core/ObjectStorage.Types.h"
#include "layoutmotor/Assistant.Motor.Random.h"
#include "rtl/Threads.h"
#include "rtl/Types.h"
#include "rtl/UIConsts.h"

#include <QString>

#include <atomic>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include <pugixml.hpp>

namespace brv {

class TAlbum;
class TBackgroundRepository;
class TCoverRepository;
class TCustomAlbumStorage;
class TFileResource;
class TGradientColorList;
class TLayer;
class TLayerImage;
class TLayerList;
class TLayout;
class TLLayer;
class TPage;
class TPageList;
class TPageRangeList;
class TProduct;
class TProductCanvasFrame;
class TProductColor;
class TProductCover;
class TProductPaperSize;
class TRTFBox;
class TIEBitmap;
class TMemoryStream;
enum TResampleFilter : int32_t;
class TSheet;
class TStream;
class TStringList;
struct TV2Ratio;
namespace Frames {
class TFrameList;
}

// The most photos AFreePages pages (those outside the style's fixed pages) take: ARatioMax a page and, where
// the style's templates say how many a page holds (APlacesPerPage above 0), no more than that; the
// AFixFrames photos outside the ratio come on top. The photo page's counts and a failed run's use it alike.
int MostPhotos(int AFreePages, double ARatioMax, int APlacesPerPage, int AFixFrames);

// A file operation of the run that failed; the message is the system's.
BRV_DECLARE_EXCEPTION(EInOutError, Exception)

// The motor a style file's root element names in its "Motor" child: "v1", "v2", "OneOne", "Calendar2" or
// "Calendar", compared with case; anything else, an empty text included, names "v2". Whoever reads a
// style creates the motor of that name.
QString AssistantMotorName(const pugi::xml_node& ARoot);

class TCustomAssistant : public TThread {
public:
    // One photo of the run.
    class TCustomFrame {
    public:
        const QString& FileName() const { return FFileName; }
        int FileType() const { return FFileType; }
        int Width() const { return FWidth; }
        int Height() const { return FHeight; }
        int Rotation() const { return FRotation; }
        int RequestImageEnhancement() const { return FRequestImageEnhancement; }
        // Landscape when the width is at least the height, exclusive-or the photo is turned by a quarter.
        bool Landscape() const;

        double ExposureDate = 0;
        // The image object registered in the project store by the import; nil before.
        TLayerImage* Bitmap = nullptr;

    private:
        friend class TCustomAssistant;
        QString FFileName;
        int FFileType = 0;
        int FWidth = 0;
        int FHeight = 0;
        int FBitsPerSample = 0;
        int FSamplesPerPixel = 0;
        int FRotation = 0;
        int FRequestImageEnhancement = 0;
        bool FLoaded = false;
    };

    using TImportFramesEvent = std::function<void(TCustomAssistant* Sender, int AValue)>;
    using TOnImage =
        std::function<void(const QString& AFileName, int ACurrentImageNumber, int ANumberOfImages)>;
    using TSheetNotify = std::function<void(TCustomAssistant* Sender, TSheet* ASheet)>;

    TCustomAssistant();
    // Stops a running motor and waits for its end; frees a project it still holds (deleting its
    // temporary file).
    ~TCustomAssistant() override;

    // The style settings from the root element of a style file.
    virtual void Read(const pugi::xml_node& ANode);
    // Loads a style file (UTF-8) and reads its root element; FileName becomes AFileName. An unreadable
    // document raises EInOutError with the parser's message.
    void Load(const QString& AFileName);

    // ---- the run's material
    // Stores the album; a non-nil one also takes its store (which the motor then frees unless the album is
    // taken back), its product and resolution. Nil lets go of both without freeing anything.
    TAlbum* Album() const { return FAlbum; }
    void SetAlbum(TAlbum* AValue);
    TCustomAlbumStorage* Storage() const { return FStorage; }
    TProduct* Product() const { return FProduct; }
    void SetProduct(TProduct* AValue) { FProduct = AValue; }
    TProductCover* ProductCover() const { return FProductCover; }
    void SetProductCover(TProductCover* AValue) { FProductCover = AValue; }
    TProductCanvasFrame* CanvasFrame() const { return FCanvasFrame; }
    void SetCanvasFrame(TProductCanvasFrame* AValue) { FCanvasFrame = AValue; }
    TProductColor* ProductColor() const { return FProductColor; }
    void SetProductColor(TProductColor* AValue) { FProductColor = AValue; }
    TProductPaperSize* ProductPaperSize() const { return FPaperSize; }
    void SetProductPaperSize(TProductPaperSize* AValue) { FPaperSize = AValue; }
    // The photos still to be placed.
    const std::vector<std::unique_ptr<TCustomFrame>>& Frames() const { return FFrames; }
    // One photo per photo of AFrames, in order; NumberOfFrames becomes their number when it is 0.
    void SetFrames(Frames::TFrameList& AFrames);
    int RequestImageEnhancement() const { return FRequestImageEnhancement; }
    void SetRequestImageEnhancement(int AValue) { FRequestImageEnhancement = AValue; }
    // The product template the run starts from and grows the album from; the product's template file when
    // empty.
    const QString& TemplateFileName() const { return FTemplateFileName; }
    void SetTemplateFileName(const QString& AValue) { FTemplateFileName = AValue; }
    // The random source of the run; seeded from the clock unless a seed is set before Start.
    TMotorRandom& Random() { return FRandom; }
    void SetSeed(uint32_t AValue) { FRandom.SetSeed(AValue); }

    // ---- the style's values
    int ID() const { return FID; }
    void SetID(int AValue) { FID = AValue; }
    const QString& Name() const { return FName; }
    void SetName(const QString& AValue) { FName = AValue; }
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& AValue) { FFileName = AValue; }
    double Ratio() const { return FRatio; }
    double RatioMin() const { return FRatioMin; }
    double RatioMax() const { return FRatioMax; }
    double RatioPer() const { return FRatioPer; }
    int NumberOfPages() const { return FNumberOfPages; }
    void SetNumberOfPages(int AValue) { FNumberOfPages = AValue; }
    int NumberOfFrames() const { return FNumberOfFrames; }
    void SetNumberOfFrames(int AValue) { FNumberOfFrames = AValue; }
    int NumberOfFramesH() const { return FNumberOfFramesH; }
    int NumberOfFramesV() const { return FNumberOfFramesV; }
    int FixNumberOfPages() const { return FFixNumberOfPages; }
    int FixNumberOfFrames() const { return FFixNumberOfFrames; }
    // The most photos one page takes in the style's templates; 0 when the motor does not say.
    virtual int PlacesPerPage() { return 0; }
    TStringList& Category() { return *FCategory; }
    TStringList& Pages() { return *FPages; }
    TPageRangeList& ExcludePages() { return *FExcludePages; }
    const QString& Motor() const { return FMotor; }
    TFileResource* CoverLayout() const { return FCoverLayout; }
    void SetCoverLayout(TFileResource* AValue) { FCoverLayout = AValue; }
    const QString& CoverTitle() const { return FCoverTitle; }
    void SetCoverTitle(const QString& AValue) { FCoverTitle = AValue; }
    // Frame-box name on the cover = photo file for it; the caller's.
    TStringList* CoverFrames() const { return FCoverFrames; }
    void SetCoverFrames(TStringList* AValue) { FCoverFrames = AValue; }
    // -1 none, 0 image, 1 colour, 2 gradient, 3 brush, 4 file by its kind, 5 random from the repository.
    int BackgroundType() const { return FBackgroundType; }
    void SetBackgroundType(int AValue) { FBackgroundType = AValue; }
    TAlphaColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TAlphaColor AValue) { FBackgroundColor = AValue; }
    // The caller's.
    TGradientColorList* BackgroundGradients() const { return FBackgroundGradients; }
    void SetBackgroundGradients(TGradientColorList* AValue) { FBackgroundGradients = AValue; }
    int BackgroundDirection() const { return FBackgroundDirection; }
    void SetBackgroundDirection(int AValue) { FBackgroundDirection = AValue; }
    const QString& BackgroundFile() const { return FBackgroundFile; }
    void SetBackgroundFile(const QString& AValue) { FBackgroundFile = AValue; }
    int ImageFillFlag() const { return FImageFillFlag; }
    void SetImageFillFlag(int AValue) { FImageFillFlag = AValue; }
    int Border() const { return FBorder; }
    void SetBorder(int AValue) { FBorder = AValue; }
    TAlphaColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TAlphaColor AValue) { FBorderColor = AValue; }
    int BackgroundCount() const { return FBackgroundCount; }
    int Flags() const { return FFlags; }
    bool LockBorder() const { return (FFlags & 1) != 0; }
    bool LockBorderColor() const { return (FFlags & 2) != 0; }

    // ---- what the run reports; read it in OnTerminate
    // What the run has to say about a clean but unusual end, a line each; empty after an ordinary run.
    const QString& Message() const { return FMessage; }
    // Sheet index -> name of the layout template applied to it, for the sheets that got one.
    const std::map<int, QString>& AppliedLayouts() const { return FAppliedLayouts; }

    // ---- events, raised on the main thread while the motor waits
    // Import progress in percent.
    TImportFramesEvent OnImportFrames;
    // A photo was placed.
    TOnImage OnImage;
    // A sheet is finished.
    TSheetNotify OnSheet;

protected:
    // Stops a running motor and waits for its end; no handler is called from then on. A motor whose run
    // uses members of its own calls it first thing in its destructor, before those members go.
    void StopAndWait();
    // Ends the run with EAbort when a stop was requested; the motors call it between photos and sheets.
    void CheckTerminated();
    // Imports every photo into the store, reporting the progress.
    void ImportFrames();
    // Imports one photo: its file's bytes (a camera RAW file's as a JPEG) become a new image object of the
    // store. A photo that cannot be read gets an empty picture, as a damaged one reads, and is left out.
    void ImportFrame(TCustomFrame& AFrame);
    // The largest photo file a project's record holds.
    static constexpr int64_t kLargestPhoto = INT32_MAX - 8;
    // Tells, in the run log and in Message, that the photo AFileName is left out of the book, and why.
    void LeaveOutPhoto(const QString& AFileName, const QString& ACause);
    // Leaves out the photos whose copy into the project has failed since the last call.
    void NoteCopyFailures();
    // Makes the run's project: a copy of the product template in the user data folder's "tmp" folder.
    void NewAlbum(const QString& ATemplate);
    // Commits the current sheet as a provisional release and frees its in-memory data. With AGroup, only the
    // objects of the store's change groups up to AGroup are saved and freed (TObjectStorage::SaveGroups):
    // the sheets laid out after the current one stay as they are.
    void FreeResources(int AGroup = std::numeric_limits<int>::max());
    void NotifyImportFrames(int AValue);
    void DoOnImage(const QString& AFileName, int ACurrentImageNumber, int ANumberOfImages);
    // A handler's exception is dropped: a sheet's notice never ends the run.
    void NotitySheet(TSheet* ASheet);
    // A failed run lets go of its temporary project before the caller hears of the end.
    void DoTerminate() override;

    // ---- the current sheet FSheet with its layer list FLayers (Assistant.Motor.Sheet.cpp)
    // Lays the sheet out from a copy of the template. A template that does not suit the sheet (rotation
    // with AutoRotate, page count, page categories) leaves the sheet as it is. The caller holds the lock.
    void AssignLayout(TLayout& ALayout);
    // The album layer of a template layer's kind, assigned from it and added to FLayers; nil for a kind
    // without one. Takes the store's lock.
    TLayer* CreateLayerFromTemplate(TLLayer& ALayer);
    // The sheet's correction of a resized layer, except for locked layers, text boxes and barcode boxes.
    void FixLayer(TLayer* ALayer);
    // Frees the unlocked layers of the sheet; the locked ones keep their order.
    void ClearUnlockedLayers();
    // The first page, in page order, whose bound rectangle holds the layer's centre; nil when none does.
    TPage* PageOfLayer(TLayer* ALayer);

    // ---- backgrounds of the current sheet (Assistant.Motor.Background.cpp)
    // Each answers the sheet's resulting background layer, nil when it has none. A new background layer
    // has the flags Selectable, Visible and Background and takes the place of the background it replaces
    // (a background of another kind is taken out and freed), else the bottom place; one of the operation's
    // own kind is reused with its place and bounds. Those that read a colour, gradient, pattern or
    // composed background from a file act only when the sheet's background runs to the bleed (sheet flag
    // bit 0) and it has pages.
    //
    // A catalogue file name, dispatched on the file's kind: a picture, or a ".xml" whose root element's
    // "Type" is "Color", "Gradient", "Brush", "Background" or "Image". Another file does nothing (nil).
    TLayer* SetBackgroundFromFile(const QString& AName);
    // A picture file, when it exists; else the current background.
    TLayer* SetImageBackgroundFromFile(const QString& AFileName);
    // A frame box with the picture in AStream, on the bleed box or the sheet's first active area, named
    // AFileName. Only on a sheet with pages; takes the store's lock.
    TLayer* SetImageBackground(const QString& AFileName, TStream& AStream);
    // The root element's "Value" as a colour (default opaque black).
    TLayer* SetColorBackgroundFromFile(const QString& AFileName);
    // A background that is not a picture goes; a colour other than 0 then becomes the sheet's colour, and
    // every layer of the old sheet colour follows it. The result is the remaining picture background.
    TLayer* SetColorBackground(TAlphaColor AColor);
    // The stops of the file and the root element's "Direction"; the layer is named after the file.
    TLayer* SetGradientBackgroundFromFile(const QString& AFileName);
    // A gradient box on the bleed box (sheet flag bit 0) or the trim box. Takes the store's lock.
    TLayer* SetGradientBackground(TGradientColorList& AList, int ADirection, const QString& AName);
    // A pattern box on the bleed box whose tile is the file's picture at the album's resolution (a
    // resolution of 0 or 1, and any GIF, counting as 72 pixels per inch). Takes the store's lock.
    TLayer* SetBrushBackgroundFromFile(const QString& AFileName);
    // The picture a background style file composes over the sheet with its bleed, kept as a JPEG for the
    // following sheets of that size. Takes the store's lock.
    TLayer* SetComposedBackgroundFromFile(const QString& AFileName);
    // Whether the cached composed picture has the size of the sheet with its bleed.
    bool CurrentBackgroundFits();
    // Makes AText the box's only paragraph, in the format of its first one. A box without text gets AText
    // as plain UTF-8 text.
    void SetRTFText(TRTFBox& ABox, const QString& AText);

    // ---- steps the photo-book motors share (Assistant.Motor.Steps.cpp)
    // The style's background on the current sheet when it has no background layer, by BackgroundType: 0 the
    // picture BackgroundFile, 1 BackgroundColor, 2 BackgroundGradients in BackgroundDirection named
    // "Background", 3 the pattern BackgroundFile, 4 BackgroundFile by its kind, 5 a random picture of
    // ARepository (nothing without one); catalogue names stand for their installed files.
    void SetStyleBackground(TBackgroundRepository* ARepository);
    // The album's cover sheet for ProductCover, rebuilt from the CoverLayout template of ARepository: its
    // size, colour, pages and layers, the background files, cover title and cover photos its layers name.
    // Nothing without a cover sheet or without that template.
    void SetStyleCoverLayout(TCoverRepository& ARepository);
    // The file of the run's template project: TemplateFileName when set, else the product's template;
    // EInOutError for a product without one.
    QString ProductTemplateFileName();
    // The album's page count becomes AValue (TAlbum::SetNumberOfPages), sheets added from the run's template
    // project when TemplateFileName is set.
    void SetAlbumNumberOfPages(int AValue);
    // Adds a line to Message.
    void AddMessage(const QString& AText);
    // Records the layout template applied to the current sheet for AppliedLayouts.
    void NoteAppliedLayout(const QString& AName);
    // With a free page count (NumberOfPages 0, the album's least and most pages differing, a step above
    // 0): the number of the current sheet's last page, raised to the least and up to a multiple of the
    // step, becomes NumberOfPages and the album's page count. Otherwise nothing changes.
    void SettleNumberOfPages();
    // Whether the sheet has pages and every one of them an area a template can be scaled to.
    static bool SheetHasArea(TPageList& APages);
    // A run never ends as done with photos left out: raises "No se han podido colocar %d de las %d fotos"
    // when photos are left of the ATotal given, counting those that do not fit: past the most the album's
    // pages take (MostPlaceable), where the run gave up with more left.
    void CheckEveryFramePlaced(int ATotal);
    // The most photos the album's pages take by the style's rules; -1 where the motor does not say.
    virtual int MostPlaceable() { return -1; }
    // The style's density and distribution rules with the run's planned photos and pages.
    TV2Ratio RatioRules() const;
    // A page counts towards the planned pages and photos when its category, as decimal text, is an entry of
    // Category and its number lies in no range of ExcludePages.
    bool PageCounted(TPage& APage);
    // The first photo left whose orientation is ALandscape's, else the first photo left; end() when no
    // photo is left.
    std::vector<std::unique_ptr<TCustomFrame>>::iterator ChooseFrame(bool ALandscape);
    // Gives a layer made from a cover template its content: an empty background layer named after an
    // installed catalogue file gets that file's background (a ".xml" by its kind; with AFullCover also a
    // pattern file), a text box "%BACK%" or "%TITLE%" the cover title, a photo box named in CoverFrames
    // that entry's photo when the file exists. With AFullCover a layer that got content is updated. The
    // layer may be replaced by the background it gets: the caller does not use it afterwards.
    void FillCoverLayer(TLayer* ALayer, bool AFullCover);

    TProduct* FProduct = nullptr;
    TProductCover* FProductCover = nullptr;
    TProductCanvasFrame* FCanvasFrame = nullptr;
    TProductColor* FProductColor = nullptr;
    TProductPaperSize* FPaperSize = nullptr;
    TAlbum* FAlbum = nullptr;
    // Owned while FAlbum is set.
    TCustomAlbumStorage* FStorage = nullptr;
    TSheet* FSheet = nullptr;
    TLayerList* FLayers = nullptr;
    int FPixelsPerInch = 0;
    TFileResource* FCoverLayout = nullptr;
    QString FCoverTitle;
    TStringList* FCoverFrames = nullptr;
    int FBackgroundType = -1;
    TAlphaColor FBackgroundColor = 0;
    TGradientColorList* FBackgroundGradients = nullptr;
    int FBackgroundDirection = 0;
    QString FBackgroundFile;
    // The last composed background: its file name, its JPEG and the JPEG's size.
    QString FCurrentBackgroundFile;
    std::unique_ptr<TStream> FCurrentBackgroundStream;
    int FCurrentBackgroundWidth = 0;
    int FCurrentBackgroundHeight = 0;
    int FID = 0;
    QString FName;
    QString FFileName;
    double FRatio = 3.5;
    double FRatioMin = 1;
    double FRatioMax = 10;
    double FRatioPer = 0;
    int FNumberOfPages = 0;
    int FNumberOfFrames = 0;
    int FNumberOfFramesH = 0;
    int FNumberOfFramesV = 0;
    int FFixNumberOfPages = 0;
    int FFixNumberOfFrames = 0;
    QString FMotor;
    std::unique_ptr<TStringList> FCategory;
    std::unique_ptr<TStringList> FPages;
    std::unique_ptr<TPageRangeList> FExcludePages;
    int FFixedNumberOfFrames = 0;
    int FFixedNumberOfPages = 0;
    int FImageFillFlag = -1;
    int FBorder = 0;
    TAlphaColor FBorderColor = 0;
    int FBackgroundCount = 0;
    int FFlags = 0;
    std::vector<std::unique_ptr<TCustomFrame>> FFrames;
    int FRequestImageEnhancement = 0;
    std::atomic<int> FImportFramesCount{0};
    TMotorRandom FRandom;
    QString FTemplateFileName;
    QString FMessage;
    std::map<int, QString> FAppliedLayouts;

private:
    // Closes the held project and deletes it when it is the run's temporary copy.
    void CloseStorage();
    // Runs a handler on the main thread unless the motor is being destroyed.
    void SynchronizeEvent(const std::function<void()>& AProc);

    // The temporary project file NewAlbum made; empty once handed over or deleted.
    QString FTemporaryFileName;
    // Set on the main thread when destruction begins; the handlers are not called from then on.
    std::atomic<bool> FDestroying{false};
};

// Makes AText the box's only paragraph, in the format of its first one; a box without text gets AText as
// plain UTF-8 text. The box's content becomes valid.
void SetBoxTitle(TRTFBox& ABox, const QString& AText);
// The picture of a pattern file as a tile at APixelsPerInch (a resolution of 0 or 1, and any GIF, counting
// as 72); a file the image pack cannot read raises.
void LoadBrushTile(const QString& AFileName, int APixelsPerInch, TResampleFilter AFilter, TIEBitmap& ATile);
// The picture a background style file composes over ARect, as a JPEG (quality 96) at APixelsPerInch; the
// picture's size comes back in AWidth and AHeight.
std::unique_ptr<TMemoryStream> ComposeBackgroundJpeg(const QString& AFileName, const TRect& ARect,
                                                     int APixelsPerInch, int& AWidth, int& AHeight);

}  // namespace brv
