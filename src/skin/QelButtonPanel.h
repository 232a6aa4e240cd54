// TQelMaskPanel: a panel whose buttons are regions of a picture. A 24-bit mask paints each button's area in
// a colour of its own (white is outside every button); the panel draws each button's pixels from the
// disabled, pressed, over or normal picture on top of a background. Hovering, pressing and checking follow
// the mask colour under the mouse. With Transparent, white mask pixels are cut out of the window.
#pragma once

#include "rtl/Exceptions.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace brv {

using TMaskColor = uint32_t;  // $FF, red, green, blue

class TQelMaskPanel;

class TQelPanelButton {
public:
    using TEvent = std::function<void(TQelPanelButton* ASender)>;

    explicit TQelPanelButton(TQelMaskPanel* AOwner) : FOwner(AOwner) {}

    bool Visible() const { return FVisible; }
    void SetVisible(bool AValue) { Set(FVisible, AValue); }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool AValue) { Set(FEnabled, AValue); }
    bool Pressed() const { return FPressed; }
    void SetPressed(bool AValue) { Set(FPressed, AValue); }
    bool Over() const { return FOver; }
    void SetOver(bool AValue) { Set(FOver, AValue); }
    TMaskColor MaskColor() const { return FMaskColor; }
    void SetMaskColor(TMaskColor AValue);
    bool CheckStyle() const { return FCheckStyle; }
    void SetCheckStyle(bool AValue) { Set(FCheckStyle, AValue); }
    int GroupIndex = 0;
    int Tag = 0;
    void* Data = nullptr;
    TEvent OnClick, OnMouseDown, OnMouseMove, OnMouseUp;

private:
    void Set(bool& AField, bool AValue);

    TQelMaskPanel* FOwner;
    bool FVisible = true;
    bool FEnabled = true;
    bool FPressed = false;
    bool FOver = false;
    TMaskColor FMaskColor = 0;
    bool FCheckStyle = false;
};

class TQelMaskPanel : public QWidget {
    Q_OBJECT

public:
    explicit TQelMaskPanel(QWidget* AParent = nullptr);
    ~TQelMaskPanel() override;

    // Raises "Mask must have 24 bits" for any other format. Unless PersistentData, each colour other than
    // white that no button has yet gets a button, in the order colours first appear row by row, and the
    // panel takes the mask's size.
    void SetMask(const QImage& AValue);
    const QImage& Mask() const { return FMask; }
    void SetNormal(const QImage& AValue) { FNormal = AValue; }
    void SetOver(const QImage& AValue) { FOver = AValue; }
    void SetPressed(const QImage& AValue) { FPressed = AValue; }
    void SetDisabled(const QImage& AValue) { FDisabled = AValue; }
    void SetBackGround(const QImage& AValue);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool AValue);
    bool PersistentData() const { return FPersistentData; }
    void SetPersistentData(bool AValue) { FPersistentData = AValue; }
    bool MaskPreview() const { return FMaskPreview; }
    void SetMaskPreview(bool AValue);
    void LockPaint() { ++FLockPaint; }
    void UnLockPaint() { --FLockPaint; }

    int ButtonCount() const { return int(FButtons.size()); }
    TQelPanelButton* Buttons(int AIndex) const { return FButtons.at(size_t(AIndex)).get(); }
    TQelPanelButton* AddButton();
    int IndexOfColor(TMaskColor AColor) const;
    void ClearButtons();
    TQelPanelButton* OverBtn() const { return FOverBtn; }
    TQelPanelButton* PressedBtn() const { return FPressedBtn; }

    std::function<void(TMaskColor)> OnButtonDown, OnButtonUp;
    std::function<void(TMaskColor, int AGroupIndex)> OnRadioButton;
    std::function<void(TMaskColor, bool APressed)> OnCheckButton;
    std::function<void()> OnPaint;

    // The composed picture that the panel shows; rebuilt on every change.
    const QImage& Picture() const { return FTmpBmp; }
    void RebuildPicture();
    // The button whose mask colour is under the point, or nullptr.
    TQelPanelButton* ButtonAt(const QPoint& APoint) const;

    // The mouse, as the panel's handlers take it (public for the form that forwards events).
    void MouseMove(const QPoint& APoint);
    void MouseDown(const QPoint& APoint);
    void MouseUp(const QPoint& APoint);

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void enterEvent(QEnterEvent* AEvent) override;
    void leaveEvent(QEvent* AEvent) override;

private:
    void BuildRegion();
    TMaskColor ColorAt(int AX, int AY) const;

    QImage FNormal, FOver, FPressed, FDisabled, FBackGround, FMask;
    bool FTransparent = false;
    bool FPersistentData = false;
    bool FMaskPreview = false;
    QImage FTmpBmp;
    int FLockPaint = 0;
    std::vector<std::unique_ptr<TQelPanelButton>> FButtons;
    TQelPanelButton* FOverBtn = nullptr;
    TQelPanelButton* FPressedBtn = nullptr;
};

}  // namespace brv
