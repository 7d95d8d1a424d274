/*
 * Checks the layer under all documents: types by file name, names from the save panel, reading
 * with a limit, saving, autosaving and the list of recent files. TextDocument only supplies bytes,
 * so save() and autosave() run the base class down to real files in a temporary folder, and
 * contents() reads back what arrived. Dialogs are replaced by static hooks on SavePanel and
 * Document, which the tests that set them empty again at the end. The file stamp links saving to
 * the disk: it tells whether another program has changed the file since.
 */
#include "platform/Defaults.h"
#include "platform/Document.h"
#include "platform/DocumentController.h"
#include "platform/DocumentTypes.h"
#include "platform/FileRead.h"
#include "platform/SavePanel.h"
#include "support/TestMain.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// A document whose bytes are its text, for the save flow of the base.
class TextDocument : public Document {
public:
    // The starting value is what the save tests look for on disk; files written beforehand hold
    // other text, so the two can't be confused.
    QByteArray text = "new text";
    void read(const QByteArray &bytes, const QString &) override { text = bytes; }
    QByteArray data(const QString &) override { return text; }
};

// A file that can't be opened gives "<missing>", which keeps it apart from an empty file in a
// comparison.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Replaces whatever the file held. The bytes are on disk when this returns, because the QFile
// closes as it goes out of scope. A failed QVERIFY leaves only this helper, not the calling test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}
}

class DocumentLayerTest : public QObject {
    Q_OBJECT

private slots:
    void typeOfAFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("txt") << "a.txt" << DocumentTypes::plainText;
        QTest::newRow("upper-case extension") << "A.DOCX" << DocumentTypes::word;
        QTest::newRow("rtf") << "letter.Rtf" << DocumentTypes::rtf;
        QTest::newRow("legacy word") << "old.doc" << DocumentTypes::legacyWord;
        QTest::newRow("pdf") << "book.pdf" << DocumentTypes::pdf;
        QTest::newRow("no extension opens as text") << "README" << DocumentTypes::plainText;
    }
    void typeOfAFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        // The file doesn't exist: the type comes from the name alone.
        QCOMPARE(DocumentTypes::typeForPath("/tmp/" + name), type);
    }

    void savePanelForcesTheExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("forced");
        QTest::newRow("kept") << "notes.txt" << DocumentTypes::plainText << "notes.txt";
        QTest::newRow("kept in another case") << "NOTES.TXT" << DocumentTypes::plainText << "NOTES.TXT";
        QTest::newRow("other document type replaced") << "notes.rtf" << DocumentTypes::plainText << "notes.txt";
        QTest::newRow("word for rtf") << "notes.docx" << DocumentTypes::rtf << "notes.rtf";
        QTest::newRow("no extension appended") << "notes" << DocumentTypes::word << "notes.docx";
        // ".2" is not the extension of a known document type, so it stays and ".txt" is added.
        // Replacing whatever follows the last dot would turn "v1.2" into "v1.txt".
        QTest::newRow("unknown extension kept as part of the name") << "v1.2" << DocumentTypes::plainText << "v1.2.txt";
        // A leading dot begins the name and not an extension, so ".rtf" is added instead of
        // replacing ".txt".
        QTest::newRow("dot file") << ".txt" << DocumentTypes::rtf << ".txt.rtf";
    }
    void savePanelForcesTheExtension()
    {
        QFETCH(QString, typed);
        QFETCH(QString, type);
        QFETCH(QString, forced);
        QCOMPARE(SavePanel::forcedName(typed, type), forced);
    }

    void savePanelConfirmsTheFinalName()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("notes.txt"), "old");
        QStringList asked;
        // The chooser returns notes.rtf while the panel allows plain text, so the final name is
        // notes.txt, which exists. The question about replacing must name that file, or it would
        // be overwritten unasked.
        SavePanel::chooser = [&](const SavePanel &) { return std::optional<QString>(dir.filePath("notes.rtf")); };
        SavePanel::confirmReplace = [&](const QString &path, QWidget *) {
            asked << path;
            return false;
        };
        SavePanel panel;
        panel.allowedType = DocumentTypes::plainText;
        // Declining the replacement makes the whole panel count as cancelled.
        QVERIFY(!panel.runModal(nullptr));
        QCOMPARE(asked, QStringList{dir.filePath("notes.txt")});
        SavePanel::confirmReplace = [](const QString &, QWidget *) { return true; };
        QVERIFY(panel.runModal(nullptr));
        QCOMPARE(panel.url(), dir.filePath("notes.txt"));
        // The hooks refer to local variables of this test, so they must be emptied before it
        // returns.
        SavePanel::chooser = {};
        SavePanel::confirmReplace = {};
    }

    void readingNeverHangsOrOverreads_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code");
        // A path with nothing there has its own code; the other rows exist but are not files that
        // can be read whole, and share 259.
        QTest::newRow("missing") << "missing" << 260;
        // Opening a fifo for reading normally waits until someone opens it for writing. Nobody
        // does here, so a plain open would hang.
        QTest::newRow("fifo") << "fifo" << 259;
        QTest::newRow("folder") << "folder" << 259;
        QTest::newRow("over the limit") << "big" << 259;
    }
    void readingNeverHangsOrOverreads()
    {
        QFETCH(QString, kind);
        QFETCH(int, code);
        QTemporaryDir dir;
        const QString path = dir.filePath("x");
        // For "missing" no branch applies and nothing is created.
        if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == "folder")
            QVERIFY(QDir().mkdir(path));
        else if (kind == "big")
            writeFile(path, QByteArray(2000, 'x'));
        try {
            // The limit is 1000 bytes and the big file has 2000: it must be refused, not cut
            // short.
            readWholeFile(path, 1000);
            QFAIL("read succeeded");
        } catch (const Error &error) {
            QCOMPARE(error.code, code);
        }
    }

    void failedWriteLeavesTheFileAndReportsTheCode()
    {
        QTemporaryDir dir;
        // A path below a regular file can't be created by any user, so the write fails whatever
        // rights the test runs with.
        writeFile(dir.filePath("blocker"), "a file, not a folder");
        TextDocument document;
        std::optional<Error> failure;
        document.save(dir.filePath("blocker/inside.txt"), DocumentTypes::plainText, SaveOperation::saveAs,
                      [&](const std::optional<Error> &error) { failure = error; });
        QVERIFY(failure);
        QCOMPARE(failure->code, 512);
        // Save As takes over the new path only on success; after a failure the document still has
        // none.
        QVERIFY(document.filePath().isEmpty());
        QCOMPARE(contents(dir.filePath("blocker")), QByteArray("a file, not a folder"));
    }

    void saveOperationsSetFileAndChangeCount_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<bool>("takesFile");
        QTest::addColumn<bool>("edited");
        // The numbers are cast to SaveOperation in the test below, so they depend on the order of
        // its values.
        QTest::newRow("save") << 0 << true << false;
        QTest::newRow("save as") << 1 << true << false;
        QTest::newRow("save to") << 2 << false << true;
        QTest::newRow("autosave elsewhere") << 3 << false << true;
    }
    void saveOperationsSetFileAndChangeCount()
    {
        QFETCH(int, operation);
        QFETCH(bool, takesFile);
        QFETCH(bool, edited);
        QTemporaryDir dir;
        TextDocument document;
        // Starts with one unsaved change, so "edited" tells the operations apart: save and save as
        // clear it, while the other two write a copy and leave it.
        document.updateChangeCount(ChangeKind::done);
        const QString path = dir.filePath("a.txt");
        std::optional<Error> failure;
        document.save(path, DocumentTypes::plainText, SaveOperation(operation),
                      [&](const std::optional<Error> &error) {
                          failure = error;
                          // Everything is in place before the completion runs.
                          QCOMPARE(document.filePath().isEmpty(), !takesFile);
                      });
        QVERIFY(!failure);
        QCOMPARE(contents(path), QByteArray("new text"));
        QCOMPARE(document.isDocumentEdited(), edited);
    }

    void autosaveRefusesToOverwriteAFileChangedElsewhere()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.txt");
        writeFile(path, "old");
        TextDocument document;
        document.setFilePath(path);
        // The stamp is taken before the second write, so it describes a file that is no longer on
        // disk, as if another program had stepped in.
        document.setFileStamp(FileStamp::of(path));
        writeFile(path, "changed by another program");
        document.updateChangeCount(ChangeKind::done);
        std::optional<Error> failure;
        document.autosave([&](const std::optional<Error> &error) { failure = error; });
        QVERIFY(failure);
        QCOMPARE(contents(path), QByteArray("changed by another program"));

        // An explicit save asks; Cancel keeps the file, Overwrite writes it.
        QStringList asked;
        // The index of the chosen button: 1 cancels, 0 overwrites. The lambda reads it by
        // reference, so changing it below changes the next answer.
        int answer = 1;
        Document::alertPresenter = [&](const Alert &alert, Document &) {
            asked << alert.kind;
            return answer;
        };
        document.save(path, DocumentTypes::plainText, SaveOperation::save,
                      [&](const std::optional<Error> &error) { failure = error; });
        // Cancelling also reaches the completion as an error; isCancel() tells it from a real
        // failure.
        QVERIFY(failure && failure->isCancel());
        QCOMPARE(contents(path), QByteArray("changed by another program"));
        answer = 0;
        document.save(path, DocumentTypes::plainText, SaveOperation::save,
                      [&](const std::optional<Error> &error) { failure = error; });
        // The completion assigns its argument each time, so a success empties the error left by
        // the cancelled save.
        QVERIFY(!failure);
        QCOMPARE(contents(path), QByteArray("new text"));
        // One question for each explicit save.
        QCOMPARE(asked, (QStringList{"changedOnDisk", "changedOnDisk"}));
        // Our own write took a new stamp: the next autosave goes through.
        document.updateChangeCount(ChangeKind::done);
        document.autosave([&](const std::optional<Error> &error) { failure = error; });
        QVERIFY(!failure);
        Document::alertPresenter = {};
    }

    void periodicAutosaveWritesAfterAPause()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.txt");
        writeFile(path, "old");
        TextDocument document;
        document.setFilePath(path);
        document.setFileStamp(FileStamp::of(path));
        // Shortens the pause to 50 milliseconds before the change is made, so that the wait for
        // the autosave is short.
        Document::setAutosavingDelay(0.05);
        document.updateChangeCount(ChangeKind::done);
        // Polling runs the event loop, without which the timer could not fire.
        QTRY_COMPARE(contents(path), QByteArray("new text"));
        QVERIFY(!document.hasUnautosavedChanges());
        // The delay is static and would otherwise apply to later tests too.
        Document::setAutosavingDelay(1.0);
    }

    void recentDocumentsNewestFirstWithoutDuplicates()
    {
        QTemporaryDir dir;
        // The list is kept in a file of its own, apart from the user's settings.
        Defaults defaults(dir.filePath("defaults.conf"));
        DocumentController controller;
        controller.setDefaults(&defaults);
        // Twelve names go into a list of ten, so f0 and f1 drop out. Noting f5 again moves it to
        // the front instead of adding it twice: f5, f11, f10 and so on down to f2.
        for (int i = 0; i < 12; ++i)
            controller.noteNewRecentDocument(QString("/tmp/f%1.txt").arg(i));
        controller.noteNewRecentDocument("/tmp/f5.txt");
        const QStringList recent = controller.recentDocumentURLs();
        QCOMPARE(recent.size(), 10);
        QCOMPARE(recent.first(), QString("/tmp/f5.txt"));
        QCOMPARE(recent.count("/tmp/f5.txt"), 1);
        QCOMPARE(recent.at(1), QString("/tmp/f11.txt"));
        controller.clearRecentDocuments();
        QVERIFY(controller.recentDocumentURLs().isEmpty());
    }
};

TAVELIN_TEST_MAIN(DocumentLayerTest)
#include "DocumentLayerTest.moc"
