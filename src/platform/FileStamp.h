#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// What identifies a file's content as last read or written: device, inode, size and
// modification time. A save in place compares it with the file on disk to notice that another
// program changed the file in between (an atomic write makes a new inode, so every write of
// ours takes a new stamp).
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;

    // The stamp of the file now at the path; nothing when there is no file.
    static std::optional<FileStamp> of(const QString &path);
    bool operator==(const FileStamp &other) const = default;
};
