// TImageView: the picture view of the editing dialogs. It shows a picture zoomed (in per cent, fitted on
// request) on white, scrolls when the picture is larger than the view, and, in selection mode, lets the user
// draw, move and size one rectangle, with a fixed aspect ratio when one is set; the area outside the
// rectangle is shaded. Selections are in the picture's pixels.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>

#include "rtl/Types.h"

namespace brv {

class TIEBitmap;

class TImageView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit TImageView(QWidget* AParent = nullptr);

    // A copy of the picture is shown; nullptr or an empty picture blanks the view.
    void SetPicture(TIEBitmap* APicture);
    const QImage& Picture() const { return FPicture; }
    int PictureWidth() const { return FPicture.width(); }
    int PictureHeight() const { return FPicture.height(); }

    // Zoom in per cent, held at 1 at least.
    double Zoom() const { return FZoom; }
    void SetZoom(double AValue);
    // The zoom that shows the whole picture in the view.
    void Fit();
    // One screen pixel in picture pixels.
    double ScreenPixel() const { return 100.0 / FZoom; }

    // The rectangle selection: off clears the selection.
    bool SelectionMode() const { return FSelectionMode; }
    void SetSelectionMode(bool AValue);
    // Height / width of the selection; -1 leaves it free.
    double AspectRatio() const { return FAspectRatio; }
    void SetAspectRatio(double AValue) { FAspectRatio = AValue; }
    // Empty when there is none. Setting it reports nothing.
    const TRect& Selection() const { return FSelection; }
    void SetSelection(const TRect& AValue);
    void ClearSelection() { SetSelection(TRect()); }

    // View point (widget pixels of the viewport) to picture point and back.
    QPointF ViewToPicture(const QPointF& APoint) const;
    QPointF PictureToView(const QPointF& APoint) const;

signals:
    // The user moved, sized or drew the selection.
    void SelectionChanged();
    void ZoomChanged();

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
    void UpdateScrollBars();
    QPointF Origin() const;
    // Which part of the selection lies under a view point: 0 none, 1 inside, 2..9 the edges and corners.
    int HitTest(const QPointF& APoint) const;
    void DragTo(const QPointF& APicturePoint);

    QImage FPicture;
    double FZoom = 100;
    bool FSelectionMode = false;
    double FAspectRatio = -1;
    TRect FSelection;
    int FDrag = 0;  // HitTest's part being dragged, 10 a new rectangle
    QPointF FDragStart;
    TRect FDragRect;
};

}  // namespace brv
