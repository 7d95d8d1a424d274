#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>

// Writes a whole file atomically: a temporary file in the same folder, flushed to disk, then
// renamed over the target, which keeps its permission bits. Throws the write error for the
// failure's errno (513 no permission, 640 out of space, else 512); the target is untouched then.
void writeFileAtomically(const QString &path, const QByteArray &bytes);

// Makes a folder with its intermediates; throws the write error when it can't.
void makeFolder(const QString &path);
