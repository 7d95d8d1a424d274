/*
 * Wraps a poppler document and hands out page sizes, text, matches and images. Every per-page
 * method goes through pageObject, which gives null for a locked document or a page out of range,
 * and the caller then returns an empty result. configure sets up the page list when the object is
 * made and again after an unlock.
 */
#include "pdf/PopplerDocument.h"

#include "app/settings/Localization.h"

#include <poppler/qt6/poppler-qt6.h>

#include <cmath>
#include <optional>

namespace {
// The bytes of a password in Latin-1, when every character has one.
std::optional<QByteArray> latin1(const QString &password)
{
    // "é" (U+00E9) fits in one byte, while "€" (U+20AC) makes the whole conversion fail.
    for (const QChar c : password)
        if (c.unicode() > 0xff)
            return std::nullopt;
    return password.toLatin1();
}
}

PopplerDocument::PopplerDocument(QByteArray bytes, std::unique_ptr<Poppler::Document> document)
    : m_bytes(std::move(bytes)), m_document(std::move(document))
{
    configure();
}

PopplerDocument::~PopplerDocument() = default;

std::unique_ptr<PopplerDocument> PopplerDocument::load(const QByteArray &bytes, Error *error)
{
    std::unique_ptr<Poppler::Document> document;
    if (!bytes.isEmpty())
        document = Poppler::Document::loadFromData(bytes);
    if (!document) {
        if (error)
            *error = Error::cocoa(CocoaError::fileReadCorruptFile, L(QStringLiteral("pdfInvalid")));
        return nullptr;
    }
    return std::unique_ptr<PopplerDocument>(new PopplerDocument(bytes, std::move(document)));
}

// Drops the page objects and sizes the list with empty slots, which pageObject fills on demand.
// While locked the list stays empty.
void PopplerDocument::configure()
{
    m_document->setRenderHint(Poppler::Document::Antialiasing, true);
    m_document->setRenderHint(Poppler::Document::TextAntialiasing, true);
    m_document->setRenderHint(Poppler::Document::TextHinting, false);
    m_pages.clear();
    if (!m_document->isLocked())
        m_pages.resize(size_t(std::max(0, m_document->numPages())));
}

bool PopplerDocument::isLocked() const
{
    return m_document->isLocked();
}

bool PopplerDocument::unlock(const QString &password)
{
    if (!isLocked())
        return true;
    // ASCII passwords have the same bytes in both encodings and are tried once; "é" is tried as C3
    // A9, then as E9.
    QList<QByteArray> attempts {password.toUtf8()};
    if (const auto bytes = latin1(password); bytes && *bytes != attempts.first())
        attempts.append(*bytes);
    for (const QByteArray &attempt : attempts) {
        // poppler's answer is not to be trusted (true on failure): only isLocked() says.
        m_document->unlock(attempt, attempt);
        if (!m_document->isLocked())
            break;
    }
    if (isLocked())
        return false;
    configure();
    return true;
}

int PopplerDocument::pageCount() const
{
    return isLocked() ? 0 : int(m_pages.size());
}

// Creates each page on first use. m_pages keeps ownership, so the pointer holds only until
// configure clears the list.
Poppler::Page *PopplerDocument::pageObject(int page) const
{
    if (isLocked() || page < 0 || page >= int(m_pages.size()))
        return nullptr;
    auto &slot = m_pages[size_t(page)];
    if (!slot)
        slot = m_document->page(page);
    return slot.get();
}

QSizeF PopplerDocument::pageSizePoints(int page) const
{
    const Poppler::Page *object = pageObject(page);
    return object ? object->pageSizeF() : QSizeF();
}

QString PopplerDocument::pageLabel(int page) const
{
    const Poppler::Page *object = pageObject(page);
    return object ? object->label() : QString();
}

bool PopplerDocument::okToCopy() const
{
    return !isLocked() && m_document->okToCopy();
}

bool PopplerDocument::okToPrint() const
{
    return !isLocked() && m_document->okToPrint();
}

QImage PopplerDocument::render(int page, qreal scale, const QRect &tilePixels, qreal dpr) const
{
    const Poppler::Page *object = pageObject(page);
    if (!object || scale <= 0 || dpr <= 0)
        return {};
    const QSizeF points = object->pageSizeF();
    // Rounded up so that a partial last pixel is kept. A page of 612 × 792 points at scale 1.5 and
    // dpr 2 is 1836 × 2376 pixels, drawn at 216 dpi.
    const QRect whole(0, 0, int(std::ceil(points.width() * scale * dpr)), int(std::ceil(points.height() * scale * dpr)));
    QRect tile = tilePixels.intersected(whole);
    if (tile.isEmpty())
        return {};
    // Clipping keeps the top left corner and cuts the right and bottom: a width of 5000 becomes
    // 4096, so the image can be smaller than asked.
    tile.setWidth(std::min(tile.width(), maxTileSidePx));
    tile.setHeight(std::min(tile.height(), maxTileSidePx));
    const double dpi = 72.0 * scale * dpr;
    QImage image = object->renderToImage(dpi, dpi, tile.x(), tile.y(), tile.width(), tile.height());
    // Makes painters treat the pixels as dense: 512 pixels at dpr 2 cover 256 logical units.
    image.setDevicePixelRatio(dpr);
    return image;
}

QImage PopplerDocument::renderPage(int page, double dpi) const
{
    const Poppler::Page *object = pageObject(page);
    return object && dpi > 0 ? object->renderToImage(dpi, dpi) : QImage();
}

std::vector<PDFWord> PopplerDocument::words(int page) const
{
    std::vector<PDFWord> result;
    const Poppler::Page *object = pageObject(page);
    if (!object)
        return result;
    const auto boxes = object->textList();
    result.reserve(boxes.size());
    for (const auto &box : boxes)
        result.push_back({box->text(), box->boundingBox(), box->hasSpaceAfter(), box->nextWord() == nullptr});
    return result;
}

QString PopplerDocument::text(int page, const QRectF &box) const
{
    const Poppler::Page *object = pageObject(page);
    return object ? object->text(box) : QString();
}

QList<PDFMatch> PopplerDocument::find(int page, const QString &text) const
{
    QList<PDFMatch> result;
    const Poppler::Page *object = pageObject(page);
    // An empty search text gives no matches and does not reach poppler.
    if (!object || text.isEmpty())
        return result;
    for (const QRectF &box : object->search(text, Poppler::Page::IgnoreCase))
        result.append({page, box});
    return result;
}
