// One animated frame of the typewriter scene: the scene, the mechanism and the lamps painted
// whole into a backing image while the head (minimal) or the carriage (classic) moves.
#include "BenchMain.h"
#include "app/settings/Settings.h"
#include "editor/scene/MechanismView.h"
#include "editor/scene/SceneView.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
void frame(benchmark::State &state, bool classic)
{
    const qreal dpr = qreal(state.range(0));
    Settings::shared().setCarriageStyle(classic ? QStringLiteral("classic") : QStringLiteral("minimal"));
    SceneView scene;
    MechanismView mechanism;
    scene.resize(1200, 682);
    mechanism.resize(1200, 682);
    mechanism.indicator()->showInput(QStringLiteral("a"));
    QImage backing(int(1200 * dpr), int(682 * dpr), QImage::Format_ARGB32_Premultiplied);
    backing.setDevicePixelRatio(dpr);
    int tick = 0;
    auto paintFrame = [&] {
        const qreal phase = (tick++ % 60) / 60.0;
        if (classic)
            scene.paperOffsetX = -200 * phase;
        else
            scene.headX = 200 + 600 * phase;
        mechanism.setHeadX(classic ? 600 : scene.headX);
        mechanism.strike = phase < 0.25 ? phase * 4 : (1 - phase);
        QPainter painter(&backing);
        scene.paint(painter);
        mechanism.paintWithIndicator(painter);
        painter.end();
        benchmark::DoNotOptimize(backing.constBits());
    };
    // The caches are made by the first frame, which the first-frame benchmark measures; left in
    // the loop it would add its ~150 ms to the few dozen frames timed.
    paintFrame();
    for (auto _ : state)
        paintFrame();
}

void part(benchmark::State &state, int which)
{
    const qreal dpr = 2;
    Settings::shared().setCarriageStyle(QStringLiteral("minimal"));
    SceneView scene;
    MechanismView mechanism;
    scene.resize(1200, 682);
    mechanism.resize(1200, 682);
    QImage backing(int(1200 * dpr), int(682 * dpr), QImage::Format_ARGB32_Premultiplied);
    backing.setDevicePixelRatio(dpr);
    int tick = 0;
    auto paintPart = [&] {
        const qreal phase = (tick++ % 60) / 60.0;
        scene.headX = 200 + 600 * phase;
        mechanism.setHeadX(scene.headX);
        QPainter painter(&backing);
        if (which == 0) scene.paint(painter);
        if (which == 1) mechanism.paint(painter);
        if (which == 2) mechanism.indicator()->paint(painter);
        painter.end();
    };
    paintPart();
    for (auto _ : state)
        paintPart();
}
void sceneOnly(benchmark::State &state) { part(state, 0); }
void mechanismOnly(benchmark::State &state) { part(state, 1); }
void lampsOnly(benchmark::State &state) { part(state, 2); }
// The floor of any full repaint at ratio 2: one opaque copy of a whole 2400 x 1364 frame.
void wholeFrameCopy(benchmark::State &state)
{
    QImage source(2400, 1364, QImage::Format_RGB32);
    source.fill(Qt::gray);
    const QPixmap pixmap = QPixmap::fromImage(source);
    QImage backing(2400, 1364, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&backing);
        painter.drawPixmap(0, 0, pixmap);
        painter.end();
        benchmark::DoNotOptimize(backing.constBits());
    }
}
BENCHMARK(wholeFrameCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(sceneOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(mechanismOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(lampsOnly)->Unit(benchmark::kMillisecond);

// The first frame of a new window: every cached background, shadow and sprite is made.
void firstFrame(benchmark::State &state)
{
    const qreal dpr = qreal(state.range(0));
    Settings::shared().setCarriageStyle(QStringLiteral("minimal"));
    QImage backing(int(1200 * dpr), int(682 * dpr), QImage::Format_ARGB32_Premultiplied);
    backing.setDevicePixelRatio(dpr);
    for (auto _ : state) {
        SceneView scene;
        MechanismView mechanism;
        scene.resize(1200, 682);
        mechanism.resize(1200, 682);
        QPainter painter(&backing);
        scene.paint(painter);
        mechanism.paint(painter);
        painter.translate(mechanism.indicator()->geometry().topLeft());
        mechanism.indicator()->paint(painter);
        painter.end();
    }
}
BENCHMARK(firstFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void minimalFrame(benchmark::State &state) { frame(state, false); }
void classicFrame(benchmark::State &state) { frame(state, true); }
}

BENCHMARK(minimalFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(classicFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

TAVELIN_BENCH_MAIN()
