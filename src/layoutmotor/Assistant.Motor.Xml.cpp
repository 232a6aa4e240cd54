/*
 * Turns the child elements and attributes of a pugixml node into typed values. Element readers
 * fetch their text through ReadText and attribute readers through AttributeText, both decoding
 * UTF-8; the two numeric families then share IntegerOf and NumberOf, so a number converts alike in
 * either place. No call depends on an earlier one.
 */
#include "layoutmotor/Assistant.Motor.Xml.h"

#include "catalog/PageRangeList.h"
#include "catalog/maindefs.FileResources.h"
#include "rtl/Format.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"

namespace brv::AssistantMotorXml {

namespace {

int IntegerOf(const QString& AText, int ADefault) {
    return StrToIntDef(AText, ADefault);
}

double NumberOf(QString AText, double ADefault) {
    // The files are written with either decimal point; the reading does not depend on the user's locale.
    static const TFormatSettings pointSettings{};
    // "3,5" becomes "3.5" and gives 3.5; "1.234,5" becomes "1.234.5", which does not convert and
    // gives ADefault, so thousands separators cannot be used.
    AText.replace(QLatin1Char(','), QLatin1Char('.'));
    double value = 0;
    return TryStrToFloat(AText, value, pointSettings) ? value : ADefault;
}

}  // namespace

QString ReadText(const pugi::xml_node& ANode, const char* AName) {
    // A missing child is a null node in pugixml, whose value is an empty string, so callers that
    // must tell missing from empty test the child themselves.
    return QString::fromUtf8(ANode.child(AName).child_value());
}

int ReadInteger(const pugi::xml_node& ANode, const char* AName, int ADefault) {
    return ANode.child(AName) ? IntegerOf(ReadText(ANode, AName), ADefault) : ADefault;
}

double ReadNumber(const pugi::xml_node& ANode, const char* AName, double ADefault) {
    return ANode.child(AName) ? NumberOf(ReadText(ANode, AName), ADefault) : ADefault;
}

TAlphaColor ReadColor(const pugi::xml_node& ANode, const char* AName, TAlphaColor ADefault) {
    // Trimming makes an element holding only spaces count as empty, so it gives ADefault instead
    // of reaching the colour parser.
    const QString text = ReadText(ANode, AName).trimmed();
    return text.isEmpty() ? ADefault : ReadAlphaColor(text);
}

void ReadCommaList(const pugi::xml_node& ANode, const char* AName, TStringList& AList) {
    AList.Clear();
    const QString text = ReadText(ANode, AName);
    if (!text.isEmpty()) {
        // Set before the text is assigned, so that spaces do not split an item; the setting stays
        // on the caller's list.
        AList.SetStrictDelimiter(true);
        AList.SetCommaText(text);
    }
}

void ReadPageRanges(const pugi::xml_node& ANode, const char* AName, TPageRangeList& AList) {
    AList.SetText(ReadText(ANode, AName));
}

bool ReadBoolean(const pugi::xml_node& ANode, const char* AName, bool ADefault) {
    // ADefault covers only a missing element: one that is present but empty still goes to
    // StrToBool.
    return ANode.child(AName) ? StrToBool(ReadText(ANode, AName)) : ADefault;
}

TFileResource* ReadFileResource(const pugi::xml_node& ANode, const char* AName) {
    return GetFileResource(ReadText(ANode, AName));
}

QString AttributeText(const pugi::xml_node& ANode, const char* AName) {
    return QString::fromUtf8(ANode.attribute(AName).value());
}

int AttributeInteger(const pugi::xml_node& ANode, const char* AName, int ADefault) {
    return ANode.attribute(AName) ? IntegerOf(AttributeText(ANode, AName), ADefault) : ADefault;
}

double AttributeNumber(const pugi::xml_node& ANode, const char* AName, double ADefault) {
    return ANode.attribute(AName) ? NumberOf(AttributeText(ANode, AName), ADefault) : ADefault;
}

bool AttributeBoolean(const pugi::xml_node& ANode, const char* AName, bool ADefault) {
    // The text is not trimmed and digits are not understood: " true" and "1" both give ADefault,
    // whereas ReadBoolean accepts numbers.
    const QString text = AttributeText(ANode, AName);
    if (text.isEmpty()) {
        return ADefault;
    }
    switch (text.at(0).toUpper().unicode()) {
        case u'T':
        case u'Y':
            return true;
        case u'F':
        case u'N':
            return false;
        default:
            return ADefault;
    }
}

TFileResource* AttributeFileResource(const pugi::xml_node& ANode, const char* AName) {
    return GetFileResource(AttributeText(ANode, AName));
}

}  // namespace brv::AssistantMotorXml
