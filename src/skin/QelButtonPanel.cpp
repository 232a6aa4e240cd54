/*
 * Turns a colour-coded mask into clickable picture regions. Setting the mask normally creates the
 * missing buttons; after that a pixel or a mouse point finds its button by its mask colour. The Qt
 * mouse events go to public handlers that change button flags; a changed flag makes the button
 * call back to its panel, which recomposes the cached picture, and painting merely copies that
 * cache to the screen. The panel owns the buttons, while the hovered and pressed ones are plain
 * pointers into its list. A paint lock suspends both composing and painting.
 */
#include "skin/QelButtonPanel.h"

#include <QMouseEvent>
#include <QPainter>

namespace brv {

namespace {

constexpr TMaskColor White = 0xFFFFFFFF;
constexpr TMaskColor Black = 0xFF000000;

bool Is24Bit(const QImage& AImage) {
    return AImage.format() == QImage::Format_RGB888 || AImage.format() == QImage::Format_BGR888;
}

}  // namespace

// Shared by the bool setters, with AField referring to one of this button's own members. Only a
// real change recomposes the whole panel picture. To change many buttons at once, call LockPaint,
// set them, then UnLockPaint and RebuildPicture, since unlocking alone draws nothing.
void TQelPanelButton::Set(bool& AField, bool AValue) {
    if (AField != AValue) {
        AField = AValue;
        if (FOwner != nullptr) {
            FOwner->RebuildPicture();
        }
    }
}

void TQelPanelButton::SetMaskColor(TMaskColor AValue) {
    if (FMaskColor != AValue) {
        FMaskColor = AValue;
        if (FOwner != nullptr) {
            FOwner->RebuildPicture();
        }
    }
}

TQelMaskPanel::TQelMaskPanel(QWidget* AParent) : QWidget(AParent) {
    resize(100, 100);
    setMouseTracking(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));  // clSilver
    setPalette(p);
}

TQelMaskPanel::~TQelMaskPanel() = default;

TMaskColor TQelMaskPanel::ColorAt(int AX, int AY) const {
    // The alpha byte is forced to $FF so that the result compares directly with White, Black and
    // the buttons' colours. The point has to lie inside the mask; the callers check that or loop
    // within its size.
    const QRgb c = FMask.pixel(AX, AY);
    return 0xFF000000u | (c & 0xFFFFFF);
}

void TQelMaskPanel::SetMask(const QImage& AValue) {
    if (!Is24Bit(AValue)) {
        throw Exception(QStringLiteral("Mask must have 24 bits"));
    }
    FMask = AValue.copy();
    if (FPersistentData) {
        RebuildPicture();
        return;
    }
    for (int y = 0; y < FMask.height(); ++y) {
        for (int x = 0; x < FMask.width(); ++x) {
            const TMaskColor colour = ColorAt(x, y);
            // Buttons already present keep their settings, since their colours are found. Black
            // gets a button here too, which answers the mouse although RebuildPicture leaves its
            // area as background.
            if (colour != White && IndexOfColor(colour) < 0) {
                AddButton()->SetMaskColor(colour);
            }
        }
    }
    resize(FMask.size());
    RebuildPicture();
}

void TQelMaskPanel::SetBackGround(const QImage& AValue) {
    FBackGround = AValue;
    if (FMask.isNull() && size() != AValue.size()) {
        resize(AValue.size());
    }
}

void TQelMaskPanel::SetTransparent(bool AValue) {
    if (AValue == FTransparent) {
        return;
    }
    FTransparent = AValue;
    if (AValue) {
        BuildRegion();
    } else {
        clearMask();
    }
}

void TQelMaskPanel::SetMaskPreview(bool AValue) {
    FMaskPreview = AValue;
    RebuildPicture();
}

TQelPanelButton* TQelMaskPanel::AddButton() {
    FButtons.push_back(std::make_unique<TQelPanelButton>(this));
    return FButtons.back().get();
}

int TQelMaskPanel::IndexOfColor(TMaskColor AColor) const {
    for (size_t i = 0; i < FButtons.size(); ++i) {
        if (FButtons[i]->MaskColor() == AColor) {
            return int(i);
        }
    }
    return -1;
}

void TQelMaskPanel::ClearButtons() {
    // Both pointers refer into FButtons and would dangle after the clear.
    FOverBtn = nullptr;
    FPressedBtn = nullptr;
    FButtons.clear();
}

TQelPanelButton* TQelMaskPanel::ButtonAt(const QPoint& APoint) const {
    if (FMask.isNull() || !FMask.rect().contains(APoint)) {
        return nullptr;
    }
    const int index = IndexOfColor(ColorAt(APoint.x(), APoint.y()));
    return index >= 0 ? FButtons[size_t(index)].get() : nullptr;
}

void TQelMaskPanel::RebuildPicture() {
    if (FLockPaint > 0 || FMask.isNull()) {
        return;
    }
    if (FBackGround.isNull()) {
        FTmpBmp = QImage(size(), QImage::Format_RGB32);
        FTmpBmp.fill(palette().color(QPalette::Window));
    } else {
        FTmpBmp = FBackGround.convertToFormat(QImage::Format_RGB32);
    }
    // A missing picture falls back from pressed to over, to normal, to the mask itself; disabled
    // goes straight to normal. With only FNormal and FOver set, a pressed button therefore looks
    // like a hovered one.
    const QImage& normal = FNormal.isNull() ? FMask : FNormal;
    const QImage& over = FOver.isNull() ? normal : FOver;
    const QImage& pressed = FPressed.isNull() ? over : FPressed;
    const QImage& disabled = FDisabled.isNull() ? normal : FDisabled;
    for (int y = 0; y < FMask.height() && y < FTmpBmp.height(); ++y) {
        for (int x = 0; x < FMask.width() && x < FTmpBmp.width(); ++x) {
            const TMaskColor colour = ColorAt(x, y);
            if (colour == White || colour == Black) {
                continue;
            }
            const int index = IndexOfColor(colour);
            if (index < 0 || !FButtons[size_t(index)]->Visible()) {
                continue;
            }
            const TQelPanelButton& b = *FButtons[size_t(index)];
            const QImage& source = !b.Enabled() ? disabled : b.Pressed() ? pressed : b.Over() ? over : normal;
            if (!source.rect().contains(x, y)) {
                continue;
            }
            QRgb c = source.pixel(x, y);
            if (FMaskPreview) {
                // The preview tints towards red and clamps the channels: (200, 80, 40) becomes
                // (255, 0, 40).
                c = qRgb(std::min(qRed(c) + 100, 255), std::max(qGreen(c) - 100, 0), qBlue(c));
            }
            FTmpBmp.setPixel(x, y, c);
        }
    }
    update();
}

void TQelMaskPanel::BuildRegion() {
    if (FMask.isNull() || width() == 0 || height() == 0) {
        return;
    }
    QRegion region(rect());
    for (int y = 0; y < FMask.height(); ++y) {
        int x = 0;
        while (x < FMask.width()) {
            if (ColorAt(x, y) != White) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < FMask.width() && ColorAt(x, y) == White) {
                ++x;
            }
            // A white run that reaches the mask's last column is cut through to the panel's right
            // edge: with a mask 100 wide, a panel 120 wide and white from 90 on, columns 90 to 119
            // go.
            region -= QRegion(start, y, (x < FMask.width() ? x : width()) - start, 1);
        }
    }
    setMask(region);
}

void TQelMaskPanel::paintEvent(QPaintEvent*) {
    if (FLockPaint > 0) {
        return;
    }
    QPainter p(this);
    if (!FTmpBmp.isNull()) {
        p.drawImage(0, 0, FTmpBmp);
    } else {
        p.fillRect(rect(), palette().color(QPalette::Window));
    }
    if (OnPaint) {
        OnPaint();
    }
}

void TQelMaskPanel::MouseMove(const QPoint& APoint) {
    if (FMask.isNull() || !FMask.rect().contains(APoint)) {
        return;
    }
    TQelPanelButton* button = ButtonAt(APoint);
    if (button == nullptr) {
        if (FOverBtn != nullptr) {
            FOverBtn->SetOver(false);
            FOverBtn = nullptr;
        } else if (FPressedBtn != nullptr) {
            FPressedBtn->SetPressed(false);
            FPressedBtn = nullptr;
        }
        RebuildPicture();
        return;
    }
    // Staying on the hovered button ends here, so OnMouseMove fires once on entering a button, not
    // on every move.
    if (!button->Visible() || !button->Enabled() || button == FOverBtn) {
        return;
    }
    if (FOverBtn != nullptr) {
        FOverBtn->SetOver(false);
    }
    button->SetOver(true);
    FOverBtn = button;
    if (button->OnMouseMove) {
        button->OnMouseMove(button);
    }
    RebuildPicture();
}

void TQelMaskPanel::MouseDown(const QPoint& APoint) {
    if (FMask.isNull()) {
        return;
    }
    TQelPanelButton* button = ButtonAt(APoint);
    if (button == nullptr || !button->Visible() || !button->Enabled()) {
        return;
    }
    if (button->CheckStyle()) {
        button->SetPressed(!button->Pressed());
        if (OnCheckButton) {
            OnCheckButton(button->MaskColor(), button->Pressed());
        }
    } else {
        button->SetPressed(true);
        // Only plain buttons are remembered as pressed; check and group buttons keep their state
        // after the release.
        if (button->GroupIndex == 0) {
            FPressedBtn = button;
        }
    }
    // A group acts as a radio set: pressing one member releases the others, and pressing it again
    // leaves it pressed.
    if (button->GroupIndex != 0) {
        button->SetPressed(true);
        for (const auto& other : FButtons) {
            if (other.get() != button && other->GroupIndex == button->GroupIndex) {
                other->SetPressed(false);
            }
        }
        if (OnRadioButton) {
            OnRadioButton(button->MaskColor(), button->GroupIndex);
        }
    }
    if (OnButtonDown) {
        OnButtonDown(button->MaskColor());
    }
    if (button->OnMouseDown) {
        button->OnMouseDown(button);
    }
    RebuildPicture();
}

void TQelMaskPanel::MouseUp(const QPoint& APoint) {
    if (FMask.isNull()) {
        return;
    }
    TQelPanelButton* button = ButtonAt(APoint);
    if (button == nullptr) {
        if (FPressedBtn != nullptr) {
            FPressedBtn->SetPressed(false);
            FPressedBtn = nullptr;
        }
        update();
        return;
    }
    // Check buttons did their work in MouseDown, so the release leaves their toggled state alone.
    if (!button->Visible() || !button->Enabled() || button->CheckStyle()) {
        return;
    }
    if (button->GroupIndex == 0) {
        button->SetPressed(false);
    }
    // The order is OnClick, OnMouseUp, OnButtonUp. The button is used again after the first two
    // calls, so their handlers must not call ClearButtons.
    if (button->OnClick) {
        button->OnClick(button);
    }
    if (button->OnMouseUp) {
        button->OnMouseUp(button);
    }
    if (OnButtonUp) {
        OnButtonUp(button->MaskColor());
    }
    update();
}

void TQelMaskPanel::mouseMoveEvent(QMouseEvent* AEvent) {
    MouseMove(AEvent->position().toPoint());
    QWidget::mouseMoveEvent(AEvent);
}

void TQelMaskPanel::mousePressEvent(QMouseEvent* AEvent) {
    MouseDown(AEvent->position().toPoint());
    QWidget::mousePressEvent(AEvent);
}

void TQelMaskPanel::mouseReleaseEvent(QMouseEvent* AEvent) {
    MouseUp(AEvent->position().toPoint());
    QWidget::mouseReleaseEvent(AEvent);
}

void TQelMaskPanel::enterEvent(QEnterEvent* AEvent) {
    if (FOverBtn != nullptr) {
        FOverBtn->SetOver(false);
        FOverBtn = nullptr;
    }
    QWidget::enterEvent(AEvent);
}

void TQelMaskPanel::leaveEvent(QEvent* AEvent) {
    if (FOverBtn != nullptr) {
        FOverBtn->SetOver(false);
        FOverBtn = nullptr;
    }
    QWidget::leaveEvent(AEvent);
}

}  // namespace brv
