// The border colour picker of the control pack: entry 0 (no colour), forty colours, and entry 41, which
// takes any other colour.
#pragma once

#include <QColor>
#include <QComboBox>

#include <array>

namespace brv {

// The forty colours of the picker, entries 1 to 40, without alpha.
const std::array<QRgb, 40>& BorderColorTable();

class TBorderColorBox : public QComboBox {
    Q_OBJECT

public:
    static constexpr int kCustomEntry = 41;
    explicit TBorderColorBox(QWidget* AParent = nullptr);
    QColor SelectedColor() const;
    // Selects the entry of AColor; a colour that is none of the forty becomes the custom entry's.
    void SetSelectedColor(const QColor& AColor);
};

}  // namespace brv
