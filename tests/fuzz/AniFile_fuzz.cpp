// Fuzzing the animated cursor reader: any input is read or refused with the program's exception, and the
// frames that were read can be stepped through and drawn.
#include "skin/AniIcon.h"

#include "FuzzApplication.h"

#include <QGuiApplication>
#include <QPainter>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    brv::fuzz::EnsureApplication();
    brv::TAniIconFile file;
    try {
        file.LoadFromStream(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    } catch (const brv::Exception&) {
    }
    QImage canvas(40, 40, QImage::Format_ARGB32);
    QPainter painter(&canvas);
    for (int i = 0; i < 200; ++i) {
        file.AdvanceFrame();
        brv::Assert(file.CurrentFrame() >= 0 && file.CurrentFrame() < brv::MaxAniFrames, "frame out of range");
    }
    file.Draw(painter, QPoint(0, 0));
    return 0;
}
