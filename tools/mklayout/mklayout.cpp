// mklayout: writes layout templates, mask containers, the other picture containers and plain pictures
// from small JSON descriptions (see LayoutDescription.h).
//
//   mklayout <description.json> <output file>
//   mklayout --tree <source folder> <target folder> <stamp file>
//       every description under the source folder whose name does not start with "_" becomes the file of
//       the same relative path and base name under the target folder, with its kind's extension, and,
//       for the kinds the catalogue's side bars show, its ".thumb" beside it; the stamp file is written last.
//       The texts of the layout thumbnails are drawn with the target folder's fonts only, so that they come
//       out the same on every machine.
//   mklayout --corpus <containers folder> <templates folder>
//       the seed files of the container and template fuzz targets
#include <QGuiApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdio>
#include <memory>

#include "LayoutDescription.h"
#include "catalog/EntityRegistry.h"
#include "platform/richtext/PrivateFonts.h"
#include "rtl/Exceptions.h"

namespace {

using namespace brv;

void WriteFile(const QString& AFileName, const QByteArray& ABytes) {
    QDir().mkpath(QFileInfo(AFileName).absolutePath());
    QFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(ABytes) != ABytes.size()) {
        throw Exception(QStringLiteral("%1: %2").arg(AFileName, file.errorString()));
    }
}

QJsonObject Json(const char* AText) {
    return QJsonDocument::fromJson(QByteArray(AText)).object();
}

void WriteTree(const QString& ASource, const QString& ATarget, const QString& AStamp) {
    QDirIterator it(ASource, {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories);
    int count = 0;
    while (it.hasNext()) {
        const QString file = it.next();
        if (it.fileName().startsWith(QLatin1Char('_'))) {
            continue;  // a part that other descriptions name
        }
        const QJsonObject description = mklayout::ReadDescription(file);
        const QString relative = QDir(ASource).relativeFilePath(file);
        const QString target =
            QDir(ATarget).filePath(relative.left(relative.size() - 4) + mklayout::ExtensionOf(description));
        try {
            WriteFile(target, mklayout::Build(description, QFileInfo(file).absolutePath()));
            mklayout::WriteThumbnail(description, target);
        } catch (const Exception& e) {
            throw Exception(QStringLiteral("%1: %2").arg(file, e.Message()));
        }
        ++count;
    }
    WriteFile(AStamp, QByteArray::number(count) + '\n');
}

// Seeds for the fuzzers: each container kind and version, and templates with every box kind.
void WriteCorpus(const QString& AContainers, const QString& ATemplates) {
    const char* shape = R"({"width": 24, "height": 16, "fill": "#FF000000",
                            "shapes": [{"type": "ellipse", "rect": [2, 2, 22, 14], "color": "#FFFFFFFF"}]})";
    const char* decoration = R"({"width": 24, "height": 16, "fill": "#00000000", "alpha": true,
                                 "shapes": [{"type": "rect", "rect": [0, 0, 24, 3], "color": "#FF8040C0"}]})";
    QJsonObject mask = Json(R"({"kind": "mask", "width": 24, "height": 16, "frame": [2, 2, 22, 14]})");
    mask[QStringLiteral("shape")] = Json(shape);
    WriteFile(AContainers + QStringLiteral("/shape.mask"), mklayout::Build(mask, QString()));
    mask[QStringLiteral("decoration")] = Json(decoration);
    const QByteArray both = mklayout::Build(mask, QString());
    WriteFile(AContainers + QStringLiteral("/both.mask"), both);
    // Versions 1 to 3: the version 4 header cut down around the same records.
    const QByteArray records = both.mid(76);
    auto header = [](std::initializer_list<int32_t> AValues) {
        QByteArray bytes(".mask@QZ");
        for (int32_t v : AValues) {
            const int32_t le = qToLittleEndian(v);
            bytes.append(reinterpret_cast<const char*>(&le), 4);
        }
        return bytes;
    };
    WriteFile(AContainers + QStringLiteral("/v1.mask"), header({1, 2, 0}) + records);
    WriteFile(AContainers + QStringLiteral("/v2.mask"), header({2, 2, 0, 1, 2, 3, 4}) + records);
    WriteFile(AContainers + QStringLiteral("/v3.mask"),
              header({3, 24, 16, 1, 2, 2, 22, 14, 0, 0, 24, 16, 2}) + records);
    for (const char* kind : {"patt", "back", "clip", "map"}) {
        QJsonObject container{{QStringLiteral("kind"), QString::fromLatin1(kind)}};
        container[QStringLiteral("picture")] = Json(shape);
        WriteFile(AContainers + QStringLiteral("/seed.") + QString::fromLatin1(kind),
                  mklayout::Build(container, QString()));
    }
    QJsonObject alphaPattern{{QStringLiteral("kind"), QStringLiteral("patt")}};
    alphaPattern[QStringLiteral("picture")] = Json(decoration);
    WriteFile(AContainers + QStringLiteral("/alpha.patt"), mklayout::Build(alphaPattern, QString()));

    // Templates: an empty one and one with every kind (a photo box with its mask embedded).
    WriteFile(ATemplates + QStringLiteral("/empty.lay"),
              mklayout::Build(Json(R"({"kind": "layout"})"), QString()));
    const QString parts = ATemplates + QStringLiteral("/../templates-parts");
    mask.remove(QStringLiteral("decoration"));
    WriteFile(parts + QStringLiteral("/_mask.json"), QJsonDocument(mask).toJson());
    QJsonObject picture{{QStringLiteral("kind"), QStringLiteral("png")}};
    picture[QStringLiteral("picture")] = Json(shape);
    WriteFile(parts + QStringLiteral("/_picture.json"), QJsonDocument(picture).toJson());
    const QJsonObject full = Json(R"({"kind": "layout", "name": "todo", "width": 2000, "height": 1000,
        "pages": [{"rect": [0, 0, 1000, 1000], "category": 2}, {"rect": [1000, 0, 2000, 1000], "category": 1}],
        "layers": [
          {"type": "box", "rect": [0, 0, 2000, 1000], "flags": 64, "color": "#FFEEE8DD"},
          {"type": "frame", "rect": [100, 100, 900, 700], "rotation": 10, "mask": "_mask.json",
           "shadow": {"distance": 30}},
          {"type": "text", "name": "%BACK%", "rect": [950, 0, 1050, 1000], "rotation": 90,
           "rtf": "{\\rtf1\\ansi Hola}", "font": {"name": "Oswald", "height": -60}},
          {"type": "barcode", "name": "%ENVELOPENUMBER%", "rect": [1100, 900, 1500, 980]},
          {"type": "image", "rect": [1200, 100, 1400, 300], "picture": "_picture.json"},
          {"type": "brush", "name": "Patterns\\rayas.patt", "rect": [1000, 0, 2000, 100]}]})");
    WriteFile(ATemplates + QStringLiteral("/full.lay"), mklayout::Build(full, parts));
    QDir(parts).removeRecursively();
}

// The fonts of the install tree and nothing else: fontconfig reads only the program's name replacements.
std::unique_ptr<QTemporaryDir> UseInstallFontsOnly(const QString& ATarget) {
    const QString fonts = QDir(ATarget).filePath(QStringLiteral("Fonts"));
    if (!QFileInfo::exists(QDir(fonts).filePath(QStringLiteral("aliases.conf")))) {
        return nullptr;
    }
    auto dir = std::make_unique<QTemporaryDir>();
    QFile file(dir->filePath(QStringLiteral("fonts.conf")));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig>\n  <include>%1/aliases.conf</include>\n"
                                  "  <cachedir>%2/cache</cachedir>\n</fontconfig>\n")
                       .arg(fonts, dir->path())
                       .toUtf8());
    }
    qputenv("FONTCONFIG_FILE", QFile::encodeName(file.fileName()));
    return dir;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    std::unique_ptr<QTemporaryDir> fontConfig;
    if (argc == 5 && QByteArray(argv[1]) == "--tree") {
        fontConfig = UseInstallFontsOnly(QString::fromLocal8Bit(argv[3]));
    }
    QGuiApplication app(argc, argv);
    if (fontConfig) {
        RegisterPrivateFonts(QDir(QString::fromLocal8Bit(argv[3])).filePath(QStringLiteral("Fonts")));
    }
    const QStringList args = app.arguments();
    try {
        RegisterUserFileTypes();
        if (args.size() == 5 && args[1] == QStringLiteral("--tree")) {
            WriteTree(args[2], args[3], args[4]);
        } else if (args.size() == 4 && args[1] == QStringLiteral("--corpus")) {
            WriteCorpus(args[2], args[3]);
        } else if (args.size() == 3 && !args[1].startsWith(QStringLiteral("--"))) {
            WriteFile(args[2],
                      mklayout::Build(mklayout::ReadDescription(args[1]), QFileInfo(args[1]).absolutePath()));
        } else {
            std::fprintf(stderr,
                         "usage: mklayout <description.json> <output>\n"
                         "       mklayout --tree <source folder> <target folder> <stamp file>\n"
                         "       mklayout --corpus <containers folder> <templates folder>\n");
            return 2;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mklayout: %s\n", e.what());
        return 1;
    }
    return 0;
}
