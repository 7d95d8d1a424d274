/*
 * Checks the class that turns PDF bytes into pages, words, matches, images and permissions, with
 * no window involved. Each test starts from PopplerDocument::load(), which gives null for bytes
 * that are no PDF and fills in the Error it was handed. A locked file does load, but answers with
 * empty results until unlock() succeeds. Page numbers count from 0; page sizes are in points,
 * while tiles are asked for in pixels at a given scale.
 */
#include "pdf/PopplerDocument.h"
#include "support/TestMain.h"

#include "PDFViewerFixtures.h"

using namespace PDFViewerFixtures;

class PopplerDocumentTest : public QObject {
    Q_OBJECT
private slots:
    void refusesWhatIsNoPDF_data();
    void refusesWhatIsNoPDF();
    void readsPagesSizesAndText();
    void lockedDocumentAnswersNothingUntilUnlocked();
    void unlocksWithTheRightPassword_data();
    void unlocksWithTheRightPassword();
    void restrictedFileForbidsCopyAndPrint();
    void findIgnoresCaseInAnyScript_data();
    void findIgnoresCaseInAnyScript();
    void rendersOnlyTheAskedTile();
};

void PopplerDocumentTest::refusesWhatIsNoPDF_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("zero bytes") << QByteArray();
    QTest::newRow("text") << QByteArray("just some text, not a PDF at all\n");
    // This one begins with a proper PDF signature and then stops, so looking at the first bytes is
    // not enough to accept a file.
    QTest::newRow("truncated header") << QByteArray("%PDF-1.7\n");
}

void PopplerDocumentTest::refusesWhatIsNoPDF()
{
    QFETCH(QByteArray, bytes);
    Error error;
    QVERIFY(!PopplerDocument::load(bytes, &error));
    QCOMPARE(error.domain, cocoaErrorDomain);
    QCOMPARE(error.code, CocoaError::fileReadCorruptFile);
    QCOMPARE(error.description, L(QStringLiteral("pdfInvalid")));
}

void PopplerDocumentTest::readsPagesSizesAndText()
{
    const auto document = PopplerDocument::load(sixHellos(), nullptr);
    QVERIFY(document);
    QVERIFY(!document->isLocked());
    QCOMPARE(document->pageCount(), 2);
    QCOMPARE(document->pageSizePoints(1), a4Points);
    // Index 2 is one past the last of two pages; it gives an empty size instead of failing.
    QCOMPARE(document->pageSizePoints(2), QSizeF());
    QCOMPARE(document->pageLabel(0), QStringLiteral("1"));
    const std::vector<PDFWord> words = document->words(0);
    // QVERIFY leaves the test when it fails, so words[0] and words[1] below are read only if they
    // exist.
    QVERIFY(words.size() >= 2);
    QCOMPARE(words[0].text, QStringLiteral("hello"));
    // Each word carries what follows it: a space after "hello", the end of the line after "world".
    // Plain text can be put together from that.
    QVERIFY(words[0].spaceAfter);
    QCOMPARE(words[1].text, QStringLiteral("world"));
    QVERIFY(words[1].endOfLine);
    QVERIFY(document->okToCopy() && document->okToPrint());
    // These two are static: the answer is no for any document, so none is asked.
    QVERIFY(!PopplerDocument::allowsDocumentChanges() && !PopplerDocument::allowsFormFieldEntry());

    // A PDF without pages is still a valid load here. Turning it away is the job of
    // TavelinPDFDocument::read().
    const auto empty = PopplerDocument::load(fixture(QStringLiteral("empty.pdf")), nullptr);
    QVERIFY(empty);
    QCOMPARE(empty->pageCount(), 0);
}

void PopplerDocumentTest::lockedDocumentAnswersNothingUntilUnlocked()
{
    const auto document = PopplerDocument::load(fixture(QStringLiteral("locked-aes256.pdf")), nullptr);
    // Being locked is not a load error: the caller gets a document and has to ask isLocked()
    // before using it.
    QVERIFY(document);
    QVERIFY(document->isLocked());
    // poppler crashes on pages of a locked file and says yes to every permission: we never ask.
    QCOMPARE(document->pageCount(), 0);
    QCOMPARE(document->pageSizePoints(0), QSizeF());
    QVERIFY(document->render(0, 1, QRect(0, 0, 10, 10), 1).isNull());
    QVERIFY(document->words(0).empty());
    QVERIFY(document->find(0, QStringLiteral("hello")).isEmpty());
    QVERIFY(!document->okToCopy());
    QVERIFY(!document->okToPrint());

    QVERIFY(!document->unlock(QStringLiteral("wrong")));
    // An empty password gets no special treatment: it is refused like a wrong one, and the
    // document stays locked.
    QVERIFY(!document->unlock(QString()));
    QVERIFY(document->isLocked());
    QCOMPARE(document->pageCount(), 0);
}

void PopplerDocumentTest::unlocksWithTheRightPassword_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("password");
    QTest::newRow("AES-256 user password") << "locked-aes256.pdf" << "secret";
    // The same file opens with either of its two passwords, so unlock() must accept the owner
    // password as well as the user one.
    QTest::newRow("AES-256 owner password") << "locked-aes256.pdf" << "owner-secret";
    QTest::newRow("AES-256 Cyrillic password, as UTF-8") << "locked-cyrillic.pdf" << QStringLiteral("пароль");
    // "é" is the single byte E9 in Latin-1 but C3 A9 in UTF-8. This row and the one above need
    // different encodings, so unlock() can't settle for one of them.
    QTest::newRow("AES-128 accented password, as Latin-1") << "locked-latin1.pdf" << QStringLiteral("café");
}

void PopplerDocumentTest::unlocksWithTheRightPassword()
{
    QFETCH(QString, file);
    QFETCH(QString, password);
    const auto document = PopplerDocument::load(fixture(file), nullptr);
    QVERIFY(document && document->isLocked());
    QVERIFY(document->unlock(password));
    QVERIFY(!document->isLocked());
    // The page count was 0 while locked, so this shows that it is asked for again after unlocking
    // and not remembered from loading.
    QCOMPARE(document->pageCount(), 2);
    QCOMPARE(document->pageSizePoints(1), a4Points);
    QCOMPARE(document->find(1, QStringLiteral("secret")).size(), 1);
    QVERIFY(!document->render(0, 1, QRect(0, 0, 100, 100), 1).isNull());
    // Once a document is open, unlock() reports success whatever the password.
    QVERIFY(document->unlock(QStringLiteral("anything")));  // unlocking is one-way
}

void PopplerDocumentTest::restrictedFileForbidsCopyAndPrint()
{
    const auto document = PopplerDocument::load(fixture(QStringLiteral("restricted.pdf")), nullptr);
    QVERIFY(document);
    // The file opens without a password and shows its pages; only the permissions are withheld, so
    // isLocked() alone doesn't tell whether copying is allowed.
    QVERIFY(!document->isLocked());
    QCOMPARE(document->pageCount(), 2);
    QVERIFY(!document->okToCopy());
    QVERIFY(!document->okToPrint());
}

void PopplerDocumentTest::findIgnoresCaseInAnyScript_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("matches");
    QTest::newRow("Latin, three spellings") << "hello Hello HELLO help" << "hello" << 3;
    QTest::newRow("Latin, query in capitals") << "hello Hello" << "HELLO" << 2;
    QTest::newRow("Cyrillic, three spellings") << QStringLiteral("привет Привет ПРИВЕТ") << QStringLiteral("привет") << 3;
    // Case is ignored but accents are not: "café" finds itself and skips "cafe", so the count is 1
    // and not 2.
    QTest::newRow("diacritics count") << QStringLiteral("café cafe") << QStringLiteral("café") << 1;
    QTest::newRow("no match") << "hello" << "bye" << 0;
}

void PopplerDocumentTest::findIgnoresCaseInAnyScript()
{
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(int, matches);
    const auto document = PopplerDocument::load(pages({text}), nullptr);
    QVERIFY(document);
    const QList<PDFMatch> found = document->find(0, query);
    QCOMPARE(found.size(), matches);
    for (const PDFMatch &match : found) {
        QCOMPARE(match.page, 0);
        QVERIFY(QRectF(QPointF(0, 0), a4Points).contains(match.box));
        // Reads the text back through the box of the match, which shows that the box covers the
        // word that was found. Both sides are lowered because the match may differ from the query
        // in case.
        QCOMPARE(document->text(0, match.box).trimmed().toLower(), query.toLower());
    }
}

void PopplerDocumentTest::rendersOnlyTheAskedTile()
{
    // A 14400-point page at 5.0 would be a 72000-pixel square: only the tile is made.
    const auto document = PopplerDocument::load(pages({QStringLiteral("big")}, QSizeF(14400, 14400)), nullptr);
    QVERIFY(document);
    QCOMPARE(document->pageSizePoints(0), QSizeF(14400, 14400));
    // The rectangle is already in image pixels: at a ratio of 2.0 the tile is still 512 by 256,
    // not doubled, and the ratio is only recorded on it.
    const QImage tile = document->render(0, 5.0, QRect(35000, 35000, 512, 256), 2.0);
    QCOMPARE(tile.size(), QSize(512, 256));
    QCOMPARE(tile.devicePixelRatio(), 2.0);
    // The page ends at 14400 * 5 = 72000, so a tile starting at 71900 is cut to 100 pixels.
    QCOMPARE(document->render(0, 5.0, QRect(71900, 0, 512, 10), 1.0).size(), QSize(100, 10));
    // The page would allow 72000 pixels of the 100000 asked for, but the side of a tile is capped,
    // which bounds the memory one call can take.
    QCOMPARE(document->render(0, 5.0, QRect(0, 0, 100000, 10), 1.0).width(), PopplerDocument::maxTileSidePx);
    // 80000 lies beyond the page's edge at 72000, so nothing is left to draw and the image is
    // null.
    QVERIFY(document->render(0, 5.0, QRect(80000, 0, 10, 10), 1.0).isNull());
}

TAVELIN_TEST_MAIN(PopplerDocumentTest)
#include "PopplerDocumentTest.moc"
