/*
 * Keeps tiles in a QCache that counts cost in KiB: bytes are divided by 1024 going in and
 * multiplied again when reported.
 */
#include "pdf/PDFTileCache.h"

#include <cmath>

PDFTileCache::PDFTileCache(qsizetype capBytes) : m_tiles(std::max<qsizetype>(1, capBytes / 1024)) {}

qint64 PDFTileCache::scaleKey(qreal scale, qreal dpr)
{
    return std::llround(scale * dpr * 1e6);
}

QImage PDFTileCache::tile(const Key &key) const
{
    const QImage *image = m_tiles.object(key);
    return image ? *image : QImage();
}

void PDFTileCache::insert(const Key &key, const QImage &image)
{
    // At least 1, so tiny images still count towards the cap.
    const qsizetype kib = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
    m_tiles.insert(key, new QImage(image), kib);
}
