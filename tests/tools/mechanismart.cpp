// Draws the classic machine's two bitmaps: the body ("ClassicBody.png", 1719 x 915, the
// typebar basket with its resting typebars, the front plate and a blank keyboard) and the
// platen ("ClassicPlaten.png", 2129 x 739, the roller with its knobs). Run
//   mechanismart resources/Mechanism
// and commit the two PNGs. No lettering anywhere: the key tops are blank.
#include "editor/scene/MechanismView.h"
#include "editor/scene/TypebarLayout.h"

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>

namespace {
QColor rgb(quint32 hex, qreal alpha = 1)
{
    QColor colour = QColor::fromRgb(QRgb(hex));
    colour.setAlphaF(float(alpha));
    return colour;
}

QLinearGradient vertical(qreal top, qreal bottom, std::initializer_list<std::pair<qreal, quint32>> stops)
{
    QLinearGradient gradient(0, top, 0, bottom);
    for (const auto &[at, colour] : stops)
        gradient.setColorAt(at, rgb(colour));
    return gradient;
}

// The enamelled shell: narrower at the top, rounded shoulders, standing on the bottom edge.
QPainterPath shell(qreal W, qreal H)
{
    // Square shoulders, so a sheet moved far with the carriage still ends behind the body.
    QPainterPath path;
    path.moveTo(0.04 * W, 0.05 * H);
    path.lineTo(0.96 * W, 0.05 * H);
    path.cubicTo(0.985 * W, 0.05 * H, 0.992 * W, 0.08 * H, 0.993 * W, 0.13 * H);
    path.lineTo(0.999 * W, 0.95 * H);
    path.cubicTo(0.999 * W, 0.99 * H, 0.99 * W, 1.0 * H, 0.965 * W, 1.0 * H);
    path.lineTo(0.035 * W, 1.0 * H);
    path.cubicTo(0.01 * W, 1.0 * H, 0.001 * W, 0.99 * H, 0.001 * W, 0.95 * H);
    path.lineTo(0.007 * W, 0.13 * H);
    path.cubicTo(0.008 * W, 0.08 * H, 0.015 * W, 0.05 * H, 0.04 * W, 0.05 * H);
    path.closeSubpath();
    return path;
}

void drawKey(QPainter &p, QPointF centre, qreal r)
{
    // Chrome rim, then a blank ivory top with a soft shine.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 120));
    p.drawEllipse(centre + QPointF(0, r * 0.35), r * 1.12, r * 1.05);
    QRadialGradient rim(centre - QPointF(r * 0.3, r * 0.4), r * 1.6);
    rim.setColorAt(0, rgb(0xF2F0EA));
    rim.setColorAt(0.5, rgb(0x8C8A84));
    rim.setColorAt(1, rgb(0x2B2A27));
    p.setBrush(rim);
    p.drawEllipse(centre, r, r * 0.92);
    QRadialGradient top(centre - QPointF(r * 0.25, r * 0.3), r);
    top.setColorAt(0, rgb(0x3A3935));
    top.setColorAt(1, rgb(0x141412));
    p.setBrush(top);
    p.drawEllipse(centre, r * 0.8, r * 0.72);
    p.setBrush(QColor(255, 255, 255, 28));
    p.drawEllipse(centre - QPointF(r * 0.2, r * 0.3), r * 0.42, r * 0.22);
}

QImage body()
{
    const qreal W = 1719, H = 915;
    QImage image(int(W), int(H), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = shell(W, H);

    // Shell in black enamel with a lit upper edge and darker lower skirt.
    p.fillPath(outline, vertical(0.05 * H, H, {{0, 0x3A3A36}, {0.05, 0x1E1E1C}, {0.5, 0x151513}, {1, 0x0B0B0A}}));
    p.save();
    p.setClipPath(outline);
    QLinearGradient sides(0, 0, W, 0);
    sides.setColorAt(0, QColor(0, 0, 0, 110));
    sides.setColorAt(0.12, QColor(255, 255, 255, 10));
    sides.setColorAt(0.5, QColor(255, 255, 255, 0));
    sides.setColorAt(0.88, QColor(255, 255, 255, 10));
    sides.setColorAt(1, QColor(0, 0, 0, 110));
    p.fillRect(QRectF(0, 0, W, H), sides);
    p.restore();
    p.strokePath(outline, QPen(rgb(0x5A5850, 0.8), 2.5));

    // The paper scale under the typing line, and the front plate below it.
    const QRectF scale(0.03 * W, 0.028 * H, 0.94 * W, 0.034 * H);
    p.fillRect(scale, vertical(scale.top(), scale.bottom(), {{0, 0xEDEBE4}, {0.45, 0x9C9A92}, {1, 0x4A4944}}));
    p.setPen(QPen(rgb(0x2E2D29, 0.7), 1.5));
    for (int i = 0; i <= 86; ++i) {
        const qreal x = scale.left() + scale.width() * i / 86.0;
        p.drawLine(QPointF(x, scale.top() + 2), QPointF(x, scale.top() + (i % 5 == 0 ? 0.6 : 0.35) * scale.height()));
    }

    // Ribbon spools and the ribbon running to the type guide at the printing point.
    for (const qreal cx : {0.2 * W, 0.8 * W}) {
        const QPointF c(cx, 0.135 * H);
        QRadialGradient spool(c - QPointF(20, 20), 0.07 * W);
        spool.setColorAt(0, rgb(0xE8E6DF));
        spool.setColorAt(0.6, rgb(0x7B7972));
        spool.setColorAt(1, rgb(0x2A2926));
        p.setPen(QPen(rgb(0x151513), 3));
        p.setBrush(spool);
        p.drawEllipse(c, 0.062 * W, 0.062 * W * 0.42);
        p.setBrush(rgb(0x1A1412));
        p.drawEllipse(c, 0.036 * W, 0.036 * W * 0.42);
        p.setBrush(rgb(0xBDBAB1));
        p.drawEllipse(c, 0.008 * W, 0.008 * W * 0.6);
    }
    const QRectF ribbon(0.26 * W, 0.165 * H, 0.48 * W, 0.03 * H);
    p.fillRect(ribbon, vertical(ribbon.top(), ribbon.bottom(), {{0, 0x2A1E1C}, {0.5, 0x6E1F1B}, {1, 0x1C1211}}));

    // The basket: a dark well behind the fan of typebars.
    QPainterPath well;
    well.addEllipse(QPointF(0.5 * W, 0.29 * H), 0.45 * W, 0.49 * H);
    QPainterPath cut;
    cut.addRect(QRectF(0, 0.205 * H, W, H));
    well = well.intersected(cut);
    QRadialGradient depth(QPointF(0.5 * W, 0.32 * H), 0.5 * W);
    depth.setColorAt(0, rgb(0x050505));
    depth.setColorAt(0.7, rgb(0x0C0C0B));
    depth.setColorAt(1, rgb(0x1A1A18));
    p.fillPath(well, depth);
    p.strokePath(well, QPen(rgb(0x4E4C45, 0.9), 3));

    // The segment that holds the pivots, a polished arc.
    QPainterPath segment;
    const int n = TypebarLayout::count;
    for (int i = 0; i < n; ++i) {
        const QPointF pivot = MechanismView::spokePivot(i);
        const QPointF at(pivot.x() * W, pivot.y() * H);
        if (i == 0)
            segment.moveTo(at);
        else
            segment.lineTo(at);
    }
    p.strokePath(segment, QPen(rgb(0x9A978D), 0.016 * W, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.strokePath(segment, QPen(rgb(0xD9D6CC), 0.005 * W, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

    // The resting typebars, by the same rule the striking bar follows.
    const QRectF frame(0, 0, W, H);
    for (int i = 0; i < n; ++i)
        MechanismView::drawTypebar(p, frame, i, 0, 1);

    // The type guide the slugs strike through, at the printing point.
    const QPointF printing(0.5 * W, 0.18 * H);
    p.setPen(QPen(rgb(0xD8D5CB), 4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(printing - QPointF(0.018 * W, 0.02 * H), QSizeF(0.036 * W, 0.04 * H)), 6, 6);

    // The keyboard: four staggered rows of blank keys and a space bar.
    const qreal rows[4] = {0.785, 0.843, 0.901, 0.959};
    const int counts[4] = {12, 11, 11, 10};
    for (int r = 0; r < 4; ++r) {
        // Each row a little wider than the one above it, as the keyboard slopes toward the typist.
        const qreal pitch = 0.047 + r * 0.002;
        const qreal stagger = (r % 2) * pitch * 0.25;
        for (int k = 0; k < counts[r]; ++k) {
            const qreal u = 0.5 + (k - (counts[r] - 1) / 2.0) * pitch + stagger;
            drawKey(p, QPointF(u * W, rows[r] * H), 0.0132 * W);
        }
    }
    return image;
}

QImage platen()
{
    const qreal W = 2129, H = 739;
    QImage image(int(W), int(H), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // The carriage frame behind the roller.
    const QRectF frame(0.035 * W, 0.2 * H, 0.93 * W, 0.56 * H);
    p.fillRect(frame, vertical(frame.top(), frame.bottom(), {{0, 0x2C2B28}, {0.5, 0x191917}, {1, 0x0E0E0D}}));
    const QRectF bar(0.03 * W, 0.16 * H, 0.94 * W, 0.05 * H);
    p.fillRect(bar, vertical(bar.top(), bar.bottom(), {{0, 0xF0EEE7}, {0.5, 0x9B9991}, {1, 0x3D3C38}}));

    // The rubber roller, lit from above.
    const QRectF roller(0.06 * W, 0.3 * H, 0.88 * W, 0.4 * H);
    p.fillRect(roller, vertical(roller.top(), roller.bottom(),
                                {{0, 0x0C0C0C}, {0.18, 0x3A3A38}, {0.32, 0x222221}, {0.7, 0x0E0E0E}, {1, 0x050505}}));
    // Its steel ends.
    for (const qreal x : {0.06 * W, 0.94 * W - 0.012 * W}) {
        const QRectF end(x, roller.top(), 0.012 * W, roller.height());
        p.fillRect(end, vertical(end.top(), end.bottom(), {{0, 0xB9B6AD}, {0.3, 0xEEECE5}, {1, 0x3A3935}}));
    }
    // The knobs, ribbed.
    for (const qreal x : {0.0, 0.94 * W + 0.001 * W}) {
        const QRectF knob(x + 0.004 * W, 0.22 * H, 0.052 * W, 0.56 * H);
        QPainterPath path;
        path.addRoundedRect(knob, 0.012 * W, 0.012 * W);
        p.fillPath(path, vertical(knob.top(), knob.bottom(), {{0, 0x1A1A19}, {0.25, 0x5A5955}, {0.45, 0x2A2A28}, {1, 0x080808}}));
        p.setPen(QPen(QColor(0, 0, 0, 140), 3));
        for (int i = 1; i < 9; ++i) {
            const qreal xx = knob.left() + knob.width() * i / 9.0;
            p.drawLine(QPointF(xx, knob.top() + 6), QPointF(xx, knob.bottom() - 6));
        }
        p.strokePath(path, QPen(rgb(0x6A6862, 0.8), 2));
    }
    return image;
}
}

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: mechanismart DIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    if (!body().save(dir + QStringLiteral("/ClassicBody.png")) || !platen().save(dir + QStringLiteral("/ClassicPlaten.png"))) {
        std::fprintf(stderr, "mechanismart: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
