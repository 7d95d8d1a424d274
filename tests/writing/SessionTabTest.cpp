// The session tab over the real writing tools: the start button's limits, the goal reset on a
// type change, the running session's lines, the history's first 20, and a goal field that keeps
// its focus and text while the clock ticks.
#include "PanelTestSupport.h"
#include "app/settings/Settings.h"
#include "support/TestMain.h"
#include "writing/SessionTab.h"
#include "writing/WritingPanel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

// init() gives each test a document of two words, "one two", which is the baseline for the word
// changes expected below.
class SessionTabTest : public PanelTestBase {
    Q_OBJECT


    SessionTab &tab() { return *panel->sessionTab(); }

private slots:
    void init()
    {
        makeStore();
        makeTools("one two");
        QVERIFY(showPanel());
    }

    void cleanup() { tearDown(); }

    // The accepted ranges are 1 to 100000 words and 1 to 480 minutes, both ends included; the rows
    // sit on and just past these limits. Keys arrive one at a time, so the last row passes through
    // "1" and "12" before "12x", which is no number and leaves the button enabled.
    void startButtonLimits_data()
    {
        QTest::addColumn<bool>("timed");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("0 words") << false << "0" << false;
        QTest::newRow("-5 words") << false << "-5" << false;
        QTest::newRow("1 word") << false << "1" << true;
        QTest::newRow("100000 words") << false << "100000" << true;
        QTest::newRow("100001 words") << false << "100001" << false;
        QTest::newRow("480 minutes") << true << "480" << true;
        QTest::newRow("481 minutes") << true << "481" << false;
        QTest::newRow("not a number keeps the last goal") << false << "12x" << true;
    }

    void startButtonLimits()
    {
        QFETCH(bool, timed);
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        // The type has to be chosen before typing, because changing it puts a default goal back
        // into the field.
        tab().goalType()->setCurrentIndex(timed ? 1 : 0);
        QLineEdit *field = tab().goalField();
        // Selecting everything makes the keys replace the default. Otherwise typing "0" after
        // "500" would give "5000".
        field->selectAll();
        QTest::keyClicks(field, typed);
        QCOMPARE(tab().startButton()->isEnabled(), enabled);
        // The button and the static check must agree on the goal held in the panel's state, not on
        // the text in the field.
        QCOMPARE(SessionTab::canStart(panel->state().goal, timed), enabled);
        // Nothing clamps or corrects what was typed.
        QCOMPARE(field->text(), typed);
    }

    void typeChangeResetsTheGoal()
    {
        QCOMPARE(tab().goalField()->text(), QStringLiteral("500"));
        tab().goalField()->selectAll();
        QTest::keyClicks(tab().goalField(), "900");
        // Each type has its own default, 25 minutes or 500 words. Switching back gives 500 again
        // and not the 900 typed before, so a custom goal does not survive a type change.
        tab().goalType()->setCurrentIndex(1);
        QCOMPARE(panel->state().goal, 25);
        QCOMPARE(tab().goalField()->text(), QStringLiteral("25"));
        tab().goalType()->setCurrentIndex(0);
        QCOMPARE(panel->state().goal, 500);
        QCOMPARE(tab().goalField()->text(), QStringLiteral("500"));
    }

    void runningWordSession()
    {
        QVERIFY(tab().startForm()->isVisible());
        QVERIFY(!tab().activeBlock()->isVisible());
        tab().startButton()->click();
        QVERIFY(tab().activeBlock()->isVisible());
        QVERIFY(!tab().startForm()->isVisible());
        QCOMPARE(tab().progressLine()->text(), "0 / 500 " + L("words"));
        QCOMPARE(tab().sessionRows()[1]->valueText(), QStringLiteral("+0"));
        // Typed and pasted words are counted apart. The two typed words move the progress to 2,
        // while the three inserted by edit() with false leave it there and show up as 3 in row 3.
        document.typeText(" three four");
        document.edit(document.content.size(), 0, " pasted words here", false);
        QCOMPARE(tab().progressLine()->text(), "2 / 500 " + L("words"));
        QCOMPARE(tab().sessionRows()[3]->valueText(), QStringLiteral("3"));
        // Row 1 is the net change since the start: one word is left of the original two, so 1 - 2
        // gives -1. The value is signed and may fall below zero.
        document.edit(0, document.content.size(), "x", false);
        QCOMPARE(tab().sessionRows()[1]->valueText(), QStringLiteral("-1"));

        QCOMPARE(tab().pauseButton()->text(), L("pauseSession"));
        tab().pauseButton()->click();
        QCOMPARE(tab().pauseButton()->text(), L("resumeSession"));
        tab().finishButton()->click();
        QVERIFY(tab().startForm()->isVisible());
        QVERIFY(tab().historyGroup()->isVisible());
        const QList<QStringList> history = tab().historyTexts();
        QCOMPARE(history.size(), 1);
        // The history keeps the net change of -1, not the two words typed towards the goal.
        QCOMPARE(history[0][1], QStringLiteral("00:00 \u00B7 -1 ") + L("words"));
        // The goal kept its value across the session.
        QCOMPARE(tab().goalField()->text(), QStringLiteral("500"));
    }

    void timedSessionShowsMinutes()
    {
        tab().goalType()->setCurrentIndex(1);
        tab().startButton()->click();
        // A timed session shows the elapsed time as a clock but the goal as whole minutes.
        QCOMPARE(tab().progressLine()->text(), "00:00 / 25 " + L("minutes"));
    }

    void goalFieldKeepsFocusAndTextWhileTheClockTicks()
    {
        WritingMetadata metadata = tools->metadata();
        // One session in the metadata gives the history a row to show while the tab is refreshed.
        metadata.sessions = {WritingSession {}};
        tools->setMetadata(metadata);
        QLineEdit *field = tab().goalField();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        field->selectAll();
        QTest::keyClicks(field, "12");
        // The pointer is kept because a rebuilt field could hold the same text and still have lost
        // the user's focus and cursor.
        QLineEdit *const before = field;
        for (int i = 0; i < 3; ++i) {
            // Setting unchanged metadata and refreshing stands for a tick; neither may touch the
            // field while the user is typing in it.
            tools->setMetadata(tools->metadata());
            tools->refresh();
        }
        QCOMPARE(tab().goalField(), before);
        QVERIFY(field->hasFocus());
        QCOMPARE(field->text(), QStringLiteral("12"));
        QCOMPARE(field->cursorPosition(), 2);
    }

    void historyShowsTheNewest20()
    {
        QVERIFY(!tab().historyGroup()->isVisible());
        WritingMetadata metadata = tools->metadata();
        // The word changes run from 0 to 24 so that each row can be told apart. The list is shown
        // from its front, so +0 comes first, +19 is the twentieth and the last five are left out.
        for (int i = 0; i < 25; ++i) {
            WritingSession session;
            session.wordDelta = i;
            // 61 seconds must read as 01:01, which checks the carry into minutes.
            session.elapsed = 61;
            metadata.sessions.append(session);
        }
        tools->setMetadata(metadata);
        const QList<QStringList> history = tab().historyTexts();
        QCOMPARE(history.size(), SessionTab::historyLength);
        QCOMPARE(history[0][1], QStringLiteral("01:01 \u00B7 +0 ") + L("words"));
        QCOMPARE(history[19][1], QStringLiteral("01:01 \u00B7 +19 ") + L("words"));
        QCOMPARE(history[0][0], WritingPanel::dateText(metadata.sessions[0].started));
    }

    void selectionBlockAppearsWithASelection()
    {
        QVERIFY(!tab().selectionGroup()->isVisible());
        // The range {0, 3} covers "one" and so counts one word, while {3, 0} is empty and hides
        // the block. The document's field is set directly, so the tools have to be told by
        // selectionChanged().
        document.selection = TextRange {0, 3};
        tools->selectionChanged();
        QVERIFY(tab().selectionGroup()->isVisible());
        QCOMPARE(tab().selectionBlock()->rows()[0]->valueText(), QStringLiteral("1"));
        document.selection = TextRange {3, 0};
        tools->selectionChanged();
        QVERIFY(!tab().selectionGroup()->isVisible());
    }
};

TAVELIN_TEST_MAIN(SessionTabTest)
#include "SessionTabTest.moc"
