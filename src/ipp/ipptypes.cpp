/*
 * Inverts an affine map by dividing the adjugate of its 2 x 2 part by the determinant.
 */
#include "ipp/ipptypes.h"

namespace brv {

TMatrixD TMatrixD::Inverse() const {
    const double d = m11 * m22 - m12 * m21;
    TMatrixD r;
    r.m11 = m22 / d;
    r.m12 = -m12 / d;
    r.m21 = -m21 / d;
    r.m22 = m11 / d;
    r.m13 = (m12 * m23 - m13 * m22) / d;
    r.m23 = (m13 * m21 - m11 * m23) / d;
    return r;
}

}  // namespace brv
