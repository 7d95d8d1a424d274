#pragma once

#include "platform/Error.h"
#include "platform/TextRange.h"
#include "document/word/OutlineEntry.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class WordDocumentPart;

// The three errors of Word packages, domain "Tavelin.Word"; each is made afresh so that its
// text follows the interface language of the moment.
namespace WordError {
inline constexpr int invalidCode = 1, protectedStructureCode = 2, legacyFormatCode = 3;
Error invalid();
Error protectedStructure();
Error legacyFormat();
}

// An opened Word package (.docx): the archive as read, its parsed document part, the flat text
// that the editor shows and the headings. An edit never changes a package: it returns a new,
// verified one, so earlier packages stay valid for undo.
class WordPackage {
public:
    static const QString type; // "org.openxmlformats.wordprocessingml.document"
    // The largest part read from a package, and the largest output taken from a tool.
    static constexpr qint64 maxPartBytes = 32 * 1024 * 1024;
    static constexpr int toolTimeLimitMs = 60 * 1000;

    explicit WordPackage(const QByteArray &data); // throws Error
    ~WordPackage();
    WordPackage(const WordPackage &) = delete;
    WordPackage &operator=(const WordPackage &) = delete;

    const QString &text() const;
    QList<OutlineEntry> outline() const;
    // The package with the range of the flat text replaced; throws WordError::protectedStructure()
    // for an edit that would damage what the editor does not show. Never changes *this.
    std::shared_ptr<const WordPackage> replacing(TextRange range, const QString &replacement) const;
    // The bytes to store: the archive as read when unchanged, else the archive with only
    // "word/document.xml" replaced and verified. Built once per package.
    QByteArray data() const;
    bool isChanged() const { return changed; }

    // A package as bytes: what undo keeps of it in place of the parsed tree. The archive and the
    // heading levels are shared with the package, not copied.
    struct Frozen {
        QByteArray archive;
        QByteArray documentPart;
        QHash<QString, int> headingLevels;
        bool changed = false;
    };
    Frozen freeze() const;
    // The package again from its bytes; an unchanged one still stores the archive as read.
    static std::shared_ptr<const WordPackage> thaw(const Frozen &frozen); // throws Error

    // Whether XML 1.0 forbids the character in a document (the C0 controls other than tab,
    // line feed and carriage return, and U+FFFE, U+FFFF).
    static bool isForbiddenInXml(char16_t c);

private:
    WordPackage(const WordPackage &source, std::unique_ptr<WordDocumentPart> edited);
    explicit WordPackage(const Frozen &frozen);

    QByteArray archive;
    std::unique_ptr<WordDocumentPart> document;
    bool changed = false;
    mutable std::optional<QByteArray> cachedData;
    QHash<QString, int> headingLevels;
};

using WordPackagePtr = std::shared_ptr<const WordPackage>;
