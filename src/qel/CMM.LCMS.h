// The Little CMS 2 back-end. A profile opens its Little CMS handle on first use; a transform builds a
// Little CMS transform for each Apply and deletes it afterwards, keeping the handle and the pixel layouts
// in fields meanwhile, so one transform object converts on one thread at a time: a second waits.
#pragma once

#include <lcms2.h>

#include <mutex>

#include "qel/CMM.Classes.h"

namespace brv {

class TLCMSColorProfile : public TColorProfile {
public:
    ~TLCMSColorProfile() override;
    // The Little CMS profile, opened on first use (safe from several threads). Raises when the bytes are
    // not a profile Little CMS can read.
    cmsHPROFILE Handle();
    void OpenHandle() override;
    void ReleaseHandle() override;

private:
    std::mutex FHandleLock;
    cmsHPROFILE FHandle = nullptr;
};

class TLCMSColorTransform : public TColorTransform {
public:
    TLCMSColorTransform(TColorProfile* ASrc, TColorProfile* ADst, TRenderIntent AIntent,
                        TColorTransformFlags AFlags);
    // Without a proofing profile, or with the source itself as one, this is the plain transform.
    TLCMSColorTransform(TColorProfile* ASrc, TColorProfile* ADst, TColorProfile* AProofing,
                        TRenderIntent AIntent, TRenderIntent AProofingIntent, TColorTransformFlags AFlags);
    ~TLCMSColorTransform() override;

    // The Little CMS intent: the ICC number.
    static cmsUInt32Number MapIntent(TRenderIntent AIntent);
    // Soft proofing ($4000) when bit 2 is set, else 0.
    static cmsUInt32Number MapFlags(TColorTransformFlags AFlags);
    // The Little CMS pixel layout of a bitmap format: ie8g, ie24RGB, ieCMYK (inverted), ie32RGB (blue,
    // green, red and the fourth byte) and ie48RGB (16-bit red, green, blue in the machine's order). Any
    // other format raises "Invalid PixelFormat for lcmsColorTranslation".
    static cmsUInt32Number MapPixelFormat(TIEPixelFormat APixelFormat);

    // Converts the rectangle (clipped to the source) row by row. A destination of another size is first
    // reallocated to the source's size in its own format. A separate destination receives a copy of the
    // source's alpha channel.
    void Apply(TIEBitmap& ASrc, TIEBitmap& ADst, const TRect& AROI) override;
    void DeleteHandle() override;

private:
    void CreateHandle();

    std::mutex FApplyLock;
    cmsHTRANSFORM FHandle = nullptr;
    cmsUInt32Number FInputFormat = 0;
    cmsUInt32Number FOutPutFormat = 0;
};

class TLCMS : public TCMM {
public:
    const TColorProfileClass& ColorProfileClass() const override;
    const TColorTransformClass& ColorTransformClass() const override;
};

}  // namespace brv
