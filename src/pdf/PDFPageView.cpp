/*
 * Lays out the pages as one centred column in content pixels and keeps scale, scroll position and
 * current page in step. A new document, a new scale or a resize goes through relayout, which
 * rebuilds m_pages, picks the scale when auto-scaling is on, then sets the scroll ranges. pageRect
 * turns these stored positions into viewport coordinates by subtracting the scroll bars' values.
 * Scroll bar changes arrive in scrollContentsBy, which works out the current page again and
 * repaints.
 */
#include "pdf/PDFPageView.h"

#include <QScrollBar>

namespace {
qreal clampedScale(qreal scale)
{
    return std::clamp(scale, PDFPageView::minimumScale, PDFPageView::maximumScale);
}
}

PDFPageView::PDFPageView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    viewport()->setCursor(Qt::IBeamCursor);
    // Single shot with no delay: however often it is started within one turn, it asks for one
    // repaint once the event loop is free.
    m_renderTimer.setSingleShot(true);
    m_renderTimer.setInterval(0);
    connect(&m_renderTimer, &QTimer::timeout, viewport(), qOverload<>(&QWidget::update));
}

PDFPageView::~PDFPageView() = default;

void PDFPageView::setDocument(std::shared_ptr<PopplerDocument> document)
{
    const int keepPage = m_currentPage;
    m_document = std::move(document);
    // Tiles and words are keyed by page without the document, and the anchor is an index into
    // those words, so none of them may outlive the document they came from.
    m_tiles.clear();
    m_words.clear();
    m_anchor.reset();
    const bool hadSelection = !m_selection.isEmpty();
    m_selection = {};
    relayout(keepPage >= 0 ? std::optional<int>(keepPage) : std::nullopt);
    if (hadSelection)
        emit selectionChanged();
}

void PDFPageView::setAutoScale(bool on)
{
    // Turning it off leaves the scale as it is; turning it on refits and moves to the top of the
    // current page.
    m_autoScale = on;
    if (on)
        relayout(std::max(0, m_currentPage));
}

void PDFPageView::setScaleFactor(qreal scale)
{
    scale = clampedScale(scale);
    if (qFuzzyCompare(scale, m_scale))
        return;
    // The middle of the view stays where it is.
    const int middle = viewport()->height() / 2;
    const int contentY = verticalScrollBar()->value() + middle;
    int page = 0;
    for (int i = 0; i < pageCount(); ++i)
        if (m_pages[size_t(i)].top <= contentY)
            page = i;
    // A share of the page's height, because the gaps keep their size when the scale changes. With
    // top 10, height 800 and contentY 410 it is 0.5; at double scale the same point lies at 10 +
    // 800 = 810.
    const qreal fraction = pageCount() ? qreal(contentY - m_pages[size_t(page)].top) / std::max(1, m_pages[size_t(page)].pixels.height()) : 0;
    const qreal horizontal = qreal(horizontalScrollBar()->value() + viewport()->width() / 2) / std::max(1, std::max(contentWidth(), viewport()->width()));
    // Assigned before relayout, which with auto-scaling off then sees no change and leaves
    // scaleChanged to the end of this method, after the scroll position is set.
    m_scale = scale;
    relayout();
    if (pageCount()) {
        const Page &p = m_pages[size_t(page)];
        verticalScrollBar()->setValue(p.top + int(fraction * p.pixels.height()) - middle);
        horizontalScrollBar()->setValue(int(horizontal * std::max(contentWidth(), viewport()->width())) - viewport()->width() / 2);
    }
    updateCurrentPage();
    emit scaleChanged(m_scale);
}

bool PDFPageView::canZoomIn() const
{
    return pageCount() > 0 && m_scale < maximumScale - 1e-9;
}

bool PDFPageView::canZoomOut() const
{
    return pageCount() > 0 && m_scale > minimumScale + 1e-9;
}

void PDFPageView::zoomIn()
{
    // Must come before setScaleFactor, or relayout would replace the new scale with the fitting
    // one.
    m_autoScale = false;
    setScaleFactor(m_scale * zoomStep);
}

void PDFPageView::zoomOut()
{
    m_autoScale = false;
    setScaleFactor(m_scale / zoomStep);
}

// A view 644 pixels wide and a widest page of 612 points give (644 - 32) / 612 = 1.0. Without a
// usable width the answer is 1.0.
qreal PDFPageView::fittingScale() const
{
    qreal widest = 0;
    for (const Page &page : m_pages)
        widest = std::max(widest, page.points.width());
    if (widest <= 0)
        return 1.0;
    return clampedScale(qreal(viewport()->width() - 2 * marginPx) / widest);
}

int PDFPageView::contentWidth() const
{
    int widest = 0;
    for (const Page &page : m_pages)
        widest = std::max(widest, page.pixels.width());
    return widest + 2 * marginPx;
}

int PDFPageView::contentHeight() const
{
    return m_pages.empty() ? 0 : m_pages.back().top + m_pages.back().pixels.height() + pageGapPx;
}

void PDFPageView::relayout(std::optional<int> keepPage, qreal keepFraction)
{
    const bool firstLayout = !m_laidOut;
    const int count = m_document ? m_document->pageCount() : 0;
    m_pages.assign(size_t(count), {});
    for (int i = 0; i < count; ++i)
        m_pages[size_t(i)].points = m_document->pageSizePoints(i);
    const qreal before = m_scale;
    if (m_autoScale && count)
        m_scale = fittingScale();
    int top = pageGapPx;
    // The positions are complete before the scroll ranges change, since a range that clamps the
    // value leads to updateCurrentPage, which reads them.
    for (Page &page : m_pages) {
        page.top = top;
        page.pixels = QSize(qRound(page.points.width() * m_scale), qRound(page.points.height() * m_scale));
        top += page.pixels.height() + pageGapPx;
    }
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, contentHeight() - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(20);
    m_laidOut = count > 0;
    if (keepPage && count) {
        const Page &page = m_pages[size_t(std::clamp(*keepPage, 0, count - 1))];
        // Measured from the gap above the page, the same origin resizeEvent uses for its fraction.
        verticalScrollBar()->setValue(page.top - pageGapPx + int(keepFraction * page.pixels.height()));
    } else if (firstLayout && count) {
        verticalScrollBar()->setValue(0);
    }
    updateCurrentPage();
    viewport()->update();
    if (!qFuzzyCompare(before, m_scale))
        emit scaleChanged(m_scale);
}

QRect PDFPageView::pageRect(int page) const
{
    if (page < 0 || page >= pageCount())
        return {};
    const Page &p = m_pages[size_t(page)];
    // Pages are centred in the content or the view, whichever is wider: a 612 pixel page in a 1000
    // pixel view starts at 194.
    const int width = std::max(contentWidth(), viewport()->width());
    return {(width - p.pixels.width()) / 2 - horizontalScrollBar()->value(), p.top - verticalScrollBar()->value(),
            p.pixels.width(), p.pixels.height()};
}

void PDFPageView::updateCurrentPage()
{
    int best = -1;
    int bestHeight = -1;
    const QRect view = viewport()->rect();
    for (int i = 0; i < pageCount(); ++i) {
        const QRect visible = pageRect(i).intersected(view);
        const int height = visible.isEmpty() ? 0 : visible.height();
        // Strictly greater, so of two equally visible pages the upper one wins. Starting from -1
        // lets a page be chosen even when none is visible; the result is -1 just when there are no
        // pages.
        if (height > bestHeight) {
            best = i;
            bestHeight = height;
        }
    }
    if (best != m_currentPage) {
        m_currentPage = best;
        emit currentPageChanged(best);
    }
}

void PDFPageView::goToPage(int page)
{
    if (!pageCount())
        return;
    page = std::clamp(page, 0, pageCount() - 1);
    verticalScrollBar()->setValue(m_pages[size_t(page)].top - pageGapPx);
    updateCurrentPage();
    // A last page shorter than the view cannot reach the top: it is still where the user went.
    if (m_currentPage != page && pageRect(page).intersects(viewport()->rect())) {
        m_currentPage = page;
        emit currentPageChanged(page);
    }
}

void PDFPageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (!pageCount()) {
        relayout();
        return;
    }
    // The top of the view stays on the same place of the same page.
    const int y = verticalScrollBar()->value();
    int page = 0;
    for (int i = 0; i < pageCount(); ++i)
        if (m_pages[size_t(i)].top - pageGapPx <= y)
            page = i;
    const Page &p = m_pages[size_t(page)];
    const qreal fraction = qreal(y - (p.top - pageGapPx)) / std::max(1, p.pixels.height());
    relayout(page, fraction);
}

void PDFPageView::scrollContentsBy(int, int)
{
    updateCurrentPage();
    viewport()->update();
}
