#include "document/word/WordTextDifference.h"

#include <algorithm>

TextDifference textDifference(const QString &oldText, const QString &newText)
{
    const qsizetype shorter = std::min(oldText.size(), newText.size());
    qsizetype prefix = 0;
    while (prefix < shorter && oldText[prefix] == newText[prefix])
        ++prefix;
    // A prefix ending after a high surrogate would leave a lone low one in the replacement.
    if (prefix > 0 && oldText[prefix - 1].isHighSurrogate())
        --prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && oldText[oldText.size() - 1 - suffix] == newText[newText.size() - 1 - suffix])
        ++suffix;
    if (suffix > 0 && oldText[oldText.size() - suffix].isLowSurrogate())
        --suffix;
    return {{prefix, oldText.size() - prefix - suffix}, newText.mid(prefix, newText.size() - prefix - suffix)};
}
