// The PDF renderer: its checks and failures, and the pages it writes, read from outside with
// poppler's tools.
#include "document/TavelinDocument.h"
#include "document/rtf/RichTextContent.h"
#include "pdf/PDFRenderer.h"
#include "platform/DocumentTypes.h"

#include "support/PopplerTools.h"
#include "support/TestMain.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>
#include <limits>

// Lets these two types be columns of test data: addColumn and QFETCH pass values through
// QMetaType. The macro must stand at global scope, before the first use.
Q_DECLARE_METATYPE(PDFExportOptions)
Q_DECLARE_METATYPE(PDFRenderer::Geometry)

using namespace PopplerTools;

namespace {
// Writes the bytes into the temporary directory and returns the path, or an empty string when
// opening fails or the write is short. The file is closed on return, so outside tools see all of
// it; the directory must outlive their use of the path.
QString written(const QByteArray &bytes, const QTemporaryDir &dir, const QString &name = "out.pdf")
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return file.fileName();
}

// Turns a thrown Error into a value that the tests can compare, and gives nullopt when rendering
// succeeds. Other exception types pass through.
std::optional<Error> failure(const QTextDocument &text, const std::optional<DocumentAttributes> &attributes,
                             const PDFExportOptions &options)
{
    try {
        PDFRenderer::render(text, attributes, options);
    } catch (const Error &error) {
        return error;
    }
    return std::nullopt;
}

QString numberedLines(int count)
{
    QStringList lines;
    // Numbers are padded to three digits, "line001" to "line120", so a line's first word can be
    // compared exactly. Joining leaves no newline at the end, hence no empty last paragraph.
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("line%1 of the exported text").arg(i, 3, 10, QLatin1Char('0'));
    return lines.join('\n');
}

// A rich text of the given lines in one font of the given size in points.
std::unique_ptr<QTextDocument> richLines(const QString &text, int pixelSize)
{
    auto document = std::make_unique<QTextDocument>();
    document->setPlainText(text);
    QTextCursor all(document.get());
    // A character format reaches just the selected text, so the whole document is selected before
    // the font is set.
    all.select(QTextCursor::Document);
    QTextCharFormat format;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    format.setFont(font);
    all.setCharFormat(format);
    return document;
}

// A page set-up with the same margin on all four sides; sizes are in points.
DocumentAttributes pageOf(double width, double height, double margin)
{
    return {{DocumentAttribute::paperSize, QSizeF(width, height)},
            {DocumentAttribute::leftMargin, margin},
            {DocumentAttribute::rightMargin, margin},
            {DocumentAttribute::topMargin, margin},
            {DocumentAttribute::bottomMargin, margin}};
}
}

class PDFRendererTest : public QObject {
    Q_OBJECT
private slots:
    // A skip in initTestCase skips all the tests of the class, not just this function.
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("poppler-utils are not installed");
    }

    void marginValidity_data()
    {
        QTest::addColumn<double>("margin");
        QTest::addColumn<bool>("valid");
        // Both ends of the range from 10 to 45 mm are allowed; the rows at 9.99 and 45.01 pin the
        // edges from outside.
        QTest::newRow("10 mm, the least") << 10.0 << true;
        QTest::newRow("45 mm, the most") << 45.0 << true;
        QTest::newRow("9.99 mm below") << 9.99 << false;
        QTest::newRow("45.01 mm above") << 45.01 << false;
        // Every ordered comparison with NaN is false, so a check that asks only "below 10 or above
        // 45" would let it through. This row keeps the check strict.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << false;
    }
    void marginValidity()
    {
        QFETCH(double, margin);
        QFETCH(bool, valid);
        QTextDocument empty;
        // Text, profile and paper are all acceptable here, so the margin alone decides the
        // outcome.
        const auto error = failure(empty, std::nullopt, PDFExportOptions {"manuscript", margin, true, "a4"});
        QCOMPARE(!error.has_value(), valid);
        if (error) {
            QCOMPARE(error->domain, cocoaErrorDomain);
            QCOMPARE(error->code, CocoaError::validation);
        }
    }

    void failures_data()
    {
        // The expected codes fall into three groups: 1570 for refused options, 512 for an unusable
        // rich text page set-up, and 640 when the text can't be laid out within the limits.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixelSize");  // 0: plain text
        QTest::addColumn<DocumentAttributes>("attributes");
        QTest::addColumn<PDFExportOptions>("options");
        QTest::addColumn<int>("code");
        const PDFExportOptions original {"original", 25, true, "a4"};
        QTest::newRow("margin 9 refused before anything, even for no text")
            << QString() << 0 << DocumentAttributes() << PDFExportOptions {"manuscript", 9, true, "a4"} << 1570;
        // Profile names are matched with their exact letter case.
        QTest::newRow("profile in another letter case") << QString() << 0 << DocumentAttributes()
                                                        << PDFExportOptions {"Manuscript", 25, true, "a4"} << 1570;
        QTest::newRow("RTF paper 0 x 0") << "text" << 12
                                         << DocumentAttributes {{DocumentAttribute::paperSize, QSizeF(0, 0)}}
                                         << original << 512;
        // No paper is stated, so the A4 of the options applies: 595.28 - 300 - 224 leaves 71.28
        // points, just under the 72 required.
        QTest::newRow("RTF margins leave under 72 points of width")
            << "text" << 12
            << DocumentAttributes {{DocumentAttribute::leftMargin, 300.0}, {DocumentAttribute::rightMargin, 224.0}}
            << original << 512;
        QTest::newRow("RTF negative margin") << "text" << 12
                                             << DocumentAttributes {{DocumentAttribute::topMargin, -1.0}} << original
                                             << 512;
        QTest::newRow("RTF paper of no finite width")
            << "text" << 12
            << DocumentAttributes {{DocumentAttribute::paperSize, QSizeF(std::numeric_limits<double>::infinity(), 800)}}
            << original << 512;
        // A4 with 25 mm margins leaves about 841.89 - 2 × 70.87 = 700 points of height even before
        // room for the label, less than one line in an 800-pixel font needs.
        QTest::newRow("a line taller than the page") << "huge" << 800 << DocumentAttributes() << original << 640;
        // 10000 lines ending in a newline plus a last "x" make 10001 paragraphs. The body is 80 -
        // 2 × 4 = 72 points high, too low for two lines in a 40-pixel font, so each paragraph
        // takes a page and the count passes 10000 by one.
        QTest::newRow("10001 pages of one line each")
            << QString("x\n").repeated(10000) + "x" << 40 << pageOf(100, 80, 4)
            << PDFExportOptions {"original", 25, false, "a4"} << 640;
    }
    void failures()
    {
        QFETCH(QString, text);
        QFETCH(int, pixelSize);
        QFETCH(DocumentAttributes, attributes);
        QFETCH(PDFExportOptions, options);
        QFETCH(int, code);
        // A pixel size of 0 stands for plain text: the document gets no font, and nullopt goes to
        // the renderer in place of the attributes. The row's attributes are then ignored.
        auto document = pixelSize ? richLines(text, pixelSize) : std::make_unique<QTextDocument>(text);
        const auto error = failure(*document, pixelSize ? std::optional(attributes) : std::nullopt, options);
        QVERIFY(error);
        QCOMPARE(error->domain, cocoaErrorDomain);
        QCOMPARE(error->code, code);
        QVERIFY(!error->description.isEmpty());
    }

    void tenThousandPagesStillFit()
    {
        // 9999 lines and a last "x" make exactly 10000 pages, the largest count accepted; the row
        // with 10001 in failures_data holds the other side of the limit.
        auto document = richLines(QString("x\n").repeated(9999) + "x", 40);
        const QByteArray bytes =
            PDFRenderer::render(*document, pageOf(100, 80, 4), PDFExportOptions {"original", 25, false, "a4"});
        QTemporaryDir dir;
        const QString pdf = written(bytes, dir);
        QCOMPARE(info(pdf, "Pages"), QStringLiteral("10000"));
        QCOMPARE(info(pdf, "Page size"), QStringLiteral("100 x 80 pts"));
    }

    void emptyTextIsOnePage_data()
    {
        QTest::addColumn<bool>("numbers");
        QTest::newRow("numbered: the label 1") << true;
        QTest::newRow("unnumbered: blank") << false;
    }
    void emptyTextIsOnePage()
    {
        QFETCH(bool, numbers);
        QTextDocument empty;
        QTemporaryDir dir;
        // Empty text still gives a page, so the file is a valid PDF; the label is then the one
        // word on it, or there is none.
        const QString pdf = written(PDFRenderer::render(empty, std::nullopt, {"manuscript", 25, numbers, "a4"}), dir);
        QCOMPARE(info(pdf, "Pages"), QStringLiteral("1"));
        const QList<Word> all = words(pdf);
        QCOMPARE(all.size(), numbers ? 1 : 0);
        if (numbers)
            QCOMPARE(all[0].text, QStringLiteral("1"));
    }

    // What a reader of the file sees: the page, where the text and the labels stand, each line once.
    void pagesFromOutside_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<double>("margin");
        QTest::addColumn<bool>("numbers");
        QTest::addColumn<QString>("pageSize");
        QTest::addColumn<QSizeF>("exactPage");
        // The size is given twice: as pdfinfo prints it, in whole points, and exactly, since the
        // positions below are worked out from the exact height and width.
        QTest::newRow("A4, 25 mm, numbered") << "a4" << 25.0 << true << "595 x 842 pts (A4)" << QSizeF(595.28, 841.89);
        QTest::newRow("Letter, 45 mm, unnumbered")
            << "letter" << 45.0 << false << "612 x 792 pts (letter)" << QSizeF(612, 792);
    }
    void pagesFromOutside()
    {
        QFETCH(QString, paper);
        QFETCH(double, margin);
        QFETCH(bool, numbers);
        QFETCH(QString, pageSize);
        QFETCH(QSizeF, exactPage);
        const QTextDocument text(numberedLines(120));
        QTemporaryDir dir;
        const QString pdf = written(PDFRenderer::render(text, std::nullopt, {"manuscript", margin, numbers, paper}), dir);
        QCOMPARE(info(pdf, "Page size"), pageSize);
        const int pageCount = info(pdf, "Pages").toInt();
        // With fewer pages the checks on page breaks and on labels of later pages would prove
        // little.
        QVERIFY(pageCount >= 3);

        // Millimetres to points: 25 mm is 25 × 72 / 25.4 = 70.87.
        const double m = margin * 72 / 25.4;
        // Labels reserve 24 points under the body. On A4 with 25 mm the body ends at 841.89 -
        // 70.87 - 24 = 747.02; on unnumbered Letter with 45 mm at 792 - 127.56 = 664.44.
        const double bodyBottom = exactPage.height() - m - (numbers ? 24 : 0);
        QList<Word> firsts, labels;
        // The order of the tests matters. A "line…" word is kept as text even below the body, so
        // the check on its yMax catches the overrun; other words down there count as labels and
        // upset the label count.
        for (const Word &w : words(pdf)) {
            if (w.text.startsWith("line"))
                firsts << w;
            else if (w.yMin > bodyBottom)
                labels << w;
            else
                QVERIFY2(QStringList({"of", "the", "exported", "text"}).contains(w.text), qPrintable(w.text));
        }
        // Every line exactly once, in order, none past the body's bottom.
        QCOMPARE(firsts.size(), 120);
        for (int i = 0; i < 120; ++i) {
            QCOMPARE(firsts[i].text, QStringLiteral("line%1").arg(i + 1, 3, 10, QLatin1Char('0')));
            QVERIFY2(firsts[i].yMax <= bodyBottom + 0.5, qPrintable(QString::number(firsts[i].yMax)));
            // The text starts at the left margin itself, with half a point allowed for the glyph's
            // box.
            QVERIFY2(std::abs(firsts[i].xMin - m) < 0.5, qPrintable(QString::number(firsts[i].xMin)));
        }
        QVERIFY2(std::abs(firsts[0].yMin - m) < 1, qPrintable(QString::number(firsts[0].yMin)));
        // The last line is on the last page, so no blank page follows the text.
        QCOMPARE(firsts.last().page, pageCount);
        // 12-pt body text.
        QVERIFY(firsts[0].yMax - firsts[0].yMin >= 13 && firsts[0].yMax - firsts[0].yMin <= 18);

        QCOMPARE(labels.size(), numbers ? pageCount : 0);
        // Page i + 1 carries the label i + 1, so a missing, doubled or shifted number fails here.
        for (int i = 0; i < labels.size(); ++i) {
            QCOMPARE(labels[i].text, QString::number(i + 1));
            QCOMPARE(labels[i].page, i + 1);
            // The middle of the label's box is compared, not its left edge, because the width
            // grows with the number of digits.
            QVERIFY2(std::abs((labels[i].xMin + labels[i].xMax) / 2 - exactPage.width() / 2) < 1,
                     qPrintable(QString::number(labels[i].xMin)));
            // The label's top is 12 points below the body: on A4 with 25 mm, 841.89 - 70.87 - 12 =
            // 759.02 against a body end of 747.02.
            QVERIFY2(std::abs(labels[i].yMin - (exactPage.height() - m - 12)) < 1,
                     qPrintable(QString::number(labels[i].yMin)));
        }
        if (!numbers)
            return;
        // The label is grey, not black.
        tool("pdftoppm", {"-r", "72", "-f", "1", "-l", "1", "-png", pdf, dir.filePath("page")});
        // At 72 dpi a pixel is a point, so the word boxes serve as pixel coordinates unchanged.
        // pdftoppm pads the page number to the width of the page count, so the name "page-1.png"
        // holds for fewer than ten pages.
        const QImage image(dir.filePath("page-1.png"));
        QVERIFY(!image.isNull());
        int darkest = 255;
        for (int y = int(labels[0].yMin); y <= int(labels[0].yMax); ++y)
            for (int x = int(labels[0].xMin); x <= int(labels[0].xMax) + 1; ++x) {
                const QColor c = image.pixelColor(x, y);
                // Nearly equal channels mean a neutral tone, so a tinted label fails.
                QVERIFY(std::abs(c.red() - c.green()) < 8 && std::abs(c.green() - c.blue()) < 8);
                // Smoothed glyph edges blend into the white paper, so the darkest pixel comes
                // closest to the ink's real colour. It must lie between 64 and 112, neither black
                // nor pale.
                darkest = std::min(darkest, c.red());
            }
        QVERIFY2(darkest > 0x40 && darkest < 0x70, qPrintable(QString::number(darkest)));
    }

    void labelsCentreOnThePageNotTheText()
    {
        auto text = richLines("x", 12);
        // Uneven margins tell the two centres apart on Letter, 612 points wide: the page's is 306,
        // while the text area from 200 to 592 has its centre at 396.
        const DocumentAttributes attributes {{DocumentAttribute::leftMargin, 200.0}, {DocumentAttribute::rightMargin, 20.0}};
        QTemporaryDir dir;
        const QString pdf = written(PDFRenderer::render(*text, attributes, {"original", 25, true, "letter"}), dir);
        const QList<Word> all = words(pdf);
        QCOMPARE(all.size(), 2);
        QVERIFY(std::abs(all[0].xMin - 200) < 0.5);
        QVERIFY(std::abs((all[1].xMin + all[1].xMax) / 2 - 306) < 1);
    }

    void fontsFromOutside_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("family");
        QTest::newRow("manuscript is monospaced") << "manuscript" << "Mono";
        QTest::newRow("article is serif") << "article" << "Serif";
    }
    void fontsFromOutside()
    {
        QFETCH(QString, profile);
        QFETCH(QString, family);
        // Cyrillic text makes the font's Unicode map matter: without a right one, pdftotext could
        // not give the same characters back.
        const QTextDocument text("Съешь ещё этих мягких французских булок");
        QTemporaryDir dir;
        const QString pdf = written(PDFRenderer::render(text, std::nullopt, {profile, 25, false, "a4"}), dir);
        // The first two rows of pdffonts are the column titles and a rule, so the fonts start at
        // the third. One row means the whole text uses a single font, with no fallback.
        const QStringList rows = tool("pdffonts", {pdf}).split('\n', Qt::SkipEmptyParts).mid(2);
        QCOMPARE(rows.size(), 1);
        const QStringList columns = rows[0].split(' ', Qt::SkipEmptyParts);
        // Counted from the end because a font type such as "CID TrueType" contains a space. The
        // last two fields are the object number, before them stand uni, sub and emb.
        QVERIFY2(columns[0].contains(family), qPrintable(rows[0]));
        // Embedded, with a Unicode map: the columns emb and uni before the object number.
        QCOMPARE(columns.at(columns.size() - 5), QStringLiteral("yes"));
        QCOMPARE(columns.at(columns.size() - 3), QStringLiteral("yes"));
        QCOMPARE(tool("pdftotext", {pdf, "-"}).trimmed(), text.toPlainText());
    }

    void pageSetUp_data()
    {
        QTest::addColumn<QString>("rtf");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<PDFRenderer::Geometry>("geometry");
        // The margin that the options' 25 mm give, about 70.87 points; it fills in for each margin
        // the RTF doesn't state.
        const double m = 25 * 72 / 25.4;
        // RTF measures in twips, 20 to a point: 10080 and 12240 become 504 and 612 points.
        QTest::newRow("original takes the RTF's paper, margins from the options")
            << "{\\rtf1\\paperw10080\\paperh12240 Hi\\par}" << "original"
            << PDFRenderer::Geometry {QSizeF(504, 612), QMarginsF(m, m, m, m)};
        // QMarginsF takes left, top, right, bottom. 720 twips are 36 points on the left and 2880
        // are 144 at the bottom; the other two come from the options.
        QTest::newRow("original takes each stated margin")
            << "{\\rtf1\\margl720\\margb2880 Hi\\par}" << "original"
            << PDFRenderer::Geometry {QSizeF(595.28, 841.89), QMarginsF(36, m, m, 144)};
        // The same RTF settings must have no effect under "article"; only "original" takes them
        // over.
        QTest::newRow("article keeps the options' page for rich text")
            << "{\\rtf1\\paperw10080\\paperh12240\\margl720 Hi\\par}" << "article"
            << PDFRenderer::Geometry {QSizeF(595.28, 841.89), QMarginsF(m, m, m, m)};
    }
    void pageSetUp()
    {
        QFETCH(QString, rtf);
        QFETCH(QString, profile);
        QFETCH(PDFRenderer::Geometry, geometry);
        TavelinDocument document;
        document.read(rtf.toLatin1(), DocumentTypes::rtf);
        // Checked first because richText() is dereferenced on the next line.
        QVERIFY(document.richText());
        const DocumentAttributes attributes = document.richText()->documentAttributes();
        const PDFExportOptions options {profile, 25, true, "a4"};
        // Tests the computed geometry by itself, then the written file, so a failure tells whether
        // the calculation or the drawing is wrong.
        QCOMPARE(PDFRenderer::geometry(attributes, options), geometry);
        QTemporaryDir dir;
        const QString pdf = written(PDFRenderer::render(document.storage(), attributes, options), dir);
        // Cutting at " pts" drops the unit and a paper name such as "(A4)". Rounding turns 595.28
        // x 841.89 into the "595 x 842" that is printed.
        QCOMPARE(info(pdf, "Page size").section(" pts", 0, 0),
                 QStringLiteral("%1 x %2").arg(std::round(geometry.page.width())).arg(std::round(geometry.page.height())));
        const QList<Word> all = words(pdf);
        QVERIFY(!all.isEmpty());
        QCOMPARE(all[0].text, QStringLiteral("Hi"));
        QVERIFY2(std::abs(all[0].xMin - geometry.margins.left()) < 0.5, qPrintable(QString::number(all[0].xMin)));
        // Without rich attributes the page set-up is never consulted.
        QCOMPARE(PDFRenderer::geometry(std::nullopt, {"original", 25, true, "a4"}).page, QSizeF(595.28, 841.89));
    }
};

TAVELIN_TEST_MAIN(PDFRendererTest)
#include "PDFRendererTest.moc"
