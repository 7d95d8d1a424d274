/*
 * Makes the images and sprites that the views paint, and puts them on a painter pixel for pixel.
 * canvas supplies blank images at a pixel ratio; shadowedSprite draws a shape over its blurred
 * silhouette, while rectShadow computes a rectangle's shadow directly. Pixmaps meant for blit or
 * drawScaled first go through devicePixmap, so that their size counts device pixels and the
 * painter's ratio is applied once, at drawing time.
 */
#include "editor/scene/SceneArt.h"

#include "app/settings/Helpers.h"

#include <QPaintDevice>
#include <algorithm>
#include <array>
#include <vector>
#include <cmath>
#include <vector>

namespace {
// Box sizes whose three passes approximate a Gaussian of sigma.
std::array<int, 3> boxesFor(qreal sigma)
{
    // The results are radii, not widths. For sigma 5 the ideal width is about 10.05, so the odd
    // neighbours are 9 and 11; m is 1.5, rounded to 2, which gives two boxes of 9 and one of 11:
    // radii 4, 4 and 5. Odd widths keep each box centred on its pixel.
    const qreal ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const qreal m = (12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4.0 * lower - 4);
    const int count = int(std::lround(m));
    std::array<int, 3> boxes{};
    for (int i = 0; i < 3; ++i)
        boxes[i] = ((i < count ? lower : upper) - 1) / 2;
    return boxes;
}

// One running-sum box pass over `n` values spaced by `stride`, on one channel.
void boxPass(quint32 *line, int n, int stride, int radius, std::vector<int> &sums, int shift)
{
    if (radius <= 0 || n <= 0)
        return;
    // The sums are collected apart from the pixels, since the window still needs old values behind
    // the current position.
    sums.assign(size_t(n), 0);
    const int window = 2 * radius + 1;
    int acc = 0;
    auto at = [&](int i) -> int {
        // Beyond the ends everything counts as transparent, so a shape near the border fades
        // instead of being smeared.
        if (i < 0 || i >= n)
            return 0;
        return int((line[i * stride] >> shift) & 0xFF);
    };
    for (int i = -radius; i <= radius; ++i)
        acc += at(i);
    for (int i = 0; i < n; ++i) {
        sums[size_t(i)] = acc;
        // Moves the window on by one: the value entering on the right is added, the one leaving on
        // the left taken away. The cost per pixel therefore does not depend on the radius.
        acc += at(i + radius + 1) - at(i - radius);
    }
    for (int i = 0; i < n; ++i) {
        quint32 &pixel = line[i * stride];
        // Adding half the window rounds to nearest. With radius 1, a lone 255 becomes three values
        // of 85.
        const int value = (sums[size_t(i)] + window / 2) / window;
        pixel = (pixel & ~(0xFFu << shift)) | (quint32(std::clamp(value, 0, 255)) << shift);
    }
}
}

namespace SceneArt {
QColor hex(quint32 rgb, qreal alpha)
{
    return colorFromHex(rgb, alpha);
}

void blur(QImage &image, qreal sigma)
{
    if (sigma < 0.3)
        return;
    // Averaging needs premultiplied colour; otherwise the colour of transparent pixels would bleed
    // into the edges.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width(), h = image.height();
    auto *bits = reinterpret_cast<quint32 *>(image.bits());
    // Counted in pixels rather than bytes, as the pointer steps over 32-bit values.
    const int stride = int(image.bytesPerLine() / 4);
    std::vector<int> sums;
    for (const int radius : boxesFor(sigma)) {
        // Each byte of the pixel, alpha included, gets the same passes and rounding, so no colour
        // can end up above its alpha.
        for (int shift = 0; shift < 32; shift += 8) {
            for (int y = 0; y < h; ++y)
                boxPass(bits + y * stride, w, 1, radius, sums, shift);
            for (int x = 0; x < w; ++x)
                boxPass(bits + x, h, stride, radius, sums, shift);
        }
    }
}

QImage rectShadow(QSizeF size, qreal dpr, qreal alpha, qreal blurRadius, qreal margin, bool bandsOnly)
{
    QImage image = canvas(QSizeF(size.width() + 2 * margin, size.height() + 2 * margin), dpr);
    // The lower bound keeps the division in profile valid when the blur radius is 0.
    const qreal sigma = std::max(blurRadius / 2 * dpr, 0.01);
    auto profile = [&](int n, qreal from, qreal to) {
        std::vector<float> values(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const qreal c = i + 0.5;
            // The share of the blurred span at a pixel's centre: near 1 well inside, about 0.5 at
            // an edge and near 0 far outside.
            values[size_t(i)] = float(0.5 * (std::erf((c - from) / (sigma * M_SQRT2)) - std::erf((c - to) / (sigma * M_SQRT2))));
        }
        return values;
    };
    const std::vector<float> fx = profile(image.width(), margin * dpr, (margin + size.width()) * dpr);
    const std::vector<float> fy = profile(image.height(), margin * dpr, (margin + size.height()) * dpr);
    const float peak = float(alpha * 255);
    const int band = int(std::ceil(2 * margin * dpr));
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        const float ry = fy[size_t(y)] * peak;
        const bool edgeRow = y < band || y >= image.height() - band;
        for (int x = 0; x < image.width(); ++x) {
            if (bandsOnly && !edgeRow && x == band) {
                x = std::max(x, image.width() - band) - 1;
                continue;
            }
            row[x] = qRgba(0, 0, 0, int(fx[size_t(x)] * ry + 0.5f));
        }
    }
    return image;
}

QImage canvas(QSizeF logical, qreal dpr)
{
    // Rounded up so a fractional size is not cut off: 100.3 at ratio 1.5 gives 151 pixels. An
    // image needs at least one pixel to be painted on.
    QImage image(std::max(1, int(std::ceil(logical.width() * dpr))), std::max(1, int(std::ceil(logical.height() * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::transparent);
    return image;
}

qreal ratioOf(const QPainter &painter)
{
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

QPixmap devicePixmap(QImage image)
{
    image.setDevicePixelRatio(1);
    return QPixmap::fromImage(std::move(image));
}

void blit(QPainter &painter, QPointF at, const QPixmap &pixmap, const QRect &source)
{
    const QRect part = source.isNull() ? pixmap.rect() : source;
    const qreal dpr = ratioOf(painter);
    const QTransform world = painter.worldTransform();
    // A rotated or scaled painter cannot be reduced to an offset, so the general path is used
    // there.
    if (dpr == 1 || world.type() > QTransform::TxTranslate) {
        painter.drawPixmap(QRectF(at, QSizeF(part.size()) / dpr), pixmap, QRectF(part));
        return;
    }
    // Device pixels: the world's offset is kept, the ratio's scale undone.
    painter.setWorldTransform(QTransform(1 / dpr, 0, 0, 1 / dpr, world.dx(), world.dy()));
    // At ratio 2 the point (10, 20) becomes (20, 40), which the transform set above halves again,
    // so the place is unchanged while each pixmap pixel meets one device pixel.
    painter.drawPixmap(at * dpr, pixmap, QRectF(part));
    painter.setWorldTransform(world);
}

void drawScaled(QPainter &painter, QPointF at, const QPixmap &pixmap, const QRect &source)
{
    const QRect part = source.isNull() ? pixmap.rect() : source;
    const qreal dpr = ratioOf(painter);
    // The same pixels, seen at the painter's ratio without a copy.
    const QImage image = pixmap.toImage();
    // This view borrows the pixels of image, which therefore has to live until the drawing is
    // done.
    QImage view(image.constBits(), image.width(), image.height(), image.bytesPerLine(), image.format());
    view.setDevicePixelRatio(dpr);
    painter.drawImage(QRectF(at, QSizeF(part.size()) / dpr), view, QRectF(part));
}

QPixmap shadowedSprite(const QRectF &bounds, qreal dpr, qreal alpha, QPointF offset, qreal blurRadius,
                       const std::function<void(QPainter &)> &shadowShape,
                       const std::function<void(QPainter &)> &shape, QPointF *origin)
{
    const qreal pad = std::ceil(blurRadius * 1.6 + 1);
    // The sprite grows only on the side the offset points to. For bounds of 6 by 50, offset (1, 7)
    // and radius 10, pad is 17, the size 41 by 91 and the origin (-17, -17).
    const qreal left = std::min(0.0, offset.x()) - pad, top = std::min(0.0, offset.y()) - pad;
    const qreal right = bounds.width() + std::max(0.0, offset.x()) + pad;
    const qreal bottom = bounds.height() + std::max(0.0, offset.y()) + pad;
    const QSizeF size(right - left, bottom - top);

    QImage shadow = canvas(size, dpr);
    {
        QPainter p(&shadow);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-left + offset.x() - bounds.x(), -top + offset.y() - bounds.y());
        shadowShape(p);
        // Keeps only the silhouette's coverage and replaces its colour with black at alpha. The
        // transform is reset so that the fill covers the whole canvas.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.resetTransform();
        p.fillRect(QRectF(QPointF(0, 0), size), QColor(0, 0, 0, int(std::lround(alpha * 255))));
    }
    // Runs after the first painter has ended, as it writes to the image's pixels directly, and
    // before the shape is drawn, which has to stay sharp.
    blur(shadow, blurRadius / 2 * dpr);
    {
        QPainter p(&shadow);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-left - bounds.x(), -top - bounds.y());
        shape(p);
    }
    if (origin)
        *origin = QPointF(left, top);
    return QPixmap::fromImage(shadow);
}
}
