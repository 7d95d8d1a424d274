#include "editor/scene/SceneView.h"

#include "app/settings/Settings.h"
#include "editor/scene/MechanismView.h"
#include "editor/scene/SceneArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>

namespace {
using SceneArt::hex;

constexpr qreal shadowAlpha = 0.65;
constexpr qreal shadowDrop = 6;

bool studioStyle()
{
    return Settings::shared().paperStyle() == QLatin1String("studio");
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

QPixmap withRatio(QImage image, qreal dpr)
{
    image.setDevicePixelRatio(dpr);
    return QPixmap::fromImage(image);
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
        desk = {QPixmap::fromImage(image), QSizeF(size()), dpr, int(studio)};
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
        sheet = {QPixmap::fromImage(image), area, dpr, variant};
    }
    return sheet.pixmap;
}

const QPixmap &SceneView::lightFor(QSizeF area, qreal dpr)
{
    if (lamp.pixmap.isNull() || lamp.size != area || lamp.dpr != dpr) {
        const QImage scaled = light()
                                  .scaled(std::max(1, int(std::lround(area.width() * dpr))),
                                          std::max(1, int(std::lround(area.height() * dpr))), Qt::IgnoreAspectRatio,
                                          Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        lamp = {withRatio(scaled, dpr), area, dpr, 0};
    }
    return lamp.pixmap;
}

const QPixmap &SceneView::shadowSprite(qreal blurRadius, qreal dpr, qreal *margin)
{
    // A blurred square whose edges stretch: the shadow of any rectangle, drawn in nine parts.
    const qreal sigma = blurRadius / 2;
    const qreal M = std::ceil(3 * sigma + 1);
    *margin = M;
    const int variant = int(blurRadius);
    if (shadow.pixmap.isNull() || shadow.dpr != dpr || shadow.variant != variant) {
        const qreal side = 4 * M + 1;
        QImage image = SceneArt::canvas(QSizeF(side, side), dpr);
        {
            QPainter p(&image);
            p.fillRect(QRectF(M, M, 2 * M + 1, 2 * M + 1), QColor(0, 0, 0, int(std::lround(shadowAlpha * 255))));
        }
        SceneArt::blur(image, sigma * dpr);
        shadow = {QPixmap::fromImage(image), QSizeF(side, side), dpr, variant};
    }
    return shadow.pixmap;
}

void SceneView::paintSheetShadow(QPainter &painter, const QRectF &sheetRect, qreal blurRadius)
{
    qreal M = 0;
    const qreal dpr = SceneArt::ratioOf(painter);
    const QPixmap &sprite = shadowSprite(blurRadius, dpr, &M);
    const QRectF r = sheetRect.translated(0, shadowDrop);
    if (r.width() < 2 * M || r.height() < 2 * M) {
        painter.drawPixmap(r.adjusted(-M, -M, M, M), sprite, QRectF(QPointF(0, 0), sprite.size()));
        return;
    }
    // Columns and rows of the sprite, in logical units: outer band, the stretched middle, band.
    const qreal xs[4] = {r.left() - M, r.left() + M, r.right() - M, r.right() + M};
    const qreal ys[4] = {r.top() - M, r.top() + M, r.bottom() - M, r.bottom() + M};
    const qreal ss[4] = {0, 2 * M, 2 * M + 1, 4 * M + 1};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            if (row == 1 && col == 1)
                continue; // under the opaque sheet
            const QRectF target(QPointF(xs[col], ys[row]), QPointF(xs[col + 1], ys[row + 1]));
            const QRectF source(QPointF(ss[col] * dpr, ss[row] * dpr), QPointF(ss[col + 1] * dpr, ss[row + 1] * dpr));
            painter.drawPixmap(target, sprite, source);
        }
    }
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

    painter.drawPixmap(QPointF(0, 0), backdrop(dpr, studio));
    if (m.classic)
        MechanismView::drawClassicCarriage(painter, m.carriageFrame());

    const qreal top = std::max(paperTop, -H);
    const QRectF P = m.paperRect(top);
    if (P.isEmpty())
        return;
    paintSheetShadow(painter, P, studio ? 20 : 30);
    if (studio)
        painter.fillRect(QRectF(P.right(), top + 2, 1.5, std::max(P.bottom() - top - 2, 0.0)), hex(0xADA692));

    painter.save();
    painter.setClipRect(P);
    const QRectF visible = P.intersected(B);
    if (!visible.isEmpty()) {
        const QPixmap &surface = sheetSurface(m, dpr, studio, flat);
        const QRectF source(0, visible.top() * dpr, surface.width(), visible.height() * dpr);
        painter.drawPixmap(QRectF(P.left(), visible.top(), P.width(), visible.height()), surface, source);
    }
    if (!flat) {
        const qreal lw = std::max(700.0, 0.92 * m.paper().width());
        const qreal lh = std::min(770.0, 0.93 * H);
        const QRectF beam(headX - lw / 2, m.railY() - lh - 22 * m.scale(), lw, lh);
        const qreal opacity = (studio ? 0.48 : 1.0) * settings.light() * (headVisible ? 1.0 : 0.2);
        if (opacity > 0) {
            painter.setOpacity(opacity);
            painter.drawPixmap(beam.topLeft(), lightFor(beam.size(), dpr));
            painter.setOpacity(1);
        }
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(hex(0xFFF5DD, studio ? 0.6 : 0.4), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(P);
    painter.restore();
}

void SceneView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter);
}
