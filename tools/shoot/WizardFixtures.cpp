// The fixtures of the new-project wizard's pages and of the cover dialog, on the demo catalogue of the build
// tree, each at 1024 x 768 and at 1920 x 1080 ("wizard-product-1024", "wizard-product-1920", ...). The pages
// run without the wizard host: a recording host stands in for it.
#include "Fixtures.h"

#include "BrevaneVersion.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "album/Frames.h"
#include "catalog/EntityRegistry.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.Styles.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "dialogs/CustomizeCover.h"
#include "dunmarro/maindefs.h"
#include "layoutmotor/Assistant.Motor.Calendar.h"
#include "layoutmotor/Assistant.Motor.V2.h"
#include "rtl/DateUtils.h"
#include "rtl/StringList.h"
#include "rtl/Threads.h"
#include "wizard/Assistant.AutoManual.h"
#include "wizard/Assistant.CustomizeCalendar.h"
#include "wizard/Assistant.CustomizePrint.h"
#include "wizard/Assistant.CustomizeSheet.h"
#include "wizard/Assistant.Dlg.h"
#include "wizard/Assistant.FillQuorvel.h"
#include "wizard/Assistant.ImageFill.h"
#include "wizard/Assistant.OpenMedia.h"
#include "wizard/Assistant.SelectCover.h"
#include "wizard/Catalog.Cover.View.h"
#include "wizard/Catalog.Options.View.h"
#include "wizard/Catalog.PaperSize.View.h"
#include "wizard/Catalog.Product.View.h"
#include "wizard/Catalog.ProductFamily.View.h"
#include "wizard/frames/Assistant.Frames.Product.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>

namespace brv::shoot {

namespace {

// The demo catalogue, open while a fixture's form lives. It is closed with the form, and the settings it
// changed are put back, so that the fixtures that follow (the main window's among them) find the program as
// they would alone.
class TCatalogueSession {
public:
    // FFolder is declared first, so the temporary folder exists before the body takes its path,
    // and the other members copy the old settings before the body overwrites them.
    // InitEntityManager and CreateResourceInstaller come last, so that whatever they read of these
    // settings is already the fixture's value.
    TCatalogueSession()
        : FUserDataFolder(UserDataFolder),
          FInstallFolder(InstallFolder),
          FUserLanguage(UserLanguage),
          FURLRestService(URLRestService),
          FURLVideoTutorials(URLVideoTutorials) {
        UserDataFolder = FFolder.path();
        InstallFolder = QStringLiteral(BRV_SHARE_DIR);
        UserLanguage = 3082;
        URLRestService.clear();
        URLVideoTutorials = QStringLiteral("https://www.brevane.example/videotutoriales");
        InitEntityManager();
        CreateResourceInstaller();
    }
    // Takes down in the reverse order of the constructor: the installer, then the entity manager,
    // then the settings. FFolder is a member, so it is removed from disk only after this body has
    // ended, and the folder still exists while the two managers are freed.
    ~TCatalogueSession() {
        FreeResourceInstaller();
        FreeEntityManager();
        UserDataFolder = FUserDataFolder;
        InstallFolder = FInstallFolder;
        UserLanguage = FUserLanguage;
        URLRestService = FURLRestService;
        URLVideoTutorials = FURLVideoTutorials;
    }
    // A copy would free the same global managers a second time and put the settings back twice.
    TCatalogueSession(const TCatalogueSession&) = delete;
    TCatalogueSession& operator=(const TCatalogueSession&) = delete;

private:
    // Serves as the user data folder while the session lives, so that what a form writes there
    // does not outlast it. Keep it the first member, as members go in reverse order.
    QTemporaryDir FFolder;
    QString FUserDataFolder;
    QString FInstallFolder;
    int FUserLanguage;
    QString FURLRestService;
    QString FURLVideoTutorials;
};

// Empty while no catalogue is open. Being a static of a function, it is built on first use and
// does not depend on the order in which the program's globals are initialised.
std::unique_ptr<TCatalogueSession>& Session() {
    static std::unique_ptr<TCatalogueSession> session;
    return session;
}

// Does nothing when a session is already open, so there is one session at most. Forms have to live
// one at a time: with two alive, the first to be destroyed would close the catalogue under the
// other.
void OpenCatalogue() {
    if (!Session()) {
        Session() = std::make_unique<TCatalogueSession>();
    }
}

// Closes the catalogue when AForm goes (after what AForm's own handlers of its going did).
void CloseCatalogueWith(QWidget& AForm) {
    // The signal comes from the base class's destructor, when the page's own destructor and
    // members are already done. Slots of one signal run in the order they were connected, so this
    // call belongs after every other connection that still needs the catalogue.
    QObject::connect(&AForm, &QObject::destroyed, [] { Session().reset(); });
}

// One host for the whole run, built on first use. It outlives each page, and whatever state it
// gathers carries over from one fixture to the next.
TRecordingAssistantHost& Host() {
    static TRecordingAssistantHost host;
    return host;
}

// T chooses the kind of entity and AID the one within it, so Find<TProduct>(1) and
// Find<TProductCover>(1) are different things. The catalogue has to be open: the set-up functions
// may call this because Page opens it before it runs them.
template <class T>
T* Find(int AID) {
    return CatalogueManager->Find<T>(AID);
}

// Lets the page settle: layout, pictures, a price request.
void Settle(QWidget& APage) {
    QElapsedTimer watch;
    watch.start();
    // Handling an event often posts another, such as a layout that asks for a repaint, so one
    // round would not do.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
    // The five seconds are a ceiling for a price request that does not end. A page without a
    // product frame leaves at the first check. The frame is looked up again in each round, because
    // the events handled in between may have replaced it.
    while (watch.elapsed() < 5000) {
        auto* frame = APage.findChild<TAssistantProductFrame*>();
        if (frame == nullptr || !frame->PriceRequests().Running()) {
            break;
        }
        TThread::CheckSynchronize(20);
        QApplication::processEvents();
    }
    QApplication::processEvents();
}

// The order matters: the catalogue opens before the page's constructor runs, the size is set
// before the set-up, and the set-up comes before show(), so the page first appears with its
// content in place. Settle then runs on a visible page, which is when layout and painting happen.
template <class TPage>
std::unique_ptr<QWidget> Page(const QSize& ASize, const std::function<void(TPage&)>& ASetUp) {
    OpenCatalogue();
    auto page = std::make_unique<TPage>(Host());
    page->resize(ASize);
    ASetUp(*page);
    page->show();
    Settle(*page);
    // Connected after ASetUp, so anything the set-up tied to the page's end, such as the motor of
    // StyleMotor, is deleted while the catalogue is still open.
    CloseCatalogueWith(*page);
    return page;
}

// Does for the dialog what Page does for a page, but without a host and with an album behind it.
// The album is reached through its store, so the store has to live as long as the dialog.
std::unique_ptr<QWidget> CoverDialog(const QSize& ASize) {
    OpenCatalogue();
    // Each dialog has a project file of its own, which stays open (and locked) as long as the dialog lives.
    static QTemporaryDir projects;
    // Counted up before use, so the dialogs of one run get tapa1.Qrv, tapa2.Qrv and so on, and no
    // two share a file.
    static int made = 0;
    auto* store = new TCustomAlbumStorage(projects.filePath(QStringLiteral("tapa%1.Qrv").arg(++made)));
    TAlbum* album = store->Album();
    album->SetID(1);
    album->SetCoverID(2);
    auto dialog = std::make_unique<TCustomizeCoverDlg>();
    // Connected before CloseCatalogueWith below, so the store goes first and the catalogue after
    // it.
    QObject::connect(dialog.get(), &QObject::destroyed, [store] { delete store; });
    // The "-screen" fixture passes QSize(), which is -1 x -1 and not valid; the dialog then keeps
    // the size it gives itself.
    if (ASize.isValid()) {
        dialog->resize(ASize);
    }
    dialog->SetAlbum(album);
    dialog->show();
    Settle(*dialog);
    CloseCatalogueWith(*dialog);
    return dialog;
}

// The motor of a demo style, freed with AForm.
TCustomAssistant* StyleMotor(int AStyle, QWidget& AForm) {
    // AStyle has to be a style of the open catalogue that has a file resource, as both are
    // followed without a check. Called from a set-up function, the deletion is connected before
    // Page connects the closing of the catalogue, so the motor goes first.
    auto* motor = new TAssistantv2;
    motor->Load(Find<TProductStyle>(AStyle)->FileResource()->FileName());
    QObject::connect(&AForm, &QObject::destroyed, [motor] { delete motor; });
    return motor;
}

// Registers three names for each fixture: "wizard-fold" gives "wizard-fold-1024",
// "wizard-fold-1920" and "wizard-fold-screen". The lambdas capture AFactory by value, because the
// reference usually points to a temporary that is gone when this function returns.
void RegisterBoth(const QString& AName,
                  const std::function<std::unique_ptr<QWidget>(const QSize&)>& AFactory) {
    RegisterFixture(AName + QStringLiteral("-1024"), [AFactory] { return AFactory(QSize(1024, 768)); });
    RegisterFixture(AName + QStringLiteral("-1920"), [AFactory] { return AFactory(QSize(1920, 1080)); });
    // On the screen of the run, as the program shows it: a page over the whole screen, a dialog at its size.
    if (AName.startsWith(QLatin1String("wizard-"))) {
        // ScreenSize() is asked inside the lambda, when the fixture is made. At registration there
        // is no QApplication yet, and so no screen to measure.
        RegisterFixture(AName + QStringLiteral("-screen"),
                        [AFactory] { return AsTheWizardShowsIt(AFactory(ScreenSize())); });
    } else {
        RegisterFixture(AName + QStringLiteral("-screen"), [AFactory] { return AFactory(QSize()); });
    }
}

// Runs while the program's globals are initialised, before main creates the QApplication. It may
// therefore only store factories; widgets, pictures and the catalogue have to wait until a fixture
// is made. The numbers passed to Find below are IDs of the demo catalogue and have to exist there.
[[maybe_unused]] const bool registered = [] {
    RegisterBoth(QStringLiteral("wizard-family"), [](const QSize& ASize) {
        return Page<TCatalogProductFamilyView>(ASize, [](auto& APage) { APage.SetRoot(Find<TNode>(2741)); });
    });
    RegisterBoth(QStringLiteral("wizard-product"), [](const QSize& ASize) {
        return Page<TCatalogProductView>(ASize, [](TCatalogProductView& APage) {
            APage.SetRoot(Find<TNode>(2742));
            APage.SetNode(Find<TNode>(2744));
        });
    });
    RegisterBoth(QStringLiteral("wizard-product-tiles"), [](const QSize& ASize) {
        return Page<TCatalogProductView>(ASize, [](TCatalogProductView& APage) {
            APage.SetRoot(Find<TNode>(2805));
            APage.SetNode(Find<TNode>(2806));
        });
    });
    // The calendars' family as a click on "Calendarios" opens it.
    RegisterBoth(QStringLiteral("wizard-product-calendars"), [](const QSize& ASize) {
        return Page<TCatalogProductView>(ASize, [](TCatalogProductView& APage) {
            // Root and chosen node are the same here, while the two product fixtures above choose
            // a node other than the root.
            APage.SetRoot(Find<TNode>(3171));
            APage.SetNode(Find<TNode>(3171));
        });
    });
    RegisterBoth(QStringLiteral("wizard-papersize"), [](const QSize& ASize) {
        return Page<TCatalogPaperSizeView>(ASize, [](auto& APage) { APage.SetProduct(Find<TProduct>(9)); });
    });
    RegisterBoth(QStringLiteral("wizard-printsize"), [](const QSize& ASize) {
        return Page<TAssistantCustomizePrintSizeFrm>(ASize, [](TAssistantCustomizePrintSizeFrm& APage) {
            // Two photos of a made-up folder: the preview shows the sample picture.
            static QTemporaryDir folder;
            // Static, because the page gets only the address of the list.
            static Frames::TFrameList frames;
            // Filled once per run: the -1024, -1920 and -screen fixtures share the list, and
            // without this check it would grow from two photos to four and then six.
            if (frames.Count() == 0) {
                for (int i = 0; i < 2; ++i) {
                    const QString file = folder.filePath(QStringLiteral("copia%1.png").arg(i));
                    // The first photo is 3:2 and red, the second square and green (hues 0 and
                    // 120), so the preview has two different shapes to deal with.
                    QImage image(i == 0 ? QSize(90, 60) : QSize(60, 60), QImage::Format_RGB32);
                    image.fill(QColor::fromHsv(i * 120, 160, 220));
                    image.save(file);
                    frames.Add(std::make_unique<Frames::TFrame>(file));
                }
            }
            APage.SetProduct(Find<TProduct>(4));
            APage.SetFrames(&frames);
        });
    });
    RegisterBoth(QStringLiteral("wizard-printborder"), [](const QSize& ASize) {
        return Page<TAssistantCustomizePrintFrm>(ASize,
                                                 [](auto& APage) { APage.SetProduct(Find<TProduct>(3)); });
    });
    RegisterBoth(QStringLiteral("wizard-calendar"), [](const QSize& ASize) {
        return Page<TAssistantCustomizeCalendarFrm>(ASize, [](TAssistantCustomizeCalendarFrm& APage) {
            static TAssistantCalendar motor;
            // The motor is static and serves each size of this fixture, so the language is added
            // only the first time.
            if (motor.Languages().Count() == 0) {
                motor.Languages().SetValues(QStringLiteral("Español"), QStringLiteral("3082"));
            }
            APage.SetAssistant(&motor);
            APage.SetFirstMonth(QDate(2027, 1, 1));
        });
    });
    RegisterBoth(QStringLiteral("wizard-calendardays"), [](const QSize& ASize) {
        return Page<TAssistantCustomizeCalendarDaysFrm>(ASize, [](TAssistantCustomizeCalendarDaysFrm& APage) {
            // The special days of Madrid in a calendar from January 2027.
            static std::vector<TSpecialDay> days;
            THolidayCatalogue catalogue;
            catalogue.Load(*CatalogueManager);
            days = SpecialDays(catalogue.Source(3082), 5, HolidayPeriod(QDate(2027, 1, 1)));
            // The same day as in HolidayPeriod above, in the other date type. The two have to
            // change together, or the page would show a period other than the one the days were
            // gathered for.
            APage.SetDate(EncodeDate(2027, 1, 1));
            APage.SetDayNames(&days);
        });
    });
    RegisterBoth(QStringLiteral("wizard-cover"), [](const QSize& ASize) {
        return Page<TCatalogCoverView>(ASize, [](auto& APage) {
            APage.SetProduct(Find<TProduct>(1));
            APage.SetCover(Find<TProductCover>(1));
        });
    });
    RegisterBoth(QStringLiteral("wizard-color"), [](const QSize& ASize) {
        return Page<TCatalogColorView>(ASize, [](auto& APage) { APage.SetProduct(Find<TProduct>(7)); });
    });
    RegisterBoth(QStringLiteral("wizard-canvasframe"), [](const QSize& ASize) {
        return Page<TCatalogCanvasFrameView>(ASize, [](auto& APage) {
            APage.SetProduct(Find<TProduct>(9));
            APage.SetPaperSize(Find<TProductPaperSize>(15));
        });
    });
    RegisterBoth(QStringLiteral("wizard-fold"), [](const QSize& ASize) {
        return Page<TCatalogLeafletFoldView>(ASize,
                                             [](auto& APage) { APage.SetProduct(Find<TProduct>(12)); });
    });
    RegisterBoth(QStringLiteral("wizard-option"), [](const QSize& ASize) {
        return Page<TCatalogOptionAView>(ASize, [](auto& APage) { APage.SetProduct(Find<TProduct>(9)); });
    });
    RegisterBoth(QStringLiteral("wizard-pages"), [](const QSize& ASize) {
        return Page<TCatalogNumberOfPagesView>(ASize,
                                               [](auto& APage) { APage.SetProduct(Find<TProduct>(13)); });
    });
    RegisterBoth(QStringLiteral("wizard-automanual"), [](const QSize& ASize) {
        return Page<TAssistantAutoManualFrm>(ASize, [](auto& APage) { APage.SetProduct(Find<TProduct>(1)); });
    });
    RegisterBoth(QStringLiteral("wizard-style"), [](const QSize& ASize) {
        return Page<TAssistantSelectStyleFrm>(ASize,
                                              [](auto& APage) { APage.SetProduct(Find<TProduct>(1)); });
    });
    RegisterBoth(QStringLiteral("wizard-photos"), [](const QSize& ASize) {
        return Page<TAssistantOpenMediaFrm>(ASize, [](TAssistantOpenMediaFrm& APage) {
            // Twelve photos of a made-up folder, in plain colours; the picker never opens.
            static QTemporaryDir folder;
            QStringList files;
            for (int i = 0; i < 12; ++i) {
                const QString file =
                    folder.filePath(QStringLiteral("foto%1.png").arg(i, 2, 10, QLatin1Char('0')));
                // The folder is static, so a second size of this fixture finds the twelve pictures
                // already written; only the list of names, foto00.png to foto11.png, is built
                // again.
                if (!QFile::exists(file)) {
                    // Photos 3, 7 and 11 are upright and the other nine lie flat. The hues below
                    // go in steps of 30, from 0 to 330, so no two photos have the same colour.
                    QImage image(i % 4 == 3 ? QSize(60, 90) : QSize(90, 60), QImage::Format_RGB32);
                    image.fill(QColor::fromHsv(i * 30, 160, 220));
                    image.save(file);
                }
                files << file;
            }
            // Returns an empty list at once, where a real picker would wait for somebody to
            // choose. It is set before the other calls, so none of them can reach the real one.
            APage.RunPicker = [](TOpenMediaRules&, Frames::TFrameList&) { return QStringList(); };
            APage.SetProduct(Find<TProduct>(1));
            APage.SetAssistant(nullptr);
            // The rules and the order type are set before AppendImages starts the reading, so the
            // photos are taken in under them.
            APage.Rules().Ratio = 3.5;
            APage.Rules().RatioMin = 1;
            APage.Rules().RatioMax = 10;
            APage.Rules().RatioPer = 0.2;
            APage.ChangeOrderType(1);
            APage.AppendImages(files);
            // The photos are read off the window's thread and added from its loop: the picture shows them all.
            QElapsedTimer waited;
            // Settle watches only price requests and would not wait for photos, so the waiting is
            // done here, for at most a minute. processEvents returns at once when nothing is
            // pending; the short sleep keeps the loop from taking a whole processor meanwhile.
            waited.start();
            while (APage.Reading() && waited.elapsed() < 60000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                QThread::msleep(2);
            }
        });
    });
    RegisterBoth(QStringLiteral("wizard-filling"), [](const QSize& ASize) {
        // The page as a run shows it: the photos imported, the seventh of 36 placed.
        auto page = Page<TAssistantFillQuorvelFrm>(ASize, [](TAssistantFillQuorvelFrm&) {});
        auto& fill = static_cast<TAssistantFillQuorvelFrm&>(*page);
        fill.ImportFrames(100);
        fill.Image(QStringLiteral("/home/usuario/Imágenes/Vacaciones/foto07.jpg"), 7, 36);
        // Settle ran inside Page, before these two calls, so their changes need a round of events
        // of their own.
        QApplication::processEvents();
        return page;
    });
    RegisterBoth(QStringLiteral("wizard-coverdesign"), [](const QSize& ASize) {
        return Page<TAssistantSelectCoverBackgroundFrm>(ASize, [](TAssistantSelectCoverBackgroundFrm& APage) {
            // An empty list, static because the page is handed its address.
            static TStringList frames;
            APage.SetStyle(Find<TProductStyle>(1));
            APage.SetCover(Find<TProductCover>(1));
            APage.SetCoverFrames(&frames);
            APage.SetCoverTitle(QStringLiteral("Viaje a Lisboa"));
        });
    });
    RegisterBoth(QStringLiteral("wizard-sheet"), [](const QSize& ASize) {
        return Page<TAssistantCustomizeSheetFrm>(ASize, [](TAssistantCustomizeSheetFrm& APage) {
            APage.SetProduct(Find<TProduct>(1));
            APage.SetAssistant(StyleMotor(2, APage));
        });
    });
    RegisterBoth(QStringLiteral("wizard-numberofpages"), [](const QSize& ASize) {
        return Page<TAssistantCustomizeNumberOfPagesFrm>(ASize,
                                                         [](TAssistantCustomizeNumberOfPagesFrm& APage) {
                                                             APage.SetProduct(Find<TProduct>(1));
                                                             APage.SetNumberOfFrames(71);
                                                             TCustomAssistant* motor = StyleMotor(2, APage);
                                                             // Set before the page receives the motor, so that
                                                             // the page finds zero pages when it first looks.
                                                             motor->SetNumberOfPages(0);
                                                             APage.SetAssistant(motor);
                                                         });
    });
    RegisterBoth(QStringLiteral("wizard-enhancement"), [](const QSize& ASize) {
        return Page<TAssistantRequestImageEnhancementFrm>(
            ASize, [](TAssistantRequestImageEnhancementFrm& APage) { APage.SetRequestImageEnhancement(0); });
    });
    RegisterBoth(QStringLiteral("wizard-imagefill"), [](const QSize& ASize) {
        return Page<TAssistantCustomizeImageFillFlagView>(
            ASize, [](TAssistantCustomizeImageFillFlagView& APage) { APage.SetImageFillFlag(1); });
    });
    // CoverDialog already has the signature of a factory. Its name lacks the "wizard-" prefix, so
    // RegisterBoth gives its screen fixture an invalid size.
    RegisterBoth(QStringLiteral("cover-dialog"), CoverDialog);
    // The wizard's own window on its first page, with its minimise and close buttons, as the first start
    // shows it.
    RegisterFixture(QStringLiteral("wizard-host-screen"), [] {
        // Registered by itself, under one name only, since the window chooses its own size. The
        // name ends in "-screen", which is how shoot --screen picks its fixtures.
        OpenCatalogue();
        auto wizard = std::make_unique<TAssistantDlg>(TAssistantExits{});
        wizard->show();
        Settle(*wizard);
        CloseCatalogueWith(*wizard);
        return std::unique_ptr<QWidget>(std::move(wizard));
    });
    return true;
}();

}  // namespace

}  // namespace brv::shoot
