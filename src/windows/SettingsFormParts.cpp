/*
 * Supplies the settings form's fonts, labels and row plates. caption() and header() start from
 * label() and then override its font and colour, so a change to label() reaches them except where
 * they set their own. SettingsGroup stacks rows without gaps and paints the plate and the rules
 * behind them, taking the positions from its layout.
 */
#include "windows/SettingsFormParts.h"

#include "app/settings/Helpers.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr int rowMarginHorizontalPx = 10;
constexpr int rowMarginVerticalPx = 6;
}

namespace SettingsStyle {
QFont bodyFont()
{
    QFont font;
    font.setPixelSize(bodyPixelSize);
    return font;
}

QFont captionFont()
{
    QFont font;
    font.setPixelSize(captionPixelSize);
    return font;
}

void setForeground(QWidget &widget, std::uint32_t hex)
{
    QPalette palette = widget.palette();
    // The Disabled group is left alone, so a disabled widget keeps its greyed colours.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
            palette.setColor(group, role, colorFromHex(hex));
    widget.setPalette(palette);
}

QLabel *label(QWidget *parent)
{
    auto *text = new QLabel(parent);
    text->setTextFormat(Qt::PlainText);
    text->setFont(bodyFont());
    setForeground(*text, primaryHex);
    return text;
}

QLabel *caption(QWidget *parent)
{
    auto *text = label(parent);
    text->setFont(captionFont());
    text->setWordWrap(true);
    setForeground(*text, secondaryHex);
    return text;
}

QLabel *header(QWidget *parent)
{
    auto *text = label(parent);
    QFont font = text->font();
    font.setPixelSize(headerPixelSize);
    font.setWeight(QFont::DemiBold);
    text->setFont(font);
    // The same indent as the rows get in addRow(), which lines the header up with their texts.
    text->setContentsMargins(rowMarginHorizontalPx, 0, 0, 0);
    setForeground(*text, secondaryHex);
    return text;
}
}

SettingsGroup::SettingsGroup(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void SettingsGroup::addRow(QWidget *row)
{
    row->setParent(this);
    // This replaces any margins the row had, so a widget with margins of its own has to be wrapped
    // in another one first.
    row->setContentsMargins(rowMarginHorizontalPx, rowMarginVerticalPx, rowMarginHorizontalPx, rowMarginVerticalPx);
    m_layout->addWidget(row);
}

// Draws the plate first and the rules over it; the row widgets then paint on top.
void SettingsGroup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), SettingsStyle::groupRadiusPx, SettingsStyle::groupRadiusPx);
    painter.fillPath(plate, colorFromHex(SettingsStyle::primaryHex, SettingsStyle::groupFillAlpha));
    const QColor rule = colorFromHex(SettingsStyle::primaryHex, SettingsStyle::separatorAlpha);
    // Starts at 1 so that no rule tops the first row: three visible rows get two rules. In a group
    // 400 wide each runs from 10 to 390.
    for (int i = 1; i < m_layout->count(); ++i) {
        const QWidget *row = m_layout->itemAt(i)->widget();
        if (!row || !row->isVisible())
            continue;
        painter.fillRect(QRectF(rowMarginHorizontalPx, row->y(), width() - 2 * rowMarginHorizontalPx, 1), rule);
    }
}
