#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

// Writes a zip archive of deflated entries, in the order given, for the packages our own
// exports make; reading archives is the zip tools' work.
namespace ZipWriter {
QByteArray archive(const std::vector<std::pair<QString, QByteArray>> &entries);
quint32 crc32(const QByteArray &bytes);
}
