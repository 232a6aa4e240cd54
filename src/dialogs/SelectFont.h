// The font picker (TSelectFontDlg, "Select Font") and the font-size picker (TSelectFontSizeDlg, "Select Font
// size"). Each is given its starting value through its property, shown modally and read after OK. The lists
// scroll with four buttons that repeat while held; only a click in a list changes the value.
#pragma once

#include <QStringList>

#include "skin/RepeatClick.h"
#include "skin/SkinForm.h"

class QListWidget;

namespace brv {

// The installed fonts that scale freely, sorted by name.
QStringList ScalableFontFamilies();
// The 43 sizes of the size picker: 6 to 50 every 2, then 54 to 130 every 4.
const QList<int>& FontSizeEntries();

// The list and its four scroll buttons, shared by both pickers.
class TPickerListForm : public TSkinForm {
    Q_OBJECT

public:
    QListWidget* List() const { return FList; }
    // Line up, page up, line down, page down.
    QPushButton* ScrollButton(int AIndex) const { return FScroll[AIndex]; }

protected:
    TPickerListForm(QWidget* AParent, const QString& AName, const QString& ACaption, const QString& AListName);
    void showEvent(QShowEvent* AEvent) override;
    // Whether the list's first entry becomes current when the form shows.
    virtual bool StartAtFirstEntry() const { return true; }

    QListWidget* FList;
    QPushButton* FScroll[4];
    TRepeatClick FRepeatClick;
};

class TSelectFontDlg : public TPickerListForm {
    Q_OBJECT

public:
    explicit TSelectFontDlg(QWidget* AParent = nullptr);
    ~TSelectFontDlg() override;

    const QString& FontName() const { return FFontName; }
    // Stores the name and selects that font in the list.
    void SetFontName(const QString& AValue);

protected:
    bool StartAtFirstEntry() const override { return FFontName.isEmpty(); }

private:
    QString FFontName;
};

class TSelectFontSizeDlg : public TPickerListForm {
    Q_OBJECT

public:
    explicit TSelectFontSizeDlg(QWidget* AParent = nullptr);
    ~TSelectFontSizeDlg() override;

    // The chosen size in points; 0 until set or clicked.
    int FontSize() const { return FFontSize; }
    // Stores the size and selects its entry, or the first entry when the list has none for it.
    void SetFontSize(int AValue);

protected:
    bool StartAtFirstEntry() const override { return FFontSize == 0; }

private:
    int FFontSize = 0;
};

}  // namespace brv
