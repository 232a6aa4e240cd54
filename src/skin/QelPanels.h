// TQelPanel: a panel painted from one bitmap cut into nine slices (corners keep their size, edges and
// centre stretch), or, without a bitmap, a flat rectangle with an optional border.
#pragma once

#include "rtl/Types.h"

#include <QImage>
#include <QWidget>

#include <cstdint>

namespace brv {

// Slice margins of a panel bitmap: the widths (heights) of the edge strips.
struct TQelMargins {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// The bitmap composed to ASize: edges and centre stretched, corners copied. Nothing is composed (a blank
// picture of that size) when the bitmap is empty or its centre has no width or height.
QImage ComposeNineSlice(const QImage& ABitmap, const TQelMargins& AMargins, QSize ASize);

class TQelPanel : public QWidget {
    Q_OBJECT

public:
    explicit TQelPanel(QWidget* AParent = nullptr);

    const QImage& Bitmap() const { return FBitmap; }
    void SetBitmap(const QImage& AValue) { FBitmap = AValue; }
    const TQelMargins& BitmapMargins() const { return FBitmapMargins; }
    void SetBitmapMargins(const TQelMargins& AValue) { FBitmapMargins = AValue; }
    bool ClientRectMode() const { return FClientRectMode; }
    void SetClientRectMode(bool AValue) { FClientRectMode = AValue; }
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int AValue);
    uint32_t BorderColor() const { return FBorderColor; }
    void SetBorderColor(uint32_t AValue);
    uint32_t Color() const { return FColor; }
    void SetColor(uint32_t AValue);

    // The rectangle of the flat look: the panel shrunk on every side by half the border width.
    TRect FlatRect() const;

protected:
    void paintEvent(QPaintEvent* AEvent) override;

private:
    QImage FBitmap;
    TQelMargins FBitmapMargins;
    bool FClientRectMode = false;
    int FBorderWidth = 0;
    uint32_t FBorderColor = 0;      // clBlack
    uint32_t FColor = 0xFFE7D6;     // $00BBGGRR
};

}  // namespace brv
