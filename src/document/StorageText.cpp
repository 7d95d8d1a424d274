/*
 * Reads and fills a text document as plain text, with a length that matches that text.
 */
#include "document/StorageText.h"

#include "app/settings/Settings.h"

#include <QTextCursor>
#include <QTextDocument>

namespace StorageText {
QString text(const QTextDocument &storage)
{
    QString raw = storage.toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return raw;
}

qsizetype length(const QTextDocument &storage)
{
    // characterCount includes the closing paragraph separator, which the text leaves out: "ab"
    // counts 3 and gives 2.
    return storage.characterCount() - 1;
}

void replace(QTextDocument &storage, const QString &text, const TypingAttributes &attributes)
{
    const bool undo = storage.isUndoRedoEnabled();
    storage.setUndoRedoEnabled(false);
    storage.clear();
    storage.setDefaultFont(attributes.font);
    const QTextCharFormat characters = attributes.charFormat();
    QTextCursor cursor(&storage);
    cursor.beginEditBlock();
    // Set before the insertion, so new paragraphs take the format and an empty storage has it too.
    cursor.setBlockFormat(attributes.blockFormat());
    cursor.setBlockCharFormat(characters);
    cursor.insertText(text, characters);
    cursor.endEditBlock();
    storage.setUndoRedoEnabled(undo);
}
}
