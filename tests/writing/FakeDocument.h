/*
 * Keeps a text in memory and stands in for both a document and its editor, beside a clock that
 * stands still until a test moves it. An edit changes the text, publishes the change and then
 * calls the tools, which can read it through lastChange() while that call runs. A restore swaps
 * the whole text, stores a step that brings the earlier text back, and calls the tools with no
 * change to read. The tools pointer has to be set once the tools exist; while it is null, edits
 * and restores still work but nobody is told.
 */
#pragma once

// A text document for the writing tools' tests: an in-memory plain text with the change
// reports, the undo stack and the editor calls that the real document and editor make.

#include "platform/FileError.h"
#include "writing/WritingClock.h"
#include "writing/WritingDocument.h"
#include "writing/WritingTools.h"

#include <QMap>
#include <QStringDecoder>
#include <functional>

class FakeClock : public WritingClock {
public:
    double seconds = 1000;
    QDateTime wall = QDateTime(QDate(2026, 12, 18), QTime(9, 0), Qt::UTC);

    double uptime() const override { return seconds; }
    QDateTime now() const override { return wall; }
    // Moves both clocks together, so that elapsed time and dates agree. The date gets whole
    // milliseconds with any fraction cut off: advance(1.5) adds 1.5 to the uptime and 1500 ms to
    // the date.
    void advance(double by)
    {
        seconds += by;
        wall = wall.addMSecs(qint64(by * 1000));
    }
};

class FakeDocument : public WritingDocument {
public:
    QString content;
    std::optional<QString> path;
    std::optional<QString> type = QStringLiteral("public.utf8-plain-text");
    QUuid recovery = QUuid::createUuid();
    std::optional<QUuid> restoredIdentity;
    std::optional<QList<OutlineEntry>> word;
    QMap<qsizetype, int> headerLevels;
    std::optional<TextRange> selection = TextRange {0, 0};
    bool keyWindow = true;
    // When false, edit() still changes the text and calls the tools, but lastChange() has nothing
    // to tell them.
    bool reportChanges = true;
    std::optional<TextChange> change;
    QList<qsizetype> navigations;
    int indicatorUpdates = 0;
    WritingTools *tools = nullptr;

    // The document's undo manager, reduced to what a restore needs.
    QList<std::function<void()>> undoStack;
    QList<std::function<void()>> redoStack;
    bool undoing = false;

    // One edit as the editor applies and reports it.
    void edit(qsizetype location, qsizetype removed, const QString &inserted, bool typed = true)
    {
        content.replace(location, removed, inserted);
        change = reportChanges ? std::optional<TextChange>(TextChange {location, removed, inserted}) : std::nullopt;
        if (tools)
            tools->textChanged(typed, typed ? std::nullopt : std::optional<QString>(inserted));
        // The change is valid only during the call above; left in place, it would pass for the
        // latest edit later on.
        change.reset();
    }
    void typeText(const QString &text) { edit(content.size(), 0, text, true); }

    void undo()
    {
        if (undoStack.isEmpty())
            return;
        // Taken off the stack before it runs, because the step calls restoreRevision(), which
        // appends the opposite step to redoStack while undoing is set.
        const auto step = undoStack.takeLast();
        undoing = true;
        step();
        undoing = false;
    }

    QString text() const override { return content; }
    qsizetype textLength() const override { return content.size(); }
    std::optional<TextChange> lastChange() const override { return change; }
    std::optional<QString> filePath() const override { return path; }
    std::optional<QString> fileType() const override { return type; }
    QByteArray data(const QString &as) const override
    {
        if (as == QLatin1String("public.rtf"))
            return "{\\rtf1 " + content.toUtf8() + "}";
        return content.toUtf8();
    }
    QUuid recoveryId() const override { return recovery; }
    std::optional<QUuid> writingIdentity() const override { return restoredIdentity; }
    std::optional<QList<OutlineEntry>> wordOutline() const override { return word; }
    int headerLevel(qsizetype location) const override { return headerLevels.value(location, 0); }

    void validateRevision(const DocumentRevision &revision) const override
    {
        if (!type || revision.type != *type)
            throw fileError(CocoaError::fileReadInapplicableStringEncoding);
        // The decoder converts only when its result becomes a QString, so the cast below has to
        // run before hasError() can report bad bytes.
        QStringDecoder decoder(QStringDecoder::Utf8);
        (void)QString(decoder(revision.data));
        if (decoder.hasError())
            throw fileError(CocoaError::fileReadInapplicableStringEncoding);
    }

    void restoreRevision(const DocumentRevision &revision) override
    {
        // Throws before anything is changed, so a refused revision leaves the text and both stacks
        // as they were.
        validateRevision(revision);
        // Taken before the text is replaced, as the undo step needs the old one. The type can be
        // dereferenced because the validation above throws when there is none.
        const DocumentRevision before {QUuid::createUuid(), QStringLiteral("revision"), QDateTime::currentDateTimeUtc(),
                                       type.value_or(QStringLiteral("public.utf8-plain-text")), data(*type), content};
        content = QString::fromUtf8(revision.data);
        const auto step = [this, before] { restoreRevision(before); };
        if (undoing)
            redoStack.append(step);
        else
            undoStack.append(step);
        if (selection)
            selection = TextRange {0, 0};
        change.reset();
        if (tools)
            tools->textChanged(false, std::nullopt);
    }

    std::optional<TextRange> selectedRange() const override { return selection; }
    bool editorIsKeyWindow() const override { return keyWindow && selection.has_value(); }
    void navigate(qsizetype location) override { navigations.append(location); }
    void updateSessionIndicator() override { ++indicatorUpdates; }
};
