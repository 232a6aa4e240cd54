// Colour management independent of the engine that does the work: a back-end (TCMM), colour profiles
// (TColorProfile) and transforms between them (TColorTransform). One back-end is current for the whole
// program; every profile and transform is made through its class references, so that switching the
// back-end switches every object made afterwards. The back-end is chosen on the main thread at start-up,
// before any profile exists, and is not changed while profiles or transforms live.
// Threads: no object here is locked. Profiles that several threads use are only read by them; one transform
// object converts on one thread at a time.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

#include "platform/imagepack/IEBitmap.h"
#include "rtl/Exceptions.h"
#include "rtl/Streams.h"
#include "rtl/Types.h"

namespace brv {

enum class TCMMEnum : int32_t { None, Microsoft, Adobe, LCMS };

// The ICC rendering intents, by their ICC numbers.
enum class TRenderIntent : int32_t { Perceptual, RelativeColorimetric, Saturation, AbsoluteColorimetric };

// Option bits of a transform: bit 0 asks for gamut checking, bit 2 for soft proofing; the program's
// default is 10 (bits 1 and 3), which neither back-end reads.
using TColorTransformFlags = uint32_t;

enum class TColorSpaceEnum : int32_t { Null, RGB, CMYK, XYZ, Lab };

class TColorProfile;
class TColorTransform;

// Class references: how a back-end makes its profiles and transforms.
struct TColorProfileClass {
    std::unique_ptr<TColorProfile> (*Create)();
};
struct TColorTransformClass {
    std::unique_ptr<TColorTransform> (*Create)(TColorProfile* ASrc, TColorProfile* ADst,
                                               TRenderIntent AIntent, TColorTransformFlags AFlags);
    std::unique_ptr<TColorTransform> (*CreateProofing)(TColorProfile* ASrc, TColorProfile* ADst,
                                                       TColorProfile* AProofing, TRenderIntent AIntent,
                                                       TRenderIntent AProofingIntent,
                                                       TColorTransformFlags AFlags);
};

// The class references of a back-end's profile class P and transform class T.
template <class P, class T>
struct TColorClasses {
    static std::unique_ptr<TColorProfile> CreateProfile() { return std::make_unique<P>(); }
    static std::unique_ptr<TColorTransform> CreateTransform(TColorProfile* ASrc, TColorProfile* ADst,
                                                            TRenderIntent AIntent,
                                                            TColorTransformFlags AFlags) {
        return std::make_unique<T>(ASrc, ADst, AIntent, AFlags);
    }
    static std::unique_ptr<TColorTransform> CreateProofing(TColorProfile* ASrc, TColorProfile* ADst,
                                                           TColorProfile* AProofing, TRenderIntent AIntent,
                                                           TRenderIntent AProofingIntent,
                                                           TColorTransformFlags AFlags) {
        return std::make_unique<T>(ASrc, ADst, AProofing, AIntent, AProofingIntent, AFlags);
    }
    static inline const TColorProfileClass ProfileClass{&CreateProfile};
    static inline const TColorTransformClass TransformClass{&CreateTransform, &CreateProofing};
};

// A back-end.
class TCMM {
public:
    virtual ~TCMM();
    virtual const TColorProfileClass& ColorProfileClass() const = 0;
    virtual const TColorTransformClass& ColorTransformClass() const = 0;
    // The system folder of colour profiles; empty here.
    virtual QString GetColorDirectory();
    // Installs a profile file in the system; here True without doing anything.
    virtual bool InstallColorProfile(const QString& AFileName);
};

// An ICC profile held as its bytes, with what its header and description say.
class TColorProfile {
public:
    // An empty profile of the base class; back-ends derive from it.
    TColorProfile();
    virtual ~TColorProfile();
    TColorProfile(const TColorProfile&) = delete;
    TColorProfile& operator=(const TColorProfile&) = delete;

    // A new profile of the current back-end's profile class, empty or loaded from the file.
    static std::unique_ptr<TColorProfile> Create();
    static std::unique_ptr<TColorProfile> Create(const QString& AFileName);

    // Records the file name and loads the whole file. A name without a folder is taken from the "Profiles"
    // folder under the current folder (the install folder, once the settings unit has set it up).
    void LoadFromFile(const QString& AFileName);
    // ASize bytes from the stream's position; 0 means the whole stream from position 0.
    void LoadFromStream(TStream& AStream, int64_t ASize);
    void LoadFromBuffer(const QByteArray& ABuffer);
    // Copies the bytes. When anything fails the buffer is emptied and the exception passes on.
    void LoadFromMemory(const void* pBuffer, int64_t ASize);
    // The embedded profile of a picture (its raw ICC bytes), and back.
    void Assign(const QByteArray& ICC);
    void AssignTo(QByteArray& ICC) const;

    // False for nullptr; True for this object; otherwise whether both hold the same bytes.
    bool IsEqual(const TColorProfile* AColorProfile) const;
    // Whether the description is one of SRGBProfileNames.
    bool IsSRGB() const;

    // The profile of the monitor under the centre of the primary screen, or under the point (the primary
    // screen when no screen is there): the one the X server publishes for the screen (_ICC_PROFILE), else
    // the one the desktop's colour manager assigns. Raises EOSError when neither has one.
    void GetMonitorProfile();
    void GetMonitorProfile(const TPoint& APoint);

    // New profiles of the current back-end's class, from "Profiles/sRGB Color Space Profile.icm" and
    // "Profiles/AdobeRGB1998.icc"; the overloads make them of the given class.
    static std::unique_ptr<TColorProfile> sRGB();
    static std::unique_ptr<TColorProfile> sRGB(const TColorProfileClass& AClass);
    static std::unique_ptr<TColorProfile> AdobeRGB();
    static std::unique_ptr<TColorProfile> AdobeRGB(const TColorProfileClass& AClass);

    const QString& Name() const { return FName; }
    const QString& FileName() const { return FFileName; }
    const QByteArray& Buffer() const { return FBuffer; }
    int32_t Version() const { return FVersion; }
    TColorSpaceEnum DataColorSpace() const { return FDataColorSpace; }
    TColorSpaceEnum ConnectionSpace() const { return FConnectionSpace; }

    // Opens the back-end's handle on the buffer; nothing here.
    virtual void OpenHandle();
    // Closes the back-end's handle; nothing here. Called before every load and by the destructors.
    virtual void ReleaseHandle();
    // Fills the fields from the buffer (an ICC profile, big-endian numbers). An empty buffer leaves them.
    // The description is read from every 'desc' tag of type 'desc' (ASCII, or the Unicode text when the
    // tag has one) or 'mluc' (the en-US record, else the first one); a description that is damaged or
    // reaches past the buffer gives an empty name. A data or connection space other than RGB, CMYK, XYZ
    // and Lab gives Null.
    virtual void GetInfo();

protected:
    QString FName;
    QString FFileName;
    QByteArray FBuffer;
    int32_t FVersion = 0;
    TColorSpaceEnum FDataColorSpace = TColorSpaceEnum::Null;
    TColorSpaceEnum FConnectionSpace = TColorSpaceEnum::Null;
};

// A conversion from one profile into another. A transform never owns its profiles: the caller frees the
// transform before them.
class TColorTransform {
public:
    TColorTransform(TColorProfile* ASrc, TColorProfile* ADst, TRenderIntent AIntent,
                    TColorTransformFlags AFlags);
    TColorTransform(TColorProfile* ASrc, TColorProfile* ADst, TColorProfile* AProofing, TRenderIntent AIntent,
                    TRenderIntent AProofingIntent, TColorTransformFlags AFlags);
    virtual ~TColorTransform();
    TColorTransform(const TColorTransform&) = delete;
    TColorTransform& operator=(const TColorTransform&) = delete;

    // A new transform of the current back-end's transform class.
    static std::unique_ptr<TColorTransform> Create(TColorProfile* ASrc, TColorProfile* ADst,
                                                   TRenderIntent AIntent, TColorTransformFlags AFlags);

    TColorProfile* InputProfile() const { return FInputProfile; }
    TColorProfile* TargetProfile() const { return FTargetProfile; }
    TRenderIntent Intent() const { return FIntent; }
    TColorTransformFlags Flags() const { return FFlags; }
    TColorProfile* Proofing() const { return FProofing; }
    TRenderIntent ProofingIntent() const { return FProofingIntent; }

    virtual void DeleteHandle();
    // The colour converted; here unchanged.
    virtual TAlphaColor TranslateColor(TAlphaColor AColor);
    // Converts the rectangle AROI of ASrc into the same place of ADst. Here a plain copy, which refuses
    // bitmaps of different pixel formats.
    virtual void Apply(TIEBitmap& ASrc, TIEBitmap& ADst, const TRect& AROI);

    // Converts the bitmap (or the rectangle of it) into APixelFormat: in place when that is its format,
    // otherwise through a new bitmap whose pixels and alpha channel then take the place of the bitmap's.
    // Only ie8g, ie24RGB and ieCMYK are targets; any other format leaves the bitmap alone.
    void TranslateBitmap(TIEBitmap& ABitmap, TIEPixelFormat APixelFormat);
    void TranslateBitmap(TIEBitmap& ABitmap, TIEPixelFormat APixelFormat, const TRect& AROI);

protected:
    TColorProfile* FInputProfile;
    TColorProfile* FTargetProfile;
    TRenderIntent FIntent;
    TColorTransformFlags FFlags;
    TColorProfile* FProofing = nullptr;
    TRenderIntent FProofingIntent = TRenderIntent::AbsoluteColorimetric;
};

// Selects the back-end. Microsoft and Adobe name the Windows colour system, which this platform does not
// have: the answer is False and the current back-end stays. LCMS and None always succeed; the previous
// back-end is then freed. AFail is kept for the callers; no back-end here fails with an exception.
bool SetCurrentCMM(TCMMEnum AValue, bool AFail);
// The current back-end, or nullptr before one is selected.
TCMM* CurrentCMM();

// The descriptions that name the working sRGB profile.
extern const QStringList SRGBProfileNames;

}  // namespace brv
