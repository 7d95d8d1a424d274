#pragma once

#include "platform/TextRange.h"

#include <optional>

// What the writing tools ask of a document's editor window, which lives in a subsystem above the
// document: the window's controller implements it.
class EditorLink {
public:
    virtual ~EditorLink() = default;

    // The text view's selection in UTF-16 units; absent while the window has no text view.
    virtual std::optional<TextRange> selectedRange() const = 0;
    // The window is the key window of the active application.
    virtual bool isKeyWindow() const = 0;
    // Selects the empty range at the location, clamped to the text, and brings the text view forward.
    virtual void navigate(qsizetype location) = 0;
    // Rewrites the header's session line from the writing tools.
    virtual void updateSessionIndicator() = 0;
};
