#include "qel/CMM.None.h"

namespace brv {

namespace {

const TColorProfileClass NoneProfileClass{
    []() -> std::unique_ptr<TColorProfile> { return std::make_unique<TNoneColorProfile>(); }};

const TColorTransformClass NoneTransformClass{
    [](TColorProfile* ASrc, TColorProfile* ADst, TRenderIntent AIntent,
       TColorTransformFlags AFlags) -> std::unique_ptr<TColorTransform> {
        return std::make_unique<TNoneColorTransform>(ASrc, ADst, AIntent, AFlags);
    },
    [](TColorProfile* ASrc, TColorProfile* ADst, TColorProfile* AProofing, TRenderIntent AIntent,
       TRenderIntent AProofingIntent, TColorTransformFlags AFlags) -> std::unique_ptr<TColorTransform> {
        return std::make_unique<TNoneColorTransform>(ASrc, ADst, AProofing, AIntent, AProofingIntent, AFlags);
    }};

}  // namespace

const TColorProfileClass& TNoneCMS::ColorProfileClass() const {
    return NoneProfileClass;
}

const TColorTransformClass& TNoneCMS::ColorTransformClass() const {
    return NoneTransformClass;
}

}  // namespace brv
