/*
 * Provides small widgets that report through optional std::function callbacks or adapt their
 * content to their size. The root view calls back after its base class has handled a resize, and
 * the label keeps its full text and shortens it again whenever its width changes. The mode switch
 * keeps two checkable buttons in step with one selected index.
 */
#include "editor/EditorWidgets.h"

#include "app/settings/Helpers.h"

#include <QPushButton>

void EditorRootView::resizeEvent(QResizeEvent *event)
{
    FlippedView::resizeEvent(event);
    if (resized)
        resized();
}

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
}

void ElidedLabel::setFullText(const QString &text)
{
    // The same text is skipped unless the label shows nothing for a non-empty text, as can happen
    // after eliding at no width.
    if (text == m_full && !this->text().isEmpty() == !text.isEmpty())
        return;
    m_full = text;
    elide();
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, std::max(0, width())));
}

ModeControl::ModeControl(QWidget *parent) : QWidget(parent)
{
    const QString selected = colorFromHex(selectedHex).name();
    for (int i = 0; i < 2; ++i) {
        auto *button = new QPushButton(this);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        QFont font = button->font();
        font.setPixelSize(13);
        button->setFont(font);
        button->setStyleSheet(QStringLiteral(
            "QPushButton { color: #B8B4AD; background: #2E2A25; border: 1px solid #4A453D; padding: 0; %1 }"
            "QPushButton:checked { color: #EEECE7; background: %2; }")
            .arg(i == 0 ? QStringLiteral("border-top-left-radius: 6px; border-bottom-left-radius: 6px;")
                        : QStringLiteral("border-top-right-radius: 6px; border-bottom-right-radius: 6px;"),
                 selected));
        // A click on the selected segment would uncheck it, so the selection is set again. Only
        // clicks reach changed(); setSelectedSegment() called from code is silent.
        connect(button, &QPushButton::clicked, this, [this, i] {
            setSelectedSegment(i);
            if (changed)
                changed();
        });
        m_segments[i] = button;
    }
    setSelectedSegment(0);
}

void ModeControl::setSelectedSegment(int segment)
{
    // Any value other than 1 selects the first segment, which keeps the index within the array.
    m_selected = segment == 1 ? 1 : 0;
    for (int i = 0; i < 2; ++i)
        m_segments[i]->setChecked(i == m_selected);
}

void ModeControl::setLabels(const QString &first, const QString &second)
{
    m_segments[0]->setText(first);
    m_segments[1]->setText(second);
}

void ModeControl::setSegmentWidths(int first, int second)
{
    // The segments take the control's present height, so its own geometry has to be set first.
    m_segments[0]->setGeometry(0, 0, first, height());
    m_segments[1]->setGeometry(first, 0, second, height());
}
