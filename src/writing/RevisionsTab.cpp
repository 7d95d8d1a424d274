/*
 * Shows a form that saves a named revision and a list of clickable rows, one for each saved
 * revision. The typed name lives in the shared panel state, and the field is only a view of it.
 * refresh() brings texts and field up to date and calls rebuild() only when the rows would look
 * different; a click on a row looks the revision up again and passes it to the compare callback.
 */
#include "writing/RevisionsTab.h"

#include "app/settings/Localization.h"
#include "writing/WritingPanel.h"
#include "writing/WritingTools.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using PanelStyle::Text;

namespace {
constexpr int rowLineSpacingPx = 5;
}

RevisionsTab::RevisionsTab(WritingTools &tools, WritingPanelState &state, Compare compare, QWidget *parent)
    : QWidget(parent), m_tools(tools), m_state(state), m_compare(std::move(compare))
{
    QVBoxLayout *items = PanelStyle::column(this);
    m_title = PanelStyle::label(Text::headline, false, this);
    items->addWidget(m_title);
    m_name = new QLineEdit(this);
    m_name->setText(m_state.revisionName);
    items->addWidget(m_name);
    // textEdited reports the user's typing but not setText(), so filling the field from the state
    // never writes back to it.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) { m_state.revisionName = text; });
    m_save = new QPushButton(this);
    m_save->setAutoDefault(false);
    PanelStyle::makeProminent(*m_save);
    items->addWidget(m_save, 0, Qt::AlignLeft);
    connect(m_save, &QPushButton::clicked, this, [this] {
        // Copied first, because the state is emptied before the name is handed over; a refresh()
        // during addRevision() then finds the field and the state already in step.
        const QString name = m_state.revisionName;
        // Cleared whatever the outcome; a failure shows in the panel's error line.
        m_state.revisionName.clear();
        m_name->clear();
        m_tools.addRevision(name);
    });
    m_hint = PanelStyle::label(Text::caption, true, this);
    items->addWidget(m_hint);
    auto *list = new QWidget(this);
    m_rows = PanelStyle::column(list);
    items->addWidget(list);
    refresh();
}

void RevisionsTab::refresh()
{
    // Setting the text moves the cursor to the end, so a field that already matches is left alone
    // while the user types.
    if (m_name->text() != m_state.revisionName) {
        const QSignalBlocker blocker(m_name);
        m_name->setText(m_state.revisionName);
    }
    m_title->setText(L(QStringLiteral("revisionsTab")));
    m_name->setPlaceholderText(L(QStringLiteral("revisionName")));
    m_save->setText(L(QStringLiteral("saveRevision")));
    m_hint->setText(L(QStringLiteral("revisionHint")));

    QList<Shown> shown;
    for (const DocumentRevision &revision : m_tools.revisions())
        shown.append({revision.id, revision.name, revision.date});
    const QString language = L(QStringLiteral("compareRevision"));
    // The translated compare label stands for the language: a changed translation makes the rows
    // anew. m_built lets the first call through, when an empty revision list equals the empty
    // m_shown and the list still has to be hidden.
    if (m_built && shown == m_shown && language == m_shownLanguage)
        return;
    m_built = true;
    m_shown = shown;
    m_shownLanguage = language;
    rebuild();
}

void RevisionsTab::rebuild()
{
    PanelStyle::clearLater(*m_rows);
    for (const DocumentRevision &revision : m_tools.revisions()) {
        auto *button = new PanelButton(m_rows->parentWidget());
        button->setCard(true);
        button->setAccessibleName(revision.name);
        button->content().setSpacing(rowLineSpacingPx);
        QLabel *name = PanelStyle::label(Text::headline, false, button);
        name->setText(revision.name);
        QLabel *date = PanelStyle::label(Text::caption, true, button);
        date->setText(WritingPanel::dateText(revision.date));
        QLabel *compare = PanelStyle::label(Text::caption, false, button);
        compare->setText(m_shownLanguage);
        for (QLabel *line : {name, date, compare}) {
            // Lets clicks on the text reach the button underneath.
            line->setAttribute(Qt::WA_TransparentForMouseEvents);
            button->content().addWidget(line);
        }
        // The row keeps the id, not the revision, as the list may change before the click. The
        // lookup then yields the revision's present content, even where the row was not rebuilt,
        // and does nothing if the id is gone.
        const QUuid id = revision.id;
        connect(button, &QAbstractButton::clicked, this, [this, id] {
            for (const DocumentRevision &candidate : m_tools.revisions())
                if (candidate.id == id) {
                    m_compare(candidate);
                    return;
                }
        });
        m_rows->addWidget(button);
    }
    m_rows->parentWidget()->setVisible(m_rows->count() > 0);
}

QList<QAbstractButton *> RevisionsTab::revisionButtons() const
{
    QList<QAbstractButton *> buttons;
    for (int i = 0; i < m_rows->count(); ++i)
        buttons << qobject_cast<QAbstractButton *>(m_rows->itemAt(i)->widget());
    return buttons;
}

// The labels come in the order rebuild() creates them: name, date, compare.
QList<QStringList> RevisionsTab::rowTexts() const
{
    QList<QStringList> texts;
    for (QAbstractButton *button : revisionButtons()) {
        QStringList lines;
        for (QLabel *label : button->findChildren<QLabel *>())
            lines << label->text();
        texts << lines;
    }
    return texts;
}
