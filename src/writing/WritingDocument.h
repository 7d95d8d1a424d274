#pragma once

#include "platform/TextRange.h"
#include "document/word/OutlineEntry.h"
#include "writing/TextEdits.h"
#include "writing/WritingRecords.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// Everything the writing tools read or ask of their text document and its editor window. The
// text document implements it; the writing tools never hold more than a reference to it, and
// the document outlives its writing tools (it owns them).
class WritingDocument {
public:
    virtual ~WritingDocument() = default;

    // The storage's current plain text: the raw text with paragraph separators read as "\n".
    virtual QString text() const = 0;
    // Its length in UTF-16 units, without building the text.
    virtual qsizetype textLength() const = 0;
    // The change that the textChanged() call now running reports, relative to the text of the
    // previous report: where, how many units went, what came in. Absent when it is not known
    // (a wholesale replacement such as a restored revision); the tools then compare whole texts.
    virtual std::optional<TextChange> lastChange() const = 0;

    // The document file's path; absent while the document is untitled.
    virtual std::optional<QString> filePath() const = 0;
    // The content-type identifier ("public.rtf", ...); absent when the document has none.
    virtual std::optional<QString> fileType() const = 0;
    // The bytes a save in that type would write. Throws the writer's Error.
    virtual QByteArray data(const QString &type) const = 0;
    // The identity of the document's recovery record, new for every document.
    virtual QUuid recoveryId() const = 0;
    // The writing identity a restored recovery record carried, if any.
    virtual std::optional<QUuid> writingIdentity() const = 0;

    // The Word package's own outline when the document is a Word package; absent otherwise.
    virtual std::optional<QList<OutlineEntry>> wordOutline() const = 0;
    // The header level of the paragraph style at a character; 0 when there is none (plain text).
    virtual int headerLevel(qsizetype location) const = 0;

    // Throws unless the revision can be restored into this document: the same content type,
    // and data that reads as that type (Cocoa 261 for a type mismatch or undecodable text).
    virtual void validateRevision(const DocumentRevision &revision) const = 0;
    // Replaces the content with the revision's as one undo step back to the previous content,
    // puts the caret at 0, reports textChanged(false, no replacement) to the writing tools and
    // marks the document changed. Throws the readers' Error, and then nothing has changed.
    virtual void restoreRevision(const DocumentRevision &revision) = 0;

    // The editor's selection in UTF-16 units; absent while the document has no editor window.
    virtual std::optional<TextRange> selectedRange() const = 0;
    // True while the application is active and the editor's window is the key window.
    virtual bool editorIsKeyWindow() const = 0;
    // Selects the empty range at the location (clamped to the text) in the editor and shows it.
    virtual void navigate(qsizetype location) = 0;
    // Rewrites the session line of the editor's header from the writing tools' active session.
    virtual void updateSessionIndicator() = 0;
};
