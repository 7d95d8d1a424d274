/*
 * Maps each document kind to its raw name, title, content types and, through DocumentTypes, the
 * MIME types that DefaultApplications uses to read and change handlers.
 */
#include "windows/FileAssociation.h"

#include "platform/DocumentTypes.h"

QList<FileAssociation> FileAssociation::allCases()
{
    return {text, word, rtf};
}

std::optional<FileAssociation> FileAssociation::fromRawValue(const QString &raw)
{
    // The match is exact and case-sensitive: "rtf" gives rtf, "RTF" gives nullopt.
    for (FileAssociation kind : allCases())
        if (kind.rawValue() == raw)
            return kind;
    return std::nullopt;
}

QString FileAssociation::rawValue() const
{
    switch (value) {
    case text: return QStringLiteral("text");
    case word: return QStringLiteral("word");
    case rtf: return QStringLiteral("rtf");
    }
    // Reached only if value holds none of the three enumerators.
    return {};
}

QString FileAssociation::title() const
{
    switch (value) {
    case text: return QStringLiteral("TXT · UTF-8");
    case word: return QStringLiteral("Word · DOCX");
    case rtf: return QStringLiteral("Rich Text · RTF");
    }
    return {};
}

QStringList FileAssociation::contentTypes() const
{
    switch (value) {
    case text: return {QStringLiteral("public.plain-text"), DocumentTypes::plainText};
    case word: return {DocumentTypes::word};
    case rtf: return {DocumentTypes::rtf};
    }
    return {};
}

QStringList FileAssociation::mimeTypes() const
{
    QStringList types;
    for (const QString &identifier : contentTypes()) {
        // The generic plain-text type has no declared document type of its own.
        const DocumentType *type = DocumentTypes::byIdentifier(
            identifier == QLatin1String("public.plain-text") ? DocumentTypes::plainText : identifier);
        // An identifier without a declared type is left out. For text both identifiers are looked
        // up as DocumentTypes::plainText, so the second finds its MIME type already listed and
        // adds nothing.
        if (type && !types.contains(type->mimeType))
            types << type->mimeType;
    }
    return types;
}
