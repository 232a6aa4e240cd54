// The random source of a layout motor run: one Mersenne twister per motor, seeded once per run (from the
// clock unless a seed is set), and our own uniform draw, so that a fixed seed gives the same layouts with
// every standard library.
#pragma once

#include <cstdint>
#include <random>

namespace brv {

class TMotorRandom {
public:
    // Seeded from the clock.
    TMotorRandom();
    explicit TMotorRandom(uint32_t ASeed);

    uint32_t Seed() const { return FSeed; }
    // Starts the sequence of ASeed again.
    void SetSeed(uint32_t ASeed);

    // A whole number in 0 .. AN - 1, each equally likely; AN must be positive (an assertion fails
    // otherwise).
    int Below(int AN);

    static uint32_t ClockSeed();

private:
    std::mt19937 FEngine;
    uint32_t FSeed = 0;
};

}  // namespace brv
