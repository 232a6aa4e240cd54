// Moon phases after J. Meeus, "Astronomical Formulae for Calculators": the mean time of a lunation's new
// moon and the corrected times of its four phases. Angles are degrees, times are Julian dates.
#pragma once

#include <array>

namespace brv {

double DegSin(double ADegrees);
double DegCos(double ADegrees);

// Calendar date of a Julian date (the Julian calendar before 15 October 1582).
void JulianToDate(double AJulianDate, int& AYear, int& AMonth, int& ADay);

// Mean time of the new moon of lunation k, with the secular terms taken at the Julian date ASdate.
double MeanPhase(double ASdate, double AK);

// Corrected time of phase APhase (0, 0.25, 0.5 or 0.75) of lunation AK; any other phase raises
// "ERROR TRUEPHASE".
double TruePhase(double AK, double APhase);

// The new moon, first quarter, full moon and last quarter of the lunation that holds ASdate, and the next
// new moon.
std::array<double, 5> PhaseHunt(double ASdate);

}  // namespace brv
