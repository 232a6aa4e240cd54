/*
 * Implements the back-end on Little CMS. A profile opens its library handle on first use and keeps
 * it until the next load or its destruction. A transform instead builds its handle within each
 * Apply, because a Little CMS transform is bound to the pixel formats of both bitmaps, and deletes
 * it before returning. Locks guard the opening of a profile and each Apply, since both objects may
 * be shared between threads.
 */
#include "qel/CMM.LCMS.h"

#include <algorithm>

namespace brv {

namespace {

// A null profile and one made by another back-end both fail the cast and raise, so callers can
// pass their stored pointers unchecked.
cmsHPROFILE HandleOf(TColorProfile* AProfile) {
    auto* profile = dynamic_cast<TLCMSColorProfile*>(AProfile);
    if (profile == nullptr) {
        throw Exception(QStringLiteral("Perfil de color no válido"));
    }
    return profile->Handle();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// TLCMSColorProfile

TLCMSColorProfile::~TLCMSColorProfile() {
    TLCMSColorProfile::ReleaseHandle();
}

cmsHPROFILE TLCMSColorProfile::Handle() {
    // Without the lock two threads asking at once could each open a handle, and one would be lost.
    // ReleaseHandle does not take it, so a profile has to be loaded before it is shared.
    std::lock_guard lock(FHandleLock);
    if (FHandle == nullptr) {
        OpenHandle();
    }
    return FHandle;
}

void TLCMSColorProfile::OpenHandle() {
    FHandle = cmsOpenProfileFromMem(FBuffer.constData(), cmsUInt32Number(FBuffer.size()));
    if (FHandle == nullptr) {
        throw Exception(QStringLiteral("Perfil de color no válido"));
    }
}

void TLCMSColorProfile::ReleaseHandle() {
    if (FHandle != nullptr) {
        cmsCloseProfile(FHandle);
        FHandle = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------------------
// TLCMSColorTransform

TLCMSColorTransform::TLCMSColorTransform(TColorProfile* ASrc, TColorProfile* ADst, TRenderIntent AIntent,
                                         TColorTransformFlags AFlags)
    : TColorTransform(ASrc, ADst, AIntent, AFlags) {}

TLCMSColorTransform::TLCMSColorTransform(TColorProfile* ASrc, TColorProfile* ADst, TColorProfile* AProofing,
                                         TRenderIntent AIntent, TRenderIntent AProofingIntent,
                                         TColorTransformFlags AFlags)
    : TColorTransform(ASrc, ADst, AIntent, AFlags) {
    // Proofing against the source profile itself is dropped: FProofing stays null and CreateHandle
    // then builds a plain transform.
    if (AProofing != nullptr && AProofing != ASrc) {
        FProofing = AProofing;
        FProofingIntent = AProofingIntent;
    }
}

TLCMSColorTransform::~TLCMSColorTransform() {
    TLCMSColorTransform::DeleteHandle();
}

// The enum has the ICC numbers 0 to 3, which Little CMS uses too, so the order of TRenderIntent
// must not change.
cmsUInt32Number TLCMSColorTransform::MapIntent(TRenderIntent AIntent) {
    return cmsUInt32Number(AIntent);
}

cmsUInt32Number TLCMSColorTransform::MapFlags(TColorTransformFlags AFlags) {
    // Little CMS ignores the proofing profile unless this flag is set, so a proofing transform
    // needs bit 2 in its flags. The default 10 has that bit clear and maps to 0.
    return (AFlags & 4) != 0 ? cmsFLAGS_SOFTPROOFING : 0;
}

cmsUInt32Number TLCMSColorTransform::MapPixelFormat(TIEPixelFormat APixelFormat) {
    switch (APixelFormat) {
        case ie8g:
            return TYPE_GRAY_8;
        case ie24RGB:
            // The 8-bit RGB formats lie in memory as blue, green, red, unlike the 48-bit one; _REV
            // means the CMYK bytes are inverted, with 0 as full ink.
            return TYPE_BGR_8;
        case ieCMYK:
            return TYPE_CMYK_8_REV;
        case ie32RGB:
            return TYPE_BGRA_8;
        case ie48RGB:
            return TYPE_RGB_16;
        default:
            throw Exception(QStringLiteral("Invalid PixelFormat for lcmsColorTranslation"));
    }
}

// Apply must set both formats first. FHandle must be null on entry, as the old value is
// overwritten without being deleted.
void TLCMSColorTransform::CreateHandle() {
    cmsUInt32Number flags = MapFlags(FFlags);
    // Both sides with a fourth byte: it passes through unchanged.
    if (T_EXTRA(FInputFormat) != 0 && T_EXTRA(FInputFormat) == T_EXTRA(FOutPutFormat)) {
        flags |= cmsFLAGS_COPY_ALPHA;
    }
    if (FProofing != nullptr) {
        FHandle = cmsCreateProofingTransform(HandleOf(FInputProfile), FInputFormat, HandleOf(FTargetProfile),
                                             FOutPutFormat, HandleOf(FProofing), MapIntent(FIntent),
                                             MapIntent(FProofingIntent), flags);
    } else {
        FHandle = cmsCreateTransform(HandleOf(FInputProfile), FInputFormat, HandleOf(FTargetProfile),
                                     FOutPutFormat, MapIntent(FIntent), flags);
    }
    if (FHandle == nullptr) {
        throw Exception(QStringLiteral("No se puede convertir entre estos perfiles de color"));
    }
}

void TLCMSColorTransform::Apply(TIEBitmap& ASrc, TIEBitmap& ADst, const TRect& AROI) {
    // The shared transforms (the output transform above all) serve pictures decoded on several threads.
    std::lock_guard lock(FApplyLock);
    // Clips to the source: for a bitmap of 100 x 80, the rectangle (-10, 20, 150, 60) becomes (0,
    // 20, 100, 60).
    const TRect r(std::max(AROI.Left, 0), std::max(AROI.Top, 0), std::min(AROI.Right, ASrc.Width()),
                  std::min(AROI.Bottom, ASrc.Height()));
    // The rectangle goes to the same coordinates in the target, so the sizes must match. The
    // target keeps its pixel format, which the mapping below reads.
    if (&ADst != &ASrc && (ADst.Width() != ASrc.Width() || ADst.Height() != ASrc.Height())) {
        ADst.Allocate(ASrc.Width(), ASrc.Height(), ADst.PixelFormat());
    }
    FInputFormat = MapPixelFormat(ASrc.PixelFormat());
    FOutPutFormat = MapPixelFormat(ADst.PixelFormat());
    if (!r.IsEmpty()) {
        CreateHandle();
        // Deletes the transform on every way out, an exception included. It is declared after
        // CreateHandle because a failure there leaves FHandle null.
        struct THandleGuard {
            TLCMSColorTransform* Transform;
            ~THandleGuard() { Transform->DeleteHandle(); }
        } guard{this};
        // The offsets differ when the formats do: with Left 10, going from ie24RGB to ieCMYK,
        // reading starts at byte 30 and writing at byte 40.
        const ptrdiff_t srcOffset = ptrdiff_t(r.Left) * ASrc.BytesPerPixel();
        const ptrdiff_t dstOffset = ptrdiff_t(r.Left) * ADst.BytesPerPixel();
        for (int y = r.Top; y < r.Bottom; ++y) {
            cmsDoTransform(FHandle, ASrc.Scanline(y) + srcOffset, ADst.Scanline(y) + dstOffset,
                           cmsUInt32Number(r.Width()));
        }
    }
    // The separate alpha channel is not colour and is copied whole, even when the clipped
    // rectangle is empty. Converting in place leaves it where it is.
    if (&ADst != &ASrc && ASrc.HasAlphaChannel()) {
        auto alpha = std::make_unique<TIEBitmap>();
        alpha->Assign(*ASrc.AlphaChannel());
        ADst.ReplaceAlphaChannel(std::move(alpha));
    }
}

void TLCMSColorTransform::DeleteHandle() {
    if (FHandle != nullptr) {
        cmsDeleteTransform(FHandle);
        FHandle = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------------------
// TLCMS

const TColorProfileClass& TLCMS::ColorProfileClass() const {
    return TColorClasses<TLCMSColorProfile, TLCMSColorTransform>::ProfileClass;
}

const TColorTransformClass& TLCMS::ColorTransformClass() const {
    return TColorClasses<TLCMSColorProfile, TLCMSColorTransform>::TransformClass;
}

}  // namespace brv
