/*
 * Paints a row of four glowing lamps and, centred in the view, a symbol for the input last shown.
 * showInput() picks the symbol, setPulsing() runs an endless animation that changes only the
 * lamps' opacity, and setScale() resizes both. The blurred glows are kept in cached sprites, so a
 * frame of the pulse normally just draws pixmaps. A changed scale, device ratio or symbol text is
 * noticed at the next paint, which then rebuilds the sprite concerned.
 */
#include "editor/scene/CarriageIndicatorView.h"

#include "editor/scene/SceneArt.h"
#include "editor/scene/TypebarLayout.h"

#include <QEasingCurve>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QWindow>

namespace {
constexpr int pulseHalfMs = 1200;
constexpr quint32 lampColour = 0x8DEB44;
constexpr quint32 glowColour = 0x75E536;
constexpr quint32 coreColour = 0xDFFFAD;

QFont symbolFont(qreal scale)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Qt refuses pixel sizes below 1, hence the floor. Scale 0.5 gives 11 pixels.
    font.setPixelSize(std::max(1, int(std::lround(22 * scale))));
    font.setWeight(QFont::DemiBold);
    return font;
}

bool hasControl(const QString &text)
{
    // UCS-4 joins surrogate pairs, so a character beyond the basic plane is tested as one code
    // point.
    for (const char32_t scalar : text.toUcs4()) {
        if (QChar::category(scalar) == QChar::Other_Control)
            return true;
    }
    return false;
}
}

CarriageIndicatorView::CarriageIndicatorView(QWidget *parent) : FlippedView(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // Auto-reversing: 0 → 1 → 0 over two half periods, eased in and out each way.
    pulse.setStartValue(0.0);
    pulse.setEndValue(2.0);
    pulse.setDuration(2 * pulseHalfMs);
    pulse.setLoopCount(-1);
    connect(&pulse, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

std::optional<QString> CarriageIndicatorView::symbol(const std::optional<QString> &input)
{
    // Absent and empty input differ: the first shows nothing, the second the erase sign.
    if (!input)
        return std::nullopt;
    const QString &text = *input;
    if (text.isEmpty())
        return QStringLiteral(u"\u232B");
    if (text == QLatin1String(" "))
        return QStringLiteral(u"\u2423");
    if (text == QLatin1String("\n") || text == QLatin1String("\r") || text == QLatin1String("\r\n"))
        return QStringLiteral(u"\u21B5");
    if (text == QLatin1String("\t"))
        return QStringLiteral(u"\u21E5");
    // Line ends and tabs are control characters, so their cases have to come before this one.
    // Composing turns "e" with a combining acute into a single "é"; text of several graphemes gets
    // no symbol.
    if (TypebarLayout::graphemes(text).size() == 1 && !hasControl(text))
        return text.normalized(QString::NormalizationForm_C);
    return std::nullopt;
}

void CarriageIndicatorView::showInput(const std::optional<QString> &input)
{
    // Input without a symbol clears the one shown before.
    symbolShown = symbol(input);
    layoutLights();
    update();
}

void CarriageIndicatorView::setPulsing(bool on)
{
    if (on == pulsing)
        return;
    pulsing = on;
    if (on)
        pulse.start();
    else
        pulse.stop();
    // A stopped animation sends no more value changes, so the return to the resting opacity needs
    // its own repaint.
    update();
}

qreal CarriageIndicatorView::lampOpacity() const
{
    if (!pulsing)
        return restingOpacity;
    // Built once, because the opacity is asked for at every paint.
    static const QEasingCurve ease = [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return curve;
    }();
    const qreal phase = pulse.currentValue().toReal();
    // Folds the second half of the loop back onto the first. Phase 1.5 gives t = 0.5, which the
    // symmetric curve leaves at 0.5, so the opacity is 0.65 + 0.175 = 0.825; it ranges from 0.65
    // to 1.
    const qreal t = phase <= 1 ? phase : 2 - phase;
    return 0.65 + 0.35 * ease.valueForProgress(std::clamp(t, 0.0, 1.0));
}

void CarriageIndicatorView::setScale(qreal value)
{
    sizeFactor = value;
    layoutLights();
}

// The index is not checked and must lie within dotOffsets; paint() passes 0 to 3.
QPointF CarriageIndicatorView::lampCentre(int index) const
{
    return {width() / 2.0 + dotOffsets[index] * sizeFactor, height() / 2.0};
}

qreal CarriageIndicatorView::contentsScale() const
{
    const QWindow *handle = window()->windowHandle();
    // A window has no native handle until it is created; a ratio of 2 is assumed until then.
    return handle ? handle->devicePixelRatio() : 2.0;
}

void CarriageIndicatorView::layoutLights()
{
    const qreal s = sizeFactor;
    const QString text = symbolShown.value_or(QString());
    const QFontMetricsF metrics(symbolFont(s));
    const qreal h = metrics.height();
    // Centred on the view, so it has to be computed again whenever the size or the scale changes.
    // At scale 1 in a view 200 wide it spans x 80 to 120.
    symbolFrame = QRectF(width() / 2.0 - 20 * s, height() / 2.0 - h / 2, 40 * s, h);
    update();
}

void CarriageIndicatorView::resizeEvent(QResizeEvent *)
{
    layoutLights();
}

const QPixmap &CarriageIndicatorView::lampSprite(qreal dpr, QPointF *origin)
{
    const qreal s = sizeFactor;
    if (lamp.pixmap.isNull() || lamp.dpr != dpr || lamp.scale != s) {
        // The lamp's glow is its coloured shadow, radius 7 s at 0.95; then the disc and core.
        const qreal r = 3.5 * s;
        // Leaves room around the disc for the glow to fade out. At scale 1 the pad is ceil(13.2) =
        // 14 and the sprite is 35 wide.
        const qreal pad = std::ceil(7 * s * 1.6 + 2);
        const QSizeF size(2 * (r + pad), 2 * (r + pad));
        QImage glow = SceneArt::canvas(size, dpr);
        const QPointF c(r + pad, r + pad);
        {
            QPainter p(&glow);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(SceneArt::hex(glowColour, 0.95));
            p.drawEllipse(c, r, r);
        }
        // Multiplied by the device ratio so that the glow keeps its apparent size on denser
        // screens. The block above ends its painter before the image is blurred.
        SceneArt::blur(glow, 7 * s / 2 * dpr);
        {
            // Painted after the blur, so the disc and core stay sharp on top of the glow.
            QPainter p(&glow);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(SceneArt::hex(lampColour));
            p.drawEllipse(c, r, r);
            p.setBrush(SceneArt::hex(coreColour));
            p.drawEllipse(c, r / 2, r / 2);
        }
        // The negative centre as origin lets paint() add it to a lamp's centre to get the pixmap's
        // top left corner.
        lamp = {QPixmap::fromImage(glow), -c, dpr, s, {}};
    }
    *origin = lamp.origin;
    return lamp.pixmap;
}

const QPixmap &CarriageIndicatorView::symbolSprite(qreal dpr, QPointF *origin)
{
    const qreal s = sizeFactor;
    const QString text = symbolShown.value_or(QString());
    if (glyph.pixmap.isNull() || glyph.dpr != dpr || glyph.scale != s || glyph.text != text) {
        const QFont font = symbolFont(s);
        const qreal pad = std::ceil(3 * s * 1.6 + 2);
        const QFontMetricsF metrics(font);
        // At least as wide as the symbol frame; a wider glyph widens the sprite instead of being
        // cut.
        const qreal w = std::max(metrics.horizontalAdvance(text), 40 * s);
        const QSizeF size(w + 2 * pad, metrics.height() + 2 * pad);
        const QRectF box(pad, pad, w, metrics.height());
        auto drawText = [&](QPainter &p, const QColor &colour) {
            p.setFont(font);
            p.setPen(colour);
            p.drawText(box, Qt::AlignCenter, text);
        };
        QImage image = SceneArt::canvas(size, dpr);
        {
            QPainter p(&image);
            drawText(p, QColor(255, 255, 255, int(0.65 * 255)));
        }
        SceneArt::blur(image, 3 * s / 2 * dpr);
        {
            // The same text again, sharp and opaque over its blurred halo.
            QPainter p(&image);
            drawText(p, Qt::white);
        }
        // Shifts a widened sprite left by half the excess to keep it centred on the frame. At
        // scale 1 with w = 50 the pad is 7, so the x origin is -7 - 5 = -12.
        glyph = {QPixmap::fromImage(image), QPointF(-pad - (w - 40 * s) / 2, -pad), dpr, s, text};
    }
    *origin = glyph.origin;
    return glyph.pixmap;
}

void CarriageIndicatorView::paint(QPainter &painter)
{
    const qreal dpr = SceneArt::ratioOf(painter);
    QPointF origin;
    const QPixmap &sprite = lampSprite(dpr, &origin);
    // Saving and restoring confines the opacity to the lamps, so the symbol does not pulse with
    // them.
    painter.save();
    painter.setOpacity(lampOpacity());
    for (int i = 0; i < 4; ++i)
        painter.drawPixmap(lampCentre(i) + origin, sprite);
    painter.restore();
    if (symbolShown) {
        const QPixmap &text = symbolSprite(dpr, &origin);
        painter.drawPixmap(symbolFrame.topLeft() + origin, text);
    }
}

void CarriageIndicatorView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter);
}
