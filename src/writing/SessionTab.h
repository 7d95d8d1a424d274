#pragma once

#include "writing/WritingPanelParts.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class WritingTools;

// The writing panel's session tab: the document's and the selection's statistics, the form
// that starts a session or the running session with its counters, and the finished sessions.
// Its widgets live as long as the tab; refresh() updates them in place, so the goal field keeps
// its focus and text while the session clock ticks.
class SessionTab : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 wordGoalDefault = 500;
    static constexpr qint64 minuteGoalDefault = 25;
    static constexpr qint64 maxWordGoal = 100000;
    static constexpr qint64 maxMinuteGoal = 480;
    static constexpr int historyLength = 20;

    SessionTab(WritingTools &tools, WritingPanelState &state, QWidget *parent = nullptr);

    void refresh();

    // Whether the start button takes this goal.
    static bool canStart(qint64 goal, bool timed);

    // For tests and the panel's snapshots.
    StatisticsBlock *documentBlock() const { return m_document; }
    StatisticsBlock *selectionBlock() const { return m_selection; }
    QWidget *selectionGroup() const { return m_selectionGroup; }
    QWidget *startForm() const { return m_startForm; }
    QWidget *activeBlock() const { return m_active; }
    QComboBox *goalType() const { return m_goalType; }
    QLineEdit *goalField() const { return m_goalField; }
    QPushButton *startButton() const { return m_start; }
    QPushButton *pauseButton() const { return m_pause; }
    QPushButton *finishButton() const { return m_finish; }
    QLabel *progressLine() const { return m_progressLine; }
    QList<PanelRow *> sessionRows() const { return m_rows; }
    QWidget *historyGroup() const { return m_historyGroup; }
    // The history entries' two lines each, as shown.
    QList<QStringList> historyTexts() const;

private:
    void buildStartForm();
    void buildActiveBlock();
    void goalTyped(const QString &text);
    void goalTypeChosen(int index);
    void syncGoalField();
    void refreshHistory();

    WritingTools &m_tools;
    WritingPanelState &m_state;

    QLabel *m_documentTitle;
    StatisticsBlock *m_document;
    QWidget *m_selectionGroup;
    QLabel *m_selectionTitle;
    StatisticsBlock *m_selection;

    QWidget *m_startForm = nullptr;
    QLabel *m_formTitle = nullptr;
    QLabel *m_goalTypeLabel = nullptr;
    QComboBox *m_goalType = nullptr;
    QLabel *m_goalLabel = nullptr;
    QLineEdit *m_goalField = nullptr;
    QLabel *m_goalUnit = nullptr;
    QPushButton *m_start = nullptr;

    QWidget *m_active = nullptr;
    QLabel *m_activeTitle = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_progressLine = nullptr;
    QList<PanelRow *> m_rows;
    QPushButton *m_pause = nullptr;
    QPushButton *m_finish = nullptr;
    QLabel *m_timingHint = nullptr;

    QLabel *m_wordsHint;
    QWidget *m_historyGroup;
    QLabel *m_historyTitle;
    QVBoxLayout *m_historyList;
    // What the history shows now, to rebuild it only when it changed.
    QList<WritingSession> m_shownHistory;
    QString m_shownLanguage;
};
