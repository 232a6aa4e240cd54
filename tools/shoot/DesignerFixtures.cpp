// The fixtures of the layer inspector: a small project of one sheet and page, with the inspector on its layer
// panel showing a text box, a barcode, a pattern or a calendar layer.
#include "Fixtures.h"

#include "album/Album.Layers.BarcodeBox.h"
#include "album/Album.Layers.BrushBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "calendar/Album.Layers.Calendar.h"
#include "designer/LayerInfo.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace brv::shoot {

namespace {

// The inspector with the project it shows; the window holds no more than pointers into it.
class TLayerInfoFixture : public TLayerInfoDlg {
public:
    // Store already exists when this body runs, since member initialisers come first. At 254
    // pixels per inch ten pixels make a millimetre, so the album of 3000 x 2000 is 300 x 200 mm;
    // the sheet and its page repeat that size.
    TLayerInfoFixture() {
        Store->Album()->SetID(1102);
        Store->Album()->SetPixelsPerInch(254);
        Store->Album()->SetWidth(3000);
        Store->Album()->SetHeight(2000);
        Sheet = TAlbumObject::Create<TSheet>(Store.get());
        Store->Album()->Sheets()->Add(Sheet);
        Sheet->SetParent(Store->Album());
        Sheet->SetWidth(3000);
        Sheet->SetHeight(2000);
        Sheet->SetAlphaColor(0xFFFFFFFF);
        TPage* page = TAlbumObject::Create<TPage>(Store.get());
        Sheet->Pages()->Add(page);
        page->SetBoundRect(TRect(0, 0, 3000, 2000));
        page->SetNumber(1);
        page->SetCategory(1);
    }

    template <class T>
    T* Add(const QString& AName, const TRect& ARect) {
        // The bounds go in before FixResizeLayer, which therefore works on the final rectangle,
        // and the layer joins the sheet only once it is filled in.
        auto* layer = TAlbumObject::Create<T>(Store.get());
        layer->SetBoundRect(ARect);
        layer->FixResizeLayer();
        layer->SetName(AName);
        layer->SetVisible(true);
        Sheet->Layers()->Add(layer);
        return layer;
    }

    // Shows the layer on the layer panel.
    std::unique_ptr<QWidget> Showing(TLayer* ALayer) {
        SetAlbum(Store->Album());
        SetSheet(Sheet);
        SetLayers(Sheet->Layers());
        SetLayer(ALayer);
        ShowPanel(2);
        show();
        QApplication::processEvents();
        // The fixture hands itself over to the caller, so it must come from new, and Showing may
        // run only once on it: a second owner would delete it again.
        return std::unique_ptr<QWidget>(this);
    }

    // Declared before Store because Store's initialiser asks it for a path. Destruction runs the
    // other way, so the store goes first and its folder is removed after it.
    QTemporaryDir Dir;
    std::unique_ptr<TCustomAlbumStorage> Store =
        std::make_unique<TCustomAlbumStorage>(Dir.filePath(QStringLiteral("inspector.Qrv")));
    TSheet* Sheet = nullptr;
};

std::unique_ptr<QWidget> TextBox() {
    auto* fixture = new TLayerInfoFixture();
    auto* text = fixture->Add<TRTFBox>(QStringLiteral("Titulo"), TRect(200, 150, 2800, 550));
    text->SetMarginLeft(30);
    text->SetMarginTop(20);
    text->SetMarginRight(30);
    text->SetMarginBottom(20);
    text->SetTransparent(true);
    text->Font().Name = QStringLiteral("Open Sans");
    // At 96 pixels per inch, 24 points are 24 * 96 / 72 = 32 pixels.
    text->Font().Height = -32;  // 24 points
    text->Font().Color = 0x804020;
    return fixture->Showing(text);
}

std::unique_ptr<QWidget> Barcode() {
    auto* fixture = new TLayerInfoFixture();
    auto* barcode =
        fixture->Add<TBarCodeBox>(QStringLiteral("%LOCALPRODUCTCODE%"), TRect(2200, 1700, 2900, 1950));
    barcode->Angle = 90;
    barcode->Barcode = ieaBarcodeEAN13;
    barcode->Slope = ieaSlopeHalf;
    barcode->Ratio = 2.5;
    barcode->Checksum = true;
    // A complete EAN-13 number: the first twelve digits weigh 20 + 3 * 23 = 89, and the final 1
    // brings the sum to 90, a multiple of ten.
    barcode->SetValue(QStringLiteral("4006381333931"));
    return fixture->Showing(barcode);
}

std::unique_ptr<QWidget> Pattern() {
    auto* fixture = new TLayerInfoFixture();
    auto* brush = fixture->Add<TBrushBox>(QStringLiteral("Fondo"), TRect(0, 0, 3000, 2000));
    // A tile of diagonal stripes in two blues.
    QImage tile(64, 64, QImage::Format_RGB888);
    tile.fill(QColor(200, 220, 245));
    QPainter painter(&tile);
    painter.setPen(QPen(QColor(40, 90, 170), 10));
    // Each line climbs 64 pixels over a width of 64, and the step of 32 divides the tile size, so
    // the stripes meet when tiles are laid side by side. The lines at -64 and 64 only touch a
    // corner, but the wide pen paints there what the neighbouring tile needs.
    for (int x = -64; x <= 64; x += 32) {
        painter.drawLine(x, 64, x + 64, 0);
    }
    painter.end();
    const QString file = fixture->Dir.filePath(QStringLiteral("rayas.png"));
    tile.save(file);
    brush->LoadFromFile(file);
    brush->SetFlags(brush->Flags() | lyBackground);
    return fixture->Showing(brush);
}

std::unique_ptr<QWidget> Calendar() {
    RegisterCalendarBoxKind();
    auto* fixture = new TLayerInfoFixture();
    auto* calendar = fixture->Add<TCalendarBox>(QStringLiteral("Calendario"), TRect(200, 700, 2800, 1900));
    calendar->LoadFromFile(QDir(ShareFolder()).filePath(QStringLiteral("Calendars/Mensual.xml")), 1);
    calendar->SetTheme(2);
    calendar->SetLanguage(3082);
    return fixture->Showing(calendar);
}

// Runs while the program's globals are initialised. It stores functions and builds no window,
// which matters because a widget needs a QApplication first.
[[maybe_unused]] const bool registered = [] {
    RegisterFixture(QStringLiteral("layer-info-text"), TextBox);
    RegisterFixture(QStringLiteral("layer-info-barcode"), Barcode);
    RegisterFixture(QStringLiteral("layer-info-pattern"), Pattern);
    RegisterFixture(QStringLiteral("layer-info-calendar"), Calendar);
    return true;
}();

}  // namespace

}  // namespace brv::shoot
