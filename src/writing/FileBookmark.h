#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Our stand-in for a file bookmark: the device, inode and birth time of a file. A file keeps
// them when it is renamed or moved within its file system, so a token made at one path tells
// whether the file now at another path is the same file. Saving through an atomic replace
// makes a new file, so the token has to be made again after every write of the file.
namespace FileBookmark {
// The token of the file at the path; nothing when there is no file or it has no birth time.
std::optional<QByteArray> make(const QString &path);

// What one look at the file at a path gives, to compare with any number of tokens.
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 birthSeconds = 0;
    quint32 birthNanoseconds = 0;
    bool operator==(const FileStamp &other) const = default;
};
std::optional<FileStamp> stamp(const QString &path);

// True when the token was made of the file that has this stamp; a malformed token never matches.
bool refersTo(const QByteArray &token, const FileStamp &file);
}
