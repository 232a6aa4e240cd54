#include "app/DemoProject.h"

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/EntityManager.h"
#include "catalog/Products.PaperSizes.h"
#include "catalog/Products.h"
#include "dunmarro/maindefs.h"
#include "rtl/Exceptions.h"
#include "rtl/Math.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>

namespace brv {

namespace {

// The square photo book of the demo catalogue.
constexpr int kDemoProduct = 1;

struct TBookValues {
    int HORZSIZE = 400;  // the spread in millimetres
    int VERTSIZE = 200;
    int PaperSize = 0;  // the product's paper size, when it has one
    int Width = 4724;   // the spread, at the resolution below
    int Height = 2362;
    int PixelsPerInch = 300;
    int Bleed = 30;  // tenths of a millimetre
    int PagesMin = 20;
    int PagesMax = 100;
    int PagesMul = 2;
    int PageNumberFirst = 1;
    int HorzSize = 400;  // millimetres, as the product gives them (a project that differs is corrected)
    int VertSize = 200;
};

TBookValues BookValues() {
    TBookValues values;
    TProduct* product = CatalogueManager != nullptr ? CatalogueManager->Find<TProduct>(kDemoProduct) : nullptr;
    if (product != nullptr && product->Width() > 0 && product->Height() > 0 && product->PixelsPerInch() > 0) {
        values.HORZSIZE = product->HORZSIZE();
        values.VERTSIZE = product->VERTSIZE();
        TProductPaperSizeList& paperSizes = product->PaperSizes();
        values.PaperSize = paperSizes.List().empty() ? 0 : paperSizes.Default()->ID();
        values.Width = product->Width();
        values.Height = product->Height();
        values.PixelsPerInch = product->PixelsPerInch();
        values.Bleed = product->Bleed();
        values.PagesMin = product->NumberOfPagesMin();
        values.PagesMax = product->NumberOfPagesMax();
        values.PagesMul = product->NumberOfPagesMul();
        values.PageNumberFirst = product->PageNumberFirst();
        values.HorzSize = product->HORZSIZE();
        values.VertSize = product->VERTSIZE();
    }
    return values;
}

// A landscape picture: a sky from ASky down to a light horizon, a sun and two rows of hills.
QImage DrawPicture(int AWidth, int AHeight, QColor ASky, QColor AHills, double ASun) {
    QImage image(AWidth, AHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, AHeight);
    sky.setColorAt(0, ASky);
    sky.setColorAt(1, ASky.lighter(170));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 236, 170));
    p.drawEllipse(QPointF(AWidth * ASun, AHeight * 0.3), AHeight * 0.12, AHeight * 0.12);
    for (int row = 0; row < 2; ++row) {
        QPainterPath hills;
        const double base = AHeight * (0.62 + 0.14 * row);
        hills.moveTo(0, AHeight);
        hills.lineTo(0, base);
        for (int i = 0; i <= 8; ++i) {
            const double x = AWidth * i / 8.0;
            hills.quadTo(x - AWidth / 16.0, base - AHeight * (0.08 + 0.05 * ((i + row) % 3)), x, base);
        }
        hills.lineTo(AWidth, AHeight);
        p.setBrush(row == 0 ? AHills.lighter(130) : AHills);
        p.drawPath(hills);
    }
    return image;
}

}  // namespace

QString DemoProjectFileName() {
    return QDir(ProjectsFolder).filePath(QStringLiteral("Proyecto de demostración.Qrv"));
}

void MakeDemoProject(const QString& AFileName) {
    if (QFileInfo::exists(AFileName)) {
        throw Exception(QStringLiteral("El proyecto %1 ya existe").arg(AFileName));
    }
    QDir().mkpath(QFileInfo(AFileName).absolutePath());
    const TBookValues book = BookValues();
    const int page = book.Width / 2;
    const int bleed = MulDiv(book.Bleed, book.PixelsPerInch, 254);
    QTemporaryDir pictures;
    if (!pictures.isValid()) {
        throw Exception(QStringLiteral("No se pudo crear una carpeta temporal"));
    }
    // Each page shown with a photo carries one of 8 x 6 cm in its middle: every box keeps its drawn picture
    // in the project, so the demo keeps its boxes few and modest.
    const int photoWidth = MulDiv(800, book.PixelsPerInch, 254);
    const int photoHeight = MulDiv(600, book.PixelsPerInch, 254);
    struct TSpread {
        QColor Sky, Hills, Paper;
        bool Left, Right;  // the pages that show a photo
    };
    const TSpread designs[] = {
        {QColor(230, 120, 80), QColor(90, 70, 60), QColor(255, 255, 255), true, true},
        {QColor(40, 60, 120), QColor(30, 80, 90), QColor(240, 244, 250), true, false},
        {QColor(90, 160, 120), QColor(70, 110, 50), QColor(250, 250, 245), false, true},
        {QColor(200, 150, 190), QColor(120, 80, 110), QColor(255, 252, 250), true, false},
        {QColor(250, 190, 90), QColor(150, 90, 40), QColor(250, 248, 240), false, true},
        {QColor(100, 140, 220), QColor(50, 90, 140), QColor(244, 246, 250), true, true}};
    // The book's least page count: its first and last sheets hold one page each (the right and the left
    // half), every other sheet two.
    const int innerSpreads = std::max(0, (std::max(book.PagesMin, 2) - 2 + 1) / 2);
    std::vector<TSpread> spreads = {
        {QColor(70, 130, 200), QColor(60, 120, 70), QColor(250, 248, 240), false, true}};
    for (int i = 0; i < innerSpreads; ++i) {
        spreads.push_back(designs[i % std::size(designs)]);
    }
    spreads.push_back({QColor(120, 170, 210), QColor(150, 120, 60), QColor(250, 248, 240), true, false});
    TCustomAlbumStorage store(AFileName);
    TAlbum* album = store.Album();
    album->SetID(kDemoProduct);
    // The product's media and paper size: the book opens as its product describes it.
    album->SetHORZSIZE(book.HORZSIZE);
    album->SetVERTSIZE(book.VERTSIZE);
    album->SetPaperSize(book.PaperSize);
    album->SetWidth(page);
    album->SetHeight(book.Height);
    album->SetPixelsPerInch(book.PixelsPerInch);
    album->SetPageNumberFirst(book.PageNumberFirst);
    album->SetHORZSIZE(book.HorzSize);
    album->SetVERTSIZE(book.VertSize);
    album->SetNumberOfPagesMin(book.PagesMin);
    album->SetNumberOfPagesMax(book.PagesMax);
    album->SetNumberOfPagesMul(book.PagesMul);
    int number = 0;
    int photo = 0;
    for (size_t s = 0; s < spreads.size(); ++s) {
        const TSpread& spread = spreads[s];
        const bool first = s == 0;
        const bool last = s + 1 == spreads.size();
        TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
        album->Sheets()->Add(sheet);
        sheet->SetWidth(book.Width);
        sheet->SetHeight(book.Height);
        sheet->SetPixelsPerInch(book.PixelsPerInch);
        sheet->SetBleedLeft(bleed);
        sheet->SetBleedTop(bleed);
        sheet->SetBleedRight(bleed);
        sheet->SetBleedBottom(bleed);
        // The spreads between the first and the last sheet are the book's repeatable ones: the book grows
        // and shrinks by them.
        sheet->SetFlags(first || last ? sfBleedBackground : TSheetFlags(sfBleedBackground | sfRepeatable));
        sheet->SetAlphaColor(0xFF000000u | uint32_t(spread.Paper.rgb() & 0xFFFFFF));
        for (int p = first ? 1 : 0; p < (last ? 1 : 2); ++p) {
            TPage* sheetPage = TAlbumObject::Create<TPage>(&store);
            sheet->Pages()->Add(sheetPage);
            sheetPage->SetBoundRect(TRect(p * page, 0, (p + 1) * page, book.Height));
            sheetPage->SetNumber(++number);
            if (!(p == 0 ? spread.Left : spread.Right)) {
                continue;
            }
            const int left = p * page + (page - photoWidth) / 2;
            const int top = (book.Height - photoHeight) / 2;
            const TRect r(left, top, left + photoWidth, top + photoHeight);
            const QString file = pictures.filePath(QStringLiteral("foto%1.jpg").arg(++photo));
            if (!DrawPicture(640, 480, spread.Sky.darker(100 + 15 * p), spread.Hills, 0.25 + 0.4 * p)
                     .save(file, "JPEG", 90)) {
                throw Exception(QStringLiteral("No se pudo escribir %1").arg(file));
            }
            auto* box = TAlbumObject::Create<TFrameBox>(&store);
            box->SetBoundRect(r);
            sheet->Layers()->Add(box);
            if (!box->LoadFromFile(file)) {
                throw Exception(QStringLiteral("No se pudo leer %1").arg(file));
            }
            box->FixResizeLayer();
        }
        sheet->RefreshThumbnail();
    }
    album->ReNumberPages(0);
    store.Save();
    WriteLogFmt(QStringLiteral("MakeDemoProject(AFileName=%s)"), {AFileName}, 1);
}

}  // namespace brv
