/*
 * Shows text statistics, a form for starting a writing session or the counters of the running one,
 * and a list of past sessions. The widgets are built once in the constructor, and refresh() then
 * fills them from the tools and the shared panel state. Goal and goal type live in that state: the
 * form's handlers write them, and the start button reads them when clicked. The goal field's text
 * is written by syncGoalField() alone, apart from refresh(), so repeated refreshes leave a
 * half-typed number in place. Only the history entries are thrown away and made again, and only
 * when they change.
 */
#include "writing/SessionTab.h"

#include "app/settings/Localization.h"
#include "writing/WritingPanel.h"
#include "writing/WritingTools.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using PanelStyle::Text;

namespace {
constexpr int goalFieldWidthPx = 80;
constexpr int progressSteps = 1000;
constexpr int historyLineSpacingPx = 4;

// Adds the plus sign that QString::number() leaves out; zero counts as positive. 12 gives "+12", 0
// gives "+0" and -3 gives "-3".
QString signedCount(qint64 value)
{
    return (value >= 0 ? QStringLiteral("+") : QString()) + QString::number(value);
}

// Passing the owner to the constructor installs the layout on it, so the owner must not have a
// layout yet and deletes this one with itself.
QHBoxLayout *rowOf(QWidget *owner)
{
    auto *row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    return row;
}
} // namespace

SessionTab::SessionTab(WritingTools &tools, WritingPanelState &state, QWidget *parent)
    : QWidget(parent), m_tools(tools), m_state(state)
{
    QVBoxLayout *items = PanelStyle::column(this);
    m_documentTitle = PanelStyle::label(Text::headline, false, this);
    items->addWidget(m_documentTitle);
    m_document = new StatisticsBlock(this);
    items->addWidget(m_document);

    m_selectionGroup = new QWidget(this);
    QVBoxLayout *selection = PanelStyle::column(m_selectionGroup);
    selection->addWidget(PanelStyle::divider(m_selectionGroup));
    m_selectionTitle = PanelStyle::label(Text::headline, false, m_selectionGroup);
    selection->addWidget(m_selectionTitle);
    m_selection = new StatisticsBlock(m_selectionGroup);
    selection->addWidget(m_selection);
    items->addWidget(m_selectionGroup);

    items->addWidget(PanelStyle::divider(this));
    // The start form and the active block both sit in the column for good; refresh() shows exactly
    // one of them. Each has to be built before it is added, and both before refresh() runs.
    buildStartForm();
    items->addWidget(m_startForm);
    buildActiveBlock();
    items->addWidget(m_active);

    m_wordsHint = PanelStyle::label(Text::caption, true, this);
    items->addWidget(m_wordsHint);

    m_historyGroup = new QWidget(this);
    QVBoxLayout *history = PanelStyle::column(m_historyGroup);
    history->addWidget(PanelStyle::divider(m_historyGroup));
    m_historyTitle = PanelStyle::label(Text::headline, false, m_historyGroup);
    history->addWidget(m_historyTitle);
    auto *list = new QWidget(m_historyGroup);
    m_historyList = PanelStyle::column(list);
    history->addWidget(list);
    items->addWidget(m_historyGroup);

    // refresh() does not write the goal field, so its first text has to be set here.
    syncGoalField();
    refresh();
}

void SessionTab::buildStartForm()
{
    m_startForm = new QWidget(this);
    QVBoxLayout *form = PanelStyle::column(m_startForm);
    m_formTitle = PanelStyle::label(Text::headline, false, m_startForm);
    form->addWidget(m_formTitle);

    auto *typeRow = new QWidget(m_startForm);
    QHBoxLayout *type = rowOf(typeRow);
    m_goalTypeLabel = PanelStyle::label(Text::body, false, typeRow, false);
    m_goalType = new QComboBox(typeRow);
    // Two empty entries hold the places whose texts refresh() sets by index: 0 for words, 1 for
    // time. They are added before the signal is connected, because the first entry added makes
    // index 0 current; a connected goalTypeChosen(0) would turn a remembered time goal back into
    // the default word goal.
    m_goalType->addItems({QString(), QString()});
    type->addWidget(m_goalTypeLabel);
    type->addWidget(m_goalType, 1);
    form->addWidget(typeRow);
    connect(m_goalType, &QComboBox::currentIndexChanged, this, &SessionTab::goalTypeChosen);

    auto *goalRow = new QWidget(m_startForm);
    QHBoxLayout *goal = rowOf(goalRow);
    m_goalLabel = PanelStyle::label(Text::body, false, goalRow, false);
    m_goalField = new QLineEdit(goalRow);
    m_goalField->setFixedWidth(goalFieldWidthPx);
    m_goalUnit = PanelStyle::label(Text::body, true, goalRow, false);
    goal->addWidget(m_goalLabel);
    goal->addWidget(m_goalField);
    goal->addWidget(m_goalUnit);
    goal->addStretch(1);
    form->addWidget(goalRow);
    connect(m_goalField, &QLineEdit::textEdited, this, &SessionTab::goalTyped);
    // Once typing is done the field shows the goal in the locale's form again.
    connect(m_goalField, &QLineEdit::editingFinished, this, &SessionTab::syncGoalField);

    m_start = new QPushButton(m_startForm);
    m_start->setAutoDefault(false);
    PanelStyle::makeProminent(*m_start);
    form->addWidget(m_start, 0, Qt::AlignLeft);
    // Reads the state at the click, so it starts with the latest goal and type rather than those
    // from when the form was built.
    connect(m_start, &QPushButton::clicked, this, [this] { m_tools.startSession(m_state.goal, m_state.timed); });
}

void SessionTab::buildActiveBlock()
{
    m_active = new QWidget(this);
    QVBoxLayout *block = PanelStyle::column(m_active);
    m_activeTitle = PanelStyle::label(Text::headline, false, m_active);
    block->addWidget(m_activeTitle);
    m_progress = new QProgressBar(m_active);
    m_progress->setRange(0, progressSteps);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    block->addWidget(m_progress);
    m_progressLine = PanelStyle::label(Text::body, false, m_active);
    block->addWidget(m_progressLine);
    // The order is a contract with refresh(), which fills these rows by index 0 to 3. A key that
    // is added or moved here needs the same change there.
    for (const char *key : {"activeTime", "sessionDelta", "typedWords", "pastedWords"}) {
        m_rows.append(new PanelRow(QString::fromLatin1(key), m_active));
        block->addWidget(m_rows.last());
    }
    auto *buttons = new QWidget(m_active);
    QHBoxLayout *row = rowOf(buttons);
    m_pause = new QPushButton(buttons);
    m_finish = new QPushButton(buttons);
    for (QPushButton *button : {m_pause, m_finish}) {
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    row->addStretch(1);
    block->addWidget(buttons);
    // One button both pauses and resumes: the call is the same, and refresh() picks the label from
    // sessionPaused().
    connect(m_pause, &QPushButton::clicked, this, [this] { m_tools.pauseSession(); });
    connect(m_finish, &QPushButton::clicked, this, [this] { m_tools.finishSession(); });
    m_timingHint = PanelStyle::label(Text::caption, true, m_active);
    block->addWidget(m_timingHint);
}

// Both bounds are included, and the upper one depends on the type: 500 is accepted as words but
// refused as minutes, where the limit is 480.
bool SessionTab::canStart(qint64 goal, bool timed)
{
    return goal >= 1 && goal <= (timed ? maxMinuteGoal : maxWordGoal);
}

// Reads the number by the default locale's rules, so "1,000" is 1000 in an English one. A number
// out of range is stored as well: 0 becomes the goal and disables the button. Empty text is no
// number, so the earlier goal stays and returns to the field when editing finishes.
void SessionTab::goalTyped(const QString &text)
{
    bool ok = false;
    const qint64 value = QLocale().toLongLong(text.trimmed(), &ok);
    // Text that reads as no integer leaves the goal as it was.
    if (ok)
        m_state.goal = value;
    m_start->setEnabled(canStart(m_state.goal, m_state.timed));
}

void SessionTab::goalTypeChosen(int index)
{
    const bool timed = index == 1;
    // Without this return, a call for the type already in force would replace the user's goal with
    // the default.
    if (timed == m_state.timed)
        return;
    m_state.timed = timed;
    // A goal does not carry over between units; 5000 words would be beyond the limit as minutes.
    // The field is then rewritten explicitly, while refresh() updates the unit label and the start
    // button.
    m_state.goal = timed ? minuteGoalDefault : wordGoalDefault;
    syncGoalField();
    refresh();
}

// Shows the stored goal in the locale's form, such as 1000 as "1,000" in English. Signals are
// blocked so that this is not announced as a change of the text.
void SessionTab::syncGoalField()
{
    const QSignalBlocker blocker(m_goalField);
    m_goalField->setText(QLocale().toString(m_state.goal));
}

void SessionTab::refresh()
{
    m_documentTitle->setText(L(QStringLiteral("documentStatistics")));
    m_document->set(m_tools.statistics());
    const std::optional<TextStatistics> &selection = m_tools.selectionStatistics();
    m_selectionGroup->setVisible(selection.has_value());
    if (selection) {
        m_selectionTitle->setText(L(QStringLiteral("selectionStatistics")));
        m_selection->set(*selection);
    }

    const std::optional<WritingSession> &session = m_tools.metadata().activeSession;
    m_startForm->setVisible(!session);
    m_active->setVisible(session.has_value());
    if (session) {
        m_activeTitle->setText(L(session->reached ? QStringLiteral("goalReached") : QStringLiteral("writingSession")));
        // The conversion cuts off the fraction, so the bar is full only once progress() reaches 1:
        // 0.9999 gives 999.
        m_progress->setValue(int(session->progress() * progressSteps));
        m_progress->setAccessibleName(L(QStringLiteral("sessionProgress")));
        // A timed session sets elapsed time against minutes, the other kind typed words against
        // words, as in "120 / 500 words". Pasted words have their own row and are not part of this
        // figure.
        m_progressLine->setText(
            session->timed ? WritingPanel::duration(session->elapsed) + QStringLiteral(" / ") + QString::number(session->goal)
                    + QLatin1Char(' ') + L(QStringLiteral("minutes"))
                           : QString::number(session->typedWords) + QStringLiteral(" / ") + QString::number(session->goal)
                    + QLatin1Char(' ') + L(QStringLiteral("words")));
        m_rows[0]->set(WritingPanel::duration(session->elapsed));
        m_rows[1]->set(signedCount(session->wordDelta));
        m_rows[2]->set(QString::number(session->typedWords));
        m_rows[3]->set(QString::number(session->pastedWords));
        m_pause->setText(L(m_tools.sessionPaused() ? QStringLiteral("resumeSession") : QStringLiteral("pauseSession")));
        m_finish->setText(L(QStringLiteral("finishSession")));
        m_timingHint->setText(L(QStringLiteral("sessionTimingHint")));
    } else {
        m_formTitle->setText(L(QStringLiteral("writingSession")));
        m_goalTypeLabel->setText(L(QStringLiteral("goalType")));
        {
            // Blocked so that showing the state's type is not handled as a choice made by the
            // user.
            const QSignalBlocker blocker(m_goalType);
            m_goalType->setItemText(0, L(QStringLiteral("wordGoal")));
            m_goalType->setItemText(1, L(QStringLiteral("timeGoal")));
            m_goalType->setCurrentIndex(m_state.timed ? 1 : 0);
        }
        m_goalLabel->setText(L(QStringLiteral("sessionGoal")));
        m_goalField->setAccessibleName(L(QStringLiteral("sessionGoal")));
        m_goalUnit->setText(L(m_state.timed ? QStringLiteral("minutes") : QStringLiteral("words")));
        m_start->setText(L(QStringLiteral("startSession")));
        m_start->setEnabled(canStart(m_state.goal, m_state.timed));
    }
    m_wordsHint->setText(L(QStringLiteral("sessionWordsHint")));
    refreshHistory();
}

void SessionTab::refreshHistory()
{
    const QList<WritingSession> &sessions = m_tools.metadata().sessions;
    m_historyGroup->setVisible(!sessions.isEmpty());
    m_historyTitle->setText(L(QStringLiteral("sessionHistory")));
    // Takes the first historyLength entries of the list, or all of them if there are fewer.
    const QList<WritingSession> shown = sessions.mid(0, historyLength);
    const QString words = L(QStringLiteral("words"));
    // The translated word for "words" stands for the language, as it is part of each summary.
    // While neither it nor the entries change, repeated refreshes keep the existing widgets. An
    // empty history needs no special case, since there is nothing to build.
    if (shown == m_shownHistory && words == m_shownLanguage)
        return;
    m_shownHistory = shown;
    m_shownLanguage = words;
    PanelStyle::clearLater(*m_historyList);
    for (const WritingSession &session : shown) {
        auto *entry = new QWidget(m_historyList->parentWidget());
        QVBoxLayout *lines = PanelStyle::column(entry, historyLineSpacingPx);
        QLabel *date = PanelStyle::label(Text::caption, true, entry);
        date->setText(WritingPanel::dateText(session.started));
        QLabel *summary = PanelStyle::label(Text::body, false, entry);
        // Gives a line such as the duration followed by " · +120 words"; the count is the
        // session's word delta, so it can be negative.
        summary->setText(WritingPanel::duration(session.elapsed) + QStringLiteral(" \u00B7 ") + signedCount(session.wordDelta)
                         + QLatin1Char(' ') + words);
        lines->addWidget(date);
        lines->addWidget(summary);
        m_historyList->addWidget(entry);
    }
}

// Relies on refreshHistory() putting only entry widgets into the list and creating the date label
// before the summary.
QList<QStringList> SessionTab::historyTexts() const
{
    QList<QStringList> texts;
    for (int i = 0; i < m_historyList->count(); ++i) {
        QStringList lines;
        for (QLabel *label : m_historyList->itemAt(i)->widget()->findChildren<QLabel *>())
            lines << label->text();
        texts << lines;
    }
    return texts;
}
