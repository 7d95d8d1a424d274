/*
 * Checks reading, saving, exporting and restoring for plain text, Word and RTF, using real files
 * in temporary folders. A test opens a file through the controller or builds a document on the
 * stack, acts on it, then compares the bytes on disk with the save state, its detail and the
 * recovery record. One rule runs through the failure cases: a refused or failed operation leaves
 * the file and the document's content as they were. Static hooks on SavePanel stand in for the
 * user, and errors meant for the user are gathered in a list that init clears.
 */
#include "app/settings/Localization.h"
#include "app/settings/Settings.h"
#include "document/DocumentTestSupport.h"
#include "document/StorageText.h"
#include "document/WordExport.h"
#include "document/rtf/RichTextContent.h"
#include "document/word/WordPackage.h"
#include "platform/DocumentTypes.h"
#include "platform/SavePanel.h"
#include "platform/UndoManager.h"
#include "support/TestMain.h"

#include <QProcess>
#include <QTextCursor>
#include <QtTest>

#include <sys/mount.h>

using namespace DocumentTestSupport;

namespace {
// Serves both as input and as the expected bytes after an unchanged save. Its markup means that
// the tests expecting "Hello world" depend on the RTF being parsed.
const QByteArray rtfSource = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}}"
                             "{\\colortbl;\\red0\\green0\\blue0;}\\f0\\fs24 Hello \\b world\\b0\\par}";

// Builds the package anew at each call with the current settings. Tests that compare a file with a
// second call rely on equal text and settings giving equal bytes.
QByteArray wordSource(const QString &text)
{
    return WordExport::fromPlainText(text, Settings::shared().attributes());
}

// A new cursor stands at position 0, so the insertion goes in front of the existing text.
// changed() has to follow, because a document without a window isn't told of the edit otherwise.
void edit(TavelinDocument &document, const QString &insertion)
{
    QTextCursor cursor(&document.storage());
    cursor.insertText(insertion);
    document.changed();
}
}

class TavelinDocumentSaveTest : public QObject {
    Q_OBJECT

    TavelinDocumentController controller;
    QStringList presented;

private slots:
    void init()
    {
        presented.clear();
        Document::errorPresenter = [this](const Error &error, Document &) { presented << error.description; };
        // Errors shown without a document go into the same list, so an empty list rules out both
        // kinds.
        DocumentController::applicationErrorPresenter = [this](const Error &error) { presented << error.description; };
    }

    void cleanup()
    {
        SavePanel::chooser = {};
        for (Document *document : std::vector<Document *>(controller.documents()))
            document->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void untitledDocument()
    {
        TavelinDocument document;
        QCOMPARE(document.displayName(), QString("Tavelin"));
        QCOMPARE(document.fileType(), DocumentTypes::plainText);
        QCOMPARE(document.saveState(), QString("unsaved"));
        QCOMPARE(document.saveDetail(), QString());
        QVERIFY(document.undoManager());
        QStringList proposed;
        SavePanel::chooser = [&](const SavePanel &panel) {
            proposed << panel.nameFieldStringValue;
            // An empty optional means that the user cancelled. The document stays untitled, so the
            // second Save As below proposes a name afresh.
            return std::optional<QString>();
        };
        document.saveDocumentAs();
        // The title's own extension doesn't count: the document is plain text, so "Letter.docx" is
        // proposed as "Letter.txt".
        document.setCustomTitle(QString("Letter.docx"));
        document.saveDocumentAs();
        QCOMPARE(proposed, (QStringList{"Tavelin.txt", "Letter.txt"}));
        QVERIFY(document.validateUserInterfaceItem("saveAsNewFile"));
        QVERIFY(!document.validateUserInterfaceItem("exportPDF"));  // no export window installed
    }

    // An empty domain marks a row that must open; its code is then not looked at. In the other
    // rows the detail and the text are left empty, as no document comes back.
    void reading_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain text") << "a.txt" << QByteArray("hello") << "" << 0 << "fileSaved" << "hello";
        QTest::newRow("empty file") << "e.txt" << QByteArray() << "" << 0 << "fileSaved" << "";
        // The literal is split because a hex escape takes in every hex digit that follows, and "a"
        // is one. The mark itself is not part of the text, and the CRLF arrives as a single "\n".
        QTest::newRow("byte-order mark and crlf") << "b.txt" << QByteArray("\xEF\xBB\xBF" "a\r\nb") << "" << 0
                                                  << "fileSaved" << "a\nb";
        // QTextDocument's plain text turns no-break spaces into ordinary ones, so the document has
        // to read its storage in another way to keep this one.
        QTest::newRow("no-break space kept") << "n.txt" << QByteArray("a\xC2\xA0" "b") << "" << 0 << "fileSaved"
                                             << QString("a\u00A0b");
        // In UTF-8 the byte E9 opens a three-byte sequence, and here nothing follows it. The file
        // is refused instead of being read in a guessed encoding.
        QTest::newRow("latin-1 refused") << "l.txt" << QByteArray("caf\xE9") << cocoaErrorDomain << 261 << "" << "";
        // C0 AF would spell an ASCII character in two bytes, which UTF-8 forbids, so a strict
        // decoder must reject it.
        QTest::newRow("overlong utf-8 refused") << "o.txt" << QByteArray("\xC0\xAF") << cocoaErrorDomain << 261 << "" << "";
        QTest::newRow("legacy word refused") << "old.doc" << QByteArray("\xD0\xCF\x11\xE0") << wordErrorDomain << 3 << ""
                                             << "";
        QTest::newRow("damaged word") << "bad.docx" << QByteArray("PK\x03\x04 broken") << wordErrorDomain << 1 << "" << "";
        QTest::newRow("word") << "w.docx" << wordSource("Title\nbody\ttab") << "" << 0 << "wordSaved"
                              << "Title\nbody\ttab";
        QTest::newRow("damaged rtf") << "bad.rtf" << QByteArray("not rtf at all") << cocoaErrorDomain << 259 << "" << "";
        QTest::newRow("rtf") << "r.rtf" << rtfSource << "" << 0 << "rtfSaved" << "Hello world";
    }
    void reading()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, domain);
        QFETCH(int, code);
        QFETCH(QString, detail);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(writeFile(path, bytes));
        std::optional<Error> failure;
        TavelinDocument *document = open(controller, path, &failure);
        // Refused files end here. No half-opened document may stay in the controller, so its list
        // is checked as well as the returned pointer.
        if (!domain.isEmpty()) {
            QVERIFY(!document);
            QVERIFY(failure);
            QCOMPARE(failure->domain, domain);
            QCOMPARE(failure->code, code);
            if (code == 261)
                QCOMPARE(failure->description, L("utf8Error"));
            QVERIFY(controller.documents().empty());
            QCOMPARE(contents(path), bytes);  // a refused file is never touched
            return;
        }
        QVERIFY2(document, failure ? qPrintable(failure->description) : "no document");
        QCOMPARE(document->saveState(), QString("saved"));
        QCOMPARE(document->saveDetail(), detail);
        // Both sides are trimmed because a format may end its text with a paragraph break, as
        // rtfSource does.
        QCOMPARE(document->text().trimmed(), text.trimmed());
        QCOMPARE(document->filePath(), path);
        QVERIFY(!document->isDocumentEdited());
        // The parsed Word package or RTF content is held just for its own type; a plain text
        // document has neither.
        QCOMPARE(bool(document->word()), detail == "wordSaved");
        QCOMPARE(bool(document->richText()), detail == "rtfSaved");
        QVERIFY(document->window());
    }

    void unchangedFileSavesIdenticalBytes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("lf") << "lf.txt" << QByteArray("one\ntwo\n");
        QTest::newRow("crlf with byte-order mark") << "crlf.txt" << QByteArray("\xEF\xBB\xBF" "one\r\ntwo\r\n");
        QTest::newRow("cr") << "cr.txt" << QByteArray("one\rtwo");
        // The editor's text knows one kind of line end, so this mixture can't be rebuilt from it.
        // An unchanged save has to take the line ends from what was read.
        QTest::newRow("mixed line ends") << "mixed.txt" << QByteArray("one\r\ntwo\nthree\rfour");
        // Both characters are ones that QTextDocument's plain text replaces, the separator with a
        // line feed, so saving from that text would alter the file. The literals are split to keep
        // "b" and "c" out of the hex escapes.
        QTest::newRow("no-break space and line separator")
            << "nbsp.txt" << QByteArray("a\xC2\xA0" "b\xE2\x80\xA8" "c");
        QTest::newRow("word") << "w.docx" << wordSource("A letter\nsecond line");
        QTest::newRow("rtf") << "r.rtf" << rtfSource;
    }
    void unchangedFileSavesIdenticalBytes()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(writeFile(path, bytes));
        TavelinDocument *document = open(controller, path);
        QVERIFY(document);
        // Saves although nothing was edited. Writing the content out anew could change bytes even
        // where the text is equal, so the comparison is made on the raw file.
        document->saveDocument();
        QVERIFY(presented.isEmpty());
        QCOMPARE(contents(path), bytes);
        QCOMPARE(document->saveState(), QString("saved"));
        QVERIFY(recordOf(*document) && recordOf(*document)->closed);
    }

    void anEditKeepsTheLineEndsAndTheByteOrderMark()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("crlf.txt");
        QVERIFY(writeFile(path, "\xEF\xBB\xBF" "a\r\nb"));
        TavelinDocument *document = open(controller, path);
        QVERIFY(document);
        // The inserted "\n" has to take on the file's own style: "new line\n" before "a\nb" is
        // written as "new line\r\na\r\nb", with the byte-order mark still in front.
        edit(*document, "new line\n");
        document->saveDocument();
        QCOMPARE(contents(path), QByteArray("\xEF\xBB\xBF" "new line\r\na\r\nb"));
    }

    // The operation numbers are cast to SaveOperation in the test, so the rows depend on the order
    // of that enum. They expect a closed record just where the document has a file afterwards.
    // Where it has none, the record stays open.
    void saveFlow_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<bool>("hasFile");
        QTest::addColumn<bool>("fileAfter");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("recordClosed");
        QTest::newRow("save of an untitled document") << 0 << false << true << "fileSaved" << true;
        QTest::newRow("save as") << 1 << true << true << "fileSaved" << true;
        // The copy is written, but it doesn't become the document's file. The draft record must
        // therefore stay open, with the text in it.
        QTest::newRow("save to, untitled") << 2 << false << false << "draftSaved" << false;
        QTest::newRow("save to, with a file") << 2 << true << true << "fileSaved" << true;
        QTest::newRow("autosave elsewhere") << 3 << false << false << "draftSaved" << false;
        QTest::newRow("autosave in place") << 4 << true << true << "fileSaved" << true;
        QTest::newRow("autosave as") << 5 << true << true << "fileSaved" << true;
    }
    void saveFlow()
    {
        QFETCH(int, operation);
        QFETCH(bool, hasFile);
        QFETCH(bool, fileAfter);
        QFETCH(QString, detail);
        QFETCH(bool, recordClosed);
        QTemporaryDir dir;
        TavelinDocument document;
        if (hasFile) {
            QVERIFY(writeFile(dir.filePath("a.txt"), "old"));
            // Gives the document a path without reading the file, so "old" never enters its text.
            document.setFilePath(dir.filePath("a.txt"));
        }
        document.setCustomTitle(QString("Recovered draft"));
        edit(document, "text");
        // An autosave in place has to aim at the document's own file; the other operations write
        // to a second one.
        const QString target = operation == 4 ? dir.filePath("a.txt") : dir.filePath("b.txt");
        bool called = false;
        // The callback runs before save() returns, so called can be checked on the next line. The
        // save must already count as finished inside it, so that a caller could start another.
        document.save(target, DocumentTypes::plainText, SaveOperation(operation), [&](const std::optional<Error> &error) {
            called = true;
            QVERIFY(!error);
            QVERIFY(!document.saveInProgress());
        });
        QVERIFY(called);
        QCOMPARE(contents(target), QByteArray("text"));
        QCOMPARE(!document.filePath().isEmpty(), fileAfter);
        QCOMPARE(document.saveState(), QString("saved"));
        QCOMPARE(document.saveDetail(), detail);
        const std::optional<RecoveryRecord> record = recordOf(document);
        QVERIFY(record);
        QCOMPARE(record->closed, recordClosed);
        QCOMPARE(record->text, recordClosed ? QString() : QString("text"));
        QCOMPARE(document.hasRecovery(), !recordClosed);
        // Only Save and Save As make the title the file's name.
        QCOMPARE(document.customTitle().has_value(), operation > 1);
    }

    void saveAsToAnotherTypeSetsTheContent_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("plain to word") << DocumentTypes::plainText << DocumentTypes::word;
        QTest::newRow("plain to rtf") << DocumentTypes::plainText << DocumentTypes::rtf;
        QTest::newRow("word to plain") << DocumentTypes::word << DocumentTypes::plainText;
    }
    void saveAsToAnotherTypeSetsTheContent()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QTemporaryDir dir;
        TavelinDocument document;
        // With no controller to open a file, the test has to both read the bytes and set the type.
        if (from == DocumentTypes::word) {
            document.read(wordSource("words"), from);
            document.setFileType(from);
        } else {
            edit(document, "words");
        }
        const QString path = dir.filePath("copy." + DocumentTypes::preferredExtension(to));
        // Save As with a new type converts the content too. Afterwards the document holds a Word
        // package or RTF content as the new type needs, and drops what belonged to the old one.
        document.save(path, to, SaveOperation::saveAs, {});
        QCOMPARE(document.fileType(), to);
        QCOMPARE(bool(document.word()), to == DocumentTypes::word);
        QCOMPARE(bool(document.richText()), to == DocumentTypes::rtf);
        QCOMPARE(document.saveDetail(), to == DocumentTypes::word  ? QString("wordSaved")
                                        : to == DocumentTypes::rtf ? QString("rtfSaved")
                                                                   : QString("fileSaved"));
        if (document.word())
            QCOMPARE(document.word()->text(), QString("words"));
    }

    void failedWriteLeavesTheOriginal_data()
    {
        QTest::addColumn<QString>("place");
        QTest::newRow("folder is a regular file") << "file";
        QTest::newRow("full file system") << "full";
    }
    void failedWriteLeavesTheOriginal()
    {
        QFETCH(QString, place);
        QTemporaryDir dir;
        QString path = dir.filePath("a.txt");
        // The message differs by row: a parent that is a file gives the general write error, a
        // full file system its own.
        QString expected = L("errorWriteUnknown");
        bool mounted = false;
        if (place == "full") {
            const QString mountPoint = dir.filePath("small");
            QVERIFY(QDir().mkdir(mountPoint));
            // Mounting needs rights that a test run may lack, so this row is skipped when it
            // fails. The other row needs no mount.
            if (::mount("tavelin-test", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=64k") != 0)
                QSKIP("cannot mount a small file system here");
            mounted = true;
            path = mountPoint + "/a.txt";
            expected = L("errorOutOfSpace");
        }
        QVERIFY(writeFile(path, "original"));
        TavelinDocument *document = open(controller, path);
        QVERIFY(document);
        if (place == "file") {
            // The document's file moves into a folder that can't exist: its parent is a file.
            QVERIFY(writeFile(dir.filePath("blocker"), "x"));
            // The local path keeps pointing to the first file, so the last comparison still reads
            // the original "a.txt".
            document->setFilePath(dir.filePath("blocker/a.txt"));
            // The stamp was taken from the file at the old path. Without it the save has nothing
            // to compare, and fails at the write itself, which is the case wanted here.
            document->setFileStamp(std::nullopt);
        }
        // The line is 23 bytes with its line feed, so 10000 of them make 230000 bytes, far more
        // than the 64k mount can take. The save must run out of space without having touched the
        // original.
        StorageText::replace(document->storage(), QString("a line of the new text\n").repeated(10000),
                             Settings::shared().attributes());
        document->changed();
        document->saveDocument();
        QCOMPARE(document->saveState(), QString("saveError"));
        QCOMPARE(document->saveDetail(), expected);
        QCOMPARE(presented, QStringList{expected});
        QCOMPARE(contents(path), QByteArray("original"));
        QVERIFY(document->isDocumentEdited());
        // Closed and destroyed before the unmount, since a file system still in use can't be
        // unmounted.
        document->close();
        if (mounted) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ::umount(QFile::encodeName(dir.filePath("small")).constData());
        }
    }

    void aFailedRecoveryWriteAfterASaveOnlyShowsInTheStatus()
    {
        QTemporaryDir dir;
        const QString folder = RecoveryStore::shared().directory();
        const QString aside = folder + ".aside";
        // Moves the store's folder aside and puts a regular file in its place, so that writing a
        // record fails while the document's own file can still be written.
        QVERIFY(!QFileInfo::exists(folder) || QDir().rename(folder, aside));
        QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
        QVERIFY(writeFile(folder, "not a folder"));
        TavelinDocument document;
        edit(document, "saved text");
        std::optional<Error> failure;
        document.save(dir.filePath("a.txt"), DocumentTypes::plainText, SaveOperation::save,
                      [&](const std::optional<Error> &error) { failure = error; });
        // The folder is put back before the first check after the save. A failing QVERIFY returns
        // at once and would leave the store blocked for later tests.
        QFile::remove(folder);
        if (QFileInfo::exists(aside))
            QDir().rename(aside, folder);
        // The save itself counts as a success, because the file was written. The lost record shows
        // in the save state alone.
        QVERIFY(!failure);
        QCOMPARE(document.saveState(), QString("saveError"));
        QVERIFY(!document.saveDetail().isEmpty());
        QCOMPARE(contents(dir.filePath("a.txt")), QByteArray("saved text"));
    }

    void saveAsOntoAFileOpenElsewhereIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("open.txt");
        QVERIFY(writeFile(path, "mine"));
        QVERIFY(open(controller, path));
        Document *other = controller.newDocument();
        auto *draft = qobject_cast<TavelinDocument *>(other);
        edit(*draft, "other text");
        SavePanel::chooser = [&](const SavePanel &) { return std::optional<QString>(path); };
        // The user agrees to replace the file, so the refusal must come from the check for open
        // documents and not from the panel.
        SavePanel::confirmReplace = [](const QString &, QWidget *) { return true; };
        draft->saveDocumentAs();
        // cleanup resets the chooser but not this hook, so the test does it here, before any check
        // can return early.
        SavePanel::confirmReplace = {};
        QCOMPARE(presented, QStringList{Lf("fileOpenElsewhere", {QString("open.txt")})});
        QCOMPARE(contents(path), QByteArray("mine"));
        QVERIFY(draft->filePath().isEmpty());
    }

    void exports_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("type");
        QTest::newRow("plain text to word") << DocumentTypes::plainText << DocumentTypes::word;
        QTest::newRow("plain text to rtf") << DocumentTypes::plainText << DocumentTypes::rtf;
        QTest::newRow("rtf to word") << DocumentTypes::rtf << DocumentTypes::word;
        QTest::newRow("word to rtf") << DocumentTypes::word << DocumentTypes::rtf;
    }
    void exports()
    {
        QFETCH(QString, source);
        QFETCH(QString, type);
        QTemporaryDir dir;
        const QString name = "Letter." + DocumentTypes::preferredExtension(source);
        // The three sources give the same visible text, so one expected string serves all rows.
        const QByteArray bytes = source == DocumentTypes::rtf    ? rtfSource
                                 : source == DocumentTypes::word ? wordSource("Hello world")
                                                                 : QByteArray("Hello world");
        QVERIFY(writeFile(dir.filePath(name), bytes));
        TavelinDocument *document = open(controller, dir.filePath(name));
        QVERIFY(document);
        QStringList proposed;
        const QString target = dir.filePath("copy." + DocumentTypes::preferredExtension(type));
        // Notes the proposed name before answering: the document's base name with the extension of
        // the export type, such as "Letter.rtf" for a Word document.
        SavePanel::chooser = [&](const SavePanel &panel) {
            proposed << panel.nameFieldStringValue;
            return std::optional<QString>(target);
        };
        if (type == DocumentTypes::word)
            document->exportWord();
        else
            document->exportRTF();
        QCOMPARE(proposed, QStringList{"Letter." + DocumentTypes::preferredExtension(type)});
        QVERIFY(presented.isEmpty());
        // The exported bytes are parsed by the reader for their type, which shows that the result
        // can be opened and has the right text.
        const QByteArray exported = contents(target);
        const QString text = type == DocumentTypes::word ? WordPackage(exported).text()
                                                         : RichTextContent(exported).originalText().text();
        QCOMPARE(text.trimmed(), QString("Hello world"));
        // The document itself is unchanged.
        QCOMPARE(document->fileType(), source);
        QCOMPARE(document->filePath(), dir.filePath(name));
        QVERIFY(!document->isDocumentEdited());
        QCOMPARE(contents(dir.filePath(name)), bytes);
    }

    void exportOverAnOpenDocumentIsRefused()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("a.rtf"), rtfSource));
        QVERIFY(writeFile(dir.filePath("b.txt"), "plain"));
        QVERIFY(open(controller, dir.filePath("a.rtf")));
        TavelinDocument *document = open(controller, dir.filePath("b.txt"));
        SavePanel::chooser = [&](const SavePanel &) { return std::optional<QString>(dir.filePath("a.rtf")); };
        SavePanel::confirmReplace = [](const QString &, QWidget *) { return true; };
        // As with Save As, consent to replace isn't enough: the target belongs to an open
        // document, whose file would change underneath it. One error is shown and its bytes stay
        // as they were.
        document->exportRTF();
        SavePanel::confirmReplace = {};
        QCOMPARE(presented.size(), 1);
        QCOMPARE(contents(dir.filePath("a.rtf")), rtfSource);
    }

    void restoringARevisionIsOneUndoStep()
    {
        TavelinDocument document;
        edit(document, "current");
        // Counted once the revision is in and before the undo, so the single signal belongs to the
        // restore.
        QSignalSpy restored(&document, &TavelinDocument::revisionRestored);
        document.restoreRevision(DocumentTypes::plainText, "from the revision");
        QCOMPARE(document.text(), QString("from the revision"));
        QCOMPARE(document.saveState(), QString("unsaved"));
        QVERIFY(document.isDocumentEdited());
        QCOMPARE(restored.count(), 1);
        UndoManager *undo = document.undoManager();
        // Undo and redo carry the same action name, so the restore is labelled alike in both
        // directions.
        QCOMPARE(undo->undoActionName(), L("restoreRevision"));
        undo->undo();
        QCOMPARE(document.text(), QString("current"));
        QCOMPARE(undo->redoActionName(), L("restoreRevision"));
        undo->redo();
        QCOMPARE(document.text(), QString("from the revision"));
    }

    void aRevisionNeverCrossesTypes_data()
    {
        QTest::addColumn<QString>("documentType");
        QTest::addColumn<QString>("revisionType");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("code");
        // The bytes are valid plain text, so it is the difference in type that gets this revision
        // refused. The next two rows have matching types and fail on their content.
        QTest::newRow("plain revision into rtf") << DocumentTypes::rtf << DocumentTypes::plainText << QByteArray("x") << 261;
        QTest::newRow("undecodable plain text") << DocumentTypes::plainText << DocumentTypes::plainText << QByteArray("\xE9") << 261;
        QTest::newRow("damaged word") << DocumentTypes::word << DocumentTypes::word << QByteArray("PK") << 1;
    }
    void aRevisionNeverCrossesTypes()
    {
        QFETCH(QString, documentType);
        QFETCH(QString, revisionType);
        QFETCH(QByteArray, data);
        QFETCH(int, code);
        TavelinDocument document;
        const QByteArray source = documentType == DocumentTypes::rtf    ? rtfSource
                                  : documentType == DocumentTypes::word ? wordSource("kept")
                                                                        : QByteArray("kept");
        document.read(source, documentType);
        document.setFileType(documentType);
        const QString before = document.text();
        try {
            // Reports failure by throwing. Text, edited flag and undo stack are then checked
            // together, since the revision must be validated before anything is changed.
            document.restoreRevision(revisionType, data);
            QFAIL("restored");
        } catch (const Error &error) {
            QCOMPARE(error.code, code);
        }
        QCOMPARE(document.text(), before);
        QVERIFY(!document.isDocumentEdited());
        QVERIFY(!document.undoManager()->canUndo());
    }

    void wordEditsUndoWithTheirPackage()
    {
        TavelinDocument document;
        document.read(wordSource("abc"), DocumentTypes::word);
        document.setFileType(DocumentTypes::word);
        const WordPackagePtr original = document.word();
        // An empty range at 0 makes this an insertion in front: "abc" becomes "Xabc". The result
        // is a separate package, and the original stays available for undo.
        const WordPackagePtr edited = original->replacing({0, 0}, "X");
        // The text changes with its own undo step, as the editor's edits do; the package joins it.
        std::function<void(const QString &)> setText = [&](const QString &text) {
            const QString previous = document.text();
            StorageText::replace(document.storage(), text, Settings::shared().attributes());
            document.undoManager()->registerUndo(&document, [&setText, previous] { setText(previous); });
        };
        setText("Xabc");
        // Comes after the text step, so the package change falls into the same undo group and one
        // undo restores both.
        document.installWordEdit(edited);
        QCOMPARE(document.word(), edited);
        document.undoManager()->undo();
        QCOMPARE(document.word(), original);
        document.undoManager()->redo();
        QCOMPARE(document.word(), edited);

        TavelinDocument plain;
        // A document that isn't Word ignores the package instead of taking one that doesn't belong
        // to its type.
        plain.installWordEdit(edited);
        QVERIFY(!plain.word());
    }

    void wordTextThatNoLongerMatchesItsPackageIsNotSaved()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("w.docx");
        QVERIFY(writeFile(path, wordSource("abc")));
        // No window: the text changes behind the package's back.
        TavelinDocument document;
        document.read(wordSource("abc"), DocumentTypes::word);
        document.setFileType(DocumentTypes::word);
        document.setFilePath(path);
        // The storage now starts with "unvetted " while the package still says "abc". Nothing has
        // called installWordEdit() to bring them together.
        edit(document, "unvetted ");
        // Writing the package would silently drop the new words, so the save compares the two
        // texts and refuses. The error goes to the save state, and the file keeps its bytes.
        document.save(path, DocumentTypes::word, SaveOperation::save, {});
        QCOMPARE(document.saveState(), QString("saveError"));
        QCOMPARE(document.saveDetail(), WordError::protectedStructure().description);
        QCOMPARE(contents(path), wordSource("abc"));
    }
};

TAVELIN_TEST_MAIN(TavelinDocumentSaveTest)
#include "TavelinDocumentSaveTest.moc"
