// Shared pieces of the calendar tests: pinned fonts, designs read from XML text, pixel probes.
#pragma once

#include "calendar/CalendarRender.h"
#include "calendar/CalendarRenderLegacy.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace brv::testing {

// Registers the metric-compatible font files the designs are drawn with, so that pictures do not
// depend on what else the machine has: Arial -> Liberation Sans, Times New Roman -> Liberation Serif.
inline void PinFonts() {
    static const bool done = [] {
        const char* kFiles[] = {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf",
                                "LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf"};
        for (const char* file : kFiles) {
            QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/liberation2/") +
                                              QLatin1String(file));
        }
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Arial Black"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
        return true;
    }();
    (void)done;
}

// A renderer that has read the "Calendars" element of AXml (a whole document).
inline void ReadXml(TCalendarRender& ARender, const QString& AXml, pugi::xml_document& ADoc) {
    const pugi::xml_parse_result result = ADoc.load_string(AXml.toUtf8().constData());
    ASSERT_TRUE(result) << result.description();
    ARender.Read(ADoc.document_element().child("Calendars"));
}

// A document holding one calendar whose body (Layers and values) is ABody.
inline QString OneCalendar(const QString& ABody) {
    return QStringLiteral(
               "<Doc><Calendars><Calendar><ID>1</ID><Align>Client</Align>%1</Calendar></Calendars></Doc>")
        .arg(ABody);
}

// A copy of a picture as an image (ARGB32 when it has transparency); a null image for no picture.
inline QImage Picture(TIEBitmap* ABitmap) {
    return ABitmap != nullptr ? ABitmap->ToQImage().copy() : QImage();
}

// Paints the month of ADate at the size given.
inline QImage PaintMonth(TCalendarRender& ARender, int AWidth, int AHeight, TDateTime ADate) {
    ARender.SetWidth(AWidth);
    ARender.SetHeight(AHeight);
    ARender.SetDate(ADate);
    ARender.Paint();
    return Picture(ARender.Bitmap());
}

// Reads a one-calendar design of body ABody and paints the month of ADate at the size given.
inline QImage PaintDesign(TCalendarRender& ARender, pugi::xml_document& ADoc, const QString& ABody,
                          int AWidth, int AHeight, TDateTime ADate) {
    ReadXml(ARender, OneCalendar(ABody), ADoc);
    return PaintMonth(ARender, AWidth, AHeight, ADate);
}

// Alpha colour of a pixel, opaque pictures reading as alpha $FF.
inline uint32_t PixelAt(const QImage& AImage, int x, int y) {
    const uint32_t p = AImage.pixel(x, y);
    return AImage.format() == QImage::Format_ARGB32 ? p : (p | 0xFF000000u);
}

// The box of the pixels that differ from ABackground ($00RRGGBB compared), empty when none does.
inline TRect InkBox(const QImage& AImage, uint32_t ABackground, const TRect& AArea = TRect()) {
    const TRect area = AArea.IsEmpty() ? TRect(0, 0, AImage.width(), AImage.height()) : AArea;
    int l = area.Right, t = area.Bottom, r = area.Left - 1, b = area.Top - 1;
    for (int y = area.Top; y < area.Bottom; ++y) {
        for (int x = area.Left; x < area.Right; ++x) {
            if ((PixelAt(AImage, x, y) & 0xFFFFFF) != (ABackground & 0xFFFFFF)) {
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                b = std::max(b, y);
            }
        }
    }
    return r < l ? TRect() : TRect(l, t, r + 1, b + 1);
}

// Compares a picture with a golden one: mean difference per channel and the share of pixels that differ
// by more than a small step. A failure saves both pictures and names the first differing pixel.
inline void ExpectLikeGolden(const QImage& AActual, const QString& AName) {
    const QString goldenFile = QStringLiteral(BRV_CALENDAR_GOLDEN_DIR "/") + AName;
    if (qEnvironmentVariableIsSet("BRV_UPDATE_GOLDEN")) {
        ASSERT_TRUE(AActual.convertToFormat(QImage::Format_RGB888).save(goldenFile));
    }
    const QImage expected = QImage(goldenFile).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << "missing " << goldenFile.toStdString();
    const QImage actual = AActual.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(actual.size(), expected.size());
    double total = 0;
    int64_t differing = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < actual.height(); ++y) {
        const auto* a = reinterpret_cast<const uint32_t*>(actual.constScanLine(y));
        const auto* e = reinterpret_cast<const uint32_t*>(expected.constScanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            int worst = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                const int d = std::abs(static_cast<int>((a[x] >> shift) & 0xFF) -
                                       static_cast<int>((e[x] >> shift) & 0xFF));
                total += d;
                worst = std::max(worst, d);
            }
            if (worst > 48) {
                if (differing++ == 0) {
                    first = QPoint(x, y);
                }
            }
        }
    }
    const double pixels = static_cast<double>(actual.width()) * actual.height();
    const double mean = total / (pixels * 3);
    const bool ok = mean < 1.5 && differing < pixels * 0.005;
    if (!ok) {
        const QString folder = QDir::temp().filePath(QStringLiteral("brevane-calendar-golden"));
        QDir().mkpath(folder);
        actual.save(folder + QStringLiteral("/actual-") + AName);
        expected.save(folder + QStringLiteral("/expected-") + AName);
        ADD_FAILURE() << "picture differs from " << goldenFile.toStdString() << ": mean " << mean << ", "
                      << differing << " pixels differ, the first at (" << first.x() << ", " << first.y()
                      << "); saved in " << folder.toStdString();
    }
}

// ---- The older template format

// A legacy renderer that has read the "Calendars" element found in AXml (a whole document).
inline void ReadLegacy(TLegacyCalendarRender& ARender, const QString& AXml) {
    pugi::xml_document doc;
    const pugi::xml_parse_result result = doc.load_string(AXml.toUtf8().constData());
    ASSERT_TRUE(result) << result.description();
    ARender.Read(FindLegacyCalendars(doc.document_element()));
}

// A document holding one legacy calendar (ID 1, filling its box) whose body is ABody.
inline QString OneLegacyCalendar(const QString& ABody) {
    return QStringLiteral(
               "<Doc><Calendars><Calendar><ID>1</ID><Align>Client</Align>%1</Calendar></Calendars></Doc>")
        .arg(ABody);
}

// A fresh page as the legacy renderer paints on: white and fully transparent.
inline void NewLegacyPage(TIEBitmap& APage, int AWidth, int AHeight) {
    CalendarBitmaps::NewTransparent(APage, AWidth, AHeight);
    APage.Fill(0xFFFFFF);
}

inline TLegacyTarget WholePage(TIEBitmap& APage) {
    return TLegacyTarget{&APage, TRect(0, 0, APage.Width(), APage.Height())};
}

// The alpha of a pixel of a picture (255 without alpha channel).
inline int AlphaAt(TIEBitmap& ABitmap, int x, int y) {
    return ABitmap.HasAlphaChannel() ? ABitmap.AlphaChannel()->Scanline(y)[x] : 255;
}

}  // namespace brv::testing
