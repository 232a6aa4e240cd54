/*
 * Reads RTF or plain text into a QTextDocument. LoadRichText picks the way: text starting with the
 * RTF signature goes through ReadRtf to TRtfParser, other text is decoded, cleaned and inserted.
 * The parser goes through the bytes once; groups save and restore its state, control words change
 * it, and characters gather in buffers that are written to the document with the format of that
 * state. The buffers must therefore be flushed before a format changes. Text that is neither kind,
 * or is nested too deeply, throws ERichTextError.
 */
#include "platform/richtext/RtfReader.h"

#include "platform/richtext/RichTextUnits.h"
#include "platform/richtext/RtfCodePage.h"

#include <QColor>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace brv {

namespace {

// Real texts nest a handful of groups; the cap bounds the group stack for hostile input.
constexpr std::size_t MaxGroupDepth = 256;
constexpr int DefaultCodePage = 1252;
constexpr int DefaultTabTwips = 720;
// Lengths beyond 22 inches and sizes beyond 1638 points are held there: no text needs more, and the
// layout would otherwise be asked for glyphs and pages of any size.
constexpr int MaxTwips = 31680;
constexpr int MaxHalfPoints = 3276;

// Where the characters of the current group go: into the document, into the table entry being
// read, or nowhere.
enum class TDestination { Text, FontTable, ColorTable, Skip };

// An unset member means the text states nothing: CharFormat then leaves the property out and the
// default font of the document's user applies. \b0 is different, as it sets Bold to false.
struct TCharState {
    std::optional<int> Font;
    std::optional<double> PointSize;
    std::optional<bool> Bold, Italic, Underline, StrikeOut;
    std::optional<int> Foreground, Background;  // colour table indexes
};

// Zero and left stand for unstated; BlockFormat writes just what differs from them.
struct TParagraphState {
    Qt::Alignment Alignment = Qt::AlignLeft;
    int LeftIndent = 0, RightIndent = 0, FirstIndent = 0;  // twips
    int SpaceBefore = 0, SpaceAfter = 0;                   // twips
    int LineSpacing = 0;                                   // \sl: twips, or 240ths of a line
    bool LineMultiple = false;                             // \slmult1
};

struct TState {
    TDestination Destination = TDestination::Text;
    TCharState Char;
    TParagraphState Paragraph;
    int UnicodeSkip = 1;  // \ucN: fallback characters that follow each \uN
};

struct TFont {
    QString Name;
    int CodePage = 0;  // 0: the document's
};

// Control characters and the stand-in of embedded objects have no place in the text: the writer could not
// keep them.
bool IsTextCharacter(QChar c) {
    return (c.unicode() >= 0x20 || c == u'\t') && c != QChar::ObjectReplacementCharacter;
}

// Empties the document; tab stops are every half inch unless the text sets them.
void ClearDocument(QTextDocument& document) {
    document.clear();
    QTextOption option = document.defaultTextOption();
    option.setTabStopDistance(TwipsToLayoutUnits(DefaultTabTwips));
    document.setDefaultTextOption(option);
}

// The Windows code page of a font's \fcharsetN.
int CodePageOfCharset(int charset) {
    // Charsets not listed, 0 and 1 among them, give 0, and the text is then decoded in the
    // document's code page.
    switch (charset) {
        case 77:
            return 10000;
        case 128:
            return 932;
        case 129:
            return 949;
        case 134:
            return 936;
        case 136:
            return 950;
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 163:
            return 1258;
        case 177:
            return 1255;
        case 178:
            return 1256;
        case 186:
            return 1257;
        case 204:
            return 1251;
        case 222:
            return 874;
        case 238:
            return 1250;
        case 255:
            return 437;
        default:
            return 0;
    }
}

// Destinations whose content is not part of the visible text.
bool IsSkippedDestination(std::string_view word) {
    // Each of these must be named whole, as the search compares entire words. A destination
    // missing here and not marked by \* would have its content read as text of the document.
    static constexpr std::string_view Skipped[] = {"annotation",
                                                   "atnauthor",
                                                   "atnid",
                                                   "background",
                                                   "bkmkend",
                                                   "bkmkstart",
                                                   "colorschememapping",
                                                   "comment",
                                                   "datastore",
                                                   "docvar",
                                                   "fldinst",
                                                   "footer",
                                                   "footerf",
                                                   "footerl",
                                                   "footerr",
                                                   "footnote",
                                                   "generator",
                                                   "header",
                                                   "headerf",
                                                   "headerl",
                                                   "headerr",
                                                   "info",
                                                   "latentstyles",
                                                   "listoverridetable",
                                                   "listtable",
                                                   "nonshppict",
                                                   "object",
                                                   "pgdsctbl",
                                                   "pict",
                                                   "private",
                                                   "revtbl",
                                                   "rsidtbl",
                                                   "shp",
                                                   "stylesheet",
                                                   "template",
                                                   "themedata",
                                                   "userprops",
                                                   "xmlnstbl"};
    return std::find(std::begin(Skipped), std::end(Skipped), word) != std::end(Skipped);
}

// Characters that control words stand for.
std::optional<char16_t> SpecialCharacter(std::string_view word) {
    // \line becomes a line separator, which stays within the paragraph; Qt starts a new block at a
    // paragraph separator or line feed instead.
    static const std::map<std::string_view, char16_t> Specials = {
        {"tab", u'\t'},        {"line", 0x2028},    {"emdash", 0x2014},  {"endash", 0x2013},
        {"bullet", 0x2022},    {"lquote", 0x2018},  {"rquote", 0x2019},  {"ldblquote", 0x201C},
        {"rdblquote", 0x201D}, {"emspace", 0x2003}, {"enspace", 0x2002}, {"qmspace", 0x2005}};
    const auto it = Specials.find(word);
    return it == Specials.end() ? std::nullopt : std::optional<char16_t>(it->second);
}

// Holds references to the bytes and the document, so both must outlive it, and serves for one Run.
// Body text passes through two buffers: FBytes collects bytes until their code page is applied,
// FText collects characters until they are inserted in one format.
class TRtfParser {
public:
    TRtfParser(const QByteArray& data, QTextDocument& document)
        : FData(data), FDocument(document), FCursor(&document) {}

    void Run();

private:
    void OpenGroup();
    bool CloseGroup();  // false once the outermost group has closed
    void ControlWord();
    void ControlSymbol(char symbol);
    void HexByte();
    void Character(char c);
    void HandleWord(std::string_view word, bool hasParameter, int parameter);
    void HandleTextWord(std::string_view word, bool hasParameter, int parameter);
    bool ConsumeFallback();

    void FlushBytes();
    void FlushText();
    void AppendUnit(char16_t unit);
    void ParagraphBreak();
    void FinishBlock();
    void FlushFontName();
    void EndFontEntry();
    void EndColorEntry();

    int CodePage() const;
    QTextCharFormat CharFormat() const;
    QTextBlockFormat BlockFormat() const;
    QColor TableColor(const std::optional<int>& index) const;

    const QByteArray& FData;
    qsizetype FPos = 0;
    QTextDocument& FDocument;
    QTextCursor FCursor;

    TState FState;
    std::vector<TState> FStack;
    bool FIgnorable = false;  // "\*" opened the current group: an unknown destination is skipped
    int FFallbackLeft = 0;    // fallback characters of the last \uN still to skip

    int FDocumentCodePage = DefaultCodePage;
    // \deff: gives CodePage a font for text that names none.
    std::optional<int> FDefaultFont;
    std::map<int, TFont> FFonts;
    std::vector<QColor> FColors;  // invalid: automatic colour

    // The font table entry being read.
    int FFontIndex = 0;
    TFont FFontEntry;
    QByteArray FFontName;  // bytes of the name not yet decoded
    QString FFontNameText;
    // The colour table entry being read.
    int FRed = 0, FGreen = 0, FBlue = 0;
    bool FColorGiven = false;

    QByteArray FBytes;               // 8-bit text not yet decoded, in the current font's code page
    QString FText;                   // text not yet inserted, in the current character format
    bool FParagraphPending = false;  // a \par ended the current block; the next text starts a new one
};

void TRtfParser::Run() {
    ClearDocument(FDocument);
    FCursor = QTextCursor(&FDocument);

    const qsizetype size = FData.size();
    bool open = true;
    // What follows the outermost closing brace is not read.
    while (open && FPos < size) {
        const char c = FData[FPos++];
        switch (c) {
            case '{':
                OpenGroup();
                break;
            case '}':
                open = CloseGroup();
                break;
            case '\\':
                ControlWord();
                break;
            default:
                Character(c);
                break;
        }
    }
    // Input may end with groups still open; the text gathered so far is kept.
    FlushText();
    // With a \par pending the current block has its formats already, and those of the state after
    // it must not replace them.
    if (!FParagraphPending) {
        FinishBlock();
    }
}

void TRtfParser::OpenGroup() {
    FlushText();
    // The 257th nested group throws; the document then holds the text inserted so far.
    if (FStack.size() >= MaxGroupDepth) {
        throw ERichTextError(
            QStringLiteral("El texto RTF anida demasiados grupos (más de %1).").arg(MaxGroupDepth));
    }
    FStack.push_back(FState);
    FIgnorable = false;
    FFallbackLeft = 0;
}

bool TRtfParser::CloseGroup() {
    // Must come before the state is taken back, since CharFormat reads FState.
    FlushText();
    if (FState.Destination == TDestination::FontTable) {
        // Stores an entry that lacks its closing semicolon; after a semicolon the name is empty
        // and nothing is stored.
        EndFontEntry();
    }
    FIgnorable = false;
    FFallbackLeft = 0;
    if (FStack.size() <= 1) {
        return false;  // the outermost group ends the text; its last paragraph keeps the state inside it
    }
    FState = FStack.back();
    FStack.pop_back();
    return true;
}

// Reads letters, an optional minus sign, digits and one space. In \fs24 Hi the word is fs, the
// parameter 24, and the text goes on at H; a second space would be text.
void TRtfParser::ControlWord() {
    const qsizetype size = FData.size();
    if (FPos >= size) {
        return;
    }
    const char first = FData[FPos];
    if (!std::isalpha(static_cast<unsigned char>(first))) {
        ++FPos;
        ControlSymbol(first);
        return;
    }
    const qsizetype start = FPos;
    while (FPos < size && std::isalpha(static_cast<unsigned char>(FData[FPos]))) {
        ++FPos;
    }
    const std::string_view word(FData.constData() + start, static_cast<std::size_t>(FPos - start));
    bool hasParameter = false;
    bool negative = false;
    int64_t value = 0;
    if (FPos < size && FData[FPos] == '-') {
        negative = true;
        ++FPos;
    }
    while (FPos < size && std::isdigit(static_cast<unsigned char>(FData[FPos]))) {
        hasParameter = true;
        // The cap at 2^31 keeps the product within 64 bits however many digits follow. 99999999999
        // ends as 2147483647 and its negative as -2147483648 after the clamp below.
        value = std::min<int64_t>(value * 10 + (FData[FPos] - '0'), int64_t(1) << 31);  // saturates
        ++FPos;
    }
    if (FPos < size && FData[FPos] == ' ') {
        ++FPos;  // the delimiter belongs to the control word
    }
    if (negative) {
        value = -value;
    }
    const int parameter = static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    HandleWord(word, hasParameter, parameter);
}

void TRtfParser::ControlSymbol(char symbol) {
    // These two come before the fallback test: HexByte counts itself there after reading its
    // digits, and \* is not counted.
    if (symbol == '\'') {
        HexByte();
        return;
    }
    if (symbol == '*') {
        FIgnorable = true;
        return;
    }
    if (FState.Destination == TDestination::Skip || ConsumeFallback()) {
        return;
    }
    switch (symbol) {
        case '\\':
        case '{':
        case '}':
            Character(symbol);
            break;
        case '~':
            AppendUnit(0x00A0);
            break;
        case '-':
            AppendUnit(0x00AD);
            break;
        case '_':
            AppendUnit(0x2011);
            break;
        // A backslash before a line end acts as \par. In a CR LF pair the CR does it, and
        // Character drops the LF.
        case '\r':
        case '\n':
            if (FState.Destination == TDestination::Text) {
                ParagraphBreak();
            }
            break;
        default:
            break;
    }
}

void TRtfParser::HexByte() {
    int value = 0;
    int digits = 0;
    // The digits are read even in skipped groups, so they cannot be mistaken for text. \'e9 gives
    // 14 * 16 + 9 = 233; with no digit nothing is added.
    while (digits < 2 && FPos < FData.size() && std::isxdigit(static_cast<unsigned char>(FData[FPos]))) {
        const char h = static_cast<char>(std::tolower(static_cast<unsigned char>(FData[FPos++])));
        value = value * 16 + (h <= '9' ? h - '0' : h - 'a' + 10);
        ++digits;
    }
    if (digits == 0 || FState.Destination == TDestination::Skip || ConsumeFallback()) {
        return;
    }
    if (FState.Destination == TDestination::FontTable) {
        FFontName.append(static_cast<char>(value));
    } else if (FState.Destination == TDestination::Text) {
        // Kept as a byte, as a character can take two: \'82\'a0 is one character in code page 932.
        FBytes.append(static_cast<char>(value));
    }
}

void TRtfParser::Character(char c) {
    // Line ends in the file merely lay out the RTF source and do not use up a fallback character.
    if (c == '\r' || c == '\n' || FState.Destination == TDestination::Skip) {
        return;
    }
    if (ConsumeFallback()) {
        return;
    }
    switch (FState.Destination) {
        case TDestination::Text:
            if (c == '\t') {
                AppendUnit(u'\t');
            } else if (static_cast<unsigned char>(c) >= 0x20) {
                FBytes.append(c);
            }
            break;
        case TDestination::FontTable:
            if (c == ';') {
                EndFontEntry();
            } else {
                FFontName.append(c);
            }
            break;
        case TDestination::ColorTable:
            // Each semicolon ends one colour, so a table starting with a semicolon gets an unset
            // colour at index 0.
            if (c == ';') {
                EndColorEntry();
            }
            break;
        case TDestination::Skip:
            break;
    }
}

bool TRtfParser::ConsumeFallback() {
    if (FFallbackLeft > 0) {
        --FFallbackLeft;
        return true;
    }
    return false;
}

void TRtfParser::HandleWord(std::string_view word, bool hasParameter, int parameter) {
    // Must come first, in skipped groups too: the data can hold braces and backslashes that the
    // main loop would take for groups and words. A length beyond the end stops at the end.
    if (word == "bin") {
        // Binary data of the given length; it is never text.
        FPos += std::clamp<qsizetype>(parameter, 0, FData.size() - FPos);
        ConsumeFallback();
        return;
    }
    // The first word after \* other than \bin sends the group to Skip, whichever word it is.
    // Nested groups copy that destination, and the closing brace brings the former one back.
    if (FIgnorable) {
        FIgnorable = false;
        FState.Destination = TDestination::Skip;
    }
    if (FState.Destination == TDestination::Skip || ConsumeFallback()) {
        return;
    }
    if (word == "fonttbl" || word == "colortbl" || IsSkippedDestination(word)) {
        // Text in front belongs to the old destination and is inserted first; the new one holds
        // until the group closes.
        FlushText();
        FState.Destination = word == "fonttbl"    ? TDestination::FontTable
                             : word == "colortbl" ? TDestination::ColorTable
                                                  : TDestination::Skip;
        return;
    }
    switch (FState.Destination) {
        case TDestination::FontTable:
            if (word == "f") {
                // Stores an entry still open under its own number before the number changes.
                EndFontEntry();
                FFontIndex = parameter;
            } else if (word == "fcharset") {
                FFontEntry.CodePage = CodePageOfCharset(parameter);
            } else if (word == "cpg") {
                FFontEntry.CodePage = parameter;
            } else if (word == "u") {
                FlushFontName();
                FFontNameText += QChar(static_cast<char16_t>(static_cast<uint32_t>(parameter) & 0xFFFF));
                FFallbackLeft = FState.UnicodeSkip;
            }
            break;
        case TDestination::ColorTable:
            if (word == "red" || word == "green" || word == "blue") {
                const int value = std::clamp(parameter, 0, 255);
                (word == "red" ? FRed : word == "green" ? FGreen : FBlue) = value;
                // Tells black, given as 0, 0, 0, from an entry without values.
                FColorGiven = true;
            }
            break;
        case TDestination::Text:
            if (const auto special = SpecialCharacter(word)) {
                AppendUnit(*special);
            } else if (word == "u") {
                // \uN is a signed 16-bit UTF-16 unit; the fallback characters after it are skipped.
                AppendUnit(static_cast<char16_t>(static_cast<uint32_t>(parameter) & 0xFFFF));
                FFallbackLeft = FState.UnicodeSkip;
            } else {
                // Inserts the text gathered so far while its format is still in FState; after the
                // call below it would take the new one.
                FlushText();
                HandleTextWord(word, hasParameter, parameter);
            }
            break;
        case TDestination::Skip:
            break;
    }
}

void TRtfParser::HandleTextWord(std::string_view word, bool hasParameter, int parameter) {
    TCharState& ch = FState.Char;
    TParagraphState& para = FState.Paragraph;
    // \b and \b1 switch on, \b0 switches off.
    const bool on = !hasParameter || parameter != 0;
    // A word without a number arrives with 0, so \li alone clears the indent.
    const int twips = std::clamp(parameter, -MaxTwips, MaxTwips);
    if (word == "par" || word == "page" || word == "sect") {
        ParagraphBreak();
    } else if (word == "plain") {
        // Also drops the font, so the code page goes back to that of \deff or the document.
        ch = TCharState();
    } else if (word == "pard") {
        para = TParagraphState();
    } else if (word == "f") {
        ch.Font = parameter;
    } else if (word == "fs") {
        // The parameter counts half points: \fs25 is 12.5 points. 0 or less unsets the size.
        ch.PointSize =
            parameter > 0 ? std::optional<double>(std::min(parameter, MaxHalfPoints) / 2.0) : std::nullopt;
    } else if (word == "b") {
        ch.Bold = on;
    } else if (word == "i") {
        ch.Italic = on;
    } else if (word == "ul" || word == "uld" || word == "uldb" || word == "ulw" || word == "ulth" ||
               word == "uldash" || word == "ulwave") {
        ch.Underline = on;
    } else if (word == "ulnone") {
        ch.Underline = false;
    } else if (word == "strike") {
        ch.StrikeOut = on;
    } else if (word == "cf") {
        ch.Foreground = parameter;
    } else if (word == "cb" || word == "highlight" || word == "chcbpat") {
        ch.Background = parameter;
    } else if (word == "ql") {
        para.Alignment = Qt::AlignLeft;
    } else if (word == "qc") {
        para.Alignment = Qt::AlignHCenter;
    } else if (word == "qr") {
        para.Alignment = Qt::AlignRight;
    } else if (word == "qj") {
        para.Alignment = Qt::AlignJustify;
    } else if (word == "li") {
        para.LeftIndent = twips;
    } else if (word == "ri") {
        para.RightIndent = twips;
    } else if (word == "fi") {
        para.FirstIndent = twips;
    } else if (word == "sb") {
        para.SpaceBefore = twips;
    } else if (word == "sa") {
        para.SpaceAfter = twips;
    } else if (word == "sl") {
        para.LineSpacing = twips;
    } else if (word == "slmult") {
        para.LineMultiple = on;
    } else if (word == "uc") {
        FState.UnicodeSkip = std::clamp(parameter, 0, 16);
    } else if (word == "ansicpg") {
        FDocumentCodePage = parameter;
    } else if (word == "ansi") {
        // \ansi comes back to 1252, so a following \ansicpg1250 counts; the code page is not part
        // of the group state and outlasts the group.
        FDocumentCodePage = DefaultCodePage;
    } else if (word == "mac") {
        FDocumentCodePage = 10000;
    } else if (word == "pc") {
        FDocumentCodePage = 437;
    } else if (word == "pca") {
        FDocumentCodePage = 850;
    } else if (word == "deff") {
        FDefaultFont = parameter;
    } else if (word == "deftab") {
        if (parameter > 0) {
            QTextOption option = FDocument.defaultTextOption();
            option.setTabStopDistance(TwipsToLayoutUnits(std::min(parameter, MaxTwips)));
            FDocument.setDefaultTextOption(option);
        }
    }
}

int TRtfParser::CodePage() const {
    // The text's own font comes first, then that of \deff; one that is not in the table or has no
    // code page gives way to the document's.
    const std::optional<int>& font = FState.Char.Font ? FState.Char.Font : FDefaultFont;
    if (font) {
        const auto it = FFonts.find(*font);
        if (it != FFonts.end() && it->second.CodePage != 0) {
            return it->second.CodePage;
        }
    }
    return FDocumentCodePage;
}

// Decodes in the code page of the current font, so it must run before the font changes;
// HandleWord, OpenGroup and CloseGroup see to that through FlushText.
void TRtfParser::FlushBytes() {
    if (!FBytes.isEmpty()) {
        for (const QChar c : DecodeCodePage(FBytes, CodePage())) {
            if (IsTextCharacter(c)) {
                FText += c;
            }
        }
        FBytes.clear();
    }
}

void TRtfParser::AppendUnit(char16_t unit) {
    if (FState.Destination != TDestination::Text || !IsTextCharacter(QChar(unit))) {
        return;
    }
    // Bytes read earlier must go into FText before the character, or the order would change.
    FlushBytes();
    FText += QChar(unit);
}

void TRtfParser::FlushText() {
    FlushBytes();
    if (FText.isEmpty()) {
        return;
    }
    // The paragraph after a \par is created here, with its first text.
    if (FParagraphPending) {
        FCursor.insertBlock();
        FParagraphPending = false;
    }
    FCursor.insertText(FText, CharFormat());
    FText.clear();
}

// A paragraph mark takes the paragraph and character formats in effect where it stands. The block after
// it is created only when something follows, so a closing \par adds no empty paragraph.
void TRtfParser::ParagraphBreak() {
    FlushText();
    // Still pending means nothing came since the last \par, so an empty paragraph is added:
    // A\par\par B gives A, an empty paragraph and B.
    if (FParagraphPending) {
        FCursor.insertBlock();
    }
    FinishBlock();
    FParagraphPending = true;
}

void TRtfParser::FinishBlock() {
    FCursor.setBlockFormat(BlockFormat());
    FCursor.setBlockCharFormat(CharFormat());
}

void TRtfParser::FlushFontName() {
    // Decodes with the entry's own code page, so \fcharset counts for the name when it comes
    // before it.
    if (!FFontName.isEmpty()) {
        FFontNameText +=
            DecodeCodePage(FFontName, FFontEntry.CodePage ? FFontEntry.CodePage : FDocumentCodePage);
        FFontName.clear();
    }
}

void TRtfParser::EndFontEntry() {
    FlushFontName();
    // An entry without a name leaves the table as it is; a number given twice keeps the last
    // entry.
    if (const QString name = FFontNameText.trimmed(); !name.isEmpty()) {
        FFontEntry.Name = name;
        FFonts[FFontIndex] = FFontEntry;
    }
    // Reset in any case, so that the code page does not pass to the next entry.
    FFontEntry = TFont();
    FFontNameText.clear();
}

void TRtfParser::EndColorEntry() {
    FColors.push_back(FColorGiven ? QColor(FRed, FGreen, FBlue) : QColor());
    FRed = FGreen = FBlue = 0;
    FColorGiven = false;
}

QColor TRtfParser::TableColor(const std::optional<int>& index) const {
    // Text may name a colour the table lacks; it then gets the same invalid colour as an automatic
    // entry, and CharFormat leaves the property out.
    if (!index || *index < 0 || static_cast<std::size_t>(*index) >= FColors.size()) {
        return QColor();
    }
    return FColors[static_cast<std::size_t>(*index)];
}

QTextCharFormat TRtfParser::CharFormat() const {
    const TCharState& ch = FState.Char;
    QTextCharFormat format;
    if (ch.Font) {
        const auto it = FFonts.find(*ch.Font);
        // A number missing from the table sets no family; text without \f gets none either, even
        // with \deff.
        if (it != FFonts.end()) {
            format.setFontFamilies(QStringList{it->second.Name});
        }
    }
    if (ch.PointSize) {
        format.setFontPointSize(*ch.PointSize);
    }
    if (ch.Bold) {
        format.setFontWeight(*ch.Bold ? QFont::Bold : QFont::Normal);
    }
    if (ch.Italic) {
        format.setFontItalic(*ch.Italic);
    }
    if (ch.Underline) {
        format.setFontUnderline(*ch.Underline);
    }
    if (ch.StrikeOut) {
        format.setFontStrikeOut(*ch.StrikeOut);
    }
    if (const QColor color = TableColor(ch.Foreground); color.isValid()) {
        format.setForeground(color);
    }
    if (const QColor color = TableColor(ch.Background); color.isValid()) {
        format.setBackground(color);
    }
    return format;
}

QTextBlockFormat TRtfParser::BlockFormat() const {
    const TParagraphState& para = FState.Paragraph;
    QTextBlockFormat format;
    if (para.Alignment != Qt::AlignLeft) {
        format.setAlignment(para.Alignment);
    }
    if (para.LeftIndent != 0) {
        format.setLeftMargin(TwipsToLayoutUnits(para.LeftIndent));
    }
    if (para.RightIndent != 0) {
        format.setRightMargin(TwipsToLayoutUnits(para.RightIndent));
    }
    if (para.FirstIndent != 0) {
        format.setTextIndent(TwipsToLayoutUnits(para.FirstIndent));
    }
    if (para.SpaceBefore != 0) {
        format.setTopMargin(TwipsToLayoutUnits(para.SpaceBefore));
    }
    if (para.SpaceAfter != 0) {
        format.setBottomMargin(TwipsToLayoutUnits(para.SpaceAfter));
    }
    if (para.LineMultiple) {
        // 240ths of a single line; Qt counts percent of it.
        if (para.LineSpacing > 0) {
            // \sl360 with \slmult1 is 150 percent.
            format.setLineHeight(para.LineSpacing * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        }
    } else if (para.LineSpacing > 0) {
        // Positive is a least height: \sl288 gives 50.8 layout units, and taller text makes the
        // line higher.
        format.setLineHeight(TwipsToLayoutUnits(para.LineSpacing), QTextBlockFormat::MinimumHeight);
    } else if (para.LineSpacing < 0) {
        // Negative is an exact height, whose sign is dropped.
        format.setLineHeight(TwipsToLayoutUnits(-static_cast<double>(para.LineSpacing)),
                             QTextBlockFormat::FixedHeight);
    }
    return format;
}

// Skips an optional UTF-8 byte order mark and white space.
qsizetype ContentStart(const QByteArray& data) {
    qsizetype pos = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (pos < data.size() && std::isspace(static_cast<unsigned char>(data[pos]))) {
        ++pos;
    }
    return pos;
}

}  // namespace

bool IsRtf(const QByteArray& data) {
    return QByteArrayView(data).sliced(ContentStart(data)).startsWith("{\\rtf");
}

void ReadRtf(const QByteArray& data, QTextDocument& document) {
    if (!IsRtf(data)) {
        throw ERichTextError(QStringLiteral("El texto no está en formato RTF."));
    }
    // Needs a name of its own: the parser keeps a reference to it through Run.
    const QByteArray content = data.mid(ContentStart(data));
    TRtfParser(content, document).Run();
}

void LoadRichText(const QByteArray& data, QTextDocument& document) {
    if (IsRtf(data)) {
        ReadRtf(data, document);
        return;
    }
    // Comes before the document is cleared, so refused data leaves it as it was. Bytes from 0x80
    // up pass, since UTF-8 and Windows-1252 both use them.
    for (const char c : data) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f') {
            throw ERichTextError(QStringLiteral("El texto no es RTF ni texto sin formato."));
        }
    }
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for
    // more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    if (utf8.hasError()) {
        // A lone byte E9 is not valid UTF-8, so such text is read as Windows-1252, where it is é.
        text = DecodeCodePage(data, DefaultCodePage);
    }
    if (text.startsWith(QChar::ByteOrderMark)) {
        text.remove(0, 1);
    }
    // Line ends of any system, and page breaks, end paragraphs.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n').replace(u'\f', u'\n');
    // IsTextCharacter refuses line feeds too, so they are excepted; the insertion below starts a
    // new paragraph at each.
    text.removeIf([](QChar c) { return c != u'\n' && !IsTextCharacter(c); });
    ClearDocument(document);
    QTextCursor(&document).insertText(text);
}

}  // namespace brv
