/*
 * Checks which sign the carriage indicator shows for an input, how its lamps pulse and scale, and
 * that it lets clicks through. The sign and scale tests run from data tables, one pass per row.
 * Each test builds its own views on the stack and shares nothing with the others, so their order
 * doesn't matter. Only the click test shows a window; the lamps are checked by rendering the view
 * to an image.
 */
#include "editor/scene/CarriageIndicatorView.h"
#include "editor/scene/MechanismView.h"
#include "support/Render.h"
#include "support/TestMain.h"

#include <QPainter>
#include <QPushButton>

// Makes the optional string known to Qt's meta-type system, which the test data columns store
// their values through.
Q_DECLARE_METATYPE(std::optional<QString>)

class CarriageIndicatorTest : public QObject {
    Q_OBJECT

private slots:
    void symbol_data()
    {
        QTest::addColumn<std::optional<QString>>("input");
        QTest::addColumn<std::optional<QString>>("shown");
        // "No input" is an empty optional, whereas a deletion is an optional holding a null
        // string. The two must not be confused: the first shows nothing, the second the delete
        // sign.
        const std::optional<QString> none;
        auto row = [](const char *name, const QString &input, const std::optional<QString> &shown) {
            QTest::newRow(name) << std::optional<QString>(input) << shown;
        };
        QTest::newRow("no input") << none << none;
        row("deletion", QString(), QStringLiteral(u"\u232B"));
        row("space", QStringLiteral(" "), QStringLiteral(u"\u2423"));
        row("line feed", QStringLiteral("\n"), QStringLiteral(u"\u21B5"));
        row("carriage return", QStringLiteral("\r"), QStringLiteral(u"\u21B5"));
        row("carriage return and line feed is one sign", QStringLiteral("\r\n"), QStringLiteral(u"\u21B5"));
        row("tab", QStringLiteral("\t"), QStringLiteral(u"\u21E5"));
        row("letter", QStringLiteral("a"), QStringLiteral("a"));
        row("cyrillic letter", QStringLiteral(u"Ж"), QStringLiteral(u"Ж"));
        row("decomposed e acute is composed", QStringLiteral(u"e\u0301"), QStringLiteral(u"\u00E9"));
        // A flag is two code points and four UTF-16 units but one character to the reader, so
        // neither a count of units nor one of code points may decide what is a single sign.
        row("flag stays whole", QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"),
            QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"));
        row("joiner sequence stays whole", QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"),
            QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"));
        row("bell shows nothing", QStringLiteral(u"\u0007"), none);
        row("paste shows nothing", QStringLiteral("pasted"), none);
        row("two spaces show nothing", QStringLiteral("  "), none);
    }

    void symbol()
    {
        QFETCH(std::optional<QString>, input);
        QFETCH(std::optional<QString>, shown);
        // The static function and a view given the same input must agree.
        QCOMPARE(CarriageIndicatorView::symbol(input), shown);
        CarriageIndicatorView view;
        view.showInput(input);
        QCOMPARE(view.displayedSymbol(), shown);
    }

    void pulseIsInstalledOnceAndRemoved()
    {
        CarriageIndicatorView view;
        QCOMPARE(view.lampOpacity(), CarriageIndicatorView::restingOpacity);
        view.setPulsing(true);
        // The second call must not start another animation beside the first.
        view.setPulsing(true);
        QVERIFY(view.isPulsing());
        const QList<QVariantAnimation *> running = view.findChildren<QVariantAnimation *>();
        QVERIFY(running.size() <= 1);
        QTRY_VERIFY(view.lampOpacity() != CarriageIndicatorView::restingOpacity);
        // The pulse may move only between 0.65 and full opacity.
        QVERIFY(view.lampOpacity() >= 0.65 && view.lampOpacity() <= 1.0);
        view.setPulsing(false);
        QVERIFY(!view.isPulsing());
        // Checked without waiting: stopping has to restore the resting opacity at once, wherever
        // the pulse was.
        QCOMPARE(view.lampOpacity(), CarriageIndicatorView::restingOpacity);
    }

    void withoutAWindowTheContentsScaleIsTwo()
    {
        QWidget parent;
        CarriageIndicatorView view(&parent);
        // The parent is never shown, so there is no screen to take a scale from and the fixed
        // value of 2 applies.
        QCOMPARE(view.contentsScale(), 2.0);
    }

    void lampsAndSymbolFollowTheScale_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::newRow("full") << 1.0;
        QTest::newRow("compact") << 0.78;
    }

    void lampsAndSymbolFollowTheScale()
    {
        QFETCH(qreal, scale);
        CarriageIndicatorView view;
        // Sizes are cut to whole pixels: at 0.78 the view is 124 by 48, not 124.8 by 48.36. The
        // centres below are therefore worked out from the view's real size.
        view.resize(int(160 * scale), int(62 * scale));
        view.setScale(scale);
        view.showInput(QStringLiteral("a"));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(view.lampCentre(i), QPointF(view.width() / 2.0 + CarriageIndicatorView::dotOffsets[i] * scale,
                                                 view.height() / 2.0));
        // 40 wide at full scale and 31.2 at 0.78, compared with a small tolerance for
        // floating-point error.
        QVERIFY(qAbs(view.symbolRect().width() - 40 * scale) < 1e-9);
        QVERIFY(qAbs(view.symbolRect().center().x() - view.width() / 2.0) < 1e-9);
        // Each lamp is a green disc with a pale core at its centre.
        const QImage image = render(view);
        for (int i = 0; i < 4; ++i) {
            const QColor core = image.pixelColor(view.lampCentre(i).toPoint());
            QVERIFY2(core.green() > 200 && core.alpha() > 150, qPrintable(core.name(QColor::HexArgb)));
        }
        // Between the outer and inner lamps, on the centre line, there is only glow.
        const QColor between = image.pixelColor(QPointF(view.width() / 2.0 - 35 * scale, view.height() / 2.0).toPoint());
        QVERIFY(between.alpha() < 160);
    }

    void clicksPassThrough()
    {
        QWidget window;
        window.resize(400, 300);
        QPushButton below(&window);
        below.setGeometry(0, 0, 400, 300);
        // Created after the button under the same parent, so it lies on top and covers it
        // completely.
        MechanismView mechanism(&window);
        mechanism.setGeometry(0, 0, 400, 300);
        mechanism.setHeadX(200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QPoint onTheLamps = mechanism.indicator()->geometry().center();
        QVERIFY(mechanism.indicator()->isVisible());
        // childAt() passes over widgets that are transparent to the mouse, so finding the button
        // means that a click would reach it. The second point, away from the lamps, shows the same
        // for the rest of the mechanism.
        QCOMPARE(window.childAt(onTheLamps), &below);
        QCOMPARE(window.childAt(QPoint(10, 10)), &below);
    }
};

TAVELIN_TEST_MAIN(CarriageIndicatorTest)
#include "CarriageIndicatorTest.moc"
