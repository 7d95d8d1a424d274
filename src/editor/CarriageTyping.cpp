/*
 * Sorts text changes into small and bulk and merges refresh requests into single calls.
 * CarriageEditTracker holds a vetted replacement from willChange until didChange, which must
 * follow in that order. CarriageRefreshQueue gathers flags until its queued call takes them.
 */
#include "editor/CarriageTyping.h"

#include <QMetaObject>
#include <cstdlib>
#include <utility>

namespace CarriageTyping {
bool isTyped(bool userTyping, bool undoing, bool redoing)
{
    return userTyping && !undoing && !redoing;
}

bool isBulk(qsizetype replacementUnits, qsizetype length, qsizetype lastLength)
{
    // The first test catches a long paste over an equally long stretch, the second a long
    // deletion: 100 units cut to 88 differ by 12, over the limit of 8.
    return replacementUnits > bulkUnits || std::abs(length - lastLength) > bulkUnits;
}
}

void CarriageEditTracker::willChange(const std::optional<QString> &value)
{
    characters = value ? value->size() : 0;
    replacement = value;
}

CarriageEditTracker::Change CarriageEditTracker::didChange(qsizetype length)
{
    Change change;
    change.bulk = CarriageTyping::isBulk(characters, length, last);
    change.strikeCharacter = std::exchange(replacement, std::nullopt);
    last = length;
    characters = 0;
    return change;
}

void CarriageRefreshQueue::request(bool edited, bool bulk, const std::optional<QString> &strikeCharacter)
{
    editPending = editPending || edited;
    bulkPending = bulkPending || bulk;
    // A request without an edit leaves an earlier edit's strike waiting.
    if (edited)
        strike = strikeCharacter;
    if (queued || closed || !owner)
        return;
    queued = true;
    // Bound to the owner: Qt drops the call when the owner is deleted first.
    QMetaObject::invokeMethod(
        owner.data(),
        [this] {
            const CarriageRefresh refresh = take();
            if (!closed)
                run(refresh);
        },
        Qt::QueuedConnection);
}

CarriageRefresh CarriageRefreshQueue::take()
{
    // Cleared before the refresh runs, so a request made during it queues another call.
    queued = false;
    CarriageRefresh refresh;
    refresh.animate = true;
    refresh.edited = std::exchange(editPending, false);
    refresh.bulk = std::exchange(bulkPending, false);
    refresh.strikeCharacter = std::exchange(strike, std::nullopt);
    return refresh;
}
