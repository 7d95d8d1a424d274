#pragma once

#include <QString>

// One change of a text: at `location`, `removed` UTF-16 units were replaced by `inserted`.
struct TextChange {
    qsizetype location = 0;
    qsizetype removed = 0;
    QString inserted;
};

// What an edit did, measured without reading the whole text: the text after the edit and the
// units it removed describe the text before it too.
namespace TextEdits {
struct Ends {
    qsizetype prefix = 0;  // units common to both texts at the start
    qsizetype suffix = 0;  // units common at the end, never overlapping the prefix
};

// The longest common prefix, then suffix, of the text before and after an edit that replaced,
// at `location`, the units `removedText` by `insertedLength` units of `after`. The scan starts
// at the edit, so it costs what the edit and its repeated neighbours cost.
Ends commonEnds(const QString &after, qsizetype location, const QString &removedText, qsizetype insertedLength);

// How many words the same edit added (negative when it removed some). Only the stretch
// between the nearest places around the edit where a word and a user-perceived character
// must end is counted again, which gives the same result as counting both whole texts.
qint64 wordCountChange(const QString &after, qsizetype location, const QString &removedText, qsizetype insertedLength);
}
