/*
 * Writes the PDF data sheet of a product: a page with its sizes and advice, then a measured
 * drawing of the front and, if there is one, of the back. The order of calls is Open(), Execute()
 * once for each code to describe, and Close(); WriteProductSheet() does this for a whole product.
 * Execute() sets Product and Fold, which the information page reads, and picks the album to draw.
 * Layout numbers are tenths of a millimetre, turned into pixels of a 3508 x 2480 page that is
 * scaled to the output device.
 */
#include "wizard/ProductInfo.pdf.h"

#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "dunmarro/maindefs.h"
#include "platform/imagepack/IEBitmap.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/Format.h"
#include "rtl/Math.h"
#include "skin/Skin.h"
#include "wizard/frames/Assistant.Frames.Grid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUuid>

namespace brv {

namespace {

const QColor kRed(255, 0, 0);

QColor Grey(int AValue) { return QColor(AValue, AValue, AValue); }

// A font of APoints points on the 300 pixels per inch page.
QFont PageFont(const QString& AFamily, double APoints, bool ABold = false, bool AItalic = false) {
    QFont font(AFamily);
    // The size is set in pixels, so the text does not depend on the resolution of the device
    // painted on: 31 points give 31 * 300 / 72 = 129.17, thus 129 pixels.
    font.setPixelSize(static_cast<int>(Round(APoints * TProductInfoPDF::PixelsPerInch / 72.0)));
    font.setBold(ABold);
    font.setItalic(AItalic);
    // Without ligatures, so that the sheet's words read back letter by letter ("fi", not one glyph).
    font.setStyleStrategy(QFont::PreferNoShaping);
    // The light face is asked for as a weight of Open Sans; it is set last and so replaces the
    // weight from ABold.
    if (AFamily == QLatin1String("Open Sans Light")) {
        font.setFamily(QStringLiteral("Open Sans"));
        font.setWeight(QFont::Light);
    }
    return font;
}

// The text pen of the page: x and the baseline y in page pixels.
class TPen {
public:
    explicit TPen(QPainter& APainter) : FPainter(APainter) {}

    void MoveTo(int AX, int AY) { FPosition = QPointF(TProductInfoPDF::ToPixels(AX), TProductInfoPDF::ToPixels(AY)); }
    void MoveBy(int ADX) { FPosition.rx() += TProductInfoPDF::ToPixels(ADX); }
    QPointF Position() const { return FPosition; }
    void SetPosition(const QPointF& AValue) { FPosition = AValue; }

    // Draws at the pen with the baseline on it: left-aligned (the pen moves on), centred or right-aligned;
    // a text turned by 90 degrees is centred on the pen.
    void Write(const QString& AText, Qt::Alignment AAlign = Qt::AlignLeft, bool ATurned = false) {
        const QFontMetricsF metrics(FPainter.font());
        const double width = metrics.horizontalAdvance(AText);
        if (ATurned) {
            FPainter.save();
            // After the turn the text runs upwards. The ascent taken off here and added back as
            // the baseline cancels out, so the baseline lies at the pen's x and the text reaches
            // from y + width / 2 up to y - width / 2.
            FPainter.translate(FPosition.x() - metrics.ascent(), FPosition.y() + width / 2);
            FPainter.rotate(-90);
            FPainter.drawText(QPointF(0, metrics.ascent()), AText);
            FPainter.restore();
            return;
        }
        double x = FPosition.x();
        if (AAlign & Qt::AlignHCenter) {
            x -= width / 2;
        } else if (AAlign & Qt::AlignRight) {
            x -= width;
        }
        FPainter.drawText(QPointF(x, FPosition.y()), AText);
        // Only left-aligned text moves the pen, so a label and its value can follow each other on
        // one line.
        if (AAlign & Qt::AlignLeft) {
            FPosition.rx() += width;
        }
    }
    // A paragraph from the pen to ARight (design units), wrapped at words; the pen then goes to the start of
    // the line under it.
    void Paragraph(const QString& AText, int ARight) {
        const QFontMetricsF metrics(FPainter.font());
        // The box starts an ascent above the pen, which puts the first baseline on the pen, and
        // reaches to the page's bottom. Further lines begin at the pen's x, so a text after a
        // label stays indented beside it.
        const QRectF box(FPosition.x(), FPosition.y() - metrics.ascent(),
                         TProductInfoPDF::ToPixels(ARight) - FPosition.x(),
                         TProductInfoPDF::PHYSICALHEIGHT - (FPosition.y() - metrics.ascent()));
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
        const QRectF measured = FPainter.boundingRect(box, flags, AText);
        FPainter.drawText(box, flags, AText);
        FPosition = QPointF(0, measured.bottom() + metrics.height());
    }

private:
    QPainter& FPainter;
    QPointF FPosition;
};

// The flat cap ends the line exactly at its points. The painter keeps this pen afterwards, so text
// written next needs its own colour set again.
void Line(QPainter& APainter, const QColor& AColour, int AWidth, QPointF AFrom, QPointF ATo) {
    APainter.setPen(QPen(AColour, TProductInfoPDF::ToPixels(AWidth), Qt::SolidLine, Qt::FlatCap));
    APainter.drawLine(AFrom, ATo);
}

double Px(int ADesign) { return TProductInfoPDF::ToPixels(ADesign); }

// A catalogue picture with its alpha.
QImage CataloguePicture(int AID) {
    TFileResource* file = GetFileResource(AID);
    return LoadCataloguePicture(file->FileName());
}

// The part of a picture whose pixels are not fully transparent.
QImage CropToOpaque(const QImage& APicture) {
    if (!APicture.hasAlphaChannel()) {
        return APicture;
    }
    QRect drawn;
    for (int y = 0; y < APicture.height(); ++y) {
        for (int x = 0; x < APicture.width(); ++x) {
            if (qAlpha(APicture.pixel(x, y)) != 0) {
                drawn = drawn.united(QRect(x, y, 1, 1));
            }
        }
    }
    return drawn.isEmpty() ? APicture : APicture.copy(drawn);
}

// Removes a leading scheme and the slashes at the end; a path in between stays. Without MainDefs
// the default hosts are used.
QString RetailAddress() {
    const QString url = MainDefs != nullptr ? MainDefs->ServiceHosts().RetailURL : DefaultServiceHosts().RetailURL;
    QString host = url;
    host.remove(QRegularExpression(QStringLiteral("^[a-zA-Z]+://")));
    while (host.endsWith(u'/')) {
        host.chop(1);
    }
    return host;
}

}  // namespace

TProductInfoPDF::TProductInfoPDF() = default;

// The painter must be gone before the writer it draws on.
TProductInfoPDF::~TProductInfoPDF() {
    FPainter.reset();
    PDF.reset();
}

// 254 design units are 25.4 mm, one inch, and give PixelsPerInch pixels, so a unit is a tenth of a
// millimetre. Fractions of a unit are rounded away first.
int TProductInfoPDF::ToPixels(double ADesign) { return MulDiv(static_cast<int>(Round(ADesign)), PixelsPerInch, 254); }

double TProductInfoPDF::Millimetres(int APixels, int APixelsPerInch) {
    return static_cast<double>(Round(APixels * 254.0 / APixelsPerInch * 0.4)) / 4;
}

void TProductInfoPDF::Open(const QString& AFileName) {
    FFileName = AFileName;
    PDF = std::make_unique<QPdfWriter>(AFileName);
    PDF->setCreator(QStringLiteral("Brevane"));
    PDF->setResolution(PixelsPerInch);
    // The size is A4 already lying on its side, so Portrait here keeps the width of 842 points.
    PDF->setPageLayout(QPageLayout(QPageSize(QSizeF(842, 595), QPageSize::Point), QPageLayout::Portrait,
                                   QMarginsF(0, 0, 0, 0)));
    FPageCount = 0;
}

// The painter must end before the writer goes, as that finishes the document. A second call finds
// both pointers empty and does nothing.
void TProductInfoPDF::Close() {
    if (FPainter) {
        FPainter->end();
        FPainter.reset();
    } else if (PDF) {
        // A file without pages still ends as a valid document.
        QPainter painter(PDF.get());
    }
    PDF.reset();
}

// ADraw may run twice, once for the debug picture and once for the document, so it must draw the
// same each time. AIndex only numbers the debug picture.
void TProductInfoPDF::AddPage(const std::function<void(QPainter&)>& ADraw, int AIndex) {
    Assert(PDF != nullptr, QStringLiteral("TProductInfoPDF: not open"));
    if (DebugLevel.load() == 0) {
        QImage picture(PHYSICALWIDTH, PHYSICALHEIGHT, QImage::Format_RGB32);
        {
            QPainter painter(&picture);
            ADraw(painter);
        }
        TIEBitmap bitmap;
        ImageToIEBitmap(picture, bitmap);
        QDir().mkpath(UserDataFolder + QStringLiteral("/tmp"));
        TImageEnIO(&bitmap).SaveToFile(UserDataFolder + QStringLiteral("/tmp/imagen%1.psd").arg(AIndex), ioPSD);
    }
    // Starting a painter on the writer opens the first page, so newPage() is called only from the
    // second on; otherwise the document would begin with an empty page.
    if (!FPainter) {
        FPainter = std::make_unique<QPainter>(PDF.get());
    } else {
        PDF->newPage();
    }
    // The page device is sized by the writer; the drawing is designed for 3508 x 2480 pixels.
    FPainter->save();
    // 842 x 595 points at 300 per inch come to about 3508 x 2479 pixels, not quite the design
    // height, hence a scale for each axis.
    const QRect device = FPainter->viewport();
    FPainter->scale(static_cast<double>(device.width()) / PHYSICALWIDTH,
                    static_cast<double>(device.height()) / PHYSICALHEIGHT);
    ADraw(*FPainter);
    // Undoes the scale, which would otherwise multiply from page to page, along with the font, pen
    // and brush ADraw left.
    FPainter->restore();
    ++FPageCount;
}

// A product without a template is drawn from AProject; with a template AProject is not used. A
// call adds two or three pages to the open document, so it can be repeated for further codes.
void TProductInfoPDF::Execute(TLocalProductCode* ALocalProductCode, TAlbum* AProject) {
    Assert(ALocalProductCode != nullptr, QStringLiteral("TProductInfoPDF.Execute: a retail code is required"));
    Product = CatalogueManager->Find<TProduct>(ALocalProductCode->Product());
    Fold = CatalogueManager->Find<TLeafletFold>(ALocalProductCode->Fold());
    if (Product != nullptr && Product->Template() == nullptr && AProject != nullptr) {
        // The project already carries its own fold: it is drawn as it stands.
        AddPages(*AProject);
        return;
    }
    if (Product == nullptr || Product->Template() == nullptr) {
        throw Exception(QStringLiteral("El producto no tiene plantilla"));
    }
    // The template is opened as a copy under a unique name, so that the fold set below does not
    // touch the catalogue's file and two runs do not share one.
    QDir().mkpath(UserDataFolder + QStringLiteral("/tmp"));
    const QString copy = UserDataFolder + QStringLiteral("/tmp/") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".Qrv");
    // Guards run in reverse order: the store's, declared later, closes it first, then this one
    // deletes the copy. Swapped, the file would be removed while the store still has it.
    const auto removeCopy = qScopeGuard([&copy] { QFile::remove(copy); });
    QFile::remove(copy);
    if (!QFile::copy(Product->Template()->FileName(), copy)) {
        throw Exception(QStringLiteral("No se pudo copiar la plantilla %1").arg(Product->Template()->FileName()));
    }
    // QFile::copy() also takes over the permissions; a read-only template would leave a copy that
    // cannot be written.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    auto store = std::make_unique<TCustomAlbumStorage>(copy);
    const auto closeStore = qScopeGuard([&store] { store.reset(); });
    TAlbum* album = store->Album();
    album->SetFoldID(0);
    album->SetFold(Fold);
    AddPages(*album);
}

void TProductInfoPDF::AddPages(TAlbum& AAlbum) {
    TSheetList* sheets = AAlbum.Sheets();
    if (sheets == nullptr || sheets->Count() == 0) {
        throw Exception(QStringLiteral("La plantilla del producto no tiene hojas"));
    }
    // Taken before the pages are added, as AddPage() raises FPageCount: with a front and a back
    // the first code has pages 1 to 3 and the second starts at 4.
    const int first = FPageCount;
    AddPage([&](QPainter& APainter) { DrawInformationPage(APainter, AAlbum); }, first + 1);
    AddPage([&](QPainter& APainter) { DrawSheetPage(APainter, AAlbum, *sheets->Get(0), true); }, first + 2);
    // A single-sided product has no back to draw.
    if (sheets->Count() > 1) {
        AddPage([&](QPainter& APainter) { DrawSheetPage(APainter, AAlbum, *sheets->Get(1), false); },
                first + 3);
    }
}

// Needs at least one sheet, which AddPages() has checked, and Product set; a null Fold just adds
// nothing to the title.
void TProductInfoPDF::DrawInformationPage(QPainter& APainter, TAlbum& AAlbum) {
    TSheet& sheet = *AAlbum.Sheets()->Get(0);
    APainter.fillRect(QRect(0, 0, PHYSICALWIDTH, PHYSICALHEIGHT), Qt::white);
    APainter.fillRect(QRectF(QPointF(Px(70), Px(70)), QPointF(Px(2900), Px(270))), kRed);
    const QImage logo = CropToOpaque(CataloguePicture(9512));
    if (!logo.isNull() && logo.height() > 0) {
        const QRectF inset(QPointF(Px(100), Px(100)), QPointF(Px(2870), Px(240)));
        // The logo is scaled to the height of the red bar's inset and its width follows: 400 x 100
        // pixels become 560 x 140 units. The width stops at that of the inset.
        const double width = std::min(inset.width(), inset.height() * logo.width() / logo.height());
        APainter.setRenderHint(QPainter::SmoothPixmapTransform);
        APainter.drawImage(QRectF(inset.left(), inset.top(), width, inset.height()), logo);
    }
    APainter.setBrush(Qt::NoBrush);
    APainter.setPen(Qt::black);
    TPen pen(APainter);
    APainter.setFont(PageFont(QStringLiteral("Oswald"), 31, true));
    QString title = Product->Name();
    if (Fold != nullptr) {
        title += QStringLiteral(", ") + Fold->Name();
    }
    pen.MoveTo(70, 419);
    pen.Paragraph(title, 2900);

    const int ppi = sheet.PixelsPerInch() > 0 ? sheet.PixelsPerInch() : AAlbum.PixelsPerInch();
    // The folded size is taken from the widest page, the first one if several are equal. With no
    // pages it is printed as 0 x 0.
    TPage* widest = nullptr;
    for (int i = 0; i < sheet.Pages()->Count(); ++i) {
        TPage* page = sheet.Pages()->Get(i);
        if (widest == nullptr || page->Width() > widest->Width()) {
            widest = page;
        }
    }
    const QFont label = PageFont(QStringLiteral("Open Sans"), 15, true, true);
    const QFont value = PageFont(QStringLiteral("Open Sans Light"), 15);
    // Writes one line: the label in bold italics, then the value from where the label left the
    // pen.
    const auto measure = [&](int AY, const QString& ALabel, const QString& AFormat, int AWidth, int AHeight) {
        pen.MoveTo(283, AY);
        APainter.setFont(label);
        pen.Write(ALabel);
        APainter.setFont(value);
        pen.Write(Format(AFormat, {Millimetres(AWidth, ppi), Millimetres(AHeight, ppi)}));
    };
    const TRect bleed = sheet.BleedBox();
    measure(825, QStringLiteral("Tamaño total de datos "), QStringLiteral("(incluido sangrado): %f x %f mm."),
            bleed.Width(), bleed.Height());
    measure(1016, QStringLiteral("Tamaño final abierto: "), QStringLiteral("%f x %f mm."), sheet.Width(), sheet.Height());
    measure(1208, QStringLiteral("Tamaño final cerrado: "), QStringLiteral("%f x %f mm."),
            widest != nullptr ? widest->Width() : 0, widest != nullptr ? widest->Height() : 0);
    pen.MoveTo(283, 1399);
    APainter.setFont(label);
    pen.Write(QStringLiteral("Resolución: "));
    APainter.setFont(value);
    pen.Paragraph(Format(QStringLiteral("Si crea su diseño a través de un programa externo de maquetación, puede "
                                        "importarlo al programa realizando el diseño a %d dpi, en sRGB y guardarlo "
                                        "en formato JPEG (mínima compresión)."),
                         {Product->PixelsPerInch()}),
                  2900);
    pen.MoveTo(283, 1718);
    APainter.setFont(label);
    pen.Write(QStringLiteral("Recomendaciones: "));
    pen.MoveBy(15);
    APainter.setFont(value);
    pen.Paragraph(QStringLiteral("Guarde una distancia de seguridad mínima de 4 mm respecto a la linea de corte, sobre "
                                 "todo si inserta textos para evitar cortes indeseados o bien que estos queden "
                                 "demasido cerca del corte."),
                  2900);
    Line(APainter, kRed, 9, QPointF(Px(70), Px(1950)), QPointF(Px(2900), Px(1950)));
    APainter.setFont(PageFont(QStringLiteral("Open Sans Light"), 18));
    APainter.setPen(kRed);
    pen.MoveTo(2900, 2015);
    pen.Write(RetailAddress(), Qt::AlignRight);
}

// The fills are laid over each other from the outside in, then come the measures, the fold lines
// and the legend. AFront only chooses the heading; the rest follows from the sheet's boxes and
// pages.
void TProductInfoPDF::DrawSheetPage(QPainter& APainter, TAlbum& AAlbum, TSheet& ASheet, bool AFront) {
    APainter.fillRect(QRect(0, 0, PHYSICALWIDTH, PHYSICALHEIGHT), Qt::white);
    APainter.setBrush(Qt::NoBrush);
    TPen pen(APainter);
    APainter.setFont(PageFont(QStringLiteral("Oswald"), 31, true));
    APainter.setPen(Grey(127));
    pen.MoveTo(70, 189);
    pen.Write(AFront ? QStringLiteral("ANVERSO") : QStringLiteral("REVERSO"));

    const TRect B = ASheet.BleedBox();
    const TRect M = ASheet.MediaBox();
    const int ppi = ASheet.PixelsPerInch() > 0 ? ASheet.PixelsPerInch() : AAlbum.PixelsPerInch();
    // The drawing area: 264.5 mm wide, at most 125.7 mm high.
    double areaWidth = Px(2645);
    // The height follows from the full width; if it is too great, it is capped and the width
    // follows instead. A bleed box of 2000 x 1000 would be 1322.5 units high, so it becomes 2514 x
    // 1257.
    double areaHeight = B.Width() > 0 ? areaWidth * B.Height() / B.Width() : 0;
    if (areaHeight > Px(1257)) {
        areaHeight = Px(1257);
        areaWidth = B.Height() > 0 ? areaHeight * B.Width() / B.Height() : 0;
    }
    const double areaLeft = Px(217);
    const double areaTop = Px(304);
    const double sx = B.Width() > 0 ? areaWidth / B.Width() : 0;
    const double sy = B.Height() > 0 ? areaHeight / B.Height() : 0;
    // The bleed box's corner lands on the area's corner wherever its own origin lies. Rounding to
    // whole pixels makes fills and lines that share an edge meet exactly.
    const auto map = [&](double AX, double AY) {
        return QPointF(static_cast<double>(Round(areaLeft + (AX - B.Left) * sx)),
                       static_cast<double>(Round(areaTop + (AY - B.Top) * sy)));
    };
    const auto mapRect = [&](const TRect& ARect) {
        return QRectF(map(ARect.Left, ARect.Top), map(ARect.Right, ARect.Bottom));
    };
    const QRectF bleed = mapRect(B);
    const QRectF media = mapRect(M);
    // Each fill leaves a rim of the one before: the pink bleed, the red cut line, grey for the
    // safety distance and white for the inside of the pages.
    APainter.fillRect(bleed, QColor(255, 178, 178));
    const int frame = ToPixels(4);
    APainter.setPen(QPen(kRed, 1));
    // One-pixel rectangles, each a step further in, keep the outer edge of the frame on the cut
    // line; a thick pen would spread to both sides of it. The extra -1 allows for the pixel that
    // drawRect() adds at the right and bottom.
    for (int i = 0; i < frame; ++i) {
        APainter.drawRect(media.adjusted(i, i, -i - 1, -i - 1));
    }
    APainter.fillRect(media.adjusted(frame, frame, -frame, -frame), Grey(210));
    // 4 mm on the paper, not scaled with the sheet, and the same figure as in the advice on the
    // information page. It is taken off each page, so grey also shows on both sides of a fold.
    const double safety = Px(40);
    TPageList* pages = ASheet.Pages();
    for (int i = 0; i < pages->Count(); ++i) {
        const QRectF page = mapRect(pages->Get(i)->BoundRect());
        APainter.fillRect(page.adjusted(safety, safety, -safety, -safety), Qt::white);
    }

    const QFont measureFont = PageFont(QStringLiteral("Open Sans"), 8);
    const auto slash = [&](const QColor& AColour, double AX, double AY1, double AY2, int AHalf = 14) {
        Line(APainter, AColour, 2, QPointF(AX - Px(AHalf), AY1), QPointF(AX + Px(AHalf), AY2));
    };
    // Width measures above the drawing.
    Line(APainter, Grey(157), 2, QPointF(bleed.left() - Px(22), Px(244)), QPointF(bleed.right() + Px(22), Px(244)));
    for (double x : {bleed.left(), bleed.right()}) {
        Line(APainter, Grey(31), 4, QPointF(x, Px(226)), QPointF(x, Px(296)));
        slash(Grey(31), x, Px(230), Px(258));
    }
    APainter.setFont(measureFont);
    APainter.setPen(Grey(127));
    const QString both = QStringLiteral("%f mm sangre incluida (%f mm tamaño final)");
    pen.SetPosition(QPointF((bleed.left() + bleed.right()) / 2, Px(224)));
    pen.Write(Format(both, {Millimetres(B.Width(), ppi), Millimetres(M.Width(), ppi)}), Qt::AlignHCenter);
    // The second line, closer to the drawing, spans only the cut size; its ticks are set page by
    // page further down.
    Line(APainter, Grey(157), 2, QPointF(media.left() - Px(8), Px(282)), QPointF(media.right() + Px(8), Px(282)));

    // Height measures left of the drawing.
    Line(APainter, Grey(157), 2, QPointF(Px(157), bleed.top() - Px(22)), QPointF(Px(157), bleed.bottom() + Px(22)));
    for (double y : {bleed.top(), bleed.bottom()}) {
        Line(APainter, Grey(31), 4, QPointF(Px(139), y), QPointF(Px(209), y));
        Line(APainter, Grey(31), 2, QPointF(Px(143), y - Px(14)), QPointF(Px(171), y + Px(14)));
    }
    APainter.setPen(Grey(127));
    pen.SetPosition(QPointF(Px(137), (bleed.top() + bleed.bottom()) / 2));
    pen.Write(Format(both, {Millimetres(B.Height(), ppi), Millimetres(M.Height(), ppi)}), Qt::AlignHCenter, true);
    Line(APainter, Grey(157), 2, QPointF(Px(195), media.top() - Px(8)), QPointF(Px(195), media.bottom() + Px(8)));
    for (double y : {media.top(), media.bottom()}) {
        Line(APainter, Grey(31), 4, QPointF(Px(177), y), QPointF(Px(209), y));
        Line(APainter, Grey(31), 2, QPointF(Px(181), y - Px(14)), QPointF(Px(209), y + Px(14)));
    }
    if (pages->Count() > 0) {
        const TRect last = pages->Get(pages->Count() - 1)->BoundRect();
        APainter.setPen(Grey(127));
        pen.SetPosition(QPointF(Px(187), map(0, (last.Top + last.Bottom) / 2.0).y()));
        pen.Write(Format(QStringLiteral("%f mm <=> %d px"), {Millimetres(ASheet.Height(), AAlbum.PixelsPerInch()),
                                                             ASheet.Height()}),
                  Qt::AlignHCenter, true);
    }

    // Page edges, fold lines and page widths.
    const int foldHalf = ToPixels(2);
    // Each page marks its left edge, and the last one its right edge too, so n pages give n + 1
    // marks. The left edge of the first page is the outside of the sheet; the n - 1 inner edges
    // are the folds.
    for (int i = 0; i < pages->Count(); ++i) {
        const TRect P = pages->Get(i)->BoundRect();
        const QPointF T = map(P.Left, B.Top);
        const QPointF U = map(P.Left, B.Bottom);
        slash(Qt::black, T.x(), Px(268), Px(296));
        if (i == 0) {
            Line(APainter, Grey(31), 4, QPointF(T.x(), T.y() - Px(41)), T);
        } else {
            // Five one-pixel lines side by side, from -2 to 2, make the fold line. Dash lengths
            // grow with the pen's width, so one wide pen would stretch the pattern.
            for (int d = -foldHalf; d <= foldHalf; ++d) {
                APainter.setPen(QPen(Grey(31), 1, Qt::DashDotLine));
                APainter.drawLine(QPointF(T.x() + d, T.y() - Px(41)), QPointF(T.x() + d, T.y()));
                APainter.setPen(QPen(QColor(0, 0, 255), 1, Qt::DashDotLine));
                APainter.drawLine(QPointF(T.x() + d, T.y()), QPointF(U.x() + d, U.y()));
                APainter.setPen(QPen(Grey(31), 1, Qt::DashDotLine));
                APainter.drawLine(QPointF(U.x() + d, U.y()), QPointF(U.x() + d, U.y() + Px(41)));
            }
        }
        if (i == pages->Count() - 1) {
            const QPointF V = map(P.Right, B.Top);
            Line(APainter, Grey(31), 4, QPointF(V.x(), Px(258)), QPointF(V.x(), Px(296)));
            slash(Grey(31), V.x(), Px(268), Px(296));
        }
        APainter.setFont(measureFont);
        APainter.setPen(Grey(127));
        pen.SetPosition(QPointF(map((P.Left + P.Right) / 2.0, 0).x(), Px(274)));
        pen.Write(Format(QStringLiteral("%f mm <=> %d px"), {Millimetres(P.Width(), ppi), P.Width()}),
                  Qt::AlignHCenter);
    }

    // The legend.
    APainter.setFont(PageFont(QStringLiteral("Open Sans"), 11));
    // The places are design units. The first three texts are centred inside the area of the
    // picture drawn next, and show through its transparent parts; the fold text starts just right
    // of it.
    const struct {
        QString Text;
        QColor Colour;
        int X, Y;
        Qt::Alignment Align;
    } legend[] = {
        {QStringLiteral("Distancia de seguridad"), Grey(143), 1002, 1863, Qt::AlignHCenter},
        {QStringLiteral("Linea de corte"), kRed, 1002, 1935, Qt::AlignHCenter},
        {QStringLiteral("Sangre"), Grey(31), 1002, 2006, Qt::AlignHCenter},
        {QStringLiteral("Linea de pliegue"), QColor(0, 172, 238), 2033, 1845, Qt::AlignLeft},
    };
    for (const auto& item : legend) {
        APainter.setPen(item.Colour);
        pen.MoveTo(item.X, item.Y);
        pen.Write(item.Text, item.Align);
    }
    const QImage key = CataloguePicture(52611);
    if (!key.isNull()) {
        APainter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The part used is at most 1728 x 450 pixels, the size of the target in design units, so
        // one pixel fills one unit. A smaller picture is used whole and stretched.
        APainter.drawImage(QRectF(QPointF(Px(303), Px(1580)), QPointF(Px(2031), Px(2030))), key,
                           QRectF(0, 0, std::min(1728, key.width()), std::min(450, key.height())));
    }
}

// ---------------------------------------------------------------------------------------------------------
// The product's sheet

QString SanitizeFileName(const QString& AName) {
    QString result;
    // Each forbidden character becomes its own underscore, so a/b?.pdf turns into a_b_.pdf.
    for (const QChar c : AName) {
        const bool bad = c.unicode() < 32 || c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' ||
                         c == u'"' || c == u'<' || c == u'>' || c == u'|' || c.unicode() == 127;
        result += bad ? QChar(u'_') : c;
    }
    // Dots and spaces go from the front, only spaces from the end. A name with nothing left
    // becomes "producto".
    while (!result.isEmpty() && (result.front() == u'.' || result.front() == u' ')) {
        result.remove(0, 1);
    }
    while (!result.isEmpty() && result.back() == u' ') {
        result.chop(1);
    }
    return result.isEmpty() ? QStringLiteral("producto") : result;
}

// Takes the template's name without its folder, cutting at both kinds of slash, and without its
// last extension: cards\flyer.v2.qrv gives flyer.v2.pdf. A name whose only dot is its first
// character is not cut. Without a template the product's name serves.
QString ProductSheetFileName(TProduct& AProduct) {
    if (TFileResource* file = AProduct.Template()) {
        QString name = file->Name();
        name = name.mid(name.lastIndexOf(u'\\') + 1);
        name = name.mid(name.lastIndexOf(u'/') + 1);
        const qsizetype dot = name.lastIndexOf(u'.');
        return SanitizeFileName((dot > 0 ? name.left(dot) : name) + QStringLiteral(".pdf"));
    }
    return SanitizeFileName(AProduct.Name() + QStringLiteral(".pdf"));
}

// Adds one set of pages for each fold that has a code, taking the first such code, or a single set
// from the default code when the product has no folds. On failure the file is removed and the
// exception goes on to the caller.
void WriteProductSheet(TProduct& AProduct, const QString& AFileName) {
    TProductInfoPDF writer;
    try {
        writer.Open(AFileName);
        const std::vector<TLeafletFold*>& folds = AProduct.Folds();
        if (folds.empty()) {
            writer.Execute(AProduct.DefaultLocalProductCode());
        } else {
            for (TLeafletFold* fold : folds) {
                for (TLocalProductCode* code : AProduct.LocalProductCodes()) {
                    if (code->Fold() == fold->ID()) {
                        writer.Execute(code);
                        break;
                    }
                }
            }
        }
        writer.Close();
    } catch (...) {
        // The writer has to let go of the file before it is deleted.
        writer.Close();
        QFile::remove(AFileName);
        throw;
    }
}

}  // namespace brv
