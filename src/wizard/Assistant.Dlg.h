// The window of the new-project wizard (TAssistantDlg): a borderless window that docks one step page at a
// time, keeps the user's choices, decides from the catalogue which steps have a real choice, configures the
// layout motor of the chosen style and, at its end, hands the new project to the main window.
//
// The steps form a fixed sequence (TState). Only ChangeState moves the machine: each state either is entered
// (its entry action runs, mostly showing its page), is skipped in the direction of the move, or leads to
// another state. A page moves the machine only through GoNext, GoPrevious or SetState with itself as sender;
// calls from a page that is not the one shown are ignored.
//
// The host owns its pages, the cached option lists, the layout motor and the new project until it hands the
// project over. What the host does with the program when it closes goes through TAssistantExits, so that the
// wizard knows nothing of the main window. Main thread only.
#pragma once

#include "rtl/DateUtils.h"
#include "rtl/Types.h"
#include "rtl/UIConsts.h"
#include "wizard/Assistant.Host.h"

#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPushButton;

namespace brv {

class TAlbum;
class TAssistantAutoManualFrm;
class TAssistantCustomizeCalendarDaysFrm;
class TAssistantCustomizeCalendarFrm;
class TAssistantCustomizeImageFillFlagView;
class TAssistantCustomizeNumberOfPagesFrm;
class TAssistantCustomizePrintFrm;
class TAssistantCustomizePrintSizeFrm;
class TAssistantCustomizeSheetFrm;
class TAssistantRequestImageEnhancementFrm;
class TAssistantSelectCoverBackgroundFrm;
class TAssistantFillQuorvelFrm;
class TAssistantOpenMediaFrm;
class TAssistantSelectStyleFrm;
class TCatalogColorView;
class TCatalogCanvasFrameView;
class TCatalogCoverView;
class TCatalogLeafletFoldView;
class TCatalogNumberOfPagesView;
class TCatalogOptionAView;
class TCatalogPaperSizeView;
class TCatalogProductFamilyView;
class TCatalogProductView;
class TCatalogStepPage;
class TCustomAlbumStorage;
class TCustomAssistant;
class TFileResource;
class TGradientColorList;
class TRunFolder;
class TStringList;
namespace Frames {
class TFrameList;
}

// The layout motor's number for a kind, and back (-1 None, 0 Image, 1 Color, 2 Gradient, 3 Brush,
// 4 Background, 5 Random); a number outside that range leaves ACurrent.
int MotorBackgroundType(TBackgroundType AValue);
TBackgroundType BackgroundTypeOfMotor(int AValue, TBackgroundType ACurrent);

// What the closing wizard does with the rest of the program.
struct TAssistantExits {
    // Whether the main window holds a project.
    std::function<bool()> MainViewHasProject;
    // Hides the main window while the wizard shows.
    std::function<void()> HideMainView;
    // Shows and focuses the main window.
    std::function<void()> ShowMainView;
    // Gives the main window the new project and the photos (nil without a photo page); the main window
    // moves the photos into its own list and shows itself.
    std::function<void(std::unique_ptr<TCustomAlbumStorage> AProject, Frames::TFrameList* AFrames)> HandOver;
    // Shows the open-project dialog.
    std::function<void()> OpenProject;
    // Ends the program.
    std::function<void()> Quit;
};

class TAssistantDlg : public QWidget, public IAssistantHost {
    Q_OBJECT

public:
    enum class TState : uint8_t {
        Null,
        Init,
        CatalogProductFamily,
        CatalogProduct,
        CatalogPaperSize,
        CatalogCover,
        CatalogColor,
        CatalogCanvasFrame,
        CatalogLeafletFold,
        CatalogOptionA,
        CatalogNumberOfPages,
        CatalogPixelFormat,
        AutoManual,
        stManual,
        Auto,
        SelectStyle,
        AutoEntryPoint,
        AlbumStart,
        stAlbumSelectCoverBackground,
        stAlbumOpenMedia,
        AlbumRequestImageEnhancement,
        stAlbumCustomizeNumberOfPages,
        stAlbumCustomizeSheet,
        AlbumExit,
        PrintsStart,
        stPrintsOpenMedia,
        PrintsRequestImageEnhancement,
        PrintsPaperSize,
        PrintsImageFillFlag,
        stPrintsCustomizePrint,
        PrintsExit,
        CalendarStart,
        stCalendarSelectCoverBackground,
        stCalendarOpenMedia,
        CalendarRequestImageEnhancement,
        stCalendarCustomize,
        stCalendarCustomizeDays,
        CalendarExit,
        AutoExitPoint,
        stFillQuorvel,
        stGreeting,
        Exit,
    };
    // The state's name in log lines; empty for states without one.
    static QString StateName(TState AState);

    // The close actions.
    enum : int { caNone = 0, caMainView = 1, caHandOver = 2, caOpenProject = 3, caQuit = 4 };

    // The catalogue's root node and the node whose descendants carry the style pictures.
    static constexpr int CatalogRootNode = 2741;
    static constexpr int StylePictureNode = 3426;

    explicit TAssistantDlg(TAssistantExits AExits, QWidget* AParent = nullptr);
    // Frees the pages, the lists and the motor; a project never handed over is deleted with its ".bak".
    ~TAssistantDlg() override;

    // ---- IAssistantHost
    void GoNext(QObject* ASender) override;
    void GoPrevious(QObject* ASender) override;
    void SetState(QObject* ASender, TAssistantState AState) override;
    void Help(int AContext) override;
    void VideoTutorials() override;
    void DoOpenAlbum() override;
    void PriceMatrix() override;
    void PriceMatrix(TProduct* AProduct) override;
    void SetRoot(TNode* AValue) override { FRoot = AValue; }
    // A new product resets every choice (its default variant's options taken) and the cached lists; nil
    // raises.
    void SetProduct(TProduct* AValue) override;
    void SetPaperSize(TProductPaperSize* AValue) override;
    void SetCover(TProductCover* AValue) override;
    void SetProductColor(TProductColor* AValue) override;
    void SetCanvasFrame(TProductCanvasFrame* AValue) override;
    void SetFold(TLeafletFold* AValue) override { FFold = AValue; }
    void SetOptionA(TProductOption* AValue) override { FOptionA = AValue; }
    void SetNumberOfPages(int AValue) override { FNumberOfPages = AValue; }
    void SetCovers(const QString& AValue) override;
    void SetColors(const QString& AValue) override;
    void SetCanvasFrames(const QString& AValue) override;
    void SetStyles(const QString& AValue) override;
    // A new style creates its layout motor, which reads the style; nil keeps nothing (the motor goes too).
    void SetStyle(TProductStyle* AValue) override;
    void SetAuto(bool AValue) override { FAuto = AValue; }
    void SetPaperSurface(int AValue) override { FPaperSurface = AValue; }
    void SetQuantity(int AValue) override { FQuantity = AValue; }
    void SetChosenNumberOfPages(int AValue) override;
    void SetFrames(Frames::TFrameList* AValue) override { FFrames = AValue; }
    void SetOrderType(int AValue) override { FOrderType = AValue; }
    // The filled album: its store becomes the host's project (nil lets go of both without freeing).
    void SetAlbum(TAlbum* AValue) override;
    void SetBorder(int AValue) override { FBorder = AValue; }
    void SetBorderColor(TAlphaColor AValue) override { FBorderColor = AValue; }
    void SetBackgroundType(TBackgroundType AValue) override { FBackgroundType = AValue; }
    void SetBackgroundColor(TAlphaColor AValue) override { FBackgroundColor = AValue; }
    void SetBackgroundGradients(TGradientColorList* AValue) override { FBackgroundGradients = AValue; }
    void SetBackgroundGradientDirection(int AValue) override { FBackgroundGradientDirection = AValue; }
    void SetBackgroundFile(const QString& AValue) override { FBackgroundFile = AValue; }
    void SetRequestImageEnhancement(int AValue) override { FRequestImageEnhancement = AValue; }
    void SetCoverLayout(TFileResource* AValue) override { FCoverLayout = AValue; }
    void SetImageFillFlag(int AValue) override { FImageFillFlag = AValue; }
    void SetLanguageID(int AValue) override { FLanguageID = AValue; }
    void SetLocationID(int AValue) override { FLocationID = AValue; }
    void SetDayNames(std::vector<TSpecialDay>* AValue) override { FDayNames = AValue; }
    void SetShowMoonDays(int AValue) override { FShowMoonDays = AValue; }
    void SetShowDayNames(int AValue) override { FShowDayNames = AValue; }

    // ---- the choices
    TState State() const { return FState; }
    int Action() const { return FAction; }
    QWidget* CurrentForm() const { return FCurrentForm; }
    TNode* Catalog() const { return FCatalog; }
    TNode* Root() const { return FRoot; }
    TProduct* Product() const { return FProduct; }
    TProductPaperSize* PaperSize() const { return FPaperSize; }
    TProductCover* Cover() const { return FCover; }
    TProductColor* ProductColor() const { return FProductColor; }
    TProductCanvasFrame* CanvasFrame() const { return FCanvasFrame; }
    TLeafletFold* Fold() const { return FFold; }
    TProductOption* OptionA() const { return FOptionA; }
    int NumberOfPages() const { return FNumberOfPages; }
    int ChosenNumberOfPages() const { return FChosenNumberOfPages; }
    int PaperSurface() const { return FPaperSurface; }
    // The paper surface the project takes: the one chosen while a code of the product sells it with the other
    // choices, else 0 (the options page asks for it).
    int SoldPaperSurface() const;
    int Quantity() const { return FQuantity; }
    TProductStyle* Style() const { return FStyle; }
    bool Auto() const { return FAuto; }
    Frames::TFrameList* FramesList() const { return FFrames; }
    int OrderType() const { return FOrderType; }
    int RequestImageEnhancement() const { return FRequestImageEnhancement; }
    TCustomAssistant* Assistant() const { return FAssistant.get(); }
    TCustomAlbumStorage* Project() const { return FProject.get(); }
    TAlbum* Album() const { return FAlbum; }
    const QString& FileName() const { return FFileName; }
    TBackgroundType BackgroundType() const { return FBackgroundType; }
    int ImageFillFlag() const { return FImageFillFlag; }
    int Border() const { return FBorder; }
    TAlphaColor BorderColor() const { return FBorderColor; }
    TAlphaColor BackgroundColor() const { return FBackgroundColor; }
    const QString& BackgroundFile() const { return FBackgroundFile; }
    int LanguageID() const { return FLanguageID; }
    int LocationID() const { return FLocationID; }
    std::vector<TSpecialDay>* DayNames() const { return FDayNames; }
    int ShowMoonDays() const { return FShowMoonDays; }
    int ShowDayNames() const { return FShowDayNames; }
    const QString& CoverTitle() const { return FCoverTitle; }
    void SetCoverTitle(const QString& AValue) override { FCoverTitle = AValue; }
    TFileResource* CoverLayout() const { return FCoverLayout; }
    TStringList& CoverFrames() { return *FCoverFrames; }
    TDateTime Date() const { return FDate; }
    void SetDate(TDateTime AValue) override { FDate = AValue; }

    // ---- the option lists (built on first use, cached until a setter frees them)
    const std::vector<TProductCover*>& CoverList();
    const std::vector<TProductColor*>& ColorList();
    const std::vector<TProductCanvasFrame*>& CanvasFrameList();
    const std::vector<TProductOption*>& OptionAList();
    const std::vector<TProductStyle*>& StyleList();
    // 0 empty project only, 1 the user chooses, 2 automatic only.
    int StyleMode();
    // Whether the chosen style's file lists a cover layout for the chosen cover.
    bool StyleListsCover();
    // The catalogue files the later steps may show, installed in one go; false when refused or failed.
    bool InstallProductResources();
    bool InstallStyleResources();
    // Hands the choices to the motor; false when its style file cannot be installed.
    bool InitAssistant();

    // ---- the new project and the close
    // The empty project of the chosen product in the user data folder's "tmp" folder.
    void NewAlbum();
    // Copies ASource to ATarget in blocks with a progress dialog; a failed copy leaves no target.
    void CopyTemplate(const QString& ASource, const QString& ATarget);
    // The close button: back to the main window when it holds a project, else the quit question.
    void CloseButtonClick();
    // Whether the wizard may close now (the quit question asked where needed); closeEvent's decision.
    bool CanClose();

    // The pages, for tests and screenshots.
    TCatalogProductFamilyView* ProductFamilyPage() const { return FProductFamilyPage; }
    TCatalogProductView* ProductPage() const { return FProductPage; }
    TAssistantAutoManualFrm* AutoManualPage() const { return FAutoManualPage; }
    TAssistantSelectStyleFrm* SelectStylePage() const { return FSelectStylePage; }
    TAssistantOpenMediaFrm* OpenMediaPage() const { return FOpenMediaPage; }
    TAssistantFillQuorvelFrm* FillPage() const { return FFillPage; }
    TAssistantCustomizeSheetFrm* SheetPage() const { return FSheetPage; }
    TAssistantCustomizeNumberOfPagesFrm* CustomizeNumberOfPagesPage() const {
        return FCustomizeNumberOfPagesPage;
    }
    TAssistantRequestImageEnhancementFrm* RequestImageEnhancementPage() const {
        return FRequestImageEnhancementPage;
    }
    TAssistantSelectCoverBackgroundFrm* CoverBackgroundPage() const { return FCoverBackgroundPage; }
    TAssistantCustomizeImageFillFlagView* ImageFillPage() const { return FImageFillPage; }
    TAssistantCustomizePrintSizeFrm* PrintSizePage() const { return FPrintSizePage; }
    TAssistantCustomizePrintFrm* CustomizePrintPage() const { return FCustomizePrintPage; }
    TAssistantCustomizeCalendarFrm* CalendarPage() const { return FCalendarPage; }
    TAssistantCustomizeCalendarDaysFrm* CalendarDaysPage() const { return FCalendarDaysPage; }

    // The Back offered after a failed filling: the motor and its half-made project go and the wizard returns
    // to the photo step of the group.
    // The title typed on the cover page into the title boxes of the filled book's inner sheets.
    void PutTitleOnPages();
    void FillFailedBack();

protected:
    void showEvent(QShowEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    void ChangeState(TState AValue);
    // The parts of ChangeState: the catalogue's list steps, the automatic road's junctions, and the other
    // steps (pages of their own, or passed over); the first two answer whether AValue was theirs.
    bool ChangeToCatalogState(TState AValue, bool AForward);
    bool ChangeToRoadState(TState AValue, bool AForward);
    void ChangeToPageState(TState AValue, bool AForward);
    // Enters AValue (its entry action, OnState), or passes it over in the direction of the move.
    void EnterState(TState AValue);
    void PassOver(TState AValue, bool AForward);
    void OnState(TState AValue);
    // The parts of OnState that show a page: the catalogue's and the style's, and the motor's; each answers
    // whether AValue was its.
    bool ShowCatalogPage(TState AValue);
    bool ShowMotorPage(TState AValue);
    void ShowPage(QWidget* APage);
    bool PaperSizePageNeeded();
    bool NumberOfPagesPageNeeded();
    bool CustomizeSheetNeeded();
    int MotorGroup();
    bool IsCalendarMotor() const;
    void FreeLists(bool ACovers, bool AColors, bool ACanvasFrames, bool AOptionsA, bool AStyles);
    void CreateMotor(const QString& AMotor);
    // Deletes the project the host still holds, with its file and ".bak".
    void DropProject();
    // A template for a product without one, made from its catalogue values in the "tmp" folder; deleted
    // with the host.
    QString MadeProductTemplate();

    TAssistantExits FExits;
    TNode* FCatalog = nullptr;
    TNode* FRoot = nullptr;
    TProduct* FProduct = nullptr;
    TProductPaperSize* FPaperSize = nullptr;
    TProductCover* FCover = nullptr;
    TProductColor* FProductColor = nullptr;
    TProductCanvasFrame* FCanvasFrame = nullptr;
    TLeafletFold* FFold = nullptr;
    TProductOption* FOptionA = nullptr;
    int FNumberOfPages = 0;
    // The count the customer chose, 0 for none: a style's count and the photos' give way to it.
    int FChosenNumberOfPages = 0;
    int FPaperSurface = 0;
    int FQuantity = 0;
    TProductStyle* FStyle = nullptr;
    QString FCovers, FColors, FCanvasFrames, FStyles;
    bool FAuto = false;
    std::unique_ptr<std::vector<TProductCover*>> FCoverList;
    std::unique_ptr<std::vector<TProductColor*>> FColorList;
    std::unique_ptr<std::vector<TProductCanvasFrame*>> FCanvasFrameList;
    std::unique_ptr<std::vector<TProductOption*>> FOptionAList;
    // A code of the option list's choices has no option: none is a choice too.
    bool FOptionANone = false;
    std::unique_ptr<std::vector<TProductStyle*>> FStyleList;
    TFileResource* FCoverLayout = nullptr;
    std::unique_ptr<TStringList> FCoverFrames;
    QString FCoverTitle;
    int FOrderType = 0;
    Frames::TFrameList* FFrames = nullptr;
    int FImageFillFlag = 0;
    int FBorder = 0;
    TAlphaColor FBorderColor = 0;
    TBackgroundType FBackgroundType = TBackgroundType::None;
    TAlphaColor FBackgroundColor = 0;
    TGradientColorList* FBackgroundGradients = nullptr;
    int FBackgroundGradientDirection = 0;
    QString FBackgroundFile;
    int FRequestImageEnhancement = 0;
    TDateTime FDate = 0;
    int FLanguageID = 0;
    int FLocationID = 0;
    std::vector<TSpecialDay>* FDayNames = nullptr;
    int FShowMoonDays = 1;
    int FShowDayNames = 1;
    QString FFileName;
    TAlbum* FAlbum = nullptr;
    std::unique_ptr<TCustomAlbumStorage> FProject;
    QWidget* FCurrentForm = nullptr;
    std::unique_ptr<TCustomAssistant> FAssistant;
    TState FState = TState::Null;
    int FAction = caNone;
    QStringList FMadeTemplates;
    // The folder of the run's own files (the templates made for products without one), made when first
    // needed.
    std::unique_ptr<TRunFolder> FRunFolder;

    QPushButton* FCloseButton = nullptr;
    QPushButton* FMinimizeButton = nullptr;
    TCatalogProductFamilyView* FProductFamilyPage = nullptr;
    TCatalogProductView* FProductPage = nullptr;
    TCatalogCoverView* FCoverPage = nullptr;
    TCatalogColorView* FColorPage = nullptr;
    TCatalogCanvasFrameView* FCanvasFramePage = nullptr;
    TCatalogNumberOfPagesView* FNumberOfPagesPage = nullptr;
    TCatalogLeafletFoldView* FFoldPage = nullptr;
    TCatalogPaperSizeView* FPaperSizePage = nullptr;
    TCatalogOptionAView* FOptionAPage = nullptr;
    TAssistantAutoManualFrm* FAutoManualPage = nullptr;
    TAssistantSelectStyleFrm* FSelectStylePage = nullptr;
    TAssistantOpenMediaFrm* FOpenMediaPage = nullptr;
    TAssistantFillQuorvelFrm* FFillPage = nullptr;
    TAssistantCustomizeSheetFrm* FSheetPage = nullptr;
    TAssistantCustomizeNumberOfPagesFrm* FCustomizeNumberOfPagesPage = nullptr;
    TAssistantRequestImageEnhancementFrm* FRequestImageEnhancementPage = nullptr;
    TAssistantSelectCoverBackgroundFrm* FCoverBackgroundPage = nullptr;
    TAssistantCustomizeImageFillFlagView* FImageFillPage = nullptr;
    TAssistantCustomizePrintSizeFrm* FPrintSizePage = nullptr;
    TAssistantCustomizePrintFrm* FCustomizePrintPage = nullptr;
    TAssistantCustomizeCalendarFrm* FCalendarPage = nullptr;
    TAssistantCustomizeCalendarDaysFrm* FCalendarDaysPage = nullptr;
};

// The one wizard of the program while it exists.
extern TAssistantDlg* AssistantDlg;

}  // namespace brv
