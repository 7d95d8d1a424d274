/*
 * Replaces a file in one step and creates folders, turning failures into write errors made from
 * errno. The bytes go to a hidden temporary file, which is synced, closed and only then renamed
 * over the target; until the rename succeeds, a throw makes TemporaryFile remove it.
 */
#include "platform/AtomicFile.h"

#include "platform/FileError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Closes and removes the temporary file unless the write got as far as the rename.
struct TemporaryFile {
    int fd = -1;
    QByteArray path;
    bool kept = false;

    ~TemporaryFile()
    {
        if (fd >= 0)
            ::close(fd);
        if (!kept && !path.isEmpty())
            ::unlink(path.constData());
    }
};

[[noreturn]] void fail(int err)
{
    throw writeErrorFromErrno(err);
}
}

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    const QFileInfo target(path);
    const QByteArray targetPath = QFile::encodeName(target.absoluteFilePath());
    TemporaryFile temporary;
    // The same folder means the same file system, which rename() needs. mkostemp() replaces the
    // X's in place, so path then holds the real name.
    temporary.path = QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                                       + QStringLiteral(".XXXXXX"));
    temporary.fd = ::mkostemp(temporary.path.data(), O_CLOEXEC);
    if (temporary.fd < 0) {
        const int err = errno;
        // Nothing was created, so the destructor must have nothing to unlink.
        temporary.path.clear();
        fail(err);
    }
    struct stat existing {};
    // mkostemp() makes the file private to its owner, so the mode is set explicitly: the target's
    // own, or for a new file 0666 less the umask (022 gives 0644). Reading the umask means setting
    // it and putting it back.
    const mode_t mode = ::stat(targetPath.constData(), &existing) == 0
                            ? (existing.st_mode & 07777)
                            : mode_t(0666 & ~[] { const mode_t m = ::umask(0); ::umask(m); return m; }());
    if (::fchmod(temporary.fd, mode) != 0)
        fail(errno);
    const char *data = bytes.constData();
    qsizetype remaining = bytes.size();
    while (remaining > 0) {
        const ssize_t written = ::write(temporary.fd, data, size_t(remaining));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        // A write may take only part of the bytes; the loop goes on from there.
        data += written;
        remaining -= written;
    }
    // Without this, a crash after the rename could leave the target's name on a file whose bytes
    // never reached the disk.
    if (::fsync(temporary.fd) != 0)
        fail(errno);
    const int fd = temporary.fd;
    // Given up before closing, so the destructor doesn't close the same number again if close()
    // fails.
    temporary.fd = -1;
    if (::close(fd) != 0)
        fail(errno);
    if (::rename(temporary.path.constData(), targetPath.constData()) != 0)
        fail(errno);
    temporary.kept = true;
}

void makeFolder(const QString &path)
{
    if (QFileInfo(path).isDir())
        return;
    if (!QDir().mkpath(path)) {
        // mkpath keeps no errno we can trust; find the first ancestor that we could not write.
        QString parent = QFileInfo(path).absolutePath();
        while (!QFileInfo::exists(parent) && parent != QLatin1String("/"))
            parent = QFileInfo(parent).absolutePath();
        const QByteArray encoded = QFile::encodeName(parent);
        fail(::access(encoded.constData(), W_OK) != 0 ? errno : EIO);
    }
}
