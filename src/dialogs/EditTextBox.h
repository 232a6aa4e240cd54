// The text box editor (TEditTextBoxDlg): the modal editor of a text layer. The box is laid out as one page
// exactly as large as the box, with the box's inner margins; a text that needs a second page does not fit
// and OK refuses it. OK stores the edited text back into the box; Cancel leaves the box untouched.
//
// TEditTextBoxModel holds the document and what the editor decides, without the window: loading a box (and,
// for an empty box, finding the largest font size at which a line fits), the page count, and storing.
#pragma once

#include <QColor>
#include <QFont>
#include <QTextCharFormat>

#include <functional>
#include <memory>

#include "platform/imagepack/IETypes.h"
#include "platform/richtext/RichTextPage.h"
#include "skin/SkinForm.h"

class QComboBox;
class QFontComboBox;
class QTextEdit;
class QToolButton;

namespace brv {

class TRTFBox;
struct TLFont;

// Box lengths (pixels at 254 per inch) to twips and back.
int BoxToTwips(int AValue);
int TwipsToBox(int AValue);
// The colour of the probe line in an empty box: the font's colour, unless it is the box's colour; then
// black, or white on an opaque black box. Alpha colours.
TAlphaColor ProbeTextColor(TAlphaColor AFontColor, TAlphaColor ABoxColor);
// The largest size from AStart down to 1 at which APageCount gives at most one page; 0 when none does.
int FindProbeSize(int AStart, const std::function<int(int ASize)>& APageCount);
// The box font as a character format (size in whole points from its pixel height at 96 per inch).
QFont FontOfBox(const TLFont& AFont);
// The global font of new text boxes takes the character format: name, size rounded, the four styles and
// the colour.
void CopyToTextFont(const QTextCharFormat& AFormat);

class TEditTextBoxModel {
public:
    TEditTextBoxModel();

    // The document the editor shows, laid out on the box's page.
    TRichTextPage& Page() { return FPage; }
    QTextDocument& Document() { return FPage.Document(); }
    TRTFBox* Layer() const { return FLayer; }
    // Loads the box. False when the box is empty and too small for one line even at size 1.
    bool Load(TRTFBox& ABox);
    // The editor's paper colour (the box's colour), an alpha colour.
    TAlphaColor PaperColor() const { return FPaperColor; }
    void SetPaperColor(TAlphaColor AValue) { FPaperColor = AValue; }
    // The format a new, empty box starts with (valid after Load of an empty box).
    const QTextCharFormat& ProbeFormat() const { return FProbeFormat; }
    // The pages the text needs on the box's page now.
    int PageCount();
    // The plain text right after loading, by which an unchanged placeholder is recognised.
    const QString& Caption() const { return FCaption; }
    // Stores the text into the box: false (nothing stored) while it needs more than one page. An
    // unchanged placeholder stays as it is; an empty text empties the box's data.
    bool Store();

private:
    TRichTextPage FPage;
    TRTFBox* FLayer = nullptr;
    TAlphaColor FPaperColor = 0xFFFFFFFF;
    QString FCaption;
    QTextCharFormat FProbeFormat;
};

class TEditTextBoxDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TEditTextBoxDlg(QWidget* AParent = nullptr);
    ~TEditTextBoxDlg() override;

    TEditTextBoxModel& Model() { return FModel; }
    // Loads the box; false when it is too small for any text (the caller then ends with Cancel).
    bool SetLayer(TRTFBox* ABox);
    // OK: stores once and closes; a text that overflows the box is kept in the editor with a message.
    void OkBtnClick();

    QTextEdit* Editor() const { return FEditor; }
    QComboBox* FontSizeBox() const { return FFontSize; }
    QToolButton* FontColorBox() const { return FFontColor; }
    // The commands on the current character format (the selection or the text typed next).
    void ToggleStyle(int AStyleBit);
    void SetNormal();
    void SetAlignment(int AAlignment);
    void SetCurrentFontSize(double APoints);
    void SetCurrentColor(const QColor& AColor);
    void FontNameBtnClick();
    void FontHeightBtnClick();
    void FontColorBtnClick();
    void BackColorBtnClick();
    // Leaving the size box: a whole number becomes the size; anything else shows the current size again.
    void FontSizeExit();

    // Runs the editor on a text box as the main window does: loads it (a box too small for any text gets
    // the message "Error Layer to small" and Cancel) and shows it modally. Returns the modal result.
    // The store of OK runs inside ACommit when given (the caller's undo point).
    static int Execute(TRTFBox& ABox, QWidget* AParent = nullptr,
                       const std::function<void(const std::function<void()>&)>& ACommit = {});
    // Where OK stores the text: inside the caller's undo point, or directly.
    std::function<void(const std::function<void()>&)> CommitStore;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    void MergeFormat(const QTextCharFormat& AFormat);
    void AttributeChanged();
    void ShowCurrentFormat();
    void ApplyPaperColor();
    void LogPageCount(const char* AEvent);

    TEditTextBoxModel FModel;
    QTextEdit* FEditor = nullptr;
    QFontComboBox* FFontName = nullptr;
    QComboBox* FFontSize = nullptr;
    QToolButton* FFontColor = nullptr;
    QWidget* FRuler = nullptr;
    QWidget* FVertRuler = nullptr;
    // Set once OK has stored: a further click while the window closes stores nothing again.
    bool FStored = false;
};

}  // namespace brv
