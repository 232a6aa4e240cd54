// The zoom of the two preview dialogs: 21 fixed steps from 1 % to 1600 %, a track bar of 0 to 100 whose
// position p stands for p² × 1600 / 10000 per cent (25 is 100 %, 100 is 1600 %), and the label text.
#pragma once

#include <QImage>
#include <QString>

class QLabel;
class QSlider;

#include <array>

namespace brv {

class TZoomScheme {
public:
    static constexpr double kMinZoom = 1;
    static constexpr double kMaxZoom = 1600;
    static const std::array<double, 21>& Steps();

    double Zoom() const { return FZoom; }
    // Clamps to 1 .. 1600 %; true when the zoom changed.
    bool SetZoom(double AValue);
    // The largest step below the zoom and the smallest above it; the zoom itself beyond the ends.
    double LessZoom() const;
    double MoreZoom() const;

    static int TrackPosition(double AZoom);
    static double ZoomOfPosition(int APosition);
    // "%.2f" of the zoom.
    static QString Label(double AZoom);

private:
    double FZoom = 100;
};

// The zoom that fits a picture into an area (with a small border), in per cent; 100 without a picture.
double FitZoom(const QSize& AArea, const QSize& APicture);
// Shows the track bar's position and the label for the zoom, and the picture at the zoom in the image
// control: smoothed below 100 %, each pixel as a block from 100 % on.
void ShowZoomedPicture(double AZoom, QSlider& ATrackBar, QLabel& AZoomLabel, QLabel& AImage,
                       const QImage& APicture);

}  // namespace brv
