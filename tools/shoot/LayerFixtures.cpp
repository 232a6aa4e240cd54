// The fixture of the layers the main window makes: the demo project's second sheet with an empty photo box,
// a photo box from a file (turned, mirrored and bordered), a copy of it, an image box, a text box and a
// calendar layer, all made through the window's commands.
#include "Fixtures.h"

#include "album/Album.Layers.h"
#include "album/Album.Sheets.h"
#include "calendar/Album.Layers.Calendar.h"
#include "mainwindow/main.View.h"
#include "platform/imagepack/IEBitmap.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/DateUtils.h"
#include "skin/SkinForm.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>

namespace brv::shoot {

namespace {

// A picture of two colour ramps with a dark diagonal, so that turns and mirrors show.
QString WritePicture(const QString& AFileName, int AWidth, int AHeight) {
    TIEBitmap bitmap;
    bitmap.Allocate(AWidth, AHeight, ie24RGB);
    for (int y = 0; y < AHeight; ++y) {
        for (int x = 0; x < AWidth; ++x) {
            const bool line = std::abs(x * AHeight - y * AWidth) < AWidth * 3;
            bitmap.SetPixel(x, y,
                            line ? TRGB{40, 40, 40}
                                 : TRGB{uint8_t(255 * y / AHeight), uint8_t(120 + 100 * x / AWidth),
                                        uint8_t(255 - 255 * x / AWidth)});
        }
    }
    TImageEnIO io(&bitmap);
    io.SaveToFile(AFileName);
    return AFileName;
}

std::unique_ptr<QWidget> LayerKinds() {
    auto form = MainViewWithDemo(1, QSize(1600, 1000));
    auto* view = static_cast<TmainView*>(form.get());
    auto* dir = new QTemporaryDir();
    dir->setAutoRemove(true);
    // The folder lives as long as the form.
    QObject::connect(form.get(), &QObject::destroyed, [dir] { delete dir; });
    TSheet* sheet = view->Model().Sheet();
    if (sheet == nullptr) {
        return form;
    }
    const int w = sheet->Width();
    const int h = sheet->Height();
    auto trigger = [view](const char* AName) {
        if (QAction* action = view->FindAction(QLatin1String(AName))) {
            action->setEnabled(true);
            action->trigger();
        }
    };
    trigger("ActionNewImageBox");
    const QString photo = WritePicture(dir->filePath(QStringLiteral("foto.png")), 600, 400);
    if (view->NewFrameBoxFromFile({w * 5 / 8, h / 3}, photo, 0) != nullptr) {
        trigger("ActionRotateImage90ACD");
        trigger("ActionHMirrow");
        trigger("BorderMnu");
        trigger("ActionDuplicateLayer");
    }
    const QString picture = WritePicture(dir->filePath(QStringLiteral("adorno.png")), 300, 120);
    view->NewImageBoxFromFile(picture, {w * 7 / 8, h * 3 / 4});
    trigger("ActionVMirrow");
    {
        // The text editor that opens on the new box is left at once: the picture shows the empty box.
        TScriptedDialogs editor([](QDialog&) { return int(mrCancel); });
        trigger("ActionNewRTFBox");
    }
    if (TLayer* text = view->Model().Layer()) {
        // Placed where the picture shows it, wherever the command put it.
        view->Model().Edit([&] { text->Offset(w / 2 - text->Left(), h / 2 - text->Top()); });
    }
    const QString design = ShareFolder() + QStringLiteral("/Calendars/Capa.xml");
    const auto saved = TmainView::CalendarDesignFile;
    TmainView::CalendarDesignFile = [design] { return design; };
    RegisterCalendarBoxKind();
    try {
        view->NewCalendarBox();
    } catch (const std::exception&) {
        // Without the design the picture shows the other layers.
    }
    TmainView::CalendarDesignFile = saved;
    if (auto* calendar = dynamic_cast<TCalendarBox*>(view->Model().Layer())) {
        view->Model().Edit([&] {
            const TRect bounds = calendar->BoundRect();
            calendar->SetBoundRect(
                TRect(w * 3 / 4, h / 8, w * 3 / 4 + bounds.Width() * 2, h / 8 + bounds.Height() * 2));
            calendar->FixResizeLayer();
            // A month of its own, so that the picture does not change with the date it is taken.
            calendar->SetDate(EncodeDate(2026, 3, 1));
        });
    }
    view->SetCurrentTool(1);
    view->FitCanvas();
    QApplication::processEvents();
    return form;
}

[[maybe_unused]] const bool registered = [] {
    RegisterFixture(QStringLiteral("main-window-layer-kinds"), LayerKinds);
    return true;
}();

}  // namespace

}  // namespace brv::shoot
