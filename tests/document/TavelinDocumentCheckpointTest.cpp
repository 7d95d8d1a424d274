/*
 * Checks how a document's text reaches disk without an explicit save: by checkpoints, by autosave,
 * and when a window closes or the application quits. A test edits a document through its text view
 * or its storage, lets the checkpoint timer run or calls the step directly, then compares three
 * things: the recovery record, the file and the save state. Alerts go to a presenter that logs
 * their kind and returns a queued answer, so nothing waits for a user. The tests share one
 * controller, which holds the documents it made or opened until cleanup closes them.
 */
#include "app/settings/Localization.h"
#include "document/DocumentTestSupport.h"
#include "document/PlainWindowController.h"
#include "platform/DocumentTypes.h"
#include "platform/SavePanel.h"
#include "app/settings/Settings.h"
#include "document/WordExport.h"
#include "document/word/WordPackage.h"
#include "platform/UndoManager.h"
#include "support/TestMain.h"

#include <QTextCursor>
#include <QTextEdit>
#include <QtTest>

using namespace DocumentTestSupport;

namespace {
// Appends at the end, so "start" plus " more" gives "start more". The storage is changed directly,
// and changed() then tells the document about it, which also works for a document that has no
// window.
void edit(TavelinDocument &document, const QString &insertion)
{
    QTextCursor cursor(&document.storage());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(insertion);
    document.changed();
}

// Gives null when the editor controller is absent or of another class, because qobject_cast passes
// null through. Keys sent to this view take the same path as real typing, unlike edit().
QTextEdit *textView(TavelinDocument &document)
{
    auto *plain = qobject_cast<PlainWindowController *>(document.editorController());
    return plain ? plain->textView() : nullptr;
}

// A document whose save runs a checkpoint from inside, as a timer could while saving.
class CheckpointDuringSave : public TavelinDocument {
public:
    // Has to be sampled while data() runs. A finished save leaves a closed record of its own, so
    // looking afterwards couldn't tell whether the inner checkpoint had written one.
    bool recordExistedDuringSave = false;
    QByteArray data(const QString &type) override
    {
        // The save is already under way when it asks for its bytes, so this checkpoint has to
        // return without writing. The base class then supplies the real bytes and the save goes
        // on.
        checkpoint();
        recordExistedDuringSave = QFileInfo::exists(recordPath(recoveryID()));
        return TavelinDocument::data(type);
    }
};
}

// Qt Test calls init before and cleanup after each test function, and for a data-driven test
// around each row, so neither the lists nor the documents carry over.
class TavelinDocumentCheckpointTest : public QObject {
    Q_OBJECT

    TavelinDocumentController controller;
    // Kinds of the alerts raised, in order. Tests also compare it with an empty list to prove that
    // the user was not asked.
    QStringList asked;
    // Button indexes taken from the front, one per alert. What an index means depends on the
    // alert: 0 saves when a window closes, but cancels in the alert for a failed save at quit.
    QList<int> answers;
    QStringList presented;

private slots:
    void init()
    {
        asked.clear();
        answers.clear();
        presented.clear();
        // An alert that no test queued an answer for gets its own cancel button, so an unexpected
        // question can't confirm anything. It still shows up in asked.
        Document::alertPresenter = [this](const Alert &alert, Document &) {
            asked << alert.kind;
            return answers.isEmpty() ? alert.cancelButton : answers.takeFirst();
        };
        Document::errorPresenter = [this](const Error &error, Document &) { presented << error.description; };
    }

    void cleanup()
    {
        // A chooser may hold references to a test's local variables, which are gone by now. It is
        // dropped first so that closing the documents can't call it.
        SavePanel::chooser = {};
        // Walks a copy, because closing a document takes it out of the controller's own list.
        for (Document *document : std::vector<Document *>(controller.documents()))
            document->close();
        // Closed documents are destroyed by a deferred delete. Delivering it here ends their lives
        // before the next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void checkpointGuards_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("writesRecord");
        QTest::addColumn<QString>("state");
        // A new document begins as "unsaved", so the "saved" expected here is the work of the
        // checkpoint.
        QTest::newRow("untitled without edits still writes an open record") << "untitled" << true << "saved";
        QTest::newRow("a file without changes changes nothing") << "unchangedFile" << false << "saved";
        // The edit made the document "unsaved", and with recording off the checkpoint must leave
        // it so: neither "saved", as nothing was stored, nor an error.
        QTest::newRow("recording off writes nothing and raises nothing") << "recordingOff" << false << "unsaved";
    }
    void checkpointGuards()
    {
        QFETCH(QString, situation);
        QFETCH(bool, writesRecord);
        QFETCH(QString, state);
        QTemporaryDir dir;
        TavelinDocument *document = nullptr;
        // Owns the document in the rows that bypass the controller. In the file row it stays
        // empty, and the plain pointer refers to a document the controller holds.
        std::unique_ptr<TavelinDocument> owned;
        if (situation == "unchangedFile") {
            QVERIFY(writeFile(dir.filePath("a.txt"), "text"));
            document = open(controller, dir.filePath("a.txt"));
        } else {
            owned = std::make_unique<TavelinDocument>();
            document = owned.get();
            if (situation == "recordingOff") {
                document->setRecoveryEnabled(false);
                edit(*document, "x");
            }
        }
        QVERIFY(document);
        // Called directly, so the result doesn't depend on the timer and can be checked at once.
        document->checkpoint();
        QCOMPARE(recordOf(*document).has_value(), writesRecord);
        QCOMPARE(document->saveState(), state);
        if (writesRecord) {
            QCOMPARE(document->saveDetail(), QString("draftSaved"));
            // An open record is one whose text is still needed, which is why hasRecovery() is true
            // along with it.
            QVERIFY(!recordOf(*document)->closed);
            QVERIFY(document->hasRecovery());
        }
    }

    void aCheckpointDuringASaveDoesNothing()
    {
        QTemporaryDir dir;
        CheckpointDuringSave document;
        edit(document, "x");
        document.save(dir.filePath("a.txt"), DocumentTypes::plainText, SaveOperation::save, {});
        QVERIFY(!document.recordExistedDuringSave);
        // An edit leaves a checkpoint pending. The save must have cleared that one, and the call
        // made from inside data() must not have queued another.
        QVERIFY(!document.isCheckpointPending());
        QCOMPARE(document.saveState(), QString("saved"));
    }

    void typingIntoAnUntitledDocumentReachesItsRecord()
    {
        auto *document = qobject_cast<TavelinDocument *>(controller.newDocument());
        QVERIFY(document && textView(*document));
        QTest::keyClicks(textView(*document), "hello");
        QCOMPARE(document->text(), QString("hello"));
        QCOMPARE(document->saveState(), QString("unsaved"));
        QVERIFY(!recordOf(*document));  // nothing per keystroke
        // Polls until the typing pause has passed. The first half of the condition guards the
        // second, as there is no record to read until the checkpoint has run.
        QTRY_VERIFY_WITH_TIMEOUT(recordOf(*document) && recordOf(*document)->text == "hello", 3000);
        QVERIFY(!recordOf(*document)->closed);
        QCOMPARE(document->saveState(), QString("saved"));
        // Without a file, "saved" means that the draft is in its record. The detail tells this
        // apart from "fileSaved".
        QCOMPARE(document->saveDetail(), QString("draftSaved"));
    }

    void typingUndoesKeyByKeyThroughTheDocumentsManager()
    {
        auto *document = qobject_cast<TavelinDocument *>(controller.newDocument());
        // Each key arrives in its own event-loop turn, as typing does.
        QTest::keyClick(textView(*document), Qt::Key_A);
        // Ends the turn between the keys, so that each gets its own undo step. With both in one
        // step, the first undo would leave an empty text instead of "a".
        QCoreApplication::processEvents();
        QTest::keyClick(textView(*document), Qt::Key_B);
        QCoreApplication::processEvents();
        QCOMPARE(document->text(), QString("ab"));
        UndoManager *undo = document->undoManager();
        QVERIFY(undo->canUndo());
        undo->undo();
        QCOMPARE(document->text(), QString("a"));
        undo->undo();
        QCOMPARE(document->text(), QString());
        undo->redo();
        QCOMPARE(document->text(), QString("a"));
        QCOMPARE(document->saveState(), QString("unsaved"));  // an undo is a change too
    }

    void typingIntoAWordDocumentEditsItsPackage()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("w.docx");
        QVERIFY(writeFile(path, WordExport::fromPlainText("letter", Settings::shared().attributes())));
        TavelinDocument *document = open(controller, path);
        QVERIFY(document && document->word());
        // Kept for the last check, where undo has to bring back this package itself and not one
        // built anew from the text.
        const WordPackagePtr original = document->word();
        textView(*document)->moveCursor(QTextCursor::Start);
        QTest::keyClicks(textView(*document), "A");
        QCOMPARE(document->text(), QString("Aletter"));
        QCOMPARE(document->word()->text(), QString("Aletter"));
        document->saveDocument();
        QCOMPARE(document->saveState(), QString("saved"));
        // Parses the bytes on disk, so the typed letter is shown to be in the file and not just in
        // the package in memory.
        QCOMPARE(WordPackage(contents(path)).text(), QString("Aletter"));
        QCoreApplication::processEvents();
        // One undo takes back the text and the package together.
        document->undoManager()->undo();
        QCOMPARE(document->text(), QString("letter"));
        QCOMPARE(document->word(), original);
    }

    // With a file behind it, the document's checkpoint writes the file itself. The record is then
    // closed, as the text no longer needs recovering.
    void typingIntoAFileSavesItInPlace()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.txt");
        QVERIFY(writeFile(path, "start"));
        TavelinDocument *document = open(controller, path);
        QVERIFY(document && textView(*document));
        // Puts the caret behind "start", so that the keys produce "start typed".
        textView(*document)->moveCursor(QTextCursor::End);
        QTest::keyClicks(textView(*document), " typed");
        QTRY_COMPARE_WITH_TIMEOUT(contents(path), QByteArray("start typed"), 3000);
        QVERIFY(recordOf(*document) && recordOf(*document)->closed);
        QCOMPARE(document->saveState(), QString("saved"));
        QCOMPARE(document->saveDetail(), QString("fileSaved"));
        QVERIFY(!document->isDocumentEdited());
        QVERIFY(!document->hasRecovery());
    }

    void continuousTypingWritesOneRecordAfterThePause()
    {
        TavelinDocument document;
        int checkpoints = 0;
        QString lastState = document.saveState();
        connect(&document, &TavelinDocument::saveStatusChanged, this, [&] {
            // Counts the change into "saving" and not the signals, as the signal may come more
            // than once while the state stays the same.
            if (document.saveState() == "saving" && lastState != "saving")
                ++checkpoints;
            lastState = document.saveState();
        });
        int typed = 0;
        QTimer typist;
        // Edits come about 300 ms apart, so the five span some 1.2 s from first to last. Each one
        // has to put the checkpoint off again: the count is still 0 when the fifth arrives, and a
        // single record then holds "aaaaa".
        typist.setInterval(300);
        connect(&typist, &QTimer::timeout, this, [&] {
            edit(document, "a");
            if (++typed == 5)
                typist.stop();
        });
        typist.start();
        QTRY_COMPARE_WITH_TIMEOUT(typed, 5, 4000);
        // Must come straight after the fifth edit, before the pause that releases the checkpoint
        // has passed.
        QCOMPARE(checkpoints, 0);
        QTRY_COMPARE_WITH_TIMEOUT(checkpoints, 1, 3000);
        QCOMPARE(recordOf(document)->text, QString("aaaaa"));
    }

    void savingNeverSticksWhenTheFileIsAlreadyCurrent()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.txt");
        QVERIFY(writeFile(path, "start"));
        TavelinDocument *document = open(controller, path);
        edit(*document, " more");
        document->autosave({});  // the periodic autosave got there first
        QCOMPARE(contents(path), QByteArray("start more"));
        // Marks the document as edited again while its text equals the file. The checkpoint then
        // has a change to handle but nothing new to write, and must still move on from "saving" to
        // "saved".
        document->updateChangeCount(ChangeKind::done);
        document->checkpoint();
        QCOMPARE(document->saveState(), QString("saved"));
        QCOMPARE(document->saveDetail(), QString("fileSaved"));
        QVERIFY(recordOf(*document)->closed);
    }

    void anAutosaveNeverOverwritesAFileChangedElsewhere()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.txt");
        QVERIFY(writeFile(path, "start"));
        TavelinDocument *document = open(controller, path);
        QVERIFY(document);
        // Written after the open, so the file no longer matches what the document read.
        QVERIFY(writeFile(path, "written by another program"));
        edit(*document, " mine");
        // A checkpoint raises no alert. It reports the conflict through the save state, leaves the
        // file alone and keeps the text in an open record; the explicit save further down is what
        // brings up the question.
        document->checkpoint();
        QCOMPARE(document->saveState(), QString("saveError"));
        QCOMPARE(document->saveDetail(), Lf("fileChangedElsewhere", {QString("a.txt")}));
        QCOMPARE(contents(path), QByteArray("written by another program"));
        // The draft keeps the text until the user decides.
        QVERIFY(recordOf(*document) && !recordOf(*document)->closed);
        QCOMPARE(recordOf(*document)->text, QString("start mine"));
        answers = {0};  // Overwrite
        document->saveDocument();
        QCOMPARE(asked, QStringList{"changedOnDisk"});
        QCOMPARE(contents(path), QByteArray("start mine"));
        QVERIFY(recordOf(*document)->closed);
    }

    // The answers index the buttons of the close alert: 0 saves, 1 discards and 2 cancels. A
    // closed record goes with a closed document, whether its text was saved or dropped.
    void closingAnEditedUntitledWindowAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("recordClosed");
        QTest::newRow("cancel keeps the draft") << 2 << false << false;
        QTest::newRow("don't save closes") << 1 << true << true;
        QTest::newRow("save writes the file first") << 0 << true << true;
    }
    void closingAnEditedUntitledWindowAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(bool, recordClosed);
        QTemporaryDir dir;
        // The guarded pointer turns null when the document is destroyed, which is how the test
        // sees that it really closed.
        QPointer<TavelinDocument> document = qobject_cast<TavelinDocument *>(controller.newDocument());
        edit(*document, "draft text");
        document->checkpoint();
        // Read now, because the document may be gone when the record is looked up by this id.
        const QUuid id = document->recoveryID();
        SavePanel::chooser = [&](const SavePanel &) { return std::optional<QString>(dir.filePath("saved.txt")); };
        answers = {answer};
        document->window()->close();  // the window's close button
        // Waits, since the alert may come on a later event-loop turn than the call to close().
        QTRY_COMPARE(asked, QStringList{"close"});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(document.isNull(), closes);
        QFile file(recordPath(id));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::optional<RecoveryRecord> record = RecoveryRecord::fromJson(file.readAll());
        QVERIFY(record);
        QCOMPARE(record->closed, recordClosed);
        // Closing a record also empties its text, so a discarded draft doesn't stay on disk. After
        // a cancel the whole draft is still there.
        QCOMPARE(record->text, recordClosed ? QString() : QString("draft text"));
        if (answer == 0)
            QCOMPARE(contents(dir.filePath("saved.txt")), QByteArray("draft text"));
        // On the offscreen platform the check passes whatever isVisible() says.
        if (!closes)
            QVERIFY(document->window()->isVisible() || QGuiApplication::platformName() == "offscreen");
    }

    void closingADocumentWithAFileSavesItInPlace()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.txt");
        QVERIFY(writeFile(path, "start"));
        QPointer<TavelinDocument> document = open(controller, path);
        edit(*document, " more");
        // Takes the path that may ask, without waiting for a checkpoint. The save in place
        // succeeds, so there is no question and " more" is in the file before the document goes.
        document->editorController()->performClose();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(asked.isEmpty());
        QVERIFY(document.isNull());
        QCOMPARE(contents(path), QByteArray("start more"));
    }

    void aFailedSaveBeforeClosingAsks()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.txt");
        QVERIFY(writeFile(path, "start"));
        QPointer<TavelinDocument> document = open(controller, path);
        // Makes the save that precedes closing fail. The document must then ask instead of closing
        // with its text unsaved, and cancelling keeps both the document and the other program's
        // file.
        QVERIFY(writeFile(path, "changed elsewhere"));
        edit(*document, " more");
        answers = {2};  // Cancel
        document->editorController()->performClose();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(asked, QStringList{"closeFailed"});
        QVERIFY(!document.isNull());
        QCOMPARE(contents(path), QByteArray("changed elsewhere"));
    }

    void closeWritesAClosedRecordWithoutAsking()
    {
        QPointer<TavelinDocument> document = qobject_cast<TavelinDocument *>(controller.newDocument());
        edit(*document, "text");
        document->checkpoint();
        const QUuid id = document->recoveryID();
        // close() ends the document without the question that performClose() may raise, so the
        // edited draft is given up here.
        document->close();
        QVERIFY(asked.isEmpty());
        QFile file(recordPath(id));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::optional<RecoveryRecord> record = RecoveryRecord::fromJson(file.readAll());
        // What remains is an empty marker: text, Word data and RTF data are all gone, while the
        // writing's id is kept.
        QVERIFY(record && record->closed && record->text.isEmpty() && !record->wordData && !record->rtfData);
        QVERIFY(record->writingID);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(document.isNull());
    }

    void quittingKeepsEveryDraft()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.txt");
        QVERIFY(writeFile(path, "start"));
        auto *untitled = qobject_cast<TavelinDocument *>(controller.newDocument());
        edit(*untitled, "typed just before quitting");
        TavelinDocument *withFile = open(controller, path);
        edit(*withFile, " and more");
        QVERIFY(untitled->isCheckpointPending());
        // Neither edit has been checkpointed yet, so the review has to write both before it
        // returns: the untitled text to its record, the other to its file. True means that
        // quitting may go on.
        QVERIFY(controller.reviewForQuit(true));
        QVERIFY(asked.isEmpty());
        QCOMPARE(recordOf(*untitled)->text, QString("typed just before quitting"));
        QVERIFY(!recordOf(*untitled)->closed);
        QCOMPARE(contents(path), QByteArray("start and more"));
        QCOMPARE(controller.documents().size(), size_t(2));  // nothing was closed
        // An open record has to turn up among the pending ones. The search goes by id because the
        // store is shared and may hold other records.
        RecoveryStore::Scan scan = RecoveryStore::shared().pending();
        QVERIFY(std::any_of(scan.entries.begin(), scan.entries.end(),
                            [&](const RecoveryStore::Entry &entry) { return entry.record.id == untitled->recoveryID(); }));
    }

    void aFailedSaveAtQuitAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("quits");
        QTest::newRow("cancel quit") << 0 << false;
        QTest::newRow("quit anyway") << 1 << true;
    }
    void aFailedSaveAtQuitAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, quits);
        QTemporaryDir dir;
        const QString path = dir.filePath("a.txt");
        QVERIFY(writeFile(path, "start"));
        TavelinDocument *document = open(controller, path);
        QVERIFY(writeFile(path, "changed elsewhere"));
        edit(*document, " mine");
        answers = {answer};
        // The file changed on disk, so the save fails and the answer alone decides the result: 0
        // gives false and 1 gives true. The draft was recorded in both cases, so quitting anyway
        // doesn't lose it.
        QCOMPARE(controller.reviewForQuit(true), quits);
        QCOMPARE(asked, QStringList{"quitFailed"});
        // Either way the draft is in its open record.
        QCOMPARE(recordOf(*document)->text, QString("start mine"));
        QVERIFY(!recordOf(*document)->closed);
    }
};

// The .moc file is included below because the Q_OBJECT class is defined in a source file and not
// in a header.
TAVELIN_TEST_MAIN(TavelinDocumentCheckpointTest)
#include "TavelinDocumentCheckpointTest.moc"
