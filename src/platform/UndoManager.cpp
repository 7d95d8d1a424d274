/*
 * Records closures in groups and replays the newest group backwards. Outside a replay, steps go
 * into the last undo group, which an explicit grouping or the current event keeps open. During a
 * replay, m_replayGroup diverts new registrations into a local group that ends up on the opposite
 * stack.
 */
#include "platform/UndoManager.h"

#include <QTimer>
#include <algorithm>

UndoManager::UndoManager(QObject *parent) : QObject(parent) {}

std::vector<UndoManager::Group> &UndoManager::registrationStack()
{
    return m_undoing ? m_redo : m_undo;
}

void UndoManager::openGroupIfNeeded()
{
    if (m_explicitDepth > 0 || m_eventGroupOpen) {
        // A group still open when every action was removed collects into a new one.
        if (m_undo.empty())
            m_undo.push_back({});
        return;
    }
    m_undo.push_back({});
    m_eventGroupOpen = true;
    // A zero timer fires once control is back in the event loop; with this object as its context
    // it does not fire after the manager is destroyed.
    QTimer::singleShot(0, this, [this] { m_eventGroupOpen = false; });
}

void UndoManager::registerUndo(QObject *target, std::function<void()> step, const void *oncePerGroup)
{
    // The QPointer is null both for a step registered without a target and for one whose target
    // has died; hadTarget tells them apart, so only the latter is skipped.
    Step entry{target, target != nullptr, std::move(step), oncePerGroup};
    const auto holdsKey = [oncePerGroup](const Group &group) {
        return oncePerGroup && std::any_of(group.steps.begin(), group.steps.end(),
                                           [oncePerGroup](const Step &s) { return s.key == oncePerGroup; });
    };
    // Returning here keeps a redo from clearing the redo groups still waiting. It also emits
    // nothing, as replay signals once at the end.
    if (m_replayGroup) {
        if (!holdsKey(*m_replayGroup))
            m_replayGroup->steps.push_back(std::move(entry));
        return;
    }
    m_redo.clear();
    openGroupIfNeeded();
    if (holdsKey(registrationStack().back()))
        return;
    registrationStack().back().steps.push_back(std::move(entry));
    emit changed();
}

UndoManager::Mark UndoManager::mark() const
{
    return {m_undo.size(), m_undo.empty() ? 0 : m_undo.back().steps.size()};
}

// With a mark of 2 groups and 3 steps, the groups from index 2 on are emptied and group 1 is cut
// back to its first 3 steps.
void UndoManager::discardSince(const Mark &mark)
{
    // Groups stay where they are, emptied, so an open group keeps collecting.
    for (std::size_t i = mark.groups; i < m_undo.size(); ++i)
        m_undo[i].steps.clear();
    if (mark.groups > 0 && mark.groups <= m_undo.size() && m_undo[mark.groups - 1].steps.size() > mark.steps)
        {
        auto &steps = m_undo[mark.groups - 1].steps;
        steps.erase(steps.begin() + std::ptrdiff_t(mark.steps), steps.end());
    }
    emit changed();
}

void UndoManager::setActionName(const QString &name)
{
    if (m_replayGroup) {
        m_replayGroup->actionName = name;
        return;
    }
    if (!m_undo.empty())
        m_undo.back().actionName = name;
    emit changed();
}

QString UndoManager::undoActionName() const
{
    return m_undo.empty() ? QString() : m_undo.back().actionName;
}

QString UndoManager::redoActionName() const
{
    return m_redo.empty() ? QString() : m_redo.back().actionName;
}

void UndoManager::beginUndoGrouping()
{
    // Only the outermost call adds a group, and inside an open event group it joins that one
    // instead.
    if (m_explicitDepth == 0 && !m_eventGroupOpen && !m_replayGroup)
        m_undo.push_back({});
    ++m_explicitDepth;
}

void UndoManager::endUndoGrouping()
{
    if (m_explicitDepth == 0)
        return;
    // An unused group is dropped here, unless the event group still collects into it.
    if (--m_explicitDepth == 0 && !m_eventGroupOpen && !m_undo.empty() && m_undo.back().steps.empty())
        m_undo.pop_back();
    emit changed();
}

void UndoManager::closeEventGroup()
{
    m_eventGroupOpen = false;
}

bool UndoManager::canUndo() const
{
    // discardSince can leave emptied groups behind, so the stack's size alone would not tell.
    for (const Group &group : m_undo)
        if (!group.steps.empty())
            return true;
    return false;
}

bool UndoManager::canRedo() const
{
    // Groups reach this stack only from replay, which never pushes an empty one.
    return !m_redo.empty();
}

void UndoManager::replay(std::vector<Group> &from, bool undoing)
{
    m_eventGroupOpen = false;
    while (!from.empty() && from.back().steps.empty())
        from.pop_back();
    if (from.empty())
        return;
    Group group = std::move(from.back());
    from.pop_back();
    Group reverse;
    reverse.actionName = group.actionName;
    m_replayGroup = &reverse;
    (undoing ? m_undoing : m_redoing) = true;
    // Runs the latest step first. If A and B are undone as B, A, their reverse steps are
    // registered in that order, and redo, also running backwards, restores A before B.
    for (auto it = group.steps.rbegin(); it != group.steps.rend(); ++it)
        if (!it->hadTarget || it->target)
            it->run();
    (undoing ? m_undoing : m_redoing) = false;
    m_replayGroup = nullptr;
    if (!reverse.steps.empty())
        (undoing ? m_redo : m_undo).push_back(std::move(reverse));
    emit changed();
    emit replayFinished();
}

void UndoManager::undo()
{
    replay(m_undo, true);
}

void UndoManager::redo()
{
    replay(m_redo, false);
}

void UndoManager::removeAllActions()
{
    m_undo.clear();
    m_redo.clear();
    // The explicit depth stays as it is, so a grouping that is still open goes on in a fresh group
    // with the next registration.
    m_eventGroupOpen = false;
    emit changed();
}
