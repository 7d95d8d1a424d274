// The page view's drawing from tiles, its selection by word boxes and its keys.
#include "pdf/PDFPageView.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <cmath>

namespace {
const QColor selectionColor(90, 140, 230, 110);

// Zero inside the box, otherwise the square of the distance to its nearest edge or corner. For a
// box from 10 to 20 both ways, the point (23, 14) gives dx 3, dy 0 and so 9. The square is enough
// for comparing distances and saves the root.
qreal squaredDistance(const QPointF &point, const QRectF &box)
{
    const qreal dx = std::max({box.left() - point.x(), 0.0, point.x() - box.right()});
    const qreal dy = std::max({box.top() - point.y(), 0.0, point.y() - box.bottom()});
    return dx * dx + dy * dy;
}
}

// Returns the cache keys that cover the visible part of a page, in device pixels from the page's
// top left corner. At scale 1 and ratio 2 a 612 by 792 point page is 1224 by 1584 pixels, under
// the limit, so it is one tile whatever part is visible. At scale 2 it is 2448 by 3168 and is cut
// into a grid.
QList<PDFTileCache::Key> PDFPageView::tilesFor(int page, const QRect &visiblePagePixels, qreal dpr) const
{
    QList<PDFTileCache::Key> keys;
    const Page &p = m_pages[size_t(page)];
    const qint64 scaleKey = PDFTileCache::scaleKey(m_scale, dpr);
    const QSize whole(int(std::ceil(p.points.width() * m_scale * dpr)), int(std::ceil(p.points.height() * m_scale * dpr)));
    if (qint64(whole.width()) * whole.height() <= wholePageMaxPixels) {
        keys.append({page, scaleKey, QRect(QPoint(0, 0), whole)});
        return keys;
    }
    const QRect visible = visiblePagePixels.intersected(QRect(QPoint(0, 0), whole));
    if (visible.isEmpty())
        return keys;
    // Integer division snaps the start down to the grid, 1500 to 1024 for example, so scrolling
    // asks for the same keys again and finds them cached. Tiles at the right and bottom edges are
    // cut to the page: 2448 pixels across leave a last column of 400.
    for (int y = visible.top() / tileSidePx * tileSidePx; y <= visible.bottom(); y += tileSidePx)
        for (int x = visible.left() / tileSidePx * tileSidePx; x <= visible.right(); x += tileSidePx)
            keys.append({page, scaleKey, QRect(x, y, tileSidePx, tileSidePx).intersected(QRect(QPoint(0, 0), whole))});
    return keys;
}

void PDFPageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), m_backdrop);
    if (!m_document)
        return;
    const qreal dpr = viewport()->devicePixelRatioF();
    QElapsedTimer clock;
    clock.start();
    bool pending = false;
    for (int i = 0; i < pageCount(); ++i) {
        const QRect rect = pageRect(i);
        const QRect exposed = rect.intersected(event->rect());
        if (exposed.isEmpty())
            continue;
        painter.fillRect(rect, Qt::white);
        const QRect inPage = exposed.translated(-rect.topLeft());
        // Rounds outwards so partly covered device pixels are included. QRect's right and bottom
        // are inclusive, hence the 1 added before scaling and taken off after: columns 3 to 5 at
        // ratio 1.5 become 4 to 8.
        const QRect devicePart(QPoint(int(std::floor(inPage.left() * dpr)), int(std::floor(inPage.top() * dpr))),
                               QPoint(int(std::ceil((inPage.right() + 1) * dpr)) - 1, int(std::ceil((inPage.bottom() + 1) * dpr)) - 1));
        for (const PDFTileCache::Key &key : tilesFor(i, devicePart, dpr)) {
            QImage tile = m_tiles.tile(key);
            if (tile.isNull()) {
                // Checked after the cache lookup, so cached tiles are still drawn once the budget
                // is spent. A render already under way is not cut short, and a postponed tile
                // leaves the page white there until a later paint.
                if (clock.elapsed() > renderBudgetMs) {
                    pending = true;
                    continue;
                }
                tile = m_document->render(i, m_scale, key.pixels, dpr);
                // A failed render is neither cached nor marked pending: it is tried again at the
                // next paint, without the timer repeating it endlessly.
                if (tile.isNull())
                    continue;
                m_tiles.insert(key, tile);
            }
            painter.drawImage(QPointF(rect.left() + key.pixels.x() / dpr, rect.top() + key.pixels.y() / dpr), tile);
        }
        // Boxes are in points, and the painter works in view pixels, so the scale applies here but
        // the device pixel ratio does not. They go over the tiles, and the translucent colour lets
        // the text show through.
        for (const PDFMatch &box : std::as_const(m_selection.boxes))
            if (box.page == i)
                painter.fillRect(QRectF(rect.left() + box.box.left() * m_scale, rect.top() + box.box.top() * m_scale,
                                        box.box.width() * m_scale, box.box.height() * m_scale),
                                 selectionColor);
    }
    if (pending)
        m_renderTimer.start();
}

// Walks the visible pages as paintEvent does but with no time limit, and only fills the cache; the
// drawing is left to the repaint requested at the end.
void PDFPageView::renderPending()
{
    const qreal dpr = viewport()->devicePixelRatioF();
    const QRect view = viewport()->rect();
    for (int i = 0; i < pageCount(); ++i) {
        const QRect rect = pageRect(i);
        const QRect visible = rect.intersected(view);
        if (visible.isEmpty())
            continue;
        const QRect inPage = visible.translated(-rect.topLeft());
        const QRect devicePart(QPoint(int(inPage.left() * dpr), int(inPage.top() * dpr)),
                               QSize(int(std::ceil(inPage.width() * dpr)), int(std::ceil(inPage.height() * dpr))));
        for (const PDFTileCache::Key &key : tilesFor(i, devicePart, dpr))
            if (m_tiles.tile(key).isNull())
                m_tiles.insert(key, m_document->render(i, m_scale, key.pixels, dpr));
    }
    viewport()->update();
}

// Fetches a page's words on first use and keeps them, even an empty list, until setDocument clears
// the map. Adding other pages to a std::map leaves the returned reference valid.
const std::vector<PDFWord> &PDFPageView::wordsOf(int page) const
{
    auto it = m_words.find(page);
    if (it == m_words.end())
        it = m_words.emplace(page, m_document ? m_document->words(page) : std::vector<PDFWord>()).first;
    return it->second;
}

// Finds the word nearest to the point, which need not touch it, so a drag through margins or
// between lines keeps selecting. It gives nothing without pages or when the chosen page has no
// words; other pages are not tried.
std::optional<PDFPageView::WordPosition> PDFPageView::wordAt(const QPoint &point) const
{
    // The page under the point, or the nearest one above or below it.
    int page = -1;
    int nearest = std::numeric_limits<int>::max();
    for (int i = 0; i < pageCount(); ++i) {
        const QRect rect = pageRect(i);
        const int distance = point.y() < rect.top() ? rect.top() - point.y() : std::max(0, point.y() - rect.bottom());
        if (distance < nearest) {
            nearest = distance;
            page = i;
        }
    }
    if (page < 0)
        return std::nullopt;
    const std::vector<PDFWord> &words = wordsOf(page);
    if (words.empty())
        return std::nullopt;
    const QRect rect = pageRect(page);
    const QPointF inPoints((point.x() - rect.left()) / m_scale, (point.y() - rect.top()) / m_scale);
    int best = 0;
    qreal bestDistance = std::numeric_limits<qreal>::max();
    for (int i = 0; i < int(words.size()); ++i) {
        const qreal distance = squaredDistance(inPoints, words[size_t(i)].box);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return WordPosition {page, best};
}

void PDFPageView::selectWords(WordPosition from, WordPosition to)
{
    // Positions compare by page, then by word. A drag from page 2, word 5 back to page 1, word 3
    // takes page 1 from word 3 to its end, then page 2 from word 0 to 5.
    if (to < from)
        std::swap(from, to);
    PDFSelection selection;
    for (int page = from.page; page <= to.page; ++page) {
        const std::vector<PDFWord> &words = wordsOf(page);
        const int first = page == from.page ? from.word : 0;
        const int last = page == to.page ? to.word : int(words.size()) - 1;
        if (page != from.page && !selection.text.isEmpty())
            selection.text += QLatin1Char('\n');
        for (int i = first; i <= last && i < int(words.size()); ++i) {
            const PDFWord &word = words[size_t(i)];
            selection.boxes.append({page, word.box});
            selection.text += word.text;
            // No separator follows the last word taken from a page: the next page brings its own
            // line break, and the selection does not end in a space.
            if (i < last)
                selection.text += word.endOfLine ? QStringLiteral("\n") : word.spaceAfter ? QStringLiteral(" ") : QString();
        }
    }
    setCurrentSelection(selection);
}

void PDFPageView::setCurrentSelection(const PDFSelection &selection)
{
    // Repeated mouse moves over the same word build an equal selection; stopping here saves the
    // repaint and the signal.
    if (selection == m_selection)
        return;
    m_selection = selection;
    viewport()->update();
    emit selectionChanged();
}

PDFSelection PDFPageView::selectionFor(const PDFMatch &match) const
{
    if (!m_document)
        return {};
    return {{match}, m_document->text(match.page, match.box).trimmed()};
}

void PDFPageView::goToSelection()
{
    if (m_selection.isEmpty())
        return;
    const PDFMatch &first = m_selection.boxes.first();
    const QRect page = pageRect(first.page);
    if (page.isEmpty())
        return;
    // In viewport coordinates, so the current scroll value is added back. With value 1000, a
    // centre at 700 and a view 600 high, the new value is 1000 + 700 - 300 = 1400; the scroll bar
    // clamps it near the ends.
    const QPointF centre = first.box.center() * m_scale + page.topLeft();
    verticalScrollBar()->setValue(verticalScrollBar()->value() + int(centre.y()) - viewport()->height() / 2);
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + int(centre.x()) - viewport()->width() / 2);
    updateCurrentPage();
}

bool PDFPageView::copy()
{
    if (!m_document || !m_document->okToCopy() || m_selection.text.isEmpty())
        return false;
    QApplication::clipboard()->setText(m_selection.text);
    return true;
}

void PDFPageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // Stays fixed during the drag while mouseMoveEvent rebuilds the selection from it, so moving
    // back shrinks the selection. A press alone selects nothing.
    m_anchor = wordAt(event->position().toPoint());
    clearSelection();
}

void PDFPageView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_anchor || !(event->buttons() & Qt::LeftButton))
        return;
    if (const auto focus = wordAt(event->position().toPoint()))
        selectWords(*m_anchor, *focus);
}

void PDFPageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_anchor.reset();
}

void PDFPageView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        // The key counts as handled even when copy() refuses; other keys go on to the base class.
        copy();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}
