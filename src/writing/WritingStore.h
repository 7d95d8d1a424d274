#pragma once

#include "writing/WritingRecords.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// The writing data of every document, in "Tavelin/Writing" of the data location: "index.json"
// binds document files to writing identities, and each identity's folder holds "metadata.json"
// and one "revision-<id>.json" per revision. Every call reads or writes the files afresh, every
// file is written whole and atomically, and nothing is ever deleted. Failing calls throw Error.
class WritingStore {
public:
    // One entry of the index.
    struct Link {
        QString path;                       // standardized path of the file when it was bound
        std::optional<QByteArray> bookmark; // a FileBookmark token of that file
        QUuid id;

        QJsonObject toJson() const;
        static std::optional<Link> fromJson(const QJsonValue &value);
        bool operator==(const Link &other) const = default;
    };

    // A store on the given folder, or on the default one; an empty default location leaves the
    // store without a root, and then every call that needs one fails.
    explicit WritingStore(std::optional<QString> root = std::nullopt);
    static WritingStore &shared();

    const QString &root() const { return m_root; }
    QString folder(const QUuid &id) const;

    // The identity the index holds for the file, by its path and then by its bookmark; else draft.
    QUuid identity(const std::optional<QString> &filePath, const QUuid &draft) const;
    // Makes the file's entry the last of the index, with a fresh bookmark.
    void bind(const QUuid &id, const QString &filePath) const;
    // Makes the bookmark of the path's entry for this identity current again after the file was
    // rewritten (an atomic save makes a new file). Writes only when the token changed.
    void refreshBookmark(const QUuid &id, const QString &filePath) const;

    WritingMetadata load(const QUuid &id) const;
    void save(const WritingMetadata &metadata, const QUuid &id) const;
    QList<DocumentRevision> revisions(const QUuid &id) const;
    void save(const DocumentRevision &revision, const QUuid &id) const;

    // SHA-256 of the text's UTF-8 bytes, as 64 lowercase hexadecimal digits.
    static QString digest(const QString &text);
    // An absolute path without "." and ".." components or doubled separators.
    static QString standardizedPath(const QString &path);
    // Path equality under canonical equivalence, case-sensitive.
    static bool samePath(const QString &a, const QString &b);

private:
    QString requireRoot() const;
    QList<Link> readIndex() const;
    void writeIndex(const QList<Link> &links) const;

    QString m_root;
};
