#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// One document type the application declares: its identifier (the internal type name), the
// file-name extensions that belong to it, its MIME type and the document class that opens it.
struct DocumentType {
    QString identifier;
    QStringList extensions;  // the first is the one a save gives
    QString mimeType;
    QString className;
    QString filterName;  // the file-kind title shown in open and save panels
};

namespace DocumentTypes {
inline const QString plainText = QStringLiteral("public.utf8-plain-text");
inline const QString rtf = QStringLiteral("public.rtf");
inline const QString word = QStringLiteral("org.openxmlformats.wordprocessingml.document");
inline const QString legacyWord = QStringLiteral("com.microsoft.word.doc");
inline const QString pdf = QStringLiteral("com.adobe.pdf");

const std::vector<DocumentType> &all();
// The declared type of an identifier, or null.
const DocumentType *byIdentifier(const QString &identifier);
// The type a file's extension names (case-insensitive); files of no declared extension open
// as plain text.
QString typeForPath(const QString &path);
// The extension a save of the type gives ("txt" for types we don't declare).
QString preferredExtension(const QString &identifier);
// Whether an extension (no dot, any case) belongs to one of the declared types.
bool isDeclaredExtension(const QString &extension);
// Name filters for a file dialog: one per type, then all declared types together first.
QStringList openFilters();
QString saveFilter(const QString &identifier);
}
