#pragma once

#include "writing/TextStatistics.h"
#include "writing/WritingRecords.h"

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <optional>

class QBoxLayout;
class QVBoxLayout;

// The writing panel's own state: what the user typed or chose that is no model's business. It
// lives as long as the panel, across tab switches and while the panel is hidden.
struct WritingPanelState {
    qint64 goal = 500;   // of the next session, in words or minutes
    bool timed = false;  // the goal is in minutes
    QString bookmarkName;
    QString revisionName;
    QString query;
    std::optional<DocumentRevision> comparison;
};

// The panel's colours, sizes and text styles, shared by its tabs and the comparison.
namespace PanelStyle {
constexpr std::uint32_t backgroundHex = 0x24211D;
constexpr std::uint32_t foregroundHex = 0xEEE6D5;
constexpr std::uint32_t tintHex = 0xC8A569;
constexpr std::uint32_t orangeHex = 0xFF9F0A;
constexpr int spacingPx = 16;
constexpr int bodyPx = 13;
constexpr int headlinePx = 13;
constexpr int calloutPx = 12;
constexpr int captionPx = 11;

enum class Text { body, headline, callout, caption };

QColor secondary();
// A label for text from outside or from the tables: always plain text, never markup.
QLabel *label(Text style, bool secondaryColour, QWidget *parent, bool wraps = true);
void setStyle(QLabel &label, Text style, bool secondaryColour);
QFont font(Text style);
QWidget *divider(QWidget *parent);
// A column without margins, children 16 px apart unless told otherwise.
QVBoxLayout *column(QWidget *owner, int spacingPx = PanelStyle::spacingPx);
// The prominent look of the session start and revision save buttons: filled with the tint.
void makeProminent(QAbstractButton &button);
// Deletes a layout's items after the current event, so a row can remove itself from its click.
void clearLater(QBoxLayout &layout);
}

// A borderless button made of any widgets: a heading, a bookmark, a revision card. Its size
// follows its content, which wraps with the panel's width.
class PanelButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PanelButton(QWidget *parent = nullptr);

    QVBoxLayout &content() { return *m_content; }
    // A card: a rounded rectangle of white at 4 % behind the content.
    void setCard(bool card);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QVBoxLayout *m_content;
    bool m_card = false;
    bool m_hovered = false;
};

// One label and value row: the label at the leading edge, the value at the trailing edge.
class PanelRow : public QWidget {
    Q_OBJECT
public:
    PanelRow(QString key, QWidget *parent = nullptr);
    // Looks the label up again, so a language switch relabels the row.
    void set(const QString &value);
    QString labelText() const { return m_label->text(); }
    QString valueText() const { return m_value->text(); }

private:
    QString m_key;
    QLabel *m_label;
    QLabel *m_value;
};

// The four counts of a text: words, characters, without spaces, reading time.
class StatisticsBlock : public QWidget {
    Q_OBJECT
public:
    explicit StatisticsBlock(QWidget *parent = nullptr);
    void set(const TextStatistics &statistics);
    QList<PanelRow *> rows() const { return m_rows; }

    // "—" for no words, else "≈ N minutes".
    static QString readingTime(const TextStatistics &statistics);

private:
    QList<PanelRow *> m_rows;
};
