/*
 * Finds the moon phases around a date in two stages. PhaseHunt turns a date 45 days earlier into a
 * rough lunation number, then steps forward on the mean times of MeanPhase until two successive
 * new moons enclose the date. Only then does TruePhase apply the periodic corrections, once for
 * each returned time. The functions share no state.
 */
#include "calendar/mooncalc.h"

#include "rtl/Exceptions.h"

#include <cmath>

namespace brv {

namespace {
constexpr double kSynodicMonth = 29.53058868;
}

double DegSin(double ADegrees) {
    return std::sin(ADegrees * 0.017453292519943295);
}

double DegCos(double ADegrees) {
    return std::cos(ADegrees * 0.017453292519943295);
}

void JulianToDate(double AJulianDate, int& AYear, int& AMonth, int& ADay) {
    // Julian days begin at noon, so the half day moves the boundary to midnight.
    const int z = static_cast<int>(std::floor(AJulianDate + 0.5));
    const double f = AJulianDate + 0.5 - z;
    int a = z;
    // Gregorian dates get back the dropped leap days: z = 2299161 gives alpha 11 and a = z + 10,
    // which ends as 15 October 1582.
    if (z >= 2299161) {
        const int alpha = static_cast<int>(std::floor((z - 1867216.25) / 36524.25));
        a = z + 1 + alpha - static_cast<int>(std::floor(alpha / 4.0));
    }
    const int b = a + 1524;
    const int c = static_cast<int>(std::floor((b - 122.1) / 365.25));
    const int d = static_cast<int>(std::floor(365.25 * c));
    const int e = static_cast<int>(std::floor((b - d) / 30.6001));
    ADay = static_cast<int>(b - d - std::floor(30.6001 * e) + f);
    // The count e runs from 4 for March to 15 for February, so January and February take the
    // higher year below.
    AMonth = e < 14 ? e - 1 : e - 13;
    AYear = AMonth < 3 ? c - 4715 : c - 4716;
}

double MeanPhase(double ASdate, double AK) {
    const double t = (ASdate - 2415020.0) / 36525;
    const double t2 = t * t;
    const double t3 = t2 * t;
    return 2415020.75933 + kSynodicMonth * AK + 0.0001178 * t2 - 0.000000155 * t3 +
           0.00033 * DegSin(166.56 + 132.87 * t - 0.009173 * t2);
}

double TruePhase(double AK, double APhase) {
    const double k = AK + APhase;
    // Centuries since 1900, at 12.3685 lunations a year.
    const double t = k / 1236.85;
    const double t2 = t * t;
    const double t3 = t2 * t;
    double pt = 2415020.75933 + kSynodicMonth * k + 0.0001178 * t2 - 0.000000155 * t3 +
                0.00033 * DegSin(166.56 + 132.87 * t - 0.009173 * t2);
    const double m = 359.2242 + 29.10535608 * k - 0.0000333 * t2 - 0.00000347 * t3;
    const double mp = 306.0253 + 385.81691806 * k + 0.0107306 * t2 + 0.00001236 * t3;
    const double f = 21.2964 + 390.67050646 * k - 0.0016528 * t2 - 0.00000239 * t3;
    // New and full moon share one set of corrections, the quarters another; the tolerance spares
    // an exact comparison of doubles.
    if (APhase < 0.01 || std::fabs(APhase - 0.5) < 0.01) {
        pt += (0.1734 - 0.000393 * t) * DegSin(m) + 0.0021 * DegSin(2 * m) - 0.4068 * DegSin(mp) +
              0.0161 * DegSin(2 * mp) - 0.0004 * DegSin(3 * mp) + 0.0104 * DegSin(2 * f) -
              0.0051 * DegSin(m + mp) - 0.0074 * DegSin(m - mp) + 0.0004 * DegSin(2 * f + m) -
              0.0004 * DegSin(2 * f - m) - 0.0006 * DegSin(2 * f + mp) + 0.0010 * DegSin(2 * f - mp) +
              0.0005 * DegSin(m + 2 * mp);
    } else if (std::fabs(APhase - 0.25) < 0.01 || std::fabs(APhase - 0.75) < 0.01) {
        pt += (0.1721 - 0.0004 * t) * DegSin(m) + 0.0021 * DegSin(2 * m) - 0.6280 * DegSin(mp) +
              0.0089 * DegSin(2 * mp) - 0.0004 * DegSin(3 * mp) + 0.0079 * DegSin(2 * f) -
              0.0119 * DegSin(m + mp) - 0.0047 * DegSin(m - mp) + 0.0003 * DegSin(2 * f + m) -
              0.0004 * DegSin(2 * f - m) - 0.0006 * DegSin(2 * f + mp) + 0.0021 * DegSin(2 * f - mp) +
              0.0003 * DegSin(m + 2 * mp) + 0.0004 * DegSin(m - 2 * mp) - 0.0003 * DegSin(2 * m + mp);
        if (APhase < 0.5) {
            pt += 0.0028 - 0.0004 * DegCos(m) + 0.0003 * DegCos(mp);
        } else {
            pt += -0.0028 + 0.0004 * DegCos(m) - 0.0003 * DegCos(mp);
        }
    } else {
        throw Exception(QStringLiteral("ERROR TRUEPHASE"));
    }
    return pt;
}

std::array<double, 5> PhaseHunt(double ASdate) {
    double adate = ASdate - 45;
    int yy, mm, dd;
    JulianToDate(adate, yy, mm, dd);
    // January 2000 gives 100 * 12.3685, hence lunation 1236. The day is ignored, and the 45 days
    // keep this first new moon before ASdate.
    double k1 = std::floor((yy + (mm - 1) * (1.0 / 12.0) - 1900) * 12.3685);
    double nt1 = MeanPhase(adate, k1);
    adate = nt1;
    double k2;
    // nt1 must start no later than ASdate, or the loop would never end; each step preserves this.
    // A new moon exactly at ASdate opens the lunation.
    for (;;) {
        adate += kSynodicMonth;
        k2 = k1 + 1;
        const double nt2 = MeanPhase(adate, k2);
        if (nt1 <= ASdate && nt2 > ASdate) {
            break;
        }
        nt1 = nt2;
        k1 = k2;
    }
    return {TruePhase(k1, 0.0), TruePhase(k1, 0.25), TruePhase(k1, 0.5), TruePhase(k1, 0.75),
            TruePhase(k2, 0.0)};
}

}  // namespace brv
