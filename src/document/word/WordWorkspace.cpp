/*
 * Gives the command line tools a folder of their own to work in. The constructor makes it, the
 * file calls resolve their names against it, and the destructor deletes it, so a path returned by
 * write is good only while the object lives.
 */
#include "document/word/WordWorkspace.h"

#include "platform/FileError.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr mode_t privateFolderMode = 0700;
constexpr mode_t privateFileMode = 0600;
}

WordWorkspace::WordWorkspace()
{
    const QString name = QLatin1String(namePrefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // Qt gives an empty temporary path when TMPDIR names no folder; never fall back to the
    // current folder.
    const QString base = QDir::tempPath();
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        throw fileError(CocoaError::fileWriteUnknown);
    folder = QDir(base).filePath(name);
    // mkdir fails if the name already exists, so a folder made by someone else is never taken
    // over.
    if (::mkdir(QFile::encodeName(folder).constData(), privateFolderMode) != 0) {
        const int err = errno;
        folder.clear();
        throw writeErrorFromErrno(err);
    }
}

WordWorkspace::~WordWorkspace()
{
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
}

QString WordWorkspace::write(const QString &name, const QByteArray &bytes) const
{
    const QString path = QDir(folder).filePath(name);
    // O_EXCL refuses a name that is already there, links included, so each name can be written
    // once per workspace.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, privateFileMode);
    if (fd < 0)
        throw writeErrorFromErrno(errno);
    const char *data = bytes.constData();
    qsizetype remaining = bytes.size();
    while (remaining > 0) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped; a call
        // interrupted by a signal is repeated.
        const ssize_t written = ::write(fd, data, size_t(remaining));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            // Saved first, because close may overwrite errno.
            const int err = errno;
            ::close(fd);
            throw writeErrorFromErrno(err);
        }
        data += written;
        remaining -= written;
    }
    // Some file systems report a failed write only on close, so its result counts too.
    if (::close(fd) != 0)
        throw writeErrorFromErrno(errno);
    return path;
}

void WordWorkspace::makeFolder(const QString &name) const
{
    if (::mkdir(QFile::encodeName(QDir(folder).filePath(name)).constData(), privateFolderMode) != 0)
        throw writeErrorFromErrno(errno);
}

QByteArray WordWorkspace::read(const QString &name) const
{
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        throw fileError(file.error() == QFileDevice::PermissionsError ? CocoaError::fileReadNoPermission
                                                                       : CocoaError::fileReadNoSuchFile);
    return file.readAll();
}
