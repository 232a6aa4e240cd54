// Pulling one coordinate of a layer edge onto the sheet's trim, bleed and safety lines: shared by the sheet's
// own corrections and by the layout rescaler, which also tries the safety (inner) edge first.
#pragma once

#include <algorithm>
#include <cstdlib>

#include "rtl/Types.h"

namespace brv {

// v is the value being snapped, o the starting value and t the tolerance; snapped tells whether a candidate
// was taken. Of two candidates at the same distance the first tried wins.
struct TEdgeSnap {
    int v;
    int o;
    int t;
    bool snapped = false;

    void Try(int c) { Try(c, t); }
    void Try(int c, int ATolerance) {
        const int d = std::abs(c - o);
        if (d > ATolerance || (snapped && d >= std::abs(v - o))) {
            return;
        }
        v = c;
        snapped = true;
    }
    void Force(int c) {
        v = c;
        snapped = true;
    }
    // Against the two sides of one axis: trim, media, inner and bleed edges of the first and second side.
    // With AInner, an edge lying on the media edge first tries the inner edge, within half the safety band.
    int Run(int trim1, int media1, int inner1, int bleed1, int trim2, int media2, int inner2, int bleed2,
            bool AInner = false) {
        if (trim1 == media1) {
            if (AInner) {
                Try(inner1, (inner1 - trim1) / 2);
            }
            if (bleed1 <= v && v <= (trim1 + inner1) / 2) {
                Force(bleed1);
            } else {
                Try(bleed1);
            }
        } else {
            Try(trim1);
        }
        if (trim2 == media2) {
            if (AInner) {
                Try(inner2, (trim2 - inner2) / 2);
            }
            if ((trim2 + inner2) / 2 <= v && v <= bleed2) {
                Force(bleed2);
            } else {
                Try(bleed2);
            }
        } else {
            Try(trim2);
        }
        return v;
    }
};

// The safety (inner) box: the trim box with each edge that lies on the media box's edge moved inward by the
// bleed beyond it, at most ASafety.
inline TRect SafetyBox(const TRect& AMedia, const TRect& ABleed, const TRect& ATrim, int ASafety) {
    TRect inner = ATrim;
    if (ATrim.Left == AMedia.Left) {
        inner.Left += std::min(ATrim.Left - ABleed.Left, ASafety);
    }
    if (ATrim.Top == AMedia.Top) {
        inner.Top += std::min(ATrim.Top - ABleed.Top, ASafety);
    }
    if (ATrim.Right == AMedia.Right) {
        inner.Right -= std::min(ABleed.Right - ATrim.Right, ASafety);
    }
    if (ATrim.Bottom == AMedia.Bottom) {
        inner.Bottom -= std::min(ABleed.Bottom - ATrim.Bottom, ASafety);
    }
    return inner;
}

}  // namespace brv
