/*
 * Turns 8-bit text into UTF-16 through the Qt converter for its code page, or through the
 * Windows-1252 table where there is none, and gives single characters back as Windows-1252 bytes.
 */
#include "platform/richtext/RtfCodePage.h"

#include "rtl/CodePage.h"

#include <QStringDecoder>


namespace brv {

namespace {

const char* ConverterName(int codePage) {
    switch (codePage) {
        case 437:
            return "IBM437";
        case 850:
            return "IBM850";
        case 874:
            return "windows-874";
        case 932:
            return "Shift_JIS";
        case 936:
            return "GBK";
        case 949:
            return "windows-949";
        case 950:
            return "Big5";
        case 1250:
            return "windows-1250";
        case 1251:
            return "windows-1251";
        case 1253:
            return "windows-1253";
        case 1254:
            return "windows-1254";
        case 1255:
            return "windows-1255";
        case 1256:
            return "windows-1256";
        case 1257:
            return "windows-1257";
        case 1258:
            return "windows-1258";
        case 10000:
            return "macintosh";
        default:
            // 1252 is not listed, so it comes here with the unknown numbers and DecodeCodePage
            // uses the Windows-1252 table.
            return nullptr;
    }
}

}  // namespace

QString DecodeCodePage(QByteArrayView bytes, int codePage) {
    if (const char* name = ConverterName(codePage)) {
        QStringDecoder decoder(name);
        // Which converters exist depends on how Qt was built, so a listed name can still be
        // unknown; the bytes are then decoded as Windows-1252.
        if (decoder.isValid()) {
            return decoder.decode(bytes);
        }
    }
    return Win1252Decode(bytes);
}

int EncodeWindows1252(char16_t unit) { return Win1252Byte(unit); }

}  // namespace brv
