// The line comparison of a revision with the current text: the runs for the usual cases, the
// whole-text fallback at its limits, a shortest script against an independent LCS, and the
// time and memory of the largest comparison that still matches lines.
#include "app/settings/Localization.h"
#include "support/TestMain.h"
#include "writing/RevisionDiff.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

using RevisionDiff::Kind;
using RevisionDiff::Run;

// Needed for the column of expected runs, as QTest stores its table values through the meta-type
// system.
Q_DECLARE_METATYPE(QList<Run>)

namespace {
Run removed(const QString &text) { return {Kind::removed, text}; }
Run common(const QString &text) { return {Kind::common, text}; }
Run inserted(const QString &text) { return {Kind::inserted, text}; }

// There is no line feed after the last line, so the text splits into exactly count lines. A final
// one would add an empty line and shift the limits tested below.
QString numberedLines(const QString &stem, int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << stem + QString::number(i);
    return lines.join(QLatin1Char('\n'));
}

// An independent longest common subsequence by dynamic programming.
qsizetype lcs(const QStringList &a, const QStringList &b)
{
    // Cell (i, j) holds the answer for the first i lines of a and the first j of b. The extra row
    // and column of zeros stand for empty beginnings, so i - 1 and j - 1 are always valid. For a,
    // b, c against a, x, c the last cell is 2.
    std::vector<std::vector<qsizetype>> table(size_t(a.size() + 1), std::vector<qsizetype>(size_t(b.size() + 1), 0));
    for (qsizetype i = 1; i <= a.size(); ++i)
        for (qsizetype j = 1; j <= b.size(); ++j)
            table[size_t(i)][size_t(j)] = a[i - 1] == b[j - 1]
                ? table[size_t(i - 1)][size_t(j - 1)] + 1
                : std::max(table[size_t(i - 1)][size_t(j)], table[size_t(i)][size_t(j - 1)]);
    return table[size_t(a.size())][size_t(b.size())];
}

// The peak resident memory of this process so far, in kB.
qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // A line such as "VmHWM: 5120 kB" loses its six-character label and the blanks, and the part
    // before the unit gives 5120. Where there is no such line the result is 0.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}
} // namespace

class RevisionDiffTest : public QObject {
    Q_OBJECT

private slots:
    void runs_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QList<Run>>("expected");
        const QString same = L("noTextChanges");
        QTest::newRow("equal texts give the notice alone") << "a\nb" << "a\nb" << QList<Run> {common(same)};
        QTest::newRow("empty texts are equal") << "" << "" << QList<Run> {common(same)};
        QTest::newRow("changed middle line")
            << "a\nb\nc" << "a\nx\nc" << QList<Run> {common("a"), removed("b"), inserted("x"), common("c")};
        // An empty text splits into one empty line rather than none, so that line is removed here.
        QTest::newRow("empty old text is one empty line") << "" << "abc" << QList<Run> {removed(""), inserted("abc")};
        // "a\n" splits into "a" and an empty line, so losing the final line feed shows as the
        // removal of an empty line.
        QTest::newRow("final line feed removed") << "a\n" << "a" << QList<Run> {common("a"), removed("")};
        // The same letter is one code point in the old text and an e with a combining accent in
        // the new one. Lines that differ only in this way have to count as equal.
        QTest::newRow("NFC against NFD is no change") << "caf\u00E9" << "cafe\u0301" << QList<Run> {common(same)};
        // Only the line feed separates lines. The carriage return stays in the old line, which
        // makes "a\r" differ from "a", while the last line has none and matches.
        QTest::newRow("CRLF against LF")
            << "a\r\nb" << "a\nb" << QList<Run> {removed("a\r"), inserted("a"), common("b")};
        QTest::newRow("all lines different, removals first")
            << "a\nb" << "c\nd" << QList<Run> {removed("a"), removed("b"), inserted("c"), inserted("d")};
        // A matched pair can differ in its code points, and the run then carries the new text's
        // spelling.
        QTest::newRow("common lines are shown as the new text has them")
            << "x\n\u00E9" << "y\ne\u0301" << QList<Run> {removed("x"), inserted("y"), common("e\u0301")};
        QTest::newRow("old lines after the end of the new text")
            << "a\nb\nc" << "a" << QList<Run> {common("a"), removed("b"), removed("c")};
        QTest::newRow("inserted lines at the start")
            << "c" << "a\nb\nc" << QList<Run> {inserted("a"), inserted("b"), common("c")};
    }

    void runs()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QList<Run>, expected);
        QCOMPARE(RevisionDiff::compare(oldText, newText), expected);
    }

    void limits_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<bool>("lineByLine");
        // The line limit applies to both texts together: 4000 lines are still matched and 4001 are
        // not. No line occurs in both texts.
        QTest::newRow("2000 + 2000 lines are matched") << numberedLines("a", 2000) << numberedLines("b", 2000) << true;
        QTest::newRow("2000 + 2001 lines fall back") << numberedLines("a", 2000) << numberedLines("b", 2001) << false;
        // One line each, so only the byte limit can apply: 500,000 + 500,000 bytes, then one more.
        const QString half(500'000, QLatin1Char('x'));
        // The first letter is changed because equal texts would give only the notice and would not
        // test the limit.
        QTest::newRow("1,000,000 bytes are matched") << half << QString(half).replace(0, 1, "y") << true;
        QTest::newRow("1,000,001 bytes fall back") << half + "z" << QString(half).replace(0, 1, "y") << false;
        // Two-byte letters count as two bytes.
        const QString cyrillic(250'000, QChar(0x0416));
        // Each letter takes two bytes in UTF-8, so the old text has 500,000 bytes and the new one
        // 500,004, which is over the limit. Counted in UTF-16 units the two would come to only
        // 500,003 and be matched.
        QTest::newRow("UTF-8 bytes, not UTF-16 units") << cyrillic << cyrillic + "\u0416\nq" << false;
    }

    void limits()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(bool, lineByLine);
        const QList<Run> runs = RevisionDiff::compare(oldText, newText);
        // The fallback is three runs: the hint, the whole old text as one removal and the whole
        // new text as one insertion.
        const QList<Run> fallback {common(L("largeDiffHint")), removed(oldText), inserted(newText)};
        // For texts within the limits it is enough that the hint is not the first run; the runs
        // themselves are checked elsewhere.
        if (lineByLine)
            QCOMPARE_NE(runs.value(0), fallback.value(0));
        else
            QCOMPARE(runs, fallback);
    }

    void shortestScriptAgainstLcs()
    {
        // A fixed seed gives the same texts on each run, so a failing round can be repeated.
        QRandomGenerator random(20261218);
        // Few different lines make matches and repeats frequent. The empty line and the one with a
        // carriage return are those that careless splitting or joining would lose.
        const QStringList alphabet {"a", "b", "c", "", "a\r"};
        for (int round = 0; round < 600; ++round) {
            // Short ones reach every corner case; longer ones split the search several times.
            const int longest = round % 3 == 0 ? 40 : 9;
            QStringList a, b;
            // The bound itself is excluded, so a list has at most 39 or 8 lines and may also be
            // empty.
            for (int i = int(random.bounded(longest)); i > 0; --i)
                a << alphabet[random.bounded(int(alphabet.size()))];
            for (int i = int(random.bounded(longest)); i > 0; --i)
                b << alphabet[random.bounded(int(alphabet.size()))];
            const RevisionDiff::Script script = RevisionDiff::editScript(a, b);
            const QString context = a.join('|') + QStringLiteral(" -> ") + b.join('|');
            // Each line kept in common saves one removal and one insertion, so the shortest script
            // has a + b - 2 * lcs entries. For a, b, c against a, x, c that is 3 + 3 - 4 = 2. Only
            // the length is compared, as several scripts can be equally short.
            QVERIFY2(script.removed.size() + script.inserted.size() == a.size() + b.size() - 2 * lcs(a, b),
                     qPrintable(context));
            // What is neither removed nor inserted pairs up line for line.
            QStringList keptOld, keptNew;
            for (qsizetype i = 0; i < a.size(); ++i)
                if (!script.removed.contains(i))
                    keptOld << a[i];
            for (qsizetype j = 0; j < b.size(); ++j)
                if (!script.inserted.contains(j))
                    keptNew << b[j];
            QVERIFY2(keptOld == keptNew, qPrintable(context));

            // The runs, read as an edit, turn the old text into the new one.
            const QString oldText = a.join('\n'), newText = b.join('\n');
            // Equal texts give only the notice, which is a line of neither text. The texts are
            // compared and not the lists, because an empty list and a list of one empty line both
            // join to an empty text.
            if (oldText == newText)
                continue;
            // A common run goes into both texts. No line here has a second Unicode spelling, so
            // both must come back exactly.
            QStringList rebuiltOld, rebuiltNew;
            for (const Run &run : RevisionDiff::compare(oldText, newText)) {
                if (run.kind != Kind::inserted)
                    rebuiltOld << run.text;
                if (run.kind != Kind::removed)
                    rebuiltNew << run.text;
            }
            QVERIFY2(rebuiltOld.join('\n') == oldText, qPrintable(context));
            QVERIFY2(rebuiltNew.join('\n') == newText, qPrintable(context));
        }
    }

    void largestComparisonIsQuickAndSmall()
    {
        // The stems differ, so the texts share no line and the script has to hold all 4000
        // entries, the most that the line limit allows.
        const QStringList a = RevisionDiff::lines(numberedLines("old ", 2000));
        const QStringList b = RevisionDiff::lines(numberedLines("new ", 2000));
        // Read after both lists are built, so that their memory is not counted. The figure is a
        // peak, so memory freed before the second reading still shows.
        const qint64 before = peakResidentKb();
        QElapsedTimer timer;
        timer.start();
        const RevisionDiff::Script script = RevisionDiff::editScript(a, b);
        const qint64 elapsedMs = timer.elapsed();
        QCOMPARE(script.removed.size(), 2000);
        QCOMPARE(script.inserted.size(), 2000);
        QVERIFY2(elapsedMs < 500, qPrintable(QString::number(elapsedMs) + " ms"));
        // A vector copy per step would take over 100 MB here.
        QVERIFY2(peakResidentKb() - before < 16 * 1024, qPrintable(QString::number(peakResidentKb() - before) + " kB"));
    }

    void renderedLines_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("colours");
        QTest::addColumn<QList<bool>>("struck");
        QTest::newRow("equal texts") << "a" << "a" << QStringList {"  " + L("noTextChanges")} << QStringList {"#eee6d5"}
                                     << QList<bool> {false};
        QTest::newRow("changed middle line")
            << "a\nb\nc" << "a\nx\nc" << QStringList {"  a", "\u2212 b", "+ x", "  c"}
            << QStringList {"#eee6d5", "#f2a59a", "#a5d6a7", "#eee6d5"} << QList<bool> {false, true, false, false};
        // 3999 and 2 lines make 4001, one over the limit. Each text is then a single run, and the
        // sign is put before the run and not before each of its lines. The empty colour list skips
        // the format checks for this row.
        QTest::newRow("fallback prefixes only the first line of each text")
            << numberedLines("o", 3999) << "n0\nn1"
            << (QStringList {"  " + L("largeDiffHint"), "\u2212 o0"} + RevisionDiff::lines(numberedLines("o", 3999)).mid(1)
                + QStringList {"+ n0", "n1"})
            << QStringList {} << QList<bool> {};
    }

    void renderedLines()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, colours);
        QFETCH(QList<bool>, struck);
        QTextDocument document;
        RevisionDiff::render(document, RevisionDiff::compare(oldText, newText));
        // Every run ends with a line feed, so the document ends with an empty paragraph.
        QVERIFY(document.toPlainText().endsWith(QLatin1Char('\n')));
        QStringList shown = document.toPlainText().split(QLatin1Char('\n'));
        // Splitting after the final line feed leaves an empty string at the end, which is not a
        // line of the comparison.
        shown.removeLast();
        QCOMPARE(shown, lines);
        for (qsizetype i = 0; i < colours.size(); ++i) {
            // Each shown line is a paragraph of its own, so line i is block i. The format of its
            // first fragment is checked, which includes the sign in front.
            const QTextCharFormat format = document.findBlockByNumber(int(i)).begin().fragment().charFormat();
            QCOMPARE(format.foreground().color().name(), colours[i]);
            QCOMPARE(format.fontStrikeOut(), struck[i]);
            QCOMPARE(format.font().pixelSize(), 13);
            // QFontInfo describes the font actually found on the system, where the format would
            // only repeat what was asked for.
            QVERIFY(QFontInfo(format.font()).fixedPitch());
        }
    }
};

TAVELIN_TEST_MAIN(RevisionDiffTest)
#include "RevisionDiffTest.moc"
