#pragma once

#include <QByteArray>
#include <QString>

// Reads a whole regular file. Never blocks on a FIFO or a device and never reads more than
// maxBytes; throws the platform's read error: 260 no such file, 257 no permission, 259 not a
// regular file, too large or unreadable.
QByteArray readWholeFile(const QString &path, qint64 maxBytes);

// The largest document file the application opens.
inline constexpr qint64 maxDocumentBytes = qint64(512) * 1024 * 1024;
