/*
 * Sorts code points by their Unicode properties and uses the result to find user-perceived
 * characters, paragraphs and the ends of trimmed text. ICU's answers are packed into one 16-bit
 * value per code point: a cluster class plus independent property bits. Values for the Basic
 * Multilingual Plane come from a table built once, the others are computed on each request. The
 * cluster functions walk a text from its start and feed these values to a GraphemeBreaker, which
 * carries the context from one code point to the next.
 */
#include "writing/TextScanner.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <array>
#include <cstdint>

namespace {
using namespace TextScanner::Flags;

// A break class not listed here becomes Other, which joins its neighbours only through the rules
// for the characters around it.
std::uint16_t classFromIcu(UChar32 c)
{
    switch (u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK)) {
    case U_GCB_CR: return CR;
    case U_GCB_LF: return LF;
    case U_GCB_CONTROL: return Control;
    case U_GCB_EXTEND: return Extend;
    case U_GCB_ZWJ: return ZWJ;
    case U_GCB_REGIONAL_INDICATOR: return RegionalIndicator;
    case U_GCB_PREPEND: return Prepend;
    case U_GCB_SPACING_MARK: return SpacingMark;
    case U_GCB_L: return L;
    case U_GCB_V: return V;
    case U_GCB_T: return T;
    case U_GCB_LV: return LV;
    case U_GCB_LVT: return LVT;
    default: return Other;
    }
}

std::uint16_t computeFlags(UChar32 c)
{
    std::uint16_t flags = classFromIcu(c);
    if (u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC))
        flags |= pictographic;
    if (u_hasBinaryProperty(c, UCHAR_WHITE_SPACE))
        flags |= whiteSpace;
    // The numeric type brings in characters that are not alphabetic, such as digits and ½.
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE)
        flags |= alphanumeric;
    // The tab is a control character to Unicode and has to be named. The no-break space is a space
    // separator and counts; line breaks don't.
    if (c == '\t' || u_charType(c) == U_SPACE_SEPARATOR)
        flags |= spaceOrTab;
    // Only marks with a combining class count, since the breaker lets them stand between a virama
    // and the next consonant. Other Extend characters end that link.
    if ((flags & classMask) == Extend && u_getCombiningClass(c) != 0)
        flags |= combiningMark;
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(c, &status);
    if (U_SUCCESS(status)
        && (script == USCRIPT_DEVANAGARI || script == USCRIPT_BENGALI || script == USCRIPT_GUJARATI
            || script == USCRIPT_ORIYA || script == USCRIPT_TELUGU || script == USCRIPT_MALAYALAM)) {
        const int32_t category = u_getIntPropertyValue(c, UCHAR_INDIC_SYLLABIC_CATEGORY);
        if (category == U_INSC_VIRAMA)
            flags |= virama;
        else if (category == U_INSC_CONSONANT)
            flags |= linkingConsonant;
    }
    return flags;
}

// Every statistic walks the whole text, so the plane almost all text lives in is a table.
std::array<std::uint16_t, 0x10000> buildBasicPlane()
{
    std::array<std::uint16_t, 0x10000> flags {};
    for (UChar32 c = 0; c < 0x10000; ++c)
        flags[size_t(c)] = computeFlags(c);
    return flags;
}
}

namespace TextScanner {
const std::uint16_t *basicPlane()
{
    // Built on the first call, which is thread-safe for a local static, and kept until the process
    // ends, so the pointer stays valid. It takes 128 KiB.
    static const std::array<std::uint16_t, 0x10000> table = buildBasicPlane();
    return table.data();
}

std::uint16_t supplementaryFlags(char32_t c)
{
    return computeFlags(UChar32(c));
}

bool isWhiteSpace(char32_t c)
{
    return flagsOf(c, basicPlane()) & whiteSpace;
}

bool isAlphanumeric(char32_t c)
{
    return flagsOf(c, basicPlane()) & alphanumeric;
}

bool isSpaceOrTab(char32_t c)
{
    return flagsOf(c, basicPlane()) & spaceOrTab;
}

bool isPrepend(char32_t c)
{
    // The class is a number within the mask and not a bit of its own, so it must be compared as a
    // whole.
    return (flagsOf(c, basicPlane()) & classMask) == Prepend;
}

// Tells whether a cluster starts at this code point, then takes it into the state. The first
// matching case wins, so the breaks around controls must stand before the joins: a combining mark
// after a line feed starts a cluster. A negative previous means the start of the text.
bool GraphemeBreaker::startsClusterSlowly(std::uint16_t flags)
{
    const int current = flags & classMask;
    const bool isPictographic = flags & pictographic;
    const int p = previous;
    bool starts = true;
    if (p < 0)
        starts = true;
    else if (p == CR && current == LF)
        starts = false;
    else if (p == CR || p == LF || p == Control || current == CR || current == LF || current == Control)
        starts = true;
    else if (p == L && (current == L || current == V || current == LV || current == LVT))
        starts = false;
    else if ((p == LV || p == V) && (current == V || current == T))
        starts = false;
    else if ((p == LVT || p == T) && current == T)
        starts = false;
    else if (current == Extend || current == ZWJ || current == SpacingMark || p == Prepend)
        starts = false;
    else if (aksara == AfterVirama && (flags & linkingConsonant))
        starts = false;
    else if (pictographZwj && isPictographic)
        starts = false;
    else if (p == RegionalIndicator && current == RegionalIndicator && regionalRun % 2 == 1)
        starts = false;

    // Updated only after the decision, which needs the run before this character. For four
    // regional indicators the runs are 0, 1, 2 and 3, and the odd ones join, which gives two
    // pairs.
    regionalRun = current == RegionalIndicator ? regionalRun + 1 : 0;
    // A consonant, a virama and a consonant make one cluster, and the last consonant can link on
    // to another. A virama with no consonant before it links nothing.
    if (flags & linkingConsonant)
        aksara = AfterConsonant;
    else if (flags & virama)
        aksara = aksara == NoAksara ? NoAksara : AfterVirama;
    else if (!(flags & combiningMark) && current != ZWJ)
        aksara = NoAksara;
    // Follows a pictograph, any extenders and one joiner. A heart, U+FE0F, a joiner and a flame
    // thus form one cluster; a second joiner in a row clears the state, and the flame would start
    // its own.
    if (isPictographic) {
        pictographRun = true;
        pictographZwj = false;
    } else if (current == Extend && pictographRun) {
        pictographZwj = false;
    } else if (current == ZWJ && pictographRun) {
        pictographRun = false;
        pictographZwj = true;
    } else {
        pictographRun = false;
        pictographZwj = false;
    }
    previous = current;
    return starts;
}

qsizetype clusterCount(const QString &text)
{
    const QChar *data = text.constData();
    const qsizetype length = text.size();
    const std::uint16_t *plane = basicPlane();
    GraphemeBreaker breaker;
    qsizetype count = 0;
    for (qsizetype i = 0; i < length;) {
        int units = 1;
        if (breaker.startsCluster(flagsOf(codePointAt(data, length, i, &units), plane)))
            ++count;
        i += units;
    }
    return count;
}

// The walk can't be stopped from inside, so the calls after the cut return at once. For "abc" and
// 2, the third cluster starts at 2 and "ab" is returned. A count of 0 gives an empty text, one
// beyond the clusters the whole text.
QString leftClusters(const QString &text, qsizetype count)
{
    qsizetype end = text.size();
    qsizetype seen = 0;
    bool done = false;
    forEachCluster(text, [&](qsizetype start, qsizetype, char32_t) {
        if (done)
            return;
        if (seen == count) {
            end = start;
            done = true;
            return;
        }
        ++seen;
    });
    return text.left(end);
}

namespace {
bool isParagraphTerminator(char16_t unit)
{
    return unit == '\n' || unit == '\r' || unit == 0x2029;
}
}

// Returns the place after the terminator, or the length when there is none. In "ab\r\ncd" a start
// of 0 gives 4, since CR LF is taken as one. The start must not lie beyond the text.
qsizetype paragraphEnd(const QString &text, qsizetype start)
{
    const QChar *data = text.constData();
    const qsizetype length = text.size();
    qsizetype end = start;
    while (end < length) {
        const char16_t unit = data[end].unicode();
        // Must accept the same units as isParagraphTerminator(). Split this way, a unit above the
        // carriage return needs only one more comparison.
        if (unit <= u'\r' ? (unit == u'\n' || unit == u'\r') : unit == 0x2029)
            break;
        ++end;
    }
    if (end == length)
        return end;
    if (data[end] == u'\r' && end + 1 < length && data[end + 1] == u'\n')
        return end + 2;
    return end + 1;
}

// In "ab\r\ncd" location 5 gives 4, and location 3, the line feed, gives 0. At the end of a text
// that closes with a terminator it returns the length, the start of an empty last paragraph.
qsizetype paragraphStart(const QString &text, qsizetype location)
{
    const QChar *data = text.constData();
    qsizetype start = location;
    // The line feed of a CR LF belongs to the paragraph the carriage return ends.
    if (start > 0 && start < text.size() && data[start] == u'\n' && data[start - 1] == u'\r')
        --start;
    while (start > 0 && !isParagraphTerminator(data[start - 1].unicode()))
        --start;
    return start;
}

// With spacesAndTabsOnly, line breaks stop the trimming: " a\n" becomes "a\n" instead of "a". A
// text of nothing but trimmed characters comes out empty, as the second loop stops at start.
QString trimmed(const QString &text, bool spacesAndTabsOnly)
{
    const auto trims = [spacesAndTabsOnly](char16_t unit) {
        return spacesAndTabsOnly ? isSpaceOrTab(unit) : isWhiteSpace(unit);
    };
    qsizetype start = 0;
    qsizetype end = text.size();
    // Every white-space character is in the Basic Multilingual Plane, so units will do.
    while (start < end && trims(text[start].unicode()))
        ++start;
    while (end > start && trims(text[end - 1].unicode()))
        --end;
    return text.mid(start, end - start);
}
}
