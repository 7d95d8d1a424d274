#pragma once

#include <QString>

// One heading of a document: its title, where a jump lands (UTF-16 offset, also its identity)
// and its level, 1 for the top.
struct OutlineEntry {
    QString title;
    qsizetype location = 0;
    int level = 1;

    bool operator==(const OutlineEntry &other) const = default;
};
