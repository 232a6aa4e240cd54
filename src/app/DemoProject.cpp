#include "app/DemoProject.h"

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/EntityManager.h"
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
    int Width = 4724;  // the spread, at the resolution below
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
    const int margin = MulDiv(100, book.PixelsPerInch, 254);  // 1 cm
    QTemporaryDir pictures;
    if (!pictures.isValid()) {
        throw Exception(QStringLiteral("No se pudo crear una carpeta temporal"));
    }
    struct TSpread {
        QColor Sky, Hills, Paper;
        // 1: a photo over the whole spread; 2: one per page; 3: one on the left, two on the right; 4: the book's
        // first sheet, one page on the right with its photo; 5: the book's last sheet, one page on the left.
        int Photos;
    };
    const TSpread spreads[] = {{QColor(70, 130, 200), QColor(60, 120, 70), QColor(250, 248, 240), 4},
                               {QColor(230, 120, 80), QColor(90, 70, 60), QColor(255, 255, 255), 3},
                               {QColor(40, 60, 120), QColor(30, 80, 90), QColor(240, 244, 250), 1},
                               {QColor(120, 170, 210), QColor(150, 120, 60), QColor(250, 248, 240), 5}};
    TCustomAlbumStorage store(AFileName);
    TAlbum* album = store.Album();
    album->SetID(kDemoProduct);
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
    for (const TSpread& spread : spreads) {
        TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
        album->Sheets()->Add(sheet);
        sheet->SetWidth(book.Width);
        sheet->SetHeight(book.Height);
        sheet->SetPixelsPerInch(book.PixelsPerInch);
        sheet->SetBleedLeft(bleed);
        sheet->SetBleedTop(bleed);
        sheet->SetBleedRight(bleed);
        sheet->SetBleedBottom(bleed);
        sheet->SetFlags(sfBleedBackground);
        sheet->SetAlphaColor(0xFF000000u | uint32_t(spread.Paper.rgb() & 0xFFFFFF));
        // The book's first page is the right half of its first sheet and its last page the left half of its
        // last sheet.
        for (int p = spread.Photos == 4 ? 1 : 0; p < (spread.Photos == 5 ? 1 : 2); ++p) {
            TPage* sheetPage = TAlbumObject::Create<TPage>(&store);
            sheet->Pages()->Add(sheetPage);
            sheetPage->SetBoundRect(TRect(p * page, 0, (p + 1) * page, book.Height));
            sheetPage->SetNumber(++number);
        }
        std::vector<TRect> boxes;
        const int h = book.Height - 2 * margin;
        if (spread.Photos == 1) {
            boxes.push_back(TRect(margin, margin, book.Width - margin, book.Height - margin));
        } else if (spread.Photos == 4) {
            boxes.push_back(TRect(page + margin, margin, book.Width - margin, book.Height - margin));
        } else if (spread.Photos == 5) {
            boxes.push_back(TRect(margin, margin, page - margin, book.Height - margin));
        } else if (spread.Photos == 2) {
            boxes.push_back(TRect(margin, margin, page - margin, book.Height - margin));
            boxes.push_back(TRect(page + margin, margin, book.Width - margin, book.Height - margin));
        } else {
            boxes.push_back(TRect(margin, margin, page - margin, book.Height - margin));
            boxes.push_back(TRect(page + margin, margin, book.Width - margin, margin + (h - margin) / 2));
            boxes.push_back(
                TRect(page + margin, margin + (h - margin) / 2 + margin, book.Width - margin, book.Height - margin));
        }
        for (size_t b = 0; b < boxes.size(); ++b) {
            const TRect& r = boxes[b];
            const QString file = pictures.filePath(QStringLiteral("foto%1.jpg").arg(++photo));
            const QColor sky = spread.Sky.darker(100 + 15 * int(b));
            if (!DrawPicture(1200, std::max(1, 1200 * r.Height() / std::max(1, r.Width())), sky, spread.Hills,
                             0.25 + 0.2 * b)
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
            box->Update();
        }
        sheet->RefreshThumbnail();
    }
    album->ReNumberPages(0);
    store.Save();
}

}  // namespace brv
