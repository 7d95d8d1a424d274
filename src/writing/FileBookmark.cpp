/*
 * Packs the identity of a file into a fixed-size byte token and later compares such a token with a
 * fresh stamp. make() writes the fields of stamp() in a set order and refersTo() reads them in the
 * same order and widths, so the two must change together.
 */
#include "writing/FileBookmark.h"

#include <QFile>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {
constexpr char magic[4] = {'T', 'v', 'B', '1'};
// 32 bytes: magic 4, device 8, inode 8, birth seconds 8, birth nanoseconds 4.
constexpr qsizetype tokenBytes = 4 + 8 + 8 + 8 + 4;

template<typename T>
void append(QByteArray &bytes, T value)
{
    char buffer[sizeof(T)];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, sizeof(T));
}

// Moves the cursor past the value, so the four reads in refersTo() start at offsets 4, 12, 20 and
// 28. It checks no bounds itself; the size test there has to come first.
template<typename T>
T read(const char *&cursor)
{
    const T value = qFromLittleEndian<T>(cursor);
    cursor += sizeof(T);
    return value;
}
}

namespace FileBookmark {
std::optional<FileStamp> stamp(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct statx info {};
    // Flags of 0 make statx follow symbolic links, so a link is stamped as the file it points to.
    if (path.isEmpty() || ::statx(AT_FDCWD, encoded.constData(), 0, STATX_INO | STATX_BTIME, &info) != 0)
        return std::nullopt;
    // Without a birth time a reused inode could pass for the file; such a file gets no token.
    if (!(info.stx_mask & STATX_BTIME) || !(info.stx_mask & STATX_INO))
        return std::nullopt;
    return FileStamp {quint64(makedev(info.stx_dev_major, info.stx_dev_minor)), quint64(info.stx_ino),
                      qint64(info.stx_btime.tv_sec), quint32(info.stx_btime.tv_nsec)};
}

std::optional<QByteArray> make(const QString &path)
{
    const auto file = stamp(path);
    if (!file)
        return std::nullopt;
    QByteArray token(magic, sizeof magic);
    append(token, file->device);
    append(token, file->inode);
    append(token, file->birthSeconds);
    append(token, file->birthNanoseconds);
    return token;
}

bool refersTo(const QByteArray &token, const FileStamp &file)
{
    if (token.size() != tokenBytes || !token.startsWith(QByteArray(magic, sizeof magic)))
        return false;
    const char *cursor = token.constData() + sizeof magic;
    FileStamp stored;
    stored.device = read<quint64>(cursor);
    stored.inode = read<quint64>(cursor);
    stored.birthSeconds = read<qint64>(cursor);
    stored.birthNanoseconds = read<quint32>(cursor);
    return stored == file;
}
}
