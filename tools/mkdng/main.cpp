// mkdng <file> [width height [orientation]]: writes the test camera negative.
#include <QFile>

#include <cstdio>
#include <cstdlib>

#include "DngWriter.h"

int main(int argc, char** argv) {
    // Three is refused because a width needs a height.
    if (argc != 2 && argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: mkdng <file> [width height [orientation]]\n");
        return 2;
    }
    brv::tools::TDngScene scene;
    if (argc >= 4) {
        // Clearing the lowest bit rounds down to even, 65 to 64, so that the 2 x 2 colour pattern
        // fits whole. Text that is no number becomes 0 and is refused below.
        scene.Width = std::atoi(argv[2]) & ~1;
        scene.Height = std::atoi(argv[3]) & ~1;
    }
    if (argc == 5)
        scene.Orientation = std::atoi(argv[4]);
    if (scene.Width < 2 || scene.Height < 2 || scene.Orientation < 1 || scene.Orientation > 8) {
        std::fprintf(stderr, "mkdng: bad size or orientation\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    // Exit code 1 means the output failed, 2 that the arguments were wrong.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(brv::tools::MakeDng(scene)) < 0) {
        std::fprintf(stderr, "mkdng: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
