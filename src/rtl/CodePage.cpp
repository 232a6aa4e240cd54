#include "rtl/CodePage.h"

#include <algorithm>
#include <array>
#include <utility>

namespace brv {

namespace {

// Code points of bytes 0x80 to 0x9F.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t ToUnicode(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : char16_t(byte);
}

bool Encodable(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return Win1252Byte(c.unicode()) >= 0; });
}

// Letters whose stroke or missing dot no decomposition takes away.
constexpr std::pair<char16_t, char16_t> kStrokeLetters[] = {
    {0x0110, u'D'}, {0x0111, u'd'}, {0x0126, u'H'}, {0x0127, u'h'}, {0x0131, u'i'},
    {0x0141, u'L'}, {0x0142, u'l'}, {0x0166, u'T'}, {0x0167, u't'}, {0x0180, u'b'},
};

// The base letter of each cluster of a decomposed text (a character and the combining marks after it),
// composed again with as many of its marks as one character of the code page holds. Empty when a
// cluster's base has no byte.
QString ComposeClusters(const QString& decomposed) {
    QString out;
    qsizetype start = 0;
    while (start < decomposed.size()) {
        qsizetype end = start + (decomposed[start].isHighSurrogate() ? 2 : 1);
        while (end < decomposed.size() && decomposed[end].isMark()) {
            ++end;
        }
        QString base = decomposed.mid(start, end - start);
        for (const auto& [letter, plain] : kStrokeLetters) {
            if (base[0] == QChar(letter)) {
                base[0] = QChar(plain);
            }
        }
        QString kept;
        for (qsizetype n = base.size(); n >= 1 && kept.isEmpty(); --n) {
            const QString composed = base.left(n).normalized(QString::NormalizationForm_C);
            if (Encodable(composed)) {
                kept = composed;
            }
        }
        if (kept.isEmpty()) {
            return {};
        }
        out += kept;
        start = end;
    }
    return out;
}

// The stand-in of one character that has no byte; empty when there is none.
QString Substitute(const QString& character) {
    QString text = ComposeClusters(character.normalized(QString::NormalizationForm_D));
    if (text.isEmpty()) {
        text = ComposeClusters(character.normalized(QString::NormalizationForm_KD));
    }
    return text;
}

// Calls AVisit with each code point of the text as a string.
template <class F>
void ForEachCharacter(QStringView text, F AVisit) {
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        if (!AVisit(text.mid(i, n).toString())) {
            return;
        }
        i += n;
    }
}

}  // namespace

int Win1252Byte(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
        return unit;
    }
    for (size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == unit) {
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

QByteArray Win1252Encode(QStringView text) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int byte = Win1252Byte(text[i].unicode());
        bytes[i] = byte < 0 ? '?' : static_cast<char>(byte);
    }
    return bytes;
}

QString Win1252Decode(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        text[i] = QChar(ToUnicode(static_cast<unsigned char>(bytes[i])));
    }
    return text;
}

QString Win1252Fallback(QStringView text) {
    if (Encodable(text)) {
        return text.toString();
    }
    QString out;
    ForEachCharacter(text, [&out](const QString& character) {
        const QString substitute = Encodable(character) ? QString() : Substitute(character);
        out += substitute.isEmpty() ? character : substitute;
        return true;
    });
    return out;
}

QString Win1252Unmappable(QStringView text) {
    QString found;
    ForEachCharacter(text, [&found](const QString& character) {
        if (!Encodable(character) && Substitute(character).isEmpty()) {
            found = character;
        }
        return found.isEmpty();
    });
    return found;
}

}  // namespace brv
