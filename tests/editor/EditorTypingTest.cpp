// Typing into the typewriter window through real key events: which changes are typed and bulk,
// what the one refresh of an event-loop turn strikes and sounds, the caret's line on the typing
// line, hand scrolls and following, and a window closed before its refresh runs.
#include "app/settings/Settings.h"
#include "document/StorageText.h"
#include "document/TavelinDocument.h"
#include "editor/EditorScrollView.h"
#include "editor/EditorWindowController.h"
#include "editor/scene/MechanismView.h"
#include "editor/scene/SceneView.h"
#include "editor/scene/TypebarLayout.h"
#include "platform/DocumentTypes.h"
#include "EditorTestSupport.h"
#include "support/TestMain.h"
#include "CarriageHarness.h"

#include <QClipboard>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>

namespace {
// Records what the document tells its writing tools.
struct ToolsRecorder : WritingToolsLink {
    // One entry for each textChanged call: whether the change was typed, and its replacement text.
    QVector<QPair<bool, std::optional<QString>>> changes;
    QUuid id() const override { return {}; }
    void documentSaved(const QString &) override {}
    void stop() override {}
    void textChanged(bool typed, const std::optional<QString> &replacement) override
    {
        changes.append({typed, replacement});
    }
    void fileWritten(const QString &) override {}
};

// Points into the recorder of the latest document made. The document owns that recorder, so the
// pointer may be used only while the document lives.
ToolsRecorder *tools = nullptr;
}

// Runs a whole document window under a manual clock and a recording sound, so that animation and
// noise can be checked without waiting or listening. An edit reaches the writing tools at once,
// while the lamp, typebar, sound and carriage follow in a refresh queued on the event loop. The
// tests therefore look at the tools' record first, call processEvents, and then look at the rest.
// A test starts with open, which builds the document and window and settles them; cleanup destroys
// them again.
class EditorTypingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TavelinDocument> document;
    EditorWindowController *controller = nullptr;
    // Time moves only through advance, so an animation stands still until a test moves the clock
    // and calls animationTick.
    ManualClock clock {5};
    SoundRecorder sound;

    // Looked up through the controller on each call, so it may be used only after open.
    EditorTextView *view() const { return controller->textView(); }

    void open(const QString &text)
    {
        document = EditorTest::plainDocument(text);
        controller = EditorTest::showInEditor(*document);
        QVERIFY(controller);
        // Key handling is tested through real events, so the window has to be the active one
        // before any are sent.
        QTRY_VERIFY(controller->isKeyWindow());
        settle();
    }

    // Lets queued refreshes run and the animation finish, then forgets what was recorded.
    void settle()
    {
        QCoreApplication::processEvents();
        // One second is longer than the longest travel expected here, 0.2, so a single tick is
        // enough to finish it.
        clock.advance(1);
        if (controller->isAnimating())
            controller->animationTick();
        // Cleared after the refresh and the tick, since either may still add to the records.
        sound.plays.clear();
        tools->changes.clear();
    }

    // Moving the selection asks for a refresh of its own; settling here keeps it out of what the
    // test then measures.
    void select(int anchor, int position)
    {
        QTextCursor cursor = view()->textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        view()->setTextCursor(cursor);
        settle();
    }

    qreal lineY() const { return controller->sceneView()->metrics().lineY(); }

private slots:
    void initTestCase()
    {
        Settings::shared().setLanguage(AppLanguage::en);
        Settings::shared().setAnimation(true);
        // The factory has to be in place before the first document is made, because that is how a
        // document comes by its recorder.
        TavelinDocument::setWritingToolsFactory([](TavelinDocument &) {
            auto recorder = std::make_unique<ToolsRecorder>();
            // The raw pointer is taken before the unique_ptr is moved out to the document.
            tools = recorder.get();
            return std::unique_ptr<WritingToolsLink>(std::move(recorder));
        });
        // The hooks belong to the class, not to one controller, so the windows opened by all tests
        // share this clock and this sound.
        EditorWindowController::carriageClock = &clock;
        EditorWindowController::carriageSound = &sound;
    }

    void cleanup()
    {
        // The document owns the controller, so the pointer is stale from here on and is cleared
        // next.
        document.reset();
        controller = nullptr;
    }

    // What one change does to the refresh after it: bulk, the sound asked for and the strike.
    void changeIsClassed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("action"); // a key, "paste:<text>", "undo", "redo"
        QTest::addColumn<bool>("typed");
        QTest::addColumn<bool>("bulk");
        QTest::addColumn<bool>("returning");
        QTest::addColumn<bool>("strikes");
        QTest::addColumn<QString>("lamp");

        const QString ten = QStringLiteral("0123456789 tail");
        QTest::newRow("letter typed") << ten << 4 << 4 << "x" << true << false << false << true << "x";
        // The limit is a change in length of more than 8 units: 8 inserted stay below it, and 9 in
        // the next row pass it.
        QTest::newRow("eight pasted are not bulk") << ten << 4 << 4 << "paste:abcdefgh" << false << false << false << false << "";
        QTest::newRow("nine pasted are bulk") << ten << 4 << 4 << "paste:abcdefghi" << false << true << false << false << "";
        // What counts is the net change. One letter in place of 9 shortens the text by 8, which is
        // not bulk.
        QTest::newRow("letter over nine selected is not bulk") << ten << 0 << 9 << "x" << true << false << false << true << "x";
        // One letter in place of 10 shortens it by 9, which is bulk. It is still a typed change
        // and its lamp still lights, but no typebar strikes.
        QTest::newRow("letter over ten selected is bulk") << ten << 0 << 10 << "x" << true << true << false << false << "x";
        // Return asks for the carriage return sound and travel; its lamp shows a symbol, since the
        // character itself is not visible.
        QTest::newRow("return travels without a strike") << ten << 4 << 4 << "\n" << true << false << true << false << "↵";
        QTest::newRow("backspace is typed without a strike") << ten << 4 << 4 << "\b" << true << false << false << false << "⌫";
    }

    void changeIsClassed()
    {
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(QString, action);
        QFETCH(bool, typed);
        QFETCH(bool, bulk);
        QFETCH(bool, returning);
        QFETCH(bool, strikes);
        QFETCH(QString, lamp);
        open(text);
        select(anchor, position);
        // The prefix is 6 characters long, which is what mid(6) removes before the text goes on
        // the clipboard.
        if (action.startsWith(QLatin1String("paste:"))) {
            QGuiApplication::clipboard()->setText(action.mid(6));
            QTest::keyClick(view(), Qt::Key_V, Qt::ControlModifier);
        } else if (action == QLatin1String("\n")) {
            QTest::keyClick(view(), Qt::Key_Return);
        } else if (action == QLatin1String("\b")) {
            QTest::keyClick(view(), Qt::Key_Backspace);
        } else {
            QTest::keyClicks(view(), action);
        }
        // Read before the event loop runs: the tools are told during the key event itself.
        QCOMPARE(tools->changes.size(), 1);
        QCOMPARE(tools->changes[0].first, typed);
        QVERIFY(sound.plays.isEmpty()); // the refresh waits for the next turn
        QCoreApplication::processEvents();
        // Exactly one sound, recorded as a pair of returning and bulk, so a second refresh would
        // also fail here.
        QCOMPARE(sound.plays, (QVector<QPair<bool, bool>> {{returning, bulk}}));
        QCOMPARE(controller->motion().strikeAllowed(), strikes);
        // A bulk change jumps; anything else glides.
        QCOMPARE(controller->isAnimating(), !bulk);
        // A return travels for 0.2, any other glide for 0.065.
        if (controller->isAnimating())
            QCOMPARE(controller->motion().travelDuration(), returning ? 0.2 : 0.065);
        // A pasted change leaves the lamp without a symbol, which the rows write as an empty
        // string.
        const std::optional<QString> shown = controller->indicatorView()->displayedSymbol();
        QCOMPARE(shown.value_or(QString()), lamp);
        // The struck typebar must be the one the layout assigns to the typed character.
        if (strikes)
            QCOMPARE(std::optional<int>(controller->mechanismView()->activeSpoke()), TypebarLayout::index(action));
    }

    void pastesDropsUndoAndRedoAreNotTyped_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("paste") << "paste";
        QTest::newRow("drop") << "drop";
        QTest::newRow("middle click") << "middle";
        QTest::newRow("undo") << "undo";
        QTest::newRow("redo") << "redo";
    }

    void pastesDropsUndoAndRedoAreNotTyped()
    {
        QFETCH(QString, how);
        open(QStringLiteral("Hello"));
        select(5, 5);
        // Both need an edit to take back, so a letter is typed first and settled away. Redo
        // settles the undo as well, which leaves one recorded change in either case.
        if (how == QLatin1String("undo") || how == QLatin1String("redo")) {
            QTest::keyClick(view(), Qt::Key_X);
            settle();
            QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
            if (how == QLatin1String("redo")) {
                settle();
                QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            }
        } else if (how == QLatin1String("paste")) {
            QGuiApplication::clipboard()->setText(QStringLiteral("ab"));
            QTest::keyClick(view(), Qt::Key_V, Qt::ControlModifier);
        } else if (how == QLatin1String("middle")) {
            // Middle click pastes the selection clipboard, which not every platform has.
            if (!QGuiApplication::clipboard()->supportsSelection())
                QSKIP("no selection clipboard on this platform");
            QGuiApplication::clipboard()->setText(QStringLiteral("ab"), QClipboard::Selection);
            QTest::mouseClick(view()->viewport(), Qt::MiddleButton, {}, QPoint(5, 5));
        } else {
            // Hands the data to the view directly, without playing the drag events before it.
            QMimeData data;
            data.setText(QStringLiteral("ab"));
            view()->insertFromMimeData(&data);
        }
        QCOMPARE(tools->changes.size(), 1);
        // None of these counts as typed, yet the refresh afterwards still makes its one sound.
        QCOMPARE(tools->changes[0].first, false);
        QCoreApplication::processEvents();
        QCOMPARE(sound.plays.size(), 1);
    }

    // All requests of one turn make one refresh: an edit if any was, bulk if any was, and the
    // lamp and typebar of the latest edit.
    void oneTurnMakesOneRefresh_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("bulk");
        QTest::newRow("two letters") << "a" << false;
        QTest::newRow("a bulk paste then a letter") << "abcdefghij" << true;
    }

    void oneTurnMakesOneRefresh()
    {
        QFETCH(QString, first);
        QFETCH(bool, bulk);
        open(QStringLiteral("Hello world"));
        select(5, 5);
        // Both edits run without the event loop in between, so their refreshes fall into one turn.
        // They share the typing origin, so it is the ten letters' length that makes the second row
        // bulk.
        view()->applyChange({5, 0}, first, EditOrigin::typing);
        // The second edit goes right behind the first: at 6 after "a", at 15 after the ten
        // letters.
        view()->applyChange({5 + first.size(), 0}, QStringLiteral("b"), EditOrigin::typing);
        // A caret move after the edits asks for a refresh too. It must not turn the pending one
        // into a plain selection refresh and lose the sound and the lamp.
        QTextCursor cursor = view()->textCursor();
        cursor.setPosition(2);
        view()->setTextCursor(cursor);
        QCoreApplication::processEvents();
        // A second pass would bring out a refresh wrongly left in the queue as another sound.
        QCoreApplication::processEvents();
        QCOMPARE(sound.plays, (QVector<QPair<bool, bool>> {{false, bulk}}));
        QCOMPARE(controller->indicatorView()->displayedSymbol(), std::optional<QString>(QStringLiteral("b")));
        // One bulk edit in the turn is enough to suppress the strike, even though the latest edit
        // was a single letter.
        QCOMPARE(controller->motion().strikeAllowed(), !bulk);
        if (!bulk)
            QCOMPARE(std::optional<int>(controller->mechanismView()->activeSpoke()), TypebarLayout::index(QStringLiteral("b")));
    }

    void closedWindowDropsItsQueuedRefresh()
    {
        open(QStringLiteral("Hello"));
        select(5, 5);
        QTest::keyClick(view(), Qt::Key_X);
        // Becomes null by itself if closing destroys the controller, so the last check holds
        // whether or not the object still exists.
        QPointer<EditorWindowController> closed(controller);
        // Closes while the refresh of the typed letter is still queued; running the loop
        // afterwards must neither sound nor animate.
        controller->close();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(sound.plays.isEmpty());
        QVERIFY(!closed || !closed->isAnimating());
    }

    // Hello, Return, World: World's line box on the typing line, Hello one line above, the
    // head at the caret with the d between the lamps, the last frame on its targets.
    void typedLinesStandOnTheTypingLine()
    {
        open(QString());
        // One refresh per key, each with its own animation, a little of each frame shown.
        for (const QChar key : QStringLiteral("Hello\nWorld")) {
            if (key == QLatin1Char('\n'))
                QTest::keyClick(view(), Qt::Key_Return);
            else
                QTest::keyClicks(view(), QString(key));
            QCoreApplication::processEvents();
            QVERIFY(controller->isAnimating());
            // Shorter than the 0.065 of a letter's travel, so the next key arrives while the
            // carriage is still moving.
            clock.advance(0.03);
            controller->animationTick();
        }
        // Time enough for the last strike to end, so the tick below puts everything on its final
        // place.
        clock.advance(CarriageMotion::strikeS);
        controller->animationTick();
        QVERIFY(!controller->isAnimating());
        // Kept from before the caret is moved, because the head is later compared with this
        // position.
        const QRectF caret = controller->caretInScene();
        const qreal h = Settings::shared().actualLineHeight();
        QVERIFY(qAbs(caret.top() - lineY()) <= 0.5);
        QCOMPARE(caret.height(), h);
        QTextCursor start = view()->textCursor();
        start.setPosition(0);
        // No events are processed after this move, so the view has not yet scrolled to the new
        // caret. The two rectangles can be compared directly, and they lie one line height apart.
        view()->setTextCursor(start);
        const QRectF hello = controller->caretInScene();
        QCOMPARE(caret.top() - hello.top(), h);
        QCOMPARE(controller->mechanismView()->headX(), caret.left());
        QCOMPARE(controller->sceneView()->headX, caret.left());
        QCOMPARE(controller->mechanismView()->strike, 0.0);
        QCOMPARE(controller->indicatorView()->displayedSymbol(), std::optional<QString>(QStringLiteral("d")));
    }

    // The wheel ends following; once the caret leaves the text's band the head hides, the
    // follow button shows; the button and the next key bring it back; a resize does not end it.
    void handScrollAndReturnToCursor()
    {
        QString text;
        for (int i = 0; i < 80; ++i)
            text += QStringLiteral("Line %1\n").arg(i);
        open(text);
        // The middle of 80 lines leaves room to scroll both ways.
        select(text.size() / 2, text.size() / 2);
        QVERIFY(controller->isFollowing());
        QScrollBar *bar = controller->scrollView()->verticalScrollBar();
        const int before = bar->value();
        for (int i = 0; i < 3; ++i) {
            // An angle of -120 is one wheel notch downwards; the empty pixel delta is that of an
            // ordinary mouse wheel.
            QWheelEvent wheel(QPointF(300, 300), controller->textView()->mapToGlobal(QPointF(300, 300)), {},
                              QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(view()->viewport(), &wheel);
        }
        QVERIFY(bar->value() > before);
        QVERIFY(!controller->isFollowing());
        QPushButton *follow = controller->followButton();
        QVERIFY(follow && follow->isVisible());
        // Takes the caret far out of view, since the three notches alone might leave it visible.
        bar->setValue(bar->maximum());
        QVERIFY(!controller->mechanismView()->headVisible());
        QVERIFY(!controller->sceneView()->headVisible);

        auto *main = controller->window();
        main->resize(main->width() - 100, main->height() - 50);
        // Waits until the new size has reached the root view, as the window may pass it on only
        // from the event loop.
        QTRY_COMPARE(controller->rootView()->width(), main->width());
        QVERIFY(!controller->isFollowing());

        follow->click();
        QVERIFY(controller->isFollowing());
        // The button starts a glide back; the caret is on the typing line only once that has run
        // out.
        clock.advance(1);
        controller->animationTick();
        QVERIFY(qAbs(controller->caretInScene().top() - lineY()) <= 0.5);
        QVERIFY(controller->mechanismView()->headVisible());
        QVERIFY(!follow->isVisible());

        // The second resize happens while following, and there the caret has to be brought back to
        // the typing line by itself.
        main->resize(main->width() + 60, main->height() + 30);
        QTRY_COMPARE(controller->rootView()->width(), main->width());
        settle();
        QVERIFY(controller->isFollowing());
        QVERIFY(qAbs(controller->caretInScene().top() - lineY()) <= 0.5);

        bar->setValue(0);
        QTRY_VERIFY(controller->isFollowing()); // the program's own scroll never ends following
        // A scroll while the left button drags ends following.
        QTest::mousePress(view()->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        // The same kind of call as the one above, but with the left button held it counts as the
        // user's scroll.
        bar->setValue(bar->value() + 40);
        QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!controller->isFollowing());
        // Typing resumes following without the button, once the refresh of that key has run.
        QTest::keyClick(view(), Qt::Key_Y);
        QCoreApplication::processEvents();
        QVERIFY(controller->isFollowing());
    }
};

TAVELIN_TEST_MAIN(EditorTypingTest)
#include "EditorTypingTest.moc"
