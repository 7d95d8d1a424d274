// The writing data on disk as a document's life writes it: open, bookmark, save under another
// name, reopen, move after an autosave, and the read-only mode of an unreadable folder.
#include "FakeDocument.h"
#include "app/settings/Localization.h"
#include "platform/AtomicFile.h"
#include "platform/Json.h"
#include "support/TestMain.h"

#include <QDirIterator>
#include <QJsonArray>

namespace {
// A file that can't be opened gives the same empty array as an empty file, so callers can't tell
// the two apart here.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file under a folder with its bytes and modification time.
QMap<QString, QPair<QByteArray, QDateTime>> snapshot(const QString &root)
{
    // The map is sorted by path, so two snapshots compare equal whatever order the directory
    // iterator returns. The modification time makes a rewrite with identical bytes count as a
    // change too.
    QMap<QString, QPair<QByteArray, QDateTime>> files;
    // Hidden files are included, so a leftover dot file in a store folder would show up as a
    // difference.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, {readAll(path), QFileInfo(path).lastModified()});
    }
    return files;
}
}

// One temporary folder and one clock serve all the test functions. init() empties the folder and
// the store's root, which is what lets the tests count index entries exactly.
class WritingDataTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    FakeClock clock;

    // A store made on the spot answers with the same root as the default-constructed stores in the
    // tests, so no test has to hand its store over.
    QString root() const { return WritingStore().root(); }

    QJsonArray index() const
    {
        // A missing or undecodable index counts as an empty one, so a size of 0 doesn't prove that
        // the file is absent. Tests that need that check the file itself.
        return Json::decodeArray(readAll(root() + "/index.json")).value_or(QJsonArray());
    }

    // A document read from its file, as opening makes it, with its writing tools.
    struct Opened {
        // The order matters: members are destroyed in reverse, so the tools go before the document
        // they work on. The struct lives on the heap, so the document's address stays the same for
        // the tools.
        FakeDocument document;
        std::unique_ptr<WritingTools> tools;
    };
    std::unique_ptr<Opened> open(const QString &path, WritingStore &store)
    {
        auto opened = std::make_unique<Opened>();
        // Path and text are set before the tools are built, because the tools settle their
        // identity during construction: documentLife() finds the index entry right after open()
        // returns.
        opened->document.path = path;
        opened->document.content = QString::fromUtf8(readAll(path));
        opened->tools = std::make_unique<WritingTools>(opened->document, store, clock);
        // The document can point back to its tools only once they exist. The pointer is plain;
        // Opened owns the tools.
        opened->document.tools = opened->tools.get();
        return opened;
    }

    // What the document's save does: write the file atomically, then tell its writing tools.
    static void save(Opened &opened, const QString &path, bool autosave = false, bool reportWrite = true)
    {
        writeFileAtomically(path, opened.document.content.toUtf8());
        // The document takes the new path before the tools hear of the write, so both agree on it
        // during the calls below.
        opened.document.path = path;
        // Without this report, and with autosave set, the tools hear nothing of the write at all.
        if (reportWrite)
            opened.tools->fileWritten(path);
        // An autosave replaces the file's bytes but isn't a save by the user, so documentSaved()
        // is left out.
        if (!autosave)
            opened.tools->documentSaved(path);
    }

private slots:
    // Qt Test runs this before every test function and every data row. The QTemporaryDir object
    // lives as long as the class, so its folder is made again after being removed.
    void init()
    {
        QDir(root()).removeRecursively();
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
    }

    void documentLife()
    {
        WritingStore store;
        const QString first = dir.filePath("Letter.txt");
        writeFileAtomically(first, "Dear friend,\nit has been a while.\n");
        auto letter = open(first, store);
        QVERIFY(letter->tools->isWritable());
        QCOMPARE(index().size(), 1);
        QCOMPARE(index()[0].toObject().value("path").toString(), first);
        const QUuid firstId = letter->tools->id();

        // "Dear friend," has 12 characters and its line break is the 13th, so offset 13 is the
        // start of the second line. The empty title below makes the bookmark take that line's text
        // as its title.
        letter->document.selection = TextRange {13, 0};
        letter->tools->addBookmark("");
        // This asks the store, not the tools, so it shows that addBookmark() has stored its result
        // without a persist() call.
        const WritingMetadata stored = store.load(firstId);
        QCOMPARE(stored.bookmarks.size(), 1);
        QCOMPARE(stored.bookmarks[0].title, QStringLiteral("it has been a while."));
        QCOMPARE(*stored.contentDigest, WritingStore::digest(letter->document.content));
        letter->tools->addRevision("before the news");

        const QString second = dir.filePath("Letter copy.txt");
        letter->document.typeText("News: we moved.\n");
        // Saving under another path gives the tools a new identity. Bookmarks and revisions are
        // copied to it, and the first identity keeps its own.
        save(*letter, second);
        const QUuid secondId = letter->tools->id();
        QVERIFY(secondId != firstId);
        QCOMPARE(index().size(), 2);
        QCOMPARE(index()[1].toObject().value("path").toString(), second);
        QCOMPARE(store.load(secondId).bookmarks, store.load(firstId).bookmarks);
        QCOMPARE(store.revisions(secondId), store.revisions(firstId));
        QCOMPARE(store.revisions(secondId).size(), 1);
        // Added after the copy, so only the second identity may grow: it ends with 2 revisions
        // while the first stays at 1.
        letter->tools->addRevision("after");
        letter->tools->stop();
        QCOMPARE(store.revisions(firstId).size(), 1);
        QCOMPARE(store.revisions(secondId).size(), 2);

        // save() wrote the new text only to the second path, so the first file still holds the old
        // text and its bookmark still belongs at 13.
        auto reopened = open(first, store);
        QCOMPARE(reopened->tools->id(), firstId);
        QCOMPARE(reopened->tools->revisions().size(), 1);
        QCOMPARE(reopened->tools->metadata().bookmarks[0].location, 13);
        reopened->tools->stop();
    }

    void editedAutosavedClosedAndMovedFindsItsData_data()
    {
        // With false, neither fileWritten() nor documentSaved() is called after the autosave, so
        // stop() is the last chance to take note of the replaced file.
        QTest::addColumn<bool>("reportWrite");
        QTest::newRow("the document reports its writes") << true;
        QTest::newRow("only the close looks at the file") << false;
    }

    void editedAutosavedClosedAndMovedFindsItsData()
    {
        QFETCH(bool, reportWrite);
        WritingStore store;
        const QString path = dir.filePath("Novel.txt");
        writeFileAtomically(path, "Part 1\nIt begins.\n");
        // The identity is kept outside the block, because the first document and its tools are
        // destroyed before the file is moved.
        QUuid id;
        {
            auto novel = open(path, store);
            id = novel->tools->id();
            novel->tools->addBookmark("start");
            novel->document.typeText("More.\n");
            save(*novel, path, true, reportWrite);  // an autosave: a new inode, no documentSaved
            novel->tools->stop();
        }
        // Both the folder and the file name change, so nothing in the old path can lead to the
        // data. The folder is made first, as a rename doesn't create it.
        const QString moved = dir.filePath("drafts/Novel, first draft.txt");
        QDir().mkpath(QFileInfo(moved).absolutePath());
        QVERIFY(QFile::rename(path, moved));
        auto novel = open(moved, store);
        QCOMPARE(novel->tools->id(), id);
        QCOMPARE(novel->tools->metadata().bookmarks.size(), 1);
        // Opening the file at its new place adds an entry beside the earlier one, so the index
        // grows from one to two under the same identity.
        QCOMPARE(index().size(), 2);
    }

    void untitledDocumentBindsItsRecoveryIdentityOnFirstSave()
    {
        WritingStore store;
        FakeDocument draft;
        draft.content = "untitled";
        WritingTools tools(draft, store, clock);
        // With no path and no restored identity, the tools use the document's recovery identity.
        // Nothing goes into the index until there is a file to link.
        QCOMPARE(tools.id(), draft.recovery);
        QVERIFY(!QFileInfo::exists(root() + "/index.json"));
        // Stored before the document has a path. The last check of this test finds it under the
        // same identity after both saves.
        tools.addRevision("r");
        const QString path = dir.filePath("Saved.txt");
        // documentSaved() only reports a save, so the test has to write the file itself first.
        writeFileAtomically(path, "untitled");
        tools.documentSaved(path);
        QCOMPARE(tools.id(), draft.recovery);
        QCOMPARE(index().size(), 1);
        // The same path in another spelling keeps the identity.
        tools.documentSaved(dir.path() + "/./Saved.txt");
        QCOMPARE(tools.id(), draft.recovery);
        QCOMPARE(index().size(), 1);
        QCOMPARE(store.revisions(draft.recovery).size(), 1);
    }

    void restoredDraftKeepsItsWritingIdentity()
    {
        WritingStore store;
        FakeDocument draft;
        // A fresh random identity can't equal the draft's recovery identity, so the comparison
        // shows that the restored one takes precedence.
        draft.restoredIdentity = QUuid::createUuid();
        WritingTools tools(draft, store, clock);
        QCOMPARE(tools.id(), *draft.restoredIdentity);
    }

    void textChangedElsewhereReconcilesBookmarks()
    {
        WritingStore store;
        const QString path = dir.filePath("Notes.txt");
        writeFileAtomically(path, "alpha\nbeta\ngamma\n");
        {
            auto notes = open(path, store);
            WritingMetadata metadata = notes->tools->metadata();
            // In the first text "beta" starts at 6 and "gamma" at 11. The four cases are an anchor
            // that moves, one that moves but is already detached, one that disappears, and an
            // empty one.
            metadata.bookmarks = {TextBookmark {QUuid::createUuid(), "beta", 6, "beta\n", false},
                                  TextBookmark {QUuid::createUuid(), "gamma", 11, "gamma\n", true},
                                  TextBookmark {QUuid::createUuid(), "lost", 0, "alpha\n", false},
                                  TextBookmark {QUuid::createUuid(), "empty", 3, "", false}};
            notes->tools->setMetadata(metadata);
            notes->tools->persist();
            // The tools are stopped before the file is rewritten, so they see the new text only
            // when the file is opened again.
            notes->tools->stop();
        }
        writeFileAtomically(path, "new first line\ngamma\nbeta\n");
        auto notes = open(path, store);
        const QList<TextBookmark> bookmarks = notes->tools->metadata().bookmarks;
        // "new first line" and its line break take 15 characters, which puts "gamma" at 15, and
        // "gamma" with its break takes 6 more, which puts "beta" at 21.
        QCOMPARE(bookmarks[0].location, 21);
        QVERIFY(!bookmarks[0].detached);
        QCOMPARE(bookmarks[1].location, 15);
        // Finding the anchor updates the location, but a bookmark that was already detached stays
        // detached.
        QVERIFY(bookmarks[1].detached);
        QVERIFY(bookmarks[2].detached);
        // A bookmark whose anchor is gone keeps its old location and is only marked as detached.
        QCOMPARE(bookmarks[2].location, 0);
        QVERIFY(bookmarks[3].detached);
    }

    void withoutBookmarksNoDigestIsStored()
    {
        WritingStore store;
        const QString path = dir.filePath("Plain.txt");
        writeFileAtomically(path, "text");
        auto plain = open(path, store);
        plain->tools->addBookmark("b");
        QVERIFY(store.load(plain->tools->id()).contentDigest);
        WritingMetadata metadata = plain->tools->metadata();
        // Removing the last bookmark has to drop the digest that addBookmark() stored.
        metadata.bookmarks.clear();
        plain->tools->setMetadata(metadata);
        plain->tools->persist();
        QVERIFY(!store.load(plain->tools->id()).contentDigest);
        // The raw bytes are checked as well, so the key must be left out and not written as null
        // or as an empty string.
        QVERIFY(!readAll(store.folder(plain->tools->id()) + "/metadata.json").contains("contentDigest"));
    }

    void unreadableDataMakesTheToolsReadOnly_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("corrupt index") << "index.json" << QByteArray("[{\"path\":");
        // An empty index file is an error, unlike a missing one, with which every test here
        // starts.
        QTest::newRow("empty index") << "index.json" << QByteArray();
        QTest::newRow("metadata without pdf") << "metadata.json" << QByteArray(R"({"bookmarks":[],"sessions":[]})");
        QTest::newRow("unreadable revision") << "revision-x.json" << QByteArray("{}");
    }

    void unreadableDataMakesTheToolsReadOnly()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        WritingStore store;
        const QString path = dir.filePath("Story.txt");
        writeFileAtomically(path, "Chapter 1\nOnce.\n");
        QUuid id;
        {
            auto story = open(path, store);
            id = story->tools->id();
            story->tools->addBookmark("b");
            story->tools->addRevision("r");
            story->tools->stop();
        }
        // The index lies in the root; the other files lie in the document's own folder.
        // "revision-x.json" is an additional file there, so one unreadable revision is enough to
        // make the tools read-only.
        const QString target = file == "index.json" ? root() + "/index.json" : store.folder(id) + "/" + file;
        writeFileAtomically(target, bytes);
        // Taken after the damage and before the reopening, so a write made by opening alone would
        // be noticed too.
        const auto before = snapshot(root());

        auto story = open(path, store);
        QVERIFY(!story->tools->isWritable());
        QVERIFY(story->tools->error()->startsWith(L("writingLoadError") + "\n"));
        QVERIFY(story->tools->error()->endsWith(fileError(CocoaError::fileReadCorruptFile).description));
        // The index is what links the path to its identity, so the earlier identity is expected
        // only when the index is readable.
        if (file != "index.json")
            QCOMPARE(story->tools->id(), id);
        // From here to stop() the test goes through the calls that change or store writing data,
        // including a save to another path, and none of them may touch the store's folder.
        story->tools->startSession(5, false);
        story->document.typeText("Twice upon a time.\n");
        story->tools->addBookmark("x");
        story->tools->addRevision("y");
        story->tools->pauseSession();
        clock.advance(20);
        story->tools->tick(clock.seconds);
        story->tools->persist();
        story->tools->fileWritten(path);
        story->tools->documentSaved(dir.filePath("Elsewhere.txt"));
        story->tools->finishSession();
        story->tools->stop();
        QCOMPARE(snapshot(root()), before);
        // The session was still started and finished in memory, although nothing of it was stored.
        QCOMPARE(story->tools->metadata().sessions.size(), 1);
    }
};

// The class with Q_OBJECT is defined in this source file, so moc's output has to be included after
// it.
TAVELIN_TEST_MAIN(WritingDataTest)
#include "WritingDataTest.moc"
