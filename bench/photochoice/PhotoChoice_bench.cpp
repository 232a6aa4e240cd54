// Photos chosen at once on the wizard's photo page: before the page tells whether the book takes that many,
// it works out which of the chosen files it does not hold yet (FilesToAdd). Timed for BRV_BENCH_PHOTOS
// (5,000 by default) names of one folder, into an empty list and into a list that holds as many photos
// already, beside the floor measured in the same run: one pass over the same names that folds their case
// and puts them into a hash set. Verdict: within 10 times the floor.
#include "BenchTiming.h"

#include "album/Frames.h"
#include "rtl/SysUtils.h"
#include "wizard/Assistant.OpenMedia.h"

#include <QCoreApplication>
#include <QSet>

#include <cstdio>

using namespace brv;

namespace {

QStringList Names(int ACount, const QString& APrefix) {
    QStringList names;
    for (int i = 0; i < ACount; ++i) {
        names << QStringLiteral("/home/cliente/Imágenes/Vacaciones en Asturias 2026/%1_%2.JPG")
                     .arg(APrefix)
                     .arg(i, 5, 10, QLatin1Char('0'));
    }
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = qEnvironmentVariableIsSet("BRV_BENCH_PHOTOS")
                          ? qEnvironmentVariableIntValue("BRV_BENCH_PHOTOS")
                          : 5000;
    const QStringList chosen = Names(count, QStringLiteral("IMG"));
    Frames::TFrameList empty;
    Frames::TFrameList held;
    for (const QString& name : Names(count, QStringLiteral("DSC"))) {
        held.Add(std::make_unique<Frames::TFrame>(name));
    }
    qsizetype kept = 0;
    const double floor = BestMs(5, [&] {
        QSet<QString> keys;
        keys.reserve(chosen.size());
        for (const QString& name : chosen) {
            keys.insert(UpperCase(name));
        }
        kept += keys.size();
    });
    const double intoEmpty = BestMs(5, [&] { kept += FilesToAdd(chosen, empty).size(); });
    const double intoHeld = BestMs(5, [&] { kept += FilesToAdd(chosen, held).size(); });
    std::printf("%d names chosen (%lld kept over the runs)\n", count, static_cast<long long>(kept));
    std::printf("floor (fold and hash each name once): %.2f ms\n", floor);
    bool ok = true;
    for (const auto& [what, ms] :
         {std::pair{"into an empty list", intoEmpty}, std::pair{"into a list of as many", intoHeld}}) {
        const bool within = ms <= 10 * floor;
        ok = ok && within;
        std::printf("files to add %s: %.2f ms, %.1fx the floor: %s\n", what, ms, ms / floor,
                    within ? "PASS (within 10x)" : "FAIL (over 10x)");
    }
    return ok ? 0 : 1;
}
