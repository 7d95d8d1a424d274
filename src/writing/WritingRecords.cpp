/*
 * Converts the writing records to JSON objects and back. On the way out, dates and the elapsed
 * seconds pass a check that throws for values JSON can't hold; on the way in, each record first
 * looks up its required keys and is built only if every lookup succeeded. WritingMetadata nests
 * bookmarks, sessions and PDF options, so one bad element makes the whole of it unreadable, while
 * DocumentRevision is converted on its own. WritingSession also works out its progress towards the
 * goal.
 */
#include "writing/WritingRecords.h"

#include "platform/FileError.h"
#include "platform/Json.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace {
// JSON has no notation for NaN or infinity. Throwing here ends the surrounding toJson(), so a save
// stops before its file is written and the number isn't silently lost.
double encodableNumber(double value)
{
    if (!std::isfinite(value))
        throw fileError(CocoaError::fileWriteUnknown);
    return value;
}

// An invalid date has no point in time to convert, so it is refused before Json::fromDate() sees
// it. The converted number then takes the same finiteness check as any other.
double encodableDate(const QDateTime &date)
{
    if (!date.isValid())
        throw fileError(CocoaError::fileWriteUnknown);
    return encodableNumber(Json::fromDate(date));
}

// A missing key and null both mean absent; any other value must be of the right kind.
bool isAbsent(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // Both tests are needed: value() gives Undefined for a missing key, and isNull() is false for
    // Undefined.
    return value.isUndefined() || value.isNull();
}

// Reads an array all or nothing: a single element that Record::fromJson() rejects gives nullopt,
// while an empty array gives an empty list. A missing key arrives as Undefined, which isn't an
// array, so it fails too.
template<typename Record>
std::optional<QList<Record>> listFrom(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<Record> records;
    const QJsonArray array = value.toArray();
    records.reserve(array.size());
    for (const QJsonValue &element : array) {
        auto record = Record::fromJson(element);
        if (!record)
            return std::nullopt;
        records.append(std::move(*record));
    }
    return records;
}

// Keeps the order of the list, which listFrom() then restores. An exception from one record's
// toJson() passes through, so no partial array comes back.
template<typename Record>
QJsonArray arrayOf(const QList<Record> &records)
{
    QJsonArray array;
    for (const Record &record : records)
        array.append(record.toJson());
    return array;
}
}

// A detached bookmark is written like any other, with its last location and anchor.
QJsonObject TextBookmark::toJson() const
{
    return QJsonObject {{QStringLiteral("id"), Json::fromUuid(id)},
                        {QStringLiteral("title"), title},
                        {QStringLiteral("location"), location},
                        {QStringLiteral("anchor"), anchor},
                        {QStringLiteral("detached"), detached}};
}

std::optional<TextBookmark> TextBookmark::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto id = Json::uuid(object, QStringLiteral("id"));
    const auto title = Json::string(object, QStringLiteral("title"));
    const auto location = Json::integer(object, QStringLiteral("location"));
    const auto anchor = Json::string(object, QStringLiteral("anchor"));
    const auto detached = Json::boolean(object, QStringLiteral("detached"));
    // These are optionals, so the test asks whether each value was read, not what it is: a
    // location of 0 or a detached flag of false passes.
    if (!id || !title || !location || !anchor || !detached)
        return std::nullopt;
    // Values are matched to fields by position, so this order must follow the declaration.
    // Swapping title and anchor, both strings, would still compile.
    return TextBookmark {*id, *title, *location, *anchor, *detached};
}

// A timed goal is in minutes and elapsed in seconds, hence the factor 60: 750 seconds against a
// goal of 25 give 750 / 1500 = 0.5. Otherwise only typed words count: 125 against a goal of 500
// give 0.25, whatever was pasted.
double WritingSession::progress() const
{
    // A goal of zero or less counts as 1, which keeps the division from failing or changing sign.
    const double goalCount = double(std::max<qint64>(goal, 1));
    const double ratio = timed ? elapsed / (goalCount * 60) : double(typedWords) / goalCount;
    // A NaN in elapsed survives the division, and std::clamp would hand it back because every
    // comparison with NaN is false.
    if (std::isnan(ratio))
        return 0;
    // Going past the goal stays at 1: 600 words against 500 give 1.2, cut to 1. A negative count
    // gives 0.
    return std::clamp(ratio, 0.0, 1.0);
}

QJsonObject WritingSession::toJson() const
{
    QJsonObject object {{QStringLiteral("id"), Json::fromUuid(id)},
                        {QStringLiteral("started"), encodableDate(started)},
                        {QStringLiteral("elapsed"), encodableNumber(elapsed)},
                        {QStringLiteral("initialWords"), initialWords},
                        {QStringLiteral("wordDelta"), wordDelta},
                        {QStringLiteral("typedWords"), typedWords},
                        {QStringLiteral("pastedWords"), pastedWords},
                        {QStringLiteral("goal"), goal},
                        {QStringLiteral("timed"), timed},
                        {QStringLiteral("reached"), reached}};
    // An unfinished session gets no key at all; fromJson() reads a missing key and null alike.
    if (finished)
        object.insert(QStringLiteral("finished"), encodableDate(*finished));
    return object;
}

// Only presence and kind are checked, not whether the numbers make sense together; progress()
// bounds the goal and the ratio itself.
std::optional<WritingSession> WritingSession::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto id = Json::uuid(object, QStringLiteral("id"));
    const auto started = Json::date(object, QStringLiteral("started"));
    const auto elapsed = Json::number(object, QStringLiteral("elapsed"));
    const auto initialWords = Json::integer(object, QStringLiteral("initialWords"));
    const auto wordDelta = Json::integer(object, QStringLiteral("wordDelta"));
    const auto typedWords = Json::integer(object, QStringLiteral("typedWords"));
    const auto pastedWords = Json::integer(object, QStringLiteral("pastedWords"));
    const auto goal = Json::integer(object, QStringLiteral("goal"));
    const auto timed = Json::boolean(object, QStringLiteral("timed"));
    const auto reached = Json::boolean(object, QStringLiteral("reached"));
    if (!id || !started || !elapsed || !initialWords || !wordDelta || !typedWords || !pastedWords || !goal
        || !timed || !reached)
        return std::nullopt;
    std::optional<QDateTime> finished;
    // A missing finish date is valid, but one that is present and can't be read rejects the whole
    // session, so damage isn't mistaken for an unfinished session.
    if (!isAbsent(object, QStringLiteral("finished"))) {
        finished = Json::date(object, QStringLiteral("finished"));
        if (!finished)
            return std::nullopt;
    }
    // Five neighbouring fields are all qint64, so the compiler wouldn't notice two of them
    // changing places here.
    return WritingSession {*id, *started, *elapsed, *initialWords, *wordDelta, *typedWords, *pastedWords,
                           *goal, *timed, *reached, finished};
}

QJsonObject DocumentRevision::toJson() const
{
    return QJsonObject {{QStringLiteral("id"), Json::fromUuid(id)},
                        {QStringLiteral("name"), name},
                        {QStringLiteral("date"), encodableDate(date)},
                        {QStringLiteral("type"), type},
                        {QStringLiteral("data"), Json::fromData(data)},
                        {QStringLiteral("text"), text}};
}

// The text and the bytes are read independently; nothing here compares one with the other.
std::optional<DocumentRevision> DocumentRevision::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto id = Json::uuid(object, QStringLiteral("id"));
    const auto name = Json::string(object, QStringLiteral("name"));
    const auto date = Json::date(object, QStringLiteral("date"));
    const auto type = Json::string(object, QStringLiteral("type"));
    const auto data = Json::data(object, QStringLiteral("data"));
    const auto text = Json::string(object, QStringLiteral("text"));
    if (!id || !name || !date || !type || !data || !text)
        return std::nullopt;
    return DocumentRevision {*id, *name, *date, *type, *data, *text};
}

QJsonObject WritingMetadata::toJson() const
{
    QJsonObject object {{QStringLiteral("bookmarks"), arrayOf(bookmarks)},
                        {QStringLiteral("sessions"), arrayOf(sessions)},
                        {QStringLiteral("pdf"), pdf.toJson()}};
    if (activeSession)
        object.insert(QStringLiteral("activeSession"), activeSession->toJson());
    if (contentDigest)
        object.insert(QStringLiteral("contentDigest"), *contentDigest);
    return object;
}

// The raw pdf value is passed on even when its key is missing, so PDFExportOptions::fromJson()
// decides whether that is acceptable.
std::optional<WritingMetadata> WritingMetadata::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    auto bookmarks = listFrom<TextBookmark>(object.value(QStringLiteral("bookmarks")));
    auto sessions = listFrom<WritingSession>(object.value(QStringLiteral("sessions")));
    const auto pdf = PDFExportOptions::fromJson(object.value(QStringLiteral("pdf")));
    if (!bookmarks || !sessions || !pdf)
        return std::nullopt;
    // The two nullopt values stand for activeSession and contentDigest, which are filled in below
    // only when their keys are present.
    WritingMetadata metadata {std::move(*bookmarks), std::move(*sessions), std::nullopt, *pdf, std::nullopt};
    if (!isAbsent(object, QStringLiteral("activeSession"))) {
        metadata.activeSession = WritingSession::fromJson(object.value(QStringLiteral("activeSession")));
        // The key is known to be present here, so an empty result means unreadable data, not the
        // absence of a session.
        if (!metadata.activeSession)
            return std::nullopt;
    }
    if (!isAbsent(object, QStringLiteral("contentDigest"))) {
        metadata.contentDigest = Json::string(object, QStringLiteral("contentDigest"));
        if (!metadata.contentDigest)
            return std::nullopt;
    }
    return metadata;
}
