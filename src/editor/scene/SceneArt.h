#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <functional>

// Small drawing helpers shared by the scene's views: soft shadows, sprites at the target's
// device pixel ratio and the shared colour notation.
namespace SceneArt {
QColor hex(quint32 rgb, qreal alpha = 1.0);

// Blurs an image's alpha (and colour, premultiplied) with a Gaussian of the given sigma in
// device pixels, by three box passes each way.
void blur(QImage &image, qreal sigma);

// Paints `shape` with a shadow beneath it into a transparent sprite. The shape is drawn in
// logical coordinates relative to `bounds` (the shape's extent without the shadow); the shadow
// is black at `alpha`, moved by `offset` (y down) and blurred by the platform's blur radius
// (sigma = radius / 2). `origin` receives where the sprite's top-left lies relative to bounds.
QPixmap shadowedSprite(const QRectF &bounds, qreal dpr, qreal alpha, QPointF offset, qreal blurRadius,
                       const std::function<void(QPainter &)> &shadowShape,
                       const std::function<void(QPainter &)> &shape, QPointF *origin);

// The soft shadow of a rectangle of the given logical size, blurred by the platform's blur
// radius (sigma = radius / 2), as a transparent image with the rectangle at (margin, margin)
// and `margin` of falloff around it. A blurred rectangle is the product of two blurred edges,
// so it costs no blur passes. With `bandsOnly` the inside, further than `margin` from every
// edge, is left empty for callers that cover it anyway.
QImage rectShadow(QSizeF size, qreal dpr, qreal alpha, qreal blurRadius, qreal margin, bool bandsOnly = false);

// A transparent image of a logical size at a device pixel ratio, ready to paint on.
QImage canvas(QSizeF logical, qreal dpr);

// The device pixel ratio of what a painter draws on.
qreal ratioOf(const QPainter &painter);

// A pixmap of an image's pixels at ratio 1, for `blit`.
QPixmap devicePixmap(QImage image);

// Draws a ratio-1 pixmap made at the painter's ratio (or the part `source` of it, in its
// pixels) pixel for pixel with its top-left at a logical point. The raster engine copies or
// blends a pixmap directly only when nothing scales it; a ratio-2 pixmap under the painter's
// ratio-2 scale goes through its transformed path, several times slower.
void blit(QPainter &painter, QPointF at, const QPixmap &pixmap, const QRect &source = QRect());

// Draws the same as `blit` through the painter's ratio scale, as a pixmap of the painter's
// ratio would be drawn. For the classic machine's desk, platen and body this measures faster
// than `blit`: the raster engine spreads those large scaled draws over its thread pool.
void drawScaled(QPainter &painter, QPointF at, const QPixmap &pixmap, const QRect &source = QRect());
}
