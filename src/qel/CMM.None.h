// The back-end without colour management: profiles are held, nothing is converted. A transform copies
// between bitmaps of one pixel format and refuses any other pair.
#pragma once

#include "qel/CMM.Classes.h"

namespace brv {

class TNoneColorProfile : public TColorProfile {};

class TNoneColorTransform : public TColorTransform {
public:
    using TColorTransform::TColorTransform;
};

class TNoneCMS : public TCMM {
public:
    const TColorProfileClass& ColorProfileClass() const override;
    const TColorTransformClass& ColorTransformClass() const override;
};

}  // namespace brv
