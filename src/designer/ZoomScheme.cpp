/*
 * Holds a zoom between fixed limits, steps it through a table, converts it to and from a track bar
 * position, and draws a picture at it. The callers keep the zoom in a TZoomScheme and pass its
 * value to ShowZoomedPicture, which only displays it.
 */
#include "designer/ZoomScheme.h"

#include "rtl/Format.h"
#include "rtl/Math.h"

#include <QLabel>
#include <QPixmap>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace brv {

const std::array<double, 21>& TZoomScheme::Steps() {
    // 12.15, not 12.5: the steps are the program's own.
    static const std::array<double, 21> steps = {1,   6,    8.33, 12.15, 16.67, 25,   33.33,
                                                 50,  66.7, 100,  200,   300,   400,  500,
                                                 600, 700,  800,  900,   1000,  1200, 1600};
    return steps;
}

bool TZoomScheme::SetZoom(double AValue) {
    const double zoom = std::clamp(AValue, kMinZoom, kMaxZoom);
    // Compared after clamping, so asking for 2000 while at 1600 reports no change.
    if (zoom == FZoom) {
        return false;
    }
    FZoom = zoom;
    return true;
}

double TZoomScheme::LessZoom() const {
    double result = FZoom;
    // Relies on the steps ascending: the last one below the zoom wins, so 50 gives 33.33.
    for (double step : Steps()) {
        if (step < FZoom) {
            result = step;
        }
    }
    return result;
}

double TZoomScheme::MoreZoom() const {
    for (double step : Steps()) {
        if (step > FZoom) {
            return step;
        }
    }
    return FZoom;
}

int TZoomScheme::TrackPosition(double AZoom) {
    return static_cast<int>(Trunc(std::sqrt(AZoom * 10000 / 1600)));
}

double TZoomScheme::ZoomOfPosition(int APosition) {
    return double(APosition) * APosition * 1600 / 10000;
}

QString TZoomScheme::Label(double AZoom) {
    return Format(QStringLiteral("%.2f"), {AZoom});
}

double FitZoom(const QSize& AArea, const QSize& APicture) {
    if (APicture.isEmpty()) {
        return 100;
    }
    // The tighter side decides: an 804 x 604 area and a 1600 x 600 picture give min(50, 100) = 50.
    // The result is not clamped here.
    return std::min(100.0 * std::max(AArea.width() - 4, 1) / APicture.width(),
                    100.0 * std::max(AArea.height() - 4, 1) / APicture.height());
}

void ShowZoomedPicture(double AZoom, QSlider& ATrackBar, QLabel& AZoomLabel, QLabel& AImage,
                       const QImage& APicture) {
    {
        // Positions are whole numbers, so 50 % becomes position 17, which stands for 46.24 %.
        // Without the blocker a slot on valueChanged could take that as the new zoom.
        const QSignalBlocker block(&ATrackBar);
        ATrackBar.setValue(TZoomScheme::TrackPosition(AZoom));
    }
    AZoomLabel.setText(TZoomScheme::Label(AZoom));
    if (APicture.isNull()) {
        AImage.clear();
        AImage.resize(1, 1);
        return;
    }
    // At least one pixel each way, so a small picture at a low zoom does not vanish.
    const QSize size(std::max(1, static_cast<int>(std::lround(APicture.width() * AZoom / 100))),
                     std::max(1, static_cast<int>(std::lround(APicture.height() * AZoom / 100))));
    const Qt::TransformationMode mode = AZoom < 100 ? Qt::SmoothTransformation : Qt::FastTransformation;
    AImage.setPixmap(QPixmap::fromImage(APicture.scaled(size, Qt::IgnoreAspectRatio, mode)));
    AImage.resize(size);
}

}  // namespace brv
