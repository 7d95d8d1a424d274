/*
 * Writes and reads the JSON forms used for storage. The readers build on each other: integer and
 * date go through number, data and uuid through string, and each step narrows what passes. A
 * missing key gives the same empty result as a value of the wrong type, so callers can't tell the
 * two apart.
 */
#include "platform/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <cmath>

namespace {
const QDateTime &referenceDate()
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return reference;
}

// Slashes only occur inside strings in JSON, so escaping every one keeps the document valid.
// One pass: recovery records carry whole files as Base64, where slashes are frequent.
QByteArray escapeSlashes(const QByteArray &bytes)
{
    const qsizetype slashes = bytes.count('/');
    if (slashes == 0)
        return bytes;
    // Sized exactly, one extra byte per slash, because the writes below are unchecked and must
    // fill it to the end: "a/b" needs 4 bytes for "a\/b".
    QByteArray out(bytes.size() + slashes, Qt::Uninitialized);
    char *to = out.data();
    for (const char c : bytes) {
        if (c == '/')
            *to++ = '\\';
        *to++ = c;
    }
    return out;
}
}

namespace Json {
QByteArray encode(const QJsonObject &object)
{
    return escapeSlashes(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QByteArray encode(const QJsonArray &array)
{
    return escapeSlashes(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

std::optional<QJsonObject> decodeObject(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QJsonArray> decodeArray(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return document.array();
}

double fromDate(const QDateTime &date)
{
    // Dates before the reference come out negative: half a second earlier gives -0.5.
    return double(referenceDate().msecsTo(date)) / 1000.0;
}

QDateTime toDate(double secondsSince2001)
{
    // Rounded rather than truncated, because a fraction such as 0.001 has no exact double and the
    // product may land just below the whole millisecond.
    return referenceDate().addMSecs(qint64(std::llround(secondsSince2001 * 1000.0)));
}

QString fromData(const QByteArray &data)
{
    return QString::fromLatin1(data.toBase64());
}

QString fromUuid(const QUuid &id)
{
    // toString gives lowercase digits, hence the toUpper; parseUuid takes either case.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QString> string(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // A missing key yields an undefined value, which fails this test as well.
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<double> number(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

std::optional<qint64> integer(const QJsonObject &object, const QString &key)
{
    const std::optional<double> value = number(object, key);
    // Doubles hold whole numbers exactly up to 2^53, the bound here; past it neighbours merge, so
    // the value read might not be the one written. 3.0 passes, 3.5 does not.
    if (!value || std::trunc(*value) != *value || std::fabs(*value) > 9007199254740992.0)
        return std::nullopt;
    return qint64(*value);
}

std::optional<bool> boolean(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<QDateTime> date(const QJsonObject &object, const QString &key)
{
    const std::optional<double> seconds = number(object, key);
    // The bound, about 3,170 years either way, keeps the milliseconds within 1e14, far inside
    // qint64, for the conversion in toDate.
    if (!seconds || std::fabs(*seconds) > 1e11)
        return std::nullopt;
    return toDate(*seconds);
}

std::optional<QByteArray> data(const QJsonObject &object, const QString &key)
{
    const std::optional<QString> text = string(object, key);
    if (!text)
        return std::nullopt;
    return parseBase64(*text);
}

std::optional<QUuid> uuid(const QJsonObject &object, const QString &key)
{
    const std::optional<QString> text = string(object, key);
    if (!text)
        return std::nullopt;
    return parseUuid(*text);
}

std::optional<QUuid> parseUuid(const QString &text)
{
    // QUuid::fromString also takes a braced form, so the shape is checked first.
    static const QRegularExpression form(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    // The all-zero UUID has the right shape but counts as no value.
    if (id.isNull())
        return std::nullopt;
    return id;
}

// Accepts text only if encoding the decoded bytes gives the same text back. "QR==" is refused: its
// bits decode to the byte "A", which encodes as "QQ==".
std::optional<QByteArray> parseBase64(const QString &text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    for (QChar c : text) {
        // Checked before toLatin1, which replaces characters outside Latin-1 and would hide what
        // was really there.
        const char16_t u = c.unicode();
        const bool valid = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')
                           || u == '+' || u == '/' || u == '=';
        if (!valid)
            return std::nullopt;
    }
    const auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    // Only the canonical padded form round-trips; "=" inside the text or stray bits do not.
    if (result.decoded.toBase64() != text.toLatin1())
        return std::nullopt;
    return result.decoded;
}
}
