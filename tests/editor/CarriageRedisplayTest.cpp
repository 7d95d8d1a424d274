// What a typing animation leaves on screen: a frame whose light moves less than a device pixel
// repaints none of the scene, and the window's pixels at every frame are those of the same
// frames with every light move repainted.
#include "app/settings/Settings.h"
#include "document/StorageText.h"
#include "document/TavelinDocument.h"
#include "editor/EditorWindowController.h"
#include "editor/scene/MechanismView.h"
#include "editor/scene/SceneView.h"
#include "platform/DocumentTypes.h"
#include "support/TestMain.h"
#include "CarriageHarness.h"

#include <QScreen>

namespace {
// Adds up the area a widget is asked to paint.
struct PaintCounter : QObject {
    qint64 pixels = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
                pixels += qint64(r.width()) * r.height();
        return false;
    }
};

struct Key {
    QString text;   // "\n" is the return key
    int frames = 0; // frames shown before the next key; 0 lets the animation finish
};

struct Run {
    QVector<QImage> shots;
    qint64 scenePixels = 0;
};
}

class CarriageRedisplayTest : public QObject {
    Q_OBJECT

    ManualClock clock{5};
    SoundRecorder sound;

    // The window as it stands on screen: its backing store, not a fresh render.
    static QImage onScreen(QWidget *window)
    {
        QCoreApplication::processEvents();
        return window->screen()->grabWindow(window->winId()).toImage();
    }

    // Types the keys at the end of the text, showing a frame every step, with or without
    // skipping light moves within a device pixel.
    Run type(const QString &text, const QVector<Key> &keys, double stepS, double firstStepS, bool skipping)
    {
        CarriageMotion::skipsUnmovedLight = skipping;
        TavelinDocument document;
        StorageText::replace(document.storage(), text, Settings::shared().attributes());
        document.setFileType(DocumentTypes::plainText);
        auto *controller = new EditorWindowController(document);
        document.addWindowController(controller);
        controller->mechanismView()->windowShowsPulse = [] { return false; };
        controller->showWindow();
        QWidget *window = controller->window();
        [&] {
            QVERIFY(QTest::qWaitForWindowExposed(window));
            QTRY_VERIFY(controller->isKeyWindow());
        }();
        controller->navigate(text.size());
        controller->mechanismView()->updateIndicator();
        QCoreApplication::processEvents();
        clock.advance(1);
        if (controller->isAnimating())
            controller->animationTick();

        PaintCounter counter;
        controller->sceneView()->installEventFilter(&counter);
        Run run;
        run.shots.append(onScreen(window));
        EditorTextView *textView = controller->textView();
        for (const Key &key : keys) {
            if (key.text == QLatin1String("\n"))
                QTest::keyClick(textView, Qt::Key_Return);
            else
                QTest::keyClicks(textView, key.text);
            QCoreApplication::processEvents();
            run.shots.append(onScreen(window));
            for (int frame = 0; controller->isAnimating() && (key.frames == 0 || frame < key.frames); ++frame) {
                clock.advance(frame == 0 ? firstStepS : stepS);
                controller->animationTick();
                run.shots.append(onScreen(window));
            }
        }
        run.scenePixels = counter.pixels;
        controller->sceneView()->removeEventFilter(&counter);
        CarriageMotion::skipsUnmovedLight = true;
        return run;
    }

private slots:
    void initTestCase()
    {
        Settings::shared().setLanguage(AppLanguage::en);
        Settings::shared().setAnimation(true);
        // A caret that never blinks, so both runs show it alike.
        QApplication::setCursorFlashTime(0);
        EditorWindowController::carriageClock = &clock;
        EditorWindowController::carriageSound = &sound;
    }

    void cleanup() { Settings::shared().setCarriageStyle(QStringLiteral("minimal")); }

    // Keys at the end of a long text, one struck again before its animation ends, a return.
    void typingShowsTheSamePixelsAtEveryFrame_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<double>("stepS");
        QTest::addColumn<double>("firstStepS");
        QTest::addColumn<bool>("lightSkipped");

        QTest::newRow("minimal, 60 frames a second") << "minimal" << 1.0 / 60 << 0.0005 << true;
        QTest::newRow("minimal, fine steps") << "minimal" << 0.003 << 0.0002 << true;
        QTest::newRow("classic, 60 frames a second") << "classic" << 1.0 / 60 << 0.0005 << false;
    }

    void typingShowsTheSamePixelsAtEveryFrame()
    {
        QFETCH(QString, style);
        QFETCH(double, stepS);
        QFETCH(double, firstStepS);
        QFETCH(bool, lightSkipped);
        Settings::shared().setCarriageStyle(style);

        QString text;
        for (int i = 0; i < 60; ++i)
            text += QStringLiteral("Line %1 of a long letter typed at the end of the text.\n").arg(i);
        text += QStringLiteral("The last line");
        const QVector<Key> keys = {{QStringLiteral("a"), 2}, {QStringLiteral("b"), 0}, {QStringLiteral(" "), 0},
                                   {QStringLiteral("\n"), 0}, {QStringLiteral("W"), 0}, {QStringLiteral("i"), 0}};

        const Run full = type(text, keys, stepS, firstStepS, false);
        const Run skipping = type(text, keys, stepS, firstStepS, true);
        QCOMPARE(skipping.shots.size(), full.shots.size());
        QVERIFY(full.shots.size() > 20);
        for (int i = 0; i < full.shots.size(); ++i) {
            QCOMPARE(full.shots[i].devicePixelRatio(), 1.0);
            QVERIFY2(!full.shots[i].isNull(), qPrintable(QStringLiteral("shot %1").arg(i)));
            QVERIFY2(skipping.shots[i] == full.shots[i], qPrintable(QStringLiteral("shot %1 differs").arg(i)));
        }
        // The classic head stands still in the middle: there is no light move to skip.
        if (lightSkipped)
            QVERIFY(skipping.scenePixels < full.scenePixels);
        else
            QCOMPARE(skipping.scenePixels, full.scenePixels);
    }
};

TAVELIN_TEST_MAIN(CarriageRedisplayTest)
#include "CarriageRedisplayTest.moc"
