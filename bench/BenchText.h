#pragma once

#include <QString>

// Prose in paragraphs with a "#" chapter heading now and then, about `bytes` long.
inline QString prose(qsizetype bytes)
{
    static const QString paragraph = QStringLiteral(
        "The carriage returned with a bell, and the paper moved up one line. She typed on: words, "
        "commas, a dash — and sometimes a number like 1927 or a name like Émile.\n");
    QString text;
    text.reserve(bytes + paragraph.size());
    int chapter = 1;
    while (text.size() < bytes) {
        if (text.size() % 20 == 0)
            text += QStringLiteral("# Chapter %1\n").arg(chapter++);
        text += paragraph;
    }
    return text;
}
