#pragma once

#include "editor/CarriageMotion.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

// How the typing pipeline classes a change of the text and folds the requests of one
// event-loop turn into one refresh of the carriage.
namespace CarriageTyping {
// A change longer than this, or changing the length by more, is bulk: no motion, no strike
// and a silent sound request.
inline constexpr qsizetype bulkUnits = 8;

// Typed: the text view's own typing (keys, Return, Backspace, an input-method commit), not
// while the undo manager undoes or redoes.
bool isTyped(bool userTyping, bool undoing, bool redoing);
bool isBulk(qsizetype replacementUnits, qsizetype length, qsizetype lastLength);
}

// The change now being applied, from its vetting to its report, and the length after the
// last reported change. Lengths are UTF-16 units (a document's characterCount() - 1).
class CarriageEditTracker {
public:
    explicit CarriageEditTracker(qsizetype length) : last(length) {}

    // The change was allowed: its replacement (absent for a change of attributes only).
    void willChange(const std::optional<QString> &replacement);
    // What the writing tools are told with the change.
    const std::optional<QString> &pendingReplacement() const { return replacement; }

    struct Change {
        bool bulk = false;
        std::optional<QString> strikeCharacter;

        bool operator==(const Change &) const = default;
    };
    // The change was applied and the text is now this long; clears the pending change.
    Change didChange(qsizetype length);

    qsizetype lastLength() const { return last; }

private:
    qsizetype last;
    qsizetype characters = 0;
    std::optional<QString> replacement;
};

// The coalescing queue: every request of one event-loop turn joins one refresh, an edit if
// any was, bulk if any was, striking the latest edit's character. The refresh runs in a later
// turn through the owner's queue, and never once the owner is gone or closed. Keep the queue
// a member of its owner, so that the two go together.
class CarriageRefreshQueue {
public:
    using Run = std::function<void(const CarriageRefresh &)>;

    CarriageRefreshQueue(QObject &owner, Run run) : owner(&owner), run(std::move(run)) {}

    void request(bool edited, bool bulk, const std::optional<QString> &strikeCharacter);
    bool isQueued() const { return queued; }
    // The window closed: a waiting refresh does nothing and no new one is queued.
    void close() { closed = true; }

    // The requests gathered so far, and the queue empty again; what the queued block runs.
    CarriageRefresh take();

private:
    QPointer<QObject> owner;
    Run run;
    bool queued = false;
    bool closed = false;
    bool editPending = false;
    bool bulkPending = false;
    std::optional<QString> strike;
};
