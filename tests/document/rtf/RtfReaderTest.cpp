/*
 * Feeds small RTF samples to the reader and compares the resulting model: paragraphs made of runs,
 * character and block formats, table shapes and document attributes. The samples go in through
 * RichTextContent, so they pass the same checks as an opened file. Tables of rows cover text
 * decoding, links, attributes and refusals, while formats and tables are checked on longer
 * samples. Refused input must end in one of two errors, unsupported content or invalid data.
 */
#include "document/rtf/RichTextContent.h"
#include "document/rtf/RtfReader.h"
#include "app/settings/Localization.h"
#include "support/TestMain.h"

#include <QTextBlock>
#include <QTextDocument>

namespace {
// Returns the text by value because the RichTextContent is a temporary. Refused input leaves here
// as a thrown Error.
RichText parsed(const QByteArray &rtf)
{
    return RichTextContent(rtf).originalText();
}

// Gives the format of the first run in the first paragraph that has any. The reference points into
// text, so the caller must keep that object alive; the static fallback covers a text without runs.
const CharFormat &firstFormat(const RichText &text)
{
    static const CharFormat none;
    for (const Paragraph &p : text.paragraphs)
        if (!p.runs.isEmpty())
            return p.runs.first().format;
    return none;
}
}

class RtfReaderTest : public QObject {
    Q_OBJECT

private slots:
    // In the expected strings a line feed stands between two paragraphs, while U+2028 is a line
    // break inside one.
    void text_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("expected");
        QTest::newRow("minimal") << QByteArray("{\\rtf1 hi}") << QString("hi");
        // \par ends a paragraph and does not open the next, so the mark before the closing brace
        // adds no empty line.
        QTest::newRow("paragraphs, trailing mark ends the last")
            << QByteArray("{\\rtf1 one\\par two\\par}") << QString("one\ntwo");
        // The first mark ends "one" and the second ends an empty paragraph, which leaves exactly
        // one line feed.
        QTest::newRow("empty paragraph kept before the last mark")
            << QByteArray("{\\rtf1 one\\par\\par}") << QString("one\n");
        QTest::newRow("raw line ends ignored") << QByteArray("{\\rtf1 a\r\nb\nc}") << QString("abc");
        // A raw line end is ignored, but a backslash in front of it makes it equal to \par.
        QTest::newRow("backslash before a line end is a mark") << QByteArray("{\\rtf1 a\\\nb}") << QString("a\nb");
        QTest::newRow("escapes") << QByteArray("{\\rtf1 \\\\ \\{ \\}}") << QString("\\ { }");
        QTest::newRow("special characters")
            << QByteArray("{\\rtf1 a\\tab b\\line c\\~d\\-e\\_f\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}")
            << QString::fromUtf8("a\tb\u2028c\u00a0d\u00ade\u2011f\u2014\u2013\u2022\u2018\u2019\u201c\u201d");
        QTest::newRow("spaces and marks")
            << QByteArray("{\\rtf1 \\emspace\\enspace\\qmspace\\zwj\\zwnj\\ltrmark\\rtlmark}")
            << QString::fromUtf8("\u2003\u2002\u2005\u200d\u200c\u200e\u200f");
        QTest::newRow("section ends a paragraph") << QByteArray("{\\rtf1 a\\sect b}") << QString("a\nb");
        QTest::newRow("cp1251 by the document code page")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 \\'b8}") << QString::fromUtf8("Привет ё");
        // The same byte E9 is read by the current font: é under f0, which states no character set,
        // and й under f1, where character set 204 means code page 1251.
        QTest::newRow("cp1251 by the font character set")
            << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}{\\f1\\fcharset204 Arial;}}\\f0 \\'e9\\f1 \\'e9}")
            << QString::fromUtf8("éй");
        // The byte C0 would be À in the document's code page 1252; the font's character set wins
        // and gives the Cyrillic А.
        QTest::newRow("cp1251 font beats the document code page")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 \\'c0}") << QString::fromUtf8("А");
        QTest::newRow("cp1251 literal bytes")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \xcf\xf0\xe8}") << QString::fromUtf8("При");
        QTest::newRow("cp1252 by default") << QByteArray("{\\rtf1\\ansi caf\\'e9 \\'80}") << QString::fromUtf8("café €");
        QTest::newRow("unknown code page falls back to 1252")
            << QByteArray("{\\rtf1\\ansi\\ansicpg99999 \\'e9}") << QString::fromUtf8("é");
        // Two escapes make one character here: 93 FA is 日 and 96 7B is 本. Decoding byte by byte
        // would break both, so bytes have to be collected first.
        QTest::newRow("cp932 lead and trail bytes as hex")
            << QByteArray("{\\rtf1\\ansi\\ansicpg932 \\'93\\'fa\\'96\\'7b}") << QString::fromUtf8("日本");
        // The lead byte 96 is followed by a group, not by a trail byte. The unfinished character
        // becomes U+FFFD and the brace keeps its meaning.
        QTest::newRow("cp932 trail byte written as a literal")
            << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}\\f0 \\'93\\'fa\\'96{\\rtlch}}") << QString::fromUtf8("日\ufffd");
        // The escaped backslash supplies the byte 5C, and 95 5C is 表. It has to join the waiting
        // lead byte instead of becoming a character of its own.
        QTest::newRow("cp932 escaped backslash as a trail byte")
            << QByteArray("{\\rtf1\\ansi\\ansicpg932 \\'95\\\\}") << QString::fromUtf8("表");
        // The letter A is the byte 41, and 83 41 is ア.
        QTest::newRow("cp932 literal trail letter")
            << QByteArray("{\\rtf1\\ansi\\ansicpg932 \\'83A}") << QString::fromUtf8("ア");
        // The escaped brace supplies the byte 7B, which completes 96 7B.
        QTest::newRow("cp932 escaped brace as a trail byte")
            << QByteArray("{\\rtf1\\ansi\\ansicpg932 \\'96\\{}") << QString::fromUtf8("本");
        QTest::newRow("mac roman") << QByteArray("{\\rtf1\\mac caf\\'8e}") << QString::fromUtf8("café");
        // Bytes of a symbol font map into the private use area at F000, so B7 becomes F0B7.
        QTest::newRow("symbol font") << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset2 Symbol;}}\\f0 \\'b7}")
                                     << QString(QChar(0xF0B7));
        QTest::newRow("unicode with default skip") << QByteArray("{\\rtf1 \\u1046?x}") << QString::fromUtf8("Жx");
        // The parameter is a signed 16-bit number: 65536 - 3913 = 61623, which is F0B7.
        QTest::newRow("negative unicode") << QByteArray("{\\rtf1 \\u-3913?}") << QString(QChar(0xF0B7));
        // A hex escape counts as one fallback character, so both escapes are skipped and X stays.
        QTest::newRow("uc2 skips two fallbacks") << QByteArray("{\\rtf1\\uc2 \\u26085\\'93\\'faX}") << QString::fromUtf8("日X");
        QTest::newRow("uc0 skips nothing") << QByteArray("{\\rtf1\\uc0 \\u1046 x}") << QString::fromUtf8("Жx");
        // Inside the group two fallbacks are skipped; after its closing brace the count is one
        // again, so y is kept.
        QTest::newRow("uc is scoped to its group")
            << QByteArray("{\\rtf1 {\\uc2 \\u1046??}\\u1046?y}") << QString::fromUtf8("ЖЖy");
        // One fallback is found where three were announced. The closing brace cancels the other
        // two, or z would be lost.
        QTest::newRow("skip ends at a group end") << QByteArray("{\\rtf1\\uc3 {\\u1046?}z}") << QString::fromUtf8("Жz");
        // The two halves arrive as separate words: 65536 - 10179 is D83D and 65536 - 8694 is DE0A,
        // together U+1F60A.
        QTest::newRow("surrogate pair") << QByteArray("{\\rtf1 \\u-10179?\\u-8694?}") << QString::fromUtf8("😊");
        QTest::newRow("upr takes the unicode text")
            << QByteArray("{\\rtf1 {\\upr{ansi}{\\*\\ud{\\u1046?}}}}") << QString::fromUtf8("Ж");
        QTest::newRow("skipped destinations")
            << QByteArray("{\\rtf1{\\stylesheet{\\s0 Normal;}}{\\*\\generator x;}{\\*\\unknown junk}{\\info{\\operator o}}text}")
            << QString("text");
        // The skip starts at the \* mark and runs to the end of the group; text already read from
        // that group is kept.
        QTest::newRow("text before a skipped destination mid-group stays")
            << QByteArray("{\\rtf1 ab\\*\\foo x}") << QString("ab");
        // After the delimiting space, \bin3 takes the next three braces as data. The fourth closes
        // the group, and b is text again.
        QTest::newRow("bin data stepped over") << QByteArray("{\\rtf1 a{\\*\\x \\bin3 }}}}b}") << QString("ab");
        QTest::newRow("field result text") << QByteArray("{\\rtf1 {\\field{\\*\\fldinst PAGE}{\\fldrslt 7}}}")
                                           << QString("7");
        QTest::newRow("list marker text") << QByteArray("{\\rtf1 {\\listtext\\'95\\tab}item}")
                                          << QString::fromUtf8("•\titem");
        // Groups still open at the end of the data are accepted, and their text counts.
        QTest::newRow("missing closing braces") << QByteArray("{\\rtf1 {\\b open") << QString("open");
        // The first brace already closes the outermost group, so nothing after it is read.
        QTest::newRow("extra closing brace ends the document") << QByteArray("{\\rtf1 a}}b") << QString("a");
        // 65536 - 559 is FDD1, which QTextDocument uses internally to mark the end of a frame. It
        // is replaced by U+FFFD before it can reach a document.
        QTest::newRow("qt's frame markers cannot enter") << QByteArray("{\\rtf1 a\\u-559?b}") << QString::fromUtf8("a\ufffdb");
        // Unlike a raw line end, a line feed written as a hex escape is content and starts a new
        // paragraph.
        QTest::newRow("encoded line feed is a paragraph") << QByteArray("{\\rtf1 a\\'0ab}") << QString("a\nb");
        // The font entry stands directly in \fonttbl without a group of its own. Its character set
        // 0 leaves the document's code page 1251 in force, so C4 E0 reads as Да.
        QTest::newRow("macOS text system") << QByteArray("{\\rtf1\\ansi\\ansicpg1251\\cocoartf2639\\cocoatextscaling0\\cocoaplatform0"
                                                         "{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}{\\colortbl;\\red255\\green255\\blue255;}"
                                                         "{\\*\\expandedcolortbl;;}\\pard\\pardirnatural\\partightenfactor0\\f0\\fs24 \\cf0 \\'c4\\'e0\\\n\\'cd\\'e5\\'f2}")
                                           << QString::fromUtf8("Да\nНет");
    }

    void text()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, expected);
        QCOMPARE(parsed(rtf).text(), expected);
    }

    // Each group confines its format to a short text of its own, by which the checks below find
    // the run again.
    void characterFormats()
    {
        // \deff1 makes Georgia the font before any \f word. The colour table opens with an empty
        // entry 0, so \cf1 is red and \highlight2 is blue.
        const RichText t = parsed("{\\rtf1\\deff1{\\fonttbl{\\f0 Courier;}{\\f1 Georgia;}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                                  "plain {\\f0\\fs36\\b\\i\\ul\\strike\\cf1\\highlight2 all}{\\super s}{\\sub d}{\\up6 u}{\\dn4 n}"
                                  "{\\expnd4 e}{\\expndtw-10 t}{\\kerning1 k}{\\caps c}{\\scaps m}{\\v h}{\\outl o}{\\shad w}"
                                  "{\\uldb 2}{\\ulwave 3}{\\uld 4}{\\ulth 5}{\\b\\b0 x}{\\i\\plain p}}");
        QCOMPARE(t.paragraphs.size(), 1);
        const QList<TextRun> &runs = t.paragraphs[0].runs;
        // Finds a run by its exact text. Neighbouring text of equal format shares one run, so a
        // search must name the whole run. A miss prints a warning and returns a default format.
        auto run = [&](const QString &text) -> CharFormat {
            for (const TextRun &r : runs)
                if (r.text == text)
                    return r.format;
            qWarning() << "no run" << text;
            return {};
        };
        const CharFormat base = run("plain ");
        QCOMPARE(base.family, QString("Georgia"));
        QCOMPARE(base.pointSize, 12.0);
        QCOMPARE(base.foreground, QColor(0, 0, 0));
        QVERIFY(!base.background.isValid());
        const CharFormat all = run("all");
        QCOMPARE(all.family, QString("Courier"));
        // \fs counts half-points, so 36 is 18 pt.
        QCOMPARE(all.pointSize, 18.0);
        QVERIFY(all.bold && all.italic && all.strike);
        QCOMPARE(all.underline, CharFormat::Underline::Single);
        QCOMPARE(all.foreground, QColor(255, 0, 0));
        QCOMPARE(all.background, QColor(0, 0, 255));
        QCOMPARE(run("s").vertical, CharFormat::Vertical::Super);
        QCOMPARE(run("d").vertical, CharFormat::Vertical::Sub);
        QCOMPARE(run("u").baselineOffset, 25.0);   // 3 pt of 12
        // \dn4 lowers by 4 half-points, 2 pt of a 12 pt font; a lowered baseline is negative.
        QCOMPARE(run("n").baselineOffset, -2 / 12.0 * 100);
        // \expnd counts quarter-points, so 4 gives 1 pt; \expndtw on the next line counts twips,
        // so -10 gives -0.5 pt.
        QCOMPARE(run("e").letterSpacing, 1.0);
        QCOMPARE(run("t").letterSpacing, -0.5);
        QVERIFY(run("k").kerning);
        QCOMPARE(run("c").caps, CharFormat::Caps::All);
        QCOMPARE(run("m").caps, CharFormat::Caps::Small);
        QVERIFY(run("h").hidden);
        QVERIFY(run("o").outline);
        QVERIFY(run("w").shadow);
        QCOMPARE(run("2").underline, CharFormat::Underline::Double);
        QCOMPARE(run("3").underline, CharFormat::Underline::Wave);
        QCOMPARE(run("4").underline, CharFormat::Underline::Dotted);
        QCOMPARE(run("5").underline, CharFormat::Underline::Thick);
        // Switched off again, or reset by \plain: the same format as the text around, one run.
        QCOMPARE(run("xp"), base);
    }

    // \pard resets the paragraph format before each set of words, so a setting from one paragraph
    // must not turn up in the next.
    void paragraphFormats()
    {
        const RichText t = parsed("{\\rtf1 \\pard\\qc\\li720\\ri360\\fi-180\\sb120\\sa240\\sl360\\slmult1 a\\par"
                                  "\\pard\\qr\\sl-280\\slmult0\\tqr\\tx1440\\tqc\\tx2880\\tqdec\\tx4320\\tx5760\\rtlpar b\\par"
                                  "\\pard\\qj\\sl300 c\\page d\\par\\pard\\slleading120 e\\par\\pard\\pagebb f}");
        QCOMPARE(t.text(), QString("a\nb\nc\nd\ne\nf"));
        const BlockFormat &a = t.paragraphs[0].format;
        QCOMPARE(a.alignment, BlockFormat::Alignment::Center);
        // Indents and spacing come in twips and are stored in points: 720 / 20 = 36, and -180 / 20
        // = -9 for a hanging first line.
        QCOMPARE(a.leftIndent, 36.0);
        QCOMPARE(a.rightIndent, 18.0);
        QCOMPARE(a.firstLineIndent, -9.0);
        QCOMPARE(a.spaceBefore, 6.0);
        QCOMPARE(a.spaceAfter, 12.0);
        QCOMPARE(a.lineHeightKind, BlockFormat::LineHeight::Proportional);
        // With \slmult1 the value is a multiple of a single line of 240, so 360 / 240 gives 150
        // percent.
        QCOMPARE(a.lineHeight, 150.0);
        const BlockFormat &b = t.paragraphs[1].format;
        QCOMPARE(b.alignment, BlockFormat::Alignment::Right);
        // Without the multiple, the sign picks the kind: -280 means exactly 14 pt here, and 300 in
        // the next paragraph means at least 15 pt.
        QCOMPARE(b.lineHeightKind, BlockFormat::LineHeight::Exactly);
        QCOMPARE(b.lineHeight, 14.0);
        // A kind word such as \tqr applies to the next \tx alone, so the last stop at 5760 / 20 =
        // 288 is a left one again.
        QCOMPARE(b.tabs, (QList<TabStop>{{72, TabStop::Kind::Right}, {144, TabStop::Kind::Center},
                                        {216, TabStop::Kind::Decimal}, {288, TabStop::Kind::Left}}));
        QCOMPARE(b.direction, BlockFormat::Direction::RightToLeft);
        const BlockFormat &c = t.paragraphs[2].format;
        QCOMPARE(c.alignment, BlockFormat::Alignment::Justify);
        QCOMPARE(c.lineHeightKind, BlockFormat::LineHeight::AtLeast);
        QCOMPARE(c.lineHeight, 15.0);
        // \page inside a paragraph splits it: "c" ends without a break, and "d" starts on a new
        // page.
        QVERIFY(!c.pageBreakBefore);
        QVERIFY(t.paragraphs[3].format.pageBreakBefore);
        QCOMPARE(t.paragraphs[4].format.lineHeightKind, BlockFormat::LineHeight::Leading);
        QVERIFY(t.paragraphs[5].format.pageBreakBefore);
        // The last \pard has to clear the justification set for "c".
        QCOMPARE(t.paragraphs[5].format.alignment, BlockFormat::Alignment::Left);
    }

    void hyperlinks_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("link");
        QTest::newRow("quoted") << QByteArray("{\\rtf1 {\\field{\\*\\fldinst{HYPERLINK \"https://a.org/x\"}}{\\fldrslt{go}}}}")
                                << QString("https://a.org/x");
        QTest::newRow("bare") << QByteArray("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK https://a.org }{\\fldrslt go}}}")
                              << QString("https://a.org");
        // The escaped backslash makes the field instruction read \l "top". That switch names a
        // place within the document, hence the leading #.
        QTest::newRow("anchor switch") << QByteArray("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \\\\l \"top\"}{\\fldrslt go}}}")
                                       << QString("#top");
    }

    void hyperlinks()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, link);
        const RichText t = parsed(rtf);
        QCOMPARE(t.text(), QString("go"));
        QCOMPARE(firstFormat(t).link, link);
    }

    // The space and "out" lie outside the field's group, so they need a second run whose link is
    // empty.
    void linkEndsWithItsField()
    {
        const RichText t = parsed("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt in}} out}");
        QCOMPARE(t.paragraphs[0].runs.size(), 2);
        QCOMPARE(t.paragraphs[0].runs[1].format.link, QString());
    }

    // Rows with the same cell edges belong to one table. The paragraphs count on through the
    // cells: 0 is "before", 1 to 5 are A, B1, B2, C and D, and 6 is "after". A \par inside a cell
    // keeps row and column, and -1 marks a paragraph outside tables.
    void tables()
    {
        const RichText t = parsed("{\\rtf1 before\\par"
                                  "\\trowd\\cellx2000\\cellx5000\\pard\\intbl A\\cell B1\\par B2\\cell\\row"
                                  "\\trowd\\cellx2000\\cellx5000\\pard\\intbl C\\cell D\\cell\\row"
                                  "\\pard after\\par}");
        QCOMPARE(t.text(), QString("before\nA\nB1\nB2\nC\nD\nafter"));
        QCOMPARE(t.tables.size(), 1);
        QCOMPARE(t.tables[0], (TableShape{2, 2, {2000, 5000}}));
        QCOMPARE(t.paragraphs[2].table, 0);
        QCOMPARE(t.paragraphs[2].column, 1);
        QCOMPARE(t.paragraphs[3].column, 1);
        QCOMPARE(t.paragraphs[4].row, 1);
        QCOMPARE(t.paragraphs[6].table, -1);
    }

    // The cell edges become known after x and y have been read, so the reader has to apply them to
    // cells it already holds. The expected text starts with an empty paragraph because the table
    // opens the file.
    void tableWithRowPropertiesAtItsEnd()
    {
        // Word repeats the row definition after the cells.
        const RichText t = parsed("{\\rtf1 \\pard\\intbl x\\cell y\\cell\\pard\\intbl{\\trowd\\cellx1000\\cellx3000\\row}\\pard z\\par}");
        QCOMPARE(t.tables.size(), 1);
        QCOMPARE(t.tables[0].cellEdges, (QList<int>{1000, 3000}));
        // A table always stands between two paragraphs in the document.
        QCOMPARE(t.text(), QString("\nx\ny\nz"));
    }

    // The rows follow each other directly, but their edges differ, one cell against two, so they
    // cannot share a table shape.
    void rowsOfAnotherWidthMakeANewTable()
    {
        const RichText t = parsed("{\\rtf1 \\trowd\\cellx1000\\intbl a\\cell\\row\\trowd\\cellx1000\\cellx2000\\intbl b\\cell c\\cell\\row\\pard}");
        QCOMPARE(t.tables.size(), 2);
        QCOMPARE(t.tables[1].columns, 2);
    }

    // Expected entries are in alphabetical order, as describe() returns them. Lengths turn from
    // twips into points, while the view mode and zoom keep their numbers.
    void documentAttributes_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("minimal reports none") << QByteArray("{\\rtf1 hi}") << QStringList();
        QTest::newRow("letter with inch margins")
            << QByteArray("{\\rtf1\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440 x}")
            << QStringList{"BottomMargin=72", "LeftMargin=72", "PaperSize=612x792", "RightMargin=72", "TopMargin=72"};
        // 16838 / 20 = 841.9; the missing width falls back to 612 pt.
        QTest::newRow("one side takes the default other")
            << QByteArray("{\\rtf1\\paperh16838 x}") << QStringList{"PaperSize=612x841.9"};
        // A stated width of 0 is a value, not a gap, so only the height takes its default of 792
        // pt.
        QTest::newRow("zero width kept") << QByteArray("{\\rtf1\\paperw0 x}") << QStringList{"PaperSize=0x792"};
        QTest::newRow("view")
            << QByteArray("{\\rtf1\\vieww12000\\viewh8000\\viewkind1\\viewscale150\\deftab720 x}")
            << QStringList{"DefaultTabInterval=36", "ViewMode=1", "ViewSize=600x400", "ViewZoom=150"};
        // Titles go through the document's code page like body text. The creation time has no
        // \sec, so its seconds read 00.
        QTest::newRow("info")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1251{\\info{\\title \\'cf\\'e8\\'f1\\'fc\\'ec\\'ee}{\\subject S}{\\author A}{\\*\\company C}"
                          "{\\keywords K}{\\doccomm D}{\\creatim\\yr2024\\mo3\\dy5\\hr14\\min7}{\\revtim\\yr2025\\mo1\\dy2\\hr3\\min4\\sec5}}x}")
            << QStringList{"Author=A", "Comment=D", "Company=C", "CreationTime=2024-03-05 14:07:00", "Keywords=K",
                           "ModificationTime=2025-01-02 03:04:05", "Subject=S", QString::fromUtf8("Title=Письмо")};
    }

    void documentAttributes()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QStringList, expected);
        const RichTextContent content(rtf);
        QCOMPARE(DocumentAttribute::describe(content.documentAttributes()), expected);
    }

    // Code 1 means content that is refused although it can be read; code 259 means data that
    // breaks the reader's rules or limits.
    void refused_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<int>("code");
        const QString rtf = rtfErrorDomain;
        const QString cocoa = cocoaErrorDomain;
        QTest::newRow("nested table cell") << QByteArray("{\\rtf1 \\intbl a\\nestcell}") << rtf << 1;
        QTest::newRow("table level 2") << QByteArray("{\\rtf1 \\itap2 a}") << rtf << 1;
        // An escaped backslash comes first and \pict follows, a form the screen on raw bytes lets
        // through, so the reader itself must refuse it.
        QTest::newRow("picture after an escaped backslash")
            << QByteArray("{\\rtf1 \\\\\\pict x}") << rtf << 1;
        // Skipping an unknown group still means looking at its control words, or the picture would
        // be dropped unnoticed.
        QTest::newRow("picture after an escaped backslash, skipped group")
            << QByteArray("{\\rtf1 {\\*\\foo \\\\\\pict}}") << rtf << 1;
        QTest::newRow("macOS attachment")
            << QByteArray("{\\rtf1 {{\\NeXTGraphic a.png \\width640 \\height480}\\'ac}}") << rtf << 1;
        // The \* mark normally permits skipping an unknown destination, but a drawing object is
        // refused all the same.
        QTest::newRow("drawing object") << QByteArray("{\\rtf1 {\\*\\do\\dobxpage}}") << rtf << 1;
        QTest::newRow("too many columns")
            << QByteArray("{\\rtf1 \\intbl " + QByteArray("x\\cell ").repeated(64) + "\\row}") << rtf << 1;
        QTest::newRow("groups nested too deep")
            << QByteArray("{\\rtf1 " + QByteArray("{").repeated(1100) + "}") << cocoa << 259;
        // The length asks for 100 bytes where four are left, so stepping over them would run past
        // the end of the data.
        QTest::newRow("bin beyond the end") << QByteArray("{\\rtf1 \\bin100 abc}") << cocoa << 259;
        QTest::newRow("negative bin") << QByteArray("{\\rtf1 \\bin-5 abc}") << cocoa << 259;
        QTest::newRow("parameter overflow") << QByteArray("{\\rtf1 \\fs99999999999 a}") << cocoa << 259;
        // 3000000000 fits a 64-bit number but is above 2147483647, the largest 32-bit int.
        QTest::newRow("parameter beyond int") << QByteArray("{\\rtf1 \\fs3000000000 a}") << cocoa << 259;
        QTest::newRow("word too long") << QByteArray("{\\rtf1 \\" + QByteArray(80, 'a') + " x}") << cocoa << 259;
    }

    // The expected text follows from the code, so a row does not have to name it. Another
    // exception type would not be caught here.
    void refused()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, domain);
        QFETCH(int, code);
        try {
            RichTextContent content(rtf);
            QFAIL("accepted");
        } catch (const Error &error) {
            QCOMPARE(error.domain, domain);
            QCOMPARE(error.code, code);
            QCOMPARE(error.description, L(QString::fromLatin1(code == 1 ? "rtfUnsupported" : "rtfInvalid")));
        }
    }

    // With the outer group this makes 1001 open groups, hence the 1001 closing braces. Together
    // with the refused row of 1100 it brackets the depth limit.
    void depthJustInsideTheLimitReads()
    {
        const QByteArray rtf = "{\\rtf1 " + QByteArray("{").repeated(1000) + "deep" + QByteArray("}").repeated(1001);
        QCOMPARE(parsed(rtf).text(), QString("deep"));
    }

    void everyRunStatesFontSizeAndColour()
    {
        // The editor's defaults must never show through: even a bare file has explicit formats.
        QTextDocument document;
        parsed("{\\rtf1 hi}").loadInto(document);
        // This is the first fragment of the first block, read from the loaded document and not
        // from the model.
        const QTextCharFormat format = document.begin().begin().fragment().charFormat();
        QVERIFY(!format.fontFamilies().toStringList().isEmpty());
        // The size is set in pixels, so a check for a point size would not find it.
        QVERIFY(format.hasProperty(QTextFormat::FontPixelSize));
        QVERIFY(format.hasProperty(QTextFormat::ForegroundBrush));
    }
};

TAVELIN_TEST_MAIN(RtfReaderTest)
#include "RtfReaderTest.moc"
