/*
 * Passes each request on to the Word package, the RTF content or the RTF writer, adding no checks
 * of its own. The open functions return shared pointers to const objects, so several holders can
 * share one without changing it through that pointer.
 */
#include "document/DocumentFormats.h"

#include "document/rtf/RichTextContent.h"
#include "document/rtf/RtfWriter.h"
#include "document/word/WordPackage.h"

namespace DocumentFormats {
WordPackagePtr openWord(const QByteArray &bytes)
{
    return std::make_shared<const WordPackage>(bytes);
}

QString wordText(const WordPackage &package)
{
    return package.text();
}

QByteArray wordBytes(const WordPackage &package)
{
    return package.data();
}

RichTextContentPtr openRtf(const QByteArray &bytes)
{
    return std::make_shared<const RichTextContent>(bytes);
}

void loadRtf(const RichTextContent &content, QTextDocument &storage)
{
    content.originalText().loadInto(storage);
}

QByteArray rtfBytes(const RichTextContent &content, const QTextDocument &storage)
{
    return content.data(storage);
}

QByteArray rtfFromText(const QTextDocument &text)
{
    // There are no original bytes to fall back on here, so the whole text is converted and written
    // anew.
    return RtfWriter::write(RichText::fromDocument(text));
}

Error legacyWordError()
{
    return WordError::legacyFormat();
}

Error protectedStructureError()
{
    return WordError::protectedStructure();
}
}
