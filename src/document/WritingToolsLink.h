#pragma once

#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class TavelinDocument;

// What a text document asks of its writing tools. The writing tools live in a subsystem above
// the document, so the document reaches them only through this link, made by a factory that the
// application installs at start-up; without one, a document simply has no writing tools.
class WritingToolsLink {
public:
    virtual ~WritingToolsLink() = default;

    // The identity of the document's writing data; copied into every recovery record.
    virtual QUuid id() const = 0;
    // After every successful Save or Save As, with the saved file's path.
    virtual void documentSaved(const QString &filePath) = 0;
    // When the document closes: credits session time, ends the timers, stores dirty data.
    virtual void stop() = 0;
    // After every change of the document's text.
    virtual void textChanged(bool typed, const std::optional<QString> &replacement) = 0;
    // After every successful write of the document's own file, autosaves in place included:
    // an atomic write makes a new file, which the tools' bookmark of it must follow.
    virtual void fileWritten(const QString &filePath) = 0;
};

using WritingToolsFactory = std::function<std::unique_ptr<WritingToolsLink>(TavelinDocument &document)>;
