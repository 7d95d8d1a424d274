/*
 * Compares two texts line by line and writes the result into a styled document. compare() answers
 * equal or oversized pairs at once. Other pairs go through editScript(), which turns the lines
 * into numbers and lets Differ collect removed and inserted positions in a Script; compare() then
 * merges these into one ordered list of runs. render() takes such a list on its own, so comparing
 * needs no document.
 */
#include "writing/RevisionDiff.h"

#include "app/settings/Helpers.h"
#include "app/settings/Localization.h"

#include <QFontDatabase>
#include <QHash>
#include <QTextCursor>
#include <QTextDocument>
#include <vector>

namespace {

constexpr int fontPx = 13;
constexpr std::uint32_t removedHex = 0xF2A59A;
constexpr std::uint32_t commonHex = 0xEEE6D5;
constexpr std::uint32_t insertedHex = 0xA5D6A7;

// Lines as numbers, equal exactly when the lines are canonically equivalent.
struct Coded {
    std::vector<int> oldIds;
    std::vector<int> newIds;
};

// Gives each distinct line the next free number from one map shared by both lists, so a number
// means the same line on either side. Old [a, b] and new [b, c] become {0, 1} and {1, 2}, and
// Differ compares ints instead of strings.
Coded code(const QStringList &oldLines, const QStringList &newLines)
{
    QHash<QString, int> ids;
    auto idOf = [&ids](const QString &line) {
        const QString canonical = line.normalized(QString::NormalizationForm_C);
        const auto found = ids.constFind(canonical);
        return found != ids.constEnd() ? found.value() : ids.insert(canonical, int(ids.size())).value();
    };
    Coded coded;
    coded.oldIds.reserve(size_t(oldLines.size()));
    coded.newIds.reserve(size_t(newLines.size()));
    for (const QString &line : oldLines)
        coded.oldIds.push_back(idOf(line));
    for (const QString &line : newLines)
        coded.newIds.push_back(idOf(line));
    return coded;
}

// Myers' algorithm in linear space: find a point on a shortest edit path by running the
// forward and the reverse search until they meet, then solve both halves the same way. Only
// two diagonal vectors live at a time, so 4000 lines need kilobytes, not a copy per step.
class Differ {
public:
    // Keeps references only, so both vectors and the script must outlive the Differ.
    Differ(const std::vector<int> &a, const std::vector<int> &b, RevisionDiff::Script &script)
        : a(a), b(b), script(script)
    {
    }

    void solve(qsizetype aLo, qsizetype aHi, qsizetype bLo, qsizetype bHi)
    {
        // Equal lines at both ends are common and leave no trace in the script. If both ranges are
        // still non-empty afterwards, their edit distance is at least 2, because a distance of 0
        // or 1 would have emptied one of them. split() needs this to make both halves smaller, and
        // so the recursion ends.
        while (aLo < aHi && bLo < bHi && a[size_t(aLo)] == b[size_t(bLo)])
            ++aLo, ++bLo;
        while (aLo < aHi && bLo < bHi && a[size_t(aHi - 1)] == b[size_t(bHi - 1)])
            --aHi, --bHi;
        if (aLo == aHi) {
            for (qsizetype y = bLo; y < bHi; ++y)
                script.inserted.insert(y);
            return;
        }
        if (bLo == bHi) {
            for (qsizetype x = aLo; x < aHi; ++x)
                script.removed.insert(x);
            return;
        }
        // split() is done with its two vectors before the halves are solved, so the recursion
        // levels can share them.
        const auto [x, y] = split(aLo, aHi, bLo, bHi);
        solve(aLo, x, bLo, y);
        solve(x, aHi, y, bHi);
    }

private:
    struct Point {
        qsizetype x;
        qsizetype y;
    };

    // A point on a shortest path from (aLo, bLo) to (aHi, bHi), neither end when the edit
    // distance is 2 or more (the halves are then both smaller).
    Point split(qsizetype aLo, qsizetype aHi, qsizetype bLo, qsizetype bHi)
    {
        const qsizetype n = aHi - aLo;
        const qsizetype m = bHi - bLo;
        // The edit distance is at most n + m and each search covers half of it, rounded up. The
        // vectors hold diagonals -maxD to maxD and a neighbour on either side: n = 3 and m = 2
        // give maxD 3, offset 4 and length 9.
        const qsizetype maxD = (n + m + 1) / 2;
        const qsizetype offset = maxD + 1;
        const qsizetype length = 2 * maxD + 3;
        forward.assign(size_t(length), -1);
        reverse.assign(size_t(length), -1);
        // Seeds diagonal 1 so that step d = 0 starts diagonal 0 at x = 0; -1 marks a diagonal not
        // reached yet.
        forward[size_t(offset + 1)] = 0;
        reverse[size_t(offset + 1)] = 0;
        const qsizetype delta = n - m;
        // The edit distance is odd exactly when delta is. The searches then meet in a forward
        // step, otherwise in a reverse one, so each pass tests for a meeting only in its own case.
        const bool front = delta % 2 != 0;
        // Diagonals that ran off the grid are skipped from then on.
        qsizetype k1start = 0, k1end = 0, k2start = 0, k2end = 0;
        auto A = [&](qsizetype i) { return a[size_t(aLo + i)]; };
        auto B = [&](qsizetype j) { return b[size_t(bLo + j)]; };
        for (qsizetype d = 0; d <= maxD; ++d) {
            for (qsizetype k = -d + k1start; k <= d - k1end; k += 2) {
                const qsizetype at = offset + k;
                // Diagonal k is entered from k + 1 by inserting a new line (x stays) or from k - 1
                // by removing an old one (x grows by 1), whichever gets further.
                qsizetype x = (k == -d || (k != d && forward[size_t(at - 1)] < forward[size_t(at + 1)]))
                    ? forward[size_t(at + 1)]
                    : forward[size_t(at - 1)] + 1;
                qsizetype y = x - k;
                while (x < n && y < m && A(x) == B(y))
                    ++x, ++y;
                forward[size_t(at)] = x;
                if (x > n) {
                    k1end += 2;
                } else if (y > m) {
                    k1start += 2;
                } else if (front) {
                    // Reverse diagonals are counted from the far corner, so forward k faces
                    // reverse delta - k. The index needs its range check: n = 10 and m = 1 give
                    // delta 9, offset 7 and length 15, and k = 0 points at 16.
                    const qsizetype other = offset + delta - k;
                    if (other >= 0 && other < length && reverse[size_t(other)] != -1 && x >= n - reverse[size_t(other)])
                        return {aLo + x, bLo + y};
                }
            }
            // The same search from the other end: x and y count lines back from aHi and bHi.
            for (qsizetype k = -d + k2start; k <= d - k2end; k += 2) {
                const qsizetype at = offset + k;
                qsizetype x = (k == -d || (k != d && reverse[size_t(at - 1)] < reverse[size_t(at + 1)]))
                    ? reverse[size_t(at + 1)]
                    : reverse[size_t(at - 1)] + 1;
                qsizetype y = x - k;
                while (x < n && y < m && A(n - x - 1) == B(m - y - 1))
                    ++x, ++y;
                reverse[size_t(at)] = x;
                if (x > n) {
                    k2end += 2;
                } else if (y > m) {
                    k2start += 2;
                } else if (!front) {
                    const qsizetype other = offset + delta - k;
                    if (other >= 0 && other < length && forward[size_t(other)] != -1) {
                        const qsizetype fx = forward[size_t(other)];
                        const qsizetype fy = fx - (delta - k);
                        if (fx >= n - x)
                            return {aLo + fx, bLo + fy};
                    }
                }
            }
        }
        // Unreachable for finite inputs: the searches always meet by maxD. Treat the rest as
        // replaced, which is a valid (if not shortest) script.
        return {aHi, bLo};
    }

    const std::vector<int> &a;
    const std::vector<int> &b;
    RevisionDiff::Script &script;
    std::vector<qsizetype> forward;
    std::vector<qsizetype> reverse;
};

} // namespace

namespace RevisionDiff {

QStringList lines(const QString &text)
{
    return text.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
}

qsizetype utf8Length(const QString &text)
{
    qsizetype bytes = 0;
    const qsizetype count = text.size();
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit < 0x80) {
            bytes += 1;
        } else if (unit < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < count && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            // The pair is used up as a whole: "a", a one-unit "é", "€" and an emoji outside the
            // BMP are 5 units and 1 + 2 + 3 + 4 = 10 bytes.
            bytes += 4;
            ++i;
        } else {
            bytes += 3; // a lone surrogate is written as U+FFFD
        }
    }
    return bytes;
}

Script editScript(const QStringList &oldLines, const QStringList &newLines)
{
    const Coded coded = code(oldLines, newLines);
    Script script;
    Differ(coded.oldIds, coded.newIds, script).solve(0, qsizetype(coded.oldIds.size()), 0, qsizetype(coded.newIds.size()));
    return script;
}

QList<Run> compare(const QString &oldText, const QString &newText)
{
    if (oldText == newText
        || oldText.normalized(QString::NormalizationForm_C) == newText.normalized(QString::NormalizationForm_C))
        return {{Kind::common, L(QStringLiteral("noTextChanges"))}};
    const QStringList oldLines = lines(oldText);
    const QStringList newLines = lines(newText);
    if (oldLines.size() + newLines.size() > maxLines || utf8Length(oldText) + utf8Length(newText) > maxUtf8Bytes)
        return {{Kind::common, L(QStringLiteral("largeDiffHint"))}, {Kind::removed, oldText}, {Kind::inserted, newText}};

    const Script script = editScript(oldLines, newLines);
    QList<Run> runs;
    // Comes to the old lines plus the inserted ones, since each common line is shown once.
    runs.reserve(oldLines.size() + newLines.size() - (newLines.size() - script.inserted.size()));
    qsizetype o = 0;
    // Has no end condition because removed lines may follow the last new line; they are taken
    // before n is tested. Old A B C and new A X C give removed {1} and inserted {1}, hence the
    // runs A, B removed, X inserted, C.
    for (qsizetype n = 0;; ++n) {
        while (o < oldLines.size() && script.removed.contains(o))
            runs.append({Kind::removed, oldLines[o++]});
        if (n == newLines.size()) {
            while (o < oldLines.size())
                runs.append({Kind::removed, oldLines[o++]});
            break;
        }
        if (script.inserted.contains(n)) {
            runs.append({Kind::inserted, newLines[n]});
        } else {
            runs.append({Kind::common, newLines[n]});
            ++o;
        }
    }
    return runs;
}

// Each prefix is two characters long, so the texts start at the same column in a monospaced font.
QString prefix(Kind kind)
{
    switch (kind) {
    case Kind::removed:
        return QStringLiteral("\u2212 ");
    case Kind::inserted:
        return QStringLiteral("+ ");
    case Kind::common:
        break;
    }
    return QStringLiteral("  ");
}

void render(QTextDocument &document, const QList<Run> &runs)
{
    document.clear();
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(fontPx);
    font.setWeight(QFont::Normal);
    document.setDefaultFont(font);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (const Run &run : runs) {
        QTextCharFormat format;
        format.setFont(font);
        format.setForeground(colorFromHex(commonHex));
        if (run.kind == Kind::removed) {
            format.setForeground(colorFromHex(removedHex));
            // Has to follow setFont(), which overwrites the strike-out setting with the font's
            // own.
            format.setFontStrikeOut(true);
        } else if (run.kind == Kind::inserted) {
            format.setForeground(colorFromHex(insertedHex));
        }
        // Line feeds inside a whole-text run become paragraph breaks of the document, so
        // every line keeps the run's style.
        cursor.insertText(prefix(run.kind) + run.text + QLatin1Char('\n'), format);
    }
    cursor.endEditBlock();
}

} // namespace RevisionDiff
