/*
 * Gives windows a fixed dark look and draws one-colour symbols from SVG files. icon() wraps a
 * SymbolEngine, which picks the colour for the mode whenever Qt wants the icon and passes it to
 * SymbolIcon::pixmap(); that recolours the SVG source and renders it at the size asked for.
 * Sources stay cached for the life of the process, failed reads included, while rendered pixmaps
 * are not cached here.
 */
#include "platform/Appearance.h"

#include "platform/Bundle.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QStyleFactory>
#include <QSvgRenderer>
#include <QWidget>

namespace Appearance {
QPalette darkPalette()
{
    QPalette palette;
    const QColor window(0x24, 0x21, 0x1D), base(0x1C, 0x1A, 0x17), text(0xEE, 0xE6, 0xD5);
    const QColor disabledText(0x7A, 0x73, 0x66), button(0x34, 0x30, 0x2A), highlight(0xC8, 0xA5, 0x69);
    // Both groups get the same colours, so a window looks the same when it loses the focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, window);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::ToolTipBase, button);
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::PlaceholderText, disabledText);
        palette.setColor(group, QPalette::Highlight, highlight);
        palette.setColor(group, QPalette::HighlightedText, QColor(0x1C, 0x1A, 0x17));
        palette.setColor(group, QPalette::Link, highlight);
        palette.setColor(group, QPalette::BrightText, Qt::white);
        palette.setColor(group, QPalette::Light, button.lighter(130));
        palette.setColor(group, QPalette::Midlight, button.lighter(115));
        palette.setColor(group, QPalette::Mid, button.darker(120));
        palette.setColor(group, QPalette::Dark, button.darker(160));
        palette.setColor(group, QPalette::Shadow, Qt::black);
    }
    // Disabled controls keep the normal backgrounds; only their text dims and the selection loses
    // its accent colour.
    palette.setColor(QPalette::Disabled, QPalette::Window, window);
    palette.setColor(QPalette::Disabled, QPalette::Base, base);
    palette.setColor(QPalette::Disabled, QPalette::Button, button);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, button.lighter(130));
    return palette;
}

void applyDark(QWidget &window)
{
    // setStyle() doesn't take ownership, so one style is created on first use, shared by the
    // windows and never deleted. Without Fusion the palette still applies.
    static QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    if (fusion)
        window.setStyle(fusion);
    window.setPalette(darkPalette());
    // Makes a child widget paint the palette's background too, instead of letting its parent show
    // through.
    window.setAutoFillBackground(true);
}

QString escapedTitle(const QString &title)
{
    QString escaped = title;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // The last two are Unicode's line and paragraph separators. Each character becomes its own
    // space, so "R&D\r\nplan" turns into "R&&D", two spaces and "plan".
    for (QChar c : {QChar(u'\t'), QChar(u'\n'), QChar(u'\r'), QChar(0x2028), QChar(0x2029)})
        escaped.replace(c, QLatin1Char(' '));
    return escaped;
}
}

namespace SymbolIcon {
namespace {
QString path(const QString &name)
{
    return Bundle::resource(name, QStringLiteral("svg"), QStringLiteral("icons/symbols"));
}

// The SVG source of a symbol, read once.
const QByteArray &source(const QString &name)
{
    static QHash<QString, QByteArray> sources;
    auto it = sources.find(name);
    if (it == sources.end()) {
        QFile file(path(name));
        // A file that can't be opened is stored as empty bytes, so the disk isn't tried again. Use
        // the returned reference before asking for another symbol, because an insertion may move
        // the entries.
        it = sources.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return *it;
}

class SymbolEngine : public QIconEngine {
public:
    SymbolEngine(QString name, QColor color) : m_name(std::move(name)), m_color(std::move(color)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // Rendering at the device's own ratio keeps the symbol sharp on high-density screens;
        // without a device the ratio is 1.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, SymbolIcon::pixmap(m_name, colorFor(mode), rect.size(), ratio));
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        return SymbolIcon::pixmap(m_name, colorFor(mode), size, 1.0);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        return SymbolIcon::pixmap(m_name, colorFor(mode), size, scale);
    }
    QIconEngine *clone() const override { return new SymbolEngine(m_name, m_color); }

private:
    QColor colorFor(QIcon::Mode mode) const
    {
        QColor color = m_color;
        // Multiplies the alpha instead of setting it, so a colour at 50 % drops to 17.5 %.
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.35);
        return color;
    }

    QString m_name;
    QColor m_color;
};
}

// An empty file counts as missing, the same test that makes pixmap() draw its dot.
bool exists(const QString &name)
{
    return !source(name).isEmpty();
}

QPixmap pixmap(const QString &name, const QColor &color, QSize size, qreal devicePixelRatio)
{
    // The size is in logical units: 16 x 16 at a ratio of 2 allocates 32 x 32 pixels, while the
    // painter still works in 16 x 16 coordinates.
    QPixmap result(size * devicePixelRatio);
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(QPointF(0, 0), QSizeF(size));
    const QByteArray &svg = source(name);
    if (svg.isEmpty()) {
        // The radius is a quarter of the shorter side: a 16 x 16 icon gets a dot 8 across.
        const qreal d = std::min(size.width(), size.height()) / 4.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(bounds.center(), d, d);
        return result;
    }
    QByteArray coloured = svg;
    // This form of the colour carries no alpha; the painter's opacity adds it below for the whole
    // symbol.
    coloured.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(coloured);
    // Keep the symbol's proportions inside the square asked for.
    QSizeF natural = renderer.defaultSize();
    // Without a usable size of its own, the symbol fills the whole area.
    if (natural.isEmpty())
        natural = bounds.size();
    // A 24 x 12 symbol in a 16 x 16 area becomes 16 x 8, centred with 4 free above and below.
    const QSizeF fitted = natural.scaled(bounds.size(), Qt::KeepAspectRatio);
    painter.setOpacity(color.alphaF());
    renderer.render(&painter, QRectF(bounds.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted));
    return result;
}

QIcon icon(const QString &name, const QColor &color)
{
    // The QIcon owns the engine and deletes it.
    return QIcon(new SymbolEngine(name, color));
}
}
