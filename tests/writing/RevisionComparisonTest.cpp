// The comparison sheet: its size and texts, the difference made when it appears, a restore that
// closes it and can be undone in one step, and a failed restore that keeps it open with the reason.
#include "PanelTestSupport.h"
#include "app/settings/Helpers.h"
#include "app/settings/Settings.h"
#include "support/TestMain.h"
#include "writing/RevisionComparison.h"
#include "writing/WritingPanelParts.h"

#include <QPushButton>
#include <QTextEdit>

class RevisionComparisonTest : public PanelTestBase {
    Q_OBJECT


    std::unique_ptr<RevisionComparison> sheet(const DocumentRevision &revision)
    {
        // The text is handed over as a function, so the sheet compares what the document holds
        // when it asks, not what it held when the sheet was built.
        auto dialog = std::make_unique<RevisionComparison>(*tools, revision, [this] { return document.content; },
                                                           Settings::shared());
        // Returns at once, unlike exec(), so a test can look at the open sheet and press its
        // buttons.
        dialog->show();
        return dialog;
    }

private slots:
    void init()
    {
        makeStore();
        makeTools("a\nb\nc");
    }

    // A sheet refers to the tools, but each one is a local of its test and is gone before they are
    // destroyed here.
    void cleanup() { tearDown(); }

    void showsTheDifferenceWhenItAppears()
    {
        tools->addRevision("Before <b>edits</b>");
        // Position 2 is the b of "a\nb\nc", so only the middle line changes.
        document.edit(2, 1, "x", true);
        auto dialog = sheet(tools->revisions()[0]);
        QCOMPARE(dialog->size(), QSize(RevisionComparison::widthPx, RevisionComparison::heightPx));
        QCOMPARE(dialog->findChild<QLabel *>()->text(), QStringLiteral("Before <b>edits</b>"));
        // A label that detects its format would read the tags in this name as bold text instead of
        // showing them.
        QCOMPARE(dialog->findChild<QLabel *>()->textFormat(), Qt::PlainText);
        QCOMPARE(dialog->differenceView()->toPlainText(), QStringLiteral("  a\n\u2212 b\n+ x\n  c\n"));
        QVERIFY(dialog->differenceView()->isReadOnly());
        QVERIFY(!dialog->errorLine()->isVisible());
        // Not made again while the sheet stays open.
        document.edit(0, 1, "z", true);
        QApplication::processEvents();
        QVERIFY(dialog->differenceView()->toPlainText().startsWith("  a"));
    }

    void restoreClosesAndOneUndoTakesItBack()
    {
        tools->addRevision("Original");
        document.edit(2, 1, "x", true);
        auto dialog = sheet(tools->revisions()[0]);
        dialog->restoreButton()->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(document.content, QStringLiteral("a\nb\nc"));
        // The newest revision comes first. Restoring put a copy of the text it replaced ahead of
        // "Original", so the edit is kept there as well as in the undo step.
        QCOMPARE(tools->revisions()[0].name, L("beforeRestore"));
        QCOMPARE(tools->revisions()[0].text, QStringLiteral("a\nx\nc"));
        QCOMPARE(document.undoStack.size(), 1);
        document.undo();
        QCOMPARE(document.content, QStringLiteral("a\nx\nc"));
    }

    void failedRestoreStaysOpenWithTheReason()
    {
        tools->addRevision("Rich");
        // A copy, so the type can be changed without touching the stored revision. It then differs
        // from the document's plain text type, and validateRevision() throws.
        DocumentRevision rich = tools->revisions()[0];
        rich.type = "public.rtf";
        // Set before the sheet opens to show two things: a message already there is displayed, and
        // the failed restore replaces it.
        tools->setError(QStringLiteral("an old message"));
        auto dialog = sheet(rich);
        QVERIFY(dialog->errorLine()->isVisible());
        QCOMPARE(dialog->errorLine()->text(), QStringLiteral("an old message"));
        const int revisions = int(tools->revisions().size());
        dialog->restoreButton()->click();
        QVERIFY(dialog->isVisible());
        QVERIFY(tools->error());
        QVERIFY(*tools->error() != QStringLiteral("an old message"));
        QCOMPARE(dialog->errorLine()->text(), *tools->error());
        QCOMPARE(dialog->errorLine()->palette().color(QPalette::WindowText), colorFromHex(PanelStyle::orangeHex));
        // A revision that fails validation makes no safety revision.
        QCOMPARE(tools->revisions().size(), revisions);
        QCOMPARE(document.content, QStringLiteral("a\nb\nc"));
    }

    void documentGoneShowsEveryOldLineRemoved()
    {
        tools->addRevision("r");
        // With an empty function the current text counts as empty, which is one empty line. That
        // is why the expected text ends with an inserted line that has nothing after its sign.
        RevisionComparison dialog(*tools, tools->revisions()[0], {}, Settings::shared());
        dialog.show();
        QCOMPARE(dialog.differenceView()->toPlainText(), QStringLiteral("\u2212 a\n\u2212 b\n\u2212 c\n+ \n"));
    }
};

TAVELIN_TEST_MAIN(RevisionComparisonTest)
#include "RevisionComparisonTest.moc"
