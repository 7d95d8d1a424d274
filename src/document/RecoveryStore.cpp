/*
 * Keeps recovery records as files in one folder and turns the open ones back into documents.
 * Writing makes the folder on demand and replaces a record's file atomically. Reading goes in two
 * stages: a scan lists, checks and orders the records, then restoring builds a document from each
 * open one. A bad record never stops either stage; its path joins the unreadable list. A folder
 * that can't be listed does throw.
 */
#include "document/RecoveryStore.h"

#include "app/settings/Localization.h"
#include "document/TavelinDocument.h"
#include "platform/AtomicFile.h"
#include "platform/DocumentTypes.h"
#include "platform/FileError.h"
#include "platform/FileRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <dirent.h>

namespace {
// Closes the directory on every way out, including when failListing throws in the middle of a
// scan.
struct DirectoryHandle {
    DIR *dir = nullptr;
    ~DirectoryHandle()
    {
        if (dir)
            ::closedir(dir);
    }
};

[[noreturn]] void failListing(int err)
{
    if (err == EACCES || err == EPERM)
        throw fileError(CocoaError::fileReadNoPermission);
    if (err == ENOENT)
        throw fileError(CocoaError::fileReadNoSuchFile);
    throw fileError(CocoaError::fileReadCorruptFile);
}
}

RecoveryStore::RecoveryStore(const std::optional<QString> &directory)
    : m_directory(directory ? *directory : defaultDirectory())
{
}

RecoveryStore &RecoveryStore::shared()
{
    static RecoveryStore store;
    return store;
}

QString RecoveryStore::defaultDirectory()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return {};
    return QDir(base).filePath(QStringLiteral("Tavelin/Recovery"));
}

void RecoveryStore::requireDirectory() const
{
    // Without a data folder there is nowhere safe to write; never fall back to a relative path.
    if (m_directory.isEmpty() || QDir::isRelativePath(m_directory))
        throw fileError(CocoaError::fileWriteUnknown);
}

void RecoveryStore::write(const RecoveryRecord &record) const
{
    requireDirectory();
    // Comes after the check, so an empty or relative path creates no folder.
    makeFolder(m_directory);
    writeFileAtomically(QDir(m_directory).filePath(record.fileName()), record.toJson());
}

RecoveryStore::Scan RecoveryStore::pending() const
{
    Scan scan;
    if (m_directory.isEmpty())
        failListing(ENOENT);
    const QByteArray encoded = QFile::encodeName(m_directory);
    // A folder not yet made means no records, not an error. A dangling link also fails exists(),
    // but is let through so that opendir reports it as a failure.
    if (!QFileInfo::exists(m_directory) && !QFileInfo(m_directory).isSymLink())
        return scan;
    DirectoryHandle handle;
    handle.dir = ::opendir(encoded.constData());
    if (!handle.dir)
        failListing(errno);
    std::vector<QByteArray> names;
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared before each call so that an older value isn't taken for a failed read.
    errno = 0;
    while (const dirent *entry = ::readdir(handle.dir)) {
        const QByteArray name(entry->d_name);
        // The size test skips a file named just ".json", which has no id before the extension.
        if (name.endsWith(".json") && name.size() > 5)
            names.push_back(name);
        errno = 0;
    }
    if (errno != 0)
        failListing(errno);
    // readdir gives no fixed order; sorting makes the unreadable list and the order of records
    // with equal dates repeatable.
    std::sort(names.begin(), names.end());
    const QDir folder(m_directory);
    for (const QByteArray &name : names) {
        const QString fileName = QFile::decodeName(name);
        const QString url = folder.filePath(fileName);
        std::optional<RecoveryRecord> record;
        try {
            record = RecoveryRecord::fromJson(readWholeFile(url, maxRecordBytes));
        } catch (const Error &) {
            record.reset();
        }
        // A record lives only in the file named by its id; any other name is not ours to restore.
        if (!record || record->fileName() != fileName) {
            scan.unreadableFiles << url;
            continue;
        }
        if (record->closed)
            continue;
        scan.entries.push_back({url, *record});
    }
    // Oldest first; a stable sort leaves records of the same date in file-name order.
    std::stable_sort(scan.entries.begin(), scan.entries.end(),
                     [](const Entry &a, const Entry &b) { return a.record.date < b.record.date; });
    return scan;
}

RecoveryStore::Restoration RecoveryStore::restore() const
{
    const Scan scan = pending();
    Restoration restoration;
    restoration.unreadableFiles = scan.unreadableFiles;
    for (const Entry &entry : scan.entries) {
        const RecoveryRecord &record = entry.record;
        auto *document = new TavelinDocument;
        document->setRecoveryEnabled(false);
        try {
            // Word data wins over RTF data, and the record's text is used only when neither is
            // there. That last case sets no type, as a new document starts out as plain text.
            if (record.wordData) {
                document->read(*record.wordData, DocumentTypes::word);
                document->setFileType(DocumentTypes::word);
            } else if (record.rtfData) {
                document->read(*record.rtfData, DocumentTypes::rtf);
                document->setFileType(DocumentTypes::rtf);
            } else {
                document->read(record.text.toUtf8(), DocumentTypes::plainText);
            }
        } catch (const Error &) {
            delete document;
            restoration.unreadableFiles << entry.url;
            continue;
        }
        // With the old id, the document's next record replaces this file instead of adding a
        // second one.
        document->setRecoveryID(record.id);
        document->setHasRecovery(true);
        document->setWritingIdentity(record.writingID);
        document->setCustomTitle(record.originalPath
                                     ? record.title + QStringLiteral(" \u2014 ") + L(QStringLiteral("recovered"))
                                     : record.title);
        // Marks the restored text as a change not yet in any file. The state and detail are set
        // after reading because read() reports its own, such as "fileSaved".
        document->updateChangeCount(ChangeKind::done);
        document->setSaveState(QStringLiteral("saved"));
        document->setSaveDetail(QStringLiteral("draftSaved"));
        restoration.documents.push_back(document);
    }
    return restoration;
}
