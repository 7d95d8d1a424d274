/*
 * Checks how drafts are kept as JSON files, one per record, and how they turn back into documents.
 * Most tests give a RecoveryStore a temporary folder, fill it through write() or with raw bytes,
 * then call pending() for the records or restore() for finished documents. Restored documents
 * belong to the caller, so those tests end with cleanup(). The checkpoint test goes the other way,
 * from an open document to its file, and uses the shared store's folder.
 */
#include "app/settings/Localization.h"
#include "document/RecoveryStore.h"
#include "document/StorageText.h"
#include "document/TavelinDocument.h"
#include "document/WordExport.h"
#include "app/settings/Settings.h"
#include "platform/DocumentTypes.h"
#include "platform/Json.h"
#include "support/TestMain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Fixed ids make the order of file names known: idA starts with a digit and sorts before idB,
// whose name starts with A. idC serves only as a writing id and has no file.
const QUuid idA = QUuid("{11111111-2222-3333-4444-555555555555}");
const QUuid idB = QUuid("{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}");
const QUuid idC = QUuid("{0fffffff-0000-0000-0000-000000000000}");

// The date is given as the bare number stored in the JSON, so tests can compare and order it
// exactly. writingID is set by default; a test that needs it absent resets it.
RecoveryRecord record(const QUuid &id, double date, const QString &text = "draft")
{
    RecoveryRecord r;
    r.id = id;
    r.title = "Tavelin";
    r.text = text;
    r.date = Json::toDate(date);
    r.writingID = idC;
    return r;
}

// Goes round the store, to place files that write() would not produce.
void writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Gives the id as the store spells it in file names, upper-case and without braces.
QString upper(const QUuid &id)
{
    return Json::fromUuid(id);
}

// restore() returns plain pointers, so they are deleted here. Clearing the list as well leaves no
// dangling pointers with the caller.
void cleanup(std::vector<TavelinDocument *> &documents)
{
    qDeleteAll(documents);
    documents.clear();
}
}

class RecoveryStoreTest : public QObject {
    Q_OBJECT

private slots:
    void writtenJsonIsCompactWithOnlyPresentKeys()
    {
        QTemporaryDir dir;
        // Neither folder level exists yet, so write() has to create both.
        RecoveryStore store(dir.filePath("Tavelin/Recovery"));
        // The quotes and the line break have to be escaped, and the text itself holds no colon or
        // comma, so the checks below for spaces after separators and for raw line breaks speak of
        // the JSON alone.
        RecoveryRecord r = record(idB, 1.5, "a \"quoted\" line\nand more");
        store.write(r);
        const QString path = dir.filePath("Tavelin/Recovery/AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(!bytes.contains(": "));
        QVERIFY(!bytes.contains(", "));
        QVERIFY(!bytes.contains("\n"));
        const QJsonObject object = QJsonDocument::fromJson(bytes).object();
        const QStringList keys = object.keys();
        // Optional values that are not set leave no key behind. writingID is there only because
        // record() fills it in.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()),
                 (QSet<QString>{"id", "title", "text", "date", "closed", "writingID"}));
        QCOMPARE(object.value("id").toString(), QString("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"));
        QCOMPARE(object.value("date").toDouble(), 1.5);
        // The default is true, so a missing key or a value of another type would fail the check
        // instead of passing as false.
        QCOMPARE(object.value("closed").toBool(true), false);

        r.wordData = QByteArray("\x01\x02", 2);
        r.originalPath = "/home/u/Letter.docx";
        store.write(r);
        QVERIFY(file.seek(0));
        // Opened again by name, so that the read gets the file now at that path even if the second
        // write put a new one in its place.
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject second = QJsonDocument::fromJson(file.readAll()).object();
        // Binary data is stored as base64: the two bytes 01 02 become AQI=.
        QCOMPARE(second.value("wordData").toString(), QString("AQI="));
        QCOMPARE(second.value("originalPath").toString(), QString("/home/u/Letter.docx"));
        // A round trip: what is read back equals the record written, optional fields included.
        QCOMPARE(RecoveryRecord::fromJson(Json::encode(second)), std::optional<RecoveryRecord>(r));
    }

    void readingIsStrictAboutTypes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        // The fields that most rows share, without braces, so that each row adds its own ending
        // and differs in one point.
        const QByteArray base = R"("id":"11111111-2222-3333-4444-555555555555","title":"T","text":"x")";
        QTest::newRow("complete") << "{" + base + R"(,"date":3.25,"closed":false})" << true;
        // The store writes upper-case ids, but reading accepts both.
        QTest::newRow("lower-case id") << QByteArray(R"({"id":"aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee","title":"T","text":"","date":0,"closed":true})") << true;
        // A null counts as absent for the optional fields and does not make the record unreadable.
        QTest::newRow("null optionals") << "{" + base + R"(,"date":1,"closed":false,"originalPath":null,"wordData":null,"writingID":null})" << true;
        // Keys that are not known are passed over, so a record with extra fields still comes back.
        QTest::newRow("unknown key ignored") << "{" + base + R"(,"date":1,"closed":false,"colour":"red"})" << true;
        QTest::newRow("escaped slash") << "{" + base + R"(,"date":1,"closed":false,"originalPath":"\/a\/b"})" << true;
        QTest::newRow("broken json") << "{" + base << false;
        QTest::newRow("no date") << "{" + base + R"(,"closed":false})" << false;
        QTest::newRow("date as text") << "{" + base + R"(,"date":"1","closed":false})" << false;
        // A number is not taken for a boolean, not even 1.
        QTest::newRow("closed as 1") << "{" + base + R"(,"date":1,"closed":1})" << false;
        // QUuid itself would parse the braces, so the reader has to turn this form away on its
        // own.
        QTest::newRow("braced id") << QByteArray(R"({"id":"{11111111-2222-3333-4444-555555555555}","title":"T","text":"x","date":1,"closed":false})") << false;
        // A single character cannot be a whole base64 group. The bad field makes the record
        // unreadable instead of being dropped.
        QTest::newRow("bad base64") << "{" + base + R"(,"date":1,"closed":false,"rtfData":"A"})" << false;
        QTest::newRow("writing id not a uuid") << "{" + base + R"(,"date":1,"closed":false,"writingID":"x"})" << false;
        QTest::newRow("array") << QByteArray("[1]") << false;
    }
    void readingIsStrictAboutTypes()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QCOMPARE(RecoveryRecord::fromJson(json).has_value(), readable);
    }

    void scanAndRestore_data()
    {
        // Names the folder contents that the test body builds. The texts are compared in order,
        // and the count covers files reported as unreadable.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("restoredTexts");
        QTest::addColumn<int>("unreadable");
        QTest::newRow("no folder") << "none" << QStringList() << 0;
        QTest::newRow("other files are neither restored nor counted") << "others" << QStringList{"a"} << 0;
        QTest::newRow("broken, dateless and closed-as-1 files are counted") << "broken" << QStringList{"a"} << 3;
        QTest::newRow("closed record skipped silently") << "closed" << QStringList{"b"} << 0;
        QTest::newRow("equal dates in file-name order") << "equalDates" << QStringList{"a", "b"} << 0;
        QTest::newRow("older first whatever the names") << "dates" << QStringList{"b", "a"} << 0;
        QTest::newRow("a record under another name is unreadable") << "misnamed" << QStringList() << 1;
        QTest::newRow("a fifo never hangs the scan") << "fifo" << QStringList{"a"} << 1;
        QTest::newRow("an oversized file is not read") << "oversized" << QStringList{"a"} << 1;
        QTest::newRow("a word record whose package fails comes last") << "badWord" << QStringList{"a"} << 2;
    }
    void scanAndRestore()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, restoredTexts);
        QFETCH(int, unreadable);
        QTemporaryDir dir;
        const QString folder = dir.filePath("Recovery");
        RecoveryStore store(folder);
        // The "none" case leaves the folder out: a folder that does not exist means no drafts, not
        // an error.
        if (setup != "none")
            QVERIFY(QDir().mkpath(folder));
        const QString pathA = folder + "/" + upper(idA) + ".json";
        const QString pathB = folder + "/" + upper(idB) + ".json";
        if (setup == "others") {
            store.write(record(idA, 10, "a"));
            writeRaw(folder + "/notes.txt", "x");
            // A valid record under .JSON in capitals: the extension is matched by case, so the
            // file is neither restored nor counted.
            writeRaw(folder + "/" + upper(idB) + ".JSON", record(idB, 5, "b").toJson());
        } else if (setup == "broken") {
            store.write(record(idA, 10, "a"));
            // Three kinds of failure make the count 3: JSON cut short, fields missing, and a field
            // of the wrong type.
            writeRaw(folder + "/1.json", "{");
            writeRaw(folder + "/2.json", R"({"id":"x"})");
            RecoveryRecord closedAsNumber = record(idB, 1);
            // The replacement finds its text only because toJson() puts no space after the colon.
            writeRaw(pathB, closedAsNumber.toJson().replace("\"closed\":false", "\"closed\":1"));
        } else if (setup == "closed") {
            RecoveryRecord closed = record(idA, 1, "");
            // Closed records are readable, so they are skipped without adding to the unreadable
            // files.
            closed.closed = true;
            store.write(closed);
            store.write(record(idB, 2, "b"));
        } else if (setup == "equalDates") {
            // B is written first, so the expected order a, b can come only from the file names
            // once the dates are equal.
            store.write(record(idB, 7, "b"));
            store.write(record(idA, 7, "a"));
        } else if (setup == "dates") {
            // Here date and name disagree: B has the date 3 and comes before A with 9, although
            // A's name sorts first.
            store.write(record(idA, 9, "a"));
            store.write(record(idB, 3, "b"));
        } else if (setup == "misnamed") {
            // The content is valid, but the name has to match the id inside; a copied file would
            // otherwise bring the same draft back twice.
            writeRaw(folder + "/copy.json", record(idA, 1, "a").toJson());
        } else if (setup == "fifo") {
            store.write(record(idA, 1, "a"));
            // Opening a fifo for reading blocks until somebody writes to it. The scan has to see
            // that this is no regular file and count it without opening it that way.
            QCOMPARE(::mkfifo(QFile::encodeName(pathB).constData(), 0600), 0);
        } else if (setup == "oversized") {
            store.write(record(idA, 1, "a"));
            QFile big(pathB);
            QVERIFY(big.open(QIODevice::WriteOnly));
            // One byte over the limit, the smallest size that has to be refused.
            QVERIFY(big.resize(RecoveryStore::maxRecordBytes + 1));  // sparse: costs no space
        } else if (setup == "badWord") {
            store.write(record(idA, 1, "a"));
            RecoveryRecord word = record(idB, 2, "b");
            // The JSON is in order, so the scan accepts this record; it fails only when restore()
            // reads the Word package.
            word.wordData = QByteArray("not a zip");
            store.write(word);
            writeRaw(folder + "/0.json", "{");
        }
        RecoveryStore::Restoration restored = store.restore();
        QStringList texts;
        // The order is kept, as it is part of what the rows expect.
        for (TavelinDocument *document : restored.documents)
            texts << document->text();
        QCOMPARE(texts, restoredTexts);
        QCOMPARE(int(restored.unreadableFiles.size()), unreadable);
        // Files the scan rejects are listed first and packages that fail during the restore are
        // added after them, so 0.json comes before this one.
        if (setup == "badWord")
            QCOMPARE(restored.unreadableFiles.last(), pathB);
        cleanup(restored.documents);
    }

    void aPlainFileAtTheFolderPathFailsTheScan()
    {
        QTemporaryDir dir;
        writeRaw(dir.filePath("Recovery"), "x");
        RecoveryStore store(dir.filePath("Recovery"));
        // Unlike a missing folder, a plain file in its place is an error: an empty result would
        // look as if there were no drafts.
        QVERIFY_THROWS_EXCEPTION(Error, store.pending());
        QVERIFY_THROWS_EXCEPTION(Error, store.restore());
    }

    void restoredDocument_data()
    {
        QTest::addColumn<bool>("withPath");
        QTest::addColumn<bool>("withWritingID");
        QTest::addColumn<QString>("title");
        QTest::newRow("untitled keeps its title") << false << true << "Tavelin";
        QTest::newRow("with a file it is marked recovered") << true << false
                                                             << QString("Letter.docx \u2014 ") + L("recovered");
    }
    void restoredDocument()
    {
        QFETCH(bool, withPath);
        QFETCH(bool, withWritingID);
        QFETCH(QString, title);
        QTemporaryDir dir;
        RecoveryStore store(dir.filePath("Recovery"));
        // The no-break space must come back as it is, not as an ordinary space.
        RecoveryRecord r = record(idA, 4, "line one\nline\u00A0two");
        if (withPath) {
            r.title = "Letter.docx";
            r.originalPath = "/home/u/Letter.docx";
        }
        // record() sets an id, so the row without one removes it; the document must then have none
        // either.
        if (!withWritingID)
            r.writingID.reset();
        store.write(r);
        RecoveryStore::Restoration restored = store.restore();
        QCOMPARE(restored.documents.size(), size_t(1));
        TavelinDocument &document = *restored.documents.front();
        QCOMPARE(document.text(), r.text);
        QCOMPARE(document.displayName(), title);
        QCOMPARE(document.fileType(), DocumentTypes::plainText);
        // The original path marks the title as recovered but does not become the document's own
        // file.
        QVERIFY(document.filePath().isEmpty());
        // Edited but with its draft saved: the text is on disk only as a recovery record, not in a
        // file of the user's.
        QVERIFY(document.isDocumentEdited());
        QVERIFY(document.hasRecovery());
        // restore() leaves recovery off, so the caller has to enable it before further changes are
        // recorded.
        QVERIFY(!document.recoveryEnabled());
        // Keeping the id means that later checkpoints go to the same file instead of adding a
        // second one.
        QCOMPARE(document.recoveryID(), idA);
        QCOMPARE(document.writingIdentity(), withWritingID ? std::optional<QUuid>(idC) : std::nullopt);
        QCOMPARE(document.saveState(), QString("saved"));
        QCOMPARE(document.saveDetail(), QString("draftSaved"));
        cleanup(restored.documents);
    }

    void aRecordWithWordAndRtfDataReadsAsWord()
    {
        QTemporaryDir dir;
        RecoveryStore store(dir.filePath("Recovery"));
        // The text says "ignored" so that a fallback to it would show up: Word data wins over RTF
        // data, and both win over the plain text.
        RecoveryRecord r = record(idA, 1, "ignored");
        r.wordData = WordExport::fromPlainText("from the package", Settings::shared().attributes());
        r.rtfData = QByteArray("{\\rtf1 rtf}");
        store.write(r);
        RecoveryStore::Restoration restored = store.restore();
        QCOMPARE(restored.documents.size(), size_t(1));
        QCOMPARE(restored.documents.front()->fileType(), DocumentTypes::word);
        QCOMPARE(restored.documents.front()->text(), QString("from the package"));
        // The package itself is kept with the document, not just the text taken from it.
        QVERIFY(restored.documents.front()->word());
        cleanup(restored.documents);
    }

    void anRtfRecordComesBackAsRichText()
    {
        QTemporaryDir dir;
        RecoveryStore store(dir.filePath("Recovery"));
        RecoveryRecord r = record(idA, 1, "ignored");
        r.rtfData = QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}\\f0\\fs24 Rich\\par}");
        store.write(r);
        RecoveryStore::Restoration restored = store.restore();
        QCOMPARE(restored.documents.size(), size_t(1));
        QCOMPARE(restored.documents.front()->fileType(), DocumentTypes::rtf);
        QVERIFY(restored.documents.front()->richText());
        // Trimmed because the closing \par may leave a line break at the end of the text.
        QCOMPARE(restored.documents.front()->text().trimmed(), QString("Rich"));
        cleanup(restored.documents);
    }

    void openRecordsCarryTheWholeFile_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("word") << DocumentTypes::word;
        QTest::newRow("rtf") << DocumentTypes::rtf;
    }
    void openRecordsCarryTheWholeFile()
    {
        QFETCH(QString, type);
        TavelinDocument document;
        // The tab goes in differently for each type, as a character for Word and as \tab in RTF,
        // and both must give the same plain text.
        const QByteArray bytes = type == DocumentTypes::word
                                     ? WordExport::fromPlainText("flat\ttext", Settings::shared().attributes())
                                     : QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}\\f0\\fs24 flat\\tab text\\par}");
        document.read(bytes, type);
        document.setFileType(type);
        // Writes through the shared store, so the record is looked for in that folder and not in a
        // temporary one.
        document.checkpoint();
        QFile file(QDir(RecoveryStore::shared().directory()).filePath(Json::fromUuid(document.recoveryID()) + ".json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::optional<RecoveryRecord> written = RecoveryRecord::fromJson(file.readAll());
        QVERIFY(written && !written->closed);
        QCOMPARE(written->text.trimmed(), QString("flat\ttext"));
        // The record holds the very bytes that were read, not a new export of the text, so
        // formatting that the plain text cannot show is not lost.
        QCOMPARE(type == DocumentTypes::word ? written->wordData : written->rtfData, std::optional<QByteArray>(bytes));
        // Only the field of the document's own type is filled; with both present, reading would
        // pick Word.
        QCOMPARE(type == DocumentTypes::word ? written->rtfData : written->wordData, std::nullopt);
    }

    void writingAgainReplacesTheFileWhole()
    {
        QTemporaryDir dir;
        RecoveryStore store(dir.filePath("Recovery"));
        // Much longer than the second text, so an overwrite that did not shorten the file would
        // leave a tail and break the JSON.
        store.write(record(idA, 1, QString(5000, 'x')));
        store.write(record(idA, 2, "short"));
        const RecoveryStore::Scan scan = store.pending();
        QCOMPARE(scan.entries.size(), size_t(1));
        QCOMPARE(scan.entries.front().record.text, QString("short"));
        // Hidden files are counted too, so a temporary file left by the write would be noticed.
        QCOMPARE(QDir(dir.filePath("Recovery")).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
};

TAVELIN_TEST_MAIN(RecoveryStoreTest)
#include "RecoveryStoreTest.moc"
