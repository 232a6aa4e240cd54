// The photo border widths that the border selectors offer (tenths of a millimetre) and their samples: a
// product's comma list, the label of a width, the pen of its sample line and the sample picture.
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

namespace brv {

// The widths of a comma list; an entry that is not an integer is left out.
QList<int> ParseBorderWidths(const QString& AList);
// Text 6891 for no border, "%.1f mm" for a width that is not a whole millimetre, else "%d mm", in the
// program's number format.
QString BorderWidthText(int ATenths);
// The pen of a width's sample line: 15 x min(width, 25) / 20, rounded; 0 for no border.
int BorderLineWidth(int ATenths);
// The 150 x 25 sample of a width on AGround: the line at half height and the label over it, in Verdana.
QImage BorderWidthPicture(int ATenths, const QColor& AGround);

}  // namespace brv
