// The writing tools on the real text document: the change reports of its storage, and the
// writing data on disk as opening, typing, saving, autosaving, moving and restoring write it.
#include "app/settings/Localization.h"
#include "app/settings/Settings.h"
#include "document/DocumentTestSupport.h"
#include "document/PlainWindowController.h"
#include "document/WordExport.h"
#include "platform/DocumentTypes.h"
#include "platform/Json.h"
#include "platform/UndoManager.h"
#include "support/TestMain.h"
#include "writing/FileBookmark.h"
#include "writing/TavelinWritingDocument.h"
#include "document/word/WordPackage.h"

#include <QClipboard>
#include <QDirIterator>
#include <QJsonArray>
#include <QTextCursor>
#include <QTextEdit>

using namespace DocumentTestSupport;

namespace {
// Returns null when the document's editor isn't the plain one. placeCaret() and the key clicks use
// the result directly, so they need a document shown in a plain window.
QTextEdit *textView(TavelinDocument &document)
{
    auto *plain = qobject_cast<PlainWindowController *>(document.editorController());
    return plain ? plain->textView() : nullptr;
}

void placeCaret(TavelinDocument &document, int location)
{
    // textCursor() returns a copy, so moving it has no effect on the view until it is set again.
    // Moving without KeepAnchor also drops any selection.
    QTextCursor cursor = textView(document)->textCursor();
    cursor.setPosition(location);
    textView(document)->setTextCursor(cursor);
}

// Every file under a folder with its bytes and modification time.
QMap<QString, QPair<QByteArray, QDateTime>> snapshot(const QString &root)
{
    // Sorted by path, so the order in which the iterator finds the files doesn't matter when two
    // snapshots are compared.
    QMap<QString, QPair<QByteArray, QDateTime>> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, {contents(path), QFileInfo(path).lastModified()});
    }
    return files;
}

QString root()
{
    // The documents opened here store their data in the shared store, so paths and checks go
    // through it and not through a store of the test's own.
    return WritingStore::shared().root();
}

// The index entries of one file.
QList<WritingStore::Link> linksOf(const QString &path)
{
    // The index isn't emptied between tests and collects entries from all of them. Tests therefore
    // count the entries of one path, not the whole index.
    QList<WritingStore::Link> links;
    const QJsonArray index = Json::decodeArray(contents(root() + "/index.json")).value_or(QJsonArray());
    // Entries that can't be decoded are skipped. Paths are compared in their standardized form, so
    // another spelling of the same path still matches.
    for (const QJsonValue &value : index)
        if (auto link = WritingStore::Link::fromJson(value); link && link->path == WritingStore::standardizedPath(path))
            links << *link;
    return links;
}

QByteArray wordSource(const QString &text)
{
    return WordExport::fromPlainText(text, Settings::shared().attributes());
}
}

// The tests share one controller and the shared store, but each makes its own temporary folder, so
// the paths of one test don't meet those of another.
class WritingDocumentTest : public QObject {
    Q_OBJECT

    TavelinDocumentController controller;
    // Collects the descriptions of errors that would otherwise be presented, so a test can require
    // that there were none.
    QStringList presented;

    TavelinDocument *openFile(const QString &path)
    {
        // A failed open returns null to the caller, which is why the tests verify the pointer
        // before using it.
        TavelinDocument *document = open(controller, path);
        // Lets the events queued while opening run before the test goes on.
        if (document)
            QCoreApplication::processEvents();
        return document;
    }

    void closeDocument(TavelinDocument *document)
    {
        // The document and its tools must not be used after this. Tests that go on assign both
        // pointers again from the reopened document.
        document->close();
        // Deferred deletions normally wait for the event loop, which a test function doesn't
        // return to by itself. A null receiver carries them out for all objects at once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private slots:
    void initTestCase()
    {
        // Installed once, before the first document is opened, so that DocumentWritingTools::of()
        // finds tools for it.
        DocumentWritingTools::install();
    }

    void init()
    {
        presented.clear();
        // The presenters are shared by all documents, so they are set again before each test and
        // write into this object's list.
        Document::errorPresenter = [this](const Error &error, Document &) { presented << error.description; };
        DocumentController::applicationErrorPresenter = [this](const Error &error) { presented << error.description; };
    }

    void cleanup()
    {
        // The loop runs over a copy of the list, because closing a document can change the
        // controller's own list. Qt Test calls this after a failed test too, so its documents
        // don't stay open for the next one.
        for (Document *document : std::vector<Document *>(controller.documents()))
            document->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Each row edits the storage the ways the editor and the readers do, between two reports.
    void storageChangesAreReportedAsTheyHappened_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("script");  // edits split by ";": location,removed,inserted
        QTest::addColumn<bool>("known");
        QTest::newRow("insert at the start") << "abc\ndef" << "0,0,X" << true;
        QTest::newRow("insert at the end") << "abc\ndef" << "7,0,X" << true;
        QTest::newRow("typing into an empty text") << "" << "0,0,a" << true;
        // Removes "c", the paragraph end and "d", which joins the two paragraphs into "abef".
        QTest::newRow("delete across a paragraph end") << "abc\ndef" << "2,3," << true;
        QTest::newRow("replace by several paragraphs") << "abc\ndef" << "1,1,x\ny\nz" << true;
        QTest::newRow("delete the whole text") << "abc\ndef" << "0,7," << true;
        // The emoji takes two UTF-16 units, so the result has 5 units, not 4. Locations and
        // lengths are counted in these units.
        QTest::newRow("no-break space and emoji") << "a\u00a0b" << "1,1,\U0001F600\u00a0" << true;
        // The second location counts in the text after the first edit: "aXYcdefgh" has "fg" at 6,
        // so the result is "aXYcdeZh".
        QTest::newRow("two edits, one report") << "abcdefgh" << "1,1,XY;6,2,Z" << true;
        // The text ends as it began, yet a change has to be reported: the test requires a value in
        // this row.
        QTest::newRow("an edit taken back") << "abcdefgh" << "3,0,Q;3,1," << true;
        // The formatting alone changes no characters, so it must not spoil the report of the
        // insertion that follows.
        QTest::newRow("formats only, then an edit") << "abcdefgh" << "format;2,0,!" << true;
        // After a whole new read no single edit describes the difference, so the report is
        // expected to be empty.
        QTest::newRow("a read replaces everything") << "abc" << "read" << false;
    }

    void storageChangesAreReportedAsTheyHappened()
    {
        QFETCH(QString, start);
        QFETCH(QString, script);
        QFETCH(bool, known);
        TavelinDocument document;
        document.read(start.toUtf8(), DocumentTypes::plainText);
        TavelinWritingDocument view(document);
        // The text is taken after the view is attached and before any edit, as the base to which
        // the reported change is applied.
        QString reported = view.text();
        for (const QString &line : script.split(QLatin1Char(';'))) {
            // Each edit gets a new cursor on the storage itself, so no window or text view takes
            // part.
            QTextCursor cursor(&document.storage());
            if (line == QLatin1String("read")) {
                document.read("something else\nentirely", DocumentTypes::plainText);
            } else if (line == QLatin1String("format")) {
                cursor.setPosition(1);
                cursor.setPosition(4, QTextCursor::KeepAnchor);
                QTextCharFormat bold;
                bold.setFontWeight(QFont::Bold);
                cursor.mergeCharFormat(bold);
            } else {
                const QStringList parts = line.split(QLatin1Char(','));
                cursor.setPosition(parts[0].toInt());
                // The moved position selects the characters to remove, and insertText() replaces
                // them. With nothing to insert, as in "2,3,", the selection is simply deleted.
                cursor.setPosition(parts[0].toInt() + parts[1].toInt(), QTextCursor::KeepAnchor);
                // Joining the remaining parts puts back any commas that belonged to the inserted
                // text and were lost in the split.
                cursor.insertText(parts.mid(2).join(QLatin1Char(',')));
            }
        }
        const std::optional<TextChange> change = view.lastChange();
        QCOMPARE(change.has_value(), known);
        if (change) {
            // The reported range isn't compared with a fixed one. Applied to the old text it must
            // give the new one, so for "abcdefgh" turned into "aXYcdeZh", replacing 6 characters
            // at 1 by "XYcdeZ" would pass.
            reported.replace(change->location, change->removed, change->inserted);
            QCOMPARE(reported, view.text());
        }
        QCOMPARE(view.textLength(), view.text().size());
        // Reported once: nothing more happened since.
        QVERIFY(!view.lastChange());
    }

    // Open, bookmark, Save As, reopen the first: each file keeps its own writing data.
    void saveAsCopiesTheWritingDataAndTheFirstFileKeepsItsOwn()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath("first.txt");
        QVERIFY(writeFile(first, "Alpha\nBravo\nCharlie"));
        TavelinDocument *document = openFile(first);
        QVERIFY(document);
        WritingTools *tools = DocumentWritingTools::of(*document);
        QVERIFY(tools);
        QVERIFY(tools->isWritable());
        const QUuid firstId = tools->id();
        QCOMPARE(linksOf(first).size(), 1);
        QCOMPARE(linksOf(first).first().id, firstId);

        // "Alpha" and its line break take 6 characters, so the caret stands at the start of
        // "Bravo".
        placeCaret(*document, 6);
        tools->addBookmark("Bravo mark");
        const QString metadataPath = root() + "/" + Json::fromUuid(firstId) + "/metadata.json";
        const QJsonObject metadata = Json::decodeObject(contents(metadataPath)).value_or(QJsonObject());
        // The digest is worked out here from the text itself, without the store's own function, so
        // it fixes the stored form: SHA-256 as hexadecimal digits. The file is read right after
        // addBookmark(), which must have stored it by then.
        QCOMPARE(metadata.value("contentDigest").toString(),
                 QString::fromLatin1(QCryptographicHash::hash("Alpha\nBravo\nCharlie", QCryptographicHash::Sha256).toHex()));
        QCOMPARE(metadata.value("bookmarks").toArray().size(), 1);
        tools->addRevision("draft one");

        const QString second = dir.filePath("second.txt");
        document->save(second, DocumentTypes::plainText, SaveOperation::saveAs, {});
        QCOMPARE(document->filePath(), second);
        // The document and its tools stay the same objects through Save As; only the path and the
        // identity change, so the pointer is still good.
        const QUuid secondId = tools->id();
        QVERIFY(secondId != firstId);
        QCOMPARE(linksOf(second).size(), 1);
        QCOMPARE(linksOf(second).first().id, secondId);
        QCOMPARE(WritingStore::shared().load(secondId).bookmarks.size(), 1);
        QCOMPARE(WritingStore::shared().revisions(secondId).size(), 1);

        // The copy goes its own way.
        placeCaret(*document, 0);
        // Added to the second file's data only. The first file, reopened below, must still have
        // its single bookmark.
        tools->addBookmark("second only");
        QCOMPARE(WritingStore::shared().load(secondId).bookmarks.size(), 2);
        closeDocument(document);

        document = openFile(first);
        QVERIFY(document);
        tools = DocumentWritingTools::of(*document);
        QCOMPARE(tools->id(), firstId);
        QCOMPARE(tools->metadata().bookmarks.size(), 1);
        QCOMPARE(tools->metadata().bookmarks.first().title, QString("Bravo mark"));
        QCOMPARE(tools->revisions().size(), 1);
        QCOMPARE(linksOf(first).size(), 1);
        // The recovery record carries the same identity.
        document->writeRecovery(false);
        QCOMPARE(recordOf(*document)->writingID, firstId);
    }

    // Edited, autosaved (a new file on disk), closed, moved: the data is found by the file.
    void aFileMovedAfterAnAutosaveFindsItsData()
    {
        QTemporaryDir dir;
        // The target folder has to exist before the rename below.
        QVERIFY(QDir(dir.path()).mkpath("moved"));
        const QString path = dir.filePath("story.txt");
        QVERIFY(writeFile(path, "Once upon a time\nThe end"));
        TavelinDocument *document = openFile(path);
        QVERIFY(document);
        WritingTools *tools = DocumentWritingTools::of(*document);
        const QUuid id = tools->id();
        // "Once upon a time" has 16 characters, so 17 is the start of "The end".
        placeCaret(*document, 17);
        tools->addBookmark("ending");
        // Kept to show later that the autosave really replaced the file. Without that, finding the
        // data after the move would prove less.
        const std::optional<QByteArray> before = FileBookmark::make(path);

        placeCaret(*document, 0);
        QTest::keyClicks(textView(*document), "Yes. ");
        document->checkpoint();
        // The save may finish after checkpoint() returns, so the state is polled while events run.
        QTRY_COMPARE(document->saveState(), QString("saved"));
        QCOMPARE(contents(path), QByteArray("Yes. Once upon a time\nThe end"));
        // The autosave made a new file; its index entry already follows it.
        QVERIFY(FileBookmark::make(path) != before);
        QCOMPARE(linksOf(path).first().bookmark, FileBookmark::make(path));
        // The five characters of "Yes. " were typed before the bookmark, so it moves from 17 to
        // 22.
        QCOMPARE(tools->metadata().bookmarks.first().location, 22);
        closeDocument(document);

        const QString moved = dir.filePath("moved/renamed.txt");
        // The rename happens while the document is closed and changes folder and name together, so
        // the old path can't be what leads to the data.
        QVERIFY(QFile::rename(path, moved));
        document = openFile(moved);
        QVERIFY(document);
        tools = DocumentWritingTools::of(*document);
        QCOMPARE(tools->id(), id);
        QCOMPARE(tools->metadata().bookmarks.size(), 1);
        // The location comes from the stored data this time, so the shift caused by typing must
        // have been stored as well.
        QCOMPARE(tools->metadata().bookmarks.first().location, 22);
        QCOMPARE(tools->metadata().bookmarks.first().detached, false);
        QCOMPARE(linksOf(moved).size(), 1);
    }

    void unreadableDataMakesTheToolsReadOnly_data()
    {
        QTest::addColumn<bool>("corruptIndex");
        QTest::newRow("corrupt index") << true;
        QTest::newRow("corrupt metadata") << false;
    }

    void unreadableDataMakesTheToolsReadOnly()
    {
        QFETCH(bool, corruptIndex);
        QTemporaryDir dir;
        const QString path = dir.filePath("kept.txt");
        QVERIFY(writeFile(path, "Some words here"));
        TavelinDocument *document = openFile(path);
        QVERIFY(document);
        WritingTools *tools = DocumentWritingTools::of(*document);
        placeCaret(*document, 5);
        tools->addBookmark("words");
        const QUuid id = tools->id();
        // Closed before the file is damaged, so that whatever closing still writes comes first and
        // can't repair it.
        closeDocument(document);
        const QString broken = corruptIndex ? root() + "/index.json" : root() + "/" + Json::fromUuid(id) + "/metadata.json";
        // The shared store goes on serving the following rows and tests, so the intact bytes are
        // kept and put back at the end.
        const QByteArray intact = contents(broken);
        QVERIFY(writeFile(broken, "{\"not\": [valid"));
        // Taken with the damaged file in place, so both a repair and any new file would show up as
        // a difference.
        const auto before = snapshot(root());

        document = openFile(path);
        QVERIFY(document);
        tools = DocumentWritingTools::of(*document);
        QVERIFY(!tools->isWritable());
        QVERIFY(tools->error());
        QVERIFY(tools->error()->startsWith(L("writingLoadError")));
        // Everything goes on in memory; nothing reaches the folder, not even through saving.
        placeCaret(*document, 0);
        tools->addBookmark("lost");
        tools->addRevision("lost too");
        QTest::keyClicks(textView(*document), "More. ");
        // An explicit save and a checkpoint follow each other, so both ways of writing the
        // document are covered.
        document->save(path, DocumentTypes::plainText, SaveOperation::save, {});
        document->checkpoint();
        QTRY_COMPARE(document->saveState(), QString("saved"));
        closeDocument(document);
        // Only the writing data is read-only: the document's own file still gets the typed text.
        QCOMPARE(contents(path), QByteArray("More. Some words here"));
        QCOMPARE(snapshot(root()), before);
        // Without this, documents opened later in this run would meet the same corrupt index and
        // have read-only tools.
        QVERIFY(writeFile(broken, intact));
    }

    void restoringARevision_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain text") << "story.txt";
        QTest::newRow("Word") << "story.docx";
        QTest::newRow("RTF") << "story.rtf";
    }

    // Captured, changed, restored, undone: the text, the safety revision and the bookmarks.
    void restoringARevision()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        const QString original = "Alpha\nBravo\nCharlie";
        const bool word = name.endsWith(".docx");
        // The same three paragraphs, with the last in bold, so the RTF row carries formatting but
        // has the same plain text as the others.
        const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}\\f0 Alpha\\par Bravo\\par \\b Charlie\\b0}";
        QVERIFY(writeFile(path, word ? wordSource(original) : name.endsWith(".rtf") ? rtf : original.toUtf8()));
        TavelinDocument *document = openFile(path);
        QVERIFY(document);
        // All three formats must give the same text, because the offsets below are shared by all
        // rows.
        QCOMPARE(document->text(), original);
        WritingTools *tools = DocumentWritingTools::of(*document);
        // "Alpha" and "Bravo" with their line breaks take 6 characters each, so "Charlie" starts
        // at 12.
        placeCaret(*document, 12);
        tools->addBookmark("Charlie");
        // capture() returns the revision and also keeps it: it is one of the two counted after the
        // restore.
        const DocumentRevision revision = tools->capture("first");
        QCOMPARE(revision.type, document->fileType());

        placeCaret(*document, 0);
        QTest::keyClicks(textView(*document), "New ");
        const QString changed = "New " + original;
        QCOMPARE(document->text(), changed);
        // "New " puts four characters before the bookmark, so it moves from 12 to 16.
        QCOMPARE(tools->metadata().bookmarks.first().location, 16);

        tools->restore(revision);
        QVERIFY2(!tools->error(), qPrintable(tools->error().value_or(QString())));
        QCOMPARE(document->text(), original);
        QCOMPARE(textView(*document)->textCursor().position(), 0);
        QCOMPARE(tools->metadata().bookmarks.first().location, 12);
        // One is the captured revision, the other a safety copy of the text that the restore
        // replaced. The newest comes first in the list.
        QCOMPARE(tools->revisions().size(), 2);
        QCOMPARE(tools->revisions().first().name, L("beforeRestore"));
        QCOMPARE(tools->revisions().first().text, changed);
        QCOMPARE(WritingStore::shared().revisions(tools->id()).size(), 2);
        QCOMPARE(document->saveState(), QString("unsaved"));

        UndoManager *undo = document->undoManager();
        QCOMPARE(undo->undoActionName(), L("restoreRevision"));
        // A single undo has to take back the whole restore: the text, and the bookmark from 12 to
        // 16 with its anchor.
        undo->undo();
        QCOMPARE(document->text(), changed);
        QCOMPARE(tools->metadata().bookmarks.first().location, 16);
        QCOMPARE(tools->metadata().bookmarks.first().anchor, QString("Charlie"));
        // The Word package holds its own copy of the text, so it must follow the undo together
        // with the editor.
        if (word)
            QCOMPARE(document->word()->text(), changed);
        QVERIFY(presented.isEmpty());
    }

    // Keys reach the tools as typed words; a paste and an undo don't count as typing.
    void editsOfTheWindowReachTheSession()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("session.txt");
        QVERIFY(writeFile(path, "one two"));
        TavelinDocument *document = openFile(path);
        QVERIFY(document);
        WritingTools *tools = DocumentWritingTools::of(*document);
        tools->startSession(100, false);
        // The caret goes to the end of "one two", so the typed text starts with its own space and
        // doesn't extend "two".
        placeCaret(*document, 7);
        QTest::keyClicks(textView(*document), " three four");
        QCOMPARE(tools->metadata().activeSession->typedWords, 2);
        QCOMPARE(tools->metadata().activeSession->wordDelta, 2);
        document->undoManager()->closeEventGroup();  // the paste comes as an event of its own
        QGuiApplication::clipboard()->setText(" five six seven");
        textView(*document)->paste();
        QCOMPARE(document->text(), QString("one two three four five six seven"));
        QCOMPARE(tools->metadata().activeSession->typedWords, 2);
        QCOMPARE(tools->metadata().activeSession->pastedWords, 3);
        // The two typed words and the three pasted ones both count towards the change in length,
        // which makes 5.
        QCOMPARE(tools->metadata().activeSession->wordDelta, 5);
        // Takes back only the paste, because the event group was closed before it. The change in
        // words falls from 5 to 2, and the typed words stay at 2.
        document->undoManager()->undo();
        QCOMPARE(tools->metadata().activeSession->typedWords, 2);
        QCOMPARE(tools->metadata().activeSession->wordDelta, 2);
        tools->finishSession();
    }
};

// The moc output must follow the class, as its Q_OBJECT declaration is in this source file.
TAVELIN_TEST_MAIN(WritingDocumentTest)
#include "WritingDocumentTest.moc"
