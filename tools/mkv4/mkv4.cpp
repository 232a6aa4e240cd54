// mkv4: writes a project file of the oldest format (version 4) from a JSON description (see V4Writer.h).
//
//   mkv4 <description.json> <out.Qrv>
//   mkv4 --corpus <folder>        writes a few small version-4 projects into the folder (fuzz corpus)
#include "V4Writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <fstream>

using namespace brv;
using brv::mkv4::json;

namespace {

// In Qt, WriteOnly alone also truncates, so nothing of a longer earlier file remains. The message
// is printed here; callers only turn the result into an exit code.
bool Save(const QString& AFileName, const QByteArray& ABytes) {
    QFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(ABytes) != ABytes.size()) {
        std::fprintf(stderr, "mkv4: cannot write %s\n", qPrintable(AFileName));
        return false;
    }
    return true;
}

// One sheet of each layer kind, small pictures, two products with their own corrections.
json Corpus(int AProductID) {
    // Right and bottom are inclusive: 10 to 389 is 380 wide and 10 to 289 is 280 high, which
    // leaves a margin of 10 on each side of the 400 x 300 sheet.
    const json page = {{"Number", 1}, {"Rect", {10, 10, 389, 289}}, {"Category", 1}};
    // EXIF orientation 6 asks for a quarter turn, so the stored 40 x 30 picture is meant to be
    // seen as 30 x 40.
    const json photo = {{"Type", 130},
                        {"Rect", {20, 20, 119, 99}},
                        {"Trim", {2, 2, 30, 20}},
                        {"FrameRotation", 0},
                        {"Name", "foto.jpg"},
                        {"Picture", {{"Format", "jpeg"}, {"Width", 40}, {"Height", 30}, {"Orientation", 6}}}};
    // The mask has the picture's size, 40 x 20, with columns 0 to 19 black and 20 to 39 white. The
    // picture itself is red, as red sits in the low byte.
    const json decoration = {
        {"Type", 130},
        {"Rect", {150, 20, 189, 39}},
        {"Picture", {{"Format", "png"}, {"Width", 40}, {"Height", 20}, {"Color", 0x0000FF}}},
        {"Mask",
         {{"Format", "bmp"},
          {"Width", 40},
          {"Height", 20},
          {"Grey", true},
          {"Color", 0},
          {"RightColor", 0xFFFFFF}}}};
    // The turned text has an upright box, 40 wide and 180 high.
    const json text = {{"Type", 131},
                       {"Rect", {200, 100, 239, 279}},
                       {"Turned", 1},
                       {"Data", "{\\rtf1\\ansi Lomo}"},
                       {"Margins", {2, 2, 2, 2}}};
    // Everything not named here takes the defaults in WriteLayer, such as BandWidth 6 and Ratio
    // 1.0.
    const json barcode = {{"Type", 132}, {"Rect", {250, 20, 369, 59}}, {"Name", "%ENVELOPENUMBER%"}};
    const json image = {{"Type", 129}, {"Rect", {300, 200, 349, 249}}, {"Locked", true}};
    json sheet = {{"Width", 400},
                  {"Height", 300},
                  {"Thumbnail", {{"Format", "bmp"}, {"Width", 16}, {"Height", 12}}},
                  {"Pages", {page}},
                  {"Layers", {photo, decoration, text, barcode, image}}};
    // Two sheets with one page each agree with NumberOfPages 2.
    return {{"Album",
             {{"ID", AProductID},
              {"PixelsPerInch", 100},
              {"Width", 400},
              {"Height", 300},
              {"NumberOfPages", 2},
              {"Bleeds", {5, 5, 5, 5}},
              {"PageNumberStyle", 2}}},
            {"Sheets", {sheet, sheet}}};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Tested first, because the ordinary call has three arguments as well.
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == QStringLiteral("--corpus")) {
        const QString folder = QString::fromLocal8Bit(argv[2]);
        QDir().mkpath(folder);
        bool ok = true;
        for (int id : {1, 3}) {
            // Save stands to the left of &&, so the second file is still written when the first
            // one fails, and ok keeps the failure.
            ok = Save(QDir(folder).filePath(QStringLiteral("v4-product%1.Qrv").arg(id)),
                      mkv4::WriteV4(Corpus(id))) &&
                 ok;
        }
        return ok ? 0 : 1;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkv4 <description.json> <out.Qrv> | mkv4 --corpus <folder>\n");
        return 2;
    }
    try {
        // A file that cannot be opened reads as empty input, which makes json::parse throw; the
        // catch below reports it.
        std::ifstream input(argv[1]);
        const json description = json::parse(input);
        // WriteV4 finishes before Save opens the output, so a description that throws leaves an
        // existing output file as it was.
        return Save(QString::fromLocal8Bit(argv[2]), mkv4::WriteV4(description)) ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkv4: %s\n", e.what());
        return 1;
    }
}
