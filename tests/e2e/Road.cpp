// The program as a customer uses it, for the road tests: the real start-up, windows and checkouts, with every
// modal dialog answered by this script instead of a hand. What the customer sees along the way goes to
// standard output, one line each, for the test that runs this program:
//   STEP <what>             a stage of the road reached
//   DIALOG <class> <text>   a dialog the program showed (and how it was answered)
//   SHEETS <n>              the sheets of the project in the window
//   SHEET <label>           before an order: the pages of each sheet as the lab names them
//   SHEETSIZE <w> <h> <r> <left> <top> <right> <bottom>
//                           before an order: each sheet's size with its bleed in pixels, its rotation and its
//                           four bleeds
//   DAYCELL <sheet> <day> <l> <t> <r> <b>
//                           before an order: where each day of a calendar's month sheet writes its number, as
//                           the calendar engine lays out the sheet's calendar layer: its cell above the
//                           holiday-name strip at its foot, or its upper half when the strip would take more
//                           (a cell shared by two days gives both), in the pixels of the sheet's picture
//                           before its rotation (the bleed included)
//   BOXES <filled> <all>    the photo boxes of the project in the window that hold a photo, and all of them
//   PHOTOBOX <sheet> <filled> <l> <t> <r> <b>
//                           each of those boxes: its sheet, 1 when it holds a photo, and its rectangle in the
//                           pixels of the sheet's picture before its rotation (the bleed included)
//   PICTURED <n>            the sheets of the project that show a photo (in a box or as their background)
//   WALKED <pages>          the wizard's pages in the order they were shown
//   FILLING <what> <percent>
//                           the wizard's filling page as it changes: "importing" the photos or "placing" them
//   COVERPHOTOS <n>         the photos put on the wizard's cover page, one into each photo box it offers
//   FRAMEPRICE <text>       the price the wizard's product frame showed for the chosen cover
//   OPTIONSPRICE <text>     the price the checkout's options page showed
//   BILL <a> | <b> | <c>    each row of the bill as shown (text, quantity, amount; a detail's text indented
//                           with a tab)
//   WORK <class> <code> <quantity> <price>   each work of the order when the bill shows, and
//   ORDERPRICE <price>      the order's total (prices with four decimals, a point)
//   SENDING <percent>       the send page's progress
//   COMPLETED <text>        the completion page's text
//   EXPORTED                the copy for the shop ended
//   DELIVERY <page> <n>     the place chosen on a delivery page (a shop or pick-up point), by its number
//   CUSTOMERDATA <a> | ...  the customer data page's boxes as they showed, before the customer typed
//   FAILED <why>            the road could not go on (the exit code is then 1)
//
// Usage: e2e_road <road> [drive]   with <road> one or more of these, joined with "+":
//   book     start without a project: the wizard makes a square photo book with a padded cover from
//            generated photos, which is saved as "Mi fotolibro"
//   make:<family>:<node>:<cover>:<style>:<photos>[:pano][:<option>...]
//            start without a project: the wizard walked page by page for the product of catalogue node
//            <node> of the family node <family> (its price asked on the product frame with the product's
//            cover of type <cover>, 1 hard, 2 soft, 3 padded, 0 for none), the style <style> (0: the empty
//            project), <photos> generated photos (panoramic ones with "pano") on the photo step or, without
//            one, dropped on every photo box of the project; a calendar starts in January 2027; saved as
//            "Mi proyecto". Further options:
//              paper<id>                the price asked on the product frame for the paper size <id>, which
//                                       every print gets from the window's print size menu once the project
//                                       shows
//              pick=<list>.<value>/...  on the product frame, before its price is asked: the entry of each
//                                       list (a TProductCalculator option) whose row ID (page count) is
//                                       <value>, in turn
//              qty=<n>                  the product frame's quantity
//              prints=<size>x<copies>/...  then in the window, sheet by sheet: its paper size (row ID, 0
//                                       keeps it) and its copies
//              nodrop                   no photos dropped on the empty project
//              hold                     once the project shows in the window, nothing more: the program
//                                       waits unsaved until it is ended
//   order    the order command on the open project: login, customisation, home delivery, bill, agreement,
//            render, send and completion
//   order:shop, order:pickpoint
//            as order, but the order is collected at the first shop (or pick-up point) of the first province
//   resume   the order command: the pending batch offered is resumed and sent; the new checkout is declined
//   recover  the project the start put in the window (a new project the program showed before it died, offered
//            again and opened) is said and saved as "Mi proyecto"; without one, "STEP no project"
//   export   the export command for a shop: customer data, customisation, bill, agreement, render and the
//            copy to the removable drive [drive] (a folder that shows as a volume once the copy page waits)
// A start that shows the wizard instead of a project opens "Mi proyecto" (or else "Mi fotolibro") from it
// before a command. The
// chain's services and the lab come from the settings of the home the test gives.
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "album/Frames.h"
#include "app/Program.h"
#include "app/StartUp.h"
#include "calendar/CalendarRenderLegacy.h"
#include "catalog/Entities.h"
#include "catalog/EntityRegistry.h"
#include "catalog/Products.Colors.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.PaperSizes.h"
#include "catalog/Products.Styles.h"
#include "catalog/Products.h"
#include "checkout/Order.Customize.View.h"
#include "checkout/Order.Send.View.h"
#include "checkout/Order.Sumary.View.h"
#include "checkout/Order.View.h"
#include "checkout/Order.XML.Save.View.h"
#include "checkout/Order.XML.View.h"
#include "checkout/OrderAt.Common.h"
#include "checkout/OrderAtHome.h"
#include "checkout/OrderAtShop.h"
#include "checkout/Summary.h"
#include "checkout/UserLogin.View.h"
#include "dunmarro/maindefs.h"
#include "layoutmotor/Assistant.Motor.Calendar.Sheets.h"
#include "mainwindow/OpenAlbum.h"
#include "mainwindow/SaveAlbum.h"
#include "mainwindow/SaveAlbumAs.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.Drops.h"
#include "mainwindow/main.Model.h"
#include "mainwindow/main.View.h"
#include "platform/desktop/Desktop.h"
#include "platform/imagepack/IEBitmap.h"
#include "platform/richtext/PrivateFonts.h"
#include "rtl/DateUtils.h"
#include "rtl/Threads.h"
#include "skin/SkinForm.h"
#include "view/Album.View.h"
#include "wizard/Assistant.AutoManual.h"
#include "wizard/Assistant.CustomizeCalendar.h"
#include "wizard/Assistant.CustomizeSheet.h"
#include "wizard/Assistant.Dlg.h"
#include "wizard/Assistant.FillQuorvel.h"
#include "wizard/Assistant.ImageFill.h"
#include "wizard/Assistant.OpenMedia.h"
#include "wizard/Assistant.SelectCover.h"
#include "wizard/Catalog.Cover.View.h"
#include "wizard/Catalog.Product.View.h"
#include "wizard/Catalog.ProductFamily.View.h"
#include "wizard/frames/Assistant.Frames.Product.h"
#include "zuvo/Order.h"
#include "zuvo/Works.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <pugixml.hpp>
#include <set>

using namespace brv;

namespace {

void Say(const QString& AText) {
    std::printf("%s\n", AText.toUtf8().constData());
    std::fflush(stdout);
}

// The road cannot go on: said, and the program ends with 1 after its tear-down.
struct TRoadFailure {
    QString Why;
};

[[noreturn]] void Fail(const QString& AWhy) {
    throw TRoadFailure{AWhy};
}

// The longest a step of the road may take (the wizard's layout of a 120-page book, the project's opening):
// a guard against a road that hangs, not a measure. On a machine that builds beside the tests the layout
// alone has taken more than five minutes; the test programs give a road ten minutes in all.
constexpr int kLongestStepSeconds = 480;

// Runs the program's queue and its workers' synchronised calls until ADone holds; fails after ASeconds.
void RunUntil(const std::function<bool()>& ADone, int ASeconds, const QString& AWhat) {
    QElapsedTimer watch;
    watch.start();
    while (!ADone()) {
        if (watch.elapsed() > ASeconds * 1000) {
            Fail(QStringLiteral("waited in vain for ") + AWhat);
        }
        TThread::CheckSynchronize(10);
        QApplication::processEvents();
    }
}

// A click of the customer on an enabled button.
void Click(QAbstractButton* AButton, const char* AName) {
    if (AButton == nullptr || !AButton->isVisible() || !AButton->isEnabled()) {
        Fail(QStringLiteral("the button %1 cannot be clicked").arg(QLatin1String(AName)));
    }
    QTest::mouseClick(AButton, Qt::LeftButton);
}

// What a customer types into a field: the old text selected and replaced.
void Type(QLineEdit* AEdit, const QString& AText) {
    AEdit->setFocus();
    AEdit->selectAll();
    for (const QChar c : AText) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(AEdit, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(AEdit, &release);
    }
    if (AEdit->text() != AText) {
        AEdit->setText(AText);  // a field with an input mask takes its own form
    }
}

QPushButton* OkButtonOf(QWidget* AForm) {
    for (QPushButton* button : AForm->findChildren<QPushButton*>(QStringLiteral("OkBtn"))) {
        if (button->isVisible()) {
            return button;
        }
    }
    return nullptr;
}

// The texts a window shows (of a window not shown yet: all its labels).
QString TextsOf(QWidget& AWidget, bool AOnlyVisible = true) {
    QStringList texts;
    for (const QLabel* label : AWidget.findChildren<QLabel*>()) {
        if ((label->isVisible() || !AOnlyVisible) && !label->text().isEmpty()) {
            texts << label->text().simplified();
        }
    }
    return texts.join(QStringLiteral(" | "));
}

// The first month of the calendars the roads make.
const QDate kCalendarStart(2027, 1, 1);

// Photos of a holiday: landscape and portrait pictures of their own colours, as a camera leaves them, or
// panoramas three times as wide as high.
QStringList MakePhotos(const QString& AFolder, int ACount, bool APanoramic = false) {
    QDir().mkpath(AFolder);
    QStringList files;
    for (int i = 0; i < ACount; ++i) {
        const QSize size = APanoramic ? QSize(2700, 900) : i % 4 == 0 ? QSize(1200, 1800) : QSize(1800, 1200);
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 37 % 360, 160, 220));
        QPainter painter(&image);
        painter.setBrush(QColor::fromHsv((i * 37 + 180) % 360, 200, 120));
        painter.drawEllipse(QRect(QPoint(size.width() / 4, size.height() / 4), size / 2));
        painter.end();
        const QString file =
            QDir(AFolder).filePath(QStringLiteral("IMG_%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0')));
        image.save(file, "JPG", 90);
        files << file;
    }
    return files;
}

class TRoad {
public:
    explicit TRoad(QString ADrive) : FDrive(std::move(ADrive)) {}

    // Every modal dialog of the program comes here.
    int OnDialog(QDialog& ADialog) {
        if (auto* checkout = dynamic_cast<TOrderView*>(&ADialog)) {
            if (FDeclineCheckout && checkout->BatchFile().isEmpty()) {
                Say(QStringLiteral("DIALOG TOrderView declined"));
                return mrCancel;
            }
            return DriveCheckout(*checkout);
        }
        if (auto* checkout = dynamic_cast<TOrderXMLView*>(&ADialog)) {
            return DriveCheckout(*checkout);
        }
        if (auto* saveAs = dynamic_cast<TSaveAlbumAsDlg*>(&ADialog)) {
            saveAs->show();
            Type(saveAs->NameEdit(), FProjectName);
            QTest::keyClick(saveAs->NameEdit(), Qt::Key_Return);
            saveAs->hide();
            Say(QStringLiteral("DIALOG TSaveAlbumAsDlg ") + FProjectName);
            return saveAs->result();
        }
        const QString kind = QString::fromLatin1(ADialog.metaObject()->className());
        const QString texts = TextsOf(ADialog, false);
        if (ADialog.objectName() == QLatin1String("ShownProjectDlg")) {
            // The new project the window showed before the program died is opened again.
            Say(QStringLiteral("DIALOG ShownProjectDlg Yes: ") + texts);
            return mrYes;
        }
        if (dynamic_cast<TQueryResumeSendDlg*>(&ADialog) != nullptr) {
            Say(QStringLiteral("DIALOG %1 Yes: %2").arg(kind, texts));
            return mrYes;
        }
        if (dynamic_cast<TSummaryDlg*>(&ADialog) != nullptr) {
            Say(QStringLiteral("DIALOG %1 OK: %2").arg(kind, texts));
            return mrOk;
        }
        if (dynamic_cast<TSaveAlbumDlg*>(&ADialog) != nullptr) {
            // A progress dialog runs its work while it shows and closes itself.
            ADialog.show();
            RunUntil([&] { return !ADialog.isVisible(); }, 120, kind);
            Say(QStringLiteral("DIALOG %1 closed itself").arg(kind));
            return ADialog.result();
        }
        // Offers (a gift box, an option) are declined; anything else is answered No and shows in the output.
        Say(QStringLiteral("DIALOG %1 No: %2").arg(kind, texts));
        return mrNo;
    }

    // The checkout of the project is declined (a resumed send still runs).
    bool FDeclineCheckout = false;
    // The way of delivery the customer takes: "shop", "pickpoint", else at home.
    QString FDelivery;
    // Why a checkout failed, empty while none did.
    QString Failure;
    // The name the project is saved under.
    QString FProjectName = QStringLiteral("Mi fotolibro");

    void Book() {
        Say(QStringLiteral("STEP wizard"));
        RunUntil([] { return AssistantDlg != nullptr && AssistantDlg->isVisible(); }, 30,
                 QStringLiteral("the wizard"));
        TAssistantDlg& wizard = *AssistantDlg;
        wizard.SetState(wizard.CurrentForm(), TAssistantState::CatalogProduct);
        wizard.SetProduct(CatalogueManager->Find<TProduct>(1));
        wizard.GoNext(wizard.CurrentForm());
        // The padded cover: the catalogue's colours are its fabrics.
        wizard.SetCover(CatalogueManager->Find<TProductCover>(3));
        wizard.GoNext(wizard.CurrentForm());
        if (wizard.State() != TAssistantDlg::TState::SelectStyle) {
            Fail(QStringLiteral("the wizard did not offer the styles"));
        }
        wizard.SetStyle(CatalogueManager->Find<TProductStyle>(1));
        wizard.GoNext(wizard.CurrentForm());
        if (wizard.State() == TAssistantDlg::TState::stAlbumSelectCoverBackground) {
            // The style's first cover design, with a title.
            TAssistantSelectCoverBackgroundFrm& cover = *wizard.CoverBackgroundPage();
            cover.Tittle()->setText(QStringLiteral("Mi fotolibro"));
            cover.NextButton()->click();
        }
        if (wizard.State() != TAssistantDlg::TState::stAlbumOpenMedia) {
            Fail(QStringLiteral("the wizard did not ask for the photos"));
        }
        TAssistantOpenMediaFrm& photos = *wizard.OpenMediaPage();
        const QStringList files =
            MakePhotos(QDir(DocumentsFolder).filePath(QStringLiteral("Vacaciones")), 24);
        photos.RunPicker = [files](TOpenMediaRules&, Frames::TFrameList&) { return files; };
        photos.OpenImages();
        RunUntil([&] { return !photos.Reading(); }, 60, QStringLiteral("the photos on the photo page"));
        photos.NextButtonClick();
        if (wizard.State() == TAssistantDlg::TState::stAlbumCustomizeSheet) {
            // The style's border and background as proposed.
            wizard.SheetPage()->NextButton()->click();
        }
        Say(QStringLiteral("STEP fill"));
        WaitForProject();
        // The cover's fabric, chosen in the window's options browser.
        mainView->Stocker2ItemSelected(CatalogueManager->Find<TProductColor>(3), nullptr);
        Say(QStringLiteral("STEP colour %1").arg(mainView->Model().Album()->ColorID()));
        SaveAs();
    }

    // What a "make" road builds (see the usage above).
    struct TMake {
        int Family = 0;
        int Node = 0;
        int Cover = 0;
        int Style = 0;
        int Photos = 0;
        bool Panoramic = false;
        int PaperSize = 0;  // asked for on the product frame and given to every print (0: none)
        QStringList Picks;
        int Quantity = 0;
        QStringList Prints;
        bool NoDrop = false;
        bool Hold = false;
    };

    void Make(const TMake& AMake) {
        Say(QStringLiteral("STEP wizard"));
        RunUntil([] { return AssistantDlg != nullptr && AssistantDlg->isVisible(); }, 30,
                 QStringLiteral("the wizard"));
        TAssistantDlg& wizard = *AssistantDlg;
        const QStringList files = MakePhotos(QDir(DocumentsFolder).filePath(QStringLiteral("Vacaciones")),
                                             AMake.Photos, AMake.Panoramic);
        FProjectName = QStringLiteral("Mi proyecto");
        QStringList walked;
        bool photoPage = false;
        for (int step = 0; step < 40 && AssistantDlg != nullptr && AssistantDlg->isVisible(); ++step) {
            QWidget* page = wizard.CurrentForm();
            if (page == nullptr) {
                Fail(QStringLiteral("the wizard shows no page after ") + walked.join(QStringLiteral(" > ")));
            }
            walked << page->objectName();
            const auto state = wizard.State();
            if (auto* family = qobject_cast<TCatalogProductFamilyView*>(page)) {
                family->FamilyClick(AMake.Family);
            } else if (auto* products = qobject_cast<TCatalogProductView*>(page)) {
                ShowProduct(*products, AMake);
                Next(*products);
            } else if (qobject_cast<TCatalogCoverView*>(page) != nullptr) {
                // The cover of the road, as its row's click and "Siguiente" give it.
                wizard.SetCover(CoverOfType(wizard.Product(), AMake.Cover));
                wizard.GoNext(page);
            } else if (auto* mode = qobject_cast<TAssistantAutoManualFrm*>(page)) {
                Click(AMake.Style != 0 ? mode->AutoButton() : mode->ManualButton(),
                      AMake.Style != 0 ? "AutoButton" : "ManualButton");
            } else if (qobject_cast<TAssistantSelectStyleFrm*>(page) != nullptr) {
                if (AMake.Style <= 0) {
                    Fail(QStringLiteral("the wizard offers styles to a product without"));
                }
                wizard.SetStyle(CatalogueManager->Find<TProductStyle>(AMake.Style));
                wizard.GoNext(page);
            } else if (auto* cover = qobject_cast<TAssistantSelectCoverBackgroundFrm*>(page)) {
                // As a customer does: one of his photos into each photo box the cover's design offers.
                int next = 0;
                for (int i = 0; i < cover->Layers()->Count() && !files.isEmpty(); ++i) {
                    auto* box = dynamic_cast<TFrameBox*>(cover->Layers()->Get(i));
                    if (box == nullptr ||
                        !box->Name().startsWith(QLatin1String("%COVERFRAME"), Qt::CaseInsensitive)) {
                        continue;
                    }
                    const QString photo = files.value(next++ % files.size());
                    cover->SelectLayer(box);
                    cover->ChooseImageFile = [photo] { return photo; };
                    Click(cover->LoadFrameBtn(), "LoadFrameBtn");
                }
                Say(QStringLiteral("COVERPHOTOS %1").arg(next));
                cover->Tittle()->setText(QStringLiteral("Vacaciones"));
                Next(*cover);
            } else if (auto* media = qobject_cast<TAssistantOpenMediaFrm*>(page)) {
                photoPage = true;
                media->RunPicker = [files](TOpenMediaRules&, Frames::TFrameList&) { return files; };
                media->OpenImages();
                RunUntil([&] { return media->Frames().Count() == files.size(); }, 60,
                         QStringLiteral("the photos on the photo page"));
                Say(QStringLiteral("STEP photos ") + TextsOf(*media));
                Next(*media);
            } else if (auto* calendar = qobject_cast<TAssistantCustomizeCalendarFrm*>(page)) {
                calendar->Year()->setCurrentText(QString::number(kCalendarStart.year()));
                calendar->Month()->setCurrentIndex(kCalendarStart.month() - 1);
                Next(*calendar);
            } else if (auto* fill = qobject_cast<TAssistantCustomizeImageFillFlagView*>(page)) {
                fill->ImageFillFlag0()->click();
                Next(*fill);
            } else if (auto* filling = qobject_cast<TAssistantFillQuorvelFrm*>(page)) {
                const QPointer<TAssistantFillQuorvelFrm> watched(filling);
                Say(QStringLiteral("STEP fill"));
                QString said;
                RunUntil(
                    [&] {
                        if (watched) {
                            const QString progress =
                                QStringLiteral("FILLING %1 %2")
                                    // 6711: the title while the photos are imported.
                                    .arg(watched->TitleStringResource() == 6711 ? QStringLiteral("importing")
                                                                                : QStringLiteral("placing"))
                                    .arg(watched->Progress()->value());
                            if (watched->TitleStringResource() != 0 && progress != said) {
                                Say(progress);
                                said = progress;
                            }
                        }
                        return AssistantDlg == nullptr || !AssistantDlg->isVisible() ||
                               (watched && watched->PreviousButton()->isVisible());
                    },
                    kLongestStepSeconds, QStringLiteral("the filling"));
                if (AssistantDlg != nullptr && AssistantDlg->isVisible()) {
                    Fail(QStringLiteral("the filling failed: ") + TextsOf(*filling));
                }
                break;
            } else if (auto* other = qobject_cast<TCatalogStepPage*>(page)) {
                Next(*other);
            } else {
                Fail(QStringLiteral("an unknown page ") + page->objectName());
            }
            QApplication::processEvents();
            if (AssistantDlg != nullptr && AssistantDlg->isVisible() && wizard.State() == state &&
                wizard.CurrentForm() == page) {
                Fail(QStringLiteral("the wizard stays on %1 after %2: %3")
                         .arg(page->objectName(), walked.join(QStringLiteral(" > ")), TextsOf(*page)));
            }
        }
        Say(QStringLiteral("WALKED ") + walked.join(QStringLiteral(" > ")));
        WaitForProject();
        if (AMake.Hold) {
            // The project shows in the window and is not saved: the program waits for its end.
            Say(QStringLiteral("STEP held"));
            RunUntil([] { return false; }, 300, QStringLiteral("the end of a held program"));
        }
        if (!photoPage && !AMake.NoDrop) {
            // No photo step: the customer fills the empty project by hand.
            DropPhotos(files);
        }
        if (AMake.PaperSize != 0) {
            GivePaperSize(AMake.PaperSize);
        }
        if (!AMake.Prints.isEmpty()) {
            SetPrints(AMake.Prints);
        }
        SayBoxes();
        SaveAs();
    }

    // The start: a project in the window (a new one offered again) is said and saved.
    void Recover() {
        if (mainView == nullptr || mainView->Model().Project() == nullptr) {
            Say(QStringLiteral("STEP no project"));
            return;
        }
        Say(QStringLiteral("SHEETS %1").arg(mainView->Model().Sheets()->Count()));
        SayBoxes();
        FProjectName = QStringLiteral("Mi proyecto");
        SaveAs();
    }

    void Command(const char* AAction) {
        if (AssistantDlg != nullptr && AssistantDlg->isVisible()) {
            // The start without a project: the customer opens his book from the wizard.
            AssistantDlg->DoOpenAlbum();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (OpenAlbumDlg == nullptr || !OpenAlbumDlg->isVisible()) {
                Fail(QStringLiteral("the wizard did not open the project list"));
            }
            const QString name =
                QFileInfo::exists(QDir(ProjectsFolder).filePath(QStringLiteral("Mi proyecto.Qrv")))
                    ? QStringLiteral("Mi proyecto.Qrv")
                    : QStringLiteral("Mi fotolibro.Qrv");
            OpenAlbumDlg->SelectFile(name);
            Click(OpenAlbumDlg->OkBtn(), "OkBtn");
            QApplication::processEvents();
            Say(QStringLiteral("STEP opened"));
        }
        if (mainView == nullptr || mainView->Model().Project() == nullptr) {
            Fail(QStringLiteral("no project in the window"));
        }
        TMainModel& model = mainView->Model();
        Say(QStringLiteral("SHEETS %1").arg(model.Sheets()->Count()));
        for (TSheet* sheet : *model.Sheets()) {
            std::vector<int> pages;
            for (TPage* page : *sheet->Pages()) {
                pages.push_back(page->Number());
            }
            Say(QStringLiteral("SHEET ") + model.Product()->GetPageNumbersStr(pages, true));
            Say(QStringLiteral("SHEETSIZE %1 %2 %3 %4 %5 %6 %7")
                    .arg(sheet->Width() + sheet->BleedLeft() + sheet->BleedRight())
                    .arg(sheet->Height() + sheet->BleedTop() + sheet->BleedBottom())
                    .arg(sheet->Rotation())
                    .arg(sheet->BleedLeft())
                    .arg(sheet->BleedTop())
                    .arg(sheet->BleedRight())
                    .arg(sheet->BleedBottom()));
        }
        SayDayCells(model);
        SayBoxes();
        QAction* action = mainView->FindAction(QLatin1String(AAction));
        if (action == nullptr || !action->isEnabled()) {
            Fail(QStringLiteral("the command %1 is not available").arg(QLatin1String(AAction)));
        }
        Say(QStringLiteral("STEP ") + QLatin1String(AAction));
        action->trigger();
        QApplication::processEvents();
        if (!Failure.isEmpty()) {
            Fail(Failure);
        }
    }

private:
    // The wizard closed and its project in the window; its sheets said.
    static void WaitForProject() {
        RunUntil(
            [] {
                return AssistantDlg == nullptr && mainView != nullptr &&
                       mainView->Model().Project() != nullptr;
            },
            kLongestStepSeconds, QStringLiteral("the project in the window"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Say(QStringLiteral("SHEETS %1").arg(mainView->Model().Sheets()->Count()));
    }

    // "Guardar como" under the road's name.
    void SaveAs() {
        mainView->FindAction(QStringLiteral("ActionSaveAlbumAs"))->trigger();
        if (!QFileInfo(mainView->Model().FileName()).fileName().startsWith(FProjectName)) {
            Fail(QStringLiteral("the project was not saved: ") + mainView->Model().FileName());
        }
        Say(QStringLiteral("STEP saved"));
    }

    // The bill's rows as shown, and the order's works and total behind them.
    static void SayBill(TOrderSumaryView& ABill) {
        QTableWidget& grid = *ABill.Grid();
        for (int r = 0; r < grid.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid.columnCount(); ++c) {
                // A detail of the line above is indented with a tab, which stays.
                const QTableWidgetItem* item = grid.item(r, c);
                const QString text = item != nullptr ? item->text() : QString();
                cells << (text.startsWith(QLatin1Char('\t')) ? QStringLiteral("\t") : QString()) +
                             text.simplified();
            }
            Say(QStringLiteral("BILL ") + cells.join(QStringLiteral(" | ")));
        }
        if (TOrder* order = ABill.Order()) {
            for (int i = 0; i < order->Works().Count(); ++i) {
                const TWork* work = order->Works()[i];
                Say(QStringLiteral("WORK %1 %2 %3 %4")
                        .arg(work->ClassName(), work->LocalProductCode())
                        .arg(work->Quantity())
                        .arg(work->Price().ToDouble(), 0, 'f', 4));
            }
            Say(QStringLiteral("ORDERPRICE %1").arg(order->Price().ToDouble(), 0, 'f', 4));
        }
    }

    // "Siguiente" of a wizard page as the customer clicks it.
    static void Next(TCatalogStepPage& APage) {
        QPushButton* next = APage.NextButton();
        if (next == nullptr || !next->isVisible()) {
            APage.NextButtonClick();
        } else if (!next->isEnabled()) {
            Fail(QStringLiteral("%1 offers no \"Siguiente\": %2").arg(APage.objectName(), TextsOf(APage)));
        } else {
            QTest::mouseClick(next, Qt::LeftButton);
        }
    }

    // The product's own cover of a type (each book has covers of its own size); none without the product.
    static TProductCover* CoverOfType(TProduct* AProduct, int AType) {
        return AProduct != nullptr ? AProduct->Covers().FindByCoverType(AType) : nullptr;
    }

    // The member of ARoot's tree for which AWanted holds, and the node it is a member of; none when no member
    // is.
    static std::pair<TNode*, TNode*> FindBelow(TNode* ARoot, const std::function<bool(TNode*)>& AWanted) {
        for (TCustomEntity* member : ARoot->GetEnumerator()) {
            auto* node = dynamic_cast<TNode*>(member);
            if (node == nullptr) {
                continue;
            }
            if (AWanted(node)) {
                return {node, ARoot};
            }
            if (const auto found = FindBelow(node, AWanted); found.first != nullptr) {
                return found;
            }
        }
        return {nullptr, nullptr};
    }

    // The product page: the road's product shown in the product frame (the family's row of the product when
    // the road's node is a tile of a menu of buttons, which has no frame), the road's cover chosen in the
    // frame's calculator and its price asked for; then the road's node chosen as its row or tile.
    static void ShowProduct(TCatalogProductView& APage, const TMake& AMake) {
        TNode* family = CatalogueManager->Find<TNode>(AMake.Family);
        const auto [node, parent] =
            FindBelow(family, [&](TNode* ANode) { return ANode->ID() == AMake.Node; });
        if (node == nullptr) {
            Fail(QStringLiteral("no catalogue node %1 in the family %2").arg(AMake.Node).arg(AMake.Family));
        }
        const bool tile = TCatalogProductModel::IsButtonMenu(parent);
        const int product = node->ReadAttributeInteger(QStringLiteral("Product"), 0);
        TNode* priced =
            tile ? FindBelow(family,
                             [&](TNode* ANode) {
                                 return ANode->Name() == QLatin1String("Item") &&
                                        ANode->ReadAttributeInteger(QStringLiteral("Product"), 0) == product;
                             })
                       .first
                 : node;
        if (priced == nullptr) {
            Fail(QStringLiteral("no row of the product %1 in the family %2").arg(product).arg(AMake.Family));
        }
        APage.SetNode(priced);
        QApplication::processEvents();
        auto* frame = dynamic_cast<TAssistantProductFrame*>(APage.Frame());
        if (frame == nullptr) {
            Fail(QStringLiteral("the product page shows no product frame for node %1").arg(AMake.Node));
        }
        const auto answered = [frame] {
            return !frame->PriceRequests().Running() && frame->GetPriceBtn()->isEnabled();
        };
        RunUntil(answered, 60, QStringLiteral("the product frame's first price"));
        // The road's cover and paper size chosen in the frame's lists.
        const std::pair<TProductCalculator::TOption, TCustomEntity*> choices[] = {
            {TProductCalculator::coCover,
             AMake.Cover != 0 ? CoverOfType(CatalogueManager->Find<TProduct>(product), AMake.Cover) : nullptr},
            {TProductCalculator::coPaperSize,
             AMake.PaperSize != 0 ? CatalogueManager->Find<TProductPaperSize>(AMake.PaperSize) : nullptr}};
        for (const auto& [option, entity] : choices) {
            if (entity == nullptr) {
                continue;
            }
            const int index = frame->Calculator().Combo(option).IndexOf(entity);
            if (index < 0) {
                Fail(QStringLiteral("the product frame does not offer the catalogue entity %1")
                         .arg(entity->ID()));
            }
            frame->ComboBox(option)->setCurrentIndex(index);
            frame->ComboBoxChange(option);
        }
        for (const QString& pick : AMake.Picks) {
            Pick(*frame, pick);
        }
        if (AMake.Quantity > 0) {
            Type(frame->QuantityRequested(), QString::number(AMake.Quantity));
        }
        const uint64_t asked = frame->PriceRequests().Count();
        Click(frame->GetPriceBtn(), "GetPriceBtn");
        QApplication::processEvents();
        if (frame->PriceRequests().Count() != asked) {
            RunUntil(answered, 60, QStringLiteral("the product frame's price"));
        }
        Say(QStringLiteral("FRAMEPRICE ") + frame->PriceString()->text());
        if (tile) {
            // The menu's tiles, and the tile's click.
            APage.SetNode(parent);
            APage.SetNode(node);
            QApplication::processEvents();
        }
    }

    // "<list>.<value>": the entry of a list of the product frame's calculator, by the row ID of its entity
    // or, for the page count, by its number, chosen as the customer chooses it.
    static void Pick(TAssistantProductFrame& AFrame, const QString& APick) {
        const auto option = static_cast<TProductCalculator::TOption>(APick.section(QLatin1Char('.'), 0, 0).toInt());
        const int value = APick.section(QLatin1Char('.'), 1).toInt();
        const TProductCalculator::TCombo& combo = AFrame.Calculator().Combo(option);
        int index = -1;
        for (int i = 0; i < int(combo.Entries.size()) && index < 0; ++i) {
            const TProductCalculator::TEntry& entry = combo.Entries[size_t(i)];
            if (entry.Object != nullptr ? entry.Object->ID() == value : entry.Text.toInt() == value) {
                index = i;
            }
        }
        QComboBox* list = AFrame.ComboBox(option);
        if (index < 0 || !list->isVisible()) {
            Fail(QStringLiteral("the product frame offers no %1 in its list %2").arg(value).arg(int(option)));
        }
        list->setCurrentIndex(index);
        AFrame.ComboBoxChange(option);
    }

    // "<size>x<copies>" for each sheet of a prints project, in turn: its paper size from the window's list of
    // sizes (0 keeps it) and its copies in the window's copies box.
    static void SetPrints(const QStringList& APrints) {
        TMainModel& model = mainView->Model();
        if (model.Sheets()->Count() != APrints.size()) {
            Fail(QStringLiteral("%1 prints for %2 sheets").arg(APrints.size()).arg(model.Sheets()->Count()));
        }
        mainView->FindAction(QStringLiteral("ActionFirstPage"))->trigger();
        for (int i = 0; i < APrints.size(); ++i) {
            if (i > 0) {
                mainView->FindAction(QStringLiteral("ActionNextPage"))->trigger();
            }
            QApplication::processEvents();
            const int size = APrints[i].section(QLatin1Char('x'), 0, 0).toInt();
            if (size != 0) {
                QMenu* sizes = mainView->FindMenu(QStringLiteral("PrintSizePopUp"));
                QMetaObject::invokeMethod(sizes, "aboutToShow");
                QAction* chosen = nullptr;
                for (QAction* item : sizes->actions()) {
                    chosen = item->data().toInt() == size ? item : chosen;
                }
                if (chosen == nullptr) {
                    Fail(QStringLiteral("the window offers no print size %1").arg(size));
                }
                chosen->trigger();
                QApplication::processEvents();
            }
            auto* copies = mainView->findChild<QSpinBox*>(QStringLiteral("PrintsQuantityRequested"));
            copies->setValue(APrints[i].section(QLatin1Char('x'), 1).toInt());
            QApplication::processEvents();
        }
        QStringList sheets;
        for (TSheet* sheet : *model.Sheets()) {
            sheets << QStringLiteral("%1x%2").arg(sheet->PrintLenght()).arg(sheet->QuantityRequested());
        }
        Say(QStringLiteral("STEP prints ") + sheets.join(QLatin1Char(' ')));
    }

    // The photo boxes of the sheet on show that a photo may be dropped on.
    static std::vector<TFrameBox*> PhotoBoxes(TLayerList& ALayers) {
        std::vector<TFrameBox*> boxes;
        for (int i = 0; i < ALayers.Count(); ++i) {
            auto* box = dynamic_cast<TFrameBox*>(ALayers.Get(i));
            if (box != nullptr && !box->Background() && !box->Locked()) {
                boxes.push_back(box);
            }
        }
        return boxes;
    }

    // Every empty photo box of the project gets a photo, dropped from the photo side bar onto its middle,
    // sheet by sheet; the photos are taken in turn.
    static void DropPhotos(const QStringList& AFiles) {
        mainView->resize(1280, 900);
        QApplication::processEvents();
        auto* viewer = qobject_cast<TAlbumViewer*>(mainView->Canvas()->Widget());
        if (viewer == nullptr) {
            Fail(QStringLiteral("the window has no sheet view"));
        }
        TMainModel& model = mainView->Model();
        mainView->FindAction(QStringLiteral("ActionFirstPage"))->trigger();
        int next = 0;
        for (int s = 0; s < model.Sheets()->Count(); ++s) {
            if (s > 0) {
                mainView->FindAction(QStringLiteral("ActionNextPage"))->trigger();
            }
            QApplication::processEvents();
            viewer->Relayout();
            const std::vector<TFrameBox*> boxes = PhotoBoxes(*model.Layers());
            for (TFrameBox* box : boxes) {
                if (!box->Empty()) {
                    continue;
                }
                const TPoint centre = viewer->Bmp2Scr(box->GetCenter());
                mainView->Drops().PhotoDrop(centre.X, centre.Y, AFiles[next % AFiles.size()], 0, false);
                QApplication::processEvents();
                ++next;
            }
            if (boxes.empty()) {
                // A sheet without photo boxes: the photo dropped on its middle, onto the picture that covers
                // the sheet (a gift's) or, with Ctrl held, as a new photo box.
                TSheet* sheet = model.Sheet();
                const TPoint centre = viewer->Bmp2Scr(TPoint(sheet->Width() / 2, sheet->Height() / 2));
                TLayer* under = mainView->Canvas()->LayerAt(centre.X, centre.Y);
                mainView->Drops().PhotoDrop(centre.X, centre.Y, AFiles[next % AFiles.size()], 0,
                                            dynamic_cast<TFrameBox*>(under) == nullptr);
                QApplication::processEvents();
                ++next;
            }
        }
        Say(QStringLiteral("STEP dropped %1").arg(next));
    }

    // How many photo boxes of the project hold a photo, of how many, and where each is; how many sheets show
    // a photo (in a photo box or as their background).
    static void SayBoxes() {
        int filled = 0;
        int all = 0;
        int pictured = 0;
        int index = 0;
        QStringList boxes;
        for (TSheet* sheet : *mainView->Model().Sheets()) {
            for (TFrameBox* box : PhotoBoxes(*sheet->Layers())) {
                ++all;
                filled += box->Empty() ? 0 : 1;
                boxes << QStringLiteral("PHOTOBOX %1 %2 %3 %4 %5 %6")
                             .arg(index)
                             .arg(box->Empty() ? 0 : 1)
                             .arg(box->Left() + sheet->BleedLeft())
                             .arg(box->Top() + sheet->BleedTop())
                             .arg(box->Right() + sheet->BleedLeft())
                             .arg(box->Bottom() + sheet->BleedTop());
            }
            ++index;
            bool photo = false;
            for (int i = 0; i < sheet->Layers()->Count() && !photo; ++i) {
                auto* box = dynamic_cast<TFrameBox*>(sheet->Layers()->Get(i));
                photo = box != nullptr && !box->Empty();
            }
            pictured += photo ? 1 : 0;
        }
        Say(QStringLiteral("BOXES %1 %2").arg(filled).arg(all));
        for (const QString& box : boxes) {
            Say(box);
        }
        Say(QStringLiteral("PICTURED %1").arg(pictured));
    }

    // The design style the project was made with, when it is one of its product's.
    static TProductStyle* StyleOf(TMainModel& AModel) {
        if (AModel.Product() == nullptr || AModel.Album() == nullptr) {
            return nullptr;
        }
        for (TProductStyle* style : AModel.Product()->Styles()) {
            if (style->ID() == AModel.Album()->StyleID() || style->StyleID() == AModel.Album()->StyleID()) {
                return style;
            }
        }
        return nullptr;
    }

    // For a calendar made by the calendar motor of the older kind: each calendar layer of a month sheet laid
    // out again by the calendar engine, at the layer's size, for the month the sheet is for (the first month
    // on the sheet after the cover, then one a sheet), and where the engine puts each day's number on the
    // lab's picture of the sheet.
    static void SayDayCells(TMainModel& AModel) {
        TProductStyle* style = StyleOf(AModel);
        if (style == nullptr || style->FileResource() == nullptr) {
            return;
        }
        const QString file = style->FileResource()->FileName();
        pugi::xml_document document;
        if (!document.load_file(QFile::encodeName(file).constData())) {
            return;
        }
        const pugi::xml_node root = document.document_element();
        if (QString::fromUtf8(root.child_value("Motor")).trimmed() != QLatin1String("Calendar")) {
            return;
        }
        TCalendarSheetList rules;
        rules.Read(root.child("Sheets"));
        TLegacyCalendarRender render;
        render.SetLOGPIXELSX(AModel.Album()->PixelsPerInch());
        render.SetLOGPIXELSY(AModel.Album()->PixelsPerInch());
        render.LoadFromFile(file);
        for (int i = 1; i < AModel.Sheets()->Count(); ++i) {
            TSheet* sheet = AModel.Sheets()->Get(i);
            TCalendarSheetItem* rule = rules.Locate(i);
            if (sheet == nullptr || rule == nullptr) {
                continue;
            }
            const QDate month = kCalendarStart.addMonths(i - 1);
            for (int k = 0; k < sheet->Layers()->Count(); ++k) {
                TLayer* layer = sheet->Layers()->Get(k);
                TCalendarLayerItem* entry = layer != nullptr ? rule->Layers().Locate(layer->Name()) : nullptr;
                if (entry == nullptr) {
                    continue;
                }
                render.SetID(entry->CalendarID());
                render.SetWidth(layer->Right() - layer->Left());
                render.SetHeight(layer->Bottom() - layer->Top());
                render.SetDate(EncodeDate(month.year(), month.month(), 1));
                const TPoint origin(sheet->BleedLeft() + layer->Left(), sheet->BleedTop() + layer->Top());
                for (const TLegacyDayCell& day : render.DayCells(origin)) {
                    const TRect& r = day.Number;
                    int year = 0, monthOf = 0, dayOf = 0;
                    DecodeDate(day.Date, year, monthOf, dayOf);
                    Say(QStringLiteral("DAYCELL %1 %2 %3 %4 %5 %6")
                            .arg(i)
                            .arg(dayOf)
                            .arg(r.Left)
                            .arg(r.Top)
                            .arg(r.Right)
                            .arg(r.Bottom));
                }
            }
        }
    }

    // Every print of the project given the paper size of that id, sheet by sheet, from the print size menu
    // of the window's sheet bar.
    static void GivePaperSize(int APaperSize) {
        TMainModel& model = mainView->Model();
        mainView->FindAction(QStringLiteral("ActionFirstPage"))->trigger();
        for (int s = 0; s < model.Sheets()->Count(); ++s) {
            if (s > 0) {
                mainView->FindAction(QStringLiteral("ActionNextPage"))->trigger();
            }
            QApplication::processEvents();
            mainView->PrintSizePopUpPopup();
            QAction* chosen = nullptr;
            for (QAction* item : mainView->FindMenu(QStringLiteral("PrintSizePopUp"))->actions()) {
                chosen = item->data().toInt() == APaperSize ? item : chosen;
            }
            if (chosen == nullptr) {
                Fail(QStringLiteral("the print size menu offers no paper size %1").arg(APaperSize));
            }
            chosen->trigger();
            QApplication::processEvents();
        }
        Say(QStringLiteral("STEP paper %1").arg(APaperSize));
    }

    // Walks the checkout page by page as the customer does, until the window closes.
    // A failure inside the checkout ends the checkout (Cancel) and, after it, the road.
    template <class TView>
    int DriveCheckout(TView& AView) {
        try {
            return WalkCheckout(AView);
        } catch (const TRoadFailure& failure) {
            Failure = failure.Why;
            AView.reject();
            return mrCancel;
        }
    }

    template <class TView>
    int WalkCheckout(TView& AView) {
        AView.resize(1024, 768);
        AView.show();
        QWidget* acted = nullptr;
        QElapsedTimer onPage;
        onPage.start();
        int lastPercent = -1;
        std::unique_ptr<TFolderVolumes> volumes;
        while (AView.isVisible()) {
            TThread::CheckSynchronize(10);
            QApplication::processEvents();
            QWidget* form = AView.CurrentForm();
            // A page acts once what it asked for is in.
            if (form == nullptr || !form->isVisible() || RunningRequestTasks() > 0) {
                continue;
            }
            if (auto* send = dynamic_cast<TOrderSendView*>(form)) {
                if (send->ProgressBar()->value() != lastPercent) {
                    lastPercent = send->ProgressBar()->value();
                    Say(QStringLiteral("SENDING %1").arg(lastPercent));
                }
            }
            if (form != acted) {
                acted = form;
                onPage.restart();
                Say(QStringLiteral("STEP page ") + form->objectName());
                Act(AView, form, volumes);
            } else if (onPage.elapsed() > 90000) {
                Fail(QStringLiteral("the checkout stays on %1: %2").arg(form->objectName(), TextsOf(AView)));
            }
        }
        Say(QStringLiteral("STEP checkout closed %1").arg(AView.result()));
        return AView.result();
    }

    template <class TView>
    void Act(TView& AView, QWidget* AForm, std::unique_ptr<TFolderVolumes>& AVolumes) {
        if (auto* login = dynamic_cast<TUserLoginView*>(AForm)) {
            Type(login->UserName(), QStringLiteral("ana@example.com"));
            Type(login->Password(), QStringLiteral("clave-ana"));
            Click(login->OkBtn(), "OkBtn");
        } else if (auto* customize = dynamic_cast<TOrderCustomizeView*>(AForm)) {
            RunUntil([&] { return customize->OkBtn()->isEnabled(); }, 60, QStringLiteral("the prices"));
            // A list without a choice gets its first entry.
            for (QComboBox* list : customize->findChildren<QComboBox*>()) {
                if (list->isVisible() && list->isEnabled() && list->currentIndex() < 0 && list->count() > 0) {
                    list->setCurrentIndex(0);
                    QApplication::processEvents();
                }
                if (list->isVisible()) {
                    Say(QStringLiteral("STEP list %1: %2 (%3 of %4%5)")
                            .arg(list->objectName(), list->currentText())
                            .arg(list->currentIndex())
                            .arg(list->count())
                            .arg(list->isEnabled() ? QString() : QStringLiteral(", disabled")));
                }
            }
            // The price the page shows for the choices (computed once the page is shown).
            QElapsedTimer priced;
            priced.start();
            while (customize->PriceField()->text().isEmpty() && priced.elapsed() < 10000) {
                TThread::CheckSynchronize(10);
                QApplication::processEvents();
            }
            Say(QStringLiteral("OPTIONSPRICE ") + customize->PriceField()->text());
            Click(customize->OkBtn(), "OkBtn");
        } else if (auto* picker = dynamic_cast<TOrderAtPickerView*>(AForm)) {
            const QString kind = dynamic_cast<TOrderAtShopView*>(AForm) != nullptr
                                     ? QStringLiteral("shop")
                                     : QStringLiteral("pickpoint");
            if (FDelivery != kind) {
                // Another way of delivery, from the page's bar.
                const auto choice = FDelivery == QLatin1String("pickpoint") ? TOrderAtNavPanel::ocPickPoint
                                    : FDelivery == QLatin1String("shop")    ? TOrderAtNavPanel::ocShop
                                                                            : TOrderAtNavPanel::ocHome;
                QTest::mouseClick(picker->OrderAtNavPanel()->Panel(choice), Qt::LeftButton);
                return;
            }
            // The first entry of each list that has no choice yet: the first place of the first province.
            picker->StateOrProvinceField()->OnDropDown();
            for (QComboBox* list : {static_cast<QComboBox*>(picker->StateOrProvinceField()),
                                    static_cast<QComboBox*>(picker->CityField()),
                                    static_cast<QComboBox*>(picker->DistritoField())}) {
                if (list != nullptr && list->currentIndex() < 0 && list->count() > 0) {
                    list->setCurrentIndex(0);
                    QApplication::processEvents();
                }
            }
            if (picker->DealerNumber() == 0) {
                Fail(QStringLiteral("no place to collect the order on %1: %2")
                         .arg(AForm->objectName(), TextsOf(*AForm)));
            }
            Say(QStringLiteral("DELIVERY %1 %2").arg(AForm->objectName()).arg(picker->DealerNumber()));
            Click(picker->OkBtn(), "OkBtn");
        } else if (auto* home = dynamic_cast<TOrderAtHomeView*>(AForm)) {
            Type(home->FirstNameField(), QStringLiteral("Ana"));
            Type(home->LastNameField(), QStringLiteral("Núñez García"));
            Type(home->AddressLine1Field(), QStringLiteral("Calle de la Princesa 24"));
            Type(home->PostalCodeField(), QStringLiteral("28008"));
            Type(home->CityField(), QStringLiteral("Madrid"));
            Type(home->StateOrProvinceField(), QStringLiteral("Madrid"));
            Type(home->TelephoneNumberField(), QStringLiteral("600123456"));
            Click(home->OkBtn(), "OkBtn");
        } else if (auto* bill = dynamic_cast<TOrderSumaryView*>(AForm)) {
            Say(QStringLiteral("STEP bill ") + TextsOf(*bill));
            SayBill(*bill);
            if (bill->AgreeCheckBox()->isVisible() && !bill->AgreeCheckBox()->isChecked()) {
                QTest::mouseClick(bill->AgreeCheckBox(), Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
                bill->AgreeCheckBox()->setChecked(true);
            }
            Click(bill->Nav().OkBtn, "OkBtn");
        } else if (auto* agreement = dynamic_cast<TOrderAgreementView*>(AForm)) {
            agreement->Agree()->setChecked(true);
            Click(agreement->Nav().OkBtn, "OkBtn");
        } else if (auto* data = dynamic_cast<TOrderCustomerDataView*>(AForm)) {
            const std::pair<const char*, const char*> fields[] = {
                {"CustomerFirstName", "Ana"},
                {"CustomerLastName", "Núñez García"},
                {"CustomerAddressLine1", "Calle de la Princesa 24"},
                {"CustomerCity", "Madrid"},
                {"CustomerPostalCode", "28008"},
                {"CustomerStateOrProvince", "Madrid"},
                {"CustomerTelephoneNumber", "600123456"},
                {"CustomerEmailAddress", "ana@example.com"}};
            QStringList shown;
            for (const auto& [name, text] : fields) {
                shown << data->Edit(QLatin1String(name))->text();
            }
            Say(QStringLiteral("CUSTOMERDATA ") + shown.join(QStringLiteral(" | ")));
            for (const auto& [name, text] : fields) {
                Type(data->Edit(QLatin1String(name)), QString::fromUtf8(text));
            }
            QComboBox* country = data->CustomerCountry();
            const int spain = country->findText(QStringLiteral("España"));
            if (spain >= 0) {
                country->setCurrentIndex(spain);
            }
            Click(OkButtonOf(data), "OkBtn");
        } else if (auto* copy = dynamic_cast<TOrderXMLSaveView*>(AForm)) {
            // The customer inserts the drive once the page asks for it.
            AVolumes = std::make_unique<TFolderVolumes>(std::vector<TVolume>{});
            RunUntil([&] { return copy->State() == TSaveOrderXMLState::STATE_InsertRemovableMedia; }, 30,
                     QStringLiteral("the request for a drive"));
            AVolumes->SetRemovable({{FDrive, QStringLiteral("PEDIDO"), QStringLiteral("8:17")}});
            RunUntil(
                [&] {
                    return copy->State() == TSaveOrderXMLState::STATE_End ||
                           copy->State() == TSaveOrderXMLState::STATE_Error;
                },
                120, QStringLiteral("the copy"));
            if (copy->State() != TSaveOrderXMLState::STATE_End) {
                Fail(QStringLiteral("the copy failed: ") + TextsOf(*copy));
            }
            Say(QStringLiteral("EXPORTED"));
            QPushButton* ok = copy->Nav().OkBtn;
            RunUntil([ok] { return ok->isVisible() && ok->isEnabled(); }, 10,
                     QStringLiteral("the end of the copy"));
            Click(ok, "OkBtn");
        } else if (auto* done = dynamic_cast<TOrderTerminatedView*>(AForm)) {
            Say(QStringLiteral("COMPLETED ") + done->Label1()->text().simplified());
            Click(done->Nav().OkBtn, "OkBtn");
        }
        // The render and send pages go on by themselves; other pages (the offers of related products) are
        // passed with their OK.
        else if (!dynamic_cast<TOrderSendView*>(AForm) &&
                 AForm->objectName() != QLatin1String("OrderRenderView") &&
                 AForm->objectName() != QLatin1String("OrderXMLRenderView")) {
            if (QPushButton* ok = OkButtonOf(AForm)) {
                Click(ok, "OkBtn");
            }
        }
        (void)AView;
    }

    QString FDrive;
};

}  // namespace

int main(int argc, char** argv) {
    KeepPictureMemoryForReuse();
    const QString programFolder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    UseFontConfiguration(programFolder + QStringLiteral("/../share/brevane/Fonts"));
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Brevane"));
    QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        Say(QStringLiteral("FAILED usage: e2e_road <road> [drive]"));
        return 2;
    }
    const QStringList road = arguments.takeAt(1).split(QLatin1Char('+'));
    TRoad driver(arguments.size() > 1 ? arguments.takeAt(1) : QString());
    TScriptedDialogs dialogs([&driver](QDialog& ADialog) { return driver.OnDialog(ADialog); });
    if (!SetUpProgram(arguments)) {
        Say(QStringLiteral("FAILED set-up"));
        return 1;
    }
    InstallTermHandler();
    int exitCode = 0;
    try {
        TStartUpResult started;
        {
            // The start-up's catalogue refresh has tests of its own: here the machine counts as offline
            // until the window shows.
            TFixedNetState offline(false);
            started = TStartUpFrm::Execute(arguments);
        }
        if (started.Terminate || !started.WindowShown) {
            Fail(QStringLiteral("the start-up showed no window"));
        }
        QApplication::processEvents();
        Say(QStringLiteral("STEP started"));
        for (const QString& step : road) {
            if (step == QLatin1String("book")) {
                driver.Book();
            } else if (step.startsWith(QLatin1String("make:"))) {
                const QStringList parts = step.split(QLatin1Char(':'));
                if (parts.size() < 6) {
                    Fail(QStringLiteral("a make road needs its family, node, cover, style and photos"));
                }
                TRoad::TMake make;
                make.Family = parts[1].toInt();
                make.Node = parts[2].toInt();
                make.Cover = parts[3].toInt();
                make.Style = parts[4].toInt();
                make.Photos = parts[5].toInt();
                for (const QString& option : parts.mid(6)) {
                    const QString value = option.section(QLatin1Char('='), 1);
                    if (option == QLatin1String("pano")) {
                        make.Panoramic = true;
                    } else if (option.startsWith(QLatin1String("paper"))) {
                        make.PaperSize = option.mid(5).toInt();
                    } else if (option.startsWith(QLatin1String("pick="))) {
                        make.Picks = value.split(QLatin1Char('/'));
                    } else if (option.startsWith(QLatin1String("qty="))) {
                        make.Quantity = value.toInt();
                    } else if (option.startsWith(QLatin1String("prints="))) {
                        make.Prints = value.split(QLatin1Char('/'));
                    } else if (option == QLatin1String("nodrop")) {
                        make.NoDrop = true;
                    } else if (option == QLatin1String("hold")) {
                        make.Hold = true;
                    }
                }
                driver.Make(make);
            } else if (step == QLatin1String("order") || step.startsWith(QLatin1String("order:"))) {
                driver.FDelivery = step.section(QLatin1Char(':'), 1);
                driver.Command("OrderAlbumMnu");
            } else if (step == QLatin1String("resume")) {
                driver.FDeclineCheckout = true;
                driver.Command("OrderAlbumMnu");
                driver.FDeclineCheckout = false;
            } else if (step == QLatin1String("recover")) {
                driver.Recover();
            } else if (step == QLatin1String("export")) {
                driver.Command("ExportAlbumMnu");
            } else {
                Fail(QStringLiteral("unknown road ") + step);
            }
        }
        Say(QStringLiteral("STEP done"));
    } catch (const TRoadFailure& failure) {
        Say(QStringLiteral("FAILED ") + failure.Why);
        exitCode = 1;
    } catch (const std::exception& e) {
        Say(QStringLiteral("FAILED ") + QString::fromLocal8Bit(e.what()));
        exitCode = 1;
    }
    {
        // The customer closes the window; a question on unsaved changes is answered No.
        TScriptedDialogs answerNo([](QDialog&) { return int(mrNo); });
        if (mainView != nullptr && mainView->isVisible()) {
            mainView->close();
        }
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (MainViewEntry().DestroyMainView) {
            MainViewEntry().DestroyMainView();
        }
    }
    QApplication::processEvents();
    TearDownProgram();
    return exitCode;
}
