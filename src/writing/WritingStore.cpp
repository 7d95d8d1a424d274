/*
 * Keeps writing data on disk under one root folder, addressed by identity. A file path is turned
 * into an identity through the index, and the identity names the folder that metadata and
 * revisions are read from and saved to. The root path is the only state held, and an index change
 * reads the full list, edits it in memory and writes it back. Files that don't exist read as empty
 * data, while malformed ones throw, so a caller can tell a new document from a damaged one.
 */
#include "writing/WritingStore.h"

#include "app/settings/Localization.h"
#include "platform/AtomicFile.h"
#include "platform/FileError.h"
#include "platform/FileRead.h"
#include "platform/Json.h"
#include "writing/FileBookmark.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <dirent.h>

namespace {
// 64 << 20 is 67,108,864 bytes, or 64 MiB, the limit handed to readWholeFile().
constexpr qint64 maxIndexBytes = 64ll << 20;
constexpr qint64 maxMetadataBytes = 64ll << 20;
// A revision holds the document's bytes in Base64 and its text.
constexpr qint64 maxRevisionBytes = 1ll << 30;

// These names are part of the stored format. With another name, existing files would go unseen and
// load() would return empty metadata instead of failing.
const QString indexName = QStringLiteral("index.json");
const QString metadataName = QStringLiteral("metadata.json");
// save() builds revision names from this prefix and suffix and revisions() filters by them, so
// both sides depend on the same pair.
const QString revisionPrefix = QStringLiteral("revision-");
const QString revisionSuffix = QStringLiteral(".json");

Error corrupt()
{
    return fileError(CocoaError::fileReadCorruptFile);
}

bool exists(const QString &path)
{
    return QFileInfo::exists(path);
}

QString defaultRoot()
{
    const QString location = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // A relative location would change with the working directory. The empty result becomes an
    // empty root, which requireRoot() reports once a call needs it.
    if (location.isEmpty() || QDir::isRelativePath(location))
        return {};
    return QDir::cleanPath(location + QStringLiteral("/Tavelin/Writing"));
}
}

QJsonObject WritingStore::Link::toJson() const
{
    QJsonObject object {{QStringLiteral("path"), path}, {QStringLiteral("id"), Json::fromUuid(id)}};
    if (bookmark)
        object.insert(QStringLiteral("bookmark"), Json::fromData(*bookmark));
    return object;
}

std::optional<WritingStore::Link> WritingStore::Link::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto path = Json::string(object, QStringLiteral("path"));
    const auto id = Json::uuid(object, QStringLiteral("id"));
    if (!path || !id)
        return std::nullopt;
    Link link {*path, std::nullopt, *id};
    const QJsonValue bookmark = object.value(QStringLiteral("bookmark"));
    // An entry without a bookmark is valid; identity() can then match it by path only.
    if (!bookmark.isUndefined() && !bookmark.isNull()) {
        link.bookmark = Json::data(object, QStringLiteral("bookmark"));
        if (!link.bookmark)
            return std::nullopt;
    }
    return link;
}

// Only a missing argument selects the default folder. An empty or relative path that is passed in
// leaves m_root empty, so it never falls back to the default.
WritingStore::WritingStore(std::optional<QString> root)
{
    if (!root)
        m_root = defaultRoot();
    else if (!root->isEmpty() && !QDir::isRelativePath(*root))
        m_root = QDir::cleanPath(*root);
}

// Built on the first call; C++ runs this initialization once even when several threads arrive
// together.
WritingStore &WritingStore::shared()
{
    static WritingStore store;
    return store;
}

QString WritingStore::requireRoot() const
{
    // Without this check an empty root would yield paths such as "/index.json", at the top of the
    // file system.
    if (m_root.isEmpty())
        throw Error::cocoa(CocoaError::fileWriteUnknown, L("writingNoLocation"));
    return m_root;
}

QString WritingStore::folder(const QUuid &id) const
{
    return requireRoot() + QLatin1Char('/') + Json::fromUuid(id);
}

QList<WritingStore::Link> WritingStore::readIndex() const
{
    const QString path = requireRoot() + QLatin1Char('/') + indexName;
    // No index means that nothing has been bound yet, which is not an error.
    if (!exists(path))
        return {};
    const auto array = Json::decodeArray(readWholeFile(path, maxIndexBytes));
    if (!array)
        throw corrupt();
    QList<Link> links;
    links.reserve(array->size());
    for (const QJsonValue &value : *array) {
        auto link = Link::fromJson(value);
        // One bad entry fails the whole read. Skipping it would drop it for good, since bind()
        // writes back the list it got from here.
        if (!link)
            throw corrupt();
        links.append(std::move(*link));
    }
    return links;
}

void WritingStore::writeIndex(const QList<Link> &links) const
{
    const QString root = requireRoot();
    QJsonArray array;
    for (const Link &link : links)
        array.append(link.toJson());
    // The root may not exist before the first write, so it is made before the file.
    makeFolder(root);
    writeFileAtomically(root + QLatin1Char('/') + indexName, Json::encode(array));
}

// Entries are tried in index order, each by path and then by bookmark, and the first match of
// either kind wins. A document without a file keeps its draft identity, and the index isn't read.
QUuid WritingStore::identity(const std::optional<QString> &filePath, const QUuid &draft) const
{
    if (!filePath)
        return draft;
    const QString path = standardizedPath(*filePath);
    const QList<Link> links = readIndex();
    // One look at the file now at the path serves every entry's bookmark.
    std::optional<FileBookmark::FileStamp> file;
    // Kept apart from file because the stamp itself may be empty; the flag makes sure it is
    // attempted only once even then.
    bool looked = false;
    for (const Link &link : links) {
        if (samePath(link.path, path))
            return link.id;
        if (!link.bookmark)
            continue;
        if (!looked) {
            file = FileBookmark::stamp(path);
            looked = true;
        }
        if (file && FileBookmark::refersTo(*link.bookmark, *file))
            return link.id;
    }
    return draft;
}

void WritingStore::bind(const QUuid &id, const QString &filePath) const
{
    QList<Link> links = readIndex();
    const QString path = standardizedPath(filePath);
    // Removing earlier entries for this path keeps it bound to one identity. Entries of the same
    // identity under other paths stay.
    links.removeIf([&](const Link &link) { return samePath(link.path, path); });
    links.append(Link {path, FileBookmark::make(filePath), id});
    writeIndex(links);
}

void WritingStore::refreshBookmark(const QUuid &id, const QString &filePath) const
{
    QList<Link> links = readIndex();
    const QString path = standardizedPath(filePath);
    const std::optional<QByteArray> token = FileBookmark::make(filePath);
    bool changed = false;
    for (Link &link : links) {
        // Identity and path must both match, so an entry since bound to another identity is left
        // alone. Unlike bind(), this adds no entry and keeps the order.
        if (link.id == id && samePath(link.path, path) && link.bookmark != token) {
            link.bookmark = token;
            changed = true;
        }
    }
    if (changed)
        writeIndex(links);
}

WritingMetadata WritingStore::load(const QUuid &id) const
{
    const QString path = folder(id) + QLatin1Char('/') + metadataName;
    if (!exists(path))
        return {};
    const auto object = Json::decodeObject(readWholeFile(path, maxMetadataBytes));
    if (!object)
        throw corrupt();
    auto metadata = WritingMetadata::fromJson(*object);
    if (!metadata)
        throw corrupt();
    return std::move(*metadata);
}

void WritingStore::save(const WritingMetadata &metadata, const QUuid &id) const
{
    const QString where = folder(id);
    makeFolder(where);
    // The JSON is complete before the write begins, so a record that throws while encoding leaves
    // the previous file in place.
    writeFileAtomically(where + QLatin1Char('/') + metadataName, Json::encode(metadata.toJson()));
}

QList<DocumentRevision> WritingStore::revisions(const QUuid &id) const
{
    const QString where = folder(id);
    if (!exists(where))
        return {};
    QStringList names;
    {
        const QByteArray encoded = QFile::encodeName(where);
        DIR *listing = ::opendir(encoded.constData());
        if (!listing)
            throw readErrorFromErrno(errno);
        // readdir() returns null both at the end and on failure; clearing errno first lets the
        // check after the loop tell them apart.
        errno = 0;
        while (const dirent *entry = ::readdir(listing)) {
            const QString name = QFile::decodeName(entry->d_name);
            // metadata.json lies in the same folder and must not be read as a revision.
            if (name.startsWith(revisionPrefix) && name.endsWith(revisionSuffix))
                names.append(name);
        }
        // Saved at once because closedir() may change errno.
        const int err = errno;
        ::closedir(listing);
        if (err != 0)
            throw readErrorFromErrno(err);
    }
    QList<DocumentRevision> revisions;
    revisions.reserve(names.size());
    for (const QString &name : names) {
        const auto object = Json::decodeObject(readWholeFile(where + QLatin1Char('/') + name, maxRevisionBytes));
        if (!object)
            throw corrupt();
        auto revision = DocumentRevision::fromJson(*object);
        if (!revision)
            throw corrupt();
        revisions.append(std::move(*revision));
    }
    // Newest first. The directory listing has no defined order; revisions with equal dates keep
    // the one it gave.
    std::stable_sort(revisions.begin(), revisions.end(),
                     [](const DocumentRevision &a, const DocumentRevision &b) { return a.date > b.date; });
    return revisions;
}

void WritingStore::save(const DocumentRevision &revision, const QUuid &id) const
{
    const QString where = folder(id);
    makeFolder(where);
    // The file is named by the revision's id, so saving the same revision again replaces its file,
    // and others are left alone.
    writeFileAtomically(where + QLatin1Char('/') + revisionPrefix + Json::fromUuid(revision.id) + revisionSuffix,
                        Json::encode(revision.toJson()));
}

QString WritingStore::digest(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Works on the text of the path: "/a/./b/../c" becomes "/a/c". A relative path is taken from the
// working directory, and symbolic links are not resolved.
QString WritingStore::standardizedPath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// An accented letter may be stored as one code point or as a letter plus a combining mark, and
// both spellings must match. The plain comparison comes first to spare normalizing equal paths.
bool WritingStore::samePath(const QString &a, const QString &b)
{
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}
