/*
 * Runs a find bar whose searches work directly on the QTextEdit it was given, with that edit's
 * text cursor serving as the current match. Typing, Return, the arrow buttons and setQuery() all
 * lead to search(), which first has highlight() mark and recount the matches and then selects one
 * of them. The caret saved when the bar goes from hidden to shown anchors the searches made while
 * typing. The marks are extra selections of the edit, so they stay out of the document's
 * formatting and undo history.
 */
#include "editor/FindBar.h"

#include "app/settings/Helpers.h"
#include "app/settings/Localization.h"
#include "platform/Appearance.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

namespace {
constexpr quint32 matchHex = 0xE0C27A;
constexpr quint32 labelHex = 0xB8B4AD;

QToolButton *button(const QString &symbol, QWidget *parent)
{
    auto *tool = new QToolButton(parent);
    tool->setAutoRaise(true);
    if (!symbol.isEmpty())
        tool->setIcon(SymbolIcon::icon(symbol, colorFromHex(labelHex)));
    // A click on a button leaves the keyboard focus where it was, so typing can go on in the
    // field.
    tool->setFocusPolicy(Qt::NoFocus);
    return tool;
}
}

FindBar::FindBar(QTextEdit &text, QWidget *parent) : QWidget(parent), m_text(text)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(4);
    m_field = new QLineEdit(this);
    m_field->setClearButtonEnabled(true);
    m_previous = button(QStringLiteral("chevron.left"), this);
    m_next = button(QStringLiteral("chevron.right"), this);
    m_done = button(QString(), this);
    m_count = new QLabel(this);
    m_count->setTextFormat(Qt::PlainText);
    QFont small = m_count->font();
    small.setPixelSize(12);
    m_count->setFont(small);
    m_field->setFont(small);
    m_done->setFont(small);
    QPalette palette = m_count->palette();
    palette.setColor(QPalette::WindowText, colorFromHex(labelHex));
    m_count->setPalette(palette);
    palette.setColor(QPalette::ButtonText, colorFromHex(labelHex));
    m_done->setPalette(palette);
    row->addWidget(m_field, 1);
    row->addWidget(m_count);
    row->addWidget(m_previous);
    row->addWidget(m_next);
    row->addWidget(m_done);
    m_field->installEventFilter(this);
    // textEdited reports only the user's own edits, not setText(), which is why setQuery() starts
    // its search itself.
    connect(m_field, &QLineEdit::textEdited, this, [this] { search(true, false); });
    connect(m_field, &QLineEdit::returnPressed, this, &FindBar::findNext);
    connect(m_previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(m_next, &QToolButton::clicked, this, &FindBar::findNext);
    connect(m_done, &QToolButton::clicked, this, &FindBar::dismiss);
    retranslate();
    hide();
}

void FindBar::retranslate()
{
    m_field->setPlaceholderText(L(QStringLiteral("find")));
    m_previous->setToolTip(L(QStringLiteral("findPrevious")));
    m_next->setToolTip(L(QStringLiteral("findNext")));
    m_done->setText(L(QStringLiteral("done")));
    // Words the last count anew without searching again.
    m_count->setText(m_field->text().isEmpty() ? QString() : Lf(QStringLiteral("findMatches"), {qint64(m_matches)}));
}

QString FindBar::query() const
{
    return m_field->text();
}

// Also works while the bar is hidden: the text's selection moves, but nothing is marked and the
// count is 0.
void FindBar::setQuery(const QString &query)
{
    m_field->setText(query);
    search(true, false);
}

void FindBar::present()
{
    // Presenting an open bar again keeps the first origin and only takes the focus back.
    if (isHidden()) {
        m_origin = m_text.textCursor().selectionStart();
        show();
    }
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
    // Has to follow show(), since highlight() marks nothing while the bar is hidden.
    highlight();
}

// The query stays in the field and the last match stays selected, so findNext() can reopen the bar
// and go on from there.
void FindBar::dismiss()
{
    m_text.setExtraSelections({});
    hide();
    m_text.setFocus(Qt::OtherFocusReason);
}

void FindBar::findNext()
{
    if (isHidden())
        present();
    search(false, false);
}

void FindBar::findPrevious()
{
    if (isHidden())
        present();
    search(false, true);
}

// Incremental search starts at the caret where the bar opened; next and previous go on from
// the current match and wrap around the text.
void FindBar::search(bool fromOrigin, bool backward)
{
    const QString needle = m_field->text();
    // Comes before the empty check so that clearing the field also clears the old marks and count.
    highlight();
    if (needle.isEmpty())
        return;
    QTextDocument *document = m_text.document();
    const QTextCursor current = m_text.textCursor();
    // The text may have become shorter since the bar opened, so the origin is held to the last
    // valid position. "abc" has a character count of 4 with its closing separator, so an origin of
    // 10 becomes 3.
    QTextCursor start(document);
    if (fromOrigin)
        start.setPosition(std::min(m_origin, document->characterCount() - 1));
    else
        start.setPosition(backward ? current.selectionStart() : current.selectionEnd());
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QTextCursor found = document->find(needle, start, flags);
    // The second try starts at the opposite end of the text. If it fails too, the text's selection
    // stays as it was.
    if (found.isNull()) {
        QTextCursor wrap(document);
        if (backward)
            wrap.movePosition(QTextCursor::End);
        found = document->find(needle, wrap, flags);
    }
    if (!found.isNull())
        m_text.setTextCursor(found);
}

void FindBar::highlight()
{
    QList<QTextEdit::ExtraSelection> marks;
    m_matches = 0;
    const QString needle = m_field->text();
    if (!needle.isEmpty() && !isHidden()) {
        QTextDocument *document = m_text.document();
        QTextCharFormat format;
        format.setBackground(colorFromHex(matchHex, 0.55));
        // Counted and marked up to a bound, so a one-letter query in a novel stays quick.
        for (QTextCursor found = document->find(needle, 0); !found.isNull() && m_matches < maxHighlights;
             found = document->find(needle, found)) {
            // Each search resumes at the end of the previous match, so matches never overlap: "aa"
            // in "aaaa" counts 2.
            ++m_matches;
            marks.append({found, format});
        }
    }
    // Replaces the edit's whole list of extra selections, so an empty list removes the old marks.
    m_text.setExtraSelections(marks);
    m_count->setText(needle.isEmpty() ? QString() : Lf(QStringLiteral("findMatches"), {qint64(m_matches)}));
}

void FindBar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Sees the field's keys before the field does. Shift+Return must be consumed here, or the field
// would emit returnPressed and search forward.
bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            dismiss();
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ShiftModifier)) {
            findPrevious();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
