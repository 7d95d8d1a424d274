#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

namespace Poppler {
class Document;
class Page;
}

// One word of a page's text, in the page's points (origin top left).
struct PDFWord {
    QString text;
    QRectF box;
    bool spaceAfter = false;
    bool endOfLine = false;  // the last word of its line
    bool operator==(const PDFWord &other) const = default;
};

// One match of a search, in the page's points.
struct PDFMatch {
    int page = -1;
    QRectF box;
    bool operator==(const PDFMatch &other) const = default;
};

// A read-only PDF over poppler, guarded against the library's traps: a locked document is never
// asked for its pages (poppler crashes), an unlock is judged by isLocked() afterwards (poppler's
// answer is the wrong way round), page objects are made again after an unlock, and permissions are
// read only once unlocked (while locked poppler says yes to everything). Changes, assembly,
// comments and form entry are refused whatever the file allows: nothing here can edit.
class PopplerDocument {
public:
    // Null with the error set when poppler cannot parse the bytes.
    static std::unique_ptr<PopplerDocument> load(const QByteArray &bytes, Error *error);
    ~PopplerDocument();
    PopplerDocument(const PopplerDocument &) = delete;
    PopplerDocument &operator=(const PopplerDocument &) = delete;

    const QByteArray &bytes() const { return m_bytes; }
    bool isLocked() const;
    // Tries the password as UTF-8, then as Latin-1 when it can be written in it, each as owner
    // and user password; true when the document is unlocked after it.
    bool unlock(const QString &password);

    // 0 while locked.
    int pageCount() const;
    // Empty for a page that is out of range or while locked.
    QSizeF pageSizePoints(int page) const;
    QString pageLabel(int page) const;

    bool okToCopy() const;
    bool okToPrint() const;
    static constexpr bool allowsDocumentChanges() { return false; }
    static constexpr bool allowsDocumentAssembly() { return false; }
    static constexpr bool allowsCommenting() { return false; }
    static constexpr bool allowsFormFieldEntry() { return false; }

    // The part of the page drawn at scale (device pixels per point = scale × dpr), given in
    // device pixels of the whole page; the image carries the dpr. Null when out of range.
    QImage render(int page, qreal scale, const QRect &tilePixels, qreal dpr) const;
    // The whole page at a resolution in dots per inch (printing, thumbnails).
    QImage renderPage(int page, double dpi) const;

    // The page's words in reading order.
    std::vector<PDFWord> words(int page) const;
    // The text inside a rectangle of the page, in points.
    QString text(int page, const QRectF &box) const;
    // Matches of one page, ignoring case (Cyrillic too), diacritics significant.
    QList<PDFMatch> find(int page, const QString &text) const;

    // The largest device-pixel side a render will make; larger asks are clipped.
    static constexpr int maxTileSidePx = 4096;

private:
    PopplerDocument(QByteArray bytes, std::unique_ptr<Poppler::Document> document);
    Poppler::Page *pageObject(int page) const;
    void configure();

    QByteArray m_bytes;
    std::unique_ptr<Poppler::Document> m_document;
    mutable std::vector<std::unique_ptr<Poppler::Page>> m_pages;
};
