// What the header and footer say, and an open window re-texted by a language switch.
#include "app/settings/Settings.h"
#include "document/TavelinDocument.h"
#include "editor/EditorChrome.h"
#include "editor/EditorWidgets.h"
#include "editor/EditorWindowController.h"
#include "support/TestMain.h"
#include "writing/TavelinWritingDocument.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

// Feeds hand-built ChromeInput and WritingSession values to EditorChrome and compares the header,
// footer, counter and session texts it returns, with no window involved. The final test opens a
// real editor window and checks that its mode control, status label and title follow a language
// switch. Expected texts are mostly looked up with L() in whatever language is current, so English
// is set before any data row is built. The language is shared between the tests, which is why the
// switch to Russian is followed by a switch back.
Q_DECLARE_METATYPE(ChromeInput::Kind)

class EditorChromeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Settings::shared().setLanguage(AppLanguage::en);
        DocumentWritingTools::install();
    }

    // Each row gives a path, a kind and a save state, then the status line, its tooltip, the
    // name's tooltip and whether the error colour applies. State and detail go in as text keys and
    // are expected back translated.
    void statusLine_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<ChromeInput::Kind>("kind");
        QTest::addColumn<bool>("recovery");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("statusTip");
        QTest::addColumn<QString>("nameTip");
        QTest::addColumn<bool>("error");
        // The same note serves twice: as the name's tooltip for a Word file, and appended to the
        // detail once that file is saved.
        const QString word = L("wordPreserved");
        // An empty path together with a recovery copy yields the draft marker, and the name's
        // tooltip explains the untitled state since there is no path to show.
        QTest::newRow("untitled draft") << "" << ChromeInput::Kind::plain << true << "saved" << "draftSaved"
                                        << L("saved") + " \u00B7 " + L("draft") << L("draftSaved") << L("untitledHelp") << false;
        // The recovery flag is still true here, so this row proves that having a path is enough to
        // drop the draft marker.
        QTest::newRow("saved to a file: no draft marker") << "/tmp/a.txt" << ChromeInput::Kind::plain << true << "saved"
                                                          << "fileSaved" << L("saved") << L("fileSaved") << "/tmp/a.txt" << false;
        // For a Word file the note takes the place of the path in the name's tooltip. With an
        // empty detail the status tooltip stays empty as well: the note is not shown there alone.
        QTest::newRow("Word being edited") << "/tmp/a.docx" << ChromeInput::Kind::word << false << "unsaved" << ""
                                           << L("unsaved") + " \u00B7 DOCX" << "" << word << false;
        QTest::newRow("Word saved: detail and note") << "/tmp/a.docx" << ChromeInput::Kind::word << false << "saved"
                                                     << "wordSaved" << L("saved") + " \u00B7 DOCX"
                                                     << L("wordSaved") + " " + word << word << false;
        QTest::newRow("RTF") << "/tmp/a.rtf" << ChromeInput::Kind::rtf << false << "saving" << ""
                             << L("saving") + " \u00B7 RTF" << "" << L("rtfPreserved") << false;
        // This detail is a ready sentence and not a text key, so it must come through unchanged as
        // the status tooltip.
        QTest::newRow("a failed save shows its description") << "/tmp/a.txt" << ChromeInput::Kind::plain << false
                                                             << "saveError" << "The disk is full."
                                                             << L("saveError") << "The disk is full." << "/tmp/a.txt" << true;
    }

    void statusLine()
    {
        QFETCH(QString, path);
        QFETCH(ChromeInput::Kind, kind);
        QFETCH(bool, recovery);
        QFETCH(QString, state);
        QFETCH(QString, detail);
        ChromeInput input;
        input.displayName = QStringLiteral("a");
        input.filePath = path;
        input.kind = kind;
        input.hasRecovery = recovery;
        input.saveState = state;
        input.saveDetail = detail;
        const ChromeTexts t = EditorChrome::texts(input);
        QFETCH(QString, status);
        QFETCH(QString, statusTip);
        QFETCH(QString, nameTip);
        QFETCH(bool, error);
        QCOMPARE(t.status, status);
        QCOMPARE(t.statusToolTip, statusTip);
        QCOMPARE(t.documentToolTip, nameTip);
        // Only the failed save expects the first colour; the other rows, unsaved ones included,
        // keep the neutral one.
        QCOMPARE(t.statusColor, QColor(error ? QColor(0xF4, 0xB3, 0x90) : QColor(0xB8, 0xB4, 0xAD)));
        // The joining is unconditional: with an empty tooltip the accessible text still ends in a
        // full stop and a space.
        QCOMPARE(t.statusAccessible, status + ". " + statusTip);
    }

    void toolTipsEndInTheShortcut()
    {
        ChromeInput input;
        // A save in progress must turn the save button off, which the saveEnabled check below
        // relies on.
        input.saveInProgress = true;
        input.sound = false;
        const ChromeTexts t = EditorChrome::texts(input);
        QCOMPARE(t.saveToolTip, L("save") + " (Ctrl+S)");
        QCOMPARE(t.saveAsToolTip, L("saveAs") + " (Ctrl+Shift+S)");
        QCOMPARE(t.pdfToolTip, L("exportPDF") + " (Ctrl+Shift+E)");
        // RTF export has no shortcut, so its tooltip must be the bare text with no empty brackets
        // after it.
        QCOMPARE(t.rtfToolTip, L("exportRTF"));
        QCOMPARE(t.soundToolTip, L("soundOff"));
        QCOMPARE(t.soundSymbol, QStringLiteral("speaker.slash"));
        QVERIFY(!t.saveEnabled);
        // Neither a name nor a path was set on the input, so the title falls back to the untitled
        // text.
        QCOMPARE(t.windowTitle, QStringLiteral("Tavelin \u2014 ") + L("untitled"));
    }

    void counter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("words");
        QTest::addColumn<qsizetype>("characters");
        // The casts matter: QTest requires the streamed type to match the column's type, and a
        // bare 0 would be an int.
        QTest::newRow("empty") << "" << qsizetype(0) << qsizetype(0);
        // Runs of white space separate words once, but each space and the line break counts as a
        // character: a, two spaces, a break, a space and b make 6.
        QTest::newRow("spaces and a line break") << "a  \n b" << qsizetype(2) << qsizetype(6);
        QTest::newRow("a decomposed letter is one character") << "e\u0301" << qsizetype(1) << qsizetype(1);
        // Three emoji of two UTF-16 units each and two joiners make 8 units, yet the reader sees
        // one character, so counting QChars would fail here.
        QTest::newRow("a joined emoji is one character") << "\U0001F468\u200D\U0001F469\u200D\U0001F467" << qsizetype(1) << qsizetype(1);
        QTest::newRow("no-break space and tab separate words") << "a\u00A0b\tc" << qsizetype(3) << qsizetype(5);
    }

    void counter()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, words);
        QFETCH(qsizetype, characters);
        QCOMPARE(EditorChrome::wordCount(text), words);
        QCOMPARE(EditorChrome::characterCount(text), characters);
        QCOMPARE(EditorChrome::counterText(text), QString::number(words) + " " + L("words") + " \u00B7 "
                                                      + QString::number(characters) + " " + L("characters"));
    }

    void session_data()
    {
        QTest::addColumn<bool>("timed");
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<qint64>("typed");
        QTest::addColumn<qint64>("goal");
        QTest::addColumn<bool>("reached");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<QString>("line");
        // 3725 seconds are 62 full minutes (3720) and 5 seconds, hence 62:05 and not 1:02:05. The
        // goal of a timed session is given in minutes.
        QTest::newRow("timed: minutes never wrap into hours") << true << 3725.0 << qint64(0) << qint64(90) << false << false
                                                              << "62:05 / 90 " + L("minutes");
        QTest::newRow("paused") << true << 3725.0 << qint64(0) << qint64(90) << false << true << "\u2161 62:05 / 90 " + L("minutes");
        // The count is not capped at the goal: 120 of 100 is shown as it is, with the check mark
        // in front.
        QTest::newRow("words, goal reached") << false << 0.0 << qint64(120) << qint64(100) << true << false
                                             << "\u2713 120 / 100 " + L("words");
    }

    void session()
    {
        QFETCH(bool, timed);
        QFETCH(double, elapsed);
        QFETCH(qint64, typed);
        QFETCH(qint64, goal);
        QFETCH(bool, reached);
        QFETCH(bool, paused);
        QFETCH(QString, line);
        WritingSession s;
        s.timed = timed;
        s.elapsed = elapsed;
        s.typedWords = typed;
        s.goal = goal;
        s.reached = reached;
        QCOMPARE(EditorChrome::sessionText(s, paused), line);
    }

    void languageSwitchReTextsAnOpenWindow()
    {
        TavelinDocument document;
        document.setCustomTitle(QStringLiteral("Letter"));
        auto *controller = new EditorWindowController(document);
        document.addWindowController(controller);
        controller->window()->show();
        auto *mode = controller->window()->findChild<ModeControl *>();
        QVERIFY(mode);
        QCOMPARE(mode->segment(0)->text(), QStringLiteral("Typewriter"));
        QCOMPARE(controller->window()->windowTitle(), QStringLiteral("Tavelin \u2014 Letter"));
        // Set before the switch, so the label already holds an English status that has to be
        // replaced by its Russian text.
        document.setSaveState(QStringLiteral("unsaved"));
        Settings::shared().setLanguage(AppLanguage::ru);
        QCOMPARE(mode->segment(0)->text(), QStringLiteral("Машинка"));
        QCOMPARE(mode->segment(1)->text(), QStringLiteral("Правка"));
        // The status label has no name to look up here, so one match among all elided labels is
        // enough. The full text is compared because the visible one may be shortened.
        bool statusInRussian = false;
        for (auto *label : controller->window()->findChildren<ElidedLabel *>())
            statusInRussian = statusInRussian || label->fullText() == L("unsaved");
        QVERIFY(statusInRussian);
        // Guards the loop above: if the Russian table lacked this key and gave the English text,
        // the label would match without having changed.
        QVERIFY(L("unsaved") != QStringLiteral("Not saved"));
        // Clearing the custom title brings back the untitled text, looked up in Russian at this
        // point.
        document.setCustomTitle(QString());
        controller->updateChrome();
        QCOMPARE(controller->window()->windowTitle(), QStringLiteral("Tavelin \u2014 ") + L("untitled"));
        // No updateChrome() follows this time: the switch alone has to re-text the title and the
        // mode control.
        Settings::shared().setLanguage(AppLanguage::en);
        QCOMPARE(controller->window()->windowTitle(), QStringLiteral("Tavelin \u2014 ") + L("untitled"));
        QCOMPARE(mode->segment(0)->text(), QStringLiteral("Typewriter"));
        controller->close();
    }
};

TAVELIN_TEST_MAIN(EditorChromeTest)
#include "EditorChromeTest.moc"
