#pragma once

#include "document/RecoveryRecord.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class TavelinDocument;

// The recovery folder: one record file per document, named by its uppercase id. Nothing here
// ever deletes a file.
class RecoveryStore {
public:
    struct Entry {
        QString url;
        RecoveryRecord record;
    };
    struct Scan {
        std::vector<Entry> entries;  // open records, oldest first
        QStringList unreadableFiles;  // in file-name order
    };
    struct Restoration {
        // New documents with recording off, owned by the caller until a controller adopts them.
        std::vector<TavelinDocument *> documents;
        QStringList unreadableFiles;
    };

    // The default folder when none is given; nothing is created on disk.
    explicit RecoveryStore(const std::optional<QString> &directory = std::nullopt);
    static RecoveryStore &shared();
    // "Tavelin/Recovery" in the user's data folder; empty when the system reports none.
    static QString defaultDirectory();

    QString directory() const { return m_directory; }

    void write(const RecoveryRecord &record) const;
    Scan pending() const;
    Restoration restore() const;

    // The largest record file read; anything bigger counts as unreadable.
    static constexpr qint64 maxRecordBytes = qint64(800) * 1024 * 1024;

private:
    void requireDirectory() const;
    QString m_directory;
};
