#pragma once

#include <QCache>
#include <QHashFunctions>
#include <QImage>
#include <QRect>

// Rendered tiles of the page view, bounded by their bytes: old tiles go first, so scrolling
// through a page of any size at any zoom holds at most the cap.
class PDFTileCache {
public:
    struct Key {
        int page = 0;
        qint64 scaleKey = 0;  // scale × dpr in millionths
        QRect pixels;         // the tile, in device pixels of the whole page
        bool operator==(const Key &other) const = default;
    };

    static constexpr qsizetype defaultCapBytes = qsizetype(128) * 1024 * 1024;

    explicit PDFTileCache(qsizetype capBytes = defaultCapBytes);

    static qint64 scaleKey(qreal scale, qreal dpr);
    // Null when the tile is not held.
    QImage tile(const Key &key) const;
    void insert(const Key &key, const QImage &image);
    void clear() { m_tiles.clear(); }
    qsizetype bytes() const { return m_tiles.totalCost() * 1024; }
    qsizetype capBytes() const { return m_tiles.maxCost() * 1024; }

private:
    QCache<Key, QImage> m_tiles;  // costs in KiB
};

inline size_t qHash(const PDFTileCache::Key &key, size_t seed = 0)
{
    return qHashMulti(seed, key.page, key.scaleKey, key.pixels.x(), key.pixels.y(), key.pixels.width(),
                      key.pixels.height());
}
