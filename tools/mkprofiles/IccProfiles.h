// The profiles the program ships and the ones its tests and fuzz seeds use, made with Little CMS. Every
// function returns the bytes of a complete ICC profile, or an empty array when Little CMS fails.
#pragma once

#include <lcms2.h>

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace brv::iccprofiles {

// One localised description: language and country ("en", "US") and the text.
struct TLocalizedText {
    const char* Language;
    const char* Country;
    QString Text;
};

inline QByteArray SaveProfile(cmsHPROFILE profile, double version,
                              const std::vector<TLocalizedText>& description) {
    QByteArray bytes;
    if (profile == nullptr) {
        return bytes;
    }
    cmsSetProfileVersion(profile, version);
    cmsMLU* mlu = cmsMLUalloc(nullptr, cmsUInt32Number(description.size()));
    for (const TLocalizedText& text : description) {
        const std::wstring wide = text.Text.toStdWString();
        cmsMLUsetWide(mlu, text.Language, text.Country, wide.c_str());
    }
    cmsMLU* copyright = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(copyright, "en", "US", "No copyright, use freely");
    if (cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu) &&
        cmsWriteTag(profile, cmsSigCopyrightTag, copyright)) {
        cmsUInt32Number size = 0;
        if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
            bytes.resize(qsizetype(size));
            if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) {
                bytes.clear();
            }
        }
    }
    cmsMLUfree(copyright);
    cmsMLUfree(mlu);
    cmsCloseProfile(profile);
    return bytes;
}

// sRGB (IEC 61966-2-1): the sRGB primaries, D65 white and the sRGB tone curve.
inline QByteArray SRGBProfile(double version, const std::vector<TLocalizedText>& description) {
    return SaveProfile(cmsCreate_sRGBProfile(), version, description);
}

// An RGB space with the primaries and white of Adobe RGB (1998) and the gamma 563/256.
inline QByteArray AdobeRGBCompatibleProfile(double version, const std::vector<TLocalizedText>& description) {
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};  // D65
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    return SaveProfile(profile, version, description);
}

// Grey with gamma 2.2 on the D50 white.
inline QByteArray GrayProfile(double version, const std::vector<TLocalizedText>& description) {
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
    cmsFreeToneCurve(gamma);
    return SaveProfile(profile, version, description);
}

// A simple CMYK printer: ink removes its complementary light from sRGB white, black multiplies. Its
// AToB0 table (gridPoints per ink) maps into Lab.
inline QByteArray CMYKProfile(double version, const std::vector<TLocalizedText>& description,
                              int gridPoints = 9) {
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL,
                                             INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
    if (toLab == nullptr) {
        return QByteArray();
    }
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsSetHeaderRenderingIntent(profile, INTENT_PERCEPTUAL);
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, cmsUInt32Number(gridPoints), 4, 3, nullptr);
    const auto sampler = [](const cmsUInt16Number in[], cmsUInt16Number out[],
                            void* cargo) -> cmsInt32Number {
        const double k = 1.0 - in[3] / 65535.0;
        const double rgb[3] = {(1.0 - in[0] / 65535.0) * k, (1.0 - in[1] / 65535.0) * k,
                               (1.0 - in[2] / 65535.0) * k};
        cmsCIELab value;
        cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), rgb, &value, 1);
        cmsFloat2LabEncoded(out, &value);
        return 1;
    };
    cmsStageSampleCLut16bit(clut, sampler, toLab, 0);
    cmsPipelineInsertStage(pipeline, cmsAT_END, clut);
    cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipelineFree(pipeline);
    cmsDeleteTransform(toLab);
    return SaveProfile(profile, version, description);
}

}  // namespace brv::iccprofiles
