/*
 * Hands out the profile and transform classes of the back-end without conversion, both from one
 * TColorClasses instantiation.
 */
#include "qel/CMM.None.h"

namespace brv {

const TColorProfileClass& TNoneCMS::ColorProfileClass() const {
    return TColorClasses<TNoneColorProfile, TNoneColorTransform>::ProfileClass;
}

const TColorTransformClass& TNoneCMS::ColorTransformClass() const {
    return TColorClasses<TNoneColorProfile, TNoneColorTransform>::TransformClass;
}

}  // namespace brv
