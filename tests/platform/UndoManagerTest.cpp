/*
 * Exercises UndoManager by registering small steps that log a word or change a number, replaying
 * them, and comparing the outcome. Slots share no state: each builds its own manager, and the
 * steps write to locals they capture by reference. Steps gather in groups, closed by a turn of the
 * event loop, by closeEventGroup() or by an explicit begin and end pair; one undo() replays a
 * whole group, latest step first. What a step registers while it is replayed becomes the opposite
 * history, which the redo checks rely on.
 */
#include "platform/UndoManager.h"
#include "support/TestMain.h"

#include <QtTest>

class UndoManagerTest : public QObject {
    Q_OBJECT

private slots:
    void stepsOfOneEventFormOneGroup()
    {
        UndoManager undo;
        QStringList log;
        undo.registerUndo(nullptr, [&] { log << "a"; });
        undo.registerUndo(nullptr, [&] { log << "b"; });
        // QTRY_VERIFY need not turn the event loop once its condition holds, so the explicit
        // processEvents() has to follow. Without that turn "c" could join "a" and "b".
        QTRY_VERIFY(undo.canUndo());
        QCoreApplication::processEvents();  // the event group closes on the next turn
        undo.registerUndo(nullptr, [&] { log << "c"; });
        undo.undo();
        QCOMPARE(log, QStringList{"c"});
        undo.undo();
        // The extra parentheses keep the macro from splitting the list at its commas.
        QCOMPARE(log, (QStringList{"c", "b", "a"}));
        QVERIFY(!undo.canUndo());
    }

    void registrationWhileUndoingGoesToRedo()
    {
        UndoManager undo;
        int value = 0;
        // A std::function so that the lambda can call itself by name: undoing calls set(old),
        // which registers the way back. `old` is captured by value because it ends with the call.
        std::function<void(int)> set = [&](int v) {
            const int old = value;
            value = v;
            undo.registerUndo(nullptr, [&, old] { set(old); });
        };
        set(1);
        // Makes set(1) and set(2) two groups. In one group the first undo would run back to 0, not
        // 1.
        undo.closeEventGroup();
        set(2);
        undo.undo();
        QCOMPARE(value, 1);
        QVERIFY(undo.canRedo());
        QVERIFY(!undo.isUndoing());
        undo.redo();
        QCOMPARE(value, 2);
        QVERIFY(undo.canUndo());
        undo.undo();
        undo.undo();
        QCOMPARE(value, 0);
        // A new change after undoing drops the redo history.
        set(5);
        QVERIFY(!undo.canRedo());
    }

    void explicitGroupJoinsSteps()
    {
        UndoManager undo;
        int count = 0;
        undo.beginUndoGrouping();
        undo.registerUndo(nullptr, [&] { ++count; });
        // Must not split the explicit group: one undo still has to bring count to 2.
        undo.closeEventGroup();
        undo.registerUndo(nullptr, [&] { ++count; });
        undo.endUndoGrouping();
        undo.setActionName("Restore");
        QCOMPARE(undo.undoActionName(), QString("Restore"));
        undo.undo();
        QCOMPARE(count, 2);
    }

    void actionNameFollowsTheStepToRedo()
    {
        UndoManager undo;
        // The step registers itself again on each replay; otherwise the redo side would have no
        // group to carry the name.
        std::function<void()> step = [&] { undo.registerUndo(nullptr, step); };
        undo.registerUndo(nullptr, step);
        undo.setActionName("Typing");
        undo.undo();
        QCOMPARE(undo.redoActionName(), QString("Typing"));
        undo.redo();
        QCOMPARE(undo.undoActionName(), QString("Typing"));
    }

    void stepOfAGoneTargetIsSkipped()
    {
        UndoManager undo;
        bool ran = false;
        auto *target = new QObject;
        undo.registerUndo(target, [&] { ran = true; });
        // The step is tied to the target's lifetime, so undo() must pass over it.
        delete target;
        undo.undo();
        QVERIFY(!ran);
    }

    void keyedStepRegistersOncePerGroupAndOnceInItsReverse()
    {
        UndoManager undo;
        QStringList log;
        // Only the address serves as the key; the value plays no part.
        const int key = 0;
        undo.beginUndoGrouping();
        undo.registerUndo(nullptr, [&] { log << "text1"; });
        undo.registerUndo(nullptr, [&] {
            log << "first package";
            undo.registerUndo(nullptr, [&] { log << "redo package"; }, &key);
            undo.registerUndo(nullptr, [&] { log << "second redo package"; }, &key);
        }, &key);
        undo.registerUndo(nullptr, [&] { log << "text2"; });
        // Dropped, because the group already holds this key: the first registration wins and keeps
        // its place between "text1" and "text2".
        undo.registerUndo(nullptr, [&] { log << "later package"; }, &key);
        undo.endUndoGrouping();
        QSignalSpy finished(&undo, &UndoManager::replayFinished);
        undo.undo();
        QCOMPARE(log, (QStringList {"text2", "first package", "text1"}));
        // The signal comes once per replay, not once per step: three steps ran here.
        QCOMPARE(finished.count(), 1);
        log.clear();
        undo.redo();
        QCOMPARE(log, QStringList {"redo package"});
        QCOMPARE(finished.count(), 2);

        // A new group takes the key again.
        QCoreApplication::processEvents();
        undo.registerUndo(nullptr, [&] { log << "next group"; }, &key);
        log.clear();
        undo.undo();
        QCOMPARE(log, QStringList {"next group"});
    }

    void groupOpenAcrossRemovingAllActionsKeepsCollecting()
    {
        UndoManager undo;
        QStringList log;
        undo.beginUndoGrouping();
        undo.registerUndo(nullptr, [&] { log << "gone"; });
        // Empties the history but leaves the group open, so endUndoGrouping() below still has its
        // matching begin.
        undo.removeAllActions();
        undo.registerUndo(nullptr, [&] { log << "after"; });
        undo.endUndoGrouping();
        undo.undo();
        QCOMPARE(log, QStringList {"after"});
    }

    void discardSinceTakesBackOnlyLaterSteps()
    {
        UndoManager undo;
        QStringList log;
        undo.beginUndoGrouping();
        undo.registerUndo(nullptr, [&] { log << "kept"; });
        const UndoManager::Mark mark = undo.mark();
        undo.registerUndo(nullptr, [&] { log << "rolled back"; });
        // Removes "rolled back" alone; the group stays open, and "after" joins "kept" in it.
        undo.discardSince(mark);
        undo.registerUndo(nullptr, [&] { log << "after"; });
        undo.endUndoGrouping();
        undo.undo();
        QCOMPARE(log, (QStringList {"after", "kept"}));

        // A mark before any group: the new group's steps go, nothing is left to undo.
        UndoManager fresh;
        const UndoManager::Mark empty = fresh.mark();
        fresh.registerUndo(nullptr, [&] { log << "never"; });
        fresh.discardSince(empty);
        QVERIFY(!fresh.canUndo());
    }
};

TAVELIN_TEST_MAIN(UndoManagerTest)
#include "UndoManagerTest.moc"
