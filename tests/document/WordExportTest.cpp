/*
 * Exports plain text and a formatted document as docx archives and judges the result from outside.
 * The system unzip command tests the archive and prints its main part, whose XML the tests search
 * for expected fragments. Plain text is also read back through WordPackage, and the last test has
 * LibreOffice convert an export when that program is found.
 */
#include "app/settings/Settings.h"
#include "document/WordExport.h"
#include "document/word/WordPackage.h"
#include "support/TestMain.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

namespace {
// Runs unzip twice on a temporary copy: -tq sets the exit code that fills valid, and -p prints the
// named part to standard output. A part that is not in the archive yields empty bytes, so a
// caller's contains() check fails.
QByteArray unzipPart(const QByteArray &archive, const QString &part, bool *valid = nullptr)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("out.docx"));
    file.open(QIODevice::WriteOnly);
    file.write(archive);
    file.close();
    QProcess test;
    test.start("/usr/bin/unzip", {"-tq", file.fileName()});
    test.waitForFinished();
    if (valid)
        *valid = test.exitCode() == 0;
    QProcess unzip;
    unzip.start("/usr/bin/unzip", {"-p", file.fileName(), part});
    unzip.waitForFinished();
    return unzip.readAllStandardOutput();
}
}

// Qt Test runs the private slots as tests; a slot ending in _data supplies rows for the slot of
// the same name, which then runs once per row.
class WordExportTest : public QObject {
    Q_OBJECT

private slots:
    void plainTextBecomesOneParagraphPerLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("contains");
        QTest::newRow("escaped markup") << "a < b & c" << QByteArray("a &lt; b &amp; c");
        QTest::newRow("tab element") << "a\tb" << QByteArray("<w:tab/>");
        QTest::newRow("line separator as a break") << QString("a\u2028b") << QByteArray("<w:br/>");
        // A filled paragraph that opens this way would match too. The read-back comparison, which
        // expects two line feeds in a row, shows that the blank line survived.
        QTest::newRow("empty paragraph kept") << "a\n\nb" << QByteArray("<w:p><w:pPr>");
        QTest::newRow("cyrillic as utf-8") << QString("Привет") << QString("Привет").toUtf8();
    }
    void plainTextBecomesOneParagraphPerLine()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, contains);
        TypingAttributes attributes = Settings::shared().attributes();
        // Fixes the ink so that the colour check below can expect 000000 whatever the stored
        // settings hold.
        attributes.ink = Qt::black;
        const QByteArray archive = WordExport::fromPlainText(text, attributes);
        bool valid = false;
        const QByteArray xml = unzipPart(archive, "word/document.xml", &valid);
        QVERIFY(valid);
        QVERIFY2(xml.contains(contains), xml.constData());
        QVERIFY(xml.contains("<w:color w:val=\"000000\"/>"));
        // Our own reader gets the same flat text back.
        QCOMPARE(WordPackage(archive).text(), QString(text).replace(QChar(0x2028), QLatin1Char('\n')));
    }

    void richTextKeepsRunAndParagraphFormats()
    {
        QTextDocument document;
        QTextCursor cursor(&document);
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        cursor.setBlockFormat(centred);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        bold.setFontFamilies({"Georgia"});
        bold.setFontPointSize(14);
        cursor.insertText("Title", bold);
        // The explicit default format keeps the new block from taking over the title's centring.
        cursor.insertBlock(QTextBlockFormat());
        QTextCharFormat red;
        red.setForeground(QColor(0xC0, 0x10, 0x20));
        red.setFontItalic(true);
        cursor.insertText("body", red);
        const QByteArray xml = unzipPart(WordExport::fromDocument(document), "word/document.xml");
        QVERIFY(xml.contains("<w:jc w:val=\"center\"/>"));
        QVERIFY(xml.contains("<w:rFonts w:ascii=\"Georgia\""));
        QVERIFY(xml.contains("<w:b/>"));
        // Word counts font sizes in half-points, so 14 pt becomes 28.
        QVERIFY(xml.contains("<w:sz w:val=\"28\"/>"));
        QVERIFY(xml.contains("<w:i/>"));
        QVERIFY(xml.contains("<w:color w:val=\"C01020\"/>"));
    }

    void aWordProcessorReadsTheExport()
    {
        const QString office = QStandardPaths::findExecutable("soffice");
        if (office.isEmpty())
            QSKIP("LibreOffice is not installed");
        QTemporaryDir dir;
        QFile file(dir.filePath("export.docx"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(WordExport::fromPlainText("First line\nSecond line", Settings::shared().attributes()));
        file.close();
        QProcess convert;
        // A profile inside the temporary directory keeps this run apart from the user's own
        // LibreOffice profile and from an instance already open.
        convert.start(office, {"--headless", "-env:UserInstallation=file://" + dir.filePath("profile"), "--convert-to",
                               "txt:Text", "--outdir", dir.path(), file.fileName()});
        QVERIFY(convert.waitForFinished(120000));
        QFile text(dir.filePath("export.txt"));
        QVERIFY(text.open(QIODevice::ReadOnly));
        // A byte-order mark and a final line end may surround the converted text, so both go
        // before the split, which accepts either line end style.
        QCOMPARE(QString::fromUtf8(text.readAll()).remove(QChar(0xFEFF)).trimmed().split(QRegularExpression("\\r?\\n")),
                 (QStringList{"First line", "Second line"}));
    }
};

TAVELIN_TEST_MAIN(WordExportTest)
#include "WordExportTest.moc"
