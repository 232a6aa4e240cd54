/*
 * Paints a product tile by hand and lays out the checkout page meant to hold such tiles. The tile
 * keeps its title, text and picture as plain values and reads them when it paints; only a change
 * of the hover state makes it repaint by itself. The page's two buttons do nothing but step the
 * checkout forward or back.
 */
#include "checkout/Order.RelatedProducts.View.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace brv {

namespace OrderRelatedProductsView {

TCustomControl::TCustomControl(QWidget* AParent) : QWidget(AParent) {
    setFixedSize(285, 310);
}

void TCustomControl::SetIsOver(bool AValue) {
    // Repeated enter or leave calls with the same state cost no painting, as only a real change
    // repaints.
    if (AValue != FIsOver) {
        FIsOver = AValue;
        repaint();
    }
}

void TCustomControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor background = FIsOver ? QColor(139, 139, 139) : Qt::white;
    const QColor frame = FIsOver ? QColor(Qt::white) : QColor(184, 184, 184);
    const QColor title = FIsOver ? QColor(Qt::white) : QColor(207, 144, 0);
    const QColor text = FIsOver ? QColor(Qt::white) : QColor(68, 68, 68);
    painter.fillRect(rect(), background);
    painter.setPen(frame);
    // A one-pixel pen draws an outline one pixel wider and taller than its rectangle. The 285 x
    // 310 tile is therefore outlined as 284 x 309, which puts the right edge at x = 284, still
    // inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRect box(15, 15, 255, 190);
    if (FImage.isNull()) {
        painter.fillRect(box, QColor(255, 255, 0));
    } else {
        // The picture is stretched to the 255 x 190 box whatever its own proportions are.
        painter.drawImage(box, FImage);
    }
    // Still uses the frame pen set above, so it has to come before the pen changes to the title
    // colour.
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPointSize(10);
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(title);
    // Room for two lines of title; whatever wraps beyond them is clipped by the rectangle.
    const int titleHeight = 2 * QFontMetrics(titleFont).height() + 5;
    painter.drawText(QRect(15, 213, 255, titleHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     FTitle);
    QFont textFont(QStringLiteral("Arial"));
    textFont.setPointSize(9);
    painter.setFont(textFont);
    painter.setPen(text);
    const QFontMetrics metrics(textFont);
    const QRect textBox(15, 251, 255, 3 * metrics.height() + 7);
    // Word-wrapped, with an ellipsis where the box ends.
    QString shown = FText;
    // Each round makes the text at least one character shorter and ends it with the ellipsis: "abc
    // def" becomes "abc d…", then "abc …". The loop ends because the box holds three lines, so a
    // lone ellipsis fits.
    while (!shown.isEmpty() &&
           metrics.boundingRect(textBox, Qt::TextWordWrap, shown).height() > textBox.height()) {
        shown.chop(1);
        shown = shown.trimmed();
        if (!shown.endsWith(QStringLiteral("…"))) {
            shown.chop(1);
            shown += QStringLiteral("…");
        }
    }
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, shown);
}

}  // namespace OrderRelatedProductsView

TOrderRelatedProductsView::TOrderRelatedProductsView(QWidget* AParent) : TOrderStepForm(AParent) {
    setObjectName(QStringLiteral("OrderRelatedProductsView"));
    setWindowTitle(QStringLiteral("Productos complementarios"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    FInfoLbl = new QLabel(QStringLiteral("Productos relacionados con su proyecto"), this);
    FInfoLbl->setObjectName(QStringLiteral("InfoLbl"));
    FInfoLbl->setAlignment(Qt::AlignCenter);
    page->addWidget(FInfoLbl, 1);
    const TNavPanel nav = MakeNavPanel(
        this, QStringLiteral("Continuar"), QStringLiteral("Volver"), [this] { OkBtnClick(); },
        [this] { CancelBtnClick(); });
    // Made without a parent, so the unique_ptr is what frees it. Its geometry is worked out once,
    // from the page's size at construction, and does not follow later resizing.
    FFrame = std::make_unique<QWidget>();
    FFrame->setGeometry(10, 100, width() - 10, height() - nav.Panel->height() - 10);
}

}  // namespace brv
