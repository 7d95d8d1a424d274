#pragma once

#include <QString>

// The counts of one text: words, user-perceived characters, and those other than white space.
struct TextStatistics {
    qint64 words = 0;
    qint64 characters = 0;
    qint64 withoutSpaces = 0;

    TextStatistics() = default;
    explicit TextStatistics(const QString &text);

    // Pieces between white-space characters that hold at least one letter or digit.
    static qint64 countWords(const QString &text);
    // At 200 words a minute, rounded up, and never below one minute.
    qint64 readingMinutes() const;

    bool operator==(const TextStatistics &other) const = default;
};
