#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

// Writes a zip archive whose entries are stored uncompressed, in the order given. Enough for
// the small packages our own exports make; reading archives is the zip tools' work.
namespace StoredZip {
QByteArray archive(const std::vector<std::pair<QString, QByteArray>> &entries);
quint32 crc32(const QByteArray &bytes);
}
