#include "editor/CarriageHarness.h"
#include "editor/CarriageTyping.h"
#include "support/TestMain.h"

#include <QTextCursor>
#include <QTextDocument>

Q_DECLARE_METATYPE(CarriageRefresh)
Q_DECLARE_METATYPE(QVector<CarriageRefresh>)

namespace {
// A plain-text document as the window holds it; its length is characterCount() - 1.
qsizetype lengthOf(const QTextDocument &document)
{
    return document.characterCount() - 1;
}

// One change of the text through the tracker, as the window's edit funnel reports it.
CarriageEditTracker::Change edit(QTextDocument &document, CarriageEditTracker &tracker, int from, int to,
                                 const QString &replacement)
{
    tracker.willChange(replacement);
    QTextCursor cursor(&document);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.insertText(replacement);
    return tracker.didChange(lengthOf(document));
}
}

class CarriageTypingTest : public QObject {
    Q_OBJECT

private slots:
    // On a plain-text document of "abcdefghijklmnopqrstuvwxyz": replacing [from, to).
    void bulkOrNot_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<bool>("bulk");
        QTest::addColumn<bool>("strikes");

        QTest::newRow("one letter") << 3 << 3 << QStringLiteral("x") << false << true;
        QTest::newRow("8 pasted characters") << 3 << 3 << QStringLiteral("12345678") << false << false;
        QTest::newRow("9 pasted characters") << 3 << 3 << QStringLiteral("123456789") << true << false;
        QTest::newRow("a letter over a 9-character selection") << 3 << 12 << QStringLiteral("x") << false << true;
        QTest::newRow("a letter over a 10-character selection") << 3 << 13 << QStringLiteral("x") << true << false;
        QTest::newRow("deleting 8 characters") << 3 << 11 << QString(QLatin1String("")) << false << false;
        QTest::newRow("deleting 9 characters") << 3 << 12 << QString(QLatin1String("")) << true << false;
        QTest::newRow("Return") << 3 << 3 << QStringLiteral("\n") << false << false;
        QTest::newRow("Backspace") << 2 << 3 << QString(QLatin1String("")) << false << false;
    }

    void bulkOrNot()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, replacement);
        QFETCH(bool, bulk);
        QFETCH(bool, strikes);

        QTextDocument document(QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
        CarriageEditTracker tracker(lengthOf(document));
        const CarriageEditTracker::Change change = edit(document, tracker, from, to, replacement);
        QCOMPARE(change, (CarriageEditTracker::Change{bulk, replacement}));
        QCOMPARE(tracker.lastLength(), lengthOf(document));
        QVERIFY(!tracker.pendingReplacement());

        // Whether the refresh of that edit strikes a typebar.
        CarriageHarness m;
        m.settle(300, 0);
        const CarriageOutcome out = m.refresh({true, true, change.bulk, change.strikeCharacter}, 313, 0);
        QCOMPARE(out.selectSpoke.has_value(), strikes);
        QCOMPARE(m.motion.strikeAllowed(), strikes);
        QCOMPARE(m.sound.plays, (QVector<QPair<bool, bool>>{{false, bulk}}));
    }

    // Text that reached the document without the text view (a restored revision) is measured
    // at the next edit against the length after the last one the view reported.
    void lengthComparesWithLastReportedEdit()
    {
        QTextDocument document(QStringLiteral("short"));
        CarriageEditTracker tracker(lengthOf(document));
        document.setPlainText(QStringLiteral("a much longer restored revision"));
        const CarriageEditTracker::Change change = edit(document, tracker, 0, 0, QStringLiteral("x"));
        QVERIFY(change.bulk);
        QVERIFY(!edit(document, tracker, 0, 0, QStringLiteral("y")).bulk);
    }

    // Paste, drop, middle-click paste, undo and redo are never typed; keys, Return and
    // Backspace are.
    void typedOrNot_data()
    {
        QTest::addColumn<bool>("userTyping");
        QTest::addColumn<bool>("undoing");
        QTest::addColumn<bool>("redoing");
        QTest::addColumn<bool>("typed");
        QTest::newRow("a key, Return or Backspace") << true << false << false << true;
        QTest::newRow("paste, drop or middle-click") << false << false << false << false;
        QTest::newRow("undo") << false << true << false << false;
        QTest::newRow("redo") << false << false << true << false;
        QTest::newRow("typing flag left on while undoing") << true << true << false << false;
    }

    void typedOrNot()
    {
        QFETCH(bool, userTyping);
        QFETCH(bool, undoing);
        QFETCH(bool, redoing);
        QFETCH(bool, typed);
        QCOMPARE(CarriageTyping::isTyped(userTyping, undoing, redoing), typed);
    }

    // Requests of one event-loop turn: one refresh, an edit if any, bulk if any, striking the
    // latest edit's character (also when that one had none).
    void coalescing_data()
    {
        QTest::addColumn<QVector<CarriageRefresh>>("requests");
        QTest::addColumn<CarriageRefresh>("refresh");

        const CarriageRefresh selection{true, false, false, std::nullopt};
        QTest::newRow("two edits and a selection change")
            << QVector<CarriageRefresh>{{true, true, true, QStringLiteral("pasted text")}, selection,
                                        {true, true, false, QStringLiteral("b")}}
            << CarriageRefresh{true, true, true, QStringLiteral("b")};
        QTest::newRow("a selection change after an edit keeps its character")
            << QVector<CarriageRefresh>{{true, true, false, QStringLiteral("a")}, selection}
            << CarriageRefresh{true, true, false, QStringLiteral("a")};
        QTest::newRow("an edit without a character replaces the earlier one")
            << QVector<CarriageRefresh>{{true, true, false, QStringLiteral("a")}, {true, true, true, std::nullopt}}
            << CarriageRefresh{true, true, true, std::nullopt};
        QTest::newRow("selection changes only") << QVector<CarriageRefresh>{selection, selection} << selection;
        QTest::newRow("a layout pass: bulk, no edit")
            << QVector<CarriageRefresh>{selection, {true, false, true, std::nullopt}}
            << CarriageRefresh{true, false, true, std::nullopt};
    }

    void coalescing()
    {
        QFETCH(QVector<CarriageRefresh>, requests);
        QFETCH(CarriageRefresh, refresh);

        QObject owner;
        QVector<CarriageRefresh> ran;
        CarriageRefreshQueue queue(owner, [&](const CarriageRefresh &r) { ran.append(r); });
        for (const CarriageRefresh &r : requests)
            queue.request(r.edited, r.bulk, r.strikeCharacter);
        QVERIFY(queue.isQueued());
        QVERIFY(ran.isEmpty());
        QTRY_COMPARE(ran.size(), 1);
        QCOMPARE(ran.first(), refresh);
        QVERIFY(!queue.isQueued());

        // The next turn starts afresh.
        queue.request(false, false, std::nullopt);
        QTRY_COMPARE(ran.size(), 2);
        QCOMPARE(ran.last(), (CarriageRefresh{true, false, false, std::nullopt}));
    }

    // The window closes, or goes away, before the queued refresh runs: nothing runs.
    void closedBeforeTheQueuedRefresh_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("closed") << false;
        QTest::newRow("deleted") << true;
    }

    void closedBeforeTheQueuedRefresh()
    {
        QFETCH(bool, deleted);
        int ran = 0;
        auto owner = std::make_unique<QObject>();
        auto queue = std::make_unique<CarriageRefreshQueue>(*owner, [&](const CarriageRefresh &) { ++ran; });
        queue->request(true, false, QStringLiteral("a"));
        if (deleted) {
            owner.reset();
            queue.reset();
        } else {
            queue->close();
            queue->request(true, false, QStringLiteral("b"));
        }
        // A later request on a live queue runs, so the earlier one had its turn by then.
        QObject witness;
        int witnessed = 0;
        CarriageRefreshQueue later(witness, [&](const CarriageRefresh &) { ++witnessed; });
        later.request(false, false, std::nullopt);
        QTRY_COMPARE(witnessed, 1);
        QCOMPARE(ran, 0);
    }
};

TAVELIN_TEST_MAIN(CarriageTypingTest)
#include "CarriageTypingTest.moc"
