/*
 * Derives the scene's rectangles and heights from the view size, the style and the paper offset.
 * In the classic style the rail, the carriage and the sheet's lower end are fractions of
 * classicFrame(); otherwise the rail follows the view height alone. railY() in turn places
 * lineY(), the bottom of editor() and the lamp light, so moving the rail moves all three.
 */
#include "editor/scene/SceneMetrics.h"

#include "app/settings/Settings.h"

#include <algorithm>

SceneMetrics::SceneMetrics(QSizeF size, bool classic, qreal paperOffsetX)
    : SceneMetrics(size, classic, paperOffsetX, Settings::shared().actualLineHeight())
{
}

QRectF SceneMetrics::classicFrame(QSizeF size)
{
    // The smaller limit wins: a 1000 x 800 view gives min(920, 992) = 920 wide and about 490 high.
    // The second limit keeps the body within about 66% of the view's height.
    const qreal width = std::min(0.92 * size.width(), 1.24 * size.height());
    const qreal height = width * 915 / 1719;
    return {(size.width() - width) * 0.5, size.height() - height, width, height};
}

QRectF SceneMetrics::carriageFrame() const
{
    const QRectF body = classicFrame();
    const qreal width = body.width() * 1.1;
    const qreal height = width * 739 / 2129;
    return {(size.width() - width) * 0.5 + paperOffsetX, body.top() - 0.65 * height, width, height};
}

QRectF SceneMetrics::paper() const
{
    const qreal w = size.width();
    return {paperOffsetX + w * (classic ? 0.26 : 0.07), compact() ? 24.0 : 32.0,
            w * (classic ? 0.48 : 0.86), size.height() + 300};
}

qreal SceneMetrics::railY() const
{
    if (classic) {
        const QRectF body = classicFrame();
        return body.top() + body.height() * 0.045;
    }
    return size.height() * 0.82;
}

qreal SceneMetrics::lineY() const
{
    const qreal gap = classic ? 8 : (compact() ? 68 : 83);
    return railY() - gap - lineHeight;
}

QRectF SceneMetrics::editor() const
{
    const QRectF sheet = paper();
    const qreal above = classic ? 4 : 39 * scale();
    // In a low view the space between sheet top and rail can shrink below zero; the floor of 60
    // keeps the height positive.
    const qreal height = std::max(railY() - above - sheet.top() - 24, 60.0);
    return {sheet.left() + sheet.width() * 0.105, sheet.top() + 24, sheet.width() * 0.79, height};
}

QRectF SceneMetrics::paperRect(qreal top) const
{
    const QRectF sheet = paper();
    qreal bottom = size.height() + 5;
    if (classic) {
        const QRectF body = classicFrame();
        bottom = body.top() + body.height() * 0.22;
    }
    // A top edge below the sheet's end gives zero height, which paint code can test with
    // isEmpty().
    return {sheet.left(), top, sheet.width(), std::max(bottom - top, 0.0)};
}

QPainterPath SceneMetrics::paperPath(qreal top) const
{
    QPainterPath path;
    path.addRect(paperRect(top));
    return path;
}

QRectF SceneMetrics::lampLight(qreal headX) const
{
    const qreal width = std::max(700.0, 0.92 * paper().width());
    const qreal height = std::min(770.0, 0.93 * size.height());
    return {headX - width / 2, railY() - height - 22 * scale(), width, height};
}
