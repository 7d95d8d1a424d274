/*
 * Types into the search field of a real PDF window and checks the find that follows: the delay
 * before it starts, the counter, the selected match, stepping, cancelling and closing. The Viewer
 * fixture opens a document from bytes, shows its window and finds the widgets by object name. A
 * key press only arms a delay; the find then reports matches through signals, and the controller
 * updates its list, the counter and the page view. Tests therefore wait for isSearching() to turn
 * false before they read results.
 */
#include "pdf/PDFPageView.h"
#include "pdf/PDFSearch.h"
#include "pdf/PDFWindowController.h"
#include "pdf/TavelinPDFDocument.h"
#include "app/settings/Settings.h"
#include "platform/DocumentTypes.h"
#include "support/TestMain.h"

#include "PDFViewerFixtures.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace PDFViewerFixtures;

namespace {
// Owns the document and keeps plain pointers to the controller and the field, which are good while
// the document and its window live. findChild returns null for an unknown name, so renaming a
// widget's object name makes these tests crash instead of fail.
struct Viewer {
    std::unique_ptr<TavelinPDFDocument> document = std::make_unique<TavelinPDFDocument>();
    PDFWindowController *controller = nullptr;
    QLineEdit *field = nullptr;

    explicit Viewer(const QByteArray &bytes)
    {
        document->read(bytes, DocumentTypes::pdf);
        document->makeWindowControllers();
        controller = document->viewer();
        controller->showWindow();
        field = controller->window()->findChild<QLineEdit *>(QStringLiteral("pdfSearch"));
    }
    QString counter() const { return controller->window()->findChild<QLabel *>(QStringLiteral("resultsLabel"))->text(); }
    QPushButton *button(const char *name) const
    {
        return controller->window()->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    // Types the text and waits for its find to end.
    void search(const QString &text)
    {
        // Key events are used where Latin-1 and UTF-8 bytes agree, which is true of ASCII alone:
        // "é" is one byte in the first and two in the second. Other text is inserted whole.
        field->setFocus();
        // QTest types Latin-1 only.
        if (text.toLatin1() == text.toUtf8())
            QTest::keyClicks(field, text);
        else
            field->insert(text);
        // isSearching() has to cover the delay as well as the find, or this would return before
        // the find began. On a timeout the macro leaves only this helper, and the calling test
        // goes on.
        QTRY_VERIFY(!controller->isSearching());
    }
};

// Puts two hellos on a page, so 120 pages hold 240 matches.
QStringList manyPages(int count)
{
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts.append(QStringLiteral("page %1 says hello\nand hello again").arg(i + 1));
    return texts;
}
}

class PDFSearchTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test. The counter is compared with English text such as "1 of 6", so the
    // language can't be left to the user's settings.
    void init() { Settings::shared().setLanguage(AppLanguage::en); }
    void typingFastStartsOneFindAfterTheDelay();
    void stepsWrapBothWays_data();
    void stepsWrapBothWays();
    void findsCyrillicInAnyCase();
    void noMatchesLeavesTheButtonsOff();
    void escapeClearsAndFocusesThePages();
    void findCommandSelectsTheFieldText();
    void changingTheTextCancelsARunningFind();
    void closingMidSearchLeavesNoCallback();
};

void PDFSearchTest::typingFastStartsOneFindAfterTheDelay()
{
    Viewer viewer(sixHellos());
    const PDFSearch &search = viewer.controller->search();
    viewer.field->setFocus();
    QTest::keyClicks(viewer.field, QStringLiteral("hel"));
    QCOMPARE(viewer.counter(), L(QStringLiteral("pdfSearching")));
    // The second burst restarts the delay, so the half-typed "hel" is never searched, while the
    // counter already says that a search is on.
    QTest::keyClicks(viewer.field, QStringLiteral("lo"));
    QElapsedTimer sinceLastKey;
    sinceLastKey.start();
    QCOMPARE(search.startedCount(), 0);
    QCOMPARE(viewer.counter(), L(QStringLiteral("pdfSearching")));
    QTRY_COMPARE(search.startedCount(), 1);
    // The clock starts just after the last key, so it can read slightly less than the full delay;
    // 10 ms of slack allow for that and for timer precision.
    QVERIFY2(sinceLastKey.elapsed() >= PDFWindowController::searchDelayMs - 10, qPrintable(QString::number(sinceLastKey.elapsed())));
    QTRY_VERIFY(!viewer.controller->isSearching());
    // Checked again after the end: the five keys must not have queued a second find.
    QCOMPARE(search.startedCount(), 1);
    QCOMPARE(viewer.controller->matches().size(), 6);
    QCOMPARE(viewer.counter(), QStringLiteral("1 of 6"));
    QCOMPARE(viewer.controller->pdfView()->currentSelection().text.toLower(), QStringLiteral("hello"));
    QVERIFY(viewer.button("nextMatch")->isEnabled());
    QVERIFY(viewer.button("previousMatch")->isEnabled());
}

void PDFSearchTest::stepsWrapBothWays_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("next button") << "button";
    QTest::newRow("Return in the field") << "return";
    QTest::newRow("Ctrl+G") << "ctrl+g";
    QTest::newRow("Find Next command") << "command";
}

void PDFSearchTest::stepsWrapBothWays()
{
    QFETCH(QString, how);
    Viewer viewer(sixHellos());
    viewer.search(QStringLiteral("hello"));
    // Ctrl+G is a shortcut, and shortcuts are delivered only in the active window.
    QVERIFY(QTest::qWaitForWindowActive(viewer.controller->window()));
    const auto next = [&] {
        if (how == QLatin1String("button"))
            QTest::mouseClick(viewer.button("nextMatch"), Qt::LeftButton);
        else if (how == QLatin1String("return"))
            QTest::keyClick(viewer.field, Qt::Key_Return);
        else if (how == QLatin1String("ctrl+g"))
            QTest::keyClick(viewer.field, Qt::Key_G, Qt::ControlModifier);
        else
            viewer.controller->performFindPanelAction(2);
    };
    // The search has already selected match 1, so the five steps show 2 to 6 and one more wraps to
    // 1.
    for (int i = 2; i <= 6; ++i) {
        next();
        QCOMPARE(viewer.counter(), QStringLiteral("%1 of 6").arg(i));
    }
    next();
    QCOMPARE(viewer.counter(), QStringLiteral("1 of 6"));
    // From match 1 a step back wraps to 6, which is on the second page, so the view has to follow.
    // Action 3 steps back and action 2, used above, steps forward.
    QTest::mouseClick(viewer.button("previousMatch"), Qt::LeftButton);
    QCOMPARE(viewer.counter(), QStringLiteral("6 of 6"));
    QCOMPARE(viewer.controller->pdfView()->currentPage(), 1);
    viewer.controller->performFindPanelAction(3);
    QCOMPARE(viewer.counter(), QStringLiteral("5 of 6"));
}

void PDFSearchTest::findsCyrillicInAnyCase()
{
    Viewer viewer(pages({QStringLiteral("Привет, мир!\nПРИВЕТ снова\nи ещё раз привет")}));
    viewer.search(QStringLiteral("привет"));
    QCOMPARE(viewer.counter(), QStringLiteral("1 of 3"));
    // The selection holds the text as the page spells it, with its capital, not the query as
    // typed.
    QCOMPARE(viewer.controller->pdfView()->currentSelection().text, QStringLiteral("Привет"));
}

void PDFSearchTest::noMatchesLeavesTheButtonsOff()
{
    Viewer viewer(sixHellos());
    viewer.search(QStringLiteral("goodbye"));
    QCOMPARE(viewer.counter(), L(QStringLiteral("pdfNoMatches")));
    QVERIFY(!viewer.button("nextMatch")->isEnabled());
    // Return must do nothing without matches: the index stays at -1, meaning no match is selected.
    QTest::keyClick(viewer.field, Qt::Key_Return);
    QCOMPARE(viewer.controller->matchIndex(), -1);
    QVERIFY(viewer.controller->pdfView()->currentSelection().isEmpty());
}

void PDFSearchTest::escapeClearsAndFocusesThePages()
{
    Viewer viewer(sixHellos());
    viewer.search(QStringLiteral("hello"));
    QVERIFY(!viewer.controller->pdfView()->currentSelection().isEmpty());
    QTest::keyClick(viewer.field, Qt::Key_Escape);
    QVERIFY(viewer.field->text().isEmpty());
    QCOMPARE(viewer.counter(), QString());
    QVERIFY(viewer.controller->matches().isEmpty());
    QVERIFY(viewer.controller->pdfView()->currentSelection().isEmpty());
    QVERIFY(!viewer.button("nextMatch")->isEnabled());
    // Focus is waited for because it can arrive through the event loop; the clearing above is
    // expected at once.
    QTRY_VERIFY(viewer.controller->pdfView()->hasFocus());
}

void PDFSearchTest::findCommandSelectsTheFieldText()
{
    Viewer viewer(sixHellos());
    viewer.search(QStringLiteral("hello"));
    viewer.controller->pdfView()->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(viewer.controller->window()));
    QTest::keyClick(viewer.controller->pdfView(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(viewer.field->hasFocus());
    QCOMPARE(viewer.field->selectedText(), QStringLiteral("hello"));
}

void PDFSearchTest::changingTheTextCancelsARunningFind()
{
    Viewer viewer(pages(manyPages(120)));
    const PDFSearch &search = viewer.controller->search();
    // The starting values are the opposite of what is expected, so the test fails if the handler
    // never runs.
    bool runningAtFirstMatch = false, runningAfterChange = true;
    qint64 selectedAtFirstMatch = -1;
    QString counterAtFirstMatch;
    // The text changes as the first match arrives, while the find still has pages to go.
    const auto connection = connect(&search, &PDFSearch::matchFound, this, [&] {
        // Reacts once, to the first find's first match. The backspace below starts a second find,
        // whose matches must not change the recorded values.
        if (search.startedCount() != 1 || !counterAtFirstMatch.isEmpty())
            return;
        runningAtFirstMatch = search.isRunning();
        // Relies on the controller having connected to matchFound earlier: slots run in connection
        // order, so the match is already selected here.
        selectedAtFirstMatch = viewer.controller->matchIndex();
        counterAtFirstMatch = viewer.counter();
        QTest::keyClick(viewer.field, Qt::Key_Backspace);
        // Read straight after the key, still inside the signal, so the cancel must take effect at
        // once and not after the next page.
        runningAfterChange = search.isRunning();
    });
    viewer.field->setFocus();
    QTest::keyClicks(viewer.field, QStringLiteral("hello"));
    QTRY_VERIFY(!counterAtFirstMatch.isEmpty());
    disconnect(connection);
    // The checks stand outside the handler, since a failing QVERIFY there would return from the
    // lambda and not from the test.
    QVERIFY(runningAtFirstMatch);
    QCOMPARE(selectedAtFirstMatch, 0);
    QCOMPARE(counterAtFirstMatch, L(QStringLiteral("pdfSearching")));
    QVERIFY(!runningAfterChange);
    QTRY_VERIFY(!viewer.controller->isSearching());
    QCOMPARE(search.startedCount(), 2);
    // "hell" is found inside each "hello", so the second find gives 120 × 2 = 240. Matches left
    // over from the cancelled find would raise the count.
    QCOMPARE(viewer.controller->matches().size(), 240);
}

void PDFSearchTest::closingMidSearchLeavesNoCallback()
{
    // The first round closes before the delay ends, so no find starts; the second closes from
    // inside the first match's signal.
    for (const bool running : {false, true}) {
        Viewer viewer(pages(manyPages(40)));
        const PDFSearch &search = viewer.controller->search();
        QSignalSpy found(&search, &PDFSearch::matchFound);
        QSignalSpy ended(&search, &PDFSearch::finished);
        // Closed while the start is pending, or by the first match while the find runs.
        connect(&search, &PDFSearch::matchFound, viewer.controller, [&] { viewer.controller->close(); });
        viewer.field->setFocus();
        QTest::keyClicks(viewer.field, QStringLiteral("hello"));
        if (running)
            QTRY_VERIFY(viewer.controller->isClosed());
        else
            viewer.controller->close();
        QVERIFY(!search.isRunning());
        // Twice the delay is long enough for a start that survived the close to show itself. The
        // controller and its search are still read after this, so close() must not destroy them.
        QVERIFY(!ended.wait(2 * PDFWindowController::searchDelayMs));
        // One match at most: the find must stop with the signal that closed the window, though 79
        // more matches remain in the 40 pages.
        QCOMPARE(found.size(), running ? 1 : 0);
        QCOMPARE(viewer.controller->matches().size(), running ? 1 : 0);
        QCOMPARE(search.startedCount(), running ? 1 : 0);
    }
}

TAVELIN_TEST_MAIN(PDFSearchTest)
#include "PDFSearchTest.moc"
