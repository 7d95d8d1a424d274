#pragma once

#include "pdf/PDFExportOptions.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// The stored writing records. Each has a JSON form with keys equal to its field names; toJson()
// writes every present value (throwing only for a number JSON can't hold), fromJson() reads
// strictly and yields nothing when a required key is missing or any value has the wrong type.

// A named place in the text, found again by its paragraph's text when the text changed elsewhere.
struct TextBookmark {
    QUuid id = QUuid::createUuid();
    QString title;
    qint64 location = 0;     // UTF-16 offset
    QString anchor;          // the paragraph holding location, its terminator included
    bool detached = false;   // the anchor was lost; edits no longer move it

    QJsonObject toJson() const;
    static std::optional<TextBookmark> fromJson(const QJsonValue &value);
    bool operator==(const TextBookmark &other) const = default;
};

// One writing session with a goal in words, or in minutes when timed.
struct WritingSession {
    QUuid id = QUuid::createUuid();
    QDateTime started = QDateTime::currentDateTimeUtc();
    double elapsed = 0;      // seconds of active writing credited
    qint64 initialWords = 0;
    qint64 wordDelta = 0;    // current words minus initialWords
    qint64 typedWords = 0;
    qint64 pastedWords = 0;
    qint64 goal = 1;
    bool timed = false;
    bool reached = false;
    std::optional<QDateTime> finished;

    // From 0 to 1: credited minutes or typed words against the goal (at least 1).
    double progress() const;

    QJsonObject toJson() const;
    static std::optional<WritingSession> fromJson(const QJsonValue &value);
    bool operator==(const WritingSession &other) const = default;
};

// A named, dated snapshot of the document: its bytes in its content type and its plain text.
struct DocumentRevision {
    QUuid id = QUuid::createUuid();
    QString name;
    QDateTime date = QDateTime::currentDateTimeUtc();
    QString type;
    QByteArray data;
    QString text;

    QJsonObject toJson() const;
    static std::optional<DocumentRevision> fromJson(const QJsonValue &value);
    bool operator==(const DocumentRevision &other) const = default;
};

// Everything stored for one document apart from its revisions.
struct WritingMetadata {
    QList<TextBookmark> bookmarks;        // in the order they were added
    QList<WritingSession> sessions;       // finished ones, newest first
    std::optional<WritingSession> activeSession;
    PDFExportOptions pdf;
    std::optional<QString> contentDigest; // of the text the bookmarks were saved with

    QJsonObject toJson() const;
    static std::optional<WritingMetadata> fromJson(const QJsonValue &value);
    bool operator==(const WritingMetadata &other) const = default;
};
