// labels: fillpages wizardhost newcomer
// The automatic road of the wizard on the demo catalogue: the photos chosen (damaged ones left out and
// named), the title typed and the cover photo put on the cover page, the style's motor filling the book with
// its progress on the filling page, and the filled project handed over with the title and the cover photo in
// their boxes; a failed run offers the way back to the photos and leaves no temporary project.
#include "WizardFixture.h"

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "album/Frames.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.Styles.h"
#include "core/RequestTask.h"
#include "core/StringResources.h"
#include "layoutmotor/Assistant.Motor.h"
#include "platform/richtext/RtfReader.h"
#include "rtl/Exceptions.h"
#include "rtl/Threads.h"
#include "skin/ProgressDlg.h"
#include "skin/SkinForm.h"
#include "wizard/Assistant.CustomizeSheet.h"
#include "wizard/Assistant.Dlg.h"
#include "wizard/Assistant.FillQuorvel.h"
#include "wizard/Assistant.OpenMedia.h"
#include "wizard/Assistant.SelectCover.h"
#include "wizard/Catalog.Product.View.h"
#include "wizard/frames/Assistant.Frames.Product.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextDocument>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

namespace brv {
namespace {

using TState = TAssistantDlg::TState;

class TFillPageTest : public TWizardTest {
protected:
    TFillPageTest() {
        Exits.HandOver = [this](std::unique_ptr<TCustomAlbumStorage> AProject, Frames::TFrameList* AFrames) {
            Handed = std::move(AProject);
            HandedFrames = AFrames != nullptr ? AFrames->Count() : -1;
        };
        Exits.MainViewHasProject = [] { return false; };
        Script = std::make_unique<TScriptedDialogs>([this](QDialog& ADialog) {
            QStringList texts;
            for (QLabel* label : ADialog.findChildren<QLabel*>()) {
                texts << label->text();
            }
            Messages << texts.join(QLatin1Char('\n'));
            return int(mrOk);
        });
    }
    ~TFillPageTest() override {
        delete Dlg.data();
        Handed.reset();
        Script.reset();
    }

    QStringList MakePhotos(int ACount) {
        QStringList result;
        for (int i = 0; i < ACount; ++i) {
            const QString file =
                FPhotos.filePath(QStringLiteral("foto%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
            QImage image(i % 3 == 0 ? QSize(200, 300) : QSize(300, 200), QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 6 % 360, 200, 200));
            image.save(file, "JPG");
            result << file;
        }
        return result;
    }

    // A photo cut short, as an interrupted copy leaves it: its header is whole, its picture data (detailed
    // enough to be long) end early.
    QString MakeCutPhoto(const QString& AName) {
        const QString file = FPhotos.filePath(AName);
        QImage image(600, 400, QImage::Format_RGB32);
        QRandomGenerator random(5);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                image.setPixel(x, y, QColor::fromHsv(x / 4 % 360, 200, 100 + int(random.bounded(100))).rgb());
            }
        }
        EXPECT_TRUE(image.save(file, "JPG", 90));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        EXPECT_TRUE(f.resize(f.size() * 6 / 10));
        return file;
    }
    QString MakeTextFile(const QString& AName) {
        const QString file = FPhotos.filePath(AName);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Lista de la compra: pan, leche, huevos.\n");
        return file;
    }

    // The wizard on the cover page of a book: the product, its own cover of the type (1 hard, 2 soft, 3
    // padded) and the style chosen. With a node (and its family's), the product is the node's, taken on the
    // product page with APages chosen in the product frame's page list.
    void ToCoverPage(int AProduct, int ACoverType, int AStyle, int AFamily = 0, int ANode = 0, int APages = 0) {
        Dlg = new TAssistantDlg(Exits);
        Dlg->resize(1280, 800);
        Dlg->show();
        Dlg->SetState(Dlg->CurrentForm(), TAssistantState::CatalogProduct);
        if (ANode != 0) {
            TCatalogProductView& page = *Dlg->ProductPage();
            page.SetRoot(Find<TNode>(AFamily));
            page.SetNode(Find<TNode>(ANode));
            auto* frame = dynamic_cast<TAssistantProductFrame*>(page.Frame());
            ASSERT_NE(frame, nullptr);
            QComboBox* pages = frame->ComboBox(TProductCalculator::coNumberOfPages);
            pages->setCurrentIndex(pages->findText(QString::number(APages)));
            ASSERT_GE(pages->currentIndex(), 0) << APages;
            frame->ComboBoxChange(TProductCalculator::coNumberOfPages);
            page.NextButtonClick();
            ASSERT_EQ(Dlg->Product(), Find<TProduct>(AProduct));
        } else {
            Dlg->SetProduct(Find<TProduct>(AProduct));
            Dlg->GoNext(Dlg->CurrentForm());
        }
        Dlg->SetCover(Find<TProduct>(AProduct)->Covers().FindByCoverType(ACoverType));
        for (int step = 0; step < 4 && Dlg->State() != TState::SelectStyle; ++step) {
            Dlg->GoNext(Dlg->CurrentForm());
        }
        ASSERT_EQ(Dlg->State(), TState::SelectStyle);
        Dlg->SetStyle(Find<TProductStyle>(AStyle));
        Dlg->GoNext(Dlg->CurrentForm());
        ASSERT_EQ(Dlg->State(), TState::stAlbumSelectCoverBackground);
    }
    // The wizard on the photo page of the square photo book with the classic style, the cover page passed
    // with ATitle typed when one is given.
    void ToPhotos(const QString& ATitle = QString()) {
        ToCoverPage(1, 1, 1);
        if (HasFatalFailure()) {
            return;
        }
        if (!ATitle.isEmpty()) {
            Dlg->SetCoverTitle(ATitle);
        }
        Dlg->GoNext(Dlg->CurrentForm());
        ASSERT_EQ(Dlg->State(), TState::stAlbumOpenMedia);
    }
    // From the photo page through the sheet page (when the style asks for it, ASheetPage) to the filled book
    // handed over.
    void FillAndHandOver(bool ASheetPage = true) {
        WaitForPhotos(*Dlg->OpenMediaPage());
        Dlg->OpenMediaPage()->NextButtonClick();
        if (ASheetPage || Dlg->State() == TState::stAlbumCustomizeSheet) {
            ASSERT_EQ(Dlg->State(), TState::stAlbumCustomizeSheet);
            Dlg->SheetPage()->NextButtonClick();
        }
        ASSERT_EQ(Dlg->State(), TState::stFillQuorvel);
        TAssistantFillQuorvelFrm& fill = *Dlg->FillPage();
        ASSERT_TRUE(WaitFor(
            [&] { return Handed != nullptr || fill.Label1()->text() == GetResourceString(8218); }, 120000));
        ASSERT_NE(Handed, nullptr) << fill.Label2()->text().toStdString();
    }
    // The photos being read are added, from the event loop.
    static void WaitForPhotos(TAssistantOpenMediaFrm& APage) {
        ASSERT_TRUE(WaitFor([&] { return !APage.Reading(); }, 60000));
    }
    QStringList TemporaryProjects() const {
        return QDir(QDir(UserDataFolder).filePath(QStringLiteral("tmp")))
            .entryList({QStringLiteral("{*}.Qrv")}, QDir::Files);
    }

    TAssistantExits Exits;
    QPointer<TAssistantDlg> Dlg;
    std::unique_ptr<TCustomAlbumStorage> Handed;
    int HandedFrames = -1;
    std::unique_ptr<TScriptedDialogs> Script;
    QStringList Messages;
    QTemporaryDir FPhotos;
};

TEST_F(TFillPageTest, PhotoBookIsFilledAndHandedOver) {
    ToPhotos();
    TAssistantOpenMediaFrm& photos = *Dlg->OpenMediaPage();
    photos.RunPicker = [&](TOpenMediaRules&, Frames::TFrameList&) { return MakePhotos(36); };
    photos.OpenImages();
    WaitForPhotos(photos);
    EXPECT_EQ(photos.Frames().Count(), 36);
    // Adding the same files again adds nothing.
    photos.AppendImages({photos.Frames().Get(0)->FileName()});
    EXPECT_EQ(photos.Frames().Count(), 36);
    photos.NextButtonClick();
    // The style leaves the border open: the sheet page comes before the filling.
    ASSERT_EQ(Dlg->State(), TState::stAlbumCustomizeSheet);
    Dlg->SheetPage()->NextButtonClick();
    ASSERT_EQ(Dlg->State(), TState::stFillQuorvel);
    EXPECT_EQ(Dlg->CurrentForm(), Dlg->FillPage());
    TAssistantFillQuorvelFrm& fill = *Dlg->FillPage();
    ASSERT_TRUE(WaitFor([&] { return Handed != nullptr || fill.Label1()->text() == GetResourceString(8218); },
                        120000));
    ASSERT_NE(Handed, nullptr) << fill.Label1()->text().toStdString() << " "
                               << fill.Label2()->text().toStdString();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Dlg.isNull());
    EXPECT_EQ(HandedFrames, 36);
    EXPECT_EQ(Handed->Album()->ID(), 1);
    EXPECT_GE(Handed->Album()->NumberOfPages(), 20);
}

TEST_F(TFillPageTest, FailedRunOffersTheWayBackAndLeavesNoProject) {
    ToPhotos();
    TAssistantOpenMediaFrm& photos = *Dlg->OpenMediaPage();
    // A photo grows past what a project holds before the run imports it (sparse: it takes no room), which
    // fails the run by name. (A photo that is gone or unreadable is only left out: the book is made.)
    const QStringList files = MakePhotos(30);
    photos.AppendImages(files);
    WaitForPhotos(photos);
    ASSERT_TRUE(QFile::resize(files[1], (int64_t(1) << 31) + 1));
    Dlg->SetCoverTitle(QStringLiteral("Mi viaje"));
    photos.NextButtonClick();
    Dlg->SheetPage()->BorderLst()->setCurrentIndex(Dlg->SheetPage()->BorderLst()->findData(15));
    Dlg->SheetPage()->NextButtonClick();
    ASSERT_EQ(Dlg->State(), TState::stFillQuorvel);
    TAssistantFillQuorvelFrm& fill = *Dlg->FillPage();
    ASSERT_TRUE(WaitFor([&] { return fill.Label1()->text() == GetResourceString(8218); }, 60000));
    EXPECT_FALSE(fill.Label2()->text().isEmpty());
    EXPECT_TRUE(fill.PreviousButton()->isVisibleTo(&fill));
    EXPECT_EQ(Handed, nullptr);

    fill.PreviousButtonClick();
    // Back leads to the step before the filling, the sheet page, and on to the photos; the cover's title and
    // the border chosen stay.
    EXPECT_EQ(Dlg->State(), TState::stAlbumCustomizeSheet);
    EXPECT_EQ(Dlg->CoverTitle(), QStringLiteral("Mi viaje"));
    EXPECT_EQ(Dlg->Border(), 15);
    Dlg->SheetPage()->PreviousButtonClick();
    EXPECT_EQ(Dlg->State(), TState::stAlbumOpenMedia);
    EXPECT_EQ(Dlg->CurrentForm(), Dlg->OpenMediaPage());
    ASSERT_NE(Dlg->Assistant(), nullptr);
    EXPECT_FALSE(Dlg->Assistant()->Started());
    EXPECT_TRUE(TemporaryProjects().isEmpty());
    EXPECT_EQ(photos.Frames().Count(), 30);
}

// The square book of 60 pages, chosen in the product frame: the classic style's 20 pages give way to the
// customer's count, which the photo page counts with and the book is laid out with.
TEST_F(TFillPageTest, ThePageCountChosenInTheProductFrameIsTheBooks) {
    ToCoverPage(1, 1, 1, 2742, 2744, 60);
    ASSERT_FALSE(HasFatalFailure());
    Dlg->GoNext(Dlg->CurrentForm());
    ASSERT_EQ(Dlg->State(), TState::stAlbumOpenMedia);
    TAssistantOpenMediaFrm& photos = *Dlg->OpenMediaPage();
    // 58 free pages at one photo a page at least, and the 2 photos outside the ratio: 60 photos at least.
    photos.RunPicker = [&](TOpenMediaRules&, Frames::TFrameList&) { return MakePhotos(60); };
    photos.OpenImages();
    WaitForPhotos(photos);
    ASSERT_EQ(photos.Frames().Count(), 60);
    EXPECT_EQ(photos.NumberOfPages(), 60);
    EXPECT_EQ(photos.NumberOfPagesLst()->currentText(), QStringLiteral("60"));
    // One photo a page where the style aims at 3.5: too few per page for these pages, not for the fewest.
    EXPECT_EQ(photos.Info()->text(), GetResourceString(6555));
    EXPECT_EQ(photos.RatioEdit()->text(), QStringLiteral("1.00"));
    FillAndHandOver();
    ASSERT_NE(Handed, nullptr);
    EXPECT_EQ(Handed->Album()->NumberOfPages(), 60);
    EXPECT_EQ(HandedFrames, 60);
}

// More photos than the book's places at its most pages are told at once, by their count, before any file is
// read (these files do not even exist), and none is added. A name chosen twice, in another case, counts once.
TEST_F(TFillPageTest, TooManyPhotosAreToldAtOnceBeforeAnyIsRead) {
    ToPhotos();
    TAssistantOpenMediaFrm& photos = *Dlg->OpenMediaPage();
    QStringList files;
    for (int i = 0; i < 5000; ++i) {
        files.append(FPhotos.filePath(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'))));
    }
    files.append(FPhotos.filePath(QStringLiteral("img_0007.JPG")));
    std::atomic<int> reads{0};
    photos.ReadPhoto = [&reads](const QString& AFile, const QSize& ASize) {
        ++reads;
        return ReadPhotoFile(AFile, ASize);
    };
    photos.RunPicker = [&](TOpenMediaRules&, Frames::TFrameList&) { return files; };
    // The classic style fixes 20 pages, 18 of them free, at most 4 photos a page, and 2 photos outside the
    // ratio: 74 photos at most, 4926 too many.
    TCustomAssistant& style = *Dlg->Assistant();
    ASSERT_EQ(style.NumberOfPages(), 20);
    const int most = int(std::nearbyint((20 - style.FixNumberOfPages()) * style.RatioMax())) +
                     style.FixNumberOfFrames();
    ASSERT_EQ(most, 74);
    // None of the 5000 files exists: had any been read before the count was told, the message naming the
    // unreadable files would follow.
    photos.OpenImages();
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].contains(Format(GetResourceString(6771), {4926}))) << Messages[0].toStdString();
    EXPECT_TRUE(Messages[0].contains(QStringLiteral("Sobran 4926 fotos"))) << Messages[0].toStdString();
    EXPECT_EQ(photos.Frames().Count(), 0);
    EXPECT_FALSE(photos.Reading());
    EXPECT_EQ(reads, 0);
}

// The photos are read on a worker: the click returns while the first photo is still being read, the page
// taking no input and the progress showing. The wizard closed and destroyed meanwhile ends the reading at
// that photo, without waiting for the others and without a message.
TEST_F(TFillPageTest, TheWizardMayGoWhileThePhotosAreRead) {
    ToPhotos();
    TAssistantOpenMediaFrm& photos = *Dlg->OpenMediaPage();
    const QStringList files = MakePhotos(3);
    std::atomic<int> begun{0};
    std::atomic<int> ended{0};
    // Each read is held until the reading is cancelled; the time limit only stops a reader that is never
    // cancelled.
    const QDeadlineTimer stop(30000);
    photos.ReadPhoto = [&](const QString& AFile, const QSize& ASize) {
        ++begun;
        while (!TRequestTask::Cancelled() && !stop.hasExpired()) {
            std::this_thread::yield();
        }
        TPhotoRead read = ReadPhotoFile(AFile, ASize);
        ++ended;
        return read;
    };
    photos.AppendImages(files);
    EXPECT_EQ(ended, 0) << "the click waited for the photos";
    EXPECT_TRUE(photos.Reading());
    EXPECT_FALSE(photos.isEnabled());
    ASSERT_TRUE(WaitFor([&] { return photos.findChild<TProgressDlg*>() != nullptr; }));
    EXPECT_TRUE(photos.findChild<TProgressDlg*>()->isVisible());
    delete Dlg.data();
    EXPECT_EQ(begun, 1) << "the reading went on after the wizard went";
    EXPECT_EQ(ended, 1);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QLatin1Char('|')).toStdString();
}

// A failure of the reader reaches the customer as the application's message; the photos read before it
// are kept, the file left out before it is named, and the page takes input again.
TEST_F(TFillPageTest, AFailingReaderIsToldAndThePageAnswersAgain) {
    ToPhotos();
    TAssistantOpenMediaFrm& photos = *Dlg->OpenMediaPage();
    QStringList errors;
    SetApplicationHandleException(
        [&errors](const std::exception_ptr& AError) { errors << ExceptionMessage(AError); });
    photos.ReadPhoto = [](const QString& AFile, const QSize& ASize) {
        if (AFile.endsWith(QStringLiteral("foto002.jpg"))) {
            throw Exception(QStringLiteral("No queda memoria"));
        }
        return ReadPhotoFile(AFile, ASize);
    };
    QStringList files = MakePhotos(4);
    files.insert(1, MakeTextFile(QStringLiteral("IMG_0041.jpg")));
    photos.AppendImages(files);
    WaitForPhotos(photos);
    SetApplicationHandleException(nullptr);
    EXPECT_EQ(errors, QStringList{QStringLiteral("No queda memoria")});
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].contains(QStringLiteral("IMG_0041.jpg"))) << Messages[0].toStdString();
    EXPECT_EQ(photos.Frames().Count(), 2);
    EXPECT_TRUE(photos.isEnabled());
    EXPECT_EQ(photos.findChild<TProgressDlg*>(), nullptr);
}

TEST(FillPagePreview, FitsWideAndTallSheets) {
    // A box of 410 x 210 leaves 400 x 200 inside the margins.
    EXPECT_EQ(SheetPreviewSize(4000, 1000, 410, 210), QSize(400, 100));
    EXPECT_EQ(SheetPreviewSize(1000, 4000, 410, 210), QSize(50, 200));
    EXPECT_EQ(SheetPreviewSize(0, 100, 410, 210), QSize());
}

// Damaged files among the chosen photos are left out and named together in one message; the others are
// taken, and the book goes on to be filled with them.
TEST_F(TFillPageTest, DamagedPhotosAreLeftOutNamedOnceAndTheBookGoesOn) {
    ToPhotos();
    QStringList files = MakePhotos(36);
    files.insert(5, MakeCutPhoto(QStringLiteral("IMG_0100.jpg")));
    files.insert(20, MakeTextFile(QStringLiteral("IMG_0041.jpg")));
    TAssistantOpenMediaFrm& photos = *Dlg->OpenMediaPage();
    photos.RunPicker = [&](TOpenMediaRules&, Frames::TFrameList&) { return files; };
    // While the message is up, the page behind it already counts the photos taken.
    QString countBehind;
    QString infoBehind;
    {
        TScriptedDialogs atMessage([&](QDialog& ADialog) {
            countBehind = photos.findChild<QLineEdit*>(QStringLiteral("TotalSelected"))->text();
            infoBehind = photos.Info()->text();
            Messages << ADialog.findChild<QLabel*>(QStringLiteral("MessageLbl"))->text();
            return int(mrYes);
        });
        EXPECT_NO_THROW(photos.OpenImages());
        WaitForPhotos(photos);
    }
    SetDialogs(Script.get());
    EXPECT_EQ(countBehind, QStringLiteral("36"));
    EXPECT_EQ(infoBehind, photos.Info()->text());
    EXPECT_FALSE(infoBehind.startsWith(QStringLiteral("Faltan"))) << infoBehind.toStdString();
    EXPECT_EQ(photos.Frames().Count(), 36);
    for (int i = 0; i < photos.Frames().Count(); ++i) {
        const QString name = QFileInfo(photos.Frames().Get(i)->FileName()).fileName();
        EXPECT_NE(name, QStringLiteral("IMG_0100.jpg"));
        EXPECT_NE(name, QStringLiteral("IMG_0041.jpg"));
    }
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].contains(GetResourceString(5766))) << Messages[0].toStdString();
    EXPECT_TRUE(Messages[0].contains(QStringLiteral("IMG_0100.jpg"))) << Messages[0].toStdString();
    EXPECT_TRUE(Messages[0].contains(QStringLiteral("IMG_0041.jpg"))) << Messages[0].toStdString();
    EXPECT_FALSE(Messages[0].contains(QStringLiteral("foto001.jpg")));
    Messages.clear();
    FillAndHandOver();
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(HandedFrames, 36);
}

// The title typed on the cover page reaches every box the designs mark for it: the front and the spine of
// the cover and the first page's heading; no template wording is left in their place.
TEST_F(TFillPageTest, TheTypedTitleReachesFrontSpineAndFirstPage) {
    const QString title = QStringLiteral("Verano en Asturias");
    ToPhotos(title);
    TAssistantOpenMediaFrm& photos = *Dlg->OpenMediaPage();
    photos.RunPicker = [&](TOpenMediaRules&, Frames::TFrameList&) { return MakePhotos(36); };
    photos.OpenImages();
    FillAndHandOver();
    TAlbum* album = Handed->Album();
    ASSERT_NE(album->Cover(), nullptr);
    auto textOf = [](TRTFBox& ABox) {
        QTextDocument document;
        LoadRichText(ABox.Data(), document);
        return document.toPlainText().trimmed();
    };
    // Per sheet: the names of the boxes that show the title.
    std::vector<QStringList> titled(size_t(album->Sheets()->Count()));
    for (int i = 0; i < album->Sheets()->Count(); ++i) {
        TLayerList* layers = album->Sheets()->Get(i)->Layers();
        for (int j = 0; j < layers->Count(); ++j) {
            if (auto* text = dynamic_cast<TRTFBox*>(layers->Get(j))) {
                EXPECT_NE(textOf(*text), QStringLiteral("Nuestro álbum")) << "sheet " << i;
                if (textOf(*text) == title) {
                    titled[size_t(i)] << text->Name();
                }
            }
        }
    }
    const int coverIndex = album->Sheets()->IndexOf(album->Cover());
    titled[size_t(coverIndex)].sort();
    EXPECT_EQ(titled[size_t(coverIndex)], (QStringList{QStringLiteral("%BACK%"), QStringLiteral("%TITLE%")}));
    // The first inner sheet holds the first page and its heading.
    EXPECT_EQ(titled[size_t(coverIndex + 1)], QStringList{QStringLiteral("%TITLE%")});
}

// The photos the customer puts into the cover design's photo boxes on the cover page are on the cover of the
// book the motor makes, each in its own box, for both designs of the square and of the A4 book; the cover
// wraps the book's spreads and spine.
TEST_F(TFillPageTest, ThePhotosPutOnTheCoverPageAreOnTheCover) {
    const auto coverBoxes = [](TLayerList& ALayers) {
        std::vector<TFrameBox*> boxes;
        for (int i = 0; i < ALayers.Count(); ++i) {
            auto* box = dynamic_cast<TFrameBox*>(ALayers.Get(i));
            if (box != nullptr && box->Name().startsWith(QLatin1String("%COVERFRAME"), Qt::CaseInsensitive)) {
                boxes.push_back(box);
            }
        }
        return boxes;
    };
    const auto named = [](const std::vector<TFrameBox*>& ABoxes, const QString& AName) -> TFrameBox* {
        for (TFrameBox* box : ABoxes) {
            if (box->Name().compare(AName, Qt::CaseInsensitive) == 0) {
                return box;
            }
        }
        return nullptr;
    };
    // Product, its cover of a type, style, and the design by its place among the thumbnails (0 the classic
    // design with a front photo box, 1 the dark one with a front and a back box).
    struct TBook {
        int Product, CoverType, Style, Design;
        QStringList Boxes;
    };
    const QString front = QStringLiteral("%COVERFRAME1%");
    const QString back = QStringLiteral("%COVERFRAME2%");
    const TBook books[] = {
        {1, 3, 1, 0, {front}},
        {1, 2, 1, 1, {front, back}},
        {2, 2, 4, 0, {front}},
        {2, 1, 4, 1, {front, back}},
    };
    for (const TBook& book : books) {
        SCOPED_TRACE(QStringLiteral("product %1, cover type %2, design %3")
                         .arg(book.Product)
                         .arg(book.CoverType)
                         .arg(book.Design)
                         .toStdString());
        ToCoverPage(book.Product, book.CoverType, book.Style);
        if (HasFatalFailure()) {
            return;
        }
        TAssistantSelectCoverBackgroundFrm& page = *Dlg->CoverBackgroundPage();
        page.Thumbnails()->setCurrentRow(book.Design);
        ASSERT_EQ(page.Thumbnails()->currentRow(), book.Design);
        // The design offers its photo boxes: "Añadir imagen" shows and puts a photo into the box chosen, a
        // photo of its own for each box (told apart by their shapes).
        EXPECT_TRUE(page.LoadFrameBtn()->isVisibleTo(&page));
        const std::vector<TFrameBox*> offered = coverBoxes(*page.Layers());
        ASSERT_EQ(offered.size(), size_t(book.Boxes.size()));
        QStringList files = MakePhotos(26);
        std::map<QString, QSize> shapes;
        for (const QString& name : book.Boxes) {
            TFrameBox* box = named(offered, name);
            ASSERT_NE(box, nullptr) << name.toStdString();
            const QString photo = files.takeLast();
            shapes[name] = QImage(photo).size();
            page.SelectLayer(box);
            page.ChooseImageFile = [photo] { return photo; };
            page.LoadFrameBtn()->click();
            EXPECT_FALSE(box->Empty());
        }
        if (book.Boxes.size() > 1) {
            ASSERT_NE(shapes[front], shapes[back]);
        }
        page.Tittle()->setText(QStringLiteral("Lisboa"));
        page.NextButtonClick();
        ASSERT_EQ(Dlg->State(), TState::stAlbumOpenMedia);
        Dlg->OpenMediaPage()->RunPicker = [files](TOpenMediaRules&, Frames::TFrameList&) { return files; };
        Dlg->OpenMediaPage()->OpenImages();
        FillAndHandOver(false);
        if (HasFatalFailure()) {
            return;
        }
        TAlbum& album = *Handed->Album();
        TSheet* cover = album.Cover();
        ASSERT_NE(cover, nullptr);
        const std::vector<TFrameBox*> made = coverBoxes(*cover->Layers());
        EXPECT_EQ(made.size(), size_t(book.Boxes.size()));
        for (const QString& name : book.Boxes) {
            SCOPED_TRACE(name.toStdString());
            TFrameBox* box = named(made, name);
            ASSERT_NE(box, nullptr);
            ASSERT_FALSE(box->Empty());
            EXPECT_FALSE(box->InvalidContent());
            ASSERT_NE(box->Frame(), nullptr);
            EXPECT_EQ(QSize(box->Frame()->Width(), box->Frame()->Height()), shapes[name]);
        }
        ASSERT_GT(album.Sheets()->Count(), 1);
        TSheet& spread = *album.Sheets()->Get(1);
        EXPECT_GT(album.BackSize(), 0);
        EXPECT_GE(cover->Width(), spread.Width() + album.BackSize());
        EXPECT_GE(cover->Height(), spread.Height());
        Handed.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
}  // namespace brv
