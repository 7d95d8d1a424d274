/*
 * Turns the window's size and mode into whole-pixel frames. Header, footer, panel and scene come
 * first, then the controls, placed by fixed offsets from the edges or around the title's centre.
 * The scene's rounded size goes to SceneMetrics, whose editor rectangle gives the text area and
 * its inset, so the scene must be settled before them. No state is kept between calls.
 */
#include "editor/EditorLayout.h"

#include "editor/scene/SceneMetrics.h"

#include <algorithm>
#include <cmath>

namespace EditorLayout {
QRect rounded(const QRectF &rect)
{
    const int left = int(std::lround(rect.left()));
    const int top = int(std::lround(rect.top()));
    const int right = int(std::lround(rect.left() + rect.width()));
    const int bottom = int(std::lround(rect.top() + rect.height()));
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

EditorLayoutFrames compute(const EditorLayoutInput &in)
{
    EditorLayoutFrames f;
    const qreal W = in.size.width();
    const qreal H = in.size.height();
    f.compact = W < EditorLayoutFrames::compactBelowPx;
    constexpr qreal headerH = EditorLayoutFrames::headerHeightPx;
    constexpr qreal footerH = EditorLayoutFrames::footerHeightPx;
    const qreal middleH = std::max(0.0, H - headerH - footerH);

    f.header = rounded({0, 0, W, headerH});
    f.footer = rounded({0, H - footerH, W, footerH});

    const qreal panelW = in.toolsVisible ? EditorLayoutFrames::panelWidthPx : 0;
    // The panel's frame keeps its full width while the tools are hidden; the scene's left edge is
    // what moves.
    f.panel = rounded({0, headerH, qreal(EditorLayoutFrames::panelWidthPx), middleH});
    f.scene = rounded({panelW, headerH, std::max(0.0, W - panelW), middleH});

    // A strip of 28 gives 32; a strip below 17, or no window, gives 21.
    const qreal T = in.hasWindow ? std::max(in.titleStrip + 4, 21.0) : 21.0;
    f.toolsButton = rounded({100, T, 125, 25});
    f.sessionLabel = rounded({100, 11, 180, 14});
    const qreal titleW = f.compact ? 200 : 300;
    const qreal titleX = (f.compact ? 0.4 : 0.5) * W - titleW / 2;
    f.titleLabel = rounded({titleX, 12, titleW, 23});
    f.documentLabel = rounded({titleX, 36, titleW, 20});
    f.mode = f.compact ? rounded({W - 365, T, 255, 30}) : rounded({W - 405, T, 285, 30});
    f.segment0Width = f.compact ? 100 : 110;
    f.segment1Width = f.compact ? 145 : 165;
    f.newButton = rounded({W - 96, T, 32, 32});
    f.settingsButton = rounded({W - 51, T, 32, 32});

    // At W = 1000 the status is 220 wide, so the four buttons start at 264, 304, 344 and 384,
    // followButton at 432 and countLabel at 558, which gets the 374 pixels left before W - 68.
    const qreal statusW = std::clamp(0.22 * W, 190.0, 260.0);
    f.statusLabel = rounded({24, 15, statusW, 19});
    const qreal x0 = 24 + statusW + 20;
    QRect *buttons[] = {&f.saveButton, &f.saveAsButton, &f.pdfButton, &f.rtfButton};
    for (int i = 0; i < 4; ++i)
        *buttons[i] = rounded({x0 + 40 * i, 9, 32, 30});
    const qreal followX = x0 + 40 * 3 + 32 + 16;
    f.followButton = rounded({followX, 12, 110, 25});
    const qreal countX = followX + 110 + 16;
    f.countLabel = rounded({countX, 15, std::max(0.0, W - 68 - countX), 19});
    f.soundButton = rounded({W - 52, 9, 32, 30});

    // Only machine mode with the classic carriage keeps the distance the paper has travelled;
    // the offset moves by whole pixels, so the text area's rounding never changes along the way.
    const bool classic = in.classicStyle && !in.editing;
    f.paperOffsetX = classic ? std::round(in.paperOffsetX) : 0;
    const QSizeF sceneSize(f.scene.width(), f.scene.height());
    const SceneMetrics metrics(sceneSize, classic, f.paperOffsetX, in.lineHeight);
    const QRectF E = metrics.editor();
    const qreal scrollH = in.editing ? sceneSize.height() - E.y() - 24 : E.height();
    f.scroll = rounded({E.x(), E.y(), E.width(), std::max(0.0, scrollH)});
    // Measured from the rounded top of the text area, so the inset makes up for that rounding and
    // the text starts within half a pixel of lineY.
    f.textInset = in.editing ? 12 : int(std::lround(std::max(0.0, metrics.lineY() - f.scroll.y())));
    return f;
}

int textHeight(qreal usedHeight, int inset, qreal lineHeight, int visibleHeight)
{
    const qreal need = std::ceil(usedHeight) + 2 * inset + lineHeight + 40;
    return std::max(visibleHeight, int(std::ceil(need)));
}
}
