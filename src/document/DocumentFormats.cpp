#include "document/DocumentFormats.h"

#include "app/settings/Localization.h"
#include "document/word/WordPackage.h"
#include "platform/FileError.h"

// Until the RTF reader is linked in, RTF documents are refused.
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

RichTextContentPtr openRtf(const QByteArray &)
{
    throw fileError(CocoaError::featureUnsupported);
}

void loadRtf(const RichTextContent &, QTextDocument &) {}

QByteArray rtfBytes(const RichTextContent &, const QTextDocument &)
{
    throw fileError(CocoaError::featureUnsupported);
}

QByteArray rtfFromText(const QTextDocument &)
{
    throw fileError(CocoaError::featureUnsupported);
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
