#include "writing/TextStatistics.h"

#include "writing/TextScanner.h"

#include <algorithm>

using namespace TextScanner;

namespace {
constexpr qint64 wordsPerMinute = 200;

// Keeps track of the pieces between white space as clusters arrive.
struct WordCounter {
    qint64 words = 0;
    bool inPiece = false;
    bool pieceIsWord = false;

    void cluster(std::uint16_t firstFlags)
    {
        if (firstFlags & Flags::whiteSpace) {
            finishPiece();
            return;
        }
        inPiece = true;
        pieceIsWord = pieceIsWord || (firstFlags & Flags::alphanumeric);
    }

    void finishPiece()
    {
        if (inPiece && pieceIsWord)
            ++words;
        inPiece = false;
        pieceIsWord = false;
    }
};
}

TextStatistics::TextStatistics(const QString &text)
{
    const QChar *data = text.constData();
    const qsizetype length = text.size();
    const std::uint16_t *plane = basicPlane();
    GraphemeBreaker clusters;
    // The characters left once white space is removed are counted as the joined text would
    // segment them, so a mark or a flag half separated by a space joins its neighbour there.
    GraphemeBreaker joined;
    WordCounter counter;
    bool inSpace = false;
    for (qsizetype i = 0; i < length;) {
        int units = 1;
        const std::uint16_t flags = flagsOf(codePointAt(data, length, i, &units), plane);
        if (clusters.startsCluster(flags)) {
            ++characters;
            inSpace = flags & Flags::whiteSpace;
            counter.cluster(flags);
        }
        if (!inSpace && joined.startsCluster(flags))
            ++withoutSpaces;
        i += units;
    }
    counter.finishPiece();
    words = counter.words;
}

qint64 TextStatistics::countWords(const QString &text)
{
    const QChar *data = text.constData();
    const qsizetype length = text.size();
    const std::uint16_t *plane = basicPlane();
    GraphemeBreaker clusters;
    WordCounter counter;
    for (qsizetype i = 0; i < length;) {
        int units = 1;
        const std::uint16_t flags = flagsOf(codePointAt(data, length, i, &units), plane);
        if (clusters.startsCluster(flags))
            counter.cluster(flags);
        i += units;
    }
    counter.finishPiece();
    return counter.words;
}

qint64 TextStatistics::readingMinutes() const
{
    return std::max<qint64>(1, (words + wordsPerMinute - 1) / wordsPerMinute);
}
