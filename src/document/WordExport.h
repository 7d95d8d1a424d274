#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;
struct TypingAttributes;

// A minimal WordprocessingML package for a text that was not read from Word: one paragraph
// per line, runs carrying font, size, weight, slant, underline, strike-out and colour.
namespace WordExport {
QByteArray fromPlainText(const QString &text, const TypingAttributes &attributes);
// Keeps the formatting of each run and the alignment of each paragraph.
QByteArray fromDocument(const QTextDocument &document);
}
