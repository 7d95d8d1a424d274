#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

// One document's undo and redo stacks. Steps are closures grouped by event: everything
// registered while one event is handled forms one group, closed on the next event-loop turn,
// unless an explicit group is open. A step registered while undoing goes to the redo stack,
// while redoing to the undo stack, otherwise to the undo stack and clears the redo stack.
class UndoManager : public QObject {
    Q_OBJECT
public:
    explicit UndoManager(QObject *parent = nullptr);

    // The step is skipped when its target is gone by then. With a key, a step is registered once
    // per group: a later one with the same key in the same group is dropped (the first one
    // already restores what the group began with).
    void registerUndo(QObject *target, std::function<void()> step, const void *oncePerGroup = nullptr);
    void setActionName(const QString &name);
    QString undoActionName() const;
    QString redoActionName() const;

    void beginUndoGrouping();
    void endUndoGrouping();
    // Closes the open event group now, so the next registration starts a new one.
    void closeEventGroup();

    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();
    bool isUndoing() const { return m_undoing; }
    bool isRedoing() const { return m_redoing; }
    void removeAllActions();

    // A place in the undo history, and taking back every step registered after it (a change
    // that was rolled back must leave nothing to undo).
    struct Mark {
        std::size_t groups = 0;
        std::size_t steps = 0;
    };
    Mark mark() const;
    void discardSince(const Mark &mark);

signals:
    // After every change of either stack or of an action name.
    void changed();
    // After a whole group was undone or redone.
    void replayFinished();

private:
    struct Step {
        QPointer<QObject> target;
        bool hadTarget = false;
        std::function<void()> run;
        const void *key = nullptr;
    };
    struct Group {
        std::vector<Step> steps;
        QString actionName;
    };

    std::vector<Group> &registrationStack();
    void openGroupIfNeeded();
    void replay(std::vector<Group> &from, bool undoing);

    std::vector<Group> m_undo;
    std::vector<Group> m_redo;
    int m_explicitDepth = 0;
    bool m_eventGroupOpen = false;
    bool m_undoing = false;
    bool m_redoing = false;
    Group *m_replayGroup = nullptr;  // collects the reverse steps while undoing or redoing
};
