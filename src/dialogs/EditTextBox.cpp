/*
 * Edits the text of one text box. The model lays the box's text out on a page of the box's size
 * and writes it back, and the dialog puts an editor, rulers and format buttons over that same
 * document. SetLayer loads the box and has to succeed before the dialog is run; OK stores only a
 * text that fits one page. Changes of the character format pass through MergeFormat, which also
 * has them copied to the global TextFont. Lengths come in three units: tenths of a millimetre in
 * the box, twips on the page, pixels of 15 twips on the screen.
 */
#include "dialogs/EditTextBox.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QStyle>
#include <QTextEdit>
#include <QTextList>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>

#include "album/Album.Layers.RTFBox.h"
#include "catalog/Layout.Layers.h"
#include "dialogs/DialogParts.h"
#include "dialogs/SelectColor.h"
#include "dialogs/SelectFont.h"
#include "dunmarro/maindefs.h"
#include "rtl/Math.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "skin/YesMessage.h"

namespace brv {

namespace {

// Bits of the box font's Style, which may be combined there; ToggleStyle takes one at a time.
// TextFont has its own bits, those of TFontDef, so the two numbers must not be exchanged.
constexpr int kStyleBold = 1;
constexpr int kStyleItalic = 2;
constexpr int kStyleUnderline = 4;
constexpr int kStyleStrikeOut = 8;

// Drops the alpha byte and gives an opaque colour: 0xFF102030 becomes 0x102030. A value of 0 comes
// out as black, so callers for whom 0 means no colour must test for it first.
QColor QColorOfAlpha(TAlphaColor AValue) {
    return QColor::fromRgb(AValue & 0xFFFFFF);
}

TAlphaColor AlphaOf(const QColor& AColor) {
    return ColorToAlphaColor(RGBToColor(AColor.red(), AColor.green(), AColor.blue()));
}

// The numbers are those of the box's alignment, the same that AlignmentIcon and SetAlignment take.
// Every other value, 0 included, aligns left.
Qt::Alignment AlignmentOf(int AValue) {
    switch (AValue) {
        case 1:
            return Qt::AlignHCenter;
        case 2:
            return Qt::AlignRight;
        case 3:
            return Qt::AlignJustify;
        default:
            return Qt::AlignLeft;
    }
}

// Debug copies go to the user data folder, never to the program's folder.
void WriteDebugCopy(const QString& AName, const QByteArray& AData) {
    // Level 0 is the one that writes debug output, as in LogPageCount. A file that cannot be
    // opened is passed over silently, so that a debug copy never hinders the editing.
    if (DebugLevel != 0 || UserDataFolder.isEmpty()) {
        return;
    }
    QFile file(QDir(UserDataFolder).filePath(AName));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(AData);
    }
}

// The forty colours of the colour drop-down, five rows of eight.
const QRgb kPalette[40] = {
    0x000000, 0x993300, 0x333300, 0x003300, 0x003366, 0x000080, 0x333399, 0x333333, 0x800000, 0xFF6600,
    0x808000, 0x008000, 0x008080, 0x0000FF, 0x666699, 0x808080, 0xFF0000, 0xFF9900, 0x99CC00, 0x339966,
    0x33CCCC, 0x3366FF, 0x800080, 0x969696, 0xFF00FF, 0xFFCC00, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x00CCFF,
    0x993366, 0xC0C0C0, 0xFF99CC, 0xFFCC99, 0xFFFF99, 0xCCFFCC, 0xCCFFFF, 0x99CCFF, 0xCC99FF, 0xFFFFFF,
};

// A ruler along the editor: centimetres of the page with its margins shaded.
class TRuler : public QWidget {
public:
    // The page is kept by reference and read at each paint. After a change of its size or margins
    // an update() of the ruler is enough, but the page must live as long as the ruler is painted.
    TRuler(QWidget* AParent, const QString& AName, Qt::Orientation AOrientation, TRichTextPage& APage)
        : QWidget(AParent), FOrientation(AOrientation), FPage(APage) {
        setObjectName(AName);
        if (AOrientation == Qt::Horizontal) {
            setFixedHeight(22);
        } else {
            setFixedWidth(22);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0xF5, 0xF7, 0xFA));
        const bool horizontal = FOrientation == Qt::Horizontal;
        // Twips to screen pixels at 96 per inch: 15 twips a pixel.
        const int length = (horizontal ? FPage.PageWidth() : FPage.PageHeight()) / 15;
        const int before = (horizontal ? FPage.MarginLeft() : FPage.MarginTop()) / 15;
        const int after = (horizontal ? FPage.MarginRight() : FPage.MarginBottom()) / 15;
        const int across = horizontal ? height() : width();
        // Turns a stretch along the ruler into a rectangle for either direction, so the page and
        // its margins are drawn by the same lines for both rulers.
        auto area = [&](int from, int to) {
            return horizontal ? QRect(from, 0, to - from, across) : QRect(0, from, across, to - from);
        };
        // The white page goes first and the shaded margins over it; the other way round the
        // margins would be covered.
        painter.fillRect(area(0, length), Qt::white);
        painter.fillRect(area(0, before), QColor(0xE4, 0xE7, 0xEC));
        painter.fillRect(area(length - after, length), QColor(0xE4, 0xE7, 0xEC));
        painter.setPen(QColor(0x66, 0x70, 0x85));
        QFont font = painter.font();
        font.setPixelSize(9);
        painter.setFont(font);
        const double perCentimetre = 96 / 2.54;
        // Each position is worked out from the millimetre itself, not added up, so rounding does
        // not build up along the ruler. The mark for 25 mm falls on 94.49, drawn at pixel 94 with
        // the 5-pixel tick; 30 mm falls on pixel 113 with the long tick and the label 3.
        for (int mm = 0; mm * perCentimetre / 10 <= length; ++mm) {
            const int at = static_cast<int>(mm * perCentimetre / 10);
            const int tick = mm % 10 == 0 ? 8 : (mm % 5 == 0 ? 5 : 2);
            if (horizontal) {
                painter.drawLine(at, across - tick, at, across);
            } else {
                painter.drawLine(across - tick, at, across, at);
            }
            if (mm % 10 == 0 && mm > 0) {
                const QString label = QString::number(mm / 10);
                if (horizontal) {
                    painter.drawText(at + 2, 10, label);
                } else {
                    painter.drawText(2, at - 2, label);
                }
            }
        }
    }

private:
    Qt::Orientation FOrientation;
    TRichTextPage& FPage;
};

// The editor: a text edit whose page margins lie around its viewport.
class TPageEdit : public QTextEdit {
public:
    explicit TPageEdit(QWidget* AParent) : QTextEdit(AParent) {}
    // setViewportMargins is protected in Qt. This class exists to let the dialog call it.
    void SetPageMargins(int ALeft, int ATop, int ARight, int ABottom) {
        setViewportMargins(ALeft, ATop, ARight, ABottom);
    }
};

// Four lines of text aligned as the paragraph alignment says (0 left, 1 centre, 2 right, 3 justified).
QIcon AlignmentIcon(int AAlignment) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(QColor(0x1F, 0x29, 0x37), 1.5));
    const int lengths[4] = {14, 9, 14, 7};
    for (int i = 0; i < 4; ++i) {
        // The drawing area runs from 1 to 15. A line of length 9 starts at 1 when aligned left, at
        // 1 + 5 / 2 = 3 when centred and at 15 - 9 = 6 when aligned right; justified lines are all
        // 14 long.
        const int length = AAlignment == 3 ? 14 : lengths[i];
        const int left = AAlignment == 1 ? 1 + (14 - length) / 2 : (AAlignment == 2 ? 15 - length : 1);
        painter.drawLine(left, 2 + 4 * i, left + length, 2 + 4 * i);
    }
    return QIcon(pixmap);
}

}  // namespace

// An inch is 1440 twips and 254 tenths of a millimetre, so a box value of 254 gives 1440 and 127
// gives 720. TwipsToBox is the way back.
int BoxToTwips(int AValue) {
    return MulDiv(AValue, 1440, 254);
}

int TwipsToBox(int AValue) {
    return MulDiv(AValue, 254, 1440);
}

TAlphaColor ProbeTextColor(TAlphaColor AFontColor, TAlphaColor ABoxColor) {
    // Text in exactly the colour of its box could not be seen. Black on black turns white, and any
    // other equal pair turns black, so white on white becomes black. Colours that are merely close
    // are left alone.
    if (AFontColor != ABoxColor) {
        return AFontColor;
    }
    return ABoxColor == 0xFF000000 ? 0xFFFFFFFF : 0xFF000000;
}

// Goes down one size at a time and stops at the first that fits, which is the largest not above
// AStart. With a start of 12 and page counts of 2, 2 and 1 for 12, 11 and 10 it returns 10. 0
// means that no size fits; a start of 0 or less gives 0 without a call.
int FindProbeSize(int AStart, const std::function<int(int ASize)>& APageCount) {
    for (int size = AStart; size > 0; --size) {
        if (APageCount(size) <= 1) {
            return size;
        }
    }
    return 0;
}

QFont FontOfBox(const TLFont& AFont) {
    QFont font(AFont.Name);
    // The height is in pixels at 96 per inch and may be negative; only its amount counts. A height
    // of -16 gives 16 * 72 / 96 = 12 points. At least 1 is kept, because Qt refuses a point size
    // of 0 and the search for a fitting size would have nothing to try.
    font.setPointSize(std::max(1, MulDiv(std::abs(AFont.Height), 72, 96)));
    font.setBold((AFont.Style & kStyleBold) != 0);
    font.setItalic((AFont.Style & kStyleItalic) != 0);
    font.setUnderline((AFont.Style & kStyleUnderline) != 0);
    font.setStrikeOut((AFont.Style & kStyleStrikeOut) != 0);
    return font;
}

// Name and size of TextFont stay as they were when the format carries none. Style and colour are
// always replaced, and a format without a foreground gives black, the colour of Qt's default
// brush.
void CopyToTextFont(const QTextCharFormat& AFormat) {
    const QStringList families = AFormat.fontFamilies().toStringList();
    if (!families.isEmpty()) {
        TextFont.Name = families.first();
    }
    if (AFormat.fontPointSize() > 0) {
        TextFont.Size = static_cast<int>(Round(AFormat.fontPointSize()));
    }
    int style = 0;
    // Weights heavier than Bold count as bold too; a semi-bold font does not.
    if (AFormat.fontWeight() >= QFont::Bold) {
        style |= TFontDef::fsBold;
    }
    if (AFormat.fontItalic()) {
        style |= TFontDef::fsItalic;
    }
    if (AFormat.fontUnderline()) {
        style |= TFontDef::fsUnderline;
    }
    if (AFormat.fontStrikeOut()) {
        style |= TFontDef::fsStrikeOut;
    }
    TextFont.Style = style;
    const QColor color = AFormat.foreground().color();
    TextFont.Color = RGBToColor(color.red(), color.green(), color.blue());
}

// ---- TEditTextBoxModel

TEditTextBoxModel::TEditTextBoxModel() = default;

// Loads the text first and then sets page size, margins and default font from the box, so the
// box's values are the ones that stand. A box with data is accepted without being measured; an
// empty one gets a starting size by trial. False is returned only when that trial finds no size,
// and the document is then empty.
bool TEditTextBoxModel::Load(TRTFBox& ABox) {
    FLayer = &ABox;
    FPaperColor = ABox.AlphaColor();
    QTextDocument& document = FPage.Document();
    document.clear();
    const QByteArray data = ABox.Data();
    if (!data.isEmpty()) {
        FPage.LoadFromBytes(data);
    }
    WriteDebugCopy(QStringLiteral("rtfdata.xml"), data);
    FPage.SetPageSize(BoxToTwips(ABox.Width()), BoxToTwips(ABox.Height()));
    FPage.SetMargins(BoxToTwips(ABox.MarginLeft()), BoxToTwips(ABox.MarginTop()),
                     BoxToTwips(ABox.MarginRight()), BoxToTwips(ABox.MarginBottom()));
    const TLFont& boxFont = ABox.Font();
    const QFont font = FontOfBox(boxFont);
    FPage.SetDefaultFont(
        font, QColor(ColorRed(boxFont.Color), ColorGreen(boxFont.Color), ColorBlue(boxFont.Color)));
    // Serves text that names no font of its own, and the dialog shows this font where the current
    // format has no family or size.
    document.setDefaultFont(font);
    if (!data.isEmpty()) {
        // Remembered so that Store can tell whether the text was touched. A text too long for the
        // box still loads, so that it can be shortened; the fit is checked on storing.
        FCaption = document.toPlainText();
        return true;
    }
    // An empty box: the largest size, from the box font's down, at which one line still fits.
    const QColor probe = QColorOfAlpha(ProbeTextColor(ColorToAlphaColor(boxFont.Color), ABox.AlphaColor()));
    // Trial and final format come from the same place and differ in size alone, so what was
    // measured is what the user then types with.
    auto formatAt = [&](int ASize) {
        QTextCharFormat format;
        format.setFontFamilies({font.family()});
        format.setFontPointSize(ASize);
        format.setFontWeight(font.bold() ? QFont::Bold : QFont::Normal);
        format.setFontItalic(font.italic());
        format.setFontUnderline(font.underline());
        format.setFontStrikeOut(font.strikeOut());
        format.setForeground(probe);
        return format;
    };
    const int size = FindProbeSize(font.pointSize(), [&](int ASize) {
        document.clear();
        QTextCursor cursor(&document);
        cursor.setBlockCharFormat(formatAt(ASize));
        // The accented capital reaches high above the line and the j below it, so a size that
        // passes with these two has room for accents and tails.
        cursor.insertText(QStringLiteral("Áj"), formatAt(ASize));
        FPage.Reformat();
        WriteLog(QStringLiteral("PageCount=%1").arg(FPage.PageCount()), 0);
        return FPage.PageCount();
    });
    // The trial text is removed before the result is looked at, so it stays in the document on
    // neither way out.
    document.clear();
    if (size == 0) {
        return false;
    }
    FProbeFormat = formatAt(size);
    QTextCursor cursor(&document);
    QTextBlockFormat block;
    block.setAlignment(AlignmentOf(ABox.Alignment()));
    cursor.setBlockFormat(block);
    // There is no text yet to carry the format. It is put on the empty paragraph and on the
    // cursor, and the alignment on the paragraph, so that what is typed first takes them over.
    cursor.setBlockCharFormat(FProbeFormat);
    cursor.setCharFormat(FProbeFormat);
    FCaption = document.toPlainText();
    return true;
}

// Lays the text out anew at each call, so the number fits the text as it stands, at the cost of a
// full layout.
int TEditTextBoxModel::PageCount() {
    FPage.Reformat();
    return FPage.PageCount();
}

// False means that nothing was written: no box was loaded, or the text needs more than one page.
// True also covers the untouched placeholder, for which the box is left alone.
bool TEditTextBoxModel::Store() {
    if (FLayer == nullptr || PageCount() > 1) {
        return false;
    }
    const QString plain = FPage.Document().toPlainText();
    // A placeholder the user did not touch stays a placeholder.
    if (FLayer->InvalidContent() && plain == FCaption) {
        return true;
    }
    // An emptied text is stored as empty data and not as the markup of an empty document. Load
    // looks for empty data to choose the starting size, so the box behaves as a new one when it is
    // next opened.
    if (!plain.isEmpty()) {
        const QByteArray bytes = FPage.SaveToBytes();
        TMemoryStream stream;
        stream.Write(bytes.constData(), bytes.size());
        FLayer->LoadFromStream(stream, 0);
        WriteDebugCopy(QStringLiteral("EditTextBox(RTFText).html"), bytes);
    } else {
        FLayer->SetData(QByteArray());
    }
    // From here on the box holds real content; left set, the flag would have the new text still
    // taken for a placeholder.
    FLayer->SetInvalidContent(false);
    FLayer->SetAlphaColor(FPaperColor);
    // Margins go back in the box's unit. Width and height are not written: the page took them from
    // the box.
    FLayer->SetMarginLeft(TwipsToBox(FPage.MarginLeft()));
    FLayer->SetMarginTop(TwipsToBox(FPage.MarginTop()));
    FLayer->SetMarginRight(TwipsToBox(FPage.MarginRight()));
    FLayer->SetMarginBottom(TwipsToBox(FPage.MarginBottom()));
    return true;
}

// ---- TEditTextBoxDlg

TEditTextBoxDlg::TEditTextBoxDlg(QWidget* AParent) : TSkinForm(AParent) {
    setObjectName(QStringLiteral("EditTextBoxDlg"));
    setWindowTitle(QStringLiteral("Editar texto"));
    // Only the title is asked for, so the title bar carries no close button and the dialog is left
    // by its own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // The control's own tool panel.
    auto* tools = new QWidget(this);
    tools->setObjectName(QStringLiteral("WPToolPanel"));
    auto* toolLayout = new QHBoxLayout(tools);
    toolLayout->setContentsMargins(10, 6, 10, 6);
    toolLayout->setSpacing(3);
    // Adds one button to the panel, in the order of the calls. It refers to locals of the
    // constructor and must not be kept beyond it; AAction is copied into the connection and stays
    // usable.
    auto tool = [&](const QString& AName, const QString& AText, const QString& ATip,
                    const std::function<void()>& AAction) {
        auto* button = new QToolButton(tools);
        button->setObjectName(AName);
        button->setText(AText);
        button->setToolTip(ATip);
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, AAction);
        toolLayout->addWidget(button);
        return button;
    };
    tool(QStringLiteral("NormalTool"), QStringLiteral("N"), QStringLiteral("Normal"),
         [this] { SetNormal(); });
    tool(QStringLiteral("BoldTool"), QStringLiteral("B"), QStringLiteral("Negrita"),
         [this] { ToggleStyle(kStyleBold); });
    tool(QStringLiteral("ItalicTool"), QStringLiteral("I"), QStringLiteral("Cursiva"),
         [this] { ToggleStyle(kStyleItalic); });
    tool(QStringLiteral("UnderlineTool"), QStringLiteral("U"), QStringLiteral("Subrayado"),
         [this] { ToggleStyle(kStyleUnderline); });
    tool(QStringLiteral("StrikeOutTool"), QStringLiteral("S"), QStringLiteral("Tachado"),
         [this] { ToggleStyle(kStyleStrikeOut); });
    toolLayout->addSpacing(6);
    // Works as a switch: a click on the style the paragraph already has takes it out of its list,
    // while the other style makes a new list. The button actions hold this function by value,
    // because they run long after the constructor has returned.
    auto list = [this](QTextListFormat::Style AStyle) {
        QTextCursor cursor = FEditor->textCursor();
        if (QTextList* current = cursor.currentList();
            current != nullptr && current->format().style() == AStyle) {
            current->remove(cursor.block());
            return;
        }
        cursor.createList(AStyle);
    };
    tool(QStringLiteral("BulletsTool"), QStringLiteral("•"), QStringLiteral("Viñetas"),
         [list] { list(QTextListFormat::ListDisc); });
    tool(QStringLiteral("NumberingTool"), QStringLiteral("1."), QStringLiteral("Numeración"),
         [list] { list(QTextListFormat::ListDecimal); });
    auto indent = [this](int AStep) {
        QTextCursor cursor = FEditor->textCursor();
        QTextBlockFormat block = cursor.blockFormat();
        // A paragraph at indent 0 stays there when it is reduced; the level never becomes
        // negative.
        block.setIndent(std::max(0, block.indent() + AStep));
        cursor.setBlockFormat(block);
    };
    tool(QStringLiteral("IndentMoreTool"), QStringLiteral("→"), QStringLiteral("Aumentar sangría"),
         [indent] { indent(1); });
    tool(QStringLiteral("IndentLessTool"), QStringLiteral("←"), QStringLiteral("Reducir sangría"),
         [indent] { indent(-1); });
    toolLayout->addSpacing(6);
    tool(QStringLiteral("CutTool"), QStringLiteral("Cortar"), QStringLiteral("Cortar"),
         [this] { FEditor->cut(); });
    tool(QStringLiteral("CopyTool"), QStringLiteral("Copiar"), QStringLiteral("Copiar"),
         [this] { FEditor->copy(); });
    tool(QStringLiteral("PasteTool"), QStringLiteral("Pegar"), QStringLiteral("Pegar"),
         [this] { FEditor->paste(); });
    toolLayout->addSpacing(6);
    const struct {
        const char* Name;
        const char* Tip;
        int Alignment;
    } alignments[4] = {{"AlignLeftTool", "Alinear a la izquierda", 0},
                       {"AlignCenterTool", "Centrar", 1},
                       {"AlignJustifyTool", "Justificar", 3},
                       {"AlignRightTool", "Alinear a la derecha", 2}};
    for (const auto& alignment : alignments) {
        // Copied for the click, since the table is a local of the constructor. The numbers are not
        // in the order of the buttons: justified, 3, stands before right, 2.
        const int value = alignment.Alignment;
        QToolButton* button = tool(QLatin1String(alignment.Name), QString(), QString::fromUtf8(alignment.Tip),
                                   [this, value] { SetAlignment(value); });
        button->setIcon(AlignmentIcon(value));
    }
    toolLayout->addSpacing(6);
    FFontName = new QFontComboBox(tools);
    FFontName->setObjectName(QStringLiteral("cbxFontName1"));
    FFontName->setFontFilters(QFontComboBox::ScalableFonts);
    FFontName->setMaximumWidth(170);
    toolLayout->addWidget(FFontName);
    // Raised only for a choice made by the user. ShowCurrentFormat also sets this box, and with a
    // signal for every change of the text that would write the format back into the document.
    connect(FFontName, &QFontComboBox::textActivated, this, [this](const QString& AFamily) {
        QTextCharFormat format;
        format.setFontFamilies({AFamily});
        MergeFormat(format);
        FEditor->setFocus();
    });
    FFontSize = new QComboBox(tools);
    FFontSize->setObjectName(QStringLiteral("cbxFontSize"));
    FFontSize->setEditable(true);
    // A size that was typed is used but not added to the list.
    FFontSize->setInsertPolicy(QComboBox::NoInsert);
    for (const char* size : {"8",  "9",  "10", "11", "12", "14", "16", "18", "20",  "22",
                             "24", "26", "28", "36", "48", "60", "72", "96", "128", "144"}) {
        FFontSize->addItem(QLatin1String(size));
    }
    FFontSize->setFixedWidth(64);
    // Enter sets the size typed: the editable box hands its keys to its line edit itself, so both are
    // watched, and the key never reaches the window's default button.
    FFontSize->installEventFilter(this);
    FFontSize->lineEdit()->installEventFilter(this);
    connect(FFontSize, &QComboBox::activated, this, [this](int AIndex) {
        // A text that is no number gives 0 here, which SetCurrentFontSize ignores.
        SetCurrentFontSize(FFontSize->itemText(AIndex).toDouble());
        FEditor->setFocus();
    });
    toolLayout->addWidget(FFontSize);
    FFontColor = new QToolButton(tools);
    FFontColor->setObjectName(QStringLiteral("cbxFontColor"));
    FFontColor->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(FFontColor);
    // Sets black as a colour of its own; it does not remove the colour from the format.
    menu->addAction(QStringLiteral("Automatico"), this, [this] { SetCurrentColor(Qt::black); });
    auto* grid = new QWidget(menu);
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(6, 2, 6, 2);
    gridLayout->setSpacing(2);
    for (int i = 0; i < 40; ++i) {
        auto* swatch = new QToolButton(grid);
        const QColor color = QColor::fromRgb(kPalette[i]);
        QPixmap pixmap(14, 14);
        pixmap.fill(color);
        swatch->setIcon(QIcon(pixmap));
        swatch->setAutoRaise(true);
        // A click on a widget inside a menu does not close the menu, so that is done here. The
        // colour is held by value, one for each swatch.
        connect(swatch, &QToolButton::clicked, this, [this, menu, color] {
            menu->close();
            SetCurrentColor(color);
        });
        // Eight to a row: index 10 goes to row 1, column 2.
        gridLayout->addWidget(swatch, i / 8, i % 8);
    }
    auto* gridAction = new QWidgetAction(menu);
    gridAction->setDefaultWidget(grid);
    menu->addAction(gridAction);
    menu->addAction(QStringLiteral("Mas Colores..."), this, [this] { FontColorBtnClick(); });
    FFontColor->setMenu(menu);
    toolLayout->addWidget(FFontColor);
    toolLayout->addStretch(1);
    root->addWidget(tools);

    // The page with its rulers.
    auto* editorPanel = new QWidget(this);
    editorPanel->setObjectName(QStringLiteral("EditorPannel"));
    editorPanel->setStyleSheet(QStringLiteral("QWidget#EditorPannel { background: #E4E7EC; }"));
    editorPanel->setAutoFillBackground(true);
    auto* editorLayout = new QGridLayout(editorPanel);
    editorLayout->setContentsMargins(10, 4, 10, 4);
    editorLayout->setSpacing(0);
    FRuler = new TRuler(editorPanel, QStringLiteral("WPRuler"), Qt::Horizontal, FModel.Page());
    FVertRuler = new TRuler(editorPanel, QStringLiteral("WPVertRuler"), Qt::Vertical, FModel.Page());
    FEditor = new TPageEdit(editorPanel);
    FEditor->setObjectName(QStringLiteral("Editor"));
    // The editor works on the model's own document. What is typed is in the model at once, so
    // Store has nothing to fetch from the editor, and the editor must be gone before the model is.
    FEditor->setDocument(&FModel.Document());
    FEditor->setAcceptRichText(true);
    // Paint and resize of the text area arrive at the viewport, not at the editor, so the filter
    // has to sit there.
    FEditor->viewport()->installEventFilter(this);
    FEditor->setFrameShape(QFrame::NoFrame);
    // Qt puts a margin of its own around a document. It would be added to the page margins and
    // make the lines narrower than on the page.
    FModel.Document().setDocumentMargin(0);
    editorLayout->addWidget(FRuler, 0, 1, Qt::AlignLeft);
    editorLayout->addWidget(FVertRuler, 1, 0, Qt::AlignTop);
    editorLayout->addWidget(FEditor, 1, 1, Qt::AlignLeft | Qt::AlignTop);
    // The empty third column and row take up the spare room, which keeps the page and its rulers
    // together at the top left.
    editorLayout->setColumnStretch(2, 1);
    editorLayout->setRowStretch(2, 1);
    root->addWidget(editorPanel, 1);

    // The command buttons.
    auto* commands = new QWidget(this);
    auto* commandLayout = new QHBoxLayout(commands);
    commandLayout->setContentsMargins(10, 4, 10, 4);
    commandLayout->setSpacing(4);
    auto command = [&](const QString& AName, const QString& ACaption, const QKeySequence& AKey,
                       const std::function<void()>& AAction) {
        auto* button = new QPushButton(ACaption, commands);
        button->setObjectName(AName);
        button->setAutoDefault(false);
        // A click leaves the focus in the editor, so the user can go on typing after it.
        button->setFocusPolicy(Qt::NoFocus);
        if (!AKey.isEmpty()) {
            button->setShortcut(AKey);
        }
        connect(button, &QPushButton::clicked, this, AAction);
        commandLayout->addWidget(button);
        return button;
    };
    // The keys differ from common use: Ctrl+N is bold and Ctrl+S underlines; neither makes a new
    // text nor saves.
    command(QStringLiteral("fsBoldBtn"), QStringLiteral("Negrita"), QKeySequence(QStringLiteral("Ctrl+N")),
            [this] { ToggleStyle(kStyleBold); });
    command(QStringLiteral("fsItalicBtn"), QStringLiteral("Cursiva"), QKeySequence(QStringLiteral("Ctrl+K")),
            [this] { ToggleStyle(kStyleItalic); });
    command(QStringLiteral("fsUnderlineBtn"), QStringLiteral("Subrayado"),
            QKeySequence(QStringLiteral("Ctrl+S")), [this] { ToggleStyle(kStyleUnderline); });
    command(QStringLiteral("fsStrikeOutBtn"), QStringLiteral("Tachado"), {},
            [this] { ToggleStyle(kStyleStrikeOut); });
    command(QStringLiteral("NormalBtn"), QStringLiteral("Normal"), {}, [this] { SetNormal(); });
    command(QStringLiteral("taLeftJustifyBtn"), QStringLiteral("Izquierda"), {}, [this] { SetAlignment(0); });
    command(QStringLiteral("taCenterBtn"), QStringLiteral("Centro"), {}, [this] { SetAlignment(1); });
    command(QStringLiteral("taRightJustifyBtn"), QStringLiteral("Derecha"), {}, [this] { SetAlignment(2); });
    command(QStringLiteral("taFullJustifyBtn"), QStringLiteral("Justificado"), {},
            [this] { SetAlignment(3); });
    commandLayout->addStretch(1);
    auto* commands2 = new QWidget(this);
    auto* commandLayout2 = new QHBoxLayout(commands2);
    commandLayout2->setContentsMargins(10, 0, 10, 4);
    commandLayout2->setSpacing(4);
    auto command2 = [&](const QString& AName, const QString& ACaption, const std::function<void()>& AAction) {
        auto* button = new QPushButton(ACaption, commands2);
        button->setObjectName(AName);
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, AAction);
        commandLayout2->addWidget(button);
    };
    command2(QStringLiteral("FontNameBtn"), QStringLiteral("Fuente..."), [this] { FontNameBtnClick(); });
    command2(QStringLiteral("FontHeightBtn"), QStringLiteral("Tamaño..."), [this] { FontHeightBtnClick(); });
    command2(QStringLiteral("FontColorBtn"), QStringLiteral("Color del texto..."),
             [this] { FontColorBtnClick(); });
    command2(QStringLiteral("BackColorBtn"), QStringLiteral("Color de fondo..."),
             [this] { BackColorBtnClick(); });
    commandLayout2->addStretch(1);
    root->addWidget(commands);
    root->addWidget(commands2);

    // OK gets no result of its own, because OkBtnClick first has to see whether the text fits and
    // was stored.
    const TNavButtons nav = AddNavButtons(*this, *root, false);
    connect(nav.Ok, &QPushButton::clicked, this, [this] { OkBtnClick(); });

    // Moving the cursor into text of another format is reported here as well, which keeps the
    // font, size and colour boxes in step with it.
    connect(FEditor, &QTextEdit::currentCharFormatChanged, this, [this] { ShowCurrentFormat(); });
    connect(&FModel.Document(), &QTextDocument::contentsChanged, this, [this] { LogPageCount("OnChage"); });
    // The window cannot be made smaller than designed.
    resize(820, 600);
    setMinimumSize(820, 600);
    LoadSkin();
}

TEditTextBoxDlg::~TEditTextBoxDlg() {
    // The document is the model's: the editor must let go of it first.
    disconnect(&FModel.Document(), nullptr, this, nullptr);
    // Left to Qt, the editor would be deleted with the window's children, after the model member
    // and its document are gone. The pointer is cleared because eventFilter tests it before it
    // uses the editor.
    delete FEditor;
    FEditor = nullptr;
}

// False for a null box, or for an empty one too small for any size of text; the dialog must not be
// shown then.
bool TEditTextBoxDlg::SetLayer(TRTFBox* ABox) {
    if (ABox == nullptr || !FModel.Load(*ABox)) {
        return false;
    }
    const TRichTextPage& page = FModel.Page();
    // The editor is the page at 96 pixels per inch (15 twips a pixel), its margins inside; the text wraps
    // where it wraps on the page, and a text too long for the box scrolls.
    const QSize pageSize(std::max(40, page.PageWidth() / 15), std::max(20, page.PageHeight() / 15));
    // The vertical scroll bar stands beside the page from the start, so that a long text does not narrow
    // the view under the lines; a page taller than the room scrolls inside it.
    FEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int chrome = 2 * FEditor->frameWidth() + FEditor->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The room for the scroll bar is added to the page's width, so the bar does not cover the
    // page. The limits of 760 by 360 keep the editor and its rulers inside the window's smallest
    // size.
    FEditor->setFixedSize(std::min(pageSize.width() + chrome, 760), std::min(pageSize.height(), 360));
    const int marginLeft = page.MarginLeft() / 15;
    const int marginRight = page.MarginRight() / 15;
    // The cast holds because the constructor creates the editor as a TPageEdit.
    static_cast<TPageEdit*>(FEditor)->SetPageMargins(marginLeft, page.MarginTop() / 15, marginRight,
                                                     page.MarginBottom() / 15);
    // Lines wrap where they wrap on the page; a page wider than the room wraps them at the room's width, so
    // that every line is seen whole while it is typed (whether the text fits is measured on the page).
    const int room = FEditor->width() - chrome - marginLeft - marginRight;
    // Take a page of 12000 twips with side margins of 300 and a scroll bar of 16 pixels. The
    // editor is min(800 + 16, 760) = 760 wide and the room 760 - 16 - 20 - 20 = 704. The page's
    // lines measure 11400 / 15 = 760, so they wrap at 704 here.
    FEditor->setLineWrapMode(QTextEdit::FixedPixelWidth);
    FEditor->setLineWrapColumnOrWidth(
        std::max(20, std::min((page.PageWidth() - page.MarginLeft() - page.MarginRight()) / 15, room)));
    FRuler->setFixedWidth(FEditor->width());
    FVertRuler->setFixedHeight(FEditor->height());
    if (FModel.ProbeFormat().isValid()) {
        FEditor->setCurrentCharFormat(FModel.ProbeFormat());
    }
    FEditor->moveCursor(QTextCursor::Start);
    ApplyPaperColor();
    ShowCurrentFormat();
    // The rulers read the page only when painted. A new page that leaves their size unchanged
    // would not repaint them by itself.
    FRuler->update();
    FVertRuler->update();
    return true;
}

// A paper colour of 0 is shown as white but stays 0 in the model, so Store hands it back
// unchanged. The page margins lie outside the viewport and belong to the editor, which is why both
// get the palette.
void TEditTextBoxDlg::ApplyPaperColor() {
    QPalette palette = FEditor->viewport()->palette();
    const TAlphaColor paper = FModel.PaperColor();
    const QColor color = paper == 0 ? QColor(Qt::white) : QColorOfAlpha(paper);
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Window, color);
    FEditor->viewport()->setPalette(palette);
    FEditor->setPalette(palette);
    FEditor->setAutoFillBackground(true);
}

void TEditTextBoxDlg::OkBtnClick() {
    // Once the text is stored a further click does nothing, so the box is not written twice.
    if (FStored) {
        return;
    }
    // A text that needs a second page does not fit the box: OK waits until it does, and says why, so that
    // nobody gives up on the editor and loses what he typed.
    if (FModel.PageCount() > 1) {
        TYesMessageDlg::Execute(QStringLiteral(
            "El texto no cabe en la capa. Acórtelo o elija una letra más pequeña para poder aceptarlo."));
        FEditor->setFocus();
        return;
    }
    bool stored = false;
    // Handed over as a function, so the caller can do its own work around the writing. CommitStore
    // has to run it before it returns, since it refers to locals of this method; if it does not
    // run it, stored stays false and the dialog stays open.
    auto store = [&] { stored = FModel.Store(); };
    if (CommitStore) {
        CommitStore(store);
    } else {
        store();
    }
    if (stored) {
        FStored = true;
        done(mrOk);
    }
}

// Only the properties set in AFormat change. A selection of several fonts keeps them when just its
// colour is set, for example.
void TEditTextBoxDlg::MergeFormat(const QTextCharFormat& AFormat) {
    FEditor->mergeCurrentCharFormat(AFormat);
    AttributeChanged();
}

// The format is read when the posted call runs, not now. Several changes in a row may each post
// one, and the last leaves TextFont with the final format.
void TEditTextBoxDlg::AttributeChanged() {
    // As a message posted to itself: the editor has settled its format by then.
    QMetaObject::invokeMethod(
        this, [this] { CopyToTextFont(FEditor->currentCharFormat()); }, Qt::QueuedConnection);
}

// The format at the cursor decides for the whole selection: if it is bold there, all of the
// selection loses its bold, and otherwise all of it becomes bold, however mixed it was.
void TEditTextBoxDlg::ToggleStyle(int AStyleBit) {
    const QTextCharFormat current = FEditor->currentCharFormat();
    QTextCharFormat format;
    switch (AStyleBit) {
        case kStyleBold:
            format.setFontWeight(current.fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
            break;
        case kStyleItalic:
            format.setFontItalic(!current.fontItalic());
            break;
        case kStyleUnderline:
            format.setFontUnderline(!current.fontUnderline());
            break;
        case kStyleStrikeOut:
            format.setFontStrikeOut(!current.fontStrikeOut());
            break;
        default:
            // A value that is not exactly one of the four bits changes nothing.
            return;
    }
    MergeFormat(format);
}

// Clears the four styles only; font, size and colour stay.
void TEditTextBoxDlg::SetNormal() {
    QTextCharFormat format;
    format.setFontWeight(QFont::Normal);
    format.setFontItalic(false);
    format.setFontUnderline(false);
    format.setFontStrikeOut(false);
    MergeFormat(format);
}

void TEditTextBoxDlg::SetAlignment(int AAlignment) {
    // Alignment belongs to the paragraph and not to the characters, so it does not go through
    // MergeFormat and leaves TextFont alone.
    FEditor->setAlignment(AlignmentOf(AAlignment));
}

void TEditTextBoxDlg::SetCurrentFontSize(double APoints) {
    if (APoints <= 0) {
        return;
    }
    QTextCharFormat format;
    format.setFontPointSize(APoints);
    MergeFormat(format);
    ShowCurrentFormat();
}

void TEditTextBoxDlg::SetCurrentColor(const QColor& AColor) {
    QTextCharFormat format;
    format.setForeground(AColor);
    MergeFormat(format);
    ShowCurrentFormat();
    FEditor->setFocus();
}

// Brings the boxes of the tool panel in line with the text at the cursor and changes nothing in
// the document. Where the format names no size, font or colour, the document's default font and
// black are shown.
void TEditTextBoxDlg::ShowCurrentFormat() {
    const QTextCharFormat format = FEditor->currentCharFormat();
    const double size =
        format.fontPointSize() > 0 ? format.fontPointSize() : FModel.Document().defaultFont().pointSizeF();
    FFontSize->setEditText(QString::number(Round(size)));
    const QColor color =
        format.foreground().style() != Qt::NoBrush ? format.foreground().color() : QColor(Qt::black);
    QPixmap swatch(18, 18);
    swatch.fill(color);
    FFontColor->setIcon(QIcon(swatch));
    const QStringList families = format.fontFamilies().toStringList();
    FFontName->setCurrentFont(
        QFont(families.isEmpty() ? FModel.Document().defaultFont().family() : families.first()));
}

void TEditTextBoxDlg::FontNameBtnClick() {
    TSelectFontDlg picker(this);
    const QStringList families = FEditor->currentCharFormat().fontFamilies().toStringList();
    picker.SetFontName(families.isEmpty() ? FModel.Document().defaultFont().family() : families.first());
    // Cancel and an empty name both leave the text as it is.
    if (Dialogs().Execute(picker) == mrOk && !picker.FontName().isEmpty()) {
        QTextCharFormat format;
        format.setFontFamilies({picker.FontName()});
        MergeFormat(format);
        ShowCurrentFormat();
    }
}

void TEditTextBoxDlg::FontHeightBtnClick() {
    TSelectFontSizeDlg picker(this);
    // Preset with the current size, so that OK without a click keeps it; a size of 0 is never set.
    const double current = FEditor->currentCharFormat().fontPointSize();
    picker.SetFontSize(
        static_cast<int>(Round(current > 0 ? current : FModel.Document().defaultFont().pointSizeF())));
    if (Dialogs().Execute(picker) == mrOk && picker.FontSize() > 0) {
        SetCurrentFontSize(picker.FontSize());
    }
}

void TEditTextBoxDlg::FontColorBtnClick() {
    TSelectColorDlg picker(this);
    const QTextCharFormat format = FEditor->currentCharFormat();
    const QColor current =
        format.foreground().style() != Qt::NoBrush ? format.foreground().color() : QColor(Qt::black);
    picker.SetAlphaColor(AlphaOf(current));
    // A colour of 0 is not applied to text. As a paper colour it is accepted, see
    // BackColorBtnClick.
    if (Dialogs().Execute(picker) == mrOk && picker.AlphaColor() != 0) {
        SetCurrentColor(QColorOfAlpha(picker.AlphaColor()));
    }
}

void TEditTextBoxDlg::BackColorBtnClick() {
    TSelectColorDlg picker(this);
    picker.SetAlphaColor(FModel.PaperColor());
    if (Dialogs().Execute(picker) == mrOk) {
        // Only the model takes the colour for now. The box gets it in Store, so Cancel leaves the
        // box as it was.
        FModel.SetPaperColor(picker.AlphaColor());
        ApplyPaperColor();
    }
}

// Takes whole numbers above 0, while Enter accepts fractions too. Anything else is dropped and the
// box shows the current size again. The size is set by a posted call, after the change of focus
// has been dealt with.
void TEditTextBoxDlg::FontSizeExit() {
    int size = 0;
    if (TryStrToInt(FFontSize->currentText().trimmed(), size) && size > 0) {
        QMetaObject::invokeMethod(
            this, [this, size] { SetCurrentFontSize(size); }, Qt::QueuedConnection);
    } else {
        ShowCurrentFormat();
    }
}

bool TEditTextBoxDlg::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (FFontSize != nullptr && (AWatched == FFontSize || AWatched == FFontSize->lineEdit())) {
        if (AEvent->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(AEvent);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                double size = 0;
                // A size that cannot be used changes nothing and keeps the focus in the box. The
                // key is swallowed even then, so a mistyped size does not press OK.
                if (TryStrToFloat(FFontSize->currentText().trimmed(), size) && size > 0) {
                    SetCurrentFontSize(size);
                    FEditor->setFocus();
                }
                return true;  // the key goes no further
            }
        } else if (AEvent->type() == QEvent::FocusOut) {
            FontSizeExit();
        }
    } else if (FEditor != nullptr && AWatched == FEditor->viewport()) {
        // Paint and resize are only logged; the events go on to the base class.
        if (AEvent->type() == QEvent::Paint) {
            LogPageCount("OnPaint");
        } else if (AEvent->type() == QEvent::Resize) {
            LogPageCount("OnResize");
        }
    }
    return TSkinForm::eventFilter(AWatched, AEvent);
}

void TEditTextBoxDlg::showEvent(QShowEvent* AEvent) {
    TSkinForm::showEvent(AEvent);
    // The user can type at once, without a click into the text.
    FEditor->setFocus();
}

void TEditTextBoxDlg::LogPageCount(const char* AEvent) {
    // Laying the text out costs: only when the log keeps the line.
    if (DebugLevel != 0) {
        return;
    }
    WriteLog(QStringLiteral("%1 : %2() PageCount=%3")
                 .arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")), QLatin1String(AEvent))
                 .arg(FModel.PageCount()),
             0);
}

// Runs the editor for one box. mrCancel comes back with a message when the box has no room for
// text, before any window is shown. mrOk means that Store succeeded; without ACommit the box is
// written directly.
int TEditTextBoxDlg::Execute(TRTFBox& ABox, QWidget* AParent,
                             const std::function<void(const std::function<void()>&)>& ACommit) {
    TEditTextBoxDlg dialog(AParent);
    dialog.CommitStore = ACommit;
    if (!dialog.SetLayer(&ABox)) {
        TYesMessageDlg::Execute(QStringLiteral("Error Layer to small"));
        return mrCancel;
    }
    return Dialogs().Execute(dialog);
}

}  // namespace brv
