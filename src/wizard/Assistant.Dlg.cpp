/*
 * Drives a full-screen wizard as a state machine that leads from the choice of a product to a
 * project handed to the caller. A page calls SetState, GoNext or GoPrevious with itself as sender,
 * and ChangeState decides whether the wanted state is entered, passed over in the direction of
 * travel or replaced by a jump. Entering a state fills its page from the dialog's fields and shows
 * it, or runs an action. The setters drop the lists that depend on a changed choice. The roads for
 * albums, prints and calendars part at AutoEntryPoint and meet at AutoExitPoint. FAction must be
 * set before Exit is entered, since closing reads it to pick the callback.
 */
#include "wizard/Assistant.Dlg.h"

#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/EntityManager.h"
#include "catalog/Products.LocalProductCodes.h"
#include "catalog/Products.PaperSizes.h"
#include "catalog/Products.h"
#include "dunmarro/maindefs.h"
#include "layoutmotor/Assistant.Motor.Calendar.h"
#include "layoutmotor/TemporaryProjects.h"
#include "core/StorageLock.h"
#include "platform/desktop/Desktop.h"
#include "rtl/Exceptions.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "skin/TaskDialogEx.h"
#include "wizard/Assistant.AutoManual.h"
#include "wizard/Assistant.CustomizeCalendar.h"
#include "wizard/Assistant.CustomizePrint.h"
#include "wizard/Assistant.CustomizeSheet.h"
#include "wizard/Assistant.FillQuorvel.h"
#include "wizard/Assistant.ImageFill.h"
#include "wizard/Assistant.OpenMedia.h"
#include "wizard/Assistant.SelectCover.h"
#include "wizard/Catalog.Cover.View.h"
#include "wizard/Catalog.Options.View.h"
#include "wizard/Catalog.PaperSize.View.h"
#include "wizard/Catalog.Product.View.h"
#include "wizard/Catalog.ProductFamily.View.h"
#include "wizard/PriceMatrix.View.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace brv {

// Points to the first dialog constructed while no other is registered; that dialog's destructor
// clears it. The dialog is not owned through this pointer.
TAssistantDlg* AssistantDlg = nullptr;

namespace {

using TState = TAssistantDlg::TState;

// These are bits of TProduct::Flags(), tested with a mask, so a product can carry several at once:
// 0x140 holds both the first and the second.
constexpr int kFlagPrints = 0x40;
constexpr int kFlagImageEnhancement = 0x100;
constexpr int kFlagNumberOfPagesStep = 0x200;

// Stepping is plain arithmetic on the enumerator value, so the order of TState is the order of the
// steps. There is no range check: the caller must not step past either end.
TState Next(TState AValue) {
    return static_cast<TState>(static_cast<int>(AValue) + 1);
}
TState Prior(TState AValue) {
    return static_cast<TState>(static_cast<int>(AValue) - 1);
}

// Translates the states a page may ask for by name into the machine's own. Anything outside the
// list becomes Null, and the start and end states of the three roads are not among the results.
TState StateOf(TAssistantState AValue) {
    switch (AValue) {
        case TAssistantState::CatalogProductFamily:
            return TState::CatalogProductFamily;
        case TAssistantState::CatalogProduct:
            return TState::CatalogProduct;
        case TAssistantState::CatalogPaperSize:
            return TState::CatalogPaperSize;
        case TAssistantState::CatalogCover:
            return TState::CatalogCover;
        case TAssistantState::CatalogColor:
            return TState::CatalogColor;
        case TAssistantState::CatalogCanvasFrame:
            return TState::CatalogCanvasFrame;
        case TAssistantState::CatalogLeafletFold:
            return TState::CatalogLeafletFold;
        case TAssistantState::CatalogOptionA:
            return TState::CatalogOptionA;
        case TAssistantState::CatalogNumberOfPages:
            return TState::CatalogNumberOfPages;
        case TAssistantState::CatalogPixelFormat:
            return TState::CatalogPixelFormat;
        case TAssistantState::AutoManual:
            return TState::AutoManual;
        case TAssistantState::stManual:
            return TState::stManual;
        case TAssistantState::Auto:
            return TState::Auto;
        case TAssistantState::SelectStyle:
            return TState::SelectStyle;
        case TAssistantState::Exit:
            return TState::Exit;
    }
    return TState::Null;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Background kinds

int MotorBackgroundType(TBackgroundType AValue) {
    // The motor counts from -1 for no background, so the numbers are one less than the positions
    // in the table of BackgroundTypeOfMotor. The two functions must be changed together.
    switch (AValue) {
        case TBackgroundType::None:
            return -1;
        case TBackgroundType::Image:
            return 0;
        case TBackgroundType::Color:
            return 1;
        case TBackgroundType::Gradient:
            return 2;
        case TBackgroundType::Brush:
            return 3;
        case TBackgroundType::Background:
            return 4;
        case TBackgroundType::Random:
            return 5;
    }
    return -1;
}

// Inverse of MotorBackgroundType. A number outside -1 to 5 leaves the current kind as it is: 2
// reads kTypes[3] and gives Gradient, while 6 gives back ACurrent.
TBackgroundType BackgroundTypeOfMotor(int AValue, TBackgroundType ACurrent) {
    static const TBackgroundType kTypes[] = {TBackgroundType::None,  TBackgroundType::Image,
                                             TBackgroundType::Color, TBackgroundType::Gradient,
                                             TBackgroundType::Brush, TBackgroundType::Background,
                                             TBackgroundType::Random};
    return AValue >= -1 && AValue <= 5 ? kTypes[AValue + 1] : ACurrent;
}

// ---------------------------------------------------------------------------------------------------------
// Creation and destruction

QString TAssistantDlg::StateName(TState AState) {
    // The table is indexed by the numeric value of the state, so a state inserted into the
    // enumeration needs an entry at the same position, or the names after it shift. An empty entry
    // shows up as an empty name in the log.
    static const char* const kNames[] = {"",
                                         "BEGIN",
                                         "",
                                         "SELECT PRODUCT",
                                         "",
                                         "CUSTOMIZE COVER",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "AUTO MANUAL",
                                         "NEW ALBUM",
                                         "AUTO",
                                         "SELECT STYLE",
                                         "AUTO ENTRY POINT",
                                         "Album : BEGIN",
                                         "Album : SelectCoverBackground",
                                         "Album : OpenMedia",
                                         "Album : RequestImageEnhancement",
                                         "Album : SelectNumberOfPages",
                                         "Album : CustomizeSheet",
                                         "Album : END",
                                         "Prints : BEGIN",
                                         "Prints : OpenMedia",
                                         "Prints : RequestImageEnhancement",
                                         "Prints : CustomizePrintSize",
                                         "",
                                         "Prints : CustomizePrint",
                                         "Prints : END",
                                         "Calendars : BEGIN",
                                         "Calendars : SelectCoverBackground",
                                         "Calendars : OpenMedia",
                                         "Calendars : RequestImageEnhancement",
                                         "Calendars : Customize",
                                         "",
                                         "Calendars : END",
                                         "AUTO EXIT POINT",
                                         "FILLQUORVEL",
                                         "GREETING",
                                         "END"};
    const int index = static_cast<int>(AState);
    // A value outside the table gives a null string instead of a read past its end.
    return index >= 0 && index < int(std::size(kNames)) ? QString::fromLatin1(kNames[index]) : QString();
}

// Builds the pages once, hidden, and hands them a reference to the dialog. No state is entered
// here; the machine starts with the first showEvent.
TAssistantDlg::TAssistantDlg(TAssistantExits AExits, QWidget* AParent)
    : QWidget(AParent, Qt::Window | Qt::FramelessWindowHint),
      FExits(std::move(AExits)),
      FCoverFrames(std::make_unique<TStringList>()) {
    setObjectName(QStringLiteral("AssistantDlg"));
    // Without a primary screen the window keeps Qt's default geometry.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        setGeometry(screen->geometry());
    }
    FCloseButton = new QPushButton(this);
    FCloseButton->setObjectName(QStringLiteral("CloseButton"));
    FCloseButton->setProperty("skinData", QStringLiteral("Catalog.closebutton"));
    FCloseButton->setText(QStringLiteral("×"));
    FCloseButton->setToolTip(QStringLiteral("Cerrar"));
    connect(FCloseButton, &QPushButton::clicked, this, [this] { Guarded([this] { CloseButtonClick(); }); });
    FMinimizeButton = new QPushButton(this);
    FMinimizeButton->setObjectName(QStringLiteral("MinimizeButton"));
    FMinimizeButton->setProperty("skinData", QStringLiteral("Catalog.closebutton"));
    FMinimizeButton->setText(QStringLiteral("–"));
    FMinimizeButton->setToolTip(QStringLiteral("Minimizar"));
    // The buttons are 20 pixels square: without the padding and the height of the other buttons, which
    // would make them taller and leave their signs no room.
    for (QPushButton* button : {FCloseButton, FMinimizeButton}) {
        button->setStyleSheet(QStringLiteral("padding: 0; min-height: 0;"));
    }
    connect(FMinimizeButton, &QPushButton::clicked, this, [this] { showMinimized(); });

    // Making the dialog the parent puts the page under Qt's ownership, so the page pointers need
    // no delete. The lambda returns a plain QWidget, hence the cast back to the type just created
    // at each call.
    auto hidden = [this](QWidget* APage) {
        APage->setParent(this);
        APage->hide();
        return APage;
    };
    FProductFamilyPage =
        static_cast<TCatalogProductFamilyView*>(hidden(new TCatalogProductFamilyView(*this)));
    FProductPage = static_cast<TCatalogProductView*>(hidden(new TCatalogProductView(*this)));
    FCoverPage = static_cast<TCatalogCoverView*>(hidden(new TCatalogCoverView(*this)));
    FColorPage = static_cast<TCatalogColorView*>(hidden(new TCatalogColorView(*this)));
    FCanvasFramePage = static_cast<TCatalogCanvasFrameView*>(hidden(new TCatalogCanvasFrameView(*this)));
    FNumberOfPagesPage =
        static_cast<TCatalogNumberOfPagesView*>(hidden(new TCatalogNumberOfPagesView(*this)));
    FFoldPage = static_cast<TCatalogLeafletFoldView*>(hidden(new TCatalogLeafletFoldView(*this)));
    FPaperSizePage = static_cast<TCatalogPaperSizeView*>(hidden(new TCatalogPaperSizeView(*this)));
    FOptionAPage = static_cast<TCatalogOptionAView*>(hidden(new TCatalogOptionAView(*this)));
    FCoverBackgroundPage = static_cast<TAssistantSelectCoverBackgroundFrm*>(
        hidden(new TAssistantSelectCoverBackgroundFrm(*this)));
    FAutoManualPage = static_cast<TAssistantAutoManualFrm*>(hidden(new TAssistantAutoManualFrm(*this)));
    FSelectStylePage = static_cast<TAssistantSelectStyleFrm*>(hidden(new TAssistantSelectStyleFrm(*this)));
    FOpenMediaPage = static_cast<TAssistantOpenMediaFrm*>(hidden(new TAssistantOpenMediaFrm(*this)));
    FFillPage = static_cast<TAssistantFillQuorvelFrm*>(hidden(new TAssistantFillQuorvelFrm(*this)));
    // The way back from the fill page does not go through GoPrevious, since the motor of the
    // failed run has to be replaced before the state changes.
    FFillPage->OnBack = [this] { FillFailedBack(); };
    FRequestImageEnhancementPage = static_cast<TAssistantRequestImageEnhancementFrm*>(
        hidden(new TAssistantRequestImageEnhancementFrm(*this)));
    FSheetPage = static_cast<TAssistantCustomizeSheetFrm*>(hidden(new TAssistantCustomizeSheetFrm(*this)));
    FCustomizeNumberOfPagesPage = static_cast<TAssistantCustomizeNumberOfPagesFrm*>(
        hidden(new TAssistantCustomizeNumberOfPagesFrm(*this)));
    FImageFillPage = static_cast<TAssistantCustomizeImageFillFlagView*>(
        hidden(new TAssistantCustomizeImageFillFlagView(*this)));
    FPrintSizePage =
        static_cast<TAssistantCustomizePrintSizeFrm*>(hidden(new TAssistantCustomizePrintSizeFrm(*this)));
    FCustomizePrintPage =
        static_cast<TAssistantCustomizePrintFrm*>(hidden(new TAssistantCustomizePrintFrm(*this)));
    FCalendarPage =
        static_cast<TAssistantCustomizeCalendarFrm*>(hidden(new TAssistantCustomizeCalendarFrm(*this)));
    FCalendarDaysPage = static_cast<TAssistantCustomizeCalendarDaysFrm*>(
        hidden(new TAssistantCustomizeCalendarDaysFrm(*this)));

    // With no catalogue manager the root stays null, and the product family page is later given
    // that null root.
    FCatalog = CatalogueManager != nullptr ? CatalogueManager->Find<TNode>(CatalogRootNode) : nullptr;
    // A calendar made now is mostly for the next year.
    FDate = EncodeDate(YearOf(Date()) + 1, 1, 1);
    FLanguageID = UserLanguage;
    // A second dialog opened while the first one lives does not take over the global pointer.
    if (AssistantDlg == nullptr) {
        AssistantDlg = this;
    }
}

TAssistantDlg::~TAssistantDlg() {
    // The comparison keeps a dialog that never was the registered one from clearing the pointer of
    // another.
    if (AssistantDlg == this) {
        AssistantDlg = nullptr;
    }
    // The motor stops before the pages that listen to it go.
    FAssistant.reset();
    // Deletes the files of a project that is still owned here. After a hand-over closeEvent has
    // already moved FProject out, so nothing of the delivered project is touched.
    DropProject();
    for (const QString& file : FMadeTemplates) {
        QFile::remove(file);
    }
}

// Discards the temporary project together with its files. It does nothing without a project, and
// must not run on one that the user is to keep.
void TAssistantDlg::DropProject() {
    if (!FProject) {
        return;
    }
    // The name is read first because the storage is destroyed on the next line; FAlbum is cleared
    // with it, so that it is not left pointing into the destroyed project.
    const QString stored = FProject->FileName();
    FProject.reset();
    FAlbum = nullptr;
    // The name noted by the dialog and the storage's own name may differ, so both are removed,
    // each with its .bak companion. If they are equal, the second removal finds no file, which
    // does no harm.
    for (const QString& file : {FFileName, stored}) {
        if (!file.isEmpty()) {
            QFile::remove(file);
            QFile::remove(ChangeFileExt(file, QStringLiteral(".bak")));
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// The machine

void TAssistantDlg::SetState(QObject* ASender, TAssistantState AState) {
    // A request counts only from the page on show, so a late signal of a hidden page cannot move
    // the machine.
    if (ASender == FCurrentForm) {
        ChangeState(StateOf(AState));
    }
}

// Leaves the current page forwards. Some states have work to do before the step, and the step is
// taken only when that work succeeds; the rest simply go to the next value.
void TAssistantDlg::GoNext(QObject* ASender) {
    WriteLog(QStringLiteral("TAssistantDlg.GoNext() FState=%1").arg(StateName(FState)), 0);
    if (ASender != FCurrentForm) {
        return;
    }
    switch (FState) {
        case TState::CatalogProduct:
            // On false the state does not change, so the user stays on the product page and can
            // choose again.
            if (InstallProductResources()) {
                ChangeState(Next(FState));
            }
            break;
        case TState::AutoManual:
            // FAuto picks the road: true leads through the styles and the motor, false makes a new
            // album and ends the wizard.
            ChangeState(FAuto ? TState::Auto : TState::stManual);
            break;
        case TState::SelectStyle:
            if (InstallStyleResources()) {
                ChangeState(Next(FState));
            }
            break;
        case TState::stGreeting:
            Assert(FProject != nullptr, QStringLiteral("TAssistantDlg: no project at the greeting"));
            PutTitleOnPages();
            // The action is set before the change of state, because entering Exit closes the
            // window at once and CanClose reads it there.
            FAction = caHandOver;
            ChangeState(TState::Exit);
            break;
        default:
            ChangeState(Next(FState));
            break;
    }
}

// Asks for the state one value lower. If that state has nothing to offer, ChangeState passes it
// over backwards until a page is found.
void TAssistantDlg::GoPrevious(QObject* ASender) {
    if (ASender == FCurrentForm) {
        ChangeState(Prior(FState));
    }
}

// Central entry for a change of state. It calls itself through PassOver and the jumps until some
// state is entered, so one click can run through several states.
void TAssistantDlg::ChangeState(TState AValue) {
    WriteLog(QStringLiteral("TAssistantDlg.SetState(AValue=%1)").arg(StateName(AValue)), 0);
    // Asking for the state already held does nothing; its page is not filled again.
    if (AValue == FState) {
        return;
    }
    // The direction comes from comparing enumerator values. FState still holds the state being
    // left while others are passed over, so the direction holds through the chain: from
    // CatalogProduct, a skipped CatalogPaperSize leads to a further call that again compares with
    // CatalogProduct and goes forward.
    const bool forward = FState < AValue;
    const TState saved = FState;
    // A failing entry action leaves the machine where it was, with the page that is still shown.
    try {
        // The three functions share out the states. The first two return false for a state they do
        // not know, and the last one enters whatever has no rule of its own.
        if (!ChangeToCatalogState(AValue, forward) && !ChangeToRoadState(AValue, forward)) {
            ChangeToPageState(AValue, forward);
        }
    } catch (...) {
        // Each nested call puts back the state it started from, so when the exception reaches the
        // outermost call, FState is again the one held before the click.
        FState = saved;
        throw;
    }
}

// FState is set before the entry action runs, because that action may itself call ChangeState, as
// stManual does to reach Exit.
void TAssistantDlg::EnterState(TState AValue) {
    FState = AValue;
    OnState(AValue);
}

// Passing over never sets FState. It asks for the neighbour in the direction of travel, which may
// be passed over in turn.
void TAssistantDlg::PassOver(TState AValue, bool AForward) {
    ChangeState(AForward ? Next(AValue) : Prior(AValue));
}

// Decides on the catalogue steps. A step without a real choice still settles its field before it
// is passed over, so later steps and the motor find a definite value or null. Returns false for
// states that are not catalogue steps.
bool TAssistantDlg::ChangeToCatalogState(TState AValue, bool AForward) {
    const auto enter = [&] { EnterState(AValue); };
    const auto skip = [&] { PassOver(AValue, AForward); };
    // A list step: entered when it offers a choice; else its field takes the only entry (or nil) and it is
    // passed over.
    const auto offerOrTake = [&](const auto& AList, auto& AField) {
        if (AList.size() >= 2) {
            enter();
        } else {
            AField = AList.empty() ? nullptr : AList.front();
            skip();
        }
    };
    switch (AValue) {
        case TState::CatalogPaperSize:
            // Products with the prints flag skip this step even with several sizes, since
            // PrintsPaperSize asks for the size later. With three sizes and FPaperSize not among
            // them, the field becomes null here; a size that is among them stays.
            if (PaperSizePageNeeded()) {
                enter();
            } else if (FProduct == nullptr || FProduct->PaperSizes().IndexOf(FPaperSize) < 0) {
                // A size of the product chosen before (in the product frame) stays; else the only one.
                FPaperSize = FProduct != nullptr && FProduct->PaperSizes().Count() == 1
                                 ? *FProduct->PaperSizes().begin()
                                 : nullptr;
                skip();
            } else {
                skip();
            }
            break;
        case TState::CatalogCover:
            offerOrTake(CoverList(), FCover);
            break;
        case TState::CatalogColor:
            offerOrTake(ColorList(), FProductColor);
            break;
        case TState::CatalogCanvasFrame:
            offerOrTake(CanvasFrameList(), FCanvasFrame);
            break;
        case TState::CatalogLeafletFold: {
            // Same rule as offerOrTake, written out because the folds hang on a product that may
            // be null: none gives null, one is taken, two or more are offered.
            const int folds = FProduct != nullptr ? int(FProduct->Folds().size()) : 0;
            if (folds >= 2) {
                enter();
            } else {
                FFold = folds == 1 ? FProduct->Folds().front() : nullptr;
                skip();
            }
            break;
        }
        case TState::CatalogOptionA:
            // One option besides none is no option forced on the project; taken in the product frame (a
            // gift case that comes with the paper chosen there), it stays.
            if (OptionAList().size() == 1 && FOptionANone) {
                if (FOptionA != OptionAList().front()) {
                    FOptionA = nullptr;
                }
                skip();
            } else {
                // When FOptionANone is not set, a single option is taken without asking, like the
                // entries of the other list steps.
                offerOrTake(OptionAList(), FOptionA);
            }
            break;
        case TState::CatalogNumberOfPages:
            if (NumberOfPagesPageNeeded()) {
                enter();
            } else {
                // A fixed page count is taken over: with minimum and maximum both 24,
                // FNumberOfPages becomes 24. With a range such as 24 to 100 the field keeps its
                // value, which is 0 after SetProduct unless the default code supplied one.
                if (FProduct != nullptr && FProduct->NumberOfPagesMin() == FProduct->NumberOfPagesMax()) {
                    FNumberOfPages = FProduct->NumberOfPagesMin();
                }
                skip();
            }
            break;
        default:
            return false;
    }
    return true;
}

// Handles the points where the roads part and meet, and the two choices before them. Apart from
// AutoManual and SelectStyle these states have no page and only pass the machine on. Returns false
// for other states.
bool TAssistantDlg::ChangeToRoadState(TState AValue, bool AForward) {
    const bool forward = AForward;
    const auto enter = [&] { EnterState(AValue); };
    const auto skip = [&] { PassOver(AValue, AForward); };
    switch (AValue) {
        case TState::AutoManual:
            // Mode 0 allows only manual work, 1 asks the user, and other values mean automatic.
            // Going back there is nothing to ask in the modes without a page, so the step is
            // passed over towards the catalogue.
            switch (StyleMode()) {
                case 0:
                    FAuto = false;
                    forward ? ChangeState(TState::stManual) : skip();
                    break;
                case 1:
                    enter();
                    break;
                default:
                    FAuto = true;
                    forward ? ChangeState(TState::Auto) : skip();
                    break;
            }
            break;
        case TState::Auto:
            // Going back jumps straight to AutoManual, so that stManual is not entered on the way:
            // its entry action would make a new album and close the wizard.
            forward ? skip() : ChangeState(TState::AutoManual);
            break;
        case TState::SelectStyle:
            if (StyleList().size() >= 2) {
                enter();
            } else {
                // A single style is set without asking, whichever way the machine is moving. With
                // no style at all FStyle is only cleared, and the state is passed over too.
                if (StyleList().size() == 1) {
                    SetStyle(StyleList().front());
                } else {
                    FStyle = nullptr;
                }
                skip();
            }
            break;
        case TState::AutoEntryPoint:
            // The fork: forwards, the group selects the road. For a prints product group 2 leads
            // to PrintsStart, which is then passed over towards the first prints step.
            if (forward) {
                const int group = MotorGroup();
                ChangeState(group == 3   ? TState::CalendarStart
                            : group == 2 ? TState::PrintsStart
                                         : TState::AlbumStart);
            } else {
                skip();
            }
            break;
        case TState::AlbumStart:
        case TState::PrintsStart:
        case TState::CalendarStart:
            // Going back, the three starts jump to the common fork. Stepping down by one value
            // instead could run from the start of one road into the end of another.
            forward ? skip() : ChangeState(TState::AutoEntryPoint);
            break;
        case TState::AlbumExit:
        case TState::PrintsExit:
        case TState::CalendarExit:
            // Forwards, the three ends jump to the common exit, for the same reason: the roads lie
            // one behind the other in the enumeration.
            forward ? ChangeState(TState::AutoExitPoint) : skip();
            break;
        case TState::AutoExitPoint:
            if (forward) {
                skip();
            } else {
                // Going back, the fork is taken from the other side, so the user returns to the
                // last page of the road that was travelled. MotorGroup must therefore give the
                // same answer as at the entry point.
                const int group = MotorGroup();
                ChangeState(group == 3   ? TState::CalendarExit
                            : group == 2 ? TState::PrintsExit
                                         : TState::AlbumExit);
            }
            break;
        default:
            return false;
    }
    return true;
}

// Last in the chain: decides on the pages within the roads. It has a default that enters, so it
// takes every state the other two leave over.
void TAssistantDlg::ChangeToPageState(TState AValue, bool AForward) {
    const auto enter = [&] { EnterState(AValue); };
    const auto skip = [&] { PassOver(AValue, AForward); };
    switch (AValue) {
        case TState::Init:
            // The machine does not stay in Init. It goes on to the first page, so FState changes
            // from Null directly to the product family.
            ChangeState(TState::CatalogProductFamily);
            break;
        // These states are passed over in either direction, and no page is shown for them.
        case TState::CatalogPixelFormat:
        case TState::AlbumRequestImageEnhancement:
        case TState::PrintsRequestImageEnhancement:
        case TState::CalendarRequestImageEnhancement:
        case TState::stAlbumCustomizeNumberOfPages:
            skip();
            break;
        case TState::stAlbumSelectCoverBackground:
        case TState::stCalendarSelectCoverBackground:
            StyleListsCover() ? enter() : skip();
            break;
        case TState::stAlbumCustomizeSheet:
            CustomizeSheetNeeded() ? enter() : skip();
            break;
        case TState::PrintsImageFillFlag:
            enter();
            break;
        // Counterpart of CatalogPaperSize for prints, which PaperSizePageNeeded leaves out of the
        // catalogue steps. With fewer than two sizes there is nothing to choose.
        case TState::PrintsPaperSize:
            if (FProduct != nullptr && FProduct->PaperSizes().Count() >= 2) {
                enter();
            } else {
                skip();
            }
            break;
        // Also takes in the states without a page, such as stManual, stFillQuorvel and Exit; their
        // work is done in OnState.
        default:
            enter();
            break;
    }
}

// Fills the catalogue page of a state from the dialog's fields and shows it. The values are set
// before ShowPage, which handles pending events and would otherwise let a page appear with old
// values. Returns false for a state that has no page here.
bool TAssistantDlg::ShowCatalogPage(TState AValue) {
    switch (AValue) {
        case TState::CatalogProductFamily:
            FProductFamilyPage->SetRoot(FCatalog);
            ShowPage(FProductFamilyPage);
            break;
        case TState::CatalogProduct:
            FProductPage->SetRoot(FRoot);
            FProductPage->SetProduct(FProduct);
            ShowPage(FProductPage);
            break;
        case TState::CatalogPaperSize:
            FPaperSizePage->SetProduct(FProduct);
            FPaperSizePage->SetPaperSize(FPaperSize);
            ShowPage(FPaperSizePage);
            break;
        case TState::CatalogCover:
            FCoverPage->SetProduct(FProduct);
            FCoverPage->SetCover(FCover);
            ShowPage(FCoverPage);
            break;
        case TState::CatalogColor:
            FColorPage->SetProduct(FProduct);
            FColorPage->SetPaperSize(FPaperSize);
            FColorPage->SetProductColor(FProductColor);
            ShowPage(FColorPage);
            break;
        case TState::CatalogCanvasFrame:
            FCanvasFramePage->SetProduct(FProduct);
            FCanvasFramePage->SetPaperSize(FPaperSize);
            FCanvasFramePage->SetCanvasFrame(FCanvasFrame);
            ShowPage(FCanvasFramePage);
            break;
        case TState::CatalogLeafletFold:
            FFoldPage->SetRoot(FRoot);
            FFoldPage->SetProduct(FProduct);
            FFoldPage->SetFold(FFold);
            ShowPage(FFoldPage);
            break;
        case TState::CatalogOptionA:
            FOptionAPage->SetProduct(FProduct);
            FOptionAPage->SetOptionA(FOptionA);
            ShowPage(FOptionAPage);
            break;
        case TState::CatalogNumberOfPages:
            FNumberOfPagesPage->SetProduct(FProduct);
            FNumberOfPagesPage->SetNumberOfPages(FNumberOfPages);
            ShowPage(FNumberOfPagesPage);
            break;
        case TState::AutoManual:
            FAutoManualPage->SetProduct(FProduct);
            ShowPage(FAutoManualPage);
            break;
        case TState::SelectStyle:
            FSelectStylePage->SetProduct(FProduct);
            FSelectStylePage->SetStyle(FStyle);
            FSelectStylePage->SetStyles(FStyles);
            ShowPage(FSelectStylePage);
            break;
        default:
            return false;
    }
    return true;
}

// Does the same for the pages of the three roads. The motor is passed as a plain pointer that the
// dialog keeps owning; since SetProduct and FillFailedBack destroy the motor, a page has to be
// given the current one each time it is entered.
bool TAssistantDlg::ShowMotorPage(TState AValue) {
    switch (AValue) {
        case TState::stAlbumOpenMedia:
        case TState::stCalendarOpenMedia:
        case TState::stPrintsOpenMedia:
            // One media page serves albums, calendars and prints, so this flag must be set anew on
            // each entry and not just for prints.
            FOpenMediaPage->SetPrints(AValue == TState::stPrintsOpenMedia);
            FOpenMediaPage->SetProduct(FProduct);
            FOpenMediaPage->SetNumberOfPages(FNumberOfPages);
            FOpenMediaPage->SetChosenNumberOfPages(FChosenNumberOfPages);
            FOpenMediaPage->SetAssistant(FAssistant.get());
            ShowPage(FOpenMediaPage);
            break;
        case TState::stAlbumSelectCoverBackground:
        case TState::stCalendarSelectCoverBackground:
            FCoverBackgroundPage->SetStyle(FStyle);
            FCoverBackgroundPage->SetCover(FCover);
            FCoverBackgroundPage->SetCoverFrames(FCoverFrames.get());
            FCoverBackgroundPage->SetCoverTitle(FCoverTitle);
            ShowPage(FCoverBackgroundPage);
            break;
        case TState::PrintsImageFillFlag:
            FImageFillPage->SetFrames(FFrames);
            FImageFillPage->SetProductPaperSize(FPaperSize);
            FImageFillPage->SetImageFillFlag(FImageFillFlag);
            ShowPage(FImageFillPage);
            break;
        case TState::stAlbumCustomizeSheet:
            FSheetPage->SetProduct(FProduct);
            FSheetPage->SetAssistant(FAssistant.get());
            FSheetPage->SetBackgroundType(FBackgroundType);
            ShowPage(FSheetPage);
            break;
        case TState::PrintsPaperSize:
            FPrintSizePage->SetProduct(FProduct);
            FPrintSizePage->SetAssistant(FAssistant.get());
            FPrintSizePage->SetFrames(FFrames);
            FPrintSizePage->SetProductPaperSize(FPaperSize);
            ShowPage(FPrintSizePage);
            break;
        case TState::stPrintsCustomizePrint:
            FCustomizePrintPage->SetProduct(FProduct);
            FCustomizePrintPage->SetAssistant(FAssistant.get());
            ShowPage(FCustomizePrintPage);
            break;
        case TState::stCalendarCustomize:
            FCalendarPage->SetAssistant(FAssistant.get());
            ShowPage(FCalendarPage);
            break;
        case TState::stCalendarCustomizeDays:
            FCalendarDaysPage->SetLanguageID(FLanguageID);
            FCalendarDaysPage->SetLocationID(FLocationID);
            FCalendarDaysPage->SetDate(FDate);
            FCalendarDaysPage->SetDayNames(FDayNames);
            FCalendarDaysPage->SetShowMoonDays(FShowMoonDays);
            FCalendarDaysPage->SetShowDayNames(FShowDayNames);
            ShowPage(FCalendarDaysPage);
            break;
        default:
            return false;
    }
    return true;
}

// Entry action of a state, called by EnterState once FState is set. States with a page are settled
// by the two functions above; the rest are actions, and several of them lead straight on to
// another state.
void TAssistantDlg::OnState(TState AValue) {
    WriteLog(QStringLiteral("TAssistantDlg.OnState(State=%1)").arg(StateName(AValue)), 0);
    if (ShowCatalogPage(AValue) || ShowMotorPage(AValue)) {
        return;
    }
    switch (AValue) {
        case TState::stManual:
            NewAlbum();
            // If no page count was chosen, the new album is cut or grown to the product's minimum:
            // with 0 chosen, 30 pages in the new album and a minimum of 24, it is set to 24 and
            // saved. A chosen count leaves the album as NewAlbum made it.
            if (FNumberOfPages == 0 && FAlbum->NumberOfPages() != FProduct->NumberOfPagesMin()) {
                FAlbum->SetNumberOfPages(FProduct->NumberOfPagesMin());
                FProject->Save();
            }
            FAction = caHandOver;
            ChangeState(TState::Exit);
            break;
        case TState::stFillQuorvel:
            // If the motor cannot be made ready, the wizard goes back to the product page instead
            // of showing the fill page.
            if (InitAssistant()) {
                FFillPage->SetAssistant(FAssistant.get());
                ShowPage(FFillPage);
            } else {
                ChangeState(TState::CatalogProduct);
            }
            break;
        // No page is shown for the greeting: entering it puts in the titles and goes on to Exit in
        // the same call.
        case TState::stGreeting:
            Assert(FProject != nullptr, QStringLiteral("TAssistantDlg: no project at the greeting"));
            PutTitleOnPages();
            FAction = caHandOver;
            ChangeState(TState::Exit);
            break;
        case TState::Exit:
            // close() calls closeEvent before it returns, so the choice in FAction must already be
            // made.
            close();
            break;
        default:
            break;
    }
}

// Swaps the visible page and makes it the one whose requests SetState, GoNext and GoPrevious
// accept. The old page is hidden and not destroyed, so it can be shown again.
void TAssistantDlg::ShowPage(QWidget* APage) {
    if (FCurrentForm != nullptr && FCurrentForm != APage) {
        FCurrentForm->hide();
    }
    FCurrentForm = APage;
    APage->setGeometry(0, 0, width(), height());
    APage->show();
    // Puts the page beneath the dialog's other child widgets, so that it does not cover them.
    APage->lower();
    setWindowTitle(APage->windowTitle());
    if (QWidget* top = APage->findChild<QWidget*>(QStringLiteral("TopPanel"))) {
        // The two buttons are shared by the pages and move into the top panel of the one on show.
        // On a width of 1920 the close button spans 1882 to 1902 and the minimize button 1856 to
        // 1876, which leaves 6 pixels between them. Positions count from the panel's left edge.
        FCloseButton->setParent(top);
        FCloseButton->setGeometry(width() - 38, 14, 20, 20);
        FMinimizeButton->setParent(top);
        FMinimizeButton->setGeometry(width() - 64, 14, 20, 20);
        // Qt hides a widget when its parent changes, so both buttons must be shown again after the
        // move.
        FCloseButton->show();
        FMinimizeButton->show();
        FCloseButton->raise();
        FMinimizeButton->raise();
    }
    // Lets the new page be drawn before a long entry action or the caller goes on. Other event
    // handlers can run inside this call, so the fields must be in order before ShowPage is called.
    QCoreApplication::processEvents();
}

void TAssistantDlg::resizeEvent(QResizeEvent* AEvent) {
    QWidget::resizeEvent(AEvent);
    // A resize can arrive before the first page is shown. The offsets 38 and 64 must match those
    // in ShowPage.
    if (FCurrentForm != nullptr) {
        FCurrentForm->setGeometry(0, 0, width(), height());
        FCloseButton->move(width() - 38, 14);
        FMinimizeButton->move(width() - 64, 14);
    }
}

void TAssistantDlg::showEvent(QShowEvent* AEvent) {
    QWidget::showEvent(AEvent);
    // The window is shown again after being minimized, for instance; the machine starts only while
    // no state has been entered yet.
    if (FState == TState::Null) {
        if (FExits.HideMainView) {
            FExits.HideMainView();
        }
        Guarded([this] { ChangeState(TState::Init); });
    }
}

bool TAssistantDlg::PaperSizePageNeeded() {
    // With fewer than two sizes there is no choice to offer, and prints choose theirs on a page of
    // their own road.
    return FProduct != nullptr && FProduct->PaperSizes().Count() >= 2 &&
           (FProduct->Flags() & kFlagPrints) == 0;
}

bool TAssistantDlg::NumberOfPagesPageNeeded() {
    // Asks only for products that carry the flag and run from exactly 1 to 2 pages. A product of
    // 20 to 100 pages does not stop here, even with the flag.
    return FProduct != nullptr && (FProduct->Flags() & kFlagNumberOfPagesStep) != 0 &&
           FProduct->NumberOfPagesMin() == 1 && FProduct->NumberOfPagesMax() == 2;
}

bool TAssistantDlg::IsCalendarMotor() const {
    // The kind of motor is read from its class. Without a motor the cast gives null and the answer
    // is false.
    return dynamic_cast<TAssistantCalendar*>(FAssistant.get()) != nullptr;
}

// Calendars and prints get the page regardless of the motor's locks. For an album one thing to
// change is enough: an unlocked border, an unlocked border colour or a second background. With
// both locked and one background, or with no motor, the page is passed over.
bool TAssistantDlg::CustomizeSheetNeeded() {
    if (IsCalendarMotor() || (FProduct != nullptr && (FProduct->Flags() & kFlagPrints) != 0)) {
        return true;
    }
    return FAssistant != nullptr &&
           (!FAssistant->LockBorder() || !FAssistant->LockBorderColor() || FAssistant->BackgroundCount() > 1);
}

int TAssistantDlg::MotorGroup() {
    // Returns 3 for calendars, 2 for prints and 1 for albums. The motor is asked before the
    // product's flag, so a calendar motor wins even for a product flagged as prints; with neither,
    // the album road is the fallback.
    if (IsCalendarMotor()) {
        return 3;
    }
    return FProduct != nullptr && (FProduct->Flags() & kFlagPrints) != 0 ? 2 : 1;
}

// ---------------------------------------------------------------------------------------------------------
// The choices

void TAssistantDlg::SetProduct(TProduct* AValue) {
    if (AValue == nullptr) {
        throw Exception(QStringLiteral("TAssistantDlg.SetProduct(AValue=nil)"));
    }
    // Choosing the same product again keeps the choices made for it, as well as the motor.
    if (AValue == FProduct) {
        return;
    }
    // The remaining choices belong to the old product, so they are cleared before the defaults of
    // the new one are read. The motor goes too, as it was made for the old product.
    FProduct = AValue;
    FPaperSize = nullptr;
    FCover = nullptr;
    FProductColor = nullptr;
    FCanvasFrame = nullptr;
    FFold = nullptr;
    FOptionA = nullptr;
    FNumberOfPages = 0;
    FChosenNumberOfPages = 0;
    FPaperSurface = 0;
    FQuantity = 0;
    FStyle = nullptr;
    FAssistant.reset();
    FCovers.clear();
    FColors.clear();
    FCanvasFrames.clear();
    FStyles.clear();
    FreeLists(true, true, true, true, true);
    // The default code, if there is one, presets the choices. It names most of them by an
    // identifier, which is looked up in the catalogue; the paper size comes as an object.
    if (TLocalProductCode* code = AValue->DefaultLocalProductCode()) {
        FPaperSize = code->PaperSize();
        FCover = CatalogueManager->Find<TProductCover>(code->Cover());
        FProductColor = CatalogueManager->Find<TProductColor>(code->Color());
        FCanvasFrame = CatalogueManager->Find<TProductCanvasFrame>(code->CanvasFrame());
        FFold = CatalogueManager->Find<TLeafletFold>(code->Fold());
        FOptionA = CatalogueManager->Find<TProductOption>(code->OptionA());
        FNumberOfPages = code->NumberOfPages();
    }
    // If the code gave no paper size, the only size of the product is taken. With several the
    // field stays null until one is chosen.
    if (FPaperSize == nullptr && AValue->PaperSizes().Count() == 1) {
        FPaperSize = *AValue->PaperSizes().begin();
    }
    FAuto = false;
    FRequestImageEnhancement = brv::RequestImageEnhancement;
    // The value 3 holds only for products with the image enhancement flag. With a setting of 3,
    // flags of 0x40 give 0 while 0x140 keep 3; other settings pass unchanged.
    if (FRequestImageEnhancement == 3 && (AValue->Flags() & kFlagImageEnhancement) == 0) {
        FRequestImageEnhancement = 0;
    }
}

// Zero means no choice and leaves the working page count alone: after 36 both fields are 36, and a
// following 0 clears only the chosen one, so FNumberOfPages stays 36.
void TAssistantDlg::SetChosenNumberOfPages(int AValue) {
    FChosenNumberOfPages = AValue;
    if (AValue != 0) {
        FNumberOfPages = AValue;
    }
}

void TAssistantDlg::SetPaperSize(TProductPaperSize* AValue) {
    if (AValue != FPaperSize) {
        FPaperSize = AValue;
        // The colour list depends on the paper size too.
        FreeLists(false, true, true, true, false);
    }
}

// A new cover drops the colour and option lists. The colour and option already chosen are not
// changed here; their steps settle them when they are passed again.
void TAssistantDlg::SetCover(TProductCover* AValue) {
    if (AValue != FCover) {
        FCover = AValue;
        FreeLists(false, true, false, true, false);
    }
}

void TAssistantDlg::SetProductColor(TProductColor* AValue) {
    if (AValue != FProductColor) {
        FProductColor = AValue;
        // The option list depends on the colour.
        FreeLists(false, false, false, true, false);
    }
}

void TAssistantDlg::SetCanvasFrame(TProductCanvasFrame* AValue) {
    if (AValue != FCanvasFrame) {
        FCanvasFrame = AValue;
        // Of the lists, only that of the options is dropped for a new canvas frame.
        FreeLists(false, false, false, true, false);
    }
}

// Changing this text drops the cover list but not the chosen cover. The three setters after it
// work the same way for colours, canvas frames and styles.
void TAssistantDlg::SetCovers(const QString& AValue) {
    if (AValue != FCovers) {
        FCovers = AValue;
        FreeLists(true, false, false, false, false);
    }
}

void TAssistantDlg::SetColors(const QString& AValue) {
    if (AValue != FColors) {
        FColors = AValue;
        FreeLists(false, true, false, false, false);
    }
}

void TAssistantDlg::SetCanvasFrames(const QString& AValue) {
    if (AValue != FCanvasFrames) {
        FCanvasFrames = AValue;
        FreeLists(false, false, true, false, false);
    }
}

void TAssistantDlg::SetStyles(const QString& AValue) {
    if (AValue != FStyles) {
        FStyles = AValue;
        FreeLists(false, false, false, false, true);
    }
}

// The flags are positional, in the order covers, colours, canvas frames, options, styles: SetCover
// passes false, true, false, true, false and so drops colours and options. A new dependency
// between choices has to be entered in the setter that causes it.
void TAssistantDlg::FreeLists(bool ACovers, bool AColors, bool ACanvasFrames, bool AOptionsA, bool AStyles) {
    if (ACovers) {
        FCoverList.reset();
    }
    if (AColors) {
        FColorList.reset();
    }
    if (ACanvasFrames) {
        FCanvasFrameList.reset();
    }
    if (AOptionsA) {
        FOptionAList.reset();
    }
    if (AStyles) {
        FStyleList.reset();
    }
}

void TAssistantDlg::SetAlbum(TAlbum* AValue) {
    // FAlbum does not own the album; FProject owns the storage behind it. For a null album the
    // storage is released and not destroyed, so the dialog no longer answers for its lifetime.
    FAlbum = AValue;
    if (AValue == nullptr) {
        (void)FProject.release();
        return;
    }
    auto* store = dynamic_cast<TCustomAlbumStorage*>(AValue->Storage());
    // The comparison is needed because reset() with the pointer already held would destroy the
    // very storage the album lives in. A storage of another class gives null here, and FProject
    // then holds nothing.
    if (store != FProject.get()) {
        FProject.reset(store);
    }
    // The motor lays out the product, its paper size and cover; the other choices of the catalogue steps
    // are the project's too, so that the order starts from them. A fold is not one of them: it lays out the
    // sheets anew, which only an empty project can take.
    if (FProductColor != nullptr) {
        AValue->SetColor(FProductColor);
    }
    if (FCanvasFrame != nullptr) {
        AValue->SetCanvasFrame(FCanvasFrame);
    }
    if (FOptionA != nullptr) {
        AValue->SetOptionA(FOptionA);
    }
    // Zero stands for no surface, either because none was chosen or because no usable code sells
    // it, and is not written.
    if (const int surface = SoldPaperSurface()) {
        AValue->SetPaperSurface(surface);
    }
    AValue->SetOrderQuantity(FQuantity);
}

int TAssistantDlg::SoldPaperSurface() const {
    if (FProduct == nullptr || FPaperSurface == 0) {
        return 0;
    }
    // The paper surface chosen in the product frame, while a code sells it with what the later steps chose
    // (another cover may not be sold on it); a choice a step left open is not compared.
    const auto idOf = [](const TCustomEntity* AEntity) { return AEntity != nullptr ? AEntity->ID() : 0; };
    const TPriceOptions choice{.Product = FProduct->ID(),
                               .PaperSize = idOf(FPaperSize),
                               .Cover = idOf(FCover),
                               .Color = idOf(FProductColor),
                               .CanvasFrame = idOf(FCanvasFrame),
                               .Fold = idOf(FFold),
                               .OptionA = idOf(FOptionA),
                               .PaperSurface = FPaperSurface,
                               .NumberOfPages = FNumberOfPages};
    // One matching code is enough. If the surface was chosen first and a cover later that no
    // usable code combines with it, the loop finds nothing and the result is 0, although
    // FPaperSurface keeps its value.
    for (TLocalProductCode* code : FProduct->LocalProductCodes()) {
        if (code->Usable() && CodeSells(*code, choice, UnchosenOptions(choice))) {
            return FPaperSurface;
        }
    }
    return 0;
}

void TAssistantDlg::PutTitleOnPages() {
    // Without an album, its storage or a title there is nothing to do. An empty title leaves the
    // words of the template in the boxes.
    if (FAlbum == nullptr || FProject == nullptr || FCoverTitle.isEmpty()) {
        return;
    }
    // The motor titles the cover; the title boxes of the other sheets (the first page's) are done here.
    try {
        // The lock lives until the end of the try block, so it covers the changes and the save
        // alike, and is released when an exception leaves the block.
        TStorageLock lock(*FProject);
        TSheetList* sheets = FAlbum->Sheets();
        TSheet* cover = FAlbum->Cover();
        bool changed = false;
        for (int i = 0; sheets != nullptr && i < sheets->Count(); ++i) {
            TSheet* sheet = sheets->Get(i);
            // The cover and missing sheets give a null layer list, which makes the inner loop run
            // zero times.
            TLayerList* layers = sheet != nullptr && sheet != cover ? sheet->Layers() : nullptr;
            for (int j = 0; layers != nullptr && j < layers->Count(); ++j) {
                auto* text = dynamic_cast<TRTFBox*>(layers->Get(j));
                // A box is recognised by its name and not by its text, in any mix of case: %title%
                // counts too. Every matching box gets the title, not just the first.
                if (text != nullptr && text->Name().compare(QStringLiteral("%TITLE%"), Qt::CaseInsensitive) == 0) {
                    SetBoxTitle(*text, FCoverTitle);
                    changed = true;
                }
            }
        }
        // Saving is left out when no box was found, so a project without title boxes is not
        // written again.
        if (changed) {
            FProject->Save();
        }
    } catch (const std::exception&) {
        // The book goes over with the template's words where the title could not be set.
        WriteLogException();
    }
}

void TAssistantDlg::FillFailedBack() {
    // The call has effect only on the fill page; arriving in another state it would throw away a
    // motor still in use.
    if (FState != TState::stFillQuorvel) {
        return;
    }
    // The failed run goes with its temporary project; the style gets a fresh motor for the next try, and
    // the choices made since the style step stay.
    TProductStyle* style = FStyle;
    const int pages = FNumberOfPages;
    // The cover and sheet choices are the user's, not the new motor's.
    TFileResource* coverLayout = FCoverLayout;
    const QString coverTitle = FCoverTitle;
    const int border = FBorder;
    const TAlphaColor borderColor = FBorderColor;
    const TBackgroundType backgroundType = FBackgroundType;
    const TAlphaColor backgroundColor = FBackgroundColor;
    const QString backgroundFile = FBackgroundFile;
    // The page holds a plain pointer to the motor, so it must let go before the motor is destroyed
    // two lines below.
    FFillPage->SetAssistant(nullptr);
    // Cleared so that setting the same style again counts as a change and is not taken for the
    // current value.
    FStyle = nullptr;
    FAssistant.reset();
    SetStyle(style);
    FNumberOfPages = pages;
    FCoverLayout = coverLayout;
    FCoverTitle = coverTitle;
    FBorder = border;
    FBorderColor = borderColor;
    FBackgroundType = backgroundType;
    FBackgroundColor = backgroundColor;
    FBackgroundFile = backgroundFile;
    // This state lies before the fill step, so the machine moves backwards through the end of the
    // road to its last needed page. The new motor must exist by now, because MotorGroup reads from
    // it whether this is the calendar road.
    ChangeState(TState::AutoExitPoint);
}

// ---------------------------------------------------------------------------------------------------------
// Common buttons

void TAssistantDlg::Help(int) {
    // The topic number is not used; help leads to the video tutorials from any page.
    VideoTutorials();
}

void TAssistantDlg::VideoTutorials() {
    // An empty address does nothing. If the desktop refuses to open it, the refusal is only logged
    // and the wizard goes on.
    if (!URLVideoTutorials.isEmpty() && !Shell().OpenURL(URLVideoTutorials)) {
        WriteLog(QStringLiteral("TAssistantDlg.VideoTutorials: refused %1").arg(URLVideoTutorials), 0);
    }
}

// Not tied to the page on show, unlike the navigation calls. The action must be set first, since
// entering Exit closes the window within the next call.
void TAssistantDlg::DoOpenAlbum() {
    FAction = caOpenProject;
    ChangeState(TState::Exit);
}

void TAssistantDlg::PriceMatrix() {
    PriceMatrix(FProduct);
}

void TAssistantDlg::PriceMatrix(TProduct* AProduct) {
    if (AProduct == nullptr) {
        return;
    }
    // The view lives on the stack and is gone when this method returns, so Execute must be
    // finished with it by then.
    TPriceMatrixView view(this);
    view.SetProduct(AProduct);
    Dialogs().Execute(view);
}

// ---------------------------------------------------------------------------------------------------------
// Closing

void TAssistantDlg::CloseButtonClick() {
    // Overrides whatever action was set before. With a project open in the main view the user
    // returns there; otherwise closing the wizard means quitting.
    FAction = FExits.MainViewHasProject && FExits.MainViewHasProject() ? caMainView : caQuit;
    close();
}

// Decides whether the window may close and settles FAction on the way. Closing may also come from
// the window system, with no action chosen; it is then treated like the close button.
bool TAssistantDlg::CanClose() {
    const bool mainProject = FExits.MainViewHasProject && FExits.MainViewHasProject();
    if (FAction == caNone) {
        FAction = mainProject ? caMainView : caQuit;
    }
    Assert(!(FAction == caHandOver && FProject == nullptr),
           QStringLiteral("TAssistantDlg: nothing to hand over"));
    if (FAction == caQuit) {
        if (ShowTaskDialogEx(QStringLiteral("¿Quiere cerrar la aplicación?"), 3, mbYes | mbNo) == mrYes) {
            return true;
        }
        // The refusal must not stick: with the action back at caNone, the next attempt to close
        // decides afresh and asks again.
        FAction = caNone;
        return false;
    }
    // An action is accepted only if its target is there: the main view needs its project and a
    // hand-over needs ours. Opening another project has no such condition.
    return (FAction == caMainView && mainProject) || (FAction == caHandOver && FProject != nullptr) ||
           FAction == caOpenProject;
}

void TAssistantDlg::closeEvent(QCloseEvent* AEvent) {
    // Starts as false, so a check that does not run to its end leaves the window open.
    bool accept = false;
    Guarded([&] { accept = CanClose(); });
    if (!accept) {
        AEvent->ignore();
        return;
    }
    AEvent->accept();
    // From here on the copied action decides. Except for a hand-over, a project made by the wizard
    // stays in FProject, and the destructor deletes it with its files.
    const int action = FAction;
    // The window goes once the event loop comes back to it.
    deleteLater();
    switch (action) {
        case caMainView:
            if (FExits.ShowMainView) {
                FExits.ShowMainView();
            }
            break;
        case caHandOver: {
            Assert(FAlbum != nullptr, QStringLiteral("TAssistantDlg: no album to hand over"));
            // Ownership leaves the dialog before the callback runs, and the album pointer and file
            // name are cleared with it. The destructor then finds no project, so DropProject
            // returns at once and the delivered files stay on disk.
            std::unique_ptr<TCustomAlbumStorage> project = std::move(FProject);
            FAlbum = nullptr;
            FFileName.clear();
            if (FExits.HandOver) {
                Guarded([&] { FExits.HandOver(std::move(project), FFrames); });
            }
            break;
        }
        case caOpenProject:
            if (FExits.OpenProject) {
                FExits.OpenProject();
            }
            break;
        case caQuit:
            if (FExits.Quit) {
                FExits.Quit();
            }
            break;
        default:
            break;
    }
}

}  // namespace brv
