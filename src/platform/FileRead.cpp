/*
 * Reads a file through one descriptor, so the checks and the reads concern the same file even if
 * the path is replaced meanwhile. Failures leave by exception: errno values are mapped to read
 * errors, while a wrong kind of file or too many bytes is reported as corrupt.
 */
#include "platform/FileRead.h"

#include "platform/FileError.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Closes the descriptor on the normal return and on the throws alike.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

[[noreturn]] void failRead(int err)
{
    throw readErrorFromErrno(err);
}
}

QByteArray readWholeFile(const QString &path, qint64 maxBytes)
{
    Descriptor file;
    // Non-blocking so that opening a FIFO returns at once; regular files ignore the flag.
    file.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (file.fd < 0)
        failRead(errno);
    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
        failRead(errno);
    // Tested before the reserve below, so that the memory asked for stays within maxBytes.
    if (!S_ISREG(info.st_mode) || info.st_size > maxBytes)
        throw fileError(CocoaError::fileReadCorruptFile);
    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file.fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            failRead(errno);
        }
        if (count == 0)
            break;
        // The size from fstat is only a snapshot; a file that grows while being read is stopped
        // here.
        if (bytes.size() + count > maxBytes)
            throw fileError(CocoaError::fileReadCorruptFile);
        bytes.append(buffer, count);
    }
    return bytes;
}
