// Printing through QPrinter into a PDF file, checked from outside with poppler's tools.
#include "document/PrintTextView.h"
#include "document/TavelinDocument.h"
#include "platform/DocumentTypes.h"

#include "support/PopplerTools.h"
#include "support/TestMain.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

using namespace PopplerTools;

namespace {
std::unique_ptr<TavelinDocument> documentWith(const QByteArray &bytes, const QString &type)
{
    auto document = std::make_unique<TavelinDocument>();
    document->read(bytes, type);
    return document;
}

// Takes the steps of a print job in order: the operation is made from the document, the printer is
// pointed at a PDF file, then configure() applies the page set-up before print(). An empty result
// means that print() reported a failure.
QString printToPdf(const TavelinDocument &document, const QString &path)
{
    const PrintOperation operation = PrintOperation::forDocument(document);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    operation.configure(printer);
    return operation.print(printer) ? path : QString();
}

// The document words stand before the first text, where RTF expects paper size and margins. Those
// are given in twips, 20 to the point; \fs counts half points, so \fs24 is 12 points.
QByteArray rtf(const QByteArray &documentWords, const QByteArray &body)
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}" + documentWords + "\\f0\\fs24 " + body + "\\par}";
}
}

class PrintTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("poppler-utils are not installed");
    }

    void plainTextPrintsEveryLineOnceOnA4()
    {
        QStringList source;
        // Numbers are padded to three digits, so each line starts with a word of its own that can
        // be checked for order.
        for (int i = 1; i <= 120; ++i)
            source << QStringLiteral("line%1 of the printed text").arg(i, 3, 10, QLatin1Char('0'));
        auto document = documentWith(source.join('\n').toUtf8(), DocumentTypes::plainText);
        QTemporaryDir dir;
        const QString pdf = printToPdf(*document, dir.filePath("plain.pdf"));
        QVERIFY(!pdf.isEmpty());
        // Keeps a copy for looking at, since the temporary folder is deleted at the end of the
        // test.
        if (qEnvironmentVariableIsSet("TAVELIN_KEEP_PRINT"))
            QFile::copy(pdf, qEnvironmentVariable("TAVELIN_KEEP_PRINT"));
        // Both spellings of A4 are accepted, exact and rounded to whole points.
        QVERIFY2(info(pdf, "Page size").startsWith("595.28 x 841.89") || info(pdf, "Page size").startsWith("595 x 842"),
                 qPrintable(info(pdf, "Page size")));

        const QList<Word> all = words(pdf);
        QList<Word> firsts;
        for (const Word &w : all)
            if (w.text.startsWith("line"))
                firsts << w;
        // Exactly 120 shows that no line is lost at a page break or printed on both sides of it.
        QCOMPARE(firsts.size(), 120);
        for (int i = 0; i < 120; ++i)
            QCOMPARE(firsts[i].text, QStringLiteral("line%1").arg(i + 1, 3, 10, QLatin1Char('0')));
        QVERIFY2(qAbs(firsts[0].xMin - 50) < 0.6, qPrintable(QString::number(firsts[0].xMin)));
        // The first line lies in the first 18-pt slot below the 50-pt top margin.
        QVERIFY(firsts[0].yMin >= 50 && firsts[0].yMin < 50 + 18);
        // 18-pt pitch; no line below the bottom margin.
        QCOMPARE(firsts[1].yMin - firsts[0].yMin, 18.0);
        QVERIFY(std::abs((firsts[2].yMin - firsts[1].yMin) - 18) < 0.01);
        for (const Word &w : firsts)
            QVERIFY(w.yMax <= 841.89 - 50 + 0.5);
        // Between the margins 841.89 - 100 = 741.89 points are left, room for 41 whole lines of
        // 18, so 120 lines need 41 + 41 + 38, three pages.
        QVERIFY(firsts.last().page >= 3);
        // The last line stands on the last page, so no blank page follows.
        QCOMPARE(info(pdf, "Pages").toInt(), firsts.last().page);
    }

    void pageSetUp_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QSizeF>("paper");
        QTest::addColumn<double>("width");
        // Plain text has margins of 50 points: 595.28 - 100 = 495.28.
        QTest::newRow("plain text on A4") << QByteArray() << QSizeF(595.28, 841.89) << 495.28;
        // 12240 by 15840 twips is 612 by 792 points, and 1440 twips is 72 points, so the width is
        // 612 - 144 = 468.
        QTest::newRow("RTF letter with inch margins")
            << rtf("\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440", "Letter")
            << QSizeF(612, 792) << 468.0;
        // One unusable side discards the whole paper size, height included, but not the margins.
        QTest::newRow("RTF paper of zero width keeps A4, margins still apply")
            << rtf("\\paperw0\\paperh15840\\margl1440\\margr1440", "Zero") << QSizeF(595.28, 841.89) << 595.28 - 144;
        // Two margins of 7200 twips take 720 points from a 612-point page, which would leave -108;
        // the width is held at 72 instead.
        QTest::newRow("RTF margins wider than the page")
            << rtf("\\paperw12240\\paperh15840\\margl7200\\margr7200", "Wide") << QSizeF(612, 792) << 72.0;
    }
    void pageSetUp()
    {
        QFETCH(QByteArray, source);
        QFETCH(QSizeF, paper);
        QFETCH(double, width);
        auto document = source.isEmpty() ? documentWith("plain", DocumentTypes::plainText)
                                         : documentWith(source, DocumentTypes::rtf);
        for (int run = 0; run < 2; ++run) {  // a second job starts from the same set-up
            const PrintOperation operation = PrintOperation::forDocument(*document);
            QCOMPARE(operation.paper, paper);
            QCOMPARE(operation.view->size().width(), width);
        }
    }

    void rtfLetterPrintsOnLetterAtItsMargin()
    {
        auto document = documentWith(rtf("\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440",
                                          "Letter page"),
                                     DocumentTypes::rtf);
        QTemporaryDir dir;
        const QString pdf = printToPdf(*document, dir.filePath("letter.pdf"));
        QVERIFY(info(pdf, "Page size").startsWith("612 x 792"));
        const QList<Word> all = words(pdf);
        QVERIFY(!all.isEmpty());
        QCOMPARE(all.first().text, QStringLiteral("Letter"));
        // The left margin of 1440 twips puts the first word 72 points from the edge.
        QVERIFY(qAbs(all.first().xMin - 72) < 0.6);
    }

    void plainTextIsElevenPointBlackWithFixedLines()
    {
        auto document = documentWith("a\nb", DocumentTypes::plainText);
        const PrintOperation operation = PrintOperation::forDocument(*document);
        const QTextDocument &text = operation.view->document();
        const QTextCharFormat chars = text.begin().charFormat();
        QCOMPARE(chars.foreground().color(), QColor(Qt::black));
        QCOMPARE(chars.font().pixelSize(), 11);
        QCOMPARE(text.begin().blockFormat().lineHeight(), 18.0);
        // Two lines at a fixed height of 18 make 36, whatever the font's own line spacing.
        QCOMPARE(operation.view->size().height(), 36.0);
        // The document's own text is never restyled by printing.
        QVERIFY(document->storage().begin().charFormat().foreground().color() != QColor(Qt::black)
                || document->storage().begin().blockFormat().lineHeight() != 18.0);
    }

    void emptyDocumentPrintsOnePage()
    {
        auto document = documentWith("", DocumentTypes::plainText);
        const PrintOperation operation = PrintOperation::forDocument(*document);
        // An empty text still has one line, 18 points high, and that is what gives the job a page
        // to print.
        QCOMPARE(operation.view->size().height(), 18.0);
        QTemporaryDir dir;
        const QString pdf = printToPdf(*document, dir.filePath("empty.pdf"));
        QCOMPARE(info(pdf, "Pages"), QStringLiteral("1"));
    }
};

TAVELIN_TEST_MAIN(PrintTest)
#include "PrintTest.moc"
