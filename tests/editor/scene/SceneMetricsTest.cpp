/*
 * Pins down the layout that SceneMetrics derives from a view size, a carriage style, a sideways
 * offset and a line height. The main table holds worked sizes for both styles, and the tests after
 * it mostly vary one input and check what moves and what stays. Metrics are built on the spot and
 * only read; the one test that changes the shared preferences sets them again at its end. The last
 * test covers the widget that places its children from the top.
 */
#include "app/settings/Settings.h"
#include "editor/scene/FlippedView.h"
#include "editor/scene/SceneMetrics.h"
#include "support/TestMain.h"

namespace {
// Table values are rounded, such as 295.733333 for a repeating decimal, so exact comparison would
// fail.
constexpr qreal tolerance = 0.001;

bool near(qreal a, qreal b)
{
    return qAbs(a - b) <= tolerance;
}

// Compares part by part with the overload for numbers, so one macro body can call near() for
// either type.
bool near(const QRectF &a, const QRectF &b)
{
    return near(a.x(), b.x()) && near(a.y(), b.y()) && near(a.width(), b.width()) && near(a.height(), b.height());
}

QString show(const QRectF &r)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}
}

// This is a macro because QVERIFY2 returns from the function it stands in: here it ends the test
// itself and reports the line of the caller. The arguments are evaluated again for the message, so
// they must have no side effects.
#define COMPARE_NEAR(actual, expected) \
    QVERIFY2(near(actual, expected), qPrintable(show(actual) + QStringLiteral(" != ") + show(expected)))
#define COMPARE_NEAR_VALUE(actual, expected) \
    QVERIFY2(near(actual, expected), qPrintable(QStringLiteral("%1 != %2").arg(actual).arg(expected)))

class SceneMetricsTest : public QObject {
    Q_OBJECT

private slots:
    void geometry_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<bool>("classic");
        QTest::addColumn<qreal>("offset");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QRectF>("paper");
        QTest::addColumn<qreal>("railY");
        QTest::addColumn<qreal>("lineY");
        QTest::addColumn<QRectF>("editor");

        // The paper is 0.86 * 1200 = 1032 wide and centred, which puts its left edge at 84. The
        // rail is at 0.82 * 800 = 656, and the typing line at 656 - 83 - 30 = 543. The editor ends
        // at 56 + 561 = 617, 39 above the rail.
        QTest::newRow("worked: 1200x800 minimal") << QSizeF(1200, 800) << false << 0.0 << false
            << QRectF(84, 32, 1032, 1100) << 656.0 << 543.0 << QRectF(192.36, 56, 815.28, 561);
        // The classic sheet is narrower, 0.48 * 1200 = 576. The typing line lies 38 above the
        // rail, of which 30 is the line height, and the editor ends 4 above the rail.
        QTest::newRow("worked: 1200x800 classic") << QSizeF(1200, 800) << true << 0.0 << false
            << QRectF(312, 32, 576, 1100) << 295.733333 << 257.733333 << QRectF(372.48, 56, 455.04, 235.733333);
        QTest::newRow("worked: 1000x600 compact minimal") << QSizeF(1000, 600) << false << 0.0 << true
            << QRectF(70, 24, 860, 900) << 492.0 << 394.0 << QRectF(160.3, 48, 679.4, 413.58);
        QTest::newRow("window 1200x682 minimal") << QSizeF(1200, 682) << false << 0.0 << false
            << QRectF(84, 32, 1032, 982) << 559.24 << 446.24 << QRectF(192.36, 56, 815.28, 464.24);
        QTest::newRow("window 1200x682 classic") << QSizeF(1200, 682) << true << 0.0 << false
            << QRectF(312, 32, 576, 982) << 252.112667 << 214.112667 << QRectF(372.48, 56, 455.04, 192.112667);
        QTest::newRow("window 800x442 minimal") << QSizeF(800, 442) << false << 0.0 << true
            << QRectF(56, 24, 688, 742) << 362.44 << 264.44 << QRectF(128.24, 48, 543.52, 284.02);
        QTest::newRow("window 800x442 classic") << QSizeF(800, 442) << true << 0.0 << true
            << QRectF(208, 24, 384, 742) << 163.392667 << 125.392667 << QRectF(248.32, 48, 303.36, 111.392667);
        // From 48 down to 4 above the rail only 21.93 would remain, so the minimum height of 60
        // applies, even though the editor then reaches below the rail.
        QTest::newRow("text area floor, classic 800x200") << QSizeF(800, 200) << true << 0.0 << true
            << QRectF(208, 24, 384, 500) << 73.933333 << 35.933333 << QRectF(248.32, 48, 303.36, 60);
        QTest::newRow("text area floor, minimal 800x150") << QSizeF(800, 150) << false << 0.0 << true
            << QRectF(56, 24, 688, 450) << 123.0 << 25.0 << QRectF(128.24, 48, 543.52, 60);
        QTest::newRow("carriage travel moves paper and text") << QSizeF(1200, 800) << true << 37.5 << false
            << QRectF(349.5, 32, 576, 1100) << 295.733333 << 257.733333 << QRectF(409.98, 56, 455.04, 235.733333);
        // The limits themselves still count as full size. The next two rows go 0.1 below one limit
        // at a time, showing that either side alone is enough for the compact layout.
        QTest::newRow("exactly 1100x650 is not compact") << QSizeF(1100, 650) << false << 0.0 << false
            << QRectF(77, 32, 946, 950) << 533.0 << 420.0 << QRectF(176.33, 56, 747.34, 438);
        QTest::newRow("649.9 high is compact") << QSizeF(1100, 649.9) << false << 0.0 << true
            << QRectF(77, 24, 946, 949.9) << 532.918 << 434.918 << QRectF(176.33, 48, 747.34, 454.498);
        QTest::newRow("1099.9 wide is compact") << QSizeF(1099.9, 650) << false << 0.0 << true
            << QRectF(76.993, 24, 945.914, 950) << 533.0 << 435.0 << QRectF(176.314, 48, 747.272, 454.58);
    }

    void geometry()
    {
        QFETCH(QSizeF, size);
        QFETCH(bool, classic);
        QFETCH(qreal, offset);
        QFETCH(bool, compact);
        QFETCH(QRectF, paper);
        QFETCH(qreal, railY);
        QFETCH(qreal, lineY);
        QFETCH(QRectF, editor);
        // The line height is passed in, so the expected numbers do not depend on the font
        // preferences.
        const SceneMetrics m(size, classic, offset, 30);
        QCOMPARE(m.compact(), compact);
        QCOMPARE(m.scale(), compact ? 0.78 : 1.0);
        QCOMPARE(m.topMargin(), compact ? 40.0 : 48.0);
        COMPARE_NEAR(m.paper(), paper);
        COMPARE_NEAR_VALUE(m.railY(), railY);
        COMPARE_NEAR_VALUE(m.lineY(), lineY);
        COMPARE_NEAR(m.editor(), editor);
    }

    void machineFramesOfTheWorkedSize()
    {
        const SceneMetrics minimal(QSizeF(1200, 800), false, 0, 30);
        // 271.972 + 528.028 = 800, so the body stands on the view's bottom edge.
        COMPARE_NEAR(minimal.classicFrame(), QRectF(104, 271.972077, 992, 528.027923));
        COMPARE_NEAR(minimal.carriageFrame(), QRectF(54.4, 25.772960, 1091.2, 378.767872));
        COMPARE_NEAR(minimal.paperRect(0), QRectF(84, 0, 1032, 805));
        const SceneMetrics classic(QSizeF(1200, 800), true, 0, 30);
        COMPARE_NEAR(classic.classicFrame(), minimal.classicFrame());
        // The classic sheet ends at 388.14, about 116 below the top of the body, while the minimal
        // one runs 5 past the bottom of the view.
        COMPARE_NEAR(classic.paperRect(0), QRectF(312, 0, 576, 388.138220));
        // Whatever shape the outline has, it must fill the rectangle and not reach beyond it.
        COMPARE_NEAR(classic.paperPath(0).boundingRect(), QRectF(312, 0, 576, 388.138220));
    }

    void offsetMovesOnlyTheCarriedParts()
    {
        const SceneMetrics rest(QSizeF(1200, 682), true, 0, 30);
        const SceneMetrics moved(QSizeF(1200, 682), true, -123.25, 30);
        COMPARE_NEAR(moved.paper(), rest.paper().translated(-123.25, 0));
        COMPARE_NEAR(moved.editor(), rest.editor().translated(-123.25, 0));
        COMPARE_NEAR(moved.carriageFrame(), rest.carriageFrame().translated(-123.25, 0));
        COMPARE_NEAR(moved.paperRect(10), rest.paperRect(10).translated(-123.25, 0));
        COMPARE_NEAR(moved.classicFrame(), rest.classicFrame());
        // Compared exactly: the offset is horizontal and must not enter the heights at all.
        QCOMPARE(moved.railY(), rest.railY());
        QCOMPARE(moved.lineY(), rest.lineY());
    }

    void topBelowTheBottomGivesAnEmptySheet_data()
    {
        QTest::addColumn<bool>("classic");
        QTest::newRow("minimal") << false;
        QTest::newRow("classic") << true;
    }

    void topBelowTheBottomGivesAnEmptySheet()
    {
        QFETCH(bool, classic);
        const SceneMetrics m(QSizeF(1200, 800), classic, 0, 30);
        // The minimal sheet would end at 805, so a plain subtraction would give a height of -4195.
        // The height stops at zero while the requested top is kept.
        QCOMPARE(m.paperRect(5000).height(), 0.0);
        QCOMPARE(m.paperRect(5000).top(), 5000.0);
        QVERIFY(m.paperPath(5000).boundingRect().height() == 0);
    }

    void typingLineFollowsTheLineHeight()
    {
        const SceneMetrics normal(QSizeF(1200, 800), false, 0, 30);
        const SceneMetrics tall(QSizeF(1200, 800), false, 0, 48);
        // The extra 48 - 30 = 18 of line height moves the typing line up by the same amount.
        QCOMPARE(normal.lineY() - tall.lineY(), 18.0);
    }

    void takesTheActualLineHeightFromThePreferences()
    {
        Settings::shared().setFontSize(32);
        Settings::shared().setLineHeight(24);
        const SceneMetrics m(QSizeF(1200, 800), false, 0);
        QCOMPARE(m.lineHeight, Settings::shared().actualLineHeight());
        // The preferred 24 is too low for a font of 32, so 32 * 1.35 = 43.2 is used and the line
        // lies at 529.8.
        QCOMPARE(m.lineY(), 656.0 - 83 - 32 * 1.35);
        // The preferences outlive this test, so it sets both values again before it ends.
        Settings::shared().setFontSize(21);
        Settings::shared().setLineHeight(30);
    }

    void flippedViewPlacesFromTheTop()
    {
        // The root is declared before its children, so they are destroyed first and the parent
        // never deletes widgets that live on the stack.
        FlippedView root;
        root.resize(300, 200);
        QWidget top(&root), bottom(&root);
        top.setGeometry(0, 0, 10, 10);
        bottom.setGeometry(0, 200 - 30, 10, 30);
        QVERIFY(root.isFlipped());
        QCOMPARE(top.mapTo(&root, QPoint(0, 0)), QPoint(0, 0));
        // QRect::bottom() is the last row inside, here 170 + 30 - 1 = 199, hence the added 1.
        QCOMPARE(bottom.geometry().bottom() + 1, root.height());
    }
};

TAVELIN_TEST_MAIN(SceneMetricsTest)
#include "SceneMetricsTest.moc"
