/*
 * Checks that rich text survives being written as RTF and read back, using seeded random texts,
 * one hand-built text and fixture files. The random helpers work from the inside out: character
 * and block formats go into paragraphs, paragraphs and table shapes into a text, and that text
 * passes through a QTextDocument before a test sees it. RtfWriter then turns it into bytes and
 * RichTextContent reads them back for comparison. Fixture tests take the reading half alone, or
 * hand rewritten files to soffice. Tests that need soffice or rtfprobe skip themselves when the
 * program is absent.
 */
#include "document/rtf/RichTextContent.h"
#include "document/rtf/RtfWriter.h"
#include "support/TestMain.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTextDocument>

namespace {
// Texts of every script and of the characters RTF writes specially.
const QStringList pieces = {
    "plain words ", QString::fromUtf8("Привет, мир "), QString::fromUtf8("ёЁ "), QString::fromUtf8("日本語 "),
    QString::fromUtf8("😊🎉 "), QString::fromUtf8("café ɐ "), QString::fromUtf8("שלום "), "\\pict ", "\\\\header{x} ",
    "{braces} ", "\t", QString(QChar(0x2028)), QString(QChar(0x00A0)), QString(QChar(0x00AD)), QString(QChar(0x2011)),
    QString::fromUtf8("— «» “” "), "?;", QString(QChar(0x0001)), QString(QChar(0xF0B7)),
};
// The semicolon in one name matters because RTF ends a font table entry with that character, and
// the Cyrillic name cannot be written as plain ASCII.
const QStringList families = {"Helvetica", "Times New Roman", "Courier;Odd", QString::fromUtf8("Шрифт"), "PT Serif"};

// Takes its choices from the caller's generator, so adding, removing or moving a draw changes each
// text generated after it for the same seed.
CharFormat randomFormat(QRandomGenerator &random)
{
    CharFormat f;
    f.family = families[random.bounded(int(families.size()))];
    // The upper bound is exclusive, so sizes run from 6 to 29.5 points in half-point steps, the
    // unit RTF uses for font sizes. A finer step could not come back equal.
    f.pointSize = random.bounded(12, 60) / 2.0;
    f.bold = random.bounded(2);
    f.italic = random.bounded(2);
    // Values 0 to 6 are drawn. An enumerator with a higher number would go untested until the
    // bound is raised, and the same holds for the other casts from a bounded draw.
    f.underline = CharFormat::Underline(random.bounded(7));
    f.strike = random.bounded(4) == 0;
    f.foreground = QColor(random.bounded(256), random.bounded(256), random.bounded(256));
    if (random.bounded(3) == 0)
        f.background = QColor(random.bounded(256), random.bounded(256), random.bounded(256));
    f.vertical = CharFormat::Vertical(random.bounded(3));
    // The offset is a percentage of the font size, so the size must be set first. A draw of 6 with
    // a plus sign at 12 points is 3 points, stored as 25. Drawing in half points matches the step
    // of RTF's raised and lowered text.
    if (random.bounded(4) == 0)
        f.baselineOffset = (random.bounded(1, 12) * (random.bounded(2) ? 1 : -1)) / 2.0 / f.pointSize * 100.0;
    // Gives -2.0 to 1.95 points in steps of a twentieth of a point, which RTF can hold as whole
    // twips.
    if (random.bounded(4) == 0)
        f.letterSpacing = random.bounded(-40, 40) / 20.0;
    f.kerning = random.bounded(2);
    f.caps = CharFormat::Caps(random.bounded(3));
    f.hidden = random.bounded(6) == 0;
    f.outline = random.bounded(6) == 0;
    f.shadow = random.bounded(6) == 0;
    // The first target holds quotes and a backslash, both special in an RTF field instruction. The
    // second points to a mark inside the document.
    if (random.bounded(5) == 0)
        f.link = random.bounded(2) ? QStringLiteral("https://example.org/a?b=\"c\"\\d") : QStringLiteral("#mark");
    return f;
}

BlockFormat randomBlock(QRandomGenerator &random)
{
    BlockFormat b;
    b.alignment = BlockFormat::Alignment(random.bounded(4));
    // Dividing a whole number by 20 yields lengths that are whole twips, here 0 to 99.95 points.
    // The other indents and the spacing below follow the same rule.
    b.leftIndent = random.bounded(0, 2000) / 20.0;
    b.rightIndent = random.bounded(0, 2000) / 20.0;
    b.firstLineIndent = random.bounded(-500, 500) / 20.0;
    b.spaceBefore = random.bounded(0, 400) / 20.0;
    b.spaceAfter = random.bounded(0, 400) / 20.0;
    b.lineHeightKind = BlockFormat::LineHeight(random.bounded(5));
    // RTF counts proportional height in 240ths of a line, so a draw of 240 becomes 100 percent and
    // the range is about 83 to 300. Single keeps the default height, and the remaining kinds get a
    // length in points.
    if (b.lineHeightKind == BlockFormat::LineHeight::Proportional)
        b.lineHeight = random.bounded(200, 720) / 2.4;
    else if (b.lineHeightKind != BlockFormat::LineHeight::Single)
        b.lineHeight = random.bounded(100, 900) / 20.0;
    for (int i = random.bounded(3); i > 0; --i)
        b.tabs.append(TabStop{random.bounded(1, 9000) / 20.0, TabStop::Kind(random.bounded(4))});
    // Stops are drawn in no particular order, so they are sorted by position before the format is
    // handed on.
    std::sort(b.tabs.begin(), b.tabs.end(), [](const TabStop &a, const TabStop &c) { return a.position < c.position; });
    b.direction = BlockFormat::Direction(random.bounded(3));
    b.pageBreakBefore = random.bounded(8) == 0;
    return b;
}

Paragraph randomParagraph(QRandomGenerator &random)
{
    Paragraph p;
    p.format = randomBlock(random);
    p.mark = randomFormat(random);
    // The mark is the format of the paragraph's end, not of a run, so the random link is taken off
    // it.
    p.mark.link.clear();
    // Runs are added through RichText::append, which needs a text to work on. This throwaway one
    // has a single paragraph, whose runs are then copied out.
    RichText holder;
    holder.paragraphs.append(Paragraph{});
    // One draw in five is zero, which leaves a paragraph without runs, where the mark is the only
    // character format.
    for (int i = random.bounded(5); i > 0; --i) {
        const CharFormat format = randomFormat(random);
        QString s;
        for (int k = random.bounded(1, 4); k > 0; --k)
            s += pieces[random.bounded(int(pieces.size()))];
        holder.append(s, format);
    }
    p.runs = holder.paragraphs[0].runs;
    return p;
}

RichText randomText(QRandomGenerator &random)
{
    RichText text;
    for (int i = random.bounded(1, 8); i > 0; --i) {
        if (random.bounded(5) == 0) {
            TableShape shape{random.bounded(1, 4), random.bounded(1, 4), {}};
            for (int c = 0; c < shape.columns; ++c)
                shape.cellEdges.append((c + 1) * random.bounded(500, 3000));
            // Taken before the append, so it is the position the new shape is about to get. The
            // cell paragraphs below refer to their table by it.
            const int index = int(text.tables.size());
            text.tables.append(shape);
            // Paragraphs are appended row by row and, within a row, column by column, with one or
            // two for each cell, so no cell is left without a paragraph.
            for (int r = 0; r < shape.rows; ++r)
                for (int c = 0; c < shape.columns; ++c)
                    for (int k = random.bounded(1, 3); k > 0; --k) {
                        Paragraph p = randomParagraph(random);
                        p.table = index;
                        p.row = r;
                        p.column = c;
                        text.paragraphs.append(p);
                    }
        } else {
            text.paragraphs.append(randomParagraph(random));
        }
    }
    // What a document holds: the value as it comes back from one.
    QTextDocument document;
    // Whatever QTextDocument drops or normalises is settled here, so a difference found later
    // comes from writing or reading RTF.
    text.loadInto(document);
    return RichText::fromDocument(document);
}

QString fixture(const QString &name)
{
    return QStringLiteral(TAVELIN_FIXTURES "/rtf/") + name;
}

// A file that cannot be opened ends the whole test program through qFatal instead of failing one
// test. That includes a text file soffice was expected to produce.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// Each name stands for a pair of files, the .rtf and its .expected.txt, so a new entry needs both.
const QStringList fixtures = {"libreoffice-en", "libreoffice-ru", "pandoc-en", "pandoc-ru", "cp1251-ansicpg", "cp1251-fcharset"};
}

class RtfRoundTripTest : public QObject {
    Q_OBJECT

private slots:
    void generatedTextsSurviveWriteAndRead()
    {
        // The fixed seed makes a failing text come back under the same index on the next run.
        QRandomGenerator random(20261218);
        DocumentAttributes attributes;
        // 595.3 points are 11906 twips and 841.9 are 16838, both whole, so the size can return
        // exactly.
        attributes.insert(DocumentAttribute::paperSize, QSizeF(595.3, 841.9));
        attributes.insert(DocumentAttribute::leftMargin, 72.0);
        attributes.insert(DocumentAttribute::title, QString::fromUtf8("Заголовок {\\pict}"));
        // Has no milliseconds, since RTF stores the creation time to the second.
        attributes.insert(DocumentAttribute::creationTime, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));
        for (int i = 0; i < 300; ++i) {
            const RichText text = randomText(random);
            const QByteArray written = RtfWriter::write(text, attributes);
            QVERIFY2(!RichTextContent::failsScreen(written), written.constData());
            // Where char is signed, bytes from 0x80 up are negative and would pass the comparison
            // without the cast.
            for (char c : written)
                QVERIFY2(static_cast<unsigned char>(c) < 0x80, "the writer writes ASCII only");
            const RichTextContent read(written);
            // Compared by hand rather than with QCOMPARE so that the failure message can show the
            // index and the whole RTF.
            if (!(read.originalText() == text))
                QFAIL(qPrintable(QStringLiteral("text %1 differs after a round trip:\n%2").arg(i).arg(QString::fromLatin1(written))));
            QCOMPARE(read.documentAttributes(), attributes);
        }
    }

    void plainTextExportReadsBack()
    {
        // A plain text written with one font, size, black and an exact line height.
        RichText text;
        CharFormat format;
        format.family = "Courier New";
        format.pointSize = 11;
        for (const QString &line : {QString("First line"), QString(), QString::fromUtf8("Последняя")}) {
            Paragraph p;
            p.format.lineHeightKind = BlockFormat::LineHeight::Exactly;
            p.format.lineHeight = 18;
            p.mark = format;
            // An empty line gets no run, so its font and size must come back through the paragraph
            // mark.
            if (!line.isEmpty())
                p.runs.append({line, format});
            text.paragraphs.append(p);
        }
        const QByteArray written = RtfWriter::write(text);
        // 18 points times 20 is 360 twips. The minus sign is RTF's way of marking an exact height,
        // where a positive value would mean a minimum.
        QVERIFY(written.contains("\\sl-360\\slmult0"));
        QCOMPARE(RichTextContent(written).originalText(), text);
    }

    void fixturesReadToTheTextLibreOfficeShows_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : fixtures)
            QTest::newRow(qPrintable(name)) << name;
    }

    void fixturesReadToTheTextLibreOfficeShows()
    {
        QFETCH(QString, name);
        const RichTextContent content(readAll(fixture(name + ".rtf")));
        // The whole text is compared, so a line break at the end of the expected file counts too.
        QCOMPARE(content.originalText().text(), QString::fromUtf8(readAll(fixture(name + ".expected.txt"))));
    }

    void fixtureFormats()
    {
        const RichTextContent content(readAll(fixture("libreoffice-en.rtf")));
        const RichText &t = content.originalText();
        QCOMPARE(t.tables.size(), 1);
        QCOMPARE(t.tables[0].rows, 3);
        QCOMPARE(t.tables[0].columns, 2);
        bool bold = false, italic = false, link = false;
        for (const Paragraph &p : t.paragraphs)
            for (const TextRun &run : p.runs) {
                // Matching the run's complete text also checks where runs begin and end: a bold
                // run that took in a neighbouring space would not count.
                bold |= run.text == "bold" && run.format.bold;
                italic |= run.text == "reader" && run.format.italic;
                link |= run.text == "link" && run.format.link == "https://example.org/page";
            }
        QVERIFY(bold && italic && link);
        QVERIFY(content.documentAttributes().contains(DocumentAttribute::paperSize));
    }

    void rewrittenFixturesOpenInLibreOfficeWithTheSameText()
    {
        const QString soffice = QStandardPaths::findExecutable("soffice");
        if (soffice.isEmpty())
            QSKIP("LibreOffice (soffice) is not installed");
        QTemporaryDir dir;
        QStringList written;
        QHash<QString, QString> expected;
        for (const QString &name : fixtures) {
            const RichTextContent content(readAll(fixture(name + ".rtf")));
            const QString path = dir.filePath(name + ".rtf");
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(RtfWriter::write(content.originalText(), content.documentAttributes()));
            // Closing flushes the file before soffice reads it.
            out.close();
            written << path;
            expected.insert(name, content.originalText().text());
        }
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        // A profile inside the temporary folder keeps this run apart from a LibreOffice the user
        // has open, which could otherwise take over the request.
        process.start(soffice, QStringList{"-env:UserInstallation=file://" + dir.filePath("profile"), "--headless",
                                           "--convert-to", "txt:Text (encoded):UTF8", "--outdir", dir.filePath("txt")}
                                   + written);
        QVERIFY(process.waitForFinished(180000));
        for (const QString &name : fixtures) {
            QString shown = QString::fromUtf8(readAll(dir.filePath("txt/" + name + ".txt")));
            if (shown.startsWith(QChar(0xFEFF)))
                shown.remove(0, 1);
            // Only one line break is taken off, so an empty last paragraph in the text still shows
            // up in the comparison.
            if (shown.endsWith('\n'))
                shown.chop(1);
            QCOMPARE(shown, expected.value(name));
        }
    }

    void probeTool()
    {
        const QString probe = QStringLiteral(TAVELIN_TOOLS_DIR "/rtfprobe");
        if (!QFile::exists(probe))
            QSKIP("rtfprobe is not built");
        QProcess text;
        text.start(probe, {"text", fixture("cp1251-ansicpg.rtf")});
        QVERIFY(text.waitForFinished());
        QCOMPARE(text.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(text.readAllStandardOutput()), QString::fromUtf8("Привет, мир!\nЁлка и ёж\n"));
        QTemporaryDir dir;
        QFile bad(dir.filePath("bad.rtf"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // A picture group is content the probe has to refuse, with exit status 2 and the error on
        // standard error. The space after the 1 in the expected message keeps a code such as 10
        // from matching.
        bad.write("{\\rtf1 {\\pict 00}}");
        bad.close();
        QProcess refused;
        refused.start(probe, {"attrs", bad.fileName()});
        QVERIFY(refused.waitForFinished());
        QCOMPARE(refused.exitCode(), 2);
        QVERIFY(refused.readAllStandardError().contains("Tavelin.RTF 1 "));
    }
};

TAVELIN_TEST_MAIN(RtfRoundTripTest)
#include "RtfRoundTripTest.moc"
