/*
 * Exercises a WritingStore on real files in a temporary folder. The store keeps an index.json that
 * links a file's path and bookmark token to an identity, and a folder for each identity with its
 * metadata and revisions. bind() writes a link and identity() looks one up, first needing a path
 * and falling back to the id it was given when nothing matches. Tests therefore pass a fresh id as
 * the fallback, so getting the bound id back proves a match. init() runs before every test and
 * every data row, so no index carries over.
 */
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/Json.h"
#include "support/TestMain.h"
#include "writing/FileBookmark.h"
#include "writing/WritingStore.h"

#include <QJsonArray>

namespace {
// A file that is missing or can't be opened reads as empty, so callers that care about the
// difference have to check that it exists.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first. A failed QVERIFY in a helper returns from the helper only: the
// test is marked as failed but goes on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The index as the store wrote it.
QJsonArray indexOf(const WritingStore &store)
{
    // An index that can't be decoded becomes an empty array, so the tests compare the size before
    // they use an entry.
    return Json::decodeArray(readAll(store.root() + "/index.json")).value_or(QJsonArray());
}
}

class WritingStoreTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<WritingStore> store;
    QUuid draft;

    // Puts the file under docs, apart from the store's own data folder, and returns the path that
    // the tests bind.
    QString file(const QString &name, const QByteArray &bytes = "text")
    {
        const QString path = dir.filePath("docs/" + name);
        writeAll(path, bytes);
        return path;
    }

private slots:
    void init()
    {
        QVERIFY(dir.isValid());
        // The temporary folder lives as long as the test object, so it is emptied and made again
        // here. Paths stay the same from test to test while old files go away.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        // None of these folders exists yet, so the first write has to create the whole chain.
        store = std::make_unique<WritingStore>(dir.filePath("data/Tavelin/Writing"));
        draft = QUuid::createUuid();
    }

    // Relies on XDG_DATA_HOME being set for the test run. Constructing a store only works out its
    // path and creates nothing on disk.
    void defaultRootIsInTheDataLocation()
    {
        const WritingStore standard;
        QCOMPARE(standard.root(), qEnvironmentVariable("XDG_DATA_HOME") + "/Tavelin/Writing");
        QVERIFY(!QFileInfo::exists(standard.root()));
        // Comparing addresses shows that shared() returns the same object on both calls.
        QCOMPARE(&WritingStore::shared(), &WritingStore::shared());
    }

    void noLocationIsAnErrorNeverARelativePath()
    {
        const WritingStore nowhere(QStringLiteral("relative/Writing"));
        // A relative root is dropped and the store is left without a location. Used as it is, it
        // would put files wherever the process happens to run.
        QVERIFY(nowhere.root().isEmpty());
        // Without a path there is nothing to look up, so this works even with no location. The
        // calls below need the disk and throw.
        QCOMPARE(nowhere.identity(std::nullopt, draft), draft);
        QVERIFY_THROWS_EXCEPTION(Error, nowhere.identity(file("a.txt"), draft));
        QVERIFY_THROWS_EXCEPTION(Error, nowhere.load(draft));
        QVERIFY_THROWS_EXCEPTION(Error, nowhere.save(WritingMetadata(), draft));
        QVERIFY(!QFileInfo::exists("relative"));
    }

    void firstBindMakesTheIndex()
    {
        const QString path = file("a.txt");
        QCOMPARE(store->identity(path, draft), draft);
        // Looking up an unknown file returns the fallback and writes nothing. Only bind() creates
        // the folder and the index.
        QVERIFY(!QFileInfo::exists(store->root()));
        store->bind(draft, path);
        const QJsonArray index = indexOf(*store);
        QCOMPARE(index.size(), 1);
        const QJsonObject link = index[0].toObject();
        QCOMPARE(link.value("path").toString(), path);
        QCOMPARE(link.value("id").toString(), Json::fromUuid(draft));
        // Making a token twice for an unchanged file gives the same bytes, so the stored one can
        // be compared with a new one.
        QCOMPARE(Json::data(link, "bookmark"), FileBookmark::make(path));
        QVERIFY(readAll(store->root() + "/index.json").contains(R"(\/docs\/a.txt)"));
        QCOMPARE(store->identity(path, QUuid::createUuid()), draft);
    }

    void noUrlNeverReadsTheIndex()
    {
        // This content would make a lookup by path throw, so the plain result below shows that the
        // index wasn't opened.
        writeAll(store->root() + "/index.json", "not json");
        QCOMPARE(store->identity(std::nullopt, draft), draft);
    }

    void unreadableIndexFailsAndStaysUntouched_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // An index that exists but is empty counts as corrupt. Only a missing one means that
        // nothing has been bound yet.
        QTest::newRow("zero bytes") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("{{{");
        QTest::newRow("an object") << QByteArray(R"({"path":"x"})");
        QTest::newRow("entry without id") << QByteArray(R"([{"path":"\/x"}])");
        QTest::newRow("entry with a braced id") << QByteArray(R"([{"path":"\/x","id":"{6F9619FF-8B86-D011-B42D-00C04FC964FF}"}])");
        QTest::newRow("bookmark not Base64") << QByteArray(R"([{"path":"\/x","id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","bookmark":"*"}])");
    }

    void unreadableIndexFailsAndStaysUntouched()
    {
        QFETCH(QByteArray, bytes);
        const QString index = store->root() + "/index.json";
        writeAll(index, bytes);
        const QString path = file("a.txt");
        QVERIFY_THROWS_EXCEPTION(Error, store->identity(path, draft));
        // Written out instead of using the macro because the error's code is checked as well.
        // QFAIL returns from the test, so it never reaches the handler.
        try {
            store->bind(draft, path);
            QFAIL("bind succeeded");
        } catch (const Error &error) {
            QCOMPARE(error.code, CocoaError::fileReadCorruptFile);
        }
        QCOMPARE(readAll(index), bytes);
        // Listing hidden files too makes sure that the refused write left no temporary file or
        // backup beside the index.
        QCOMPARE(QDir(store->root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList {"index.json"});
    }

    void movedFileIsFoundByItsBookmark()
    {
        const QString before = file("a.txt");
        store->bind(draft, before);
        const QString after = dir.filePath("elsewhere/renamed.txt");
        QDir().mkpath(QFileInfo(after).absolutePath());
        QVERIFY(QFile::rename(before, after));
        // The new path isn't in the index, but a rename keeps the file itself, so the stored token
        // still matches.
        QCOMPARE(store->identity(after, QUuid::createUuid()), draft);
        store->bind(draft, after);
        const QJsonArray index = indexOf(*store);
        // Binding the new path adds an entry and keeps the one for the old path. One identity may
        // have several paths.
        QCOMPARE(index.size(), 2);
        QCOMPARE(index[0].toObject().value("path").toString(), before);
        QCOMPARE(index[1].toObject().value("path").toString(), after);
    }

    void newFileAtALeftPathTakesTheOldIdentity()
    {
        const QString path = file("a.txt");
        store->bind(draft, path);
        QVERIFY(QFile::rename(path, dir.filePath("docs/b.txt")));
        file("a.txt", "another file");
        // The entry's token now belongs to b.txt, yet the equal path is enough for a match.
        QCOMPARE(store->identity(path, QUuid::createUuid()), draft);
    }

    void bookmarkOfAnotherFileDoesNotMatch()
    {
        store->bind(draft, file("a.txt"));
        const QString other = file("b.txt");
        const QUuid mine = QUuid::createUuid();
        // Neither the path nor the token matches, so the fallback comes back.
        QCOMPARE(store->identity(other, mine), mine);
    }

    void earlierEntryWins()
    {
        const QUuid first = QUuid::createUuid();
        const QUuid second = QUuid::createUuid();
        const QString a = file("a.txt");
        store->bind(first, a);
        const QString b = dir.filePath("docs/b.txt");
        QVERIFY(QFile::rename(a, b));
        store->bind(second, b);
        const QString c = dir.filePath("docs/c.txt");
        QVERIFY(QFile::rename(b, c));
        // The index holds first at a and second at b, and both tokens name the file that is now c.
        // No path matches, so the tokens decide, and the entry nearer the start wins.
        QCOMPARE(store->identity(c, draft), first);
    }

    void bindingAPathAgainLeavesOneEntryAtTheEnd()
    {
        const QString a = file("a.txt");
        const QString b = file("b.txt");
        store->bind(draft, a);
        const QUuid other = QUuid::createUuid();
        store->bind(other, b);
        // The folder x doesn't exist, so the path is tidied as text and not by asking the file
        // system. It becomes docs/a.txt, whose old entry is removed before the new one goes to the
        // end: a, b turns into b, a.
        store->bind(other, dir.filePath("docs/./x/../a.txt"));
        const QJsonArray index = indexOf(*store);
        QCOMPARE(index.size(), 2);
        QCOMPARE(index[0].toObject().value("path").toString(), b);
        QCOMPARE(index[1].toObject().value("path").toString(), a);
        QCOMPARE(index[1].toObject().value("id").toString(), Json::fromUuid(other));
    }

    void pathsCompareStandardizedAndCanonically()
    {
        // The name is spelled with an e and a combining accent. The next lookup uses the single
        // character U+00E9, which is canonically equivalent.
        const QString decomposed = file(u"Cafe\u0301.txt"_qs);
        store->bind(draft, decomposed);
        QCOMPARE(store->identity(dir.filePath(u"docs/Caf\u00E9.txt"_qs), QUuid::createUuid()), draft);
        QCOMPARE(store->identity(dir.path() + "//docs/./Cafe\u0301.txt", QUuid::createUuid()), draft);
        const QUuid mine = QUuid::createUuid();
        // Case is not folded, so this is another file and the fallback is returned.
        QCOMPARE(store->identity(dir.filePath(u"docs/CAFE\u0301.TXT"_qs), mine), mine);
    }

    void fileWithoutBookmarkIsFoundByPathOnly()
    {
        const QString missing = dir.filePath("docs/not-there.txt");
        store->bind(draft, missing);
        const QJsonObject link = indexOf(*store)[0].toObject();
        // With no file to make a token from, the key is left out and not stored empty. Such an
        // entry is readable and can still match by path.
        QVERIFY(!link.contains("bookmark"));
        QCOMPARE(store->identity(missing, QUuid::createUuid()), draft);
    }

    void rewrittenFileNeedsAFreshBookmark()
    {
        const QString path = file("a.txt");
        store->bind(draft, path);
        writeFileAtomically(path, "saved again");  // a new inode, as every save makes
        // Must come after the save and before the move: the replacement is a different file to the
        // token, and the path is about to change as well.
        store->refreshBookmark(draft, path);
        const QString moved = dir.filePath("docs/moved.txt");
        QVERIFY(QFile::rename(path, moved));
        QCOMPARE(store->identity(moved, QUuid::createUuid()), draft);

        // Without the refresh the entry still names the file that the save replaced.
        writeFileAtomically(moved, "and again");
        const QString movedTwice = dir.filePath("docs/twice.txt");
        QVERIFY(QFile::rename(moved, movedTwice));
        const QUuid mine = QUuid::createUuid();
        // The path is unknown and the token is out of date, so nothing is left to match.
        QCOMPARE(store->identity(movedTwice, mine), mine);
    }

    void missingIdentityFolderReadsEmpty()
    {
        // An identity that was never saved reads as default metadata with no revisions, not as an
        // error, and reading doesn't create its folder.
        QCOMPARE(store->load(draft), WritingMetadata());
        QVERIFY(store->revisions(draft).isEmpty());
        QVERIFY(!QFileInfo::exists(store->root()));
    }

    void metadataAndRevisionsRoundTrip()
    {
        WritingMetadata metadata;
        metadata.bookmarks.append(TextBookmark {QUuid::createUuid(), "t", 3, "abc\n", false});
        store->save(metadata, draft);
        QCOMPARE(store->load(draft), metadata);
        QVERIFY(QFileInfo::exists(store->root() + "/" + Json::fromUuid(draft) + "/metadata.json"));
        // Folder names are the id in upper case without braces.
        QCOMPARE(store->folder(draft), store->root() + "/" + draft.toString(QUuid::WithoutBraces).toUpper());

        const QDateTime base(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
        DocumentRevision older {QUuid::createUuid(), "older", base, "public.utf8-plain-text", "a", "a"};
        DocumentRevision newer {QUuid::createUuid(), "newer", base.addSecs(60), "public.utf8-plain-text", "b", "b"};
        // Saved in the opposite order to the expected list, which is sorted by date with the
        // newest first.
        store->save(older, draft);
        store->save(newer, draft);
        QVERIFY(QFileInfo::exists(store->folder(draft) + "/revision-" + Json::fromUuid(newer.id) + ".json"));
        QCOMPARE(store->revisions(draft), (QList<DocumentRevision> {newer, older}));
        // The id is unchanged and so is the file name, which means this save replaces the earlier
        // file.
        newer.name = "renamed";
        store->save(newer, draft);
        QCOMPARE(store->revisions(draft).first().name, QStringLiteral("renamed"));
    }

    void onlyRevisionFilesAreListed()
    {
        const QString folder = store->folder(draft);
        // Creates the identity's folder together with a metadata.json, which the listing has to
        // pass over too.
        store->save(WritingMetadata(), draft);
        writeAll(folder + "/.revision-hidden.json", "junk");
        writeAll(folder + "/revision-1.txt", "junk");
        writeAll(folder + "/Revision-2.json", "junk");
        // The three files hold junk that would throw if it were read. They are skipped by name: a
        // leading dot, another extension and a capital R, so the match depends on case.
        QVERIFY(store->revisions(draft).isEmpty());
        writeAll(folder + "/revision-x.json", R"({"id":"nope"})");
        // A name that does fit must be readable. One bad revision makes the whole listing throw
        // instead of going missing quietly.
        QVERIFY_THROWS_EXCEPTION(Error, store->revisions(draft));
    }

    void corruptMetadataFails()
    {
        // Valid JSON, but without the required "pdf" object. Throwing keeps a damaged file apart
        // from one that was never saved.
        writeAll(store->folder(draft) + "/metadata.json", R"({"bookmarks":[],"sessions":[]})");
        QVERIFY_THROWS_EXCEPTION(Error, store->load(draft));
    }

    void digestIsLowercaseSha256()
    {
        QCOMPARE(WritingStore::digest(QString()), QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
        // The well-known SHA-256 test value for "abc", written as 64 lower-case hex digits.
        QCOMPARE(WritingStore::digest("abc"), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    }

    void bookmarkTokenRules()
    {
        const QString path = file("a.txt");
        const auto token = FileBookmark::make(path);
        QVERIFY(token);
        QVERIFY(FileBookmark::refersTo(*token, *FileBookmark::stamp(path)));
        // A shortened token is refused, not compared as far as it goes.
        QVERIFY(!FileBookmark::refersTo(token->left(10), *FileBookmark::stamp(path)));
        // Both files exist at the same time, so they can't share the file identity that a token
        // records.
        QVERIFY(!FileBookmark::refersTo(*token, *FileBookmark::stamp(file("b.txt"))));
        QVERIFY(!FileBookmark::make(dir.filePath("none")));
    }
};

TAVELIN_TEST_MAIN(WritingStoreTest)
#include "WritingStoreTest.moc"
