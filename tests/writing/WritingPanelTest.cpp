// The writing panel's frame over the real writing tools of a fake document: the focus controls
// and what they write, the tab switch, the error line, the statistics and duration formats,
// plain user text, a language switch and the view state kept across tabs and hiding.
#include "PanelTestSupport.h"
#include "app/settings/Helpers.h"
#include "app/settings/Settings.h"
#include "support/TestMain.h"
#include "writing/RevisionsTab.h"
#include "writing/SessionTab.h"
#include "writing/StructureTab.h"
#include "writing/WritingPanel.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>

// The panel, the tools and the store come from the base class; init() builds them anew for each
// test and each data row.
class WritingPanelTest : public PanelTestBase {
    Q_OBJECT


private slots:
    void init()
    {
        // The tools need the store and the panel needs the tools, so they are made in this order.
        makeStore();
        makeTools("one two three");
        // The settings are shared by all the tests and keep what an earlier one set, so each test
        // starts from the same values. The statistics rows also rely on the English words.
        Settings::shared().setLanguage(AppLanguage::en);
        Settings::shared().setParagraphFocus(false);
        Settings::shared().setFocusIntensity(0.45);
        QVERIFY(showPanel(700));
    }

    void cleanup() { tearDown(); }

    void focusRowAppearsBetweenToggleAndTabs()
    {
        QVERIFY(!panel->intensityRow()->isVisible());
        // The button may lie deeper in the widget tree, so its position is mapped to the panel
        // before it is compared with the toggle's.
        const int tabsTop = panel->tabButtons()[0]->mapTo(panel.get(), QPoint()).y();
        // QRect::bottom() is the last row inside the rectangle, hence the 1. A single spacing is
        // expected, so the hidden row must not leave a second gap.
        QCOMPARE(tabsTop, panel->focusToggle()->geometry().bottom() + 1 + PanelStyle::spacingPx);
        panel->focusToggle()->click();
        QVERIFY(Settings::shared().paragraphFocus());
        QTRY_VERIFY(panel->intensityRow()->isVisible());
        const int rowTop = panel->intensityRow()->geometry().top();
        QVERIFY(rowTop > panel->focusToggle()->geometry().bottom());
        QVERIFY(panel->tabButtons()[0]->mapTo(panel.get(), QPoint()).y() > panel->intensityRow()->geometry().bottom());
    }

    void sliderWritesEveryStepWithinItsRange()
    {
        Settings::shared().setParagraphFocus(true);
        QSlider *slider = panel->intensitySlider();
        // The slider counts in thousandths: the 0.45 set in init() stands at 450, and three single
        // steps lead to 453, or 0.453.
        QCOMPARE(slider->value(), 450);
        QSignalSpy changes(&Settings::shared(), &Settings::changed);
        for (int step = 0; step < 3; ++step)
            slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        // Every step must be written on its own and exactly once, not gathered until the slider is
        // released.
        QCOMPARE(changes.count(), 3);
        QCOMPARE(Settings::shared().focusIntensity(), 0.453);
        // Both 0 and 1000 lie outside the slider's range, so it stops at its ends, and the ends
        // are what gets written.
        slider->setValue(0);
        QCOMPARE(Settings::shared().focusIntensity(), WritingPanel::minIntensity);
        slider->setValue(1000);
        QCOMPARE(Settings::shared().focusIntensity(), WritingPanel::maxIntensity);
    }

    void storedIntensityOutsideTheSliderIsNotWrittenBack()
    {
        Settings::shared().setParagraphFocus(true);
        Settings::shared().setFocusIntensity(0.9);
        // 0.9 would be 900, so the slider stops at its maximum of 650. That move must not be taken
        // for the user's, or the stored 0.9 would turn into 0.65.
        QCOMPARE(panel->intensitySlider()->value(), 650);
        QCOMPARE(Settings::shared().focusIntensity(), 0.9);
    }

    void tabSwitchFollowsTheModel_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("shown");
        QTest::newRow("session") << 0 << 0;
        QTest::newRow("structure") << 1 << 1;
        QTest::newRow("revisions") << 2 << 2;
        // The model accepts values for which there is no tab; the panel then falls back to the
        // first one.
        QTest::newRow("another value shows the session") << 7 << 0;
        QTest::newRow("negative shows the session") << -1 << 0;
    }

    void tabSwitchFollowsTheModel()
    {
        QFETCH(int, tab);
        QFETCH(int, shown);
        tools->setSelectedTab(tab);
        const QList<QWidget *> tabs {panel->sessionTab(), panel->structureTab(), panel->revisionsTab()};
        for (int i = 0; i < 3; ++i) {
            // All three tabs are checked, so exactly one may be visible, and its button must be
            // the only one checked.
            QCOMPARE(tabs[i]->isVisible(), i == shown);
            QCOMPARE(panel->tabButtons()[i]->isChecked(), i == shown);
        }
    }

    void clickingASegmentSetsTheTab()
    {
        panel->tabButtons()[2]->click();
        QCOMPARE(tools->selectedTab(), 2);
        QVERIFY(panel->revisionsTab()->isVisible());
        panel->tabButtons()[1]->click();
        QCOMPARE(tools->selectedTab(), 1);
    }

    void errorLineShowsTheWholeTextBelowTheScrollArea()
    {
        QVERIFY(!panel->errorLine()->isVisible());
        // Line break, tags and ampersand would all be altered if the label took the text as rich
        // text.
        const QString error = "The writing data couldn’t be saved.\n<b>disk</b> & full";
        tools->setError(error);
        QLabel *line = panel->errorLine();
        QTRY_VERIFY(line->isVisible());
        QCOMPARE(line->text(), error);
        QCOMPARE(line->textFormat(), Qt::PlainText);
        QVERIFY(line->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(line->geometry().top() > panel->scrollArea()->geometry().bottom());
        QCOMPARE(line->palette().color(QPalette::WindowText), colorFromHex(PanelStyle::orangeHex));
        // Clearing the error must hide the line at once, so this is checked without waiting.
        tools->setError(std::nullopt);
        QVERIFY(!line->isVisible());
    }

    void statistics_data()
    {
        QTest::addColumn<qint64>("words");
        QTest::addColumn<QStringList>("values");
        // The reading time is the words divided by 200 and rounded up: 201 gives 2 minutes, and
        // 12345 gives 61.7, so 62. No words give a dash instead of 0 minutes.
        QTest::newRow("no words read no time") << qint64(0) << QStringList {"0", "5", "3", "\u2014"};
        QTest::newRow("200 words read in 1 minute") << qint64(200) << QStringList {"200", "5", "3", "\u2248 1 minutes"};
        QTest::newRow("201 words read in 2 minutes") << qint64(201) << QStringList {"201", "5", "3", "\u2248 2 minutes"};
        QTest::newRow("no grouping separators") << qint64(12345) << QStringList {"12345", "5", "3", "\u2248 62 minutes"};
    }

    void statistics()
    {
        QFETCH(qint64, words);
        QFETCH(QStringList, values);
        // The block is filled directly, without the panel, so the numbers needn't match any
        // document.
        StatisticsBlock block;
        TextStatistics statistics;
        statistics.words = words;
        statistics.characters = 5;
        statistics.withoutSpaces = 3;
        block.set(statistics);
        QStringList shown, labels;
        for (PanelRow *row : block.rows()) {
            shown << row->valueText();
            labels << row->labelText();
        }
        QCOMPARE(shown, values);
        // The parentheses keep the macro from taking the commas inside the braces as separators of
        // its arguments.
        QCOMPARE(labels, (QStringList {L("words"), L("characters"), L("withoutSpaces"), L("readingTime")}));
    }

    void duration_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << 0.0 << "00:00";
        QTest::newRow("truncated, not rounded") << 59.99 << "00:59";
        QTest::newRow("a minute and a second") << 61.0 << "01:01";
        QTest::newRow("leading zero under ten minutes") << 307.0 << "05:07";
        // Minutes aren't carried into hours: 3725 seconds are 62 times 60 and 5 more, so "62:05".
        QTest::newRow("an hour is 60 minutes") << 3600.0 << "60:00";
        QTest::newRow("no hours carried") << 3725.0 << "62:05";
        QTest::newRow("two hours, two minutes, five seconds") << 7325.0 << "122:05";
        // Not a number has to be caught before it is turned into whole seconds, as that conversion
        // is undefined in C++.
        QTest::newRow("not a number") << std::nan("") << "00:00";
    }

    void duration()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(WritingPanel::duration(seconds), text);
    }

    void languageSwitchRelabelsAtOnce()
    {
        QCOMPARE(panel->focusToggle()->text(), L("paragraphFocus"));
        Settings::shared().setLanguage(AppLanguage::ru);
        // Compared with literal text, because L() follows the language too and would agree with a
        // label in whichever language it looked up.
        QCOMPARE(panel->focusToggle()->text(), QStringLiteral("Фокус на абзаце"));
        QCOMPARE(panel->tabButtons()[1]->text(), QStringLiteral("Структура"));
        QCOMPARE(panel->sessionTab()->documentBlock()->rows()[0]->labelText(), QStringLiteral("слов"));
        // If a check above fails, this line isn't reached; init() sets English again before the
        // next test in any case.
        Settings::shared().setLanguage(AppLanguage::en);
    }

    void viewStateSurvivesTabSwitchesAndHiding()
    {
        tools->setSelectedTab(1);
        QLineEdit *query = panel->structureTab()->queryField();
        query->setFocus();
        QTest::keyClicks(query, "kap");
        tools->setSelectedTab(2);
        QTest::keyClicks(panel->revisionsTab()->nameField(), "draft");
        // The tab is changed while the panel is hidden, so both fields have to outlast a switch
        // that nobody sees.
        panel->hide();
        tools->setSelectedTab(1);
        panel->show();
        QCOMPARE(panel->structureTab()->queryField()->text(), QStringLiteral("kap"));
        // The typed text must also be in the panel's state, not just in the field that happens to
        // show it.
        QCOMPARE(panel->state().query, QStringLiteral("kap"));
        QCOMPARE(panel->state().revisionName, QStringLiteral("draft"));
        tools->setSelectedTab(2);
        QCOMPARE(panel->revisionsTab()->nameField()->text(), QStringLiteral("draft"));
    }
};

// As Q_OBJECT is used in a source file, moc's output is included below, after the class.
TAVELIN_TEST_MAIN(WritingPanelTest)
#include "WritingPanelTest.moc"
