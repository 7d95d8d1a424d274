/*
 * Builds a zip archive in memory. For every entry the local header, name and deflated bytes go
 * straight to the output, while a matching directory record gathers in a second buffer that is
 * appended after the last entry and closed by the end record. Numbers are written low byte first
 * whatever the host's byte order. Sizes and offsets have 32-bit fields and the entry count 16,
 * which bounds what an archive can hold.
 */
#include "document/ZipWriter.h"

#include <QByteArrayView>

#include <array>

namespace {
// Writes only the low 16 bits, so put32 can pass its halves in turn: 0x04034b50 comes out as the
// bytes 50 4B 03 04.
void put16(QByteArray &out, quint32 value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

void put32(QByteArray &out, quint32 value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Raw deflate data: qCompress gives a 4-byte length, a 2-byte zlib header, the deflate stream
// and a 4-byte checksum.
QByteArray deflated(const QByteArray &data)
{
    const QByteArray zlib = qCompress(data, 9);
    return zlib.mid(6, zlib.size() - 10);
}

// 1980-01-01 00:00, the earliest time the format holds: the same content gives the same bytes.
constexpr quint32 dosTime = 0;
// Years since 1980 sit above bit 9, the month in bits 5 to 8 and the day below; month and day
// count from 1, so the value is 33, not 0.
constexpr quint32 dosDate = (0 << 9) | (1 << 5) | 1;
}

namespace ZipWriter {
quint32 crc32(const QByteArray &bytes)
{
    // Built once, on the first call: entry i is what the byte i leaves after eight shifts, which
    // lets the loop below take a whole byte per step.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

QByteArray archive(const std::vector<std::pair<QString, QByteArray>> &entries)
{
    QByteArray out;
    QByteArray directory;
    for (const auto &[name, data] : entries) {
        const QByteArray encodedName = name.toUtf8();
        const quint32 crc = crc32(data);
        const QByteArray packed = deflated(data);
        // Has to be read before the header is written, since the directory record must point at
        // the header's first byte.
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);      // version needed
        put16(out, 1 << 11); // names in UTF-8
        put16(out, 8);       // deflated
        put16(out, dosTime);
        put16(out, dosDate);
        // The checksum and the second size describe the unpacked data, the first size the packed
        // bytes.
        put32(out, crc);
        put32(out, quint32(packed.size()));
        put32(out, quint32(data.size()));
        put16(out, quint32(encodedName.size()));
        put16(out, 0);
        out.append(encodedName);
        out.append(packed);

        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, 1 << 11);
        put16(directory, 8);
        put16(directory, dosTime);
        put16(directory, dosDate);
        put32(directory, crc);
        put32(directory, quint32(packed.size()));
        put32(directory, quint32(data.size()));
        put16(directory, quint32(encodedName.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory.append(encodedName);
    }
    // Taken before the directory is appended, because the end record states where the directory
    // begins.
    const quint32 directoryOffset = quint32(out.size());
    out.append(directory);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint32(entries.size()));
    put16(out, quint32(entries.size()));
    put32(out, quint32(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}
}
