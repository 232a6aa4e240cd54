// Writes the colour profiles the program ships into a folder (the install tree's "Profiles"):
//   mkprofiles <folder> [--seeds <folder>]
// With --seeds it also writes further profiles (grey, CMYK, localised descriptions) as seeds for the fuzz
// target of the profile reader.
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

#include "IccProfiles.h"

using namespace brv::iccprofiles;

namespace {

// An empty array is how the profile functions report failure; it is refused before the file is
// opened, so an earlier file of that name is not truncated. The flush pushes out what QFile still
// buffers, so that a late write error also counts as a failure.
bool WriteFile(const QString& folder, const QString& name, const QByteArray& bytes) {
    QFile file(QDir(folder).filePath(name));
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        std::fprintf(stderr, "mkprofiles: cannot write %s\n", qPrintable(file.fileName()));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // The count includes the program name: 2 for the folder alone, 4 with --seeds and its folder.
    // A wrong call ends with 2, a failed write with 1.
    if (arguments.size() != 2 && !(arguments.size() == 4 && arguments[2] == QLatin1String("--seeds"))) {
        std::fprintf(stderr, "usage: mkprofiles <folder> [--seeds <folder>]\n");
        return 2;
    }
    const std::vector<TLocalizedText> srgb = {{"en", "US", QStringLiteral("sRGB IEC61966-2.1")}};
    const std::vector<TLocalizedText> adobe = {
        {"en", "US", QStringLiteral("Compatible with Adobe RGB (1998)")}};
    const QString folder = arguments[1];
    QDir().mkpath(folder);
    // The && chain stops at the first file that cannot be written. A folder that mkpath could not
    // create shows up here too, as a failed open in WriteFile.
    bool ok = WriteFile(folder, QStringLiteral("sRGB_v4_ICC_preference.icc"), SRGBProfile(4.3, srgb)) &&
              WriteFile(folder, QStringLiteral("sRGB Color Space Profile.icm"), SRGBProfile(2.1, srgb)) &&
              WriteFile(folder, QStringLiteral("AdobeRGB1998.icc"), AdobeRGBCompatibleProfile(2.1, adobe));
    if (ok && arguments.size() == 4) {
        const QString seeds = arguments[3];
        QDir().mkpath(seeds);
        const std::vector<TLocalizedText> localized = {{"es", "ES", QStringLiteral("Perfil de prueba")},
                                                       {"en", "US", QStringLiteral("Test profile")}};
        // Three grid points per ink keep the CMYK seed small: 3^4 = 81 table nodes, against 9^4 =
        // 6561 with the default of 9.
        ok = WriteFile(seeds, QStringLiteral("srgb-v4.icc"), SRGBProfile(4.3, srgb)) &&
             WriteFile(seeds, QStringLiteral("srgb-v2.icc"), SRGBProfile(2.1, srgb)) &&
             WriteFile(seeds, QStringLiteral("adobergb-v2.icc"), AdobeRGBCompatibleProfile(2.1, adobe)) &&
             WriteFile(seeds, QStringLiteral("gray-v4.icc"), GrayProfile(4.3, localized)) &&
             WriteFile(seeds, QStringLiteral("cmyk-v2.icc"), CMYKProfile(2.1, localized, 3));
    }
    return ok ? 0 : 1;
}
