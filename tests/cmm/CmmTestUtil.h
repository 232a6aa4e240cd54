// Helpers of the colour-management tests: hand-built profiles for the description reader, a folder with
// the program's profiles as the current folder, and pixels to convert.
#pragma once

#include <gtest/gtest.h>
#include <lcms2.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <ostream>
#include <random>
#include <vector>

#include "mkprofiles/IccProfiles.h"
#include "platform/imagepack/IEBitmap.h"

// Texts in test messages as UTF-8.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace brv::cmmtest {

inline void PutU32(QByteArray& out, uint32_t value) {
    out.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
}
inline void PutU16(QByteArray& out, uint16_t value) {
    out.append(char(value >> 8)).append(char(value));
}
inline QByteArray Utf16(const QString& text, bool bigEndian) {
    QByteArray out;
    for (QChar c : text) {
        const uint16_t u = c.unicode();
        if (bigEndian) {
            PutU16(out, u);
        } else {
            out.append(char(u)).append(char(u >> 8));
        }
    }
    return out;
}

// A profile of 128 header bytes (data colour space, connection space "XYZ ", version 2.1) and one tag
// 'desc' whose data follows the tag table; tagOffset replaces the tag's offset when not 0.
inline QByteArray HandProfile(const char* dataSpace, const QByteArray& descTag, uint32_t tagOffset = 0) {
    QByteArray icc(128, '\0');
    auto put = [&](int at, const char* four) { std::memcpy(icc.data() + at, four, 4); };
    put(8, "\x02\x10\x00\x00");
    put(16, dataSpace);
    put(20, "XYZ ");
    put(36, "acsp");
    PutU32(icc, 1);
    PutU32(icc, 0x64657363);  // 'desc'
    PutU32(icc, tagOffset != 0 ? tagOffset : 144);
    PutU32(icc, uint32_t(descTag.size()));
    icc.append(descTag);
    const uint32_t size = uint32_t(icc.size());
    icc[0] = char(size >> 24), icc[1] = char(size >> 16), icc[2] = char(size >> 8), icc[3] = char(size);
    return icc;
}

// A 'desc' (text description) tag: the ASCII text with its terminator, then the Unicode part (unicode holds
// the byte-order mark and text; its count adds the terminator).
inline QByteArray TextDescTag(const QByteArray& ascii, const QByteArray& unicode = {}, uint32_t reserved = 0,
                              int64_t asciiCount = -1) {
    QByteArray tag("desc");
    PutU32(tag, reserved);
    PutU32(tag, asciiCount >= 0 ? uint32_t(asciiCount) : uint32_t(ascii.size() + 1));
    tag.append(ascii).append('\0');
    PutU32(tag, 0);
    PutU32(tag, unicode.isEmpty() ? 0 : uint32_t(unicode.size() / 2 + 1));
    tag.append(unicode).append(2, '\0');
    tag.append(QByteArray(3 + 67, '\0'));  // script code part
    return tag;
}

// A 'mluc' tag with records of (language+country, text); recordSize replaces 12 when not 0.
inline QByteArray MlucTag(const std::vector<std::pair<QByteArray, QString>>& records,
                          uint32_t recordSize = 12, uint32_t textOffsetDelta = 0) {
    QByteArray tag("mluc");
    PutU32(tag, 0);
    PutU32(tag, uint32_t(records.size()));
    PutU32(tag, recordSize);
    uint32_t offset = 16 + 12 * uint32_t(records.size());
    QByteArray texts;
    for (const auto& [code, text] : records) {
        const QByteArray bytes = Utf16(text, true);
        tag.append(code);
        PutU32(tag, uint32_t(bytes.size()));
        PutU32(tag, offset + uint32_t(texts.size()) + textOffsetDelta);
        texts.append(bytes);
    }
    return tag + texts;
}

// A temporary folder holding "Profiles" with the program's profiles, made the current folder for the
// lifetime of the object.
class TProfilesFolder {
public:
    TProfilesFolder() : FOldCurrent(QDir::currentPath()) {
        using namespace iccprofiles;
        const std::vector<TLocalizedText> srgb = {{"en", "US", QStringLiteral("sRGB IEC61966-2.1")}};
        const std::vector<TLocalizedText> adobe = {{"en", "US", QStringLiteral("Adobe RGB compatible")}};
        QDir(FDir.path()).mkdir(QStringLiteral("Profiles"));
        Write(QStringLiteral("sRGB_v4_ICC_preference.icc"), SRGBProfile(4.3, srgb));
        Write(QStringLiteral("sRGB Color Space Profile.icm"), SRGBProfile(2.1, srgb));
        Write(QStringLiteral("AdobeRGB1998.icc"), AdobeRGBCompatibleProfile(2.1, adobe));
        QDir::setCurrent(FDir.path());
    }
    ~TProfilesFolder() { QDir::setCurrent(FOldCurrent); }
    QString Path() const { return FDir.path(); }
    void Write(const QString& name, const QByteArray& bytes) {
        QFile file(FDir.filePath(QStringLiteral("Profiles/") + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private:
    QTemporaryDir FDir;
    QString FOldCurrent;
};

// Pixels of every value pattern: random bytes from a fixed seed.
inline void FillNoise(TIEBitmap& bitmap, unsigned seed) {
    std::mt19937 random(seed);
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* row = bitmap.Scanline(y);
        for (int i = 0; i < bitmap.RowLen(); ++i) {
            row[i] = uint8_t(random());
        }
    }
}

// The row bytes of a bitmap's pixels (without row padding).
inline std::vector<uint8_t> PixelBytes(const TIEBitmap& bitmap) {
    std::vector<uint8_t> bytes;
    const int length = bitmap.Width() * bitmap.BytesPerPixel();
    for (int y = 0; y < bitmap.Height(); ++y) {
        bytes.insert(bytes.end(), bitmap.Scanline(y), bitmap.Scanline(y) + length);
    }
    return bytes;
}

// The same pixels converted by Little CMS directly, as one block, between the two profiles' bytes.
inline std::vector<uint8_t> DirectConversion(const QByteArray& from, const QByteArray& to,
                                             const TIEBitmap& source, cmsUInt32Number inFormat,
                                             cmsUInt32Number outFormat, int outBytes,
                                             cmsUInt32Number intent = INTENT_RELATIVE_COLORIMETRIC) {
    cmsHPROFILE in = cmsOpenProfileFromMem(from.constData(), cmsUInt32Number(from.size()));
    cmsHPROFILE out = cmsOpenProfileFromMem(to.constData(), cmsUInt32Number(to.size()));
    cmsHTRANSFORM transform = cmsCreateTransform(in, inFormat, out, outFormat, intent, 0);
    const std::vector<uint8_t> input = PixelBytes(source);
    std::vector<uint8_t> output(size_t(source.Width()) * source.Height() * outBytes);
    cmsDoTransform(transform, input.data(), output.data(), cmsUInt32Number(source.Width() * source.Height()));
    cmsDeleteTransform(transform);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    return output;
}

}  // namespace brv::cmmtest
