#include "editor/scene/SceneView.h"

#include "app/settings/Settings.h"
#include "editor/scene/MechanismView.h"
#include "editor/scene/SceneArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>
#include <vector>

namespace {
using SceneArt::blit;
using SceneArt::hex;

constexpr qreal shadowAlpha = 0.65;
constexpr qreal shadowDrop = 6;

bool studioStyle()
{
    return Settings::shared().paperStyle() == QLatin1String("studio");
}

// The raster engine hands a translucent fill of more than about a hundred device rows to its
// thread pool; for a line a pixel wide the hand-off costs far more than the fill itself.
void fillColumn(QPainter &painter, const QRectF &r, const QColor &colour, qreal dpr)
{
    const qreal step = 64 / dpr;
    for (qreal y = r.top(); y < r.bottom(); y += step)
        painter.fillRect(QRectF(r.left(), y, r.width(), std::min(step, r.bottom() - y)), colour);
}

QImage makeGrain()
{
    QImage image(256, 256, QImage::Format_RGBA8888);
    quint64 state = 7451794;
    for (int y = 0; y < 256; ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < 256; ++x) {
            state = state * 6364136223846793005ULL + 1;
            const bool dark = (state >> 32) & 1;
            uchar *px = row + 4 * x;
            px[0] = dark ? 45 : 255;
            px[1] = dark ? 39 : 250;
            px[2] = dark ? 30 : 235;
            px[3] = uchar((state >> 35) & 7);
        }
    }
    image.setDevicePixelRatio(2);
    return image;
}

QImage makeLight()
{
    QImage image(512, 512, QImage::Format_RGBA8888);
    for (int y = 0; y < 512; ++y) {
        uchar *row = image.scanLine(y);
        const double v = 1 - y / 511.0, u = 1 - v;
        const double c = 0.6 * std::pow(v, 0.65) + 0.028;
        const double s = std::pow(u, 1.1) * std::min(9 * u, 1.0);
        for (int x = 0; x < 512; ++x) {
            const double e = std::min(std::min(x, 511 - x) / 65.0, 1.0);
            const double d = (x / 511.0 - 0.5) / c;
            const double beam = std::exp(-1.3 * d * d) * s * e * e;
            const double gx = (x / 512.0 - 0.5) / 0.19, gy = v / 0.2;
            const double glow = std::exp(-gx * gx - gy * gy);
            uchar *px = row + 4 * x;
            px[0] = 255;
            px[1] = 218;
            px[2] = 151;
            px[3] = uchar(int(std::min((0.2 * glow + beam) * 245, 235.0)));
        }
    }
    return image;
}

}

SceneView::SceneView(QWidget *parent) : FlippedView(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

SceneMetrics SceneView::metrics() const
{
    const bool classic = Settings::shared().carriageStyle() == QLatin1String("classic") && !editing;
    return SceneMetrics(QSizeF(size()), classic, paperOffsetX);
}

const QImage &SceneView::grain()
{
    static const QImage image = makeGrain();
    return image;
}

const QImage &SceneView::light()
{
    static const QImage image = makeLight();
    return image;
}

const QPixmap &SceneView::backdrop(qreal dpr, bool studio)
{
    if (desk.pixmap.isNull() || desk.size != QSizeF(size()) || desk.dpr != dpr || desk.variant != int(studio)) {
        const QRectF B = rect();
        QImage image = SceneArt::canvas(B.size(), dpr);
        QPainter p(&image);
        p.fillRect(B, hex(studio ? 0x191A1B : 0x141311));
        // The glow's centre sits 0.6 of the half-height below the middle; it reaches the
        // corners of a rectangle centred on it.
        const QPointF centre(B.width() / 2, B.height() / 2 + 0.6 * B.height() / 2);
        QRadialGradient glow(centre, std::hypot(B.width(), B.height()) / 2);
        glow.setColorAt(0, hex(studio ? 0x303032 : 0x322B22));
        glow.setColorAt(1, hex(studio ? 0x161718 : 0x141311));
        p.fillRect(B, glow);
        p.end();
        // Opaque, so a frame copies it instead of blending it.
        desk = {SceneArt::devicePixmap(image.convertToFormat(QImage::Format_RGB32)), QSizeF(size()), dpr, int(studio)};
    }
    return desk.pixmap;
}

const QPixmap &SceneView::sheetSurface(const SceneMetrics &m, qreal dpr, bool studio, bool flat)
{
    // One image of the sheet's surface, as wide as the sheet and as high as the view: the tint
    // runs down the view, the grain and the side shading travel with the sheet.
    const QSizeF area(m.paper().width(), height());
    const int variant = int(studio) | (int(flat) << 1);
    if (sheet.pixmap.isNull() || sheet.size != area || sheet.dpr != dpr || sheet.variant != variant) {
        const QRectF box(QPointF(0, 0), area);
        QImage image = SceneArt::canvas(area, dpr);
        QPainter p(&image);
        if (flat) {
            p.fillRect(box, hex(studio ? 0xEEE7D7 : 0xDDD3BB));
        } else {
            QLinearGradient tint(box.topLeft(), box.bottomLeft());
            const quint32 colours[3] = {studio ? 0xD8D0BFu : 0xA39A89u, studio ? 0xD0C7B5u : 0x968E80u,
                                        studio ? 0xDAD2C2u : 0x999080u};
            for (int i = 0; i < 3; ++i)
                tint.setColorAt(i / 2.0, hex(colours[i]));
            p.fillRect(box, tint);
        }
        p.fillRect(box, QBrush(grain()));
        if (!flat) {
            const qreal a1 = studio ? 0.035 : 0.14, a2 = studio ? 0.045 : 0.15;
            QLinearGradient shade(box.topLeft(), box.topRight());
            shade.setColorAt(0, QColor(0, 0, 0, int(std::lround(a1 * 255))));
            shade.setColorAt(1 / 3.0, Qt::transparent);
            shade.setColorAt(2 / 3.0, Qt::transparent);
            shade.setColorAt(1, QColor(0, 0, 0, int(std::lround(a2 * 255))));
            p.fillRect(box, shade);
        }
        p.end();
        sheet = {SceneArt::devicePixmap(image.convertToFormat(QImage::Format_RGB32)), area, dpr, variant};
    }
    return sheet.pixmap;
}

const QPixmap &SceneView::lightFor(QSizeF area, qreal dpr, qreal opacity)
{
    // Scaled once per size; the opacity is multiplied in once per value (light preference,
    // paper style, head shown), which is faster to draw than a blend at partial opacity.
    const int level = int(std::lround(opacity * 1000));
    if (lamp.pixmap.isNull() || lamp.size != area || lamp.dpr != dpr) {
        lampScaled = light()
                         .scaled(std::max(1, int(std::lround(area.width() * dpr))),
                                 std::max(1, int(std::lround(area.height() * dpr))), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        lamp = {QPixmap(), area, dpr, -1};
    }
    if (lamp.variant != level) {
        QImage faded(lampScaled.size(), QImage::Format_ARGB32_Premultiplied);
        faded.fill(Qt::transparent);
        QPainter p(&faded);
        p.setOpacity(opacity);
        p.drawImage(0, 0, lampScaled);
        p.end();
        lamp.pixmap = SceneArt::devicePixmap(faded);
        lamp.variant = level;
    }
    return lamp.pixmap;
}

const QPixmap &SceneView::shadowSprite(qreal blurRadius, qreal dpr, qreal *margin)
{
    // The shadow of a sheet as wide as the paper and taller than the view, made once per size;
    // a frame draws only the bands that show beside and above the opaque sheet.
    const qreal M = std::ceil(1.5 * blurRadius + 1);
    *margin = M;
    const QSizeF area(metrics().paper().width() + 2 * M, height() + 2 * M + shadowDrop + 8);
    const int variant = int(blurRadius);
    if (shadow.pixmap.isNull() || shadow.dpr != dpr || shadow.variant != variant || shadow.size != area) {
        const QImage image = SceneArt::rectShadow(QSizeF(area.width() - 2 * M, area.height() - 2 * M), dpr,
                                                   shadowAlpha, blurRadius, M, true);
        shadow = {SceneArt::devicePixmap(image), area, dpr, variant};
    }
    return shadow.pixmap;
}

void SceneView::paintSheetShadow(QPainter &painter, const QRectF &sheetRect, qreal blurRadius, bool scaled)
{
    qreal M = 0;
    const qreal dpr = SceneArt::ratioOf(painter);
    const QPixmap &sprite = shadowSprite(blurRadius, dpr, &M);
    const QRectF r = sheetRect.translated(0, shadowDrop);
    const qreal tall = std::min(r.height() + M, shadow.size.height() - M);
    auto band = [&](const QRectF &source) {
        const QRectF target(QPointF(r.left() - M + source.left(), r.top() - M + source.top()), source.size());
        const QRect part = QRectF(source.topLeft() * dpr, source.size() * dpr).toRect();
        if (scaled)
            SceneArt::drawScaled(painter, target.topLeft(), sprite, part);
        else
            blit(painter, target.topLeft(), sprite, part);
    };
    band(QRectF(0, 0, shadow.size.width(), M));
    band(QRectF(0, M, M, tall));
    band(QRectF(M + r.width(), M, M, tall));
}

void SceneView::paint(QPainter &painter)
{
    const Settings &settings = Settings::shared();
    const qreal dpr = SceneArt::ratioOf(painter);
    const QRectF B = rect();
    const qreal H = B.height();
    const bool studio = studioStyle();
    const SceneMetrics m = metrics();
    const bool flat = editing || settings.highContrast();

    const qreal top = std::max(paperTop, -H);
    const QRectF P = m.paperRect(top);
    // The sheet is opaque: the desk is copied only around it.
    const QRect inner = QRectF(std::ceil(P.left()), std::ceil(P.top()), std::floor(P.width()) - 1,
                               std::floor(P.height()) - 1).toRect();
    // In device pixels, each piece a rectangle so that it is copied without a clip mask.
    const QRect device(QPoint(0, 0), (QSizeF(size()) * dpr).toSize());
    const QRect innerDevice(QRectF(QPointF(inner.topLeft()) * dpr, QSizeF(inner.size()) * dpr).toRect());
    const QRegion around = QRegion(device) - QRegion(innerDevice);
    if (m.classic) {
        // The carriage travels with the sheet: desk, platen and shadow are drawn afresh.
        const QPixmap &deskPixmap = backdrop(dpr, studio);
        painter.save();
        painter.setClipRegion(QRegion(rect()) - QRegion(inner), painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        SceneArt::drawScaled(painter, QPointF(0, 0), deskPixmap);
        MechanismView::drawClassicCarriage(painter, m.carriageFrame());
        if (!P.isEmpty())
            paintSheetShadow(painter, P, studio ? 20 : 30, true);
        painter.restore();
    } else {
        // The sheet only moves when the text scrolls: the desk keeps its shadow until then.
        if (settled.pixmap.isNull() || settled.dpr != dpr || settled.sheet != P || settled.variant != int(studio)
            || settled.size != QSizeF(size())) {
            QImage composed = backdrop(dpr, studio).toImage();
            composed.setDevicePixelRatio(dpr);
            QPainter p(&composed);
            if (!P.isEmpty())
                paintSheetShadow(p, P, studio ? 20 : 30);
            p.end();
            settled = {SceneArt::devicePixmap(std::move(composed)), QSizeF(size()), dpr, int(studio), P};
        }
        for (const QRect &piece : around)
            blit(painter, QPointF(piece.topLeft()) / dpr, settled.pixmap, piece);
    }
    if (P.isEmpty())
        return;
    if (studio)
        fillColumn(painter, QRectF(P.right(), top + 2, 1.5, std::max(P.bottom() - top - 2, 0.0)), hex(0xADA692), dpr);

    painter.save();
    painter.setClipRect(P);
    const QRectF visible = P.intersected(B);
    if (!visible.isEmpty())
        blit(painter, QPointF(P.left(), 0), sheetSurface(m, dpr, studio, flat));
    if (!flat) {
        const QRectF beam = m.lampLight(headX);
        const qreal opacity = (studio ? 0.48 : 1.0) * settings.light() * (headVisible ? 1.0 : 0.2);
        if (opacity > 0)
            blit(painter, beam.topLeft(), lightFor(beam.size(), dpr, opacity));
    }
    // The inner half of a one-point stroke along the sheet's edge.
    // Below ratio 2 half a point is less than a pixel: one pixel at the matching share instead.
    const qreal half = std::max(0.5, 1.0 / dpr);
    const QColor edge = hex(0xFFF5DD, (studio ? 0.6 : 0.4) * 0.5 / half);
    painter.fillRect(QRectF(P.left(), P.top(), P.width(), half), edge);
    painter.fillRect(QRectF(P.left(), P.bottom() - half, P.width(), half), edge);
    fillColumn(painter, QRectF(P.left(), P.top() + half, half, P.height() - 2 * half), edge, dpr);
    fillColumn(painter, QRectF(P.right() - half, P.top() + half, half, P.height() - 2 * half), edge, dpr);
    painter.restore();
}

void SceneView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter);
}
