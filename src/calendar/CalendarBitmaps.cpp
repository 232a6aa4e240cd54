#include "calendar/CalendarBitmaps.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace brv::CalendarBitmaps {

QImage NewTransparent(int AWidth, int AHeight) {
    if (AWidth <= 0 || AHeight <= 0) {
        return QImage();
    }
    QImage result(AWidth, AHeight, QImage::Format_ARGB32);
    result.fill(0);
    return result;
}

QImage NewOpaque(int AWidth, int AHeight, TAlphaColor AColor) {
    if (AWidth <= 0 || AHeight <= 0) {
        return QImage();
    }
    QImage result(AWidth, AHeight, QImage::Format_RGB32);
    result.fill(AColor | 0xFF000000u);
    return result;
}

bool HasAlpha(const QImage& ABitmap) {
    return ABitmap.format() == QImage::Format_ARGB32;
}

void AddAlpha(QImage& ABitmap) {
    if (!ABitmap.isNull() && !HasAlpha(ABitmap)) {
        // RGB32 keeps $FF in the top byte, so the same words are an opaque ARGB32 picture.
        ABitmap.reinterpretAsFormat(QImage::Format_ARGB32);
    }
}

void RemoveAlphaIfOpaque(QImage& ABitmap) {
    if (ABitmap.isNull() || !HasAlpha(ABitmap)) {
        return;
    }
    for (int y = 0; y < ABitmap.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(ABitmap.constScanLine(y));
        for (int x = 0; x < ABitmap.width(); ++x) {
            if ((row[x] >> 24) != 0xFF) {
                return;
            }
        }
    }
    ABitmap.reinterpretAsFormat(QImage::Format_RGB32);
}

void AlphaFromIntensity(QImage& ABitmap, TRect ARect, TAlphaColor AColor, TRect& ABox) {
    ABox = TRect();
    if (ABitmap.isNull()) {
        return;
    }
    const TRect whole(0, 0, ABitmap.width(), ABitmap.height());
    if (ARect.IsEmpty()) {
        ARect = whole;
    } else if (!IntersectRect(ARect, ARect, whole)) {
        return;
    }
    int minX = ARect.Right, minY = ARect.Bottom, maxX = ARect.Left - 1, maxY = ARect.Top - 1;
    auto note = [&](int x, int y) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    };
    if (AColor == 0) {
        for (int y = ARect.Top; y < ARect.Bottom; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(ABitmap.constScanLine(y));
            for (int x = ARect.Left; x < ARect.Right; ++x) {
                if (((row[x] >> 8) & 0xFF) != 0) {
                    note(x, y);
                }
            }
        }
    } else {
        AddAlpha(ABitmap);
        const uint32_t alpha = AColor >> 24;
        const uint32_t rgb = AColor & 0x00FFFFFFu;
        bool opaque = true;
        for (int y = ARect.Top; y < ARect.Bottom; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(ABitmap.scanLine(y));
            for (int x = ARect.Left; x < ARect.Right; ++x) {
                const uint32_t a = ((row[x] >> 8) & 0xFF) * alpha / 255;
                if (a != 0) {
                    row[x] = (a << 24) | rgb;
                    note(x, y);
                } else {
                    row[x] &= 0x00FFFFFFu;
                }
                opaque = opaque && a == 0xFF;
            }
        }
        if (opaque) {
            ABitmap.reinterpretAsFormat(QImage::Format_RGB32);
        }
    }
    if (maxX >= minX) {
        ABox = TRect(minX, minY, maxX + 1, maxY + 1);
    }
}

void CropBitmap(QImage& ABitmap, const TRect& ARect) {
    if (ARect.IsEmpty()) {
        ABitmap = QImage();
        return;
    }
    ABitmap = ABitmap.copy(ARect.ToQRect());
}

namespace {

inline uint32_t Channel(uint32_t p, int shift) {
    return (p >> shift) & 0xFF;
}

}  // namespace

void Composite(QImage& ATarget, const QImage& ASource, int AX, int AY, double AOpacity, TBlendMode ABlend,
               const TRect* AClip) {
    if (ATarget.isNull() || ASource.isNull() || AOpacity <= 0) {
        return;
    }
    TRect area(AX, AY, AX + ASource.width(), AY + ASource.height());
    if (!IntersectRect(area, area, TRect(0, 0, ATarget.width(), ATarget.height()))) {
        return;
    }
    if (AClip != nullptr && !IntersectRect(area, area, *AClip)) {
        return;
    }
    const bool sourceAlpha = HasAlpha(ASource);
    const bool targetAlpha = HasAlpha(ATarget);
    const int opacity = static_cast<int>(std::lround(std::clamp(AOpacity, 0.0, 1.0) * 255));
    for (int y = area.Top; y < area.Bottom; ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(ASource.constScanLine(y - AY));
        auto* dst = reinterpret_cast<uint32_t*>(ATarget.scanLine(y));
        for (int x = area.Left; x < area.Right; ++x) {
            const uint32_t s = src[x - AX];
            const uint32_t sa = (sourceAlpha ? (s >> 24) : 0xFF) * opacity / 255;
            if (sa == 0) {
                continue;
            }
            const uint32_t d = dst[x];
            const uint32_t da = targetAlpha ? (d >> 24) : 0xFF;
            if (sa == 0xFF && ABlend == TBlendMode::Normal) {
                dst[x] = s | 0xFF000000u;
                continue;
            }
            uint32_t out = 0;
            if (da == 0xFF) {
                // Over an opaque pixel: a plain mix, the result stays opaque.
                for (int shift = 0; shift <= 16; shift += 8) {
                    const uint32_t sc = Channel(s, shift);
                    const uint32_t dc = Channel(d, shift);
                    const uint32_t c = ABlend == TBlendMode::Multiply ? (sc * dc + 127) / 255 : sc;
                    out |= ((c * sa + dc * (255 - sa) + 127) / 255) << shift;
                }
                dst[x] = out | 0xFF000000u;
                continue;
            }
            const uint32_t oa = sa + da * (255 - sa) / 255;
            for (int shift = 0; shift <= 16; shift += 8) {
                const uint32_t sc = Channel(s, shift);
                const uint32_t dc = Channel(d, shift);
                uint32_t c = sc;
                if (ABlend == TBlendMode::Multiply) {
                    // Multiplied with what lies below; over transparency the source shows as it is.
                    c = (sc * dc / 255 * da + sc * (255 - da)) / 255;
                }
                // Non-premultiplied source-over.
                const uint32_t num = c * sa + dc * da * (255 - sa) / 255;
                out |= (oa == 0 ? 0 : std::min<uint32_t>(255, (num + oa / 2) / oa)) << shift;
            }
            dst[x] = out | ((targetAlpha ? oa : 0xFF) << 24);
        }
    }
}

QImage Rotate(const QImage& ASource, double ADegrees) {
    if (ASource.isNull()) {
        return ASource;
    }
    const double turns = ADegrees / 90.0;
    const bool quarter = turns == std::floor(turns);
    QImage source = ASource;
    if (!quarter) {
        AddAlpha(source);
    }
    // Qt turns clockwise on a y-down picture for positive angles.
    QImage result = source.transformed(QTransform().rotate(-ADegrees), Qt::SmoothTransformation);
    if (result.format() != QImage::Format_ARGB32 && result.format() != QImage::Format_RGB32) {
        result = result.convertToFormat(HasAlpha(source) || !quarter ? QImage::Format_ARGB32
                                                                     : QImage::Format_RGB32);
    }
    return result;
}

QImage Resample(const QImage& ASource, int AWidth, int AHeight) {
    if (ASource.isNull() || (ASource.width() == AWidth && ASource.height() == AHeight)) {
        return ASource;
    }
    if (AWidth <= 0 || AHeight <= 0) {
        return QImage();
    }
    QImage result = ASource.scaled(AWidth, AHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (result.format() != ASource.format()) {
        result = result.convertToFormat(ASource.format());
    }
    return result;
}

namespace {

// One pass of a running operation along rows (AStep 1) or columns (AStep = width).
template <typename F>
void Lines(std::vector<uint8_t>& APlane, int ACount, int ALength, int AStride, int AStep, F AOperation) {
    std::vector<uint8_t> line(ALength);
    for (int i = 0; i < ACount; ++i) {
        uint8_t* p = APlane.data() + static_cast<size_t>(i) * AStride;
        for (int j = 0; j < ALength; ++j) {
            line[j] = p[static_cast<size_t>(j) * AStep];
        }
        AOperation(line);
        for (int j = 0; j < ALength; ++j) {
            p[static_cast<size_t>(j) * AStep] = line[j];
        }
    }
}

}  // namespace

void MaxFilter(std::vector<uint8_t>& APlane, int AWidth, int AHeight, int ARadius) {
    if (ARadius <= 0 || AWidth <= 0 || AHeight <= 0) {
        return;
    }
    auto dilate = [ARadius](std::vector<uint8_t>& line) {
        const int n = static_cast<int>(line.size());
        std::vector<uint8_t> out(n);
        for (int j = 0; j < n; ++j) {
            uint8_t m = 0;
            for (int k = std::max(0, j - ARadius); k <= std::min(n - 1, j + ARadius); ++k) {
                m = std::max(m, line[k]);
            }
            out[j] = m;
        }
        line.swap(out);
    };
    Lines(APlane, AHeight, AWidth, AWidth, 1, dilate);
    Lines(APlane, AWidth, AHeight, 1, AWidth, dilate);
}

void GaussianBlur(std::vector<uint8_t>& APlane, int AWidth, int AHeight, int ARadius) {
    if (ARadius <= 0 || AWidth <= 0 || AHeight <= 0) {
        return;
    }
    const double sigma = std::max(0.5, ARadius / 2.0);
    std::vector<double> kernel(2 * ARadius + 1);
    double sum = 0;
    for (int k = -ARadius; k <= ARadius; ++k) {
        kernel[k + ARadius] = std::exp(-(k * k) / (2 * sigma * sigma));
        sum += kernel[k + ARadius];
    }
    for (double& k : kernel) {
        k /= sum;
    }
    auto blur = [&](std::vector<uint8_t>& line) {
        const int n = static_cast<int>(line.size());
        std::vector<uint8_t> out(n);
        for (int j = 0; j < n; ++j) {
            double v = 0;
            for (int k = -ARadius; k <= ARadius; ++k) {
                const int idx = j + k;
                if (idx >= 0 && idx < n) {
                    v += line[idx] * kernel[k + ARadius];
                }
            }
            out[j] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
        }
        line.swap(out);
    };
    Lines(APlane, AHeight, AWidth, AWidth, 1, blur);
    Lines(APlane, AWidth, AHeight, 1, AWidth, blur);
}

}  // namespace brv::CalendarBitmaps
