/*
 * Checks how the controller opens files and makes new documents. An open is only counted at first
 * and finishes on a later event-loop turn, where its completion runs before documentDidOpen is
 * told. The tests therefore poll for the result, while the callback collects the reported
 * documents in didOpen, which init empties.
 */
#include "document/DocumentTestSupport.h"
#include "platform/DocumentTypes.h"
#include "support/TestMain.h"

#include <QtTest>

using namespace DocumentTestSupport;

class TavelinDocumentControllerTest : public QObject {
    Q_OBJECT

    TavelinDocumentController controller;
    // Plain pointers, kept in order of report and used just for comparison. A document reported
    // twice appears twice.
    QList<Document *> didOpen;

private slots:
    void init()
    {
        didOpen.clear();
        controller.documentDidOpen = [this](Document &document) { didOpen << &document; };
    }

    void cleanup()
    {
        for (Document *document : std::vector<Document *>(controller.documents()))
            document->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void opensCountWhileInFlight()
    {
        QTemporaryDir dir;
        QList<qint64> countsInCompletions;
        for (const QString name : {"a.txt", "b.txt", "c.txt"}) {
            QVERIFY(writeFile(dir.filePath(name), name.toUtf8()));
            controller.openDocument(dir.filePath(name), true, [&](Document *document, bool alreadyOpen,
                                                                 const std::optional<Error> &error) {
                QVERIFY(document && !alreadyOpen && !error);
                // The callback for this open has not run yet.
                QVERIFY(!didOpen.contains(document));
                // The count has already dropped when a completion runs, so three opens see 2, 1
                // and 0, never 3.
                countsInCompletions << controller.pendingOpenCount();
            });
        }
        QCOMPARE(controller.pendingOpenCount(), qint64(3));
        QVERIFY(controller.documents().empty());  // finished on a later turn
        QTRY_COMPARE(controller.pendingOpenCount(), qint64(0));
        QCOMPARE(countsInCompletions, (QList<qint64>{2, 1, 0}));
        QCOMPARE(didOpen.size(), 3);
        // The newest open comes first in the recent list, and c.txt was requested last.
        QCOMPARE(controller.recentDocumentURLs().first(), dir.filePath("c.txt"));
    }

    void aFailedOpenReportsOnlyToItsCaller()
    {
        std::optional<Error> failure;
        bool called = false;
        controller.openDocument("/nonexistent/file.txt", true, [&](Document *document, bool, const std::optional<Error> &error) {
            QVERIFY(!document);
            failure = error;
            called = true;
        });
        // The failure travels through the completion alone: the count returns to 0 and didOpen
        // stays empty.
        QTRY_VERIFY(called);
        QCOMPARE(controller.pendingOpenCount(), qint64(0));
        QVERIFY(failure);
        QCOMPARE(failure->code, 260);
        QVERIFY(didOpen.isEmpty());
    }

    void anAlreadyOpenFileComesBack()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("a.txt"), "a"));
        TavelinDocument *first = open(controller, dir.filePath("a.txt"));
        QVERIFY(first);
        bool wasOpen = false;
        Document *second = nullptr;
        // Another spelling of the same path.
        controller.openDocument(dir.path() + "/./a.txt", true, [&](Document *document, bool alreadyOpen, const std::optional<Error> &) {
            second = document;
            wasOpen = alreadyOpen;
        });
        QTRY_VERIFY(second);
        QCOMPARE(second, static_cast<Document *>(first));
        QVERIFY(wasOpen);
        // Opening the file again gives back the same document and reports it a second time, so the
        // list holds it twice while the controller still has one document.
        QCOMPARE(didOpen, (QList<Document *>{first, first}));
        QCOMPARE(controller.documents().size(), size_t(1));
    }

    void anOpenWithoutDisplayIsNotReported()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("a.txt"), "a"));
        Document *opened = nullptr;
        controller.openDocument(dir.filePath("a.txt"), false, [&](Document *document, bool, const std::optional<Error> &) {
            opened = document;
        });
        // With false as the second argument the completion still gets its document, but
        // documentDidOpen is skipped.
        QTRY_VERIFY(opened);
        QVERIFY(didOpen.isEmpty());
    }

    void newDocumentsAreUntitledPlainText()
    {
        auto *document = qobject_cast<TavelinDocument *>(controller.newDocument());
        QVERIFY(document);
        QCOMPARE(document->fileType(), DocumentTypes::plainText);
        QVERIFY(document->filePath().isEmpty());
        QVERIFY(document->window());
        // A new document is returned directly and doesn't pass through documentDidOpen, which
        // reports opens.
        QVERIFY(didOpen.isEmpty());
    }
};

TAVELIN_TEST_MAIN(TavelinDocumentControllerTest)
#include "TavelinDocumentControllerTest.moc"
