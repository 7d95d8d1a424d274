/*
 * Tests the typing mechanism on three levels: typebar geometry, the placing and pulsing of the
 * lamp indicator, and the pixels of the rendered view. Tests that need a view build their own, set
 * its size, head position and strike, and then read geometry, or alpha and colour at computed
 * points of an image. Typebar points are fractions of the machine's frame, which the classic pixel
 * tests turn into view coordinates through classicFrame(). Carriage style, animation and the
 * reduce-motion probe are shared by the whole process, so init() sets them afresh before each
 * test.
 */
#include "app/settings/Settings.h"
#include "editor/scene/MechanismView.h"
#include "editor/scene/SceneMetrics.h"
#include "editor/scene/TypebarLayout.h"
#include "platform/Accessibility.h"
#include "support/Render.h"
#include "support/TestMain.h"

#include <QPainter>

namespace {
// Expected points are written to five decimals, so this limit leaves room for their rounding and
// little more. A NaN coordinate fails too, because a comparison with NaN is false.
bool near(QPointF a, QPointF b)
{
    return qAbs(a.x() - b.x()) < 1e-5 && qAbs(a.y() - b.y()) < 1e-5;
}

// The first row from the top, in a column, that is opaque enough to be drawn machinery.
int firstOpaqueRow(const QImage &image, int x, int from, int to)
{
    // The range is half open: row to itself is not looked at. The alpha limit passes over soft
    // antialiased edges.
    for (int y = from; y < to; ++y) {
        if (qAlpha(image.pixel(x, y)) > 128)
            return y;
    }
    // Callers have to rule this value out, or it would enter their distance arithmetic as if it
    // were a row.
    return -1;
}
}

class MechanismViewTest : public QObject {
    Q_OBJECT

private slots:
    // Tests that need the classic style or no motion change the settings after this. The probe
    // answers false so that the reduce-motion setting of the computer running the tests cannot
    // stop the pulse.
    void init()
    {
        Settings::shared().setCarriageStyle(QStringLiteral("minimal"));
        Settings::shared().setAnimation(true);
        Accessibility::setReduceMotionProbe([] { return false; });
    }

    void cleanup() { Accessibility::setReduceMotionProbe({}); }

    // The bars run from 0 to 46, so 23 is the middle one, with 23 bars on either side.
    void startsAtRestOnTheMiddleTypebar()
    {
        MechanismView view;
        QCOMPARE(view.headX(), 450.0);
        QCOMPARE(view.strike, 0.0);
        QVERIFY(view.headVisible());
        QCOMPARE(view.activeSpoke(), 23);
    }

    void spokeTip_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<qreal>("progress");
        QTest::addColumn<QPointF>("tip");
        QTest::newRow("middle at rest") << 23 << 0.0 << QPointF(0.5, 0.74);
        QTest::newRow("first at rest") << 0 << 0.0 << QPointF(0.11497, 0.44464);
        // The outermost bars rest far apart but have to meet at one printing point, (0.5, 0.18).
        QTest::newRow("first at the paper") << 0 << 1.0 << QPointF(0.5, 0.18);
        QTest::newRow("last at the paper") << 46 << 1.0 << QPointF(0.5, 0.18);
        // Progress is held within 0 to 1, so an overshooting value cannot carry the slug past the
        // paper.
        QTest::newRow("beyond the paper stays there") << 10 << 3.0 << QPointF(0.5, 0.18);
        QTest::newRow("negative progress is rest") << 23 << -0.5 << QPointF(0.5, 0.74);
        // Ordered comparisons with NaN are false, so a plain range check can let it through. The
        // row demands the resting point instead of a NaN position.
        QTest::newRow("not a number is rest") << 23 << qQNaN() << QPointF(0.5, 0.74);
        // The path from 0.74 to 0.18 is -0.56 long and sin(pi / 4) is 0.7071, so y is 0.74 - 0.396
        // = 0.344. At half the progress the tip has covered about 71% of its way.
        QTest::newRow("half way eases out") << 23 << 0.5 << QPointF(0.5, 0.74 + std::sin(M_PI / 4) * (0.18 - 0.74));
    }

    void spokeTip()
    {
        QFETCH(int, index);
        QFETCH(qreal, progress);
        QFETCH(QPointF, tip);
        const QPointF actual = MechanismView::spokeTip(index, progress);
        QVERIFY2(qAbs(actual.x() - tip.x()) < 1e-5 && qAbs(actual.y() - tip.y()) < 1e-5,
                 qPrintable(QStringLiteral("(%1, %2)").arg(actual.x()).arg(actual.y())));
    }

    void pivots()
    {
        // The resting tip of this bar is (0.5, 0.74), so it hangs straight down over 0.33 of the
        // frame's height.
        QVERIFY(near(MechanismView::spokePivot(23), QPointF(0.5, 0.41)));
        QVERIFY(qAbs(MechanismView::spokePivot(0).x() - 0.37792) < 1e-5);
        QVERIFY(qAbs(MechanismView::spokePivot(0).y() - 0.34436) < 1e-5);
    }

    void bodyFrameFollowsTheSceneRule()
    {
        MechanismView view;
        view.resize(1200, 682);
        QCOMPARE(view.classicFrame(), SceneMetrics::classicFrame(QSizeF(1200, 682)));
    }

    void indicatorSitsOnTheHead_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("scale");
        QTest::newRow("full size") << QSize(1200, 800) << 1.0;
        QTest::newRow("compact") << QSize(800, 442) << 0.78;
    }

    void indicatorSitsOnTheHead()
    {
        QFETCH(QSize, size);
        QFETCH(qreal, scale);
        MechanismView view;
        view.resize(size);
        view.setHeadX(300);
        // For the compact row this is x = 300 - 62.4 = 237.6 and y = 362.44 - 22.62 = 339.82, with
        // a size of 124.8 by 48.36. Rounding to whole pixels comes last, after the scaling.
        const QRectF expected(300 - 80 * scale, 0.82 * size.height() - 29 * scale, 160 * scale, 62 * scale);
        QCOMPARE(view.indicator()->geometry(), expected.toRect());
        QCOMPARE(view.indicator()->scale(), scale);
        view.setHeadX(340);
        // Moving the head by 40 has to carry the lamps along by itself; nothing here asks for an
        // update.
        QCOMPARE(view.indicator()->geometry().left(), (expected.translated(40, 0)).toRect().left());
    }

    // Each later row departs from the first in one condition. The lamps show when the style is
    // minimal, the head is visible and the mechanism is not hidden; to pulse they also need motion
    // and a window that shows it.
    void indicatorShowsAndPulses_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("headVisible");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("windowShows");
        QTest::addColumn<bool>("motion");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("pulsing");
        QTest::newRow("minimal, key window, motion") << "minimal" << true << false << true << true << true << true;
        QTest::newRow("window not key or covered") << "minimal" << true << false << false << true << true << false;
        QTest::newRow("motion off") << "minimal" << true << false << true << false << true << false;
        QTest::newRow("head hidden") << "minimal" << false << false << true << true << false << false;
        QTest::newRow("mechanism hidden (editing mode)") << "minimal" << true << true << true << true << false << false;
        QTest::newRow("classic hides the lamps") << "classic" << true << false << true << true << false << false;
    }

    void indicatorShowsAndPulses()
    {
        QFETCH(QString, style);
        QFETCH(bool, headVisible);
        QFETCH(bool, hidden);
        QFETCH(bool, windowShows);
        QFETCH(bool, motion);
        QFETCH(bool, shown);
        QFETCH(bool, pulsing);
        Settings::shared().setCarriageStyle(style);
        Settings::shared().setAnimation(motion);
        MechanismView view;
        // Replaces the question about the real window, whose state a test run cannot rely on. It
        // is set before updateIndicator() so that the answer counts there.
        view.windowShowsPulse = [windowShows] { return windowShows; };
        view.resize(1200, 800);
        view.setHeadVisible(headVisible);
        view.setVisible(!hidden);
        view.updateIndicator();
        // isHidden() reports the indicator's own state, while isVisible() would also depend on its
        // parents.
        QCOMPARE(!view.indicator()->isHidden(), shown);
        QCOMPARE(view.indicator()->isPulsing(), pulsing);
        // The hidden row has its other conditions fulfilled, so showing the view is enough for
        // both checks. A further hidden row with motion off would fail the pulse check.
        if (hidden) {
            // Showing the mechanism again brings the lamps back.
            view.setVisible(true);
            QVERIFY(!view.indicator()->isHidden());
            QVERIFY(view.indicator()->isPulsing());
        }
    }

    // windowShowsPulse keeps its default here and the view is never shown. Style and animation
    // from init() would allow a pulse, so the lack of a window is what prevents it.
    void withoutAWindowTheLampsDoNotPulse()
    {
        MechanismView view;
        view.resize(1200, 800);
        view.updateIndicator();
        QVERIFY(!view.indicator()->isPulsing());
    }

    void minimalStrikeLiftsTheSlug_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("scale");
        QTest::newRow("full size") << QSize(1200, 800) << 1.0;
        QTest::newRow("compact") << QSize(800, 442) << 0.78;
    }

    void minimalStrikeLiftsTheSlug()
    {
        QFETCH(QSize, size);
        QFETCH(qreal, scale);
        MechanismView view;
        view.resize(size);
        view.setHeadX(400);
        const qreal railY = 0.82 * size.height();
        // At full size the search covers rows 567 to 655. The resting slug is expected at 591 and
        // the struck one at 577, so both lie well inside.
        const int from = int(railY - 29 * scale - 60 * scale), to = int(railY);
        const int rest = firstOpaqueRow(render(view), 400, from, to);
        view.strike = 1;
        const int struck = firstOpaqueRow(render(view), 400, from, to);
        QVERIFY(rest > 0);
        // The slug's top stands 3 s above the arm top, which is 33 s above the head.
        QVERIFY2(qAbs(rest - (railY - 29 * scale - 36 * scale)) <= 1.0, qPrintable(QString::number(rest)));
        // The lift is 14 at full size and 10.92 at scale 0.78. If the struck slug were not found,
        // the -1 would make the difference run into hundreds and fail here.
        QVERIFY2(qAbs((rest - struck) - 14 * scale) <= 1.0, qPrintable(QString::number(rest - struck)));
    }

    void minimalDrawsTheRailAcrossTheView()
    {
        MechanismView view;
        view.resize(1200, 800);
        const QImage image = render(view);
        // Row 656 is read close to both side edges, so a rail that stops short is noticed. The
        // last point lies far above the machinery and has to stay transparent.
        const int railY = int(0.82 * 800);
        QCOMPARE(qAlpha(image.pixel(2, railY)), 255);
        QCOMPARE(qAlpha(image.pixel(1197, railY)), 255);
        QCOMPARE(qAlpha(image.pixel(600, 100)), 0);
    }

    void classicShowsOnlyTheBodyAtRest()
    {
        // Without the artwork there is no body to read pixels from, so the test is skipped rather
        // than failed.
        if (!MechanismView::classicImage())
            QSKIP("the machine images are not in the resources");
        Settings::shared().setCarriageStyle(QStringLiteral("classic"));
        MechanismView view;
        view.resize(1200, 682);
        const QImage rest = render(view);
        const int railY = int(0.82 * 682);
        QCOMPARE(qAlpha(rest.pixel(2, railY)), 0); // no rail
        const QRectF F = view.classicFrame();
        // Above the body everything lies open to the paper.
        QCOMPARE(qAlpha(rest.pixel(600, int(F.top()) - 5)), 0);
        // The body is opaque over the basket.
        QCOMPARE(qAlpha(rest.pixel(int(F.left() + F.width() * 0.5), int(F.top() + F.height() * 0.5))), 255);

        // A strike puts the slug on the printing point.
        view.selectSpoke(0);
        // The strike is set directly, not animated, so the next render already has the bar at the
        // end of its path.
        view.strike = 1;
        const QImage struck = render(view);
        const QPoint printing(int(F.left() + 0.5 * F.width()), int(F.top() + 0.18 * F.height()));
        QVERIFY(struck.pixel(printing) != rest.pixel(printing));
        // Hiding the head hides the typebar too.
        view.setHeadVisible(false);
        // The strike is still 1, so only the hidden head can account for the bar being gone.
        QCOMPARE(render(view).pixel(printing), rest.pixel(printing));
    }

    void restingTypebarsLineUpWithTheStrikingOne()
    {
        if (!MechanismView::classicImage())
            QSKIP("the machine images are not in the resources");
        // At progress 0 the striking bar covers the artwork's own resting bar: drawing it over
        // the body changes almost nothing along its length.
        Settings::shared().setCarriageStyle(QStringLiteral("classic"));
        MechanismView view;
        view.resize(1719, 915 + 400);
        const QRectF F = view.classicFrame();
        QImage rest = render(view);
        // The copy receives the extra bar while rest stays untouched, which leaves the bar as the
        // sole difference between the two.
        QImage over = rest.copy();
        QPainter painter(&over);
        MechanismView::drawTypebar(painter, F, 10, 0, 1);
        // The painter has to be finished before the image it paints on is read.
        painter.end();
        const QPointF a = MechanismView::spokePivot(10), b = MechanismView::spokeTip(10, 0);
        int differing = 0;
        // Sixteen samples from 10% to 85% of the bar's length; both ends are left out.
        for (int i = 2; i < 18; ++i) {
            const QPointF unit = a + (b - a) * (i / 20.0);
            const QPoint at(int(F.left() + unit.x() * F.width()), int(F.top() + unit.y() * F.height()));
            const QColor x = rest.pixelColor(at), y = over.pixelColor(at);
            if (qAbs(x.red() - y.red()) > 24 || qAbs(x.green() - y.green()) > 24)
                ++differing;
        }
        // Two of the sixteen samples may differ, which allows for small deviations along the edges
        // but not for a bar lying beside the drawn one.
        QVERIFY2(differing <= 2, qPrintable(QString::number(differing)));
    }
};

TAVELIN_TEST_MAIN(MechanismViewTest)
#include "MechanismViewTest.moc"
