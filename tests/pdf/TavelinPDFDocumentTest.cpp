/*
 * Checks the document class around a PDF: which bytes read() accepts, how a file opens through the
 * controller, that nothing is ever saved, and when printing is allowed. Most tests pass bytes
 * straight to read(); the one for the controller writes a real file first. The print dialog and
 * the error message are replaced through the static hooks TavelinPDFDocument::printPanel and
 * Document::errorPresenter, so printing runs without user input. A lock matters throughout, since
 * a locked document is accepted but can't be printed until it is unlocked.
 */
#include "pdf/PopplerDocument.h"
#include "pdf/TavelinPDFDocument.h"
#include "platform/DocumentController.h"
#include "platform/DocumentTypes.h"
#include "support/TestMain.h"

#include "PDFViewerFixtures.h"

#include <QPrinter>
#include <QProcess>

using namespace PDFViewerFixtures;

namespace {
// Counts pages with the separate pdfinfo program, so the printed file is judged by a reader
// outside this process. Gives -1 if the program can't be started, takes over 10 seconds or prints
// no page count.
int pdfinfoPages(const QString &path)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    if (!info.waitForFinished(10000))
        return -1;
    // "Pages:" is 6 characters long, so for "Pages:   3" mid(6) leaves "   3", which trims to 3.
    for (const QByteArray &line : info.readAllStandardOutput().split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}
}

class TavelinPDFDocumentTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void refusesEmptyTextAndPagelessFiles_data();
    void refusesEmptyTextAndPagelessFiles();
    void opensThroughTheControllerAsItsType();
    void lockedFileIsTakenUncounted();
    void neverSavesAndGivesBackItsBytes();
    void printsEveryPageToAFile();
    void deniedPrintFailsWith3328_data();
    void deniedPrintFailsWith3328();
};

// The presenters set by the tests capture local variables by reference. Those are gone when the
// test returns, so the hook is emptied after each one.
void TavelinPDFDocumentTest::cleanup()
{
    Document::errorPresenter = {};
}

void TavelinPDFDocumentTest::refusesEmptyTextAndPagelessFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("zero bytes") << QByteArray();
    QTest::newRow("text named .pdf") << QByteArray("Dear diary,\nthis is not a PDF.\n");
    // PopplerDocument::load() accepts this file, so read() has to look at the page count itself.
    QTest::newRow("a PDF without pages") << fixture(QStringLiteral("empty.pdf"));
}

void TavelinPDFDocumentTest::refusesEmptyTextAndPagelessFiles()
{
    QFETCH(QByteArray, bytes);
    TavelinPDFDocument document;
    try {
        document.read(bytes, DocumentTypes::pdf);
        QFAIL("read accepted the file");
    } catch (const Error &error) {
        QCOMPARE(error.domain, cocoaErrorDomain);
        QCOMPARE(error.code, CocoaError::fileReadCorruptFile);
        QCOMPARE(error.description, L(QStringLiteral("pdfInvalid")));
    }
    // A failed read leaves nothing behind: no PDF, no bytes, and later no window even when one is
    // asked for.
    QVERIFY(!document.pdf());
    QVERIFY(document.originalData().isEmpty());
    document.makeWindowControllers();
    QVERIFY(document.windowControllers().empty());
}

void TavelinPDFDocumentTest::opensThroughTheControllerAsItsType()
{
    // Registers the PDF class before the controller opens the file; the cast below then checks
    // that this class was made.
    TavelinPDFDocument::install();
    QTemporaryDir folder;
    // The capital extension must still be recognised as PDF, and the window title must keep the
    // name exactly as it is on disk.
    const QString path = folder.filePath(QStringLiteral("Two Pages.PDF"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(sixHellos());
    // QFile buffers its writes, so the file is closed before the controller reads it.
    file.close();
    DocumentController controller;
    Document *opened = nullptr;
    controller.openDocument(path, false, [&](Document *document, bool, const std::optional<Error> &) { opened = document; });
    // The result comes through a callback that may run later, so this runs the event loop until
    // the pointer is set.
    QTRY_VERIFY(opened);
    auto *pdf = qobject_cast<TavelinPDFDocument *>(opened);
    QVERIFY(pdf);
    QCOMPARE(pdf->fileType(), DocumentTypes::pdf);
    QCOMPARE(pdf->windowControllers().size(), size_t(1));
    QCOMPARE(pdf->windowControllers().front(), pdf->viewer());
    QCOMPARE(pdf->viewer()->window()->windowTitle(), QStringLiteral("Two Pages.PDF"));
    // A document that can't be edited has nothing to undo or to autosave.
    QVERIFY(!pdf->undoManager());
    QVERIFY(!pdf->autosavesInPlace());
}

void TavelinPDFDocumentTest::lockedFileIsTakenUncounted()
{
    TavelinPDFDocument document;
    document.read(fixture(QStringLiteral("locked-aes256.pdf")), DocumentTypes::pdf);
    // A locked file reports 0 pages, just like the pageless PDF that read() refuses. The lock
    // therefore has to be looked at before the count.
    QVERIFY(document.pdf() && document.pdf()->isLocked());
    QVERIFY(!document.canPrint());
    QVERIFY(!document.validateUserInterfaceItem(QStringLiteral("printDocument")));
    // Unlocking goes straight to the PDF, without reading the file again, and printing becomes
    // possible at once: canPrint() asks for the present state.
    QVERIFY(document.pdf()->unlock(QStringLiteral("secret")));
    QVERIFY(document.canPrint());
    QVERIFY(document.validateUserInterfaceItem(QStringLiteral("printDocument")));
}

void TavelinPDFDocumentTest::neverSavesAndGivesBackItsBytes()
{
    const QByteArray bytes = sixHellos();
    TavelinPDFDocument document;
    document.read(bytes, DocumentTypes::pdf);
    // The type asked for makes no difference: even as plain text the original bytes come back
    // unchanged.
    QCOMPARE(document.data(DocumentTypes::plainText), bytes);
    QCOMPARE(document.data(DocumentTypes::pdf), bytes);
    QVERIFY(document.writableTypes(SaveOperation::saveAs).isEmpty());
    for (const char *action : {"saveDocument", "saveDocumentAs", "duplicateDocument"})
        QVERIFY2(!document.validateUserInterfaceItem(QString::fromLatin1(action)), action);
    // The expected value is an optional holding false, so each command must be answered with a
    // refusal; an empty optional would fail.
    for (const char *command : {"save", "saveAs", "duplicate", "undo", "redo"})
        QCOMPARE(document.validateCommand(QString::fromLatin1(command), 0), std::optional<bool>(false));
    // A save that still arrives writes nothing.
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("copy.pdf"));
    std::optional<Error> failure;
    // Calls save() directly, past the disabled commands. The refusal comes as an error in the
    // completion, and no file may appear at the target.
    document.save(target, DocumentTypes::pdf, SaveOperation::saveAs, [&](const std::optional<Error> &error) { failure = error; });
    QVERIFY(failure);
    QVERIFY(!QFile::exists(target));
}

void TavelinPDFDocumentTest::printsEveryPageToAFile()
{
    TavelinPDFDocument document;
    document.read(pages({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}), DocumentTypes::pdf);
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("printed.pdf"));
    // Takes the place of the print dialog: it directs the printer to a PDF file and calls
    // accepted(), which starts the actual printing. Without that call nothing would be printed.
    TavelinPDFDocument::printPanel = [&](QPrinter &printer, QWidget *, std::function<void()> accepted) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(target);
        accepted();
    };
    std::optional<Error> presented;
    Document::errorPresenter = [&](const Error &error, Document &) { presented = error; };
    QVERIFY(document.validateCommand(QStringLiteral("print"), 0).value());
    document.performCommand(QStringLiteral("print"), 0);
    QVERIFY(!presented);
    // Three pages went in, so pdfinfo must count three.
    QCOMPARE(pdfinfoPages(target), 3);
}

void TavelinPDFDocumentTest::deniedPrintFailsWith3328_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("file forbids printing") << "restricted.pdf";
    QTest::newRow("still locked") << "locked-aes256.pdf";
}

void TavelinPDFDocumentTest::deniedPrintFailsWith3328()
{
    QFETCH(QString, file);
    TavelinPDFDocument document;
    document.read(fixture(file), DocumentTypes::pdf);
    // The command is disabled in both rows; the calls further down go past that to reach the later
    // checks.
    QCOMPARE(document.validateCommand(QStringLiteral("print"), 0), std::optional<bool>(false));
    bool panelShown = false;
    TavelinPDFDocument::printPanel = [&](QPrinter &, QWidget *, std::function<void()>) { panelShown = true; };
    std::optional<Error> presented;
    Document::errorPresenter = [&](const Error &error, Document &) { presented = error; };
    // Printing is turned down before the panel opens, and the user gets an error instead.
    document.printDocument();
    QVERIFY(!panelShown);
    QVERIFY(presented);
    QCOMPARE(presented->code, CocoaError::featureUnsupported);
    QCOMPARE(presented->description, L(QStringLiteral("pdfPrintingDenied")));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QDir::temp().filePath(QStringLiteral("never-written.pdf")));
    // print() checks the permission again by itself, so a caller that skips printDocument() is
    // refused as well.
    QVERIFY_THROWS_EXCEPTION(Error, document.print(printer));
}

TAVELIN_TEST_MAIN(TavelinPDFDocumentTest)
#include "TavelinPDFDocumentTest.moc"
