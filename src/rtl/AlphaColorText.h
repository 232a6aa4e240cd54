// The text of an alpha colour as the colour fields show it, the inverse of ReadAlphaColor (rtl/UIConsts.h).
#pragma once

#include <QString>

#include <cstdint>

namespace brv {

// The colour's name in the alpha colour table without its prefix ("White", "Cornflowerblue", "Null" for 0)
// when it has one, else "#" and eight hexadecimal digits: alpha, red, green, blue ("#80FF0000").
QString AlphaColorToText(uint32_t AColor);

}  // namespace brv
