/*
 * Fills a combo box with colour swatches and keeps the colour of an entry as that entry's item
 * data, so reading and selecting a colour both work through the data.
 */
#include "dialogs/BorderColorBox.h"

#include <QIcon>
#include <QPixmap>

namespace brv {

namespace {

constexpr std::array<QRgb, 40> kBorderColors = {
    0x000000, 0x993300, 0x333300, 0x003300, 0x003366, 0x000080, 0x333399, 0x333333, 0x800000, 0xFF6600,
    0x808000, 0x008000, 0x008080, 0x0000FF, 0x666699, 0x808080, 0xFF0000, 0xFF9900, 0x99CC00, 0x339966,
    0x33CCCC, 0x3366FF, 0x800080, 0x969696, 0xFF00FF, 0xFFCC00, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x00CCFF,
    0x993366, 0xC0C0C0, 0xFF99CC, 0xFFCC99, 0xFFFF99, 0xCCFFCC, 0xCCFFFF, 0x99CCFF, 0xCC99FF, 0xFFFFFF};

QIcon ColorIcon(const QColor& AColor) {
    QPixmap swatch(16, 16);
    swatch.fill(AColor);
    return QIcon(swatch);
}

}  // namespace

const std::array<QRgb, 40>& BorderColorTable() {
    return kBorderColors;
}

TBorderColorBox::TBorderColorBox(QWidget* AParent) : QComboBox(AParent) {
    addItem(QString());
    for (QRgb colour : kBorderColors) {
        const QColor c(colour);
        addItem(ColorIcon(c), QString(), c);
    }
    addItem(QString(), QColor(Qt::black));
}

// Entry 0 carries no data, so it yields an invalid QColor, which stands for no colour.
QColor TBorderColorBox::SelectedColor() const {
    return currentData().value<QColor>();
}

void TBorderColorBox::SetSelectedColor(const QColor& AColor) {
    // The alpha is dropped because the table's colours are opaque and the comparison includes
    // alpha.
    const QColor colour(AColor.rgb());
    for (int i = 1; i < kCustomEntry; ++i) {
        if (itemData(i).value<QColor>() == colour) {
            setCurrentIndex(i);
            return;
        }
    }
    // The data is written before the index moves, so a listener to the index change already reads
    // the new colour.
    setItemData(kCustomEntry, colour);
    setItemIcon(kCustomEntry, ColorIcon(colour));
    setCurrentIndex(kCustomEntry);
}

}  // namespace brv
