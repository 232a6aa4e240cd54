// The look of the kinds of controls (buttons, bars, check boxes, edits) for every form: one Qt style sheet
// of ours, applied to the whole application. The skin pack sets what belongs to each form; this sets how
// each kind of control is drawn.
#pragma once

#include <QString>

namespace brv {

// Reads the style sheet file and applies it to the application. Raises EFOpenError when the file cannot be
// read; the application's look is then left as it was.
void ApplyStyleSheet(const QString& AFileName);
// Back to Qt's plain look.
void ClearStyleSheet();

}  // namespace brv
