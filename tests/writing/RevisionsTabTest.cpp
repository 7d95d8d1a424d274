// The revisions tab over the real writing tools: saving clears the field whatever happens, rows
// come newest first with the locale's date, and each row opens the comparison for itself.
#include "PanelTestSupport.h"
#include "app/settings/Settings.h"
#include "support/TestMain.h"
#include "writing/RevisionComparison.h"
#include "writing/RevisionsTab.h"
#include "writing/WritingPanel.h"

#include <QLineEdit>
#include <QPushButton>

// Every test starts from init() with a new store, tools and visible panel. tab() asks the panel
// again on each call, so it still gives the right tab after a test has replaced the panel.
class RevisionsTabTest : public PanelTestBase {
    Q_OBJECT


    RevisionsTab &tab() { return *panel->revisionsTab(); }

    // Keys are added to whatever the field already holds, so repeated calls give the right names
    // only because each save leaves the field empty. An empty name sends no keys and just clicks
    // the button.
    void save(const QString &name)
    {
        QTest::keyClicks(tab().nameField(), name);
        tab().saveButton()->click();
    }

private slots:
    void init()
    {
        makeStore();
        makeTools("first text", 2);
        QVERIFY(showPanel());
    }

    void cleanup()
    {
        // The panel was built on a reference to the tools, so it has to be destroyed before them.
        panel.reset();
        tools.reset();
    }

    void emptyDocumentShowsNoRows()
    {
        QVERIFY(tab().revisionButtons().isEmpty());
        QCOMPARE(tab().saveButton()->text(), L("saveRevision"));
    }

    // An empty name and one of spaces only both end up as the localized default; any other text
    // must come through unchanged.
    void savingNamesTheRevisionAndClearsTheField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::newRow("a name") << "Draft 1" << "Draft 1";
        QTest::newRow("no name") << "" << L("revision");
        QTest::newRow("spaces only") << "   " << L("revision");
        QTest::newRow("markup stays text") << "<img src=x> & co" << "<img src=x> & co";
    }

    void savingNamesTheRevisionAndClearsTheField()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        save(typed);
        QVERIFY(tab().nameField()->text().isEmpty());
        // The typed name also lives in the panel's state, so clearing the widget alone would not
        // be enough.
        QVERIFY(panel->state().revisionName.isEmpty());
        const QList<QStringList> rows = tab().rowTexts();
        QCOMPARE(rows.size(), 1);
        // A row reads as name, date and button label. The expected date is formatted from the
        // stored revision, so the check does not depend on the time or locale of the run.
        QCOMPARE(rows[0], (QStringList {name, WritingPanel::dateText(tools->revisions()[0].date), L("compareRevision")}));
        // A QLabel left on automatic format could take the <img> row for rich text.
        QCOMPARE(tab().revisionButtons()[0]->findChild<QLabel *>()->textFormat(), Qt::PlainText);
    }

    void newestFirstAndSameNamesKept()
    {
        save("same");
        save("same");
        save("last");
        const QList<QStringList> rows = tab().rowTexts();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0][0], QStringLiteral("last"));
        QCOMPARE(rows[1][0], QStringLiteral("same"));
        QCOMPARE(rows[2][0], QStringLiteral("same"));
    }

    void readOnlySaveClearsTheFieldAndShowsWhy()
    {
        // The tools from init() were built on an intact store. They are dropped so that new ones
        // meet the broken index.
        panel.reset();
        tools.reset();
        QDir().mkpath(store->root());
        QFile index(store->root() + "/index.json");
        QVERIFY(index.open(QIODevice::WriteOnly));
        // A lone bracket is unfinished JSON, and the index has to be in this state before the
        // tools are constructed.
        index.write("[");
        index.close();
        document.path = dir.filePath("doc.txt");
        tools = std::make_unique<WritingTools>(document, *store, clock);
        tools->setSelectedTab(2);
        panel = std::make_unique<WritingPanel>(*tools, Settings::shared());
        panel->show();
        save("x");
        QVERIFY(tab().nameField()->text().isEmpty());
        QVERIFY(tab().revisionButtons().isEmpty());
        QCOMPARE(panel->errorLine()->text(), fileError(CocoaError::fileWriteNoPermission).description);
    }

    void eachRowOpensItsOwnComparison()
    {
        save("one");
        save("two");
        // Rows come newest first, so button 1 belongs to "one" and button 0 to "two".
        QTest::mouseClick(tab().revisionButtons()[1], Qt::LeftButton);
        QTRY_VERIFY(panel->comparison() && panel->comparison()->isVisible());
        QCOMPARE(panel->comparison()->revision().name, QStringLiteral("one"));
        QCOMPARE(panel->state().comparison->name, QStringLiteral("one"));
        QCOMPARE(panel->comparison()->windowModality(), Qt::WindowModal);
        // The close button and reject() are two ways out, and both must clear the comparison from
        // the panel's state.
        panel->comparison()->closeButton()->click();
        QVERIFY(!panel->comparison());
        QVERIFY(!panel->state().comparison);
        QTest::mouseClick(tab().revisionButtons()[0], Qt::LeftButton);
        QTRY_VERIFY(panel->comparison() && panel->comparison()->isVisible());
        QCOMPARE(panel->comparison()->revision().name, QStringLiteral("two"));
        panel->comparison()->reject();
        QVERIFY(!panel->state().comparison);
    }
};

TAVELIN_TEST_MAIN(RevisionsTabTest)
#include "RevisionsTabTest.moc"
