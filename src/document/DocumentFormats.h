#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class QTextDocument;
class WordPackage;
class RichTextContent;

using WordPackagePtr = std::shared_ptr<const WordPackage>;
using RichTextContentPtr = std::shared_ptr<const RichTextContent>;

// The text document's bridge to the Word package and the RTF content: everything it needs of
// them, in one place. Each function throws the reader's or writer's own error.
namespace DocumentFormats {
WordPackagePtr openWord(const QByteArray &bytes);
QString wordText(const WordPackage &package);
// The package's bytes: as read when unchanged, else rebuilt.
QByteArray wordBytes(const WordPackage &package);

RichTextContentPtr openRtf(const QByteArray &bytes);
// Fills the storage with the content's text exactly as parsed, in its own formatting.
void loadRtf(const RichTextContent &content, QTextDocument &storage);
// The RTF of the storage: the bytes as read while the text is unchanged.
QByteArray rtfBytes(const RichTextContent &content, const QTextDocument &storage);
// RTF of a formatted text that was not read from RTF.
QByteArray rtfFromText(const QTextDocument &text);
}

#include "platform/Error.h"

namespace DocumentFormats {
// The Word package's errors, as its reader gives them.
Error legacyWordError();
Error protectedStructureError();
}
