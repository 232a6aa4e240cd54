// labels: motors wholeprogram
// timeout: 900
// test-main: gui
// Every design style of the demo catalogue of the build, on every product that offers it, filled as the
// wizard's automatic filling fills it: the style's motor on the product's own template (or the one made from
// its catalogue values) with the page count of the wizard's photo step, the product's padded cover when it
// has one, generated photos that the photo step accepts. No sheet is left without a photo, every photo is
// placed once, and the run has nothing to say about sheets without photos.
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "album/Frames.h"
#include "catalog/EntityRegistry.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.PaperSizes.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "layoutmotor/Assistant.Motor.Calendar.h"
#include "layoutmotor/Assistant.Motor.Factory.h"
#include "layoutmotor/Assistant.Motor.ProductTemplate.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/DateUtils.h"
#include "rtl/Format.h"
#include "rtl/Streams.h"
#include "wizard/Assistant.OpenMedia.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "BrevaneVersion.h"

namespace brv {
namespace {

constexpr int kPrints = 0x40;  // product flag: prints, one photo a sheet

class DemoStylesTest : public ::testing::Test {
protected:
    DemoStylesTest() {
        UserDataFolder = FFolder.path();
        InstallFolder = QStringLiteral(BRV_SHARE_DIR);
        UserLanguage = 3082;
        FormatSettings = TFormatSettings::Create(QStringLiteral("es_ES"));
        InitEntityManager();
        CreateResourceInstaller();
        StringTable().SetLanguageID(3082);
    }
    ~DemoStylesTest() override {
        FreeResourceInstaller();
        FreeEntityManager();
        UserDataFolder.clear();
        InstallFolder.clear();
    }

    // ACount photos, four of five landscape, made once per count.
    Frames::TFrameList Photos(int ACount) {
        const QString folder = FFolder.filePath(QStringLiteral("fotos%1").arg(ACount));
        QDir().mkpath(folder);
        Frames::TFrameList result;
        for (int i = 0; i < ACount; ++i) {
            const QString name =
                QDir(folder).filePath(QStringLiteral("foto%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
            if (!QFile::exists(name)) {
                const bool landscape = i % 5 != 4;
                TIEBitmap bitmap(landscape ? 60 : 40, landscape ? 40 : 60);
                TImageEnIO io(&bitmap);
                TFileStreamEx file(name, fmCreate);
                io.SaveToStream(file, 3);
            }
            result.Add(std::make_unique<Frames::TFrame>(name));
        }
        return result;
    }

    // What a run left: per sheet but the cover, the photos its boxes show and its pages; the motor's message.
    struct TResult {
        QString Failure;
        QString Message;
        std::vector<QStringList> Sheets;
        std::vector<QString> Pages;  // "first-last" page numbers per sheet
    };

    // The style's motor on the product as the wizard sets it up for the automatic filling.
    TResult Fill(int AProduct, const QString& AStyle, int APhotos) {
        TProduct* product = CatalogueManager->Find<TProduct>(AProduct);
        EXPECT_NE(product, nullptr);
        const QString styleFile = GetFileResourceFileName(AStyle);
        pugi::xml_document style;
        EXPECT_TRUE(style.load_file(QFile::encodeName(styleFile).constData(), pugi::parse_default,
                                    pugi::encoding_utf8));
        std::unique_ptr<TCustomAssistant> motor = CreateAssistant(style.document_element(), styleFile);
        if (motor == nullptr) {
            motor = CreateAssistant(QStringLiteral("v2"));
            motor->Read(style.document_element());
            motor->SetFileName(styleFile);
        }
        TProductPaperSize* paper =
            product->PaperSizes().Count() > 0 ? product->PaperSizes().Default() : nullptr;
        TProductCover* cover = product->Covers().FindByCoverType(3);  // padded
        if (cover == nullptr && product->Covers().Count() > 0) {
            cover = product->Covers().Get(0);
        }
        Frames::TFrameList photos = Photos(APhotos);
        // The photo step's page count, and its verdict on the photos for a book or a calendar.
        TOpenMediaRules rules;
        rules.NumberOfPagesMin = product->NumberOfPagesMin();
        rules.NumberOfPagesMax = product->NumberOfPagesMax();
        rules.NumberOfPagesMul = product->NumberOfPagesMul();
        rules.SetStyle(motor.get());
        const bool prints = (product->Flags() & kPrints) != 0;
        if (!prints) {
            EXPECT_EQ(rules.FrameStatus(&photos).Status, 0) << "the wizard refuses " << APhotos << " photos";
        }
        rules.SaveControls(&photos);
        motor->SetNumberOfPages(rules.NumberOfPages);
        motor->SetFrames(photos);
        motor->SetProduct(product);
        motor->SetProductCover(cover);
        motor->SetProductPaperSize(paper);
        motor->SetSeed(static_cast<uint32_t>(APhotos));
        const bool calendar = dynamic_cast<TAssistantCalendar*>(motor.get()) != nullptr;
        if (calendar) {
            static_cast<TAssistantCalendar*>(motor.get())->SetDate(EncodeDate(2030, 1, 1));
        }
        if (product->Template() == nullptr) {
            const bool book = product->NumberOfPagesMax() > 2 && !prints && !calendar;
            const QString file = FFolder.filePath(QStringLiteral("Product%1.Qrv").arg(AProduct));
            CreateProductTemplate(*product, paper, book ? 0 : 7, file);
            if (book) {
                SetBookPageCategories(file);
            }
            motor->SetTemplateFileName(file);
        }
        motor->Start();
        motor->WaitFor();

        TResult result;
        result.Message = motor->Message();
        if (motor->FatalException()) {
            result.Failure = motor->FatalExceptionMessage();
            return result;
        }
        std::unique_ptr<TCustomAlbumStorage> store(motor->Storage());
        motor->SetAlbum(nullptr);
        store->SetPreview(true);  // the layers' places and photos are read, not their pictures
        TAlbum* album = store->Album();
        for (TSheet* sheet : *album->Sheets()) {
            if (sheet == album->Cover()) {
                continue;
            }
            QStringList shown;
            for (TLayer* layer : *sheet->Layers()) {
                auto* box = dynamic_cast<TFrameBox*>(layer);
                if (box == nullptr) {
                    continue;
                }
                const QString name = box->Name();  // reading the name loads the box, its picture stays
                if (box->FrameRef() != nullptr) {
                    shown << QFileInfo(name).fileName();
                }
            }
            result.Sheets.push_back(shown);
            TPageList* pages = sheet->Pages();
            result.Pages.push_back(
                pages->Count() == 0 ? QString()
                : pages->Count() == 1
                    ? QString::number(pages->Get(0)->Number())
                    : QStringLiteral("%1-%2").arg(pages->Get(0)->Number()).arg(pages->Last()->Number()));
            store->FreeResources();
        }
        // Each run's project holds its pictures at print size: hundreds of megabytes that need not wait
        // for the folder to go.
        const QString file = store->FileName();
        store.reset();
        QFile::remove(file);
        return result;
    }

private:
    QTemporaryDir FFolder;
};

// The photo counts lie within what each style's sheets take, as the styles' templates and the products'
// pages give it: the photo books start with the first page alone (one photo) and end with the last page alone
// (one photo), and their spreads take 2 to 8 photos (one photo to the bleed on each page, up to four a
// page). "Clásico" asks for 20 pages (9 spreads): 20 to 74 photos; "Moderno" for 24 (11 spreads): 24 to 90.
// Product 2 takes no fewer than 24 pages, so "Clásico" on it has 11 spreads too, and "Clásico A4" asks for
// 24. The wall calendars have 13 sheets of one photo; the prints take one photo a sheet, as many as there
// are. So every sheet must show a photo. "Moderno" with 41 photos used to leave three spreads empty, and
// "Clásico" on product 2 its last two spreads before the last page.
TEST_F(DemoStylesTest, EveryStyleGivesEverySheetAPhotoAndPlacesEveryPhoto) {
    const struct {
        int Product;
        const char* Style;
        int Photos;
    } cases[] = {
        {1, "clasico", 20},    {1, "clasico", 41},    {1, "clasico", 74}, {1, "moderno", 24},
        {1, "moderno", 41},    {1, "moderno", 90},    {2, "clasico", 41}, {2, "clasico-a4", 41},
        {5, "calendario", 13}, {6, "calendario", 13}, {3, "copias", 12},  {4, "copias", 3},
    };
    QSet<QString> run;
    for (const auto& c : cases) {
        const QString style = QStringLiteral("Styles\\%1.xml").arg(QLatin1String(c.Style));
        run << QStringLiteral("%1 %2").arg(c.Product).arg(style);
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.Product).arg(style).arg(c.Photos).toStdString());
        const TResult result = Fill(c.Product, style, c.Photos);
        ASSERT_TRUE(result.Failure.isEmpty()) << result.Failure.toStdString();
        // Every photo once.
        QStringList placed;
        for (const QStringList& sheet : result.Sheets) {
            placed += sheet;
        }
        EXPECT_EQ(placed.size(), c.Photos);
        placed.removeDuplicates();
        EXPECT_EQ(placed.size(), c.Photos);
        // Every sheet but the cover shows a photo.
        QStringList without;
        for (size_t i = 0; i < result.Sheets.size(); ++i) {
            if (result.Sheets[i].isEmpty()) {
                without << result.Pages[i];
            }
        }
        EXPECT_TRUE(without.isEmpty())
            << "pages without photos: " << without.join(QStringLiteral(", ")).toStdString() << "\n"
            << result.Message.toStdString();
        EXPECT_FALSE(result.Message.contains(QStringLiteral("sin fotos"))) << result.Message.toStdString();
    }
    // Every style the demo catalogue offers on a product is among the cases.
    QSet<QString> offered;
    const auto rows = CatalogueManager->Connection().Query(
        QStringLiteral("SELECT ps.Product, f.Name FROM ProductsStyles ps JOIN Styles s ON s.ID = ps.Style "
                       "JOIN FileResources f ON f.ID = s.FileResource"));
    for (int i = 0; i < rows->RecordCount(); ++i) {
        offered << QStringLiteral("%1 %2").arg(rows->Row(i)[0].toInt()).arg(rows->Row(i)[1].toString());
    }
    EXPECT_EQ(run, offered);
}

}  // namespace
}  // namespace brv
