#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>
#include <optional>

// One document's recovery record, stored as one compact JSON object whose keys are the
// field names; absent optionals are left out.
struct RecoveryRecord {
    QUuid id;
    QString title;
    QString text;
    std::optional<QString> originalPath;
    QDateTime date;
    bool closed = false;
    std::optional<QByteArray> wordData;
    std::optional<QByteArray> rtfData;
    std::optional<QUuid> writingID;

    QByteArray toJson() const;
    // Strict about types, lenient about unknown keys; nothing when the bytes are no record.
    static std::optional<RecoveryRecord> fromJson(const QByteArray &bytes);
    // The record's file name: the uppercase id and ".json".
    QString fileName() const;

    bool operator==(const RecoveryRecord &other) const = default;
};
