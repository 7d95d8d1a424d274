#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QUuid>
#include <optional>

// The one place for the stored JSON forms: compact output with escaped slashes, dates as
// seconds since 2001-01-01 00:00 UTC, data as padded Base64, UUIDs in uppercase without braces.
// Readers are strict: a value of the wrong type, a malformed UUID or Base64 gives no value.
namespace Json {
QByteArray encode(const QJsonObject &object);
QByteArray encode(const QJsonArray &array);
// The top-level object or array, or nothing when the bytes are not exactly one of them.
std::optional<QJsonObject> decodeObject(const QByteArray &bytes);
std::optional<QJsonArray> decodeArray(const QByteArray &bytes);

double fromDate(const QDateTime &date);
QDateTime toDate(double secondsSince2001);
QString fromData(const QByteArray &data);
QString fromUuid(const QUuid &id);

std::optional<QString> string(const QJsonObject &object, const QString &key);
std::optional<double> number(const QJsonObject &object, const QString &key);
// An integral number that fits the range of qint64.
std::optional<qint64> integer(const QJsonObject &object, const QString &key);
std::optional<bool> boolean(const QJsonObject &object, const QString &key);
std::optional<QDateTime> date(const QJsonObject &object, const QString &key);
std::optional<QByteArray> data(const QJsonObject &object, const QString &key);
std::optional<QUuid> uuid(const QJsonObject &object, const QString &key);

// A UUID written as 8-4-4-4-12 hexadecimal digits (either case), never braced and never null.
std::optional<QUuid> parseUuid(const QString &text);
// Standard padded Base64 only.
std::optional<QByteArray> parseBase64(const QString &text);
}
