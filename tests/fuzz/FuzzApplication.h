// Fuzz targets whose readers need a GUI application (fonts, QImage decoding) create one offscreen on their
// first input; it lives as long as the process.
#pragma once

#include <QGuiApplication>

namespace brv::fuzz {

inline void EnsureApplication() {
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
}

}  // namespace brv::fuzz
