#include "editor/CarriageHarness.h"
#include "support/TestMain.h"

namespace {
// The text's frame in the scene as the harness lays it out: from y 56, 561 high.
const QRectF scrollFrame(192, 56, 815, 561);

CarriageVisibilityInput caretAt(qreal y)
{
    CarriageVisibilityInput in;
    in.caret = QRectF(300, y, 1, 30);
    in.scrollFrame = scrollFrame;
    return in;
}
}

class CarriageFollowingTest : public QObject {
    Q_OBJECT

private slots:
    // A wheel scroll in the middle of a keystroke: the animation stops where it is, following
    // ends and the follow button shows in machine mode.
    void wheelStopsAnimationWhereItIs()
    {
        CarriageHarness m;
        m.settle(300, 0);
        m.type(QStringLiteral("a"), 313, 0);
        const CarriagePose midway = m.at(0.03).pose;
        m.motion.stopFollowing();
        QVERIFY(!m.motion.running());
        QVERIFY(!m.motion.following());
        QCOMPARE(m.shown, midway);
        QVERIFY(m.motion.visibility(caretAt(543)).followButtonVisible);
        CarriageVisibilityInput editing = caretAt(543);
        editing.editing = true;
        QVERIFY(!m.motion.visibility(editing).followButtonVisible);
    }

    // Without following the head shows only while the caret lies in the text's frame less
    // 4 pixels at the top and the bottom.
    void headHidesOutsideTheBand_data()
    {
        QTest::addColumn<qreal>("caretY");
        QTest::addColumn<bool>("visible");
        QTest::newRow("on the typing line") << 543.0 << true;
        QTest::newRow("exactly 4 below the frame's top") << 60.0 << true;
        QTest::newRow("3.5 below the frame's top") << 59.5 << false;
        QTest::newRow("just above the band's bottom") << 612.9 << true;
        QTest::newRow("on the band's bottom edge") << 613.0 << false;
        QTest::newRow("scrolled far away") << -400.0 << false;
    }

    void headHidesOutsideTheBand()
    {
        QFETCH(qreal, caretY);
        QFETCH(bool, visible);
        CarriageHarness m;
        m.motion.stopFollowing();
        QCOMPARE(m.motion.visibility(caretAt(caretY)).headVisible, visible);
        m.motion.setFollowing(true);
        QVERIFY(m.motion.visibility(caretAt(caretY)).headVisible);
    }

    void headHiddenBy_data()
    {
        QTest::addColumn<bool>("findBar");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("marked");
        QTest::newRow("the find bar") << true << false << false;
        QTest::newRow("a selection") << false << true << false;
        QTest::newRow("a composition") << false << false << true;
    }

    void headHiddenBy()
    {
        QFETCH(bool, findBar);
        QFETCH(bool, selection);
        QFETCH(bool, marked);
        CarriageHarness m;
        CarriageVisibilityInput in = caretAt(543);
        in.findBarVisible = findBar;
        in.selectionEmpty = !selection;
        in.marked = marked;
        QCOMPARE(m.motion.visibility(in), (CarriageVisibility{false, false}));
    }

    // Which scroll changes are the user's: the program's own never end following.
    void scrollChanges_data()
    {
        QTest::addColumn<bool>("following");
        QTest::addColumn<bool>("program");
        QTest::addColumn<bool>("animating");
        QTest::addColumn<bool>("drag");
        QTest::addColumn<bool>("followsAfter");
        QTest::addColumn<bool>("keepsStep");
        QTest::newRow("a refresh or layout pass (a resize) scrolls") << true << true << false << true << true << false;
        QTest::newRow("a running animation scrolls") << true << false << true << true << true << false;
        QTest::newRow("dragging the scroll bar ends following") << true << false << false << true << false << true;
        QTest::newRow("following, no drag: nothing to do") << true << false << false << false << true << false;
        QTest::newRow("after the wheel: the head keeps step") << false << false << false << false << false << true;
    }

    void scrollChanges()
    {
        QFETCH(bool, following);
        QFETCH(bool, program);
        QFETCH(bool, animating);
        QFETCH(bool, drag);
        QFETCH(bool, followsAfter);
        QFETCH(bool, keepsStep);
        CarriageHarness m;
        m.settle(300, 0);
        if (animating)
            m.type(QStringLiteral("a"), 313, 0);
        m.motion.setFollowing(following);
        const auto hand = m.motion.scrolled(program, drag, m.geometry(313, 0), 90, false);
        QCOMPARE(m.motion.following(), followsAfter);
        QCOMPARE(hand.has_value(), keepsStep);
        if (hand) {
            // The head stays at the caret's x; the sheet's top scrolls with the text.
            QCOMPARE(hand->headX, 313.0);
            QCOMPARE(hand->paperTop, 56 + 487 - 90 - 48.0);
        }
    }

    // The next typed key resumes following and brings the caret's line back to the typing line.
    void editResumesFollowing()
    {
        CarriageHarness m;
        m.settle(300, 0);
        m.motion.stopFollowing();
        m.shown.scroll = 200; // wheeled down
        const CarriageOutcome out = m.type(QStringLiteral("b"), 313, 0);
        QVERIFY(m.motion.following());
        QVERIFY(out.animates);
        QCOMPARE(m.motion.target().scroll, 0.0);
        m.at(1);
        QCOMPARE(m.shown.scroll, 0.0);
    }

    // Return to cursor: following on, then an animated refresh that is no edit.
    void returnToCursorGlidesBack()
    {
        CarriageHarness m;
        m.settle(300, 4);
        QCOMPARE(m.shown.scroll, 120.0);
        m.motion.stopFollowing();
        m.shown.scroll = 0;
        const CarriageOutcome still = m.refresh({true, false, false, std::nullopt}, 300, 4);
        QVERIFY(still.jump);
        QCOMPARE(m.shown.scroll, 0.0);

        m.motion.setFollowing(true);
        const CarriageOutcome back = m.refresh({true, false, false, std::nullopt}, 300, 4);
        QVERIFY(back.animates);
        QVERIFY(!m.motion.strikeAllowed());
        QVERIFY(m.sound.plays.isEmpty());
        // The caret's place in the text did not change since the last refresh: a short travel.
        QCOMPARE(m.motion.travelDuration(), 0.065);
        m.at(0.065);
        QCOMPARE(m.shown.scroll, 120.0);
    }

    void resignKeyJumpsToTargets()
    {
        CarriageHarness m;
        m.settle(300, 0);
        QVERIFY(!m.motion.resignKey());
        m.type(QStringLiteral("a"), 313, 0);
        m.at(0.02);
        const std::optional<CarriageFrame> jump = m.motion.resignKey();
        QVERIFY(jump);
        QVERIFY(!m.motion.running());
        QCOMPARE(jump->pose, (CarriagePose{313, 0, 0, 0}));
    }

    // The classic carriage: the head stays at the scene's middle and the paper travels by
    // whole pixels until the caret stands there; without following the paper stays.
    void classicMovesThePaper()
    {
        CarriageHarness m;
        m.classic = true;
        m.settle(402.3, 0);
        QCOMPARE(m.shown.headX, 600.0);
        QCOMPARE(m.shown.paperOffsetX, 198.0);
        const SceneMetrics at0({1200, 800}, true, 0, 30);
        const CarriageFrame settled = m.motion.targetFrame();
        QCOMPARE(settled.scrollViewX, int(std::lround(at0.editor().left())) + 198);

        m.type(QStringLiteral("a"), 412.3, 0);
        QCOMPARE(m.motion.target(), (CarriagePose{600, 188, 0, 0}));
        const CarriageFrame half = m.at(0.02);
        QCOMPARE(half.pose.headX, 600.0);
        QVERIFY(half.pose.paperOffsetX < 198 && half.pose.paperOffsetX > 188);
        // The sheet moved: the whole scene is redrawn.
        QCOMPARE(half.sceneDirty, QRectF(0, 0, 1200, 800));
        m.at(1);

        m.motion.stopFollowing();
        m.state.selectionEmpty = false;
        m.refresh({true, false, false, std::nullopt}, 500, 0);
        QCOMPARE(m.shown.paperOffsetX, 188.0);
        QCOMPARE(m.shown.headX, 600.0);
    }

    // The paper's top: one top margin above the first line in machine mode, scrolling with it;
    // the sheet's rest position in editing mode.
    void paperTop()
    {
        CarriageHarness m;
        const CarriageGeometry g = m.geometry(300, 0);
        QCOMPARE(CarriageMotion::paperTop(g, 0, false), 56 + 487 - 48.0);
        QCOMPARE(CarriageMotion::paperTop(g, 120, false), 56 + 487 - 120 - 48.0);
        QCOMPARE(CarriageMotion::paperTop(g, 120, true), 32.0);
    }

    // Each frame marks only what moved: the head's column of the mechanism and the light over
    // it while the head travels, the head alone while only the typebar strikes.
    void framesMarkWhatMoved()
    {
        CarriageHarness m;
        m.settle(300, 0);
        m.type(QStringLiteral("a"), 313, 0);
        const CarriageFrame travelling = m.at(0.03);
        QVERIFY(travelling.mechanismDirty.contains(QRectF(300 - 80, 656 - 29, 160 + travelling.pose.headX - 300, 62)));
        QVERIFY(travelling.mechanismDirty.width() < 400);
        QVERIFY(!travelling.sceneDirty.isEmpty());
        QVERIFY(travelling.sceneDirty.height() < 800);
        m.at(0.07);
        const CarriageFrame striking = m.at(0.1);
        QCOMPARE(striking.pose.headX, 313.0);
        QCOMPARE(striking.sceneDirty, QRectF());
        QVERIFY(striking.mechanismDirty.contains(QRectF(313 - 80, 656 - 29 - 33 - 14, 160, 62 + 33 + 14)));
        const CarriageFrame still = m.at(0.2);
        QVERIFY(still.finished);
        QVERIFY(!still.mechanismDirty.isEmpty()); // the typebar's return to rest
        QCOMPARE(m.motion.targetFrame().mechanismDirty, QRectF());
    }

    // A scroll frame moves the sheet's top edge: the scene is redrawn.
    void scrollMarksTheScene()
    {
        CarriageHarness m;
        m.settle(300, 0);
        m.type(QStringLiteral("\n"), 192, 1);
        QCOMPARE(m.at(0.1).sceneDirty, QRectF(0, 0, 1200, 800));
    }

    void classicStrikeMarksTheTypebar()
    {
        CarriageHarness m;
        m.classic = true;
        m.settle(600, 0);
        m.type(QStringLiteral("q"), 600, 0);
        const CarriageFrame f = m.at(0.03);
        QCOMPARE(f.sceneDirty, QRectF());
        const QRectF body = SceneMetrics::classicFrame({1200, 800});
        QVERIFY(!f.mechanismDirty.isEmpty());
        QVERIFY(body.contains(f.mechanismDirty.center()));
        QVERIFY(f.mechanismDirty.width() * f.mechanismDirty.height() < body.width() * body.height() / 2);
    }
};

TAVELIN_TEST_MAIN(CarriageFollowingTest)
#include "CarriageFollowingTest.moc"
