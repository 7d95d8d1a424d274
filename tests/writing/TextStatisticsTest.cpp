/*
 * Checks how text is split into user-perceived characters and words, and how word counts are kept
 * up to date after an edit. Tables of fixed cases pin the counts, reading time, trimming and
 * clusters. Edits, both fixed and random, go through verifyEdit(), which requires the count taken
 * from the edited stretch to equal the difference of two full counts. The cluster splitting that
 * the counts build on is compared with ICU over random strings.
 */
#include "support/TestMain.h"
#include "writing/TextEdits.h"
#include "writing/TextScanner.h"
#include "writing/TextStatistics.h"

#include <QRandomGenerator>
#include <unicode/ubrk.h>

class TextStatisticsTest : public QObject {
    Q_OBJECT

private slots:
    // Words are separated by white space alone, and a stretch counts only if it holds a letter or
    // number. Characters are grapheme clusters, not UTF-16 units.
    void statistics_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("words");
        QTest::addColumn<qint64>("characters");
        QTest::addColumn<qint64>("withoutSpaces");
        QTest::newRow("empty") << QString() << 0ll << 0ll << 0ll;
        QTest::newRow("spaces around and between") << u"  one   two  "_qs << 2ll << 13ll << 6ll;
        QTest::newRow("no-break space separates") << u"one\u00A0two"_qs << 2ll << 7ll << 6ll;
        // Three marks and two spaces make five characters, but without a letter or digit there is
        // no word.
        QTest::newRow("punctuation alone is no word") << u"— * …"_qs << 0ll << 5ll << 3ll;
        // Punctuation does not split, so the words are "A4,", "210×297" and "mm".
        QTest::newRow("marks inside words") << u"A4, 210×297 mm"_qs << 3ll << 14ll << 12ll;
        QTest::newRow("abbreviation and hyphen") << u"e.g. re-read 2024"_qs << 3ll << 17ll << 15ll;
        QTest::newRow("CR LF is one white-space character") << u"a\r\nb"_qs << 2ll << 3ll << 2ll;
        QTest::newRow("Cyrillic") << u"Глава первая"_qs << 2ll << 12ll << 11ll;
        QTest::newRow("combining mark is part of its letter") << u"e\u0301te\u0301"_qs << 1ll << 3ll << 3ll;
        QTest::newRow("emoji with skin tone is one character") << u"hi 👋🏽"_qs << 1ll << 4ll << 3ll;
        QTest::newRow("family emoji sequence") << u"👨‍👩‍👧"_qs << 0ll << 1ll << 1ll;
        QTest::newRow("flags pair up") << u"🇷🇺🇬🇧"_qs << 0ll << 2ll << 2ll;
        // The first word has three clusters, because the consonants joined by a virama form one
        // with their vowel sign. With the space and three more clusters that makes 7.
        QTest::newRow("Devanagari syllables") << u"नमस्ते दुनिया"_qs << 2ll << 7ll << 6ll;
        QTest::newRow("Han ideographs are letters") << u"你好 世界"_qs << 2ll << 5ll << 4ll;
        QTest::newRow("circled letter is alphabetic") << u"Ⓐ"_qs << 1ll << 1ll << 1ll;
        QTest::newRow("vulgar fraction is numeric") << u"½"_qs << 1ll << 1ll << 1ll;
        QTest::newRow("ideographic space and tabs") << u"a\u3000b\tc"_qs << 3ll << 5ll << 3ll;
        QTest::newRow("mark after a space joins the space") << u"a \u0301b"_qs << 2ll << 3ll << 2ll;
        // The count without spaces is not the total minus the spaces. The space keeps the two
        // halves apart, giving 3 characters, but once it is gone they pair into one flag, giving 1
        // and not 2.
        QTest::newRow("joined halves of a flag count once") << u"🇷 🇺"_qs << 0ll << 3ll << 1ll;
    }

    void statistics()
    {
        QFETCH(QString, text);
        QFETCH(qint64, words);
        QFETCH(qint64, characters);
        QFETCH(qint64, withoutSpaces);
        const TextStatistics statistics(text);
        QCOMPARE(statistics.words, words);
        QCOMPARE(statistics.characters, characters);
        QCOMPARE(statistics.withoutSpaces, withoutSpaces);
        // Counting words alone must agree with the full statistics, since the edit tests use it as
        // their reference.
        QCOMPARE(TextStatistics::countWords(text), words);
    }

    // Time is counted at 200 words a minute, rounded up, and never below one minute: 201 words
    // give 2, and none at all still give 1.
    void readingTime_data()
    {
        QTest::addColumn<int>("words");
        QTest::addColumn<qint64>("minutes");
        QTest::newRow("no words") << 0 << 1ll;
        QTest::newRow("199") << 199 << 1ll;
        QTest::newRow("200") << 200 << 1ll;
        QTest::newRow("201") << 201 << 2ll;
        QTest::newRow("1000") << 1000 << 5ll;
    }

    void readingTime()
    {
        QFETCH(int, words);
        QFETCH(qint64, minutes);
        const TextStatistics statistics(QStringList(words, QStringLiteral("w")).join(u' '));
        // Confirms the generated text first, so that a wrong time cannot come from a wrong number
        // of words.
        QCOMPARE(statistics.words, qint64(words));
        QCOMPARE(statistics.readingMinutes(), minutes);
    }

    void clustersAndTrimming()
    {
        // The limit counts clusters. The letter with its accent and the hand with its skin tone
        // are two clusters, though they take up six UTF-16 units.
        QCOMPARE(TextScanner::leftClusters(u"e\u0301👋🏽xyz"_qs, 2), u"e\u0301👋🏽"_qs);
        // Asking for more clusters than there are returns the whole text.
        QCOMPARE(TextScanner::leftClusters(u"ab"_qs, 5), u"ab"_qs);
        QCOMPARE(TextScanner::trimmed(u"\u00A0 \t x y\r\n"_qs), u"x y"_qs);
        // With true, only the start is trimmed, so the no-break space and line break at the end
        // stay.
        QCOMPARE(TextScanner::trimmed(u"\t x\u00A0\n"_qs, true), u"x\u00A0\n"_qs);
    }

    // Each row is one edit: the text before, where it happened, how much it removed, what it
    // inserted. The counted stretch must give what counting both whole texts gives.
    void editedStretchCountsLikeAFullRecount_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("location");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        QTest::newRow("letter typed at the end") << u"one two"_qs << 7 << 0 << u"s"_qs;
        QTest::newRow("space splits a word") << u"onetwo"_qs << 3 << 0 << u" "_qs;
        QTest::newRow("space removed joins words") << u"one two"_qs << 3 << 1 << QString();
        QTest::newRow("punctuation becomes a word") << u"— x"_qs << 0 << 0 << u"a"_qs;
        // Removing four units at 4 takes out "two " with its space and leaves "one three", a
        // change of -1.
        QTest::newRow("word deleted whole") << u"one two three"_qs << 4 << 4 << QString();
        QTest::newRow("line break typed") << u"one two"_qs << 3 << 1 << u"\n"_qs;
        QTest::newRow("LF after CR") << u"a\rb"_qs << 2 << 0 << u"\n"_qs;
        // The mark joins the space before it, so the cluster that changes begins ahead of the
        // edit. A count that looked only at the inserted text would miss this.
        QTest::newRow("combining mark after a space") << u"a b"_qs << 2 << 0 << u"\u0301"_qs;
        QTest::newRow("mark typed at a word's start") << u"a\tb"_qs << 2 << 0 << u"\u0301"_qs;
        QTest::newRow("prepend before a space") << u"x a"_qs << 1 << 0 << u"\u0600"_qs;
        QTest::newRow("second half of a flag") << u"🇷 x"_qs << 2 << 1 << u"🇺"_qs;
        // Locations are in UTF-16 units. Each emoji takes two, so 2 is the point between them.
        QTest::newRow("zero-width joiner into emoji") << u"👨👩 a"_qs << 2 << 0 << u"\u200D"_qs;
        QTest::newRow("paste of several paragraphs") << u"start end"_qs << 6 << 0 << u"one\ntwo, three\r\n"_qs;
        QTest::newRow("everything replaced") << u"old words here"_qs << 0 << 14 << u"new"_qs;
        QTest::newRow("no-break space typed") << u"ab"_qs << 1 << 0 << u"\u00A0"_qs;
        QTest::newRow("Cyrillic word typed") << u"Первая строка"_qs << 6 << 0 << u" вторая"_qs;
    }

    void editedStretchCountsLikeAFullRecount()
    {
        QFETCH(QString, before);
        QFETCH(int, location);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        verifyEdit(before, location, removed, inserted);
    }

    // Random edits over the characters that make segmentation hard.
    void randomEditsCountLikeAFullRecount()
    {
        // The last piece is half of a surrogate pair, which is not valid text, but counting must
        // still be consistent on it.
        static const QStringList pieces {
            u"a"_qs, u"Я"_qs, u"1"_qs, u" "_qs, u"\t"_qs, u"\n"_qs, u"\r"_qs, u"\u00A0"_qs, u"\u0301"_qs,
            u"\u200D"_qs, u"👩"_qs, u"🏽"_qs, u"🇷"_qs, u"\u0600"_qs, u"—"_qs, u"."_qs, u"ᄀ"_qs, u"ᅡ"_qs,
            u"\u093E"_qs, u"\u0915"_qs, u"\u094D"_qs, u"\u2029"_qs, QString(QChar(0xD800))};
        // The fixed seed repeats the same edits on every run, so a failure can be reproduced.
        QRandomGenerator random(20261218);
        const auto randomText = [&](int count) {
            QString text;
            for (int i = 0; i < count; ++i)
                text += pieces[random.bounded(int(pieces.size()))];
            return text;
        };
        for (int round = 0; round < 4000; ++round) {
            const QString before = randomText(random.bounded(1, 24));
            // The upper bound is exclusive, so adding 1 lets an edit happen at the very end or
            // remove everything up to it. Locations are plain units and may fall inside a
            // surrogate pair.
            const int location = random.bounded(int(before.size()) + 1);
            const int removed = random.bounded(int(before.size()) - location + 1);
            verifyEdit(before, location, removed, randomText(random.bounded(0, 4)));
            // A failed check inside verifyEdit() returns only from that function, so the loop has
            // to stop itself.
            if (QTest::currentTestFailed())
                return;
        }
    }

    // Our segmentation against ICU's own character break iterator.
    void clustersMatchIcu()
    {
        static const QList<char32_t> alphabet {
            'a', ' ', '\t', '\r', '\n', 0x00A0, 0x0301, 0x200D, 0x1F469, 0x1F3FD, 0x1F1F7, 0x1F1FA, 0x0600,
            0x1100, 0x1161, 0x11A8, 0xAC00, 0xAC01, 0x093E, 0x0915, 0x094D, 0x2029, 0x0085, 0x2764, 0xFE0F,
            0x1F44B, 0x0E33, 0x000B, 0x110BD, 0x0995, 0x09CD, 0x0C15, 0x0C4D, 0x093C, 0x0928};
        QRandomGenerator random(29);
        for (int round = 0; round < 20000; ++round) {
            QString text;
            const int count = random.bounded(1, 24);
            for (int i = 0; i < count; ++i)
                text += QString::fromUcs4(&alphabet[random.bounded(int(alphabet.size()))], 1);
            // ICU calls do nothing if the status already holds an error, so it has to start out as
            // zero.
            UErrorCode status = U_ZERO_ERROR;
            // The iterator reads the string's own buffer, so the text must stay alive and
            // unchanged until ubrk_close().
            UBreakIterator *breaks = ubrk_open(UBRK_CHARACTER, "en", reinterpret_cast<const UChar *>(text.utf16()),
                                               int32_t(text.size()), &status);
            QVERIFY(U_SUCCESS(status));
            qsizetype expected = 0;
            // The first call gives the boundary after the first cluster, not position 0, so the
            // number of steps equals the number of clusters.
            for (int32_t at = ubrk_next(breaks); at != UBRK_DONE; at = ubrk_next(breaks))
                ++expected;
            // Closed before the comparison, because QFAIL returns from the function and would leak
            // the iterator.
            ubrk_close(breaks);
            if (TextScanner::clusterCount(text) != expected) {
                // Many of these characters are invisible or merge when printed, so the message
                // lists code points in hexadecimal.
                QStringList codePoints;
                for (char32_t c : text.toUcs4())
                    codePoints << QString::number(c, 16);
                QFAIL(qPrintable(codePoints.join(' ') + QStringLiteral(": %1 instead of %2")
                                                          .arg(TextScanner::clusterCount(text)).arg(expected)));
            }
        }
    }

    void commonEndsFindTheLongestPrefixFirst()
    {
        // "b" inserted before "b": the prefix runs through the inserted unit.
        const TextEdits::Ends ends = TextEdits::commonEnds(u"abbc"_qs, 1, QString(), 1);
        // Before the edit the text was "abc". The prefix takes "ab", which leaves one old unit for
        // the suffix, so it is 1 although "bc" matches at the end; the two may not overlap.
        QCOMPARE(ends.prefix, 2);
        QCOMPARE(ends.suffix, 1);
        // Here all of "xz" counts as replaced by all of "xyz". The shared "x" and "z" are still
        // found, leaving only "y" as the change.
        const TextEdits::Ends whole = TextEdits::commonEnds(u"xyz"_qs, 0, u"xz"_qs, 3);
        QCOMPARE(whole.prefix, 1);
        QCOMPARE(whole.suffix, 1);
    }

private:
    // Applies the edit to a copy and compares the local results with those from the whole texts.
    // Location and removed must lie within the old text.
    void verifyEdit(const QString &before, int location, int removed, const QString &inserted)
    {
        QString after = before;
        after.replace(location, removed, inserted);
        const qint64 expected = TextStatistics::countWords(after) - TextStatistics::countWords(before);
        // The removed text is cut from the old version, as the new one no longer has it; the
        // inserted text needs only its length.
        const qint64 counted = TextEdits::wordCountChange(after, location, before.mid(location, removed), inserted.size());
        QVERIFY2(counted == expected, qPrintable(QStringLiteral("%1 -> %2: %3 instead of %4")
                                                     .arg(before.toUcs4().size()).arg(after.toUcs4().size())
                                                     .arg(counted).arg(expected)));
        // And the prefix and suffix equal those of comparing the two whole texts.
        const TextEdits::Ends local = TextEdits::commonEnds(after, location, before.mid(location, removed), inserted.size());
        // Treating the edit as a replacement of everything from 0 compares the full texts. The
        // local search must find the same ends, even when they reach into the edited stretch.
        const TextEdits::Ends whole = TextEdits::commonEnds(after, 0, before, after.size());
        QCOMPARE(local.prefix, whole.prefix);
        QCOMPARE(local.suffix, whole.suffix);
    }
};

TAVELIN_TEST_MAIN(TextStatisticsTest)
#include "TextStatisticsTest.moc"
