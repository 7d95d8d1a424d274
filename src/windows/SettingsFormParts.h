#pragma once

#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <cstdint>

class QVBoxLayout;

// The look the settings form shares with its default-applications section.
namespace SettingsStyle {
inline constexpr std::uint32_t primaryHex = 0xF2EBDD;
inline constexpr std::uint32_t secondaryHex = 0xC5BDAF;
inline constexpr std::uint32_t tintHex = 0xDFC58F;
inline constexpr std::uint32_t gradientStartHex = 0x302B23;
inline constexpr std::uint32_t gradientEndHex = 0x1D1B17;
inline constexpr int bodyPixelSize = 13;
inline constexpr int captionPixelSize = 11;
inline constexpr int headerPixelSize = 12;
inline constexpr int groupRadiusPx = 8;
inline constexpr double groupFillAlpha = 0.05;
inline constexpr double separatorAlpha = 0.08;

QFont bodyFont();
QFont captionFont();
// A plain-text label in the caption font and the secondary colour, wrapping.
QLabel *caption(QWidget *parent);
// A section header: the plain text of its key.
QLabel *header(QWidget *parent);
// A plain-text label in the body font.
QLabel *label(QWidget *parent);
void setForeground(QWidget &widget, std::uint32_t hex);
}

// One section's rows on a lightly filled rounded plate, a thin rule between rows, as a grouped
// form draws them.
class SettingsGroup : public QWidget {
public:
    explicit SettingsGroup(QWidget *parent = nullptr);
    // Adds a row; the group owns it.
    void addRow(QWidget *row);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_layout;
};
