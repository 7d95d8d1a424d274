/*
 * Renders the scene behind the text, with its desk, sheet, lamp light and grain, and judges it by
 * sampled pixels. One SceneView is shared by the tests; init() puts its fields and the settings
 * back to a known state, and a test then changes what it needs and renders. Sample points mostly
 * come from metrics(), so they follow the layout, and colours are compared with tolerances because
 * grain and shading shift them slightly. The two generated images, grain and light, are also
 * checked byte by byte at chosen places.
 */
#include "app/settings/Settings.h"
#include "editor/scene/SceneArt.h"
#include "editor/scene/SceneView.h"
#include "platform/Accessibility.h"
#include "support/Render.h"
#include "support/TestMain.h"

#include <QPainter>

namespace {
// The sum runs from 0 for black to 765 for white, so the limits in the tests are on that scale,
// not on 0 to 255.
int brightness(const QImage &image, QPoint at)
{
    const QColor c = image.pixelColor(at);
    return c.red() + c.green() + c.blue();
}

// Each channel has to be within the tolerance by itself; a surplus in one cannot make up for a
// lack in another.
bool close(const QColor &a, const QColor &b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}
}

class SceneViewTest : public QObject {
    Q_OBJECT

    SceneView view;

private slots:
    // Every value that a test changes has to be set here, or it would leak into the next test
    // through the shared view or the settings. With these values the sheet spans x 84 to 1116 and
    // the rail lies at y 656.
    void init()
    {
        Settings &settings = Settings::shared();
        settings.setCarriageStyle(QStringLiteral("minimal"));
        settings.setPaperStyle(QStringLiteral("sheet"));
        settings.setLight(0.85);
        settings.setUniformPaper(false);
        Accessibility::setIncreaseContrastProbe([] { return false; });
        view.resize(1200, 800);
        view.paperOffsetX = 0;
        view.headX = 450;
        view.paperTop = 32;
        view.editing = false;
        view.headVisible = true;
    }

    void cleanup() { Accessibility::setIncreaseContrastProbe({}); }

    void startsWithItsFields()
    {
        // A new view is needed, because init() has already written to the fields of the shared
        // one.
        SceneView fresh;
        QCOMPARE(fresh.paperOffsetX, 0.0);
        QCOMPARE(fresh.headX, 450.0);
        QCOMPARE(fresh.paperTop, 0.0);
        QVERIFY(!fresh.editing);
        QVERIFY(fresh.headVisible);
    }

    void grainStartsWithTheSeededSpecks()
    {
        const QImage &grain = SceneView::grain();
        QCOMPARE(grain.size(), QSize(256, 256));
        // 256 pixels at ratio 2 cover 128 points, which is the tiling period checked further down.
        QCOMPARE(grain.devicePixelRatio(), 2.0);
        // Pairs of dark or light speck and its alpha, for the first eight pixels of the top row.
        // They hold only while the generator yields the same sequence, so an added or reordered
        // random draw breaks them.
        const QList<QPair<bool, int>> expected = {{true, 5}, {false, 2}, {false, 1}, {false, 5},
                                                  {false, 0}, {false, 1}, {true, 2}, {false, 4}};
        for (int i = 0; i < expected.size(); ++i) {
            // Four bytes per pixel, read as red, green, blue and alpha. The colour is not
            // multiplied by alpha: the fifth speck has alpha 0 and still its full light colour.
            const uchar *px = grain.constScanLine(0) + 4 * i;
            const bool dark = expected[i].first;
            QCOMPARE(int(px[0]), dark ? 45 : 255);
            QCOMPARE(int(px[1]), dark ? 39 : 250);
            QCOMPARE(int(px[2]), dark ? 30 : 235);
            QCOMPARE(int(px[3]), expected[i].second);
        }
    }

    void lightHasItsSampleAlphas_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("alpha");
        // Columns 255 and 256 are the two middle ones of 512, so equal values here show that the
        // light is symmetrical. It is strongest at the bottom and fades to nothing towards the top
        // and the sides.
        QTest::newRow("bottom centre left") << 511 << 255 << 235;
        QTest::newRow("bottom centre right") << 511 << 256 << 235;
        QTest::newRow("bottom edge") << 511 << 0 << 0;
        QTest::newRow("row 400") << 400 << 255 << 202;
        QTest::newRow("row 300") << 300 << 256 << 137;
        QTest::newRow("row 100") << 100 << 256 << 40;
        QTest::newRow("top row") << 0 << 256 << 0;
    }

    void lightHasItsSampleAlphas()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, alpha);
        const QImage &light = SceneView::light();
        QCOMPARE(light.size(), QSize(512, 512));
        const uchar *px = light.constScanLine(row) + 4 * column;
        QCOMPARE(int(px[3]), alpha);
        // The colour is the same at each sampled place, even where alpha is 0; only alpha shapes
        // the light.
        QCOMPARE(QColor(px[0], px[1], px[2]), QColor(255, 218, 151));
    }

    void metricsAreClassicOnlyOutsideEditing_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("classic");
        QTest::newRow("minimal") << "minimal" << false << false;
        QTest::newRow("classic") << "classic" << false << true;
        // Editing mode overrides the classic style, so the text gets the wide minimal sheet.
        QTest::newRow("classic while editing") << "classic" << true << false;
    }

    void metricsAreClassicOnlyOutsideEditing()
    {
        QFETCH(QString, style);
        QFETCH(bool, editing);
        QFETCH(bool, classic);
        Settings::shared().setCarriageStyle(style);
        view.editing = editing;
        // A value other than the default, so the check below shows that the offset is really
        // passed on.
        view.paperOffsetX = 12;
        const SceneMetrics m = view.metrics();
        QCOMPARE(m.classic, classic);
        QCOMPARE(m.paperOffsetX, 12.0);
        QCOMPARE(m.size, QSizeF(1200, 800));
    }

    void deskAndSheetWhereThePartsPutThem()
    {
        // Magenta adds up to 510, so a desk pixel left unpainted would break the upper limits
        // below.
        const QImage image = render(view, 1, Qt::magenta);
        // The desk's corner, the sheet left of its edge and right inside it.
        QVERIFY(close(image.pixelColor(3, 3), SceneArt::hex(0x141311), 4));
        // The sheet's edges are at 84 and 1116, so each pair of points lies a few pixels to either
        // side of an edge.
        QVERIFY(brightness(image, QPoint(80, 400)) < 120);
        QVERIFY(brightness(image, QPoint(90, 400)) > 300);
        QVERIFY(brightness(image, QPoint(1112, 400)) > 250);
        QVERIFY(brightness(image, QPoint(1122, 400)) < 150);
        // Above the sheet's top edge lies the desk, with the shadow falling downward.
        QVERIFY(brightness(image, QPoint(600, 28)) < 150);
    }

    void lampLightFollowsTheHead()
    {
        const SceneMetrics m = view.metrics();
        // This is row 604, 52 above the rail. Both points are on the sheet, so the light is what
        // sets them apart.
        const QPoint underTheBeam(450, int(m.railY() - 22 - 30));
        const QPoint farFromIt(1000, int(m.railY() - 22 - 30));
        const QImage lit = render(view, 1, Qt::magenta);
        QVERIFY(brightness(lit, underTheBeam) > brightness(lit, farFromIt) + 60);
        // With the head moved, the bright and the dark point have to change places, which rules
        // out a fixed shading of the paper.
        view.headX = 1000;
        const QImage moved = render(view, 1, Qt::magenta);
        QVERIFY(brightness(moved, farFromIt) > brightness(moved, underTheBeam) + 60);
    }

    void lightIsDimmedAndSwitchedOff()
    {
        const QPoint beam(450, int(view.metrics().railY() - 52));
        const int full = brightness(render(view, 1, Qt::magenta), beam);
        view.headVisible = false;
        const int dimmed = brightness(render(view, 1, Qt::magenta), beam);
        Settings::shared().setLight(0);
        // The head is made visible again so that this third reading differs from the first in the
        // light setting alone.
        view.headVisible = true;
        const int off = brightness(render(view, 1, Qt::magenta), beam);
        // This also guarantees that the divisor below is above zero, since a failed check leaves
        // the test.
        QVERIFY(full > dimmed && dimmed > off);
        // A fifth of the light: the dimmed lift over the unlit paper is a fifth of the full one.
        const double share = double(dimmed - off) / double(full - off);
        // If the full light adds 100 and the dimmed light 20, the share is 0.2. The wide range
        // allows for rounding to whole colour steps.
        QVERIFY2(share > 0.12 && share < 0.3, qPrintable(QString::number(share)));
    }

    void flatPaper_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<bool>("uniform");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<quint32>("colour");
        // The u suffix matters: Qt Test requires the type of the value to match the quint32
        // column, and a plain literal would be an int.
        QTest::newRow("uniform paper, sheet") << "sheet" << true << false << 0xDDD3BBu;
        QTest::newRow("uniform paper, studio") << "studio" << true << false << 0xEEE7D7u;
        QTest::newRow("editing mode") << "sheet" << false << true << 0xDDD3BBu;
    }

    void flatPaper()
    {
        QFETCH(QString, paper);
        QFETCH(bool, uniform);
        QFETCH(bool, editing);
        QFETCH(quint32, colour);
        Settings::shared().setPaperStyle(paper);
        Settings::shared().setUniformPaper(uniform);
        view.editing = editing;
        const QImage image = render(view, 1, Qt::magenta);
        // No lamp light and no side shading: the same colour under the head and at the side,
        // give or take the grain.
        const int y = int(view.metrics().railY() - 52);
        QVERIFY(close(image.pixelColor(450, y), SceneArt::hex(colour), 8));
        // 95 is just 11 points inside the sheet's left edge, where side shading would show.
        QVERIFY(close(image.pixelColor(95, y), SceneArt::hex(colour), 8));
    }

    void increasedContrastIsFlatToo()
    {
        // Uniform paper stays off here, so the contrast probe alone has to make the sheet flat.
        Accessibility::setIncreaseContrastProbe([] { return true; });
        const QImage image = render(view, 1, Qt::magenta);
        QVERIFY(close(image.pixelColor(450, int(view.metrics().railY() - 52)), SceneArt::hex(0xDDD3BB), 8));
    }

    void classicPutsThePlatenBehindTheSheet()
    {
        Settings::shared().setCarriageStyle(QStringLiteral("classic"));
        view.resize(1200, 682);
        const SceneMetrics m = view.metrics();
        const QRectF platen = m.carriageFrame();
        // Taken once from the classic metrics, because the editing flag set below changes what
        // metrics() returns and both renders have to be read at the same point.
        const QPoint knob(int(platen.left() + platen.width() * 0.03), int(platen.top() + platen.height() * 0.5));
        const QColor desk = render(view, 1, Qt::magenta).pixelColor(knob);
        view.editing = true; // editing mode: no platen
        const QColor editingDesk = render(view, 1, Qt::magenta).pixelColor(knob);
        QVERIFY2(!close(desk, editingDesk, 6), qPrintable(desk.name() + QLatin1Char(' ') + editingDesk.name()));
    }

    void sheetAboveTheViewIsTakenFromMinusH()
    {
        // A top this far up must still give a sheet that reaches down across the view.
        view.paperTop = -100000;
        const QImage image = render(view, 1, Qt::magenta);
        QVERIFY(brightness(image, QPoint(600, 0)) > 300); // the sheet covers the top row
        view.paperTop = 5000; // below the bottom: no sheet at all
        const QImage none = render(view, 1, Qt::magenta);
        QVERIFY(brightness(none, QPoint(600, 400)) < 150);
    }

    void studioLeavesASecondEdgeOnTheRight()
    {
        Settings::shared().setPaperStyle(QStringLiteral("studio"));
        const QImage image = render(view, 2, Qt::magenta);
        const QRectF P = view.metrics().paperRect(32);
        // At ratio 2 this reads column 2233, three quarters of a point beyond the sheet's right
        // edge at 1116, and row 800, which is 400 in points.
        const QColor edge = image.pixelColor(int((P.right() + 0.75) * 2), 800);
        QVERIFY2(close(edge, SceneArt::hex(0xADA692), 12), qPrintable(edge.name()));
    }

    void grainTilesEvery128Points_data()
    {
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("ratio 1") << 1.0;
        QTest::newRow("ratio 2") << 2.0;
    }

    void grainTilesEvery128Points()
    {
        QFETCH(qreal, dpr);
        // Light and side shading vary across the sheet and would hide the repetition, so the paper
        // has to be flat.
        Settings::shared().setUniformPaper(true);
        const QImage image = render(view, dpr, Qt::magenta);
        const int period = int(128 * dpr);
        int repeats = 0, differsWithin = 0;
        // Each of 64 neighbouring pixels is compared with the one a full period on, which must be
        // identical, and with the one half a period on. The second count proves that there is a
        // pattern at all, since a plain surface would also repeat.
        for (int x = int(200 * dpr); x < int(200 * dpr) + 64; ++x) {
            const int y = int(300 * dpr);
            repeats += image.pixel(x, y) == image.pixel(x + period, y);
            differsWithin += image.pixel(x, y) != image.pixel(x + period / 2, y);
        }
        QCOMPARE(repeats, 64);
        QVERIFY(differsWithin > 16);
    }

    void rendersAtTwiceTheRatio()
    {
        const QImage one = render(view, 1, Qt::magenta), two = render(view, 2, Qt::magenta);
        QCOMPARE(two.size(), QSize(2400, 1600));
        // The same place in points has doubled coordinates in the larger image. The sheet gets
        // more tolerance than the desk because its grain is sampled differently at each ratio.
        QVERIFY(close(one.pixelColor(600, 300), two.pixelColor(1200, 600), 10));
        QVERIFY(close(one.pixelColor(3, 3), two.pixelColor(6, 6), 4));
    }
};

// The moc output is included below because a Q_OBJECT class declared in a .cpp file needs its
// meta-object code compiled together with it.
TAVELIN_TEST_MAIN(SceneViewTest)
#include "SceneViewTest.moc"
