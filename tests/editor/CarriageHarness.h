#pragma once

#include "editor/CarriageMotion.h"
#include "editor/MediaClock.h"

#include <QPair>
#include <cmath>
#include <QVector>

// Records the sounds the carriage asks for: (returning, bulk).
struct SoundRecorder : CarriageSound {
    QVector<QPair<bool, bool>> plays;
    void play(bool returning, bool bulk) override { plays.append({returning, bulk}); }
};

// The carriage as the window drives it, with the views reduced to the values they show: a
// 1200 x 800 minimal scene with 30-pixel lines, the text frame at y 56 with its first line on
// the typing line (543 in the minimal style) at scroll 0, so line i sits on it at scroll 30 i.
struct CarriageHarness {
    static constexpr qreal lineHeight = 30;
    static constexpr qreal scrollViewTop = 56;

    ManualClock clock{10};
    SoundRecorder sound;
    CarriageMotion motion{clock, sound};
    CarriageState state;
    CarriagePose shown;
    QSizeF sceneSize{1200, 800};
    bool classic = false;
    qreal textHeight = 5000;
    double refreshedAt = 0;

    CarriageGeometry geometry(qreal caretX, int line) const
    {
        CarriageGeometry g;
        g.metrics = SceneMetrics(sceneSize, classic, shown.paperOffsetX, lineHeight);
        g.scrollViewTop = scrollViewTop;
        // The text's inset puts its first line on the typing line, as the window's layout does.
        g.textInset = std::lround(g.metrics.lineY() - scrollViewTop);
        g.textHeight = textHeight;
        g.visibleHeight = 561;
        // The caret moves with the text: its scroll, and in the classic style the paper.
        const qreal paperShift = classic ? shown.paperOffsetX : 0;
        g.caret = QRectF(caretX + paperShift, scrollViewTop + g.textInset + line * lineHeight - shown.scroll, 1, lineHeight);
        return g;
    }

    CarriageOutcome refresh(const CarriageRefresh &request, qreal caretX, int line)
    {
        state.shown = shown;
        const CarriageOutcome out = motion.refresh(request, geometry(caretX, line), state);
        if (out.selectSpoke)
            state.activeSpoke = *out.selectSpoke;
        if (out.jump)
            shown = out.jump->pose;
        refreshedAt = clock.now();
        return out;
    }

    CarriageOutcome type(const QString &key, qreal caretX, int line)
    {
        return refresh({true, true, false, key}, caretX, line);
    }

    // A jump there, as becoming key does.
    void settle(qreal caretX, int line) { refresh({false, false, true, std::nullopt}, caretX, line); }

    // The frame t seconds after the last refresh.
    CarriageFrame at(double t)
    {
        clock.set(refreshedAt + t);
        const CarriageFrame frame = motion.tick();
        shown = frame.pose;
        return frame;
    }
};
