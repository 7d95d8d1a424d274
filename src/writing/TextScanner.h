#pragma once

#include <QString>

// Unicode properties and user-perceived characters (extended grapheme clusters, Unicode
// Standard Annex 29) of UTF-16 text, as the writing statistics count them. Properties come
// from ICU; the Basic Multilingual Plane is looked up in a table built once.
namespace TextScanner {
// The code point at a UTF-16 index (a lone surrogate stands for itself) and its length in units.
char32_t codePointAt(const QChar *text, qsizetype length, qsizetype index, int *units);

bool isWhiteSpace(char32_t c);      // the Unicode property White_Space
bool isAlphanumeric(char32_t c);    // Alphabetic, or a Numeric_Type other than None
bool isSpaceOrTab(char32_t c);      // general category Zs, or the tab
bool isPrepend(char32_t c);         // joins the character after it into one cluster

// Streams code points and tells where a new user-perceived character begins.
class GraphemeBreaker {
public:
    // True when a user-perceived character starts at this code point.
    bool startsCluster(char32_t c);

private:
    int previous = -1;      // class of the previous code point; -1 at the start
    bool pictographRun = false;  // Extended_Pictographic Extend* seen so far
    bool pictographZwj = false;  // ... followed by a zero-width joiner
    int regionalRun = 0;    // regional indicators in a row before this point
};

// Calls visit(start, end, firstCodePoint) for every user-perceived character of the text.
template<typename Visit>
void forEachCluster(const QString &text, Visit &&visit)
{
    const QChar *data = text.constData();
    const qsizetype length = text.size();
    GraphemeBreaker breaker;
    qsizetype start = 0;
    char32_t first = 0;
    for (qsizetype i = 0; i < length;) {
        int units = 1;
        const char32_t c = codePointAt(data, length, i, &units);
        if (breaker.startsCluster(c)) {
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
