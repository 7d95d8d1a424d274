// Writing packages back: unchanged bytes, in-place rewrites that keep every other entry, and
// the wordprobe tool over them.
#include "WordTestSupport.h"
#include "document/word/WordPackage.h"
#include "platform/ToolRunner.h"
#include "support/TestMain.h"

#include <QStandardPaths>

using namespace WordTest;

namespace {
// Parses a part with Python's strict XML parser; empty when it is well-formed.
QString strictParseError(const QByteArray &part, bool *available)
{
    // The interpreter is looked up on the PATH. An empty result means it isn't installed, and only
    // the available flag then tells that case from a well-formed part, since both return an empty
    // string.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    *available = !python.isEmpty();
    if (python.isEmpty())
        return {};
    QProcess process;
    process.start(python, {QStringLiteral("-c"),
                           QStringLiteral("import sys, xml.etree.ElementTree as E; E.fromstring(sys.stdin.buffer.read())")});
    // The script reads standard input to its end, so the write channel has to be closed after the
    // part is written. Left open, Python would go on waiting until the 60 second limit.
    process.write(part);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    // ElementTree raises on malformed XML, which makes Python exit non-zero with the traceback on
    // standard error. That traceback becomes the failure text.
    return process.exitCode() == 0 ? QString() : QString::fromUtf8(process.readAllStandardError());
}

struct ProbeResult {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs wordprobe to its end and gathers exit code and both streams. The arguments go to the
// process as a list with no shell between, so an empty argument, such as an empty replacement,
// still arrives as one.
ProbeResult probe(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(TAVELIN_TOOLS_DIR "/wordprobe"), arguments);
    process.waitForFinished(60000);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}
}

// Packages here are const: replacing leaves its package alone and hands back an edited one, and
// the tools start only when data is called on that result. The tests count launches and break the
// environment around that call.
class WordWriteTest : public QObject {
    Q_OBJECT

    PrivateTemporaryFolder temporary;

private slots:
    void uneditedPackageWritesItsOwnBytes_data()
    {
        QTest::addColumn<QString>("file");
        for (const char *file : {"sample.docx", "odd.docx", "utf16.docx", "pandoc.docx", "libreoffice.docx"})
            QTest::newRow(file) << QString::fromLatin1(file);
    }

    void uneditedPackageWritesItsOwnBytes()
    {
        QFETCH(QString, file);
        const QByteArray bytes = fixture(file);
        const WordPackage package(bytes);
        // The count is taken after the package is built, so only launches made by data itself
        // would show.
        const quint64 launches = ToolRunner::launchCount();
        QCOMPARE(sha256(package.data()), sha256(bytes));
        QCOMPARE(ToolRunner::launchCount(), launches);
    }

    void editedPackageKeepsEveryOtherEntry_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("location");
        QTest::addColumn<QString>("replacement");
        // Locations are positions in the package's text, and the rows insert there without
        // removing anything. The replacements cover a paragraph break, a tab, Cyrillic letters
        // and, in the odd archive, a character outside the basic plane, which is two units in a
        // QString.
        QTest::newRow("sample, a new paragraph") << "sample.docx" << 5 << QStringLiteral("Новый\n");
        QTest::newRow("sample, typing in the table") << "sample.docx" << 70 << QStringLiteral("x\ty");
        QTest::newRow("odd archive") << "odd.docx" << 3 << QStringLiteral("\U0001F600");
        QTest::newRow("UTF-16 part") << "utf16.docx" << 0 << QStringLiteral("Ж\n");
        QTest::newRow("pandoc") << "pandoc.docx" << 4 << QStringLiteral("Old ");
        QTest::newRow("LibreOffice") << "libreoffice.docx" << 13 << QStringLiteral("My ");
    }

    void editedPackageKeepsEveryOtherEntry()
    {
        QFETCH(QString, file);
        QFETCH(int, location);
        QFETCH(QString, replacement);
        const QByteArray original = fixture(file);
        const WordPackage package(original);
        // A length of 0 makes this a pure insertion at the location.
        const auto edited = package.replacing({location, 0}, replacement);
        const QByteArray written = edited->data();
        // Guards the comparisons below: if the original bytes came back unedited, they would all
        // hold without a rewrite having taken place.
        QVERIFY(written != original);

        const QStringList names = entryNames(original);
        QCOMPARE(entryNames(written), names);
        for (const QString &name : names)
            if (name != QLatin1String("word/document.xml"))
                QVERIFY2(entry(written, name) == entry(original, name), qPrintable(name));

        const QByteArray part = entry(written, QStringLiteral("word/document.xml"));
        bool python = false;
        const QString parseError = strictParseError(part, &python);
        QVERIFY2(parseError.isEmpty(), qPrintable(parseError));
        // Reading the written bytes afresh must give the text the edited package already reports
        // in memory.
        QCOMPARE(WordPackage(written).text(), edited->text());
        QCOMPARE(workspaces(), QStringList());
        // The skip comes last because it leaves the function, and the checks that need no Python
        // have run by then.
        if (!python)
            QSKIP("python3 is not installed: the strict parse was not checked");
    }

    void partKeepsItsEncoding()
    {
        const WordPackage package(fixture("utf16.docx"));
        const QByteArray part = entry(package.replacing({0, 0}, QStringLiteral("é"))->data(), QStringLiteral("word/document.xml"));
        // FF FE is the byte order mark of little-endian UTF-16, so a part written back as UTF-8
        // would fail here.
        QVERIFY(part.startsWith("\xFF\xFE<\0?\0x\0m\0l\0"));
    }

    void carriageReturnReferenceSurvivesARewrite()
    {
        // XML parsers turn a raw carriage return into a line feed, so one survives only as a
        // character reference. The text is a, return, b, c, which puts c at position 3. The edit
        // below changes that neighbouring run and must leave the reference as it was.
        const WordPackage package(makeDocx(documentXml("<w:p><w:r><w:t>a&#13;b</w:t><w:t>c</w:t></w:r></w:p>")));
        QCOMPARE(package.text(), QStringLiteral("a\rbc"));
        const auto edited = package.replacing({3, 1}, QStringLiteral("d"));
        const QByteArray written = edited->data();
        QVERIFY(entry(written, QStringLiteral("word/document.xml")).contains("a&#13;b"));
        QCOMPARE(WordPackage(written).text(), QStringLiteral("a\rbd"));
    }

    void typingAndDeletingStillRewrites()
    {
        const QByteArray original = fixture("odd.docx");
        const WordPackage package(original);
        const auto typed = package.replacing({0, 0}, QStringLiteral("x"));
        // Removes the x just typed, so the text equals the original again. Being changed depends
        // on the edits made and not on comparing texts, so data still builds a new archive.
        const auto deleted = typed->replacing({0, 1}, QString());
        QCOMPARE(deleted->text(), package.text());
        QVERIFY(deleted->isChanged());
        const QByteArray written = deleted->data();
        QVERIFY(sha256(written) != sha256(original));
        QCOMPARE(WordPackage(written).text(), package.text());
    }

    void twoDataCallsRunTheToolsOnce()
    {
        const WordPackage package(fixture("sample.docx"));
        const auto edited = package.replacing({0, 0}, QStringLiteral("A"));
        // Read after replacing, so the difference counts the data calls alone.
        const quint64 before = ToolRunner::launchCount();
        const QByteArray first = edited->data();
        QCOMPARE(ToolRunner::launchCount() - before, quint64(2)); // zip, then unzip to verify
        const QByteArray second = edited->data();
        // Still 2: the second call returns the bytes kept from the first one without starting a
        // tool.
        QCOMPARE(ToolRunner::launchCount() - before, quint64(2));
        QCOMPARE(second, first);
    }

    void rewriteWithoutATemporaryFolderFailsAndLeavesNothing()
    {
        const WordPackage package(fixture("sample.docx"));
        const auto edited = package.replacing({0, 0}, QStringLiteral("A"));
        const QByteArray previous = qgetenv("TMPDIR");
        // Points at a folder that does not exist, so no working folder can be made when data runs.
        qputenv("TMPDIR", QByteArray(previous + "/missing"));
        try {
            edited->data();
            // The variable is restored on both paths before any check, because a failing check
            // returns at once and would leave the broken folder to the tests that follow.
            qputenv("TMPDIR", previous);
            QFAIL("written");
        } catch (const Error &error) {
            qputenv("TMPDIR", previous);
            QCOMPARE(error.domain, cocoaErrorDomain);
            QCOMPARE(error.code, CocoaError::fileWriteUnknown);
        }
        QCOMPARE(WordPackage(edited->data()).text(), edited->text()); // a failure caches nothing
        QCOMPARE(workspaces(), QStringList());
    }

    void wordprobe_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out");
        // The out column is compared whole, while err is only the start of standard error: domain,
        // code and a tab, with the message text left open. Byte arrays are spelled out because
        // QTest stores a bare literal as a QString, which would not match the column.
        QTest::addColumn<QByteArray>("err");
        const QString sample = QStringLiteral(TAVELIN_FIXTURES "/word/sample.docx");
        QTest::newRow("text") << QStringList{"text", QStringLiteral(TAVELIN_FIXTURES "/word/odd.docx")} << 0 << QByteArray("Odd archive")
                              << QByteArray();
        QTest::newRow("outline") << QStringList{"outline", QStringLiteral(TAVELIN_FIXTURES "/word/pandoc.docx")} << 0
                                 << QByteArray("1\t0\tThe Lighthouse\n2\t93\tThe Storm\n") << QByteArray();
        QTest::newRow("a refusal exits 2 with domain, code and text")
            << QStringList{"replace", sample, "64", "1", "", "OUT"} << 2 << QByteArray() << QByteArray("Tavelin.Word\t2\t");
        QTest::newRow("a read error exits 2")
            << QStringList{"text", QStringLiteral(TAVELIN_FIXTURES "/word/legacy.doc")} << 2 << QByteArray() << QByteArray("Tavelin.Word\t1\t");
    }

    void wordprobe()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        const ProbeResult result = probe(arguments);
        QCOMPARE(result.status, status);
        QCOMPARE(result.out, out);
        QVERIFY2(result.err.startsWith(err), result.err.constData());
    }

    void wordprobeReplacesAndSaves()
    {
        QTemporaryDir folder;
        const QString sample = QStringLiteral(TAVELIN_FIXTURES "/word/sample.docx");
        const QString edited = folder.filePath(QStringLiteral("edited.docx"));
        const QString saved = folder.filePath(QStringLiteral("saved.docx"));
        // The doubled backslashes reach the tool as the two-character sequences \t and \n, and the
        // tool turns them into a tab and a paragraph break. The first 7 characters of the text are
        // replaced.
        QCOMPARE(probe({"replace", sample, "0", "7", "Part\\tOne\\n", edited}).status, 0);
        // The 16 bytes are the new text, then what was left of the first paragraph after position
        // 7, then the start of the next one.
        QCOMPARE(probe({"text", edited}).out.left(16), QByteArray("Part\tOne\n One\nIt"));
        QCOMPARE(probe({"save", sample, saved}).status, 0);
        QFile copy(saved);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // Saving without an edit must give the fixture back byte for byte.
        QCOMPARE(sha256(copy.readAll()), sha256(fixture("sample.docx")));
    }
};

TAVELIN_TEST_MAIN(WordWriteTest)
#include "WordWriteTest.moc"
