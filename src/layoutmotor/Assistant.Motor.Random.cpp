#include "layoutmotor/Assistant.Motor.Random.h"

#include "rtl/Exceptions.h"

#include <chrono>

namespace brv {

TMotorRandom::TMotorRandom() : TMotorRandom(ClockSeed()) {}

TMotorRandom::TMotorRandom(uint32_t ASeed) {
    SetSeed(ASeed);
}

void TMotorRandom::SetSeed(uint32_t ASeed) {
    FSeed = ASeed;
    FEngine.seed(ASeed);
}

int TMotorRandom::Below(int AN) {
    Assert(AN > 0, QStringLiteral("TMotorRandom.Below(%1)").arg(AN));
    // Draws above the last whole multiple of AN below 2^32 are thrown away, so that every remainder is
    // equally likely.
    const uint64_t n = static_cast<uint64_t>(AN);
    const uint64_t range = uint64_t(1) << 32;
    const uint64_t limit = range - range % n;
    uint64_t draw;
    do {
        draw = FEngine();
    } while (draw >= limit);
    return static_cast<int>(draw % n);
}

uint32_t TMotorRandom::ClockSeed() {
    return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

}  // namespace brv
