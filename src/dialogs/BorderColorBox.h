// The border colour picker of the control pack: entry 0 (no colour), forty colours, and entry 41, which
// takes any other colour.
#pragma once

#include <QColor>
#include <QComboBox>

namespace brv {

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
