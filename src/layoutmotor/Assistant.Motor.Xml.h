// How a design style file writes its values: settings are child elements whose text is the value, the
// repositories' own settings and their entries' fields are attributes. A missing element or attribute gives
// the default; so does a number that does not convert. Colours, page ranges, the R3 switch and catalogue
// file names raise on bad text instead.
#pragma once

#include "rtl/UIConsts.h"

#include <QString>

#include <pugixml.hpp>

namespace brv {

class TFileResource;
class TPageRangeList;
class TStringList;

namespace AssistantMotorXml {

// The text of the child element AName of ANode (empty when absent).
QString ReadText(const pugi::xml_node& ANode, const char* AName);
// Decimal text, "$" hexadecimal accepted.
int ReadInteger(const pugi::xml_node& ANode, const char* AName, int ADefault);
// Decimal text with a point or a comma as decimal point.
double ReadNumber(const pugi::xml_node& ANode, const char* AName, double ADefault);
// "#(AA)RRGGBB", "$"/"0x" with blue first, or a colour name; a missing or empty element gives ADefault.
TAlphaColor ReadColor(const pugi::xml_node& ANode, const char* AName, TAlphaColor ADefault);
// The element's text split only at commas (an item holding commas is written in double quotes) into
// AList, which is emptied first.
void ReadCommaList(const pugi::xml_node& ANode, const char* AName, TStringList& AList);
// "1-2, 5": raises "Syntax error at ..." on bad text.
void ReadPageRanges(const pugi::xml_node& ANode, const char* AName, TPageRangeList& AList);
// "true"/"false" in any case or a number (0 false); another text raises EConvertError.
bool ReadBoolean(const pugi::xml_node& ANode, const char* AName, bool ADefault);
// The catalogue file of that relative name; nullptr for an empty name; an unknown name fails an assertion.
TFileResource* ReadFileResource(const pugi::xml_node& ANode, const char* AName);

// Attributes.
QString AttributeText(const pugi::xml_node& ANode, const char* AName);
int AttributeInteger(const pugi::xml_node& ANode, const char* AName, int ADefault);
double AttributeNumber(const pugi::xml_node& ANode, const char* AName, double ADefault);
// The first letter decides: T or Y true, F or N false (any case); anything else gives ADefault.
bool AttributeBoolean(const pugi::xml_node& ANode, const char* AName, bool ADefault);
TFileResource* AttributeFileResource(const pugi::xml_node& ANode, const char* AName);

}  // namespace AssistantMotorXml
}  // namespace brv
