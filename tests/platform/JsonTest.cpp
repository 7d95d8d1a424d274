/*
 * Exercises the JSON helpers with input they must accept and near misses they must refuse, and
 * checks what the atomic file writer leaves on disk. Slots ending in _data fill a table, and Qt
 * Test runs the slot of the same base name once per row. The remaining slots stand alone; those
 * that touch the disk use a temporary folder of their own.
 */
#include "platform/AtomicFile.h"
#include "platform/Json.h"
#include "support/TestMain.h"

#include <QJsonArray>

class JsonTest : public QObject {
    Q_OBJECT

private slots:
    void uuids_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("uppercase") << "6F9619FF-8B86-D011-B42D-00C04FC964FF" << true;
        QTest::newRow("lowercase") << "6f9619ff-8b86-d011-b42d-00c04fc964ff" << true;
        QTest::newRow("braces") << "{6F9619FF-8B86-D011-B42D-00C04FC964FF}" << false;
        // Well formed, yet expected to be refused: the all-zero UUID does not count as an
        // identifier.
        QTest::newRow("null") << "00000000-0000-0000-0000-000000000000" << false;
        QTest::newRow("no dashes") << "6F9619FF8B86D011B42D00C04FC964FF" << false;
        QTest::newRow("path") << "../../etc/passwd-0000-0000-000000000000" << false;
        QTest::newRow("trailing space") << "6F9619FF-8B86-D011-B42D-00C04FC964FF " << false;
        QTest::newRow("empty") << "" << false;
    }

    void uuids()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto id = Json::parseUuid(text);
        QCOMPARE(bool(id), valid);
        // The result is empty for a refused text, so it is dereferenced for valid rows only.
        // Output is upper case even when the input was lower case.
        if (valid)
            QCOMPARE(Json::fromUuid(*id), text.toUpper());
    }

    void base64_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("padded") << "aGk=" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("unpadded") << "aGk" << false;
        QTest::newRow("url alphabet") << "a-k_" << false;
        QTest::newRow("padding inside") << "aG=k" << false;
        QTest::newRow("line break") << "aGk=\n" << false;
        // With one padding sign the last letter carries two spare bits, which must be zero; l sets
        // one of them where k in the first row does not.
        QTest::newRow("stray bits") << "aGl=" << false;
    }

    void base64()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(bool(Json::parseBase64(text)), valid);
    }

    void compactFormWithEscapedSlashesAndReferenceDates()
    {
        QJsonObject object;
        object["path"] = "/home/a/b.txt";
        object["date"] = Json::fromDate(QDateTime(QDate(2001, 1, 2), QTime(0, 0), Qt::UTC));
        const QByteArray bytes = Json::encode(object);
        // QJsonObject keeps its keys sorted, so date comes first although it was inserted last.
        // 86400 is the one day from 2001-01-01 to 2001-01-02 in UTC.
        QCOMPARE(bytes, QByteArray(R"({"date":86400,"path":"\/home\/a\/b.txt"})"));
        const auto back = Json::decodeObject(bytes);
        QVERIFY(back);
        QCOMPARE(Json::string(*back, "path"), std::optional<QString>("/home/a/b.txt"));
        QCOMPARE(Json::date(*back, "date")->toSecsSinceEpoch(), QDateTime(QDate(2001, 1, 2), QTime(0, 0), Qt::UTC).toSecsSinceEpoch());
        QVERIFY(!Json::string(*back, "date"));
        QVERIFY(!Json::decodeObject("[1]"));
        QVERIFY(!Json::decodeObject("{\"a\":1} trailing"));
    }

    void atomicWriteReplacesWholeAndKeepsMode()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("file.txt");
        writeFileAtomically(path, "first");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        writeFileAtomically(path, "second");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("second"));
        // The mask leaves out Qt's User bits (0x0700), which describe the current user and would
        // be set beside the Owner bits.
        QCOMPARE(QFile::permissions(path) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
        // Hidden files are listed too, so a leftover temporary file would raise the count above 1.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void atomicWriteIntoMissingFolderFails()
    {
        QTemporaryDir dir;
        try {
            writeFileAtomically(dir.filePath("missing/file.txt"), "x");
            QFAIL("the write succeeded");
        } catch (const Error &error) {
            QCOMPARE(error.code, CocoaError::fileWriteUnknown);
            QVERIFY(!error.description.isEmpty());
        }
    }
};

TAVELIN_TEST_MAIN(JsonTest)
#include "JsonTest.moc"
