#pragma once

#include <QString>

#include <cstdint>

// Unicode properties and user-perceived characters (extended grapheme clusters, Unicode
// Standard Annex 29) of UTF-16 text, as the writing statistics count them. Properties come
// from ICU; the Basic Multilingual Plane is looked up in a table built once.
namespace TextScanner {
// The code point at a UTF-16 index (a lone surrogate stands for itself) and its length in units.
inline char32_t codePointAt(const QChar *text, qsizetype length, qsizetype index, int *units)
{
    const char16_t unit = text[index].unicode();
    if (QChar::isHighSurrogate(unit) && index + 1 < length && QChar::isLowSurrogate(text[index + 1].unicode())) {
        *units = 2;
        return QChar::surrogateToUcs4(unit, text[index + 1].unicode());
    }
    *units = 1;
    return unit;
}

bool isWhiteSpace(char32_t c);      // the Unicode property White_Space
bool isAlphanumeric(char32_t c);    // Alphabetic, or a Numeric_Type other than None
bool isSpaceOrTab(char32_t c);      // general category Zs, or the tab
bool isPrepend(char32_t c);         // joins the character after it into one cluster

// The properties above and the grapheme cluster break class of a code point, in one word.
namespace Flags {
enum Class : std::uint16_t {
    Other, CR, LF, Control, Extend, ZWJ, RegionalIndicator, Prepend, SpacingMark, L, V, T, LV, LVT
};
inline constexpr std::uint16_t classMask = 0x0f;
inline constexpr std::uint16_t pictographic = 0x10;
inline constexpr std::uint16_t whiteSpace = 0x20;
inline constexpr std::uint16_t alphanumeric = 0x40;
inline constexpr std::uint16_t spaceOrTab = 0x80;
// The Indic aksara rule: a consonant, a virama (each maybe followed by combining marks or
// joiners) and a consonant stay one character (Devanagari, Bengali, Gujarati, Oriya, Telugu,
// Malayalam).
inline constexpr std::uint16_t virama = 0x100;
inline constexpr std::uint16_t linkingConsonant = 0x200;
inline constexpr std::uint16_t combiningMark = 0x400;  // Extend with a combining class above 0
}
// The flags of every unit of the Basic Multilingual Plane, built once; other planes are
// looked up each time.
const std::uint16_t *basicPlane();
std::uint16_t supplementaryFlags(char32_t c);
inline std::uint16_t flagsOf(char32_t c, const std::uint16_t *plane)
{
    return c < 0x10000 ? plane[c] : supplementaryFlags(c);
}

// Streams code points and tells where a new user-perceived character begins (UAX 29).
class GraphemeBreaker {
public:
    // True when a user-perceived character starts at the code point with these flags.
    bool startsCluster(std::uint16_t flags)
    {
        // Most text: a letter, digit, space or punctuation mark, which starts a character
        // unless a prepended mark comes before it.
        if ((flags & (Flags::classMask | Flags::pictographic | Flags::linkingConsonant)) == Flags::Other
            && !pictographZwj) {
            const bool starts = previous != Flags::Prepend;
            regionalRun = 0;
            pictographRun = false;
            aksara = NoAksara;
            previous = Flags::Other;
            return starts;
        }
        return startsClusterSlowly(flags);
    }
    bool startsCluster(char32_t c) { return startsCluster(flagsOf(c, basicPlane())); }

private:
    bool startsClusterSlowly(std::uint16_t flags);

    int previous = -1;           // class of the previous code point; -1 at the start
    bool pictographRun = false;  // Extended_Pictographic Extend* seen so far
    bool pictographZwj = false;  // ... followed by a zero-width joiner
    int regionalRun = 0;         // regional indicators in a row up to the previous code point
    enum Aksara : std::uint8_t { NoAksara, AfterConsonant, AfterVirama };
    Aksara aksara = NoAksara;    // how far an aksara has come
};

// Calls visit(start, end, firstCodePoint) for every user-perceived character of the text.
template<typename Visit>
void forEachCluster(const QString &text, Visit &&visit)
{
    const QChar *data = text.constData();
    const qsizetype length = text.size();
    const std::uint16_t *plane = basicPlane();
    GraphemeBreaker breaker;
    qsizetype start = 0;
    char32_t first = 0;
    for (qsizetype i = 0; i < length;) {
        int units = 1;
        const char32_t c = codePointAt(data, length, i, &units);
        if (breaker.startsCluster(flagsOf(c, plane))) {
            if (i > 0)
                visit(start, i, first);
            start = i;
            first = c;
        }
        i += units;
    }
    if (length > 0)
        visit(start, length, first);
}

// The number of user-perceived characters.
qsizetype clusterCount(const QString &text);
// The first `count` user-perceived characters.
QString leftClusters(const QString &text, qsizetype count);

// Paragraphs run up to and including their terminator: "\n", "\r", "\r\n" or U+2029.
// The end of the paragraph that starts at `start`.
qsizetype paragraphEnd(const QString &text, qsizetype start);
// The start of the paragraph that holds the unit at `location`.
qsizetype paragraphStart(const QString &text, qsizetype location);

// The text without white space at either end; `spacesAndTabsOnly` trims only spaces and tabs.
QString trimmed(const QString &text, bool spacesAndTabsOnly = false);
}
