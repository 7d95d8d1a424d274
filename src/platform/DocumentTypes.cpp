/*
 * Answers questions about file types from one constant table: which type a path belongs to, which
 * extension a save gives and which filters a file dialog shows. Lookups walk the table in order
 * and the first match wins. Extensions are compared without regard to case. An unknown extension
 * still opens as plain text, yet is reported as undeclared, so the two answers must not be mixed
 * up.
 */
#include "platform/DocumentTypes.h"

#include <QFileInfo>

namespace DocumentTypes {
const std::vector<DocumentType> &all()
{
    // Built on the first call and never changed afterwards, so the pointers byIdentifier hands out
    // stay valid while the program runs.
    static const std::vector<DocumentType> types{
        {plainText, {QStringLiteral("txt"), QStringLiteral("text")}, QStringLiteral("text/plain"),
         QStringLiteral("TavelinDocument"), QStringLiteral("Plain Text")},
        {rtf, {QStringLiteral("rtf")}, QStringLiteral("application/rtf"), QStringLiteral("TavelinDocument"),
         QStringLiteral("Rich Text (RTF)")},
        {word, {QStringLiteral("docx")},
         QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"),
         QStringLiteral("TavelinDocument"), QStringLiteral("Word Document")},
        {legacyWord, {QStringLiteral("doc")}, QStringLiteral("application/msword"),
         QStringLiteral("TavelinDocument"), QStringLiteral("Word 97–2004 Document")},
        {pdf, {QStringLiteral("pdf")}, QStringLiteral("application/pdf"), QStringLiteral("TavelinPDFDocument"),
         QStringLiteral("PDF")},
    };
    return types;
}

const DocumentType *byIdentifier(const QString &identifier)
{
    for (const DocumentType &type : all())
        if (type.identifier == identifier)
            return &type;
    return nullptr;
}

QString typeForPath(const QString &path)
{
    // Only the part after the last dot counts: "a.txt.gz" has the suffix "gz" and so falls through
    // to plain text, as does a name with no dot.
    const QString extension = QFileInfo(path).suffix();
    for (const DocumentType &type : all())
        for (const QString &candidate : type.extensions)
            if (candidate.compare(extension, Qt::CaseInsensitive) == 0)
                return type.identifier;
    return plainText;
}

QString preferredExtension(const QString &identifier)
{
    const DocumentType *type = byIdentifier(identifier);
    // first() needs a non-empty list, so each table entry must keep at least one extension.
    return type ? type->extensions.first() : QStringLiteral("txt");
}

bool isDeclaredExtension(const QString &extension)
{
    for (const DocumentType &type : all())
        for (const QString &candidate : type.extensions)
            if (candidate.compare(extension, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

static QString filterFor(const DocumentType &type)
{
    QStringList patterns;
    // Both cases are listed for dialogs that match patterns case-sensitively: pdf gives "*.pdf
    // *.PDF".
    for (const QString &extension : type.extensions)
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    return type.filterName + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QStringList openFilters()
{
    QStringList patterns;
    QStringList filters;
    for (const DocumentType &type : all()) {
        for (const QString &extension : type.extensions)
            patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
        filters << filterFor(type);
    }
    filters.prepend(QStringLiteral("Tavelin (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    return filters;
}

QString saveFilter(const QString &identifier)
{
    const DocumentType *type = byIdentifier(identifier);
    // The fallback is dereferenced unchecked, which relies on the table keeping its plain text
    // entry.
    return type ? filterFor(*type) : filterFor(*byIdentifier(plainText));
}
}
