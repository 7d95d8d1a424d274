#include "writing/TextEdits.h"

#include "writing/TextScanner.h"
#include "writing/TextStatistics.h"

#include <algorithm>

using namespace TextScanner;

namespace {
// The text before an edit, read through the text after it.
struct Before {
    const QString &after;
    qsizetype location;
    const QString &removed;
    qsizetype inserted;

    qsizetype size() const { return after.size() - inserted + removed.size(); }
    char16_t at(qsizetype k) const
    {
        if (k < location)
            return after[k].unicode();
        if (k < location + removed.size())
            return removed[k - location].unicode();
        return after[k - removed.size() + inserted].unicode();
    }
};

struct After {
    const QString &text;
    qsizetype size() const { return text.size(); }
    char16_t at(qsizetype k) const { return text[k].unicode(); }
};

bool isControlSpace(char16_t unit)
{
    return (unit >= 0x09 && unit <= 0x0d) || unit == 0x85 || unit == 0x2028 || unit == 0x2029;
}

// A place where both a word piece and a user-perceived character end whatever lies beyond, so
// the words on either side can be counted apart: after a line break or tab (a cluster always
// ends there), or before a white-space character that nothing before it can join.
template<typename Text>
bool isCut(const Text &text, qsizetype a)
{
    if (a <= 0 || a >= text.size())
        return true;
    const char16_t x = text.at(a - 1);
    if (isControlSpace(x))
        return true;
    if (!isWhiteSpace(text.at(a)))
        return false;
    char32_t before = x;
    if (QChar::isLowSurrogate(x) && a >= 2 && QChar::isHighSurrogate(text.at(a - 2)))
        before = QChar::surrogateToUcs4(text.at(a - 2), x);
    return !isPrepend(before);
}
}

namespace TextEdits {
Ends commonEnds(const QString &after, qsizetype location, const QString &removedText, qsizetype insertedLength)
{
    const Before old {after, location, removedText, insertedLength};
    const qsizetype oldLength = old.size();
    const qsizetype newLength = after.size();
    const qsizetype shorter = std::min(oldLength, newLength);
    Ends ends;
    ends.prefix = std::min(location, shorter);
    while (ends.prefix < shorter && old.at(ends.prefix) == after[ends.prefix].unicode())
        ++ends.prefix;
    const qsizetype limit = shorter - ends.prefix;
    ends.suffix = std::min(newLength - (location + insertedLength), limit);
    while (ends.suffix < limit && old.at(oldLength - 1 - ends.suffix) == after[newLength - 1 - ends.suffix].unicode())
        ++ends.suffix;
    return ends;
}

qint64 wordCountChange(const QString &after, qsizetype location, const QString &removedText, qsizetype insertedLength)
{
    const Before old {after, location, removedText, insertedLength};
    const After now {after};
    qsizetype start = location;
    while (start > 0 && !(isCut(old, start) && isCut(now, start)))
        --start;
    // The common tail, counted from the end of each text.
    qsizetype tail = after.size() - (location + insertedLength);
    while (tail > 0 && !(isCut(old, old.size() - tail) && isCut(now, now.size() - tail)))
        --tail;
    const qsizetype newEnd = after.size() - tail;
    const qsizetype oldEnd = old.size() - tail;
    const QString before = after.mid(start, location - start) + removedText
                           + after.mid(location + insertedLength, oldEnd - (location + removedText.size()));
    return TextStatistics::countWords(after.mid(start, newEnd - start)) - TextStatistics::countWords(before);
}
}
