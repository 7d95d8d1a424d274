/*
 * Turns a recovery record into one JSON object and back. Writing puts in the required values every
 * time and the optional ones only when they are set. Reading demands the required values first,
 * then takes the optional ones through a helper that tells a missing key from a bad value. The
 * file name comes from the id alone, so writing a record with the same id again targets the same
 * file.
 */
#include "document/RecoveryRecord.h"

#include "platform/Json.h"

#include <QJsonObject>

namespace {
bool isAbsent(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isUndefined() || value.isNull();
}

// An optional key: absent or null reads as nothing; a value of the wrong kind spoils the record.
template <typename T, typename Reader>
bool readOptional(const QJsonObject &object, const QString &key, std::optional<T> &into, Reader reader)
{
    if (isAbsent(object, key))
        return true;
    // The key holds something other than null here, so an empty result means the reader turned it
    // down; false then makes fromJson give up the whole record.
    into = reader(object, key);
    return into.has_value();
}
}

QByteArray RecoveryRecord::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), Json::fromUuid(id));
    object.insert(QStringLiteral("title"), title);
    object.insert(QStringLiteral("text"), text);
    if (originalPath)
        object.insert(QStringLiteral("originalPath"), *originalPath);
    object.insert(QStringLiteral("date"), Json::fromDate(date));
    object.insert(QStringLiteral("closed"), closed);
    if (wordData)
        object.insert(QStringLiteral("wordData"), Json::fromData(*wordData));
    if (rtfData)
        object.insert(QStringLiteral("rtfData"), Json::fromData(*rtfData));
    if (writingID)
        object.insert(QStringLiteral("writingID"), Json::fromUuid(*writingID));
    return Json::encode(object);
}

std::optional<RecoveryRecord> RecoveryRecord::fromJson(const QByteArray &bytes)
{
    const std::optional<QJsonObject> object = Json::decodeObject(bytes);
    if (!object)
        return std::nullopt;
    const std::optional<QUuid> id = Json::uuid(*object, QStringLiteral("id"));
    const std::optional<QString> title = Json::string(*object, QStringLiteral("title"));
    const std::optional<QString> text = Json::string(*object, QStringLiteral("text"));
    const std::optional<QDateTime> date = Json::date(*object, QStringLiteral("date"));
    const std::optional<bool> closed = Json::boolean(*object, QStringLiteral("closed"));
    // This tests whether each value could be read, not what it is: a closed flag of false passes.
    if (!id || !title || !text || !date || !closed)
        return std::nullopt;
    RecoveryRecord record;
    record.id = *id;
    record.title = *title;
    record.text = *text;
    record.date = *date;
    record.closed = *closed;
    // Each call fills its field in place and the first failure ends the chain; the partly filled
    // record is then dropped.
    if (!readOptional(*object, QStringLiteral("originalPath"), record.originalPath, Json::string)
        || !readOptional(*object, QStringLiteral("wordData"), record.wordData, Json::data)
        || !readOptional(*object, QStringLiteral("rtfData"), record.rtfData, Json::data)
        || !readOptional(*object, QStringLiteral("writingID"), record.writingID, Json::uuid))
        return std::nullopt;
    return record;
}

QString RecoveryRecord::fileName() const
{
    return Json::fromUuid(id) + QStringLiteral(".json");
}
