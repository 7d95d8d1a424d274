/*
 * Checks how the writing records turn into JSON and back, and which values they refuse. Most tests
 * are table driven: Qt Test runs a slot once for each row that the slot of the same name ending in
 * _data adds, and the row's columns are fetched by name and type. The reading tests start from a
 * JSON object that is readable as it stands and change one thing per row, so a refusal can be
 * pinned on that change. The others build records in memory and compare the written keys, the
 * bytes or the record read back.
 */
#include "platform/Error.h"
#include "platform/Json.h"
#include "support/TestMain.h"
#include "writing/WritingRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace {
// A literal that doesn't parse gives an empty object here, so a typing slip in a test shows up as
// missing keys and not as a parse error.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// A complete session apart from the optional "finished" key. The fractions .5 and .25 are exact in
// binary, so they can come back from a double without rounding.
const char *sessionJson = R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","started":86400.5,"elapsed":12.25,)"
                          R"("initialWords":10,"wordDelta":-2,"typedWords":3,"pastedWords":4,"goal":500,)"
                          R"("timed":false,"reached":false})";
}

class WritingRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void sessionProgress_data()
    {
        QTest::addColumn<bool>("timed");
        QTest::addColumn<qint64>("goal");
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<qint64>("typed");
        QTest::addColumn<qint64>("pasted");
        QTest::addColumn<double>("progress");
        // A timed goal is in minutes and elapsed is in seconds: 750 / (25 * 60) = 0.5.
        QTest::newRow("timed half way") << true << 25ll << 750.0 << 0ll << 0ll << 0.5;
        // A goal of 0 would divide by zero, so it counts as 1. Then 3 / 1 = 3 is capped at 1.0.
        QTest::newRow("word goal 0 counts as 1") << false << 0ll << 0.0 << 3ll << 0ll << 1.0;
        // 600 typed words of 500 would be 1.2, which is capped at 1.0. The next row has the same
        // 9000 pasted words with nothing typed and expects 0, so pasting alone makes no progress.
        QTest::newRow("pasted words don't count") << false << 500ll << 0.0 << 600ll << 9000ll << 1.0;
        QTest::newRow("only pasted words") << false << 500ll << 0.0 << 0ll << 9000ll << 0.0;
        // The lower limit of 1 applies to minutes too: 30 / (1 * 60) = 0.5.
        QTest::newRow("timed goal 0 counts as a minute") << true << 0ll << 30.0 << 0ll << 0ll << 0.5;
        // NaN compares false with everything, so a plain clamp could hand it on. The expected
        // result is a definite 0.
        QTest::newRow("not a number gives 0") << true << 25ll << qQNaN() << 0ll << 0ll << 0.0;
    }

    // Sets just the five fields that the table varies and leaves the rest of the session at its
    // defaults.
    void sessionProgress()
    {
        QFETCH(bool, timed);
        QFETCH(qint64, goal);
        QFETCH(double, elapsed);
        QFETCH(qint64, typed);
        QFETCH(qint64, pasted);
        QFETCH(double, progress);
        WritingSession session;
        session.timed = timed;
        session.goal = goal;
        session.elapsed = elapsed;
        session.typedWords = typed;
        session.pastedWords = pasted;
        QCOMPARE(session.progress(), progress);
    }

    void recordsRoundTripThroughTheirJson()
    {
        WritingMetadata metadata;
        // The title mixes Cyrillic with a slash and the anchor ends in a line break, so the round
        // trip goes through non-ASCII text and two kinds of escape.
        metadata.bookmarks.append(TextBookmark {QUuid::createUuid(), u"Начало / start"_qs, 42, u"Абзац\n"_qs, true});
        WritingSession session = *WritingSession::fromJson(object(sessionJson));
        // The session is copied here, before its end date is set below. The metadata therefore
        // holds it twice, once without "finished" and once with it.
        metadata.activeSession = session;
        // 125 ms is exactly 0.125 s, so the date survives being stored as a floating-point number.
        session.finished = QDateTime(QDate(2026, 12, 18), QTime(10, 0, 0, 125), Qt::UTC);
        metadata.sessions.append(session);
        // The letter preset has a margin of 30 and no page numbers, so the values read back differ
        // from the manuscript preset's 25 and true.
        metadata.pdf.selectProfile(u"letter"_qs);
        metadata.contentDigest = u"abc"_qs;
        const QByteArray bytes = Json::encode(metadata.toJson());
        // The encoding is compact: no line breaks and no space after a colon or comma. The line
        // break in the anchor has to appear as an escape, because a raw one would fail the first
        // check.
        QVERIFY(!bytes.contains('\n') && !bytes.contains("\": ") && !bytes.contains(", \""));
        // Slashes are written escaped, as \/, which JSON allows but doesn't require.
        QVERIFY(bytes.contains(R"(\/ start)"));
        QCOMPARE(WritingMetadata::fromJson(*Json::decodeObject(bytes)), metadata);

        // The data holds a zero byte and 0xff. The length 12 is given explicitly (10 characters of
        // text plus these two bytes), since otherwise the array would end at the zero byte.
        const DocumentRevision revision {QUuid::createUuid(), u"Draft"_qs,
                                         QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678), Qt::UTC),
                                         u"public.rtf"_qs, QByteArray("{\\rtf1 hi}\0\xff", 12), u"hi"_qs};
        const QJsonObject json = revision.toJson();
        // 12 bytes make exactly 16 Base64 characters, so there is no padding. The last one is "/",
        // which shows the standard alphabet and not the URL-safe one, where it would be "_".
        QCOMPARE(json.value("data").toString(), QStringLiteral("e1xydGYxIGhpfQD/"));
        QCOMPARE(json.value("id").toString(), Json::fromUuid(revision.id));
        // 678 ms has no exact binary fraction, so the expected number comes from the same
        // conversion instead of being written out.
        QCOMPARE(json.value("date").toDouble(), Json::fromDate(revision.date));
        QCOMPARE(DocumentRevision::fromJson(json), revision);
    }

    void absentOptionalsAreLeftOut()
    {
        const WritingMetadata empty;
        const QJsonObject json = empty.toJson();
        // QJsonObject returns its keys sorted, so the expected list is in alphabetical order. The
        // missing activeSession and contentDigest are left out altogether, not written as null.
        QCOMPARE(json.keys(), (QStringList {"bookmarks", "pdf", "sessions"}));
        QCOMPARE(json.value("pdf").toObject().keys(), (QStringList {"marginMM", "pageNumbers", "paper", "profile"}));
        QVERIFY(!WritingSession().toJson().contains("finished"));
        QCOMPARE(WritingMetadata::fromJson(json), empty);
    }

    // JSON can't express infinity or NaN, and Qt's own writer would put null in their place. The
    // records throw an Error instead, so such a number never becomes a file that can't be read
    // back.
    void unwritableNumbersAreRefused()
    {
        WritingSession session;
        session.elapsed = qInf();
        QVERIFY_THROWS_EXCEPTION(Error, session.toJson());
        PDFExportOptions options;
        options.marginMM = qQNaN();
        QVERIFY_THROWS_EXCEPTION(Error, options.toJson());
    }

    void metadataReading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        // Only the key and its value, without outer braces, so that it can be spliced in after a
        // comma. Rows that test the pdf object itself spell out the whole document.
        const QByteArray pdf = R"("pdf":{"profile":"manuscript","marginMM":25,"pageNumbers":true,"paper":"a4"})";
        QTest::newRow("minimal") << "{\"bookmarks\":[],\"sessions\":[]," + pdf + "}" << true;
        // For these two optional values null means the same as absent.
        QTest::newRow("null active session and digest") << "{\"bookmarks\":[],\"sessions\":[],\"activeSession\":null,\"contentDigest\":null," + pdf + "}" << true;
        QTest::newRow("unknown keys ignored") << "{\"bookmarks\":[],\"sessions\":[],\"extra\":[1]," + pdf + "}" << true;
        // Reading checks that keys are present and of the right type, not that the values make
        // sense. A margin of 60 and the paper "A4" both fail valid(), yet they are read and kept.
        QTest::newRow("out-of-range margin kept") << QByteArray(R"({"bookmarks":[],"sessions":[],"pdf":{"profile":"x","marginMM":60,"pageNumbers":true,"paper":"A4"}})") << true;
        QTest::newRow("no pdf") << QByteArray(R"({"bookmarks":[],"sessions":[]})") << false;
        QTest::newRow("no bookmarks") << "{\"sessions\":[]," + pdf + "}" << false;
        QTest::newRow("no sessions") << "{\"bookmarks\":[]," + pdf + "}" << false;
        QTest::newRow("pdf without paper") << QByteArray(R"({"bookmarks":[],"sessions":[],"pdf":{"profile":"manuscript","marginMM":25,"pageNumbers":true}})") << false;
        // Types are strict: 1 isn't taken for true.
        QTest::newRow("page numbers as a number") << QByteArray(R"({"bookmarks":[],"sessions":[],"pdf":{"profile":"manuscript","marginMM":25,"pageNumbers":1,"paper":"a4"}})") << false;
        QTest::newRow("digest as a number") << "{\"bookmarks\":[],\"sessions\":[],\"contentDigest\":5," + pdf + "}" << false;
        QTest::newRow("active session of the wrong type") << "{\"bookmarks\":[],\"sessions\":[],\"activeSession\":[]," + pdf + "}" << false;
        // A single bad bookmark makes the whole metadata unreadable. It isn't dropped from the
        // list.
        QTest::newRow("bookmark without detached") << "{\"bookmarks\":[{\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\",\"title\":\"t\",\"location\":0,\"anchor\":\"\"}],\"sessions\":[]," + pdf + "}" << false;
        // A location is a whole number, so 1.5 is refused and not rounded.
        QTest::newRow("bookmark at a fractional location") << "{\"bookmarks\":[{\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\",\"title\":\"t\",\"location\":1.5,\"anchor\":\"\",\"detached\":false}],\"sessions\":[]," + pdf + "}" << false;
        QTest::newRow("bookmarks not an array") << "{\"bookmarks\":{},\"sessions\":[]," + pdf + "}" << false;
    }

    void metadataReading()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        const auto decoded = Json::decodeObject(json);
        // The JSON is well formed in every row, so a refusal must come from
        // WritingMetadata::fromJson and not from the decoder.
        QVERIFY(decoded);
        const auto metadata = WritingMetadata::fromJson(*decoded);
        QCOMPARE(metadata.has_value(), readable);
        if (readable) {
            // None of the readable rows carries an active session or a digest. The accesses are
            // safe because a failed QCOMPARE above has already returned.
            QVERIFY(!metadata->activeSession);
            QVERIFY(!metadata->contentDigest);
        }
    }

    // A row names the key to change in sessionJson. An empty key leaves the object alone and an
    // undefined value takes the key out.
    void sessionReading_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("readable");
        QTest::newRow("as written") << QString() << QJsonValue() << true;
        QTest::newRow("finished date") << "finished" << QJsonValue(100.25) << true;
        // "finished" may be null because it is optional. The last row shows that "reached", which
        // is required, may not.
        QTest::newRow("finished null") << "finished" << QJsonValue(QJsonValue::Null) << true;
        QTest::newRow("finished as text") << "finished" << QJsonValue("yesterday") << false;
        // QUuid itself accepts braces, so the reader has to be stricter than Qt. The next row
        // refuses a well-formed id that is all zeros.
        QTest::newRow("braced id") << "id" << QJsonValue("{6F9619FF-8B86-D011-B42D-00C04FC964FF}") << false;
        QTest::newRow("null id") << "id" << QJsonValue("00000000-0000-0000-0000-000000000000") << false;
        QTest::newRow("id as a number") << "id" << QJsonValue(7) << false;
        QTest::newRow("started as text") << "started" << QJsonValue("2001-01-01") << false;
        QTest::newRow("goal fractional") << "goal" << QJsonValue(2.5) << false;
        QTest::newRow("timed as text") << "timed" << QJsonValue("true") << false;
        QTest::newRow("elapsed missing") << "elapsed" << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("reached null") << "reached" << QJsonValue(QJsonValue::Null) << false;
    }

    void sessionReading()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, readable);
        QJsonObject json = object(sessionJson);
        if (!key.isEmpty()) {
            if (value.isUndefined())
                json.remove(key);
            else
                json.insert(key, value);
        }
        const auto session = WritingSession::fromJson(json);
        QCOMPARE(session.has_value(), readable);
        // Only the row with a number has a date to compare. The row with null is readable too but
        // leaves "finished" empty, so dereferencing it there would be undefined.
        if (session && key == "finished" && value.isDouble())
            QCOMPARE(Json::fromDate(*session->finished), 100.25);
        if (session && key.isEmpty()) {
            QVERIFY(!session->finished);
            QCOMPARE(Json::fromDate(session->started), 86400.5);
            // The word delta may be negative, as when a session ends with fewer words than it
            // began with.
            QCOMPARE(session->wordDelta, -2);
        }
    }

    void revisionReading_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("readable");
        QTest::newRow("as written") << QString() << QJsonValue() << true;
        // "aGk=" is the padded form of "hi". Qt's lenient decoder would take it without the
        // padding, or with the line break of the next row, so the reader checks the form itself.
        QTest::newRow("unpadded data") << "data" << QJsonValue("aGk") << false;
        QTest::newRow("data with a line break") << "data" << QJsonValue("aGk=\n") << false;
        QTest::newRow("no text") << "text" << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("type null") << "type" << QJsonValue(QJsonValue::Null) << false;
        // Upper case is what gets written, but reading doesn't depend on the case of the hex
        // digits.
        QTest::newRow("lowercase id") << "id" << QJsonValue("6f9619ff-8b86-d011-b42d-00c04fc964ff") << true;
    }

    void revisionReading()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, readable);
        // The base object comes from toJson, so the unchanged row also shows that a freshly
        // written revision is readable. The random id and the current time don't affect the
        // result.
        QJsonObject json = DocumentRevision {QUuid::createUuid(), "n", QDateTime::currentDateTimeUtc(), "t", "hi", "hi"}.toJson();
        if (!key.isEmpty()) {
            if (value.isUndefined())
                json.remove(key);
            else
                json.insert(key, value);
        }
        QCOMPARE(DocumentRevision::fromJson(json).has_value(), readable);
    }

    void exportOptionsValidity_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<double>("margin");
        QTest::addColumn<QString>("paper");
        QTest::addColumn<bool>("valid");
        QTest::newRow("defaults") << "manuscript" << 25.0 << "a4" << true;
        // Both ends of the range belong to it: 10 and 45 are valid, 9.99 and 45.01 are not.
        QTest::newRow("margin 10") << "article" << 10.0 << "letter" << true;
        QTest::newRow("margin 45") << "original" << 45.0 << "a4" << true;
        QTest::newRow("margin 9.99") << "letter" << 9.99 << "a4" << false;
        QTest::newRow("margin 45.01") << "letter" << 45.01 << "a4" << false;
        // A test such as "margin < 10 or margin > 45" is false for NaN and would let it through.
        QTest::newRow("margin not a number") << "letter" << qQNaN() << "a4" << false;
        // Profile and paper names are compared with their case, so "Manuscript" and "A4" are
        // unknown.
        QTest::newRow("profile in capitals") << "Manuscript" << 25.0 << "a4" << false;
        QTest::newRow("paper in capitals") << "manuscript" << 25.0 << "A4" << false;
    }

    void exportOptionsValidity()
    {
        QFETCH(QString, profile);
        QFETCH(double, margin);
        QFETCH(QString, paper);
        QFETCH(bool, valid);
        // The extra parentheses are needed: the preprocessor would otherwise split the macro's
        // arguments at the commas inside the braces.
        QCOMPARE((PDFExportOptions {profile, margin, true, paper}.valid()), valid);
    }

    // One options object goes through the presets in turn, so a preset that left the margin or the
    // page numbers alone would show the values of the one before.
    void exportProfilePresets()
    {
        PDFExportOptions options;
        options.selectProfile("letter");
        QCOMPARE(options, (PDFExportOptions {"letter", 30, false, "a4"}));
        options.selectProfile("original");
        QCOMPARE(options, (PDFExportOptions {"original", 30, false, "a4"}));
        // Follows a preset with 30 and false, so both values have to change here.
        options.selectProfile("manuscript");
        QCOMPARE(options, (PDFExportOptions {"manuscript", 25, true, "a4"}));
        options.selectProfile("article");
        QCOMPARE(options, (PDFExportOptions {"article", 20, true, "a4"}));
    }
};

// The class uses Q_OBJECT in a .cpp file, so the .moc include has to follow it. Without it the
// meta-object would be undefined at link time.
TAVELIN_TEST_MAIN(WritingRecordsTest)
#include "WritingRecordsTest.moc"
