#pragma once

#include <QString>

class QTextDocument;
struct TypingAttributes;

// The one way to read and fill a text storage. The text is the raw text with paragraph
// separators read as "\n", so no-break spaces and line separators stay what they are.
namespace StorageText {
QString text(const QTextDocument &storage);
// The storage's length in UTF-16 units, as the text above counts it.
qsizetype length(const QTextDocument &storage);
// Replaces the whole contents with the text in the typing attributes. Registers no undo step.
void replace(QTextDocument &storage, const QString &text, const TypingAttributes &attributes);
}
