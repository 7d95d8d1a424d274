/*
 * Provides the look and the small widgets that the writing panel is assembled from. The PanelStyle
 * functions derive fonts and palettes from the shared colour and size constants, and the widgets
 * build on them. PanelButton lays out arbitrary content and paints only the background and focus
 * ring behind it, taking its size from that layout. StatisticsBlock creates its rows once and then
 * only rewrites their values, so it can be updated often without rebuilding.
 */
#include "writing/WritingPanelParts.h"

#include "app/settings/Helpers.h"
#include "app/settings/Localization.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

namespace PanelStyle {

namespace {
constexpr double secondaryAlpha = 0.6;
// The card and hover shares are added together in PanelButton::paintEvent().
constexpr double cardAlpha = 0.04;
constexpr double hoverAlpha = 0.06;
constexpr qreal cardRadiusPx = 8;
} // namespace

QColor secondary()
{
    return colorFromHex(foregroundHex, secondaryAlpha);
}

QFont font(Text style)
{
    QFont font;
    switch (style) {
    case Text::body:
        font.setPixelSize(bodyPx);
        break;
    case Text::headline:
        // Headline and body have the same pixel size; the weight alone sets them apart.
        font.setPixelSize(headlinePx);
        font.setWeight(QFont::DemiBold);
        break;
    case Text::callout:
        font.setPixelSize(calloutPx);
        break;
    case Text::caption:
        font.setPixelSize(captionPx);
        break;
    }
    return font;
}

void setStyle(QLabel &label, Text style, bool secondaryColour)
{
    label.setFont(font(style));
    QPalette palette = label.palette();
    const QColor colour = secondaryColour ? secondary() : colorFromHex(foregroundHex);
    // Only the active and inactive groups are set, so the label keeps the disabled colour its
    // palette already had.
    palette.setColor(QPalette::Active, QPalette::WindowText, colour);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, colour);
    label.setPalette(palette);
}

QLabel *label(Text style, bool secondaryColour, QWidget *parent, bool wraps)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wraps);
    setStyle(*label, style, secondaryColour);
    return label;
}

QWidget *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    // The line is simply the frame's filled background, one pixel high, so its colour goes into
    // the Window role.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, colorFromHex(foregroundHex, 0.15));
    line->setPalette(palette);
    return line;
}

QVBoxLayout *column(QWidget *owner, int spacing)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

void makeProminent(QAbstractButton &button)
{
    QPalette palette = button.palette();
    // A call without a group sets all groups, so the paler disabled colours have to follow it.
    palette.setColor(QPalette::Button, colorFromHex(tintHex));
    palette.setColor(QPalette::ButtonText, colorFromHex(backgroundHex));
    palette.setColor(QPalette::Disabled, QPalette::Button, colorFromHex(tintHex, 0.35));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, colorFromHex(backgroundHex, 0.6));
    button.setPalette(palette);
}

void clearLater(QBoxLayout &layout)
{
    // takeAt() hands over ownership of the item and returns null once the layout is empty, which
    // ends the loop. Deleting an item does not delete its widget, so the widget is dealt with
    // separately.
    while (QLayoutItem *item = layout.takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // The widget lives on until the event loop deletes it; hiding it now keeps it from
            // showing beside the rows that replace it.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace PanelStyle

PanelButton::PanelButton(QWidget *parent) : QAbstractButton(parent), m_content(PanelStyle::column(this, 0))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The content takes no clicks of its own; the button gets them all.
    setAttribute(Qt::WA_Hover);
}

void PanelButton::setCard(bool card)
{
    m_card = card;
    constexpr int padPx = 10;
    // The padding is part of the content's layout, so the size functions below include it without
    // further sums.
    m_content->setContentsMargins(card ? padPx : 0, card ? padPx : 0, card ? padPx : 0, card ? padPx : 0);
    update();
}

QSize PanelButton::sizeHint() const
{
    return m_content->sizeHint();
}

QSize PanelButton::minimumSizeHint() const
{
    return m_content->minimumSize();
}

bool PanelButton::hasHeightForWidth() const
{
    return m_content->hasHeightForWidth();
}

int PanelButton::heightForWidth(int width) const
{
    // Content that does not wrap has one height at any width, that of the size hint.
    return m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : sizeHint().height();
}

void PanelButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shares add up: a card at rest has 0.04, and hovered and pressed 0.04 + 0.06 + 0.06 =
    // 0.16, an alpha of 40 out of 255. A disabled button gets no hover share.
    const double alpha = (m_card ? PanelStyle::cardAlpha : 0) + (m_hovered && isEnabled() ? PanelStyle::hoverAlpha : 0)
        + (isDown() ? PanelStyle::hoverAlpha : 0);
    if (alpha > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), PanelStyle::cardRadiusPx, PanelStyle::cardRadiusPx);
        painter.fillPath(path, QColor(255, 255, 255, int(alpha * 255)));
    }
    if (hasFocus()) {
        painter.setPen(QPen(colorFromHex(PanelStyle::tintHex), 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset centres the one-pixel pen on the outermost pixels, so the ring is
        // neither cut off at the edge nor spread over two pixels.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), PanelStyle::cardRadiusPx,
                                PanelStyle::cardRadiusPx);
    }
}

void PanelButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PanelButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

PanelRow::PanelRow(QString key, QWidget *parent)
    : QWidget(parent),
      m_key(std::move(key)),
      m_label(PanelStyle::label(PanelStyle::Text::callout, true, this, false)),
      m_value(PanelStyle::label(PanelStyle::Text::callout, false, this, false))
{
    constexpr int gapPx = 8;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    row->addSpacing(gapPx);
    // The stretch pushes the value to the far edge, while the fixed gap before it keeps the two
    // texts apart in a narrow row.
    row->addStretch(1);
    row->addWidget(m_value, 0, Qt::AlignVCenter);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Reads the member, because the parameter has been moved from by now.
    m_label->setText(L(m_key));
}

void PanelRow::set(const QString &value)
{
    m_label->setText(L(m_key));
    m_value->setText(value);
}

StatisticsBlock::StatisticsBlock(QWidget *parent) : QWidget(parent)
{
    constexpr int rowSpacingPx = 7;
    QVBoxLayout *rows = PanelStyle::column(this, rowSpacingPx);
    // The order is fixed: set() fills the rows by index, so a key added or moved here needs the
    // same change there.
    for (const char *key : {"words", "characters", "withoutSpaces", "readingTime"}) {
        m_rows.append(new PanelRow(QString::fromLatin1(key), this));
        rows->addWidget(m_rows.last());
    }
}

void StatisticsBlock::set(const TextStatistics &statistics)
{
    // Plain decimal numbers: no grouping separators.
    m_rows[0]->set(QString::number(statistics.words));
    m_rows[1]->set(QString::number(statistics.characters));
    m_rows[2]->set(QString::number(statistics.withoutSpaces));
    m_rows[3]->set(readingTime(statistics));
}

QString StatisticsBlock::readingTime(const TextStatistics &statistics)
{
    // Handled apart because readingMinutes() never goes below 1 and would claim a minute for an
    // empty text. With 450 words it gives (450 + 199) / 200 = 3, shown as "≈ 3" and the translated
    // unit.
    if (statistics.words == 0)
        return QStringLiteral("\u2014");
    return QStringLiteral("\u2248 ") + QString::number(statistics.readingMinutes()) + QLatin1Char(' ') + L(QStringLiteral("minutes"));
}
