// labels: wizardhost newproject wizardoptions
// The wizard's window on the demo catalogue: its step sequence with the skip rules, the option lists and the
// style's motor, the new empty project, the close actions and the clean-up of a project never handed over.
#include "WizardFixture.h"

#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Products.CanvasFrames.h"
#include "catalog/Products.Colors.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.Styles.h"
#include "layoutmotor/Assistant.Motor.Calendar.h"
#include "layoutmotor/Assistant.Motor.V2.h"
#include "rtl/SysUtils.h"
#include "skin/ProductListBox.h"
#include "skin/SkinForm.h"
#include "wizard/Assistant.AutoManual.h"
#include "wizard/Assistant.CustomizePrint.h"
#include "wizard/Assistant.Dlg.h"
#include "wizard/Assistant.SelectCover.h"
#include "wizard/Catalog.Cover.View.h"
#include "wizard/Catalog.PaperSize.View.h"
#include "wizard/Catalog.Product.View.h"
#include "wizard/Catalog.ProductFamily.View.h"
#include "wizard/frames/Assistant.Frames.Grid.h"
#include "wizard/frames/Assistant.Frames.Product.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QFile>
#include <QPointer>
#include <QRadioButton>
#include <QUuid>

#include <algorithm>

namespace brv {
namespace {

using TState = TAssistantDlg::TState;

class TWizardHostTest : public TWizardTest {
protected:
    TWizardHostTest() {
        Exits.MainViewHasProject = [this] { return MainProject; };
        Exits.HideMainView = [this] { Calls << QStringLiteral("HideMainView"); };
        Exits.ShowMainView = [this] { Calls << QStringLiteral("ShowMainView"); };
        Exits.HandOver = [this](std::unique_ptr<TCustomAlbumStorage> AProject, Frames::TFrameList*) {
            Calls << QStringLiteral("HandOver");
            HandedFile = AProject->FileName();
            HandedPages = AProject->Album()->NumberOfPages();
            Handed = std::move(AProject);
        };
        Exits.OpenProject = [this] { Calls << QStringLiteral("OpenProject"); };
        Exits.Quit = [this] { Calls << QStringLiteral("Quit"); };
    }
    ~TWizardHostTest() override {
        delete Dlg.data();
        Handed.reset();
    }

    // A shown wizard on the product page of AProduct, as the product page leaves it before Next.
    TAssistantDlg& Open() {
        Dlg = new TAssistantDlg(Exits);
        Dlg->resize(1280, 800);
        Dlg->show();
        return *Dlg;
    }
    void ToProduct(int AProduct) {
        Dlg->SetState(Dlg->CurrentForm(), TAssistantState::CatalogProduct);
        Dlg->SetProduct(Find<TProduct>(AProduct));
    }
    void Next() { Dlg->GoNext(Dlg->CurrentForm()); }
    // Product 3 as a product of one page without styles, whose paper sizes are chosen on the catalogue's
    // page (the demo's prints have a style and choose their size after the photos).
    static void PlainProduct3() {
        Sql(QStringLiteral(
            "UPDATE Products SET Flags = 0, PageNumberFirst = 0, NumberOfPagesMax = 1 WHERE ID = 3"));
        Sql(QStringLiteral("DELETE FROM ProductsStyles WHERE Product = 3"));
    }
    void Previous() { Dlg->GoPrevious(Dlg->CurrentForm()); }
    static void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    QStringList TemporaryProjects() const {
        return QDir(QDir(UserDataFolder).filePath(QStringLiteral("tmp")))
            .entryList({QStringLiteral("{*}.Qrv"), QStringLiteral("{*}.bak")}, QDir::Files);
    }

    TAssistantExits Exits;
    QStringList Calls;
    bool MainProject = false;
    QPointer<TAssistantDlg> Dlg;
    std::unique_ptr<TCustomAlbumStorage> Handed;
    QString HandedFile;
    int HandedPages = 0;
};

// ---------------------------------------------------------------------------------------------------------
// The step sequence

TEST_F(TWizardHostTest, StepsSkipSingleChoicesBothWaysAndTakeThem) {
    Open();
    EXPECT_EQ(Dlg->State(), TState::CatalogProductFamily);
    EXPECT_EQ(Dlg->CurrentForm(), Dlg->ProductFamilyPage());
    EXPECT_TRUE(Calls.contains(QStringLiteral("HideMainView")));
    ToProduct(1);
    EXPECT_EQ(Dlg->CurrentForm(), Dlg->ProductPage());

    // Photo book 20x20: one paper size (taken), three covers (a real choice).
    Next();
    EXPECT_EQ(Dlg->State(), TState::CatalogCover);
    ASSERT_NE(Dlg->PaperSize(), nullptr);
    EXPECT_EQ(Dlg->PaperSize()->ID(), 1);

    // The padded cover has one colour that enabled codes use: taken, as is the rest; the product offers
    // automatic mode only, so the style page comes next.
    Dlg->SetCover(Find<TProductCover>(3));
    Next();
    EXPECT_EQ(Dlg->State(), TState::SelectStyle);
    ASSERT_NE(Dlg->ProductColor(), nullptr);
    EXPECT_EQ(Dlg->ProductColor()->ID(), 3);
    EXPECT_TRUE(Dlg->Auto());

    // Back from the style page passes the mode step and the single-choice steps to the cover page.
    Previous();
    EXPECT_EQ(Dlg->State(), TState::CatalogCover);
    EXPECT_NE(dynamic_cast<TCatalogCoverView*>(Dlg->CurrentForm()), nullptr);

    // A page that is not the one shown moves nothing; a move to the current state shows nothing again.
    Dlg->GoNext(Dlg->ProductPage());
    Dlg->SetState(Dlg->ProductPage(), TAssistantState::CatalogProductFamily);
    EXPECT_EQ(Dlg->State(), TState::CatalogCover);
}

TEST_F(TWizardHostTest, ModeChoiceAndStyleGroupOrder) {
    // With the mode offered the mode page shows; automatic leads through the style page to the photos.
    Sql(QStringLiteral("UPDATE Products SET Flags = Flags | 2 WHERE ID = 1"));
    Open();
    ToProduct(1);
    Next();
    Dlg->SetCover(Find<TProductCover>(1));
    Next();
    ASSERT_EQ(Dlg->State(), TState::AutoManual);
    EXPECT_EQ(Dlg->CurrentForm(), Dlg->AutoManualPage());
    Dlg->SetAuto(true);
    Next();
    ASSERT_EQ(Dlg->State(), TState::SelectStyle);
    Dlg->SetStyle(Find<TProductStyle>(1));
    Next();
    // The style lists cover designs for every cover: the cover page, then the photos.
    ASSERT_EQ(Dlg->State(), TState::stAlbumSelectCoverBackground);
    EXPECT_EQ(Dlg->CurrentForm(), static_cast<QWidget*>(Dlg->CoverBackgroundPage()));
    Next();
    EXPECT_EQ(Dlg->State(), TState::stAlbumOpenMedia);
    Previous();
    EXPECT_EQ(Dlg->State(), TState::stAlbumSelectCoverBackground);
    Previous();
    EXPECT_EQ(Dlg->State(), TState::SelectStyle);
    Previous();
    EXPECT_EQ(Dlg->State(), TState::AutoManual);
}

TEST_F(TWizardHostTest, FailedEntryLeavesTheMachineWhereItWas) {
    // A product without styles goes from the catalogue steps straight to the empty project; its template
    // is missing, so the project cannot be made.
    Sql(QStringLiteral("INSERT INTO FileResources (ID, Name) VALUES (99001, 'Templates\\NoExiste.Qrv')"));
    Sql(QStringLiteral("UPDATE Products SET Template = 99001 WHERE ID = 3"));
    PlainProduct3();
    Open();
    ToProduct(3);
    Next();
    ASSERT_EQ(Dlg->State(), TState::CatalogPaperSize);
    QWidget* page = Dlg->CurrentForm();
    EXPECT_ANY_THROW(Next());
    EXPECT_EQ(Dlg->State(), TState::CatalogPaperSize);
    EXPECT_EQ(Dlg->CurrentForm(), page);
    EXPECT_TRUE(Dlg->isEnabled());
    EXPECT_TRUE(TemporaryProjects().isEmpty());
    EXPECT_EQ(Dlg->Project(), nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// The new project and the close

TEST_F(TWizardHostTest, ManualPathHandsOverASavedProjectOfTheProduct) {
    PlainProduct3();
    Open();
    ToProduct(3);
    Next();
    ASSERT_EQ(Dlg->State(), TState::CatalogPaperSize);
    Dlg->SetPaperSize(Find<TProductPaperSize>(4));
    Next();
    FlushDeletes();
    EXPECT_TRUE(Dlg.isNull());
    EXPECT_EQ(Calls.last(), QStringLiteral("HandOver"));
    ASSERT_TRUE(Handed);
    // A braced GUID in the user data folder's "tmp" folder, saved with the product's page rule.
    const QFileInfo file(HandedFile);
    EXPECT_EQ(file.dir().absolutePath(),
              QDir(QDir(UserDataFolder).filePath(QStringLiteral("tmp"))).absolutePath());
    EXPECT_FALSE(QUuid::fromString(file.completeBaseName()).isNull()) << file.fileName().toStdString();
    EXPECT_EQ(file.suffix(), QStringLiteral("Qrv"));
    TAlbum* album = Handed->Album();
    EXPECT_EQ(album->NumberOfPagesMin(), 1);
    EXPECT_EQ(album->NumberOfPagesMax(), 1);
    EXPECT_EQ(HandedPages, 1);
    Handed.reset();
    TCustomAlbumStorage reopened(HandedFile);
    EXPECT_EQ(reopened.Album()->ID(), 3);
}

TEST_F(TWizardHostTest, TheFilledProjectTakesTheCatalogueChoices) {
    // The padded book: its fabric and an option chosen in the catalogue steps are the project's once the
    // filling hands its project over, as they are of an empty project.
    Open();
    ToProduct(1);
    Dlg->SetCover(Find<TProductCover>(3));
    Dlg->NewAlbum();
    TAlbum* album = Dlg->Album();
    ASSERT_NE(album, nullptr);
    ASSERT_EQ(album->ColorID(), 0);
    Dlg->SetProductColor(Find<TProductColor>(3));
    Dlg->SetOptionA(Find<TProductOption>(2));
    Dlg->SetAlbum(album);
    EXPECT_EQ(album->ColorID(), 3);
    EXPECT_EQ(album->OptionA(), 2);
    EXPECT_EQ(album->CoverID(), 3);
}

TEST_F(TWizardHostTest, TheProductFramesChoicesReachTheProject) {
    // The canvas of 50 x 70 in the black wooden frame, which comes varnished, two of them: chosen in the
    // product frame's calculator, and nowhere else.
    Open();
    Dlg->SetState(Dlg->CurrentForm(), TAssistantState::CatalogProduct);
    ASSERT_EQ(Dlg->CurrentForm(), Dlg->ProductPage());
    TCatalogProductView& page = *Dlg->ProductPage();
    page.SetRoot(Find<TNode>(7866));
    page.SetNode(Find<TNode>(7867));
    auto* frame = dynamic_cast<TAssistantProductFrame*>(page.Frame());
    ASSERT_NE(frame, nullptr);
    const auto choose = [frame](TProductCalculator::TOption AOption, const QString& AText) {
        QComboBox* combo = frame->ComboBox(AOption);
        combo->setCurrentIndex(combo->findText(AText));
        frame->ComboBoxChange(AOption);
    };
    choose(TProductCalculator::coPaperSize, GetPaperSizeCaption(Find<TProductPaperSize>(15)));
    choose(TProductCalculator::coCanvasFrame, QStringLiteral("Marco de madera negro"));
    frame->QuantityRequested()->setText(QStringLiteral("2"));
    page.NextButtonClick();
    // The later steps are passed as the customer finds them.
    for (int step = 0; step < 10 && !Dlg.isNull() && Dlg->isVisible(); ++step) {
        Next();
    }
    FlushDeletes();
    ASSERT_TRUE(Handed);
    TAlbum& album = *Handed->Album();
    EXPECT_EQ(album.PaperSize(), 15);
    EXPECT_EQ(album.CanvasFrameID(), 3);
    EXPECT_EQ(album.OptionA(), 2);
    EXPECT_EQ(album.PaperSurface(), 4);
    EXPECT_EQ(album.OrderQuantity(), 2);
    // Saved under another name, the project is read again: the quantity stays with it until the order.
    const QString savedAs = QFileInfo(HandedFile).absolutePath() + QStringLiteral("/Otro nombre.Qrv");
    Handed->SaveToFile(savedAs);
    EXPECT_EQ(Handed->Album()->CanvasFrameID(), 3);
    EXPECT_EQ(Handed->Album()->OrderQuantity(), 2);
}

TEST_F(TWizardHostTest, TheGiftCaseChosenInTheFrameStaysWithItsPaper) {
    // The A4 book on coated paper, which is sold only in its gift case: the frame takes the case with the
    // paper, and the option step, which forces neither the case nor none on a book, keeps it.
    Open();
    Dlg->SetState(Dlg->CurrentForm(), TAssistantState::CatalogProduct);
    TCatalogProductView& page = *Dlg->ProductPage();
    page.SetRoot(Find<TNode>(2742));
    page.SetNode(Find<TNode>(2745));
    auto* frame = dynamic_cast<TAssistantProductFrame*>(page.Frame());
    ASSERT_NE(frame, nullptr);
    QComboBox* surfaces = frame->ComboBox(TProductCalculator::coPaperSurface);
    const auto& entries = frame->Calculator().Combo(TProductCalculator::coPaperSurface).Entries;
    const auto coated = std::find_if(entries.begin(), entries.end(),
                                     [](const auto& AEntry) { return AEntry.Object && AEntry.Object->ID() == 3; });
    ASSERT_NE(coated, entries.end());
    surfaces->setCurrentIndex(int(coated - entries.begin()));
    frame->ComboBoxChange(TProductCalculator::coPaperSurface);
    page.NextButtonClick();
    for (int step = 0; step < 10 && Dlg->State() != TState::AutoManual && Dlg->State() != TState::SelectStyle;
         ++step) {
        Next();
    }
    ASSERT_TRUE(Dlg->State() == TState::AutoManual || Dlg->State() == TState::SelectStyle);
    EXPECT_EQ(Dlg->OptionA(), Find<TProductOption>(1));
    EXPECT_EQ(Dlg->SoldPaperSurface(), 3);
}

TEST_F(TWizardHostTest, TheMugTakesOnlyAnOptionSoldWithItsColour) {
    // The mug is sold without an option in either colour: its gift case is offered, named, at the checkout.
    const std::pair<int, int> cases[] = {{1, 0}, {2, 0}};
    for (const auto& [colour, option] : cases) {
        SCOPED_TRACE(colour);
        Open();
        ToProduct(7);
        Next();
        ASSERT_EQ(Dlg->State(), TState::CatalogColor);
        Dlg->SetProductColor(Find<TProductColor>(colour));
        Next();
        FlushDeletes();
        ASSERT_TRUE(Handed);
        EXPECT_EQ(Handed->Album()->ColorID(), colour);
        EXPECT_EQ(Handed->Album()->OptionA(), option);
        Handed.reset();
    }
}

// Each page after the product frame opens on what the customer chose in the frame's calculator: the print
// size for all photos, the canvas's size (in its group) and frame, the mug's colour, the flyer's sides.
TEST_F(TWizardHostTest, ThePagesAfterTheFrameOpenOnItsChoice) {
    struct TShown {
        TState State;
        TCustomEntity* Row;   // the list's selected row (the print size page: its checked size)
        TCustomEntity* Tile;  // the selected tile (the print size page: its chosen size)
    };
    struct TCase {
        const char* Name;
        int Family, Node;
        std::vector<std::pair<TProductCalculator::TOption, QString>> Choices;
        std::vector<TShown> Pages;
    };
    const auto paper = [](int AID) { return Find<TProductPaperSize>(AID); };
    const TCase cases[] = {
        {"prints of 20 x 30", 2771, 2772, {{TProductCalculator::coPaperSize, GetPaperSizeCaption(paper(6))}},
         {{TState::PrintsPaperSize, paper(6), paper(6)}}},
        {"canvas of 70 x 50 in the black frame", 7866, 7867,
         {{TProductCalculator::coPaperSize, GetPaperSizeCaption(paper(15))},
          {TProductCalculator::coCanvasFrame, QStringLiteral("Marco de madera negro")}},
         {{TState::CatalogPaperSize, Find<TNode>(2905), paper(15)},
          {TState::CatalogCanvasFrame, Find<TProductCanvasFrame>(3), Find<TProductCanvasFrame>(3)}}},
        {"black mug", 2954, 2955, {{TProductCalculator::coColor, QStringLiteral("Negro")}},
         {{TState::CatalogColor, Find<TProductColor>(2), Find<TProductColor>(2)}}},
        {"flyer on both sides", 2805, 2810, {{TProductCalculator::coNumberOfPages, QStringLiteral("2")}},
         {{TState::CatalogNumberOfPages, Find<TNode>(2889), Find<TNode>(2889)}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Open();
        Dlg->SetState(Dlg->CurrentForm(), TAssistantState::CatalogProduct);
        TCatalogProductView& page = *Dlg->ProductPage();
        page.SetRoot(Find<TNode>(c.Family));
        page.SetNode(Find<TNode>(c.Node));
        auto* frame = dynamic_cast<TAssistantProductFrame*>(page.Frame());
        ASSERT_NE(frame, nullptr);
        for (const auto& [option, text] : c.Choices) {
            QComboBox* combo = frame->ComboBox(option);
            ASSERT_GE(combo->findText(text), 0) << text.toStdString();
            combo->setCurrentIndex(combo->findText(text));
            frame->ComboBoxChange(option);
        }
        page.NextButtonClick();
        for (const TShown& shown : c.Pages) {
            for (int step = 0; step < 12 && Dlg->State() != shown.State; ++step) {
                Next();
            }
            ASSERT_EQ(Dlg->State(), shown.State);
            TCustomEntity* row = nullptr;
            TCustomEntity* tile = nullptr;
            if (shown.State == TState::PrintsPaperSize) {
                TAssistantCustomizePrintSizeFrm& sizes = *Dlg->PrintSizePage();
                for (int i = 0; i < 5; ++i) {
                    QRadioButton* button = sizes.PaperSizeButton(i);
                    if (button->isChecked()) {
                        row = paper(button->property("Tag").toInt());
                    }
                }
                tile = sizes.ProductPaperSize();
            } else {
                auto* list = Dlg->CurrentForm()->findChild<TCategoryListBox*>(QStringLiteral("ListBox"));
                auto* grid = Dlg->CurrentForm()->findChild<TAssistantGridFrame*>(QStringLiteral("Frame"));
                ASSERT_TRUE(list != nullptr && grid != nullptr);
                if (list->ItemIndex() >= 0) {
                    row = static_cast<TCustomEntity*>(list->Items()[size_t(list->ItemIndex())]->Data);
                }
                for (TControl1* item : grid->Items()) {
                    if (item->Selected()) {
                        EXPECT_EQ(tile, nullptr) << "two tiles selected";
                        tile = item->Tag();
                    }
                }
            }
            EXPECT_EQ(row, shown.Row) << Dlg->StateName(shown.State).toStdString();
            EXPECT_EQ(tile, shown.Tile) << Dlg->StateName(shown.State).toStdString();
        }
        delete Dlg.data();
    }
}

TEST_F(TWizardHostTest, TheMiniBooksInnerSheetsAreItsSpreads) {
    // Two pages of 10 x 10 cm side by side: 20 x 10 cm at 300 pixels an inch.
    Open();
    ToProduct(11);
    Dlg->NewAlbum();
    TAlbum* album = Dlg->Album();
    ASSERT_NE(album, nullptr);
    int inner = 0;
    for (TSheet* sheet : *album->Sheets()) {
        if (sheet != album->Cover()) {
            ++inner;
            EXPECT_EQ(sheet->Width(), 2362) << album->Sheets()->IndexOf(sheet);
            EXPECT_EQ(sheet->Height(), 1181) << album->Sheets()->IndexOf(sheet);
        }
    }
    EXPECT_GT(inner, 0);
}

TEST_F(TWizardHostTest, CopyFailureLeavesNoTarget) {
    Open();
    const QString target = QDir(UserDataFolder).filePath(QStringLiteral("copia.Qrv"));
    EXPECT_ANY_THROW(Dlg->CopyTemplate(QDir(UserDataFolder).filePath(QStringLiteral("falta.Qrv")), target));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(Dlg->isEnabled());

    // A good copy is byte for byte the source, over several blocks.
    const QString source = QDir(UserDataFolder).filePath(QStringLiteral("fuente.bin"));
    QByteArray bytes(200000, '\0');
    for (int i = 0; i < bytes.size(); ++i) {
        bytes[i] = char(i * 7 + i / 256);
    }
    QFile out(source);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    Dlg->CopyTemplate(source, target);
    QFile in(target);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), bytes);
}

TEST_F(TWizardHostTest, DestroyedHostDeletesTheProjectItKept) {
    Open();
    ToProduct(3);
    Dlg->SetPaperSize(Find<TProductPaperSize>(4));
    Dlg->NewAlbum();
    ASSERT_NE(Dlg->Project(), nullptr);
    const QString file = Dlg->FileName();
    ASSERT_TRUE(QFile::exists(file));
    QFile bak(ChangeFileExt(file, QStringLiteral(".bak")));
    ASSERT_TRUE(bak.open(QIODevice::WriteOnly));
    bak.close();
    delete Dlg.data();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(ChangeFileExt(file, QStringLiteral(".bak"))));
    EXPECT_EQ(AssistantDlg, nullptr);
}

TEST_F(TWizardHostTest, CloseActions) {
    struct TCase {
        bool MainProject;
        int Answer;  // of the quit question; 0: no question expected
        const char* Expected;
        bool Closed;
    };
    const TCase cases[] = {
        {true, 0, "ShowMainView", true},
        {false, mrYes, "Quit", true},
        {false, mrNo, "", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Expected);
        Calls.clear();
        MainProject = c.MainProject;
        int questions = 0;
        TScriptedDialogs dialogs([&](QDialog&) {
            ++questions;
            return c.Answer;
        });
        Open();
        Dlg->CloseButtonClick();
        FlushDeletes();
        EXPECT_EQ(questions, c.Answer != 0 ? 1 : 0);
        EXPECT_EQ(Dlg.isNull(), c.Closed);
        EXPECT_EQ(Calls.contains(QString::fromLatin1(c.Expected)), *c.Expected != 0);
        if (!c.Closed) {
            EXPECT_EQ(Dlg->Action(), TAssistantDlg::caNone);
            delete Dlg.data();
        }
    }
    // Opening a project from a page closes the wizard towards the open-project dialog.
    Calls.clear();
    Open();
    Dlg->DoOpenAlbum();
    FlushDeletes();
    EXPECT_TRUE(Dlg.isNull());
    EXPECT_TRUE(Calls.contains(QStringLiteral("OpenProject")));
}

// ---------------------------------------------------------------------------------------------------------
// Option lists and the style's motor

TEST_F(TWizardHostTest, OptionListsFollowCodesAndRestrictions) {
    // Cover 2 is flagged as offered only with the setting; a disabled code does not offer its colour.
    Sql(QStringLiteral("UPDATE Covers SET Flags = 3 WHERE ID = 2"));
    Open();
    ToProduct(1);
    auto ids = [](const auto& AList) {
        QStringList result;
        for (const auto* item : AList) {
            result << QString::number(item->ID());
        }
        return result.join(QLatin1Char(','));
    };
    EnableCover0 = false;
    EXPECT_EQ(ids(Dlg->CoverList()), QStringLiteral("1,3"));
    Dlg->SetCovers(QStringLiteral("3"));
    EXPECT_EQ(ids(Dlg->CoverList()), QStringLiteral("3"));

    Dlg->SetCover(Find<TProductCover>(3));
    EXPECT_EQ(ids(Dlg->ColorList()), QStringLiteral("3"));
    // The colour list follows a change of cover; a restriction entry that is not a number is passed over.
    Dlg->SetCover(Find<TProductCover>(1));
    EXPECT_EQ(ids(Dlg->ColorList()), QString());
    Dlg->SetCover(Find<TProductCover>(3));
    Dlg->SetColors(QStringLiteral("x,3"));
    EXPECT_EQ(ids(Dlg->ColorList()), QStringLiteral("3"));
    Dlg->SetColors(QStringLiteral("4"));
    EXPECT_EQ(ids(Dlg->ColorList()), QString());
}

TEST_F(TWizardHostTest, StyleModeAndMotor) {
    Open();
    ToProduct(7);
    EXPECT_EQ(Dlg->StyleMode(), 0);
    ToProduct(1);
    EXPECT_EQ(Dlg->StyleMode(), 2);
    Dlg->SetStyles(QStringLiteral("99"));
    EXPECT_EQ(Dlg->StyleMode(), 0);
    Dlg->SetStyles(QString());

    Dlg->SetStyle(Find<TProductStyle>(1));
    ASSERT_NE(Dlg->Assistant(), nullptr);
    EXPECT_NE(dynamic_cast<TAssistantv2*>(Dlg->Assistant()), nullptr);
    EXPECT_EQ(Dlg->CoverTitle(), QStringLiteral("Nuestro álbum"));
    EXPECT_EQ(Dlg->NumberOfPages(), 20);
    // No style, no motor: nothing of the earlier style can run.
    Dlg->SetStyle(nullptr);
    EXPECT_EQ(Dlg->Assistant(), nullptr);

    Dlg->SetStyle(Find<TProductStyle>(3));
    EXPECT_NE(dynamic_cast<TAssistantCalendar*>(Dlg->Assistant()), nullptr);
}

TEST(WizardBackgroundType, MotorNumbersRoundTrip) {
    const std::pair<int, TBackgroundType> table[] = {
        {-1, TBackgroundType::None},    {0, TBackgroundType::Image}, {1, TBackgroundType::Color},
        {2, TBackgroundType::Gradient}, {3, TBackgroundType::Brush}, {4, TBackgroundType::Background},
        {5, TBackgroundType::Random},
    };
    for (const auto& [number, type] : table) {
        EXPECT_EQ(BackgroundTypeOfMotor(number, TBackgroundType::Color), type) << number;
        EXPECT_EQ(MotorBackgroundType(type), number) << number;
    }
    EXPECT_EQ(BackgroundTypeOfMotor(9, TBackgroundType::Gradient), TBackgroundType::Gradient);
}

// The names the run log gives the states, by state number; the states without one log an empty name.
TEST(WizardStateNames, EveryStateLogsItsName) {
    const char* const names[] = {"",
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
    static_assert(std::size(names) == size_t(TAssistantDlg::TState::Exit) + 1);
    for (size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(TAssistantDlg::StateName(TAssistantDlg::TState(i)), QLatin1String(names[i])) << i;
    }
    EXPECT_EQ(TAssistantDlg::StateName(TAssistantDlg::TState::Init), QStringLiteral("BEGIN"));
    EXPECT_EQ(TAssistantDlg::StateName(TAssistantDlg::TState::CatalogProduct),
              QStringLiteral("SELECT PRODUCT"));
}

}  // namespace
}  // namespace brv
