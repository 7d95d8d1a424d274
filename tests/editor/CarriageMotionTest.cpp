/*
 * Checks when the carriage glides, strikes, sounds or jumps, and where each frame puts it, against
 * fixed numbers. A test settles the harness with a jump, changes the state if it needs to, then
 * sends one refresh or key. The outcome tells at once what was decided, while the pose of a glide
 * appears only as the manual clock is moved and ticked. The pose shown last and the selected spoke
 * are fed into the next refresh, so the order of these calls matters: a second key starts from
 * wherever the last frame left the head.
 */
#include "editor/CarriageHarness.h"
#include "editor/scene/CarriageIndicatorView.h"
#include "editor/scene/TypebarLayout.h"
#include "support/TestMain.h"

namespace {
// One expected frame, t seconds after the last refresh. Rows leave running at its default of true
// except in the sample where the motion has ended.
struct Sample {
    double t = 0;
    qreal headX = 0;
    qreal strike = 0;
    qreal scroll = 0;
    bool running = true;
};

// An absolute tolerance, since the tables give nine decimals and many wanted values are 0.
// QCOMPARE on doubles is relative and far stricter, so it would reject the rounded figures.
bool near(qreal a, qreal b)
{
    return qAbs(a - b) <= 1e-6;
}

// Builds the failure text, with the value found before the value wanted in each pair.
QString show(const Sample &s, const CarriageFrame &f, bool running)
{
    return QStringLiteral("t %1: head %2 (want %3), strike %4 (%5), scroll %6 (%7), running %8 (%9)")
        .arg(s.t).arg(f.pose.headX).arg(s.headX).arg(f.pose.strike).arg(s.strike)
        .arg(f.pose.scroll).arg(s.scroll).arg(running).arg(s.running);
}

// Steps the harness through the samples in time order. A failed check returns from this helper
// only, so the calling test still runs its remaining lines.
void checkSamples(CarriageHarness &m, const QVector<Sample> &samples)
{
    for (const Sample &s : samples) {
        const CarriageFrame f = m.at(s.t);
        // Read after the tick, because the tick that reaches the end is what stops the motion.
        // That same frame must be the one marked finished.
        const bool running = m.motion.running();
        QVERIFY2(near(f.pose.headX, s.headX) && near(f.pose.strike, s.strike) && near(f.pose.scroll, s.scroll)
                     && running == s.running && f.finished == !s.running,
                 qPrintable(show(s, f, running)));
    }
}
}
// The macro has to stand at global scope, outside the unnamed namespace, and QFETCH needs it to
// carry these types in a table.
Q_DECLARE_METATYPE(QVector<Sample>)
Q_DECLARE_METATYPE(CarriageRefresh)

class CarriageMotionTest : public QObject {
    Q_OBJECT

private slots:
    // One keystroke from the head at rest at x 300 on the first line, with the media clock
    // moved to each sample's time.
    void keystrokeTiming_data()
    {
        // A row's values must have exactly the column's type, so whole coordinates are written as
        // 313.0. A plain 313 would be an int, which QTest rejects for a qreal column.
        QTest::addColumn<QString>("key");
        QTest::addColumn<qreal>("caretX");
        QTest::addColumn<int>("line");
        QTest::addColumn<double>("travel");
        QTest::addColumn<double>("duration");
        QTest::addColumn<bool>("strikes");
        QTest::addColumn<bool>("returning");
        QTest::addColumn<QString>("lamp");
        QTest::addColumn<QVector<Sample>>("samples");

        // The head eases out by a cube: at 0.035 of 0.065 s the remaining share is 0.4615, cubed
        // 0.0983, which leaves 1.278 of the 13 pixels and gives 311.722. The strike falls back by
        // a square from 0.035 to 0.14: at 0.065 it has 0.7143 of that time left, squared 0.5102.
        // The strike outlasts the travel, so the animation takes 0.14 s.
        QTest::newRow("same-line letter: head 300 to 313, strike down by 0.035, rest at 0.14")
            << QStringLiteral("a") << 313.0 << 0 << 0.065 << 0.14 << true << false << QStringLiteral("a")
            << QVector<Sample>{{0, 300, 0, 0}, {0.035, 311.721893491, 1, 0}, {0.065, 313, 0.510204082, 0},
                               {0.14, 313, 0, 0, false}};
        // Halfway through, an eighth of the 108 pixels remains, so the head is at 205.5. The
        // scroll has covered 26.25 of its 30 pixels and shows 26, as scroll is kept to whole
        // pixels.
        QTest::newRow("Return: 0.2 s travel to the next line, no strike")
            << QStringLiteral("\n") << 192.0 << 1 << 0.2 << 0.2 << false << true << QStringLiteral("↵")
            << QVector<Sample>{{0, 300, 0, 0}, {0.1, 205.5, 0, 26}, {0.14, 194.916, 0, 29}, {0.2, 192, 0, 30, false}};
        // Here the travel outlasts the strike: the typebar is back at rest by 0.14 while the head
        // still has 2.7 pixels to go, so the animation lasts the full 0.2 s.
        QTest::newRow("wrapping letter: strikes within the 0.2 s travel")
            << QStringLiteral("w") << 200.0 << 1 << 0.2 << 0.2 << true << true << QStringLiteral("w")
            << QVector<Sample>{{0.035, 256.1515625, 1, 13}, {0.14, 202.7, 0, 29}, {0.2, 200, 0, 30, false}};
        // Without a strike the duration is the travel alone, the same 0.065 s as for a step
        // forward.
        QTest::newRow("Backspace: glides back without a strike")
            << QString(QLatin1String("")) << 287.0 << 0 << 0.065 << 0.065 << false << false << QStringLiteral("⌫")
            << QVector<Sample>{{0.035, 288.278106509, 0, 0}, {0.065, 287, 0, 0, false}};
    }

    void keystrokeTiming()
    {
        QFETCH(QString, key);
        QFETCH(qreal, caretX);
        QFETCH(int, line);
        QFETCH(double, travel);
        QFETCH(double, duration);
        QFETCH(bool, strikes);
        QFETCH(bool, returning);
        QFETCH(QString, lamp);
        QFETCH(QVector<Sample>, samples);

        CarriageHarness m;
        m.state.activeSpoke = 40;
        // The settling jump must put the head at 300 silently, otherwise its sound would be
        // counted with the keystroke's below.
        m.settle(300, 0);
        QCOMPARE(m.shown.headX, 300.0);
        QVERIFY(m.sound.plays.isEmpty());

        const CarriageOutcome out = m.type(key, caretX, line);
        QVERIFY(out.animates);
        QVERIFY(!out.jump);
        QVERIFY(m.motion.running());
        QCOMPARE(m.motion.travelDuration(), travel);
        QCOMPARE(m.motion.animationDuration(), duration);
        QCOMPARE(m.motion.strikeAllowed(), strikes);
        QCOMPARE(out.selectSpoke.has_value(), strikes);
        // Exactly one sound is asked for, as the pair of returning and bulk. It is recorded during
        // the refresh itself, before any frame.
        QCOMPARE(m.sound.plays, (QVector<QPair<bool, bool>>{{returning, false}}));
        QVERIFY(out.showInput);
        // A key without a symbol reads as an empty string here.
        QCOMPARE(CarriageIndicatorView::symbol(out.input).value_or(QString()), lamp);

        checkSamples(m, samples);
        // The last frame lands exactly on the targets, the typebar at rest.
        QCOMPARE(m.shown, m.motion.target());
        QCOMPARE(m.shown.strike, 0.0);
    }

    // A second key 0.02 s into the first one's strike (depth 0.9213), the head at 308.686.
    void strikeDuringStrike_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<QVector<Sample>>("samples");

        // The strike covers only what is left: from 0.9213 the missing 0.0787 has shrunk to an
        // eighth after 0.0175 s, half the way down, which gives 0.9902.
        QTest::newRow("same typebar goes on from its depth") << QStringLiteral("a")
            << QVector<Sample>{{0, 308.686390533, 0.921282799, 0}, {0.0175, 319.243397398, 0.990160350, 0},
                               {0.035, 324.297797158, 1, 0}, {0.14, 326, 0, 0, false}};
        // From rest the same half of the way gives 1 less an eighth, 0.875. The head's samples
        // match the row above, because the choice of typebar does not affect the travel.
        QTest::newRow("another typebar starts from rest") << QStringLiteral("s")
            << QVector<Sample>{{0, 308.686390533, 0, 0}, {0.0175, 319.243397398, 0.875, 0},
                               {0.035, 324.297797158, 1, 0}, {0.14, 326, 0, 0, false}};
    }

    void strikeDuringStrike()
    {
        QFETCH(QString, second);
        QFETCH(QVector<Sample>, samples);

        CarriageHarness m;
        m.settle(300, 0);
        m.type(QStringLiteral("a"), 313, 0);
        // The harness has copied the selected spoke into the state. The next refresh needs it
        // there to tell a repeated typebar from another one.
        QCOMPARE(m.state.activeSpoke, *TypebarLayout::index(QStringLiteral("a")));
        // Ticking stores this frame as the pose shown, and the second key takes its starting head
        // position from it.
        m.at(0.02);
        const CarriageOutcome out = m.type(second, 326, 0);
        QCOMPARE(out.selectSpoke, TypebarLayout::index(second));
        checkSamples(m, samples);
    }

    // What one refresh decides, from a settled head at 300 on the first line.
    void animateOrJump_data()
    {
        QTest::addColumn<CarriageRefresh>("request");
        QTest::addColumn<qreal>("caretX");
        QTest::addColumn<bool>("motion");
        QTest::addColumn<bool>("key");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("animates");
        QTest::addColumn<bool>("strikes");
        QTest::addColumn<int>("sounds"); // -1 none, 0 key, 1 bulk key
        QTest::addColumn<bool>("lamp");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<qreal>("headX");

        // The first flag asks for an animation, the second marks an edit and the third a bulk
        // change, followed by the key if there was one. The first flag is only a request: several
        // rows below set it and still jump.
        const CarriageRefresh letter{true, true, false, QStringLiteral("a")};
        const CarriageRefresh paste{true, true, true, QStringLiteral("pasted text")};
        const CarriageRefresh moveCaret{true, false, false, std::nullopt};
        const CarriageRefresh composed{true, true, true, std::nullopt};

        QTest::newRow("typed letter glides and strikes") << letter << 313.0 << true << true << false << false << false
            << true << true << 0 << true << "a" << 313.0;
        QTest::newRow("motion off: jumps, still sounds") << letter << 313.0 << false << true << false << false << false
            << false << false << 0 << true << "a" << 313.0;
        QTest::newRow("window not key: jumps, still sounds") << letter << 313.0 << true << false << false << false << false
            << false << false << 0 << true << "a" << 313.0;
        // The lamp is shown but has no symbol, which is not the same as the composing row, where
        // no input is shown at all.
        QTest::newRow("bulk paste: jumps, no strike, silent bulk sound") << paste << 400.0 << true << true << false << false
            << false << false << false << 1 << true << "" << 400.0;
        // The request is the plain letter of the first row, so the composition in the state is
        // what suppresses everything.
        QTest::newRow("composing: no lamp, strike, sound or glide") << letter << 313.0 << true << true << true << false
            << false << false << false << -1 << false << "" << 313.0;
        QTest::newRow("composition ended: a bulk edit") << composed << 313.0 << true << true << false << false << false
            << false << false << 1 << true << "" << 313.0;
        QTest::newRow("selection: jumps, no sound") << moveCaret << 350.0 << true << true << false << true << false
            << false << false << -1 << false << "" << 350.0;
        QTest::newRow("editing mode: jumps, empty lamp, key sound") << letter << 313.0 << true << true << false << false
            << true << false << false << 0 << true << "" << 313.0;
        // This row and the next enclose the smallest caret move that glides: 0.2 pixels jumps and
        // 0.3 glides. Smaller moves still set the new target.
        QTest::newRow("caret moved 0.2 px: jumps") << moveCaret << 300.2 << true << true << false << false << false
            << false << false << -1 << false << "" << 300.2;
        QTest::newRow("caret moved 0.3 px: glides without strike or sound") << moveCaret << 300.3 << true << true << false
            << false << false << true << false << -1 << false << "" << 300.3;
        // An edit is exempt from that threshold. The head has nowhere to go, but the typebar needs
        // the animation for its strike.
        QTest::newRow("edit without a move still glides") << letter << 300.0 << true << true << false << false << false
            << true << true << 0 << true << "a" << 300.0;
    }

    void animateOrJump()
    {
        QFETCH(CarriageRefresh, request);
        QFETCH(qreal, caretX);
        QFETCH(bool, motion);
        QFETCH(bool, key);
        QFETCH(bool, marked);
        QFETCH(bool, selection);
        QFETCH(bool, editing);
        QFETCH(bool, animates);
        QFETCH(bool, strikes);
        QFETCH(int, sounds);
        QFETCH(bool, lamp);
        QFETCH(QString, symbol);
        QFETCH(qreal, headX);

        CarriageHarness m;
        m.settle(300, 0);
        // The state is changed only after settling, so each row starts from the same pose, and its
        // conditions act on the one refresh under test.
        m.state.motionEnabled = motion;
        m.state.keyWindow = key;
        m.state.marked = marked;
        m.state.selectionEmpty = !selection;
        m.state.editing = editing;
        const CarriageOutcome out = m.refresh(request, caretX, 0);

        QCOMPARE(out.animates, animates);
        QCOMPARE(m.motion.running(), animates);
        // A refresh either starts an animation or hands back a jump, never both and never neither.
        QCOMPARE(out.jump.has_value(), !animates);
        // Whether a strike is allowed counts only together with an animation, since a jump leaves
        // the typebar at rest. A spoke is selected in the same cases.
        QCOMPARE(m.motion.strikeAllowed() && animates, strikes);
        QCOMPARE(out.selectSpoke.has_value(), strikes);
        const QVector<QPair<bool, bool>> expected = sounds < 0 ? QVector<QPair<bool, bool>>{}
                                                                : QVector<QPair<bool, bool>>{{false, sounds == 1}};
        QCOMPARE(m.sound.plays, expected);
        QCOMPARE(out.showInput, lamp);
        QCOMPARE(CarriageIndicatorView::symbol(out.input).value_or(QString()), symbol);
        if (out.jump) {
            QCOMPARE(out.jump->pose.strike, 0.0);
            QVERIFY(out.jump->finished);
        }
        // The target is checked rather than the pose shown, because after a glide has merely
        // started the head shown is still at 300.
        QCOMPARE(m.motion.target().headX, headX);
        // Without following the text keeps its scroll and the paper its place.
        QCOMPARE(m.motion.target().scroll, 0.0);
    }

    // Composing or a selection leave the scroll where it is, even with the caret elsewhere.
    void scrollStaysWithoutFollowing_data()
    {
        QTest::addColumn<bool>("marked");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<qreal>("scroll");
        QTest::newRow("following") << false << false << false << 60.0;
        QTest::newRow("composing") << true << false << false << 0.0;
        QTest::newRow("selection") << false << true << false << 0.0;
        QTest::newRow("editing mode") << false << false << true << 0.0;
    }

    void scrollStaysWithoutFollowing()
    {
        QFETCH(bool, marked);
        QFETCH(bool, selection);
        QFETCH(bool, editing);
        QFETCH(qreal, scroll);

        CarriageHarness m;
        m.settle(300, 0);
        m.state.marked = marked;
        m.state.selectionEmpty = !selection;
        m.state.editing = editing;
        m.refresh({true, false, true, std::nullopt}, 300, 2);
        QCOMPARE(m.shown.scroll, scroll);
    }

    // The wanted scroll: the caret's line on the typing line, within 0 and the scroll limit.
    void wantedScroll_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<qreal>("textHeight");
        QTest::addColumn<qreal>("scroll");
        QTest::newRow("third line") << 2 << 5000.0 << 60.0;
        QTest::newRow("short text: limited to text height less the visible height") << 10 << 600.0 << 39.0;
        QTest::newRow("text shorter than the view: never below 0") << 10 << 400.0 << 0.0;
    }

    void wantedScroll()
    {
        QFETCH(int, line);
        QFETCH(qreal, textHeight);
        QFETCH(qreal, scroll);
        CarriageHarness m;
        m.textHeight = textHeight;
        m.settle(300, line);
        QCOMPARE(m.shown.scroll, scroll);
    }

    // Regression: with a typing line at a fractional y, a refresh after a settled one must not
    // glide the scroll by the fraction the scroll bar cannot show.
    void fractionalTypingLineDoesNotGlideEveryRefresh()
    {
        CarriageHarness m;
        m.sceneSize = QSizeF(1200, 682); // typing line at 446.24
        m.settle(300, 3);
        QCOMPARE(m.shown.scroll, std::round(m.shown.scroll));
        const CarriageOutcome again = m.refresh({true, false, false, std::nullopt}, 300, 3);
        QVERIFY(!again.animates);
        QVERIFY(again.jump);
        // The repeated refresh still returns a jump, but one that moves nothing, so neither area
        // may be marked for redrawing.
        QCOMPARE(again.jump->sceneDirty, QRectF());
        QCOMPARE(again.jump->mechanismDirty, QRectF());
    }

    // Between the ends the scroll and the paper move by whole pixels as the views show them.
    void framesUseWholePixels()
    {
        CarriageHarness m;
        m.classic = true;
        m.settle(300, 0);
        // A caret at 251.5 would need the paper at 348.5 to stand at the scene's middle of 600, so
        // the paper's travel has a fraction to round as well as the scroll.
        m.type(QStringLiteral("\n"), 251.5, 1);
        for (const double t : {0.01, 0.03, 0.07, 0.11, 0.17}) {
            const CarriageFrame f = m.at(t);
            QCOMPARE(f.pose.scroll, std::round(f.pose.scroll));
            QCOMPARE(f.pose.paperOffsetX, std::round(f.pose.paperOffsetX));
            // The view's position must follow from the same rounded paper offset, computed from
            // metrics with the paper at 0 so that the offset is not added twice.
            QCOMPARE(f.scrollViewX, CarriageMotion::scrollViewX(SceneMetrics({1200, 800}, true, 0, 30), f.pose.paperOffsetX));
        }
    }

    // Positions follow elapsed time only: a late frame is where an on-time one would be.
    void lateFrameIsOnTime()
    {
        CarriageHarness a, b;
        for (CarriageHarness *m : {&a, &b}) {
            m->settle(300, 0);
            m->type(QStringLiteral("a"), 313, 0);
        }
        // One harness draws three frames and the other only the last, at 0.05 s. The poses must be
        // equal, so a frame may not build on the one before it.
        for (const double t : {1 / 60.0, 2 / 60.0, 3 / 60.0})
            a.at(t);
        QCOMPARE(a.shown, b.at(3 / 60.0).pose);
    }
};

TAVELIN_TEST_MAIN(CarriageMotionTest)
#include "CarriageMotionTest.moc"
