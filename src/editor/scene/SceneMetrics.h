#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QSizeF>

// The typewriter scene's geometry in the scene view's own (top-left, y-down) coordinates.
// A plain value: every property is a pure function of the four fields.
struct SceneMetrics {
    QSizeF size;
    bool classic = false;
    qreal paperOffsetX = 0;
    // The actual line height of the preferences; only lineY() reads it.
    qreal lineHeight = 30;

    SceneMetrics() = default;
    // Takes the line height from Settings::shared().
    SceneMetrics(QSizeF size, bool classic, qreal paperOffsetX);
    SceneMetrics(QSizeF size, bool classic, qreal paperOffsetX, qreal lineHeight)
        : size(size), classic(classic), paperOffsetX(paperOffsetX), lineHeight(lineHeight) {}

    // The bitmaps' aspect ratios, width : height.
    static constexpr qreal bodyAspect = 1719.0 / 915.0;
    static constexpr qreal platenAspect = 2129.0 / 739.0;

    bool compact() const { return size.height() < 650 || size.width() < 1100; }
    qreal scale() const { return compact() ? 0.78 : 1; }
    qreal topMargin() const { return compact() ? 40 : 48; }
    QRectF classicFrame() const { return classicFrame(size); }
    QRectF carriageFrame() const;
    QRectF paper() const;
    qreal railY() const;
    qreal lineY() const;
    QRectF editor() const;

    // The visible part of the sheet from the given top edge down to where it ends.
    QRectF paperRect(qreal top) const;
    QPainterPath paperPath(qreal top) const;
    // The lamp's pool of light over a head at x, as the scene paints it.
    QRectF lampLight(qreal headX) const;

    // The body frame rule, shared with the mechanism view.
    static QRectF classicFrame(QSizeF size);

    bool operator==(const SceneMetrics &) const = default;
};
