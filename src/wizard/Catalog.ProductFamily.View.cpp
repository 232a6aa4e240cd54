/*
 * Builds a page of six clickable picture panels from one table of node IDs, texts, pictures and
 * design rectangles. The constructor creates the widgets, and FormResize takes their places from
 * FamilyLayout and scales pictures and fonts to match. Mouse events on a panel or its labels pass
 * through eventFilter, which turns them into highlighting or into FamilyClick, and that hands the
 * node to the host. FCurrent and FCurrentPanelStyle together hold the highlight, so the page
 * tracks one highlighted panel at a time.
 */
#include "wizard/Catalog.ProductFamily.View.h"

#include "catalog/Entities.h"
#include "dunmarro/maindefs.h"
#include "rtl/Math.h"

#include <QCursor>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace brv {

namespace {

// The const char* members point at string literals, which live as long as the program. Design
// places the panel inside a block that runs from (130, 140) to (1790, 1020).
struct TFamilyDesign {
    int NodeID;
    const char* PanelName;
    QString SkinData;  // empty: the plain albums panel
    const char* ImageName;
    const char* TitleName;
    QString Title;
    const char* TextName;
    QString Text;
    const char* Picture;
    TRect Design;  // left, top, right, bottom in design coordinates
};

// The order of the rows matters: FamilyLayout picks label places by index, FormResize pairs
// Designs()[i] with FPanels[i], and the hover code treats panel 0 as the one without a skin name.
// The node IDs match those in TCatalogStepPage::Families(), so a panel and its menu button lead to
// the same node.
const std::array<TFamilyDesign, 6>& Designs() {
    static const std::array<TFamilyDesign, 6> designs = {{
        {2742, "Panel2", QString(), "Image2", "Label11", QStringLiteral("Álbumes digitales"), "Label12",
         QStringLiteral("Fotolibros de todos los tamaños y formatos, encuadernados a mano. Tapas blancas, duras, "
                        "acolchadas o de polipiel, y diseños para cada ocasión."),
         "family-albums.png", TRect(TPoint(130, 140), 1075, 430)},
        {2771, "PhotoPrintsPanel", QStringLiteral("Catalog.ProductFamily.PhotoPrintsPanel"), "Image7", "Label9",
         QStringLiteral("Revelado de fotos"), "Label10",
         QStringLiteral("Impresión de alta calidad en todo tipo de formatos y papeles. Tamaños desde cartera a "
                        "pósteres."),
         "family-prints.png", TRect(TPoint(1225, 140), 565, 430)},
        {2805, "DigitalPrintsPanel", QStringLiteral("Catalog.ProductFamily.DigitalPrintsPanel"), "Image3", "Label1",
         QStringLiteral("Imprenta digital"), "Label2",
         QStringLiteral("Folletos, flyers, tarjetas de visita y mucho más. Todo lo que necesitas para "
                        "promocionarte."),
         "family-digital.png", TRect(TPoint(130, 590), 400, 430)},
        {2954, "PhotoGiftPanel", QStringLiteral("Catalog.ProductFamily.PhotoGiftPanel"), "Image4", "Label3",
         QStringLiteral("Foto Regalos"), "Label4",
         QStringLiteral("Puzles, cojines, tazas, camisetas y muchos productos que ni imaginas para tu foto "
                        "favorita."),
         "family-gifts.png", TRect(TPoint(550, 590), 400, 430)},
        {3171, "PhotoCalendarPanel", QStringLiteral("Catalog.ProductFamily.PhotoCalendarPanel"), "Image5", "Label5",
         QStringLiteral("Calendarios"), "Label6",
         QStringLiteral("De pared, sobremesa o cartera. Diferentes tamaños y diseños. Gran calidad de impresión."),
         "family-calendars.png", TRect(TPoint(970, 590), 400, 430)},
        {7866, "WallPaperPanel", QStringLiteral("Catalog.ProductFamily.WallPaperPanel"), "Image6", "Label7",
         QStringLiteral("Decoración de pared"), "Label8",
         QStringLiteral("Crea obras de arte con tus fotos favoritas: lienzos, pósteres acolchados y mucho más."),
         "family-wall.png", TRect(TPoint(1390, 590), 400, 430)},
    }};
    return designs;
}

const QColor kAlbumsColour(255, 109, 55);
const QColor kAlbumsHotColour(243, 40, 54);
const QString kOverPanel = QStringLiteral("Catalog.ProductFamily.OverPanel");

// The rule has no selector, so Qt applies it to the panel's children too, which is why the labels
// carry their own transparent background. (255, 109, 55) becomes #ff6d37.
void SetPanelColour(QWidget* APanel, const QColor& AColour) {
    APanel->setStyleSheet(QStringLiteral("background-color: %1;").arg(AColour.name()));
}

}  // namespace

// Fits the block by width, and by height only when that comes out too tall. For 1920 x 1020 the
// width gives 1660 x 880, but 1020 - 160 leaves 860 pixels, so the block becomes 1622 x 860.
TFamilyLayout FamilyLayout(int AWidth, int AHeight) {
    TFamilyLayout layout;
    int a = std::min(AWidth - 40, 1660);
    int b = MulDiv(a, 880, 1660);
    if (b > AHeight - 160) {
        b = std::min(AHeight - 160, 880);
        a = MulDiv(b, 1660, 880);
    }
    layout.BlockWidth = a;
    layout.BlockHeight = b;
    const double sx = a / 1660.0;
    const double sy = b / 880.0;
    // Centres the block across the page and in the room below the 120-pixel band. The 1622 x 860
    // block on 1920 x 1020 starts at (149, 140).
    const double x0 = (AWidth - a) / 2.0;
    const double y0 = (AHeight - b + 120) / 2.0;
    // The design block starts at (130, 140), so that origin is scaled and subtracted to put the
    // first panel at (x0, y0). Label coordinates already count from their panel's corner and need
    // no offset.
    const TDesignMap panels{sx, sy, x0 - 130 * sx, y0 - 140 * sy};
    const TDesignMap labels{sx, sy, 0, 0};
    for (size_t i = 0; i < 6; ++i) {
        const TRect& design = Designs()[i].Design;
        layout.Panels[i] = panels.Map(design.Left, design.Top, design.Width(), design.Height());
        const bool albums = i == 0;
        const bool prints = i == 1;
        layout.Titles[i] = albums   ? labels.Map(633, 109, 360, 45)
                           : prints ? labels.Map(20, 39, 525, 37)
                                    : labels.Map(20, 42, 360, 38);
        layout.Texts[i] = albums   ? labels.Map(633, 171, 360, 175)
                          : prints ? labels.Map(20, 80, 525, 38)
                                   : labels.Map(20, 85, 360, 44);
        // Font sizes stay negative here and FormResize negates them. At a vertical scale of 860 /
        // 880, -31 becomes -30 and -16 stays -16.
        layout.TitleFonts[i] = static_cast<int>(Round(-31 * sy));
        layout.TextFonts[i] = static_cast<int>(Round(-16 * sy));
    }
    return layout;
}

TCatalogProductFamilyView::TCatalogProductFamilyView(IAssistantHost& AHost, QWidget* AParent)
    : TCatalogStepPage(AHost, QStringLiteral("CatalogProductFamilyView"), QStringLiteral("Nuevo proyecto"), spMenu,
                       AParent) {
    // The page is still hidden, so Qt holds the resize event back until just before the first
    // show. By then the loop below has filled FPanels, whose pointers FormResize uses unchecked.
    resize(1920, 1020);
    for (size_t i = 0; i < 6; ++i) {
        const TFamilyDesign& design = Designs()[i];
        TFamilyPanel& family = FPanels[i];
        family.NodeID = design.NodeID;
        family.Panel = new QWidget(this);
        family.Panel->setObjectName(QString::fromLatin1(design.PanelName));
        family.Panel->setAttribute(Qt::WA_StyledBackground);
        if (design.SkinData.isEmpty()) {
            SetPanelColour(family.Panel, kAlbumsColour);
        } else {
            SetSkinData(family.Panel, design.SkinData);
        }
        family.Image = new QLabel(family.Panel);
        family.Image->setObjectName(QString::fromLatin1(design.ImageName));
        family.Image->setAlignment(Qt::AlignCenter);
        family.Image->setStyleSheet(QStringLiteral("background: transparent;"));
        family.Title = new QLabel(design.Title, family.Panel);
        family.Title->setObjectName(QString::fromLatin1(design.TitleName));
        family.Text = new QLabel(design.Text, family.Panel);
        family.Text->setObjectName(QString::fromLatin1(design.TextName));
        family.Text->setWordWrap(true);
        for (QLabel* label : {family.Title, family.Text}) {
            label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            label->setStyleSheet(QStringLiteral("background: transparent; color: white;"));
        }
        // All four widgets get the tag and the filter, because the picture and labels lie over the
        // panel and receive the mouse in its place.
        for (QWidget* widget : {family.Panel, static_cast<QWidget*>(family.Image), static_cast<QWidget*>(family.Title),
                                static_cast<QWidget*>(family.Text)}) {
            widget->setCursor(Qt::PointingHandCursor);
            widget->setProperty("tag", design.NodeID);
            widget->installEventFilter(this);
        }
    }
}

// The lookup comes before any change, so an unknown ID leaves host and highlight alone. The root
// is set first because GoNext receives only the page.
void TCatalogProductFamilyView::FamilyClick(int ANodeID) {
    TNode* node = CatalogueManager->Find<TNode>(ANodeID);
    if (node == nullptr) {
        return;
    }
    FHost.SetRoot(node);
    FHost.GoNext(this);
    if (FCurrent != nullptr) {
        HighlightOff(FCurrent);
    }
}

// Relies on pictures and labels being direct children of their panel: a widget that is not itself
// a panel is answered with its parent.
QWidget* TCatalogProductFamilyView::FamilyPanelOf(QWidget* ASender) const {
    for (const TFamilyPanel& family : FPanels) {
        if (family.Panel == ASender) {
            return ASender;
        }
    }
    return ASender != nullptr ? ASender->parentWidget() : nullptr;
}

void TCatalogProductFamilyView::PanelMouseEnter(QWidget* ASender) {
    QWidget* panel = FamilyPanelOf(ASender);
    // Entering a label of the highlighted panel must stop here; otherwise kOverPanel would be
    // saved as the style to restore and the panel would stay highlighted.
    if (panel == nullptr || panel == FCurrent) {
        return;
    }
    FCurrent = panel;
    if (panel == FPanels[0].Panel) {
        SetPanelColour(panel, kAlbumsHotColour);
    } else {
        FCurrentPanelStyle = SkinData(panel);
        SetSkinData(panel, kOverPanel);
    }
}

void TCatalogProductFamilyView::PanelMouseLeave(QWidget* ASender, const QPoint& AMouse) {
    // Going from a label straight out of the panel can bring a leave event for each of them. The
    // first clears FCurrent and the second ends here.
    if (FCurrent == nullptr) {
        return;
    }
    QWidget* panel = FamilyPanelOf(ASender);
    // Panels are direct children of the page, so their geometry and AMouse are both in page
    // coordinates.
    if (FCurrent->geometry().contains(AMouse)) {
        // The mouse moved onto a picture or label of the same panel.
        return;
    }
    HighlightOff(panel);
}

void TCatalogProductFamilyView::HighlightOff(QWidget* APanel) {
    if (APanel == FCurrent && APanel != nullptr) {
        if (APanel == FPanels[0].Panel) {
            SetPanelColour(APanel, kAlbumsColour);
        } else {
            SetSkinData(APanel, FCurrentPanelStyle);
        }
    }
    FCurrent = nullptr;
    FCurrentPanelStyle.clear();
}

bool TCatalogProductFamilyView::eventFilter(QObject* AWatched, QEvent* AEvent) {
    auto* widget = qobject_cast<QWidget*>(AWatched);
    if (widget == nullptr) {
        return false;
    }
    switch (AEvent->type()) {
        case QEvent::Enter: PanelMouseEnter(widget); break;
        // A leave event carries no position, so the cursor is asked for its own.
        case QEvent::Leave: PanelMouseLeave(widget, mapFromGlobal(QCursor::pos())); break;
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(AEvent);
            // Dragging off the widget before letting go of the button cancels the click.
            if (mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint())) {
                const int node = widget->property("tag").toInt();
                Guarded([this, node] { FamilyClick(node); });
                // Consuming the release keeps Qt from passing a label's event on to the panel,
                // whose filter would handle the same click again.
                return true;
            }
            break;
        }
        default: break;
    }
    return false;
}

// Prepare loads the glyphs on the first show only, so this call covers the later ones. It runs
// after the skin is loaded, so the label style set here is the one that holds.
void TCatalogProductFamilyView::FormShow() {
    LoadGlyphs();
    for (const TFamilyPanel& family : FPanels) {
        for (QLabel* label : {family.Title, family.Text}) {
            label->setStyleSheet(QStringLiteral("background: transparent; color: white;"));
        }
    }
}

void TCatalogProductFamilyView::FormResize() {
    const TFamilyLayout layout = FamilyLayout(width(), height());
    for (size_t i = 0; i < 6; ++i) {
        const TFamilyPanel& family = FPanels[i];
        family.Panel->setGeometry(ToQRect(layout.Panels[i]));
        family.Image->setGeometry(family.Panel->rect());
        const QString file = InstallFolder + QStringLiteral("/Resources/Assistant/") +
                             QString::fromLatin1(Designs()[i].Picture);
        // Reading the file anew scales from the original each time, so repeated resizing does not
        // blur the picture. An unreadable file leaves the label as it was.
        QImage picture(file);
        if (!picture.isNull()) {
            family.Image->setPixmap(QPixmap::fromImage(
                picture.scaled(family.Panel->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        }
        family.Title->setGeometry(ToQRect(layout.Titles[i]));
        family.Text->setGeometry(ToQRect(layout.Texts[i]));
        QFont title(QStringLiteral("Roboto Black"));
        // Qt refuses a pixel size of zero or less, which a very small page would otherwise
        // produce.
        title.setPixelSize(std::max(1, -layout.TitleFonts[i]));
        title.setWeight(QFont::Black);
        family.Title->setFont(title);
        QFont text(QStringLiteral("Roboto Medium"));
        text.setPixelSize(std::max(1, -layout.TextFonts[i]));
        text.setWeight(QFont::Medium);
        family.Text->setFont(text);
        // The design leaves room for two lines of the text; a font whose lines are taller gets more room
        // downwards, over the panel's picture, rather than losing its last line.
        const int needed = family.Text->heightForWidth(family.Text->width());
        // The height was measured with the width and font set above, so those steps have to come
        // first.
        if (needed > family.Text->height()) {
            family.Text->resize(family.Text->width(), needed);
        }
        // The picture label fills the whole panel, so both texts must be stacked above it.
        family.Title->raise();
        family.Text->raise();
    }
    update();
}

}  // namespace brv
