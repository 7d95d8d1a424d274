#pragma once

#include <QtGlobal>

// A range of UTF-16 code units in a text, as edits and selections are measured.
struct TextRange {
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    bool operator==(const TextRange &other) const = default;
};
