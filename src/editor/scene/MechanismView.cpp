/*
 * Draws the typing machinery in one widget: a rail with a travelling head in the minimal style, or
 * a body bitmap with one striking typebar in the classic style. Moving, showing or resizing the
 * view ends in updateIndicator, which keeps the child lamps in step with the head, the scale and
 * the style. Painting reads the stored state afresh, so a new strike or spoke shows at the next
 * paint. The costly parts, blurred shadows and scaled bitmaps, are kept as device-pixel sprites
 * and rebuilt when the size, scale or pixel ratio they were made for changes.
 */
#include "editor/scene/MechanismView.h"

#include "app/settings/Settings.h"
#include "editor/scene/SceneArt.h"
#include "editor/scene/SceneMetrics.h"
#include "editor/scene/TypebarLayout.h"
#include "platform/Bundle.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>
#include <cmath>

namespace {
using SceneArt::blit;
using SceneArt::hex;

// Gives no value both when no path is found and when the file cannot be decoded, so callers have a
// single case to check.
std::optional<QImage> loadImage(const QString &name)
{
    const QString path = Bundle::resource(name, QStringLiteral("png"), QStringLiteral("Mechanism"));
    if (path.isEmpty())
        return std::nullopt;
    QImage image(path);
    if (image.isNull())
        return std::nullopt;
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Asked again at each paint, so a change of style shows at the next one; the lamps follow only
// when updateIndicator runs.
bool classicStyle()
{
    return Settings::shared().carriageStyle() == QLatin1String("classic");
}

// Colours spread evenly from the rectangle's top (vertical) or left (horizontal) edge.
QLinearGradient evenGradient(const QRectF &rect, bool vertical, std::initializer_list<quint32> colours,
                             qreal alpha = 1.0)
{
    // The gradient lies in the painter's coordinates, not the shape's, so the rectangle given here
    // has to be the one being filled.
    QLinearGradient gradient(rect.topLeft(), vertical ? rect.bottomLeft() : rect.topRight());
    const int n = int(colours.size());
    int i = 0;
    // Four colours land at 0, 1/3, 2/3 and 1. A single colour goes to 0, which avoids dividing by
    // n - 1 = 0.
    for (const quint32 colour : colours)
        gradient.setColorAt(n > 1 ? qreal(i++) / (n - 1) : 0, hex(colour, alpha));
    return gradient;
}

QPainterPath rounded(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The largest centred band of fully opaque rows and columns, found by growing from the middle.
QRect opaqueCore(const QImage &image)
{
    const int w = image.width(), h = image.height();
    auto opaqueRow = [&](int y, int x0, int x1) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = x0; x < x1; ++x)
            if (qAlpha(row[x]) != 255)
                return false;
        return true;
    };
    // Columns at 4 % and 96 %, then rows down from the middle until one is not opaque.
    const int x0 = int(w * 0.04), x1 = int(w * 0.96);
    // One translucent pixel in the tested part of the middle row gives an empty result, and
    // paintClassic then blends the whole body.
    int top = h / 2, bottom = h / 2;
    if (!opaqueRow(top, x0, x1))
        return {};
    while (top > 0 && opaqueRow(top - 1, x0, x1))
        --top;
    while (bottom < h - 1 && opaqueRow(bottom + 1, x0, x1))
        ++bottom;
    // This constructor takes inclusive corners, hence x1 - 1: an image 1000 pixels wide gives
    // columns 40 to 959.
    return QRect(QPoint(x0, top), QPoint(x1 - 1, bottom));
}

// A pre-scaled copy of a bitmap for one target size in device pixels, so a frame only blits it.
QPixmap scaledFor(const QImage &image, QSizeF size, qreal dpr)
{
    // At least one pixel each way, since scaling to zero would give a null image.
    return SceneArt::devicePixmap(image.scaled(std::max(1, int(std::lround(size.width() * dpr))),
                                               std::max(1, int(std::lround(size.height() * dpr))),
                                               Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// shadowedSprite returns a pixmap that carries the target's pixel ratio. This copy has ratio 1,
// which blit needs to map pixels one to one.
QPixmap deviceCopy(const QPixmap &sprite)
{
    return SceneArt::devicePixmap(sprite.toImage());
}
}

// The middle spoke stays selected until selectSpoke is called. The lamps are a child widget, so Qt
// deletes them with this view.
MechanismView::MechanismView(QWidget *parent)
    : FlippedView(parent), lamps(new CarriageIndicatorView(this)), spoke(TypebarLayout::count / 2)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    updateIndicator();
}

// The lamps move at once; the head beneath them is drawn at its new place by the next paint.
void MechanismView::setHeadX(qreal x)
{
    head = x;
    updateIndicator();
}

void MechanismView::setHeadVisible(bool visible)
{
    showHead = visible;
    updateIndicator();
}

void MechanismView::setVisible(bool visible)
{
    // The base call comes first because updateIndicator reads isHidden, which must already hold
    // the new state.
    FlippedView::setVisible(visible);
    updateIndicator();
}

// Both limits must be reached for full size: 1100 by 650 gives 1, while 1099 by 900 gives 0.78.
qreal MechanismView::scale() const
{
    return (width() < 1100 || height() < 650) ? 0.78 : 1.0;
}

QRectF MechanismView::classicFrame() const
{
    return SceneMetrics::classicFrame(QSizeF(size()));
}

bool MechanismView::windowAllowsPulse() const
{
    // When set, this function decides alone and the real window is not asked.
    if (windowShowsPulse)
        return windowShowsPulse();
    const QWidget *top = window();
    const QWindow *handle = top->windowHandle();
    // The handle is null until the native window exists, which counts as no pulse.
    return handle && top->isActiveWindow() && handle->isExposed() && !top->isMinimized();
}

void MechanismView::updateIndicator()
{
    const qreal s = scale();
    // The same rectangle as the pill in paintMinimal, so the two must change together. With the
    // head at 450, a height of 800 and scale 1 it is 160 by 62 at (370, 627).
    lamps->setGeometry(QRectF(head - 80 * s, 0.82 * height() - 29 * s, 160 * s, 62 * s).toRect());
    lamps->setScale(s);
    // isHidden tells whether this view itself was hidden, not whether its window is on screen, so
    // the lamps are also set up for a window not yet shown.
    const bool hidden = isHidden() || !showHead || classicStyle();
    lamps->setVisible(!hidden);
    lamps->setPulsing(!hidden && Settings::shared().motionEnabled() && windowAllowsPulse());
}

QPointF MechanismView::spokeTip(int index, qreal progress)
{
    const double theta = TypebarLayout::angle(index);
    const QPointF rest(0.5 + 0.41 * std::sin(theta), 0.29 + 0.45 * std::cos(theta));
    const double e = progress >= 0 ? std::sin(std::min(progress, 1.0) * M_PI / 2) : 0.0;
    return rest + e * (QPointF(0.5, 0.18) - rest);
}

QPointF MechanismView::spokePivot(int index)
{
    const double theta = TypebarLayout::angle(index);
    return {0.5 + 0.13 * std::sin(theta), 0.31 + 0.1 * std::cos(theta)};
}

// Loaded once, at the first call. A failed load is remembered too, so it is not tried again while
// the program runs.
const std::optional<QImage> &MechanismView::classicImage()
{
    static const std::optional<QImage> image = loadImage(QStringLiteral("ClassicBody"));
    return image;
}

const std::optional<QImage> &MechanismView::platenImage()
{
    static const std::optional<QImage> image = loadImage(QStringLiteral("ClassicPlaten"));
    return image;
}

void MechanismView::drawClassicCarriage(QPainter &painter, const QRectF &rect)
{
    const std::optional<QImage> &image = platenImage();
    if (!image || rect.isEmpty())
        return;
    // One scaled copy per window size and ratio, so several windows do not rescale in turn.
    static QHash<QString, QPixmap> cache;
    const qreal dpr = SceneArt::ratioOf(painter);
    const QString key = QStringLiteral("%1x%2@%3").arg(rect.width()).arg(rect.height()).arg(dpr);
    auto found = cache.find(key);
    if (found == cache.end()) {
        // The ninth distinct key empties the whole cache. This happens before the insert, so the
        // iterator kept in found stays valid.
        if (cache.size() >= 8)
            cache.clear();
        found = cache.insert(key, scaledFor(*image, rect.size(), dpr));
    }
    SceneArt::drawScaled(painter, rect.topLeft(), *found);
}

void MechanismView::resizeEvent(QResizeEvent *)
{
    updateIndicator();
}

void MechanismView::showEvent(QShowEvent *)
{
    updateIndicator();
}

void MechanismView::changeEvent(QEvent *event)
{
    // windowAllowsPulse depends on both the active and the minimized state, so either change has
    // to be followed by a fresh decision.
    if (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowStateChange)
        updateIndicator();
    FlippedView::changeEvent(event);
}

void MechanismView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter);
}

void MechanismView::paint(QPainter &painter)
{
    if (classicStyle())
        paintClassic(painter);
    else
        paintMinimal(painter);
}

void MechanismView::paintWithIndicator(QPainter &painter)
{
    paint(painter);
    CarriageIndicatorView *lamps = indicator();
    // Tested with isHidden because isVisible would be false for a view rendered offscreen whose
    // window was never shown.
    if (lamps->isHidden())
        return;
    painter.save();
    // The lamps paint in their own coordinates, so the origin is moved to where the child sits in
    // this view.
    painter.translate(lamps->geometry().topLeft());
    lamps->paint(painter);
    painter.restore();
}

void MechanismView::paintMinimal(QPainter &painter)
{
    const qreal dpr = SceneArt::ratioOf(painter);
    const qreal s = scale();
    const qreal W = width();
    const qreal railY = 0.82 * height();

    // The head's position is not part of the key, so a moving head reuses the strip. The height
    // is, through size(), because the stored origin contains railY.
    if (rail.pixmap.isNull() || railFor != size() || railDpr != dpr) {
        const QRectF bed(0, railY - 9 * s, W, 25 * s);
        const qreal x0 = 0.07 * W, x1 = 0.93 * W;
        // The bed's shadow is a rectangle's: made directly, without blur passes.
        const qreal M = std::ceil(1.5 * 8 + 1);
        const QPointF corner(-M, railY - 16 * s - M); // the strip's top-left in the view
        // The strip holds the knobs, 39 * s high, then the shadow's drop of 7 and a margin M of 13
        // on every side.
        QImage strip = SceneArt::canvas(QSizeF(W + 2 * M, 39 * s + 7 + 2 * M), dpr);
        {
            QPainter p(&strip);
            p.setRenderHint(QPainter::Antialiasing);
            // From here on drawing uses the view's coordinates, as if the strip lay in its final
            // place.
            p.translate(-corner);
            // The shadow image has its own margin M around the rectangle, so it starts M further
            // up and left, and 7 lower for the drop.
            p.drawImage(QPointF(bed.left() - M, bed.top() + 7 - M), SceneArt::rectShadow(bed.size(), dpr, 0.7, 8, M));
            p.fillRect(bed, hex(0x13120F));
            for (const qreal o : {-7.0, 7.0}) {
                const QRectF bar(0, railY + o * s, W, 10 * s);
                p.fillRect(bar, evenGradient(bar, true, {0x151410, 0x666257, 0x22211D, 0x080807}));
            }
            // The knobs sit 10 * s inside x0 and x1. At a width of 1200 and scale 1 they span 94
            // to 118 and 1082 to 1106, between 84 and 1116.
            for (const QPointF at : {QPointF(x0 + 10 * s, railY - 16 * s), QPointF(x1 - 34 * s, railY - 16 * s)}) {
                const QRectF knob(at, QSizeF(24 * s, 39 * s));
                p.fillPath(rounded(knob, 4 * s), evenGradient(knob, false, {0x11100E, 0x38352F, 0x15130F}));
            }
        }
        rail.pixmap = SceneArt::devicePixmap(std::move(strip));
        rail.origin = corner;
        railFor = size();
        railDpr = dpr;
    }
    blit(painter, rail.origin, rail.pixmap);

    if (!showHead)
        return;

    // The arm and the slug, with the head's x and top at the origin. The arm's shadow is one
    // sprite of the longest arm, shown from the slug down, so a stroke never builds a sprite.
    if (armsFor != s || armsDpr != dpr) {
        // Reaches from 47 * s above the head's top, the height of a full strike, to 3 * s below
        // it, where the head covers the end.
        const QRectF stem(-3 * s, -47 * s, 6 * s, 50 * s);
        const QRectF slug(-15 * s, -3 * s, 30 * s, 7 * s);
        stemSprite.pixmap = deviceCopy(SceneArt::shadowedSprite(
            stem, dpr, 0.8, QPointF(1, 7), 10, [&](QPainter &p) { p.fillPath(rounded(stem, 1), Qt::black); },
            [&](QPainter &p) { p.fillPath(rounded(stem, 1), hex(0x272016)); }, &stemSprite.origin));
        // shadowedSprite writes an origin relative to the stem's top-left; adding that corner
        // makes it relative to the head's x and top.
        stemSprite.origin += stem.topLeft();
        slugSprite.pixmap = deviceCopy(SceneArt::shadowedSprite(
            slug, dpr, 0.8, QPointF(1, 7), 10, [&](QPainter &p) { p.fillPath(rounded(slug, 1), Qt::black); },
            [&](QPainter &p) { p.fillPath(rounded(slug, 1), hex(0x272016)); }, &slugSprite.origin));
        slugSprite.origin += slug.topLeft();
        armsFor = s;
        armsDpr = dpr;
    }
    // A strike outside 0 to 1 is clamped, since the stem sprite is only long enough for a lift of
    // 14 * s.
    const qreal L = std::clamp(strike, 0.0, 1.0) * 14 * s;
    const QPointF headTop(head, railY - 29 * s);
    const qreal T = headTop.y() - 33 * s - L;
    painter.save();
    // Cuts the stem at T. At rest its upper 14 * s are hidden, and a full strike uncovers all of
    // it.
    painter.setClipRect(QRectF(0, T, width(), height()));
    blit(painter, headTop + stemSprite.origin, stemSprite.pixmap);
    painter.restore();
    // Drawn after the clip is lifted, because the slug and its shadow reach above T.
    blit(painter, QPointF(head, T) + slugSprite.origin, slugSprite.pixmap);
    // The height grows by the same L that raises the top, so the lower end stays 2 * s above the
    // head's top throughout the stroke.
    painter.fillRect(QRectF(head - 1.5 * s, T + 4 * s, 1.5 * s, 27 * s + L), hex(0xC09458));

    if (headSprite.pixmap.isNull() || headFor != s || headDpr != dpr) {
        const QRectF R(-80 * s, 0, 160 * s, 62 * s);
        const QPainterPath pill = rounded(R, 31 * s);
        headSprite.pixmap = deviceCopy(SceneArt::shadowedSprite(
            R, dpr, 0.85, QPointF(0, 10 * s), 12 * s, [&](QPainter &p) { p.fillPath(pill, Qt::black); },
            [&](QPainter &p) {
                p.fillPath(pill, hex(0x302D26));
                p.fillPath(pill, evenGradient(R, true, {0x696254, 0x484339, 0x36322A, 0x25221C}));
                p.strokePath(pill, QPen(hex(0xA49A81, 0.35), 1));
                p.strokePath(rounded(R.adjusted(5 * s, 5 * s, -5 * s, -5 * s), 25 * s), QPen(hex(0xB6AA8F, 0.1), 2 * s));
                p.setPen(Qt::NoPen);
                p.setBrush(hex(0xFFD189, 0.8));
                p.drawEllipse(QRectF(-18 * s, 0, 36 * s, 2 * s));
            },
            &headSprite.origin));
        headSprite.origin += R.topLeft();
        headFor = s;
        headDpr = dpr;
    }
    // Painted last so that it covers the lower end of the stem.
    blit(painter, headTop + headSprite.origin, headSprite.pixmap);
}

void MechanismView::paintClassic(QPainter &painter)
{
    const std::optional<QImage> &image = classicImage();
    if (!image)
        return;
    const qreal dpr = SceneArt::ratioOf(painter);
    const QRectF F = classicFrame();
    if (body.isNull() || bodyFor != F.size() || bodyDpr != dpr) {
        body = scaledFor(*image, F.size(), dpr);
        // Where the body is wholly opaque a frame copies it; only its edges are blended.
        const QImage scaled = body.toImage();
        // Measured on the scaled pixels, not the source image, because smooth scaling can soften
        // edges.
        bodyCore = opaqueCore(scaled);
        // Without an alpha channel the raster engine can copy the pixels instead of blending them.
        bodyCorePixmap = bodyCore.isEmpty() ? QPixmap()
                                            : QPixmap::fromImage(scaled.copy(bodyCore).convertToFormat(QImage::Format_RGB32));
        bodyFor = F.size();
        bodyDpr = dpr;
    }
    // On whole device pixels, so the copied core and the blended edges meet without a seam.
    const QPointF origin(std::round(F.left() * dpr) / dpr, std::round(F.top() * dpr) / dpr);
    if (bodyCore.isEmpty()) {
        SceneArt::drawScaled(painter, origin, body);
    } else {
        const QRect all(QPoint(0, 0), body.size());
        const QRect c = bodyCore;
        // The strips above, below, left and right of the core cover the rest without overlapping,
        // since a translucent pixel blended twice would come out too dark. QRect's bottom and
        // right are inclusive, hence the + 1: a core of rows 50 to 149 in a height of 200 leaves a
        // lower strip from 150 with 50 rows.
        for (const QRect &piece : {QRect(0, 0, all.width(), c.top()), QRect(0, c.bottom() + 1, all.width(), all.height() - c.bottom() - 1),
                                   QRect(0, c.top(), c.left(), c.height()), QRect(c.right() + 1, c.top(), all.width() - c.right() - 1, c.height())}) {
            if (!piece.isEmpty())
                SceneArt::drawScaled(painter, origin + QPointF(piece.topLeft()) / dpr, body, piece);
        }
        SceneArt::drawScaled(painter, origin + QPointF(c.topLeft()) / dpr, bodyCorePixmap);
    }
    // The bar fades in over the first twelfth of the stroke: a strike of 0.05 gives opacity 0.6,
    // and from about 0.083 it is full.
    if (strike > 0 && showHead)
        drawTypebar(painter, F, spoke, strike, std::min(strike * 12, 1.0));
}

void MechanismView::drawTypebar(QPainter &painter, const QRectF &F, int index, qreal progress, qreal a)
{
    const qreal w = F.width();
    auto inFrame = [&](QPointF unit) { return QPointF(F.left() + unit.x() * w, F.top() + unit.y() * F.height()); };
    const QPointF A = inFrame(spokePivot(index));
    const QPointF B = inFrame(spokeTip(index, progress));
    // The slug is drawn upright, its long side along y. A bar pointing straight up has atan2 = -90
    // degrees, so the added quarter turn leaves the slug unrotated.
    const qreal angle = std::atan2(B.y() - A.y(), B.x() - A.x()) + M_PI / 2;
    const QPointF shift(-0.0015 * w, 0);
    const QRectF slug(-0.0048 * w, -0.009 * w, 0.0096 * w, 0.018 * w);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A soft shadow of radius 2: the bar's outline in black a little wider, a few times.
    const QPointF shadowOffset(1.5, 1);
    // The shares add up to 1, and the widest stroke comes first. At full opacity the alphas are
    // 45, 62 and 71; the middle gets all three and ends near 0.55, while the rim gets only the
    // first.
    for (const auto &[grow, share] : {std::pair{2.0, 0.25}, std::pair{1.0, 0.35}, std::pair{0.0, 0.4}}) {
        const QColor shade(0, 0, 0, int(std::lround(255 * 0.7 * a * share)));
        painter.setPen(QPen(shade, w * 0.009 + grow, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(A + shadowOffset, B + shadowOffset);
        // The rotation is undone after each round, because the next line is given in the view's
        // coordinates again.
        painter.save();
        painter.translate(B + shadowOffset);
        painter.rotate(qRadiansToDegrees(angle));
        painter.fillPath(rounded(slug.adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2), 0.4 + grow / 2), shade);
        painter.restore();
    }
    // Three strokes, each narrower than the last, leave a dark rim, a light body and a thin
    // highlight. In a frame 1000 wide they are 9, 4.5 and 1.4 wide, so their order matters.
    painter.setPen(QPen(hex(0x383733, a), w * 0.009, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(A, B);
    painter.setPen(QPen(hex(0xCAC5B7, a), w * 0.0045, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(A, B);
    painter.setPen(QPen(hex(0xF3EEE0, a), w * 0.0014, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(A + shift, B + shift);

    // With the tip as origin and y along the bar, the slug and its two thin marks can use fixed
    // offsets.
    painter.translate(B);
    painter.rotate(qRadiansToDegrees(angle));
    painter.fillPath(rounded(slug, 0.4), evenGradient(slug, false, {0x6B6B61, 0xE3DFCF, 0x929385}, a));
    painter.fillRect(QRectF(-0.002 * w, -0.004 * w, 0.004 * w, 0.6), hex(0x4B4B43, a));
    painter.fillRect(QRectF(-0.002 * w, 0.002 * w, 0.004 * w, 0.6), hex(0x4B4B43, a));
    painter.restore();
}
