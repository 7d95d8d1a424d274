#pragma once

#include "platform/TextRange.h"

#include <QString>

// How the editor's text differs from a package's flat text, on UTF-16 code units: the range of
// the old text between the common prefix and suffix (which never overlap) and what stands there
// in the new text. Neither end splits a surrogate pair, so the replacement is always whole
// characters.
struct TextDifference {
    TextRange range;
    QString replacement;

    bool operator==(const TextDifference &other) const = default;
};

TextDifference textDifference(const QString &oldText, const QString &newText);
