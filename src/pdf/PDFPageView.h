#pragma once

#include "pdf/PDFTileCache.h"
#include "pdf/PopplerDocument.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// A selection in the page view: its boxes (page and points) and its text.
struct PDFSelection {
    QList<PDFMatch> boxes;
    QString text;
    bool isEmpty() const { return boxes.isEmpty(); }
    bool operator==(const PDFSelection &other) const = default;
};

// The pages of a PDF in one continuous column. The scale is view pixels per point, from 0.1 to
// 5.0; with auto-scaling on, the widest page fits the view's width. Pages are drawn from tiles
// rendered at the device pixel ratio and kept in a size-capped cache, never as whole pages at
// high zoom; tiles missing from the cache are rendered within a time budget per paint and the
// rest on the next turns. Text is selected by word boxes with the mouse.
class PDFPageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr qreal minimumScale = 0.1;
    static constexpr qreal maximumScale = 5.0;
    static constexpr qreal zoomStep = 1.25;
    static constexpr int pageGapPx = 10;
    static constexpr int marginPx = 16;
    static constexpr int tileSidePx = 1024;
    // A page up to this many device pixels renders as one tile.
    static constexpr qint64 wholePageMaxPixels = qint64(4) * 1024 * 1024;
    static constexpr int renderBudgetMs = 40;

    explicit PDFPageView(QWidget *parent = nullptr);
    ~PDFPageView() override;

    // Keeps the current page and the scale (or auto-scaling) where the new document has them.
    // A locked document shows no pages until it is set again once unlocked.
    void setDocument(std::shared_ptr<PopplerDocument> document);
    const std::shared_ptr<PopplerDocument> &document() const { return m_document; }

    // The colour around and between the pages.
    void setBackdrop(const QColor &colour) { m_backdrop = colour; viewport()->update(); }
    void setAutoScale(bool on);
    bool autoScale() const { return m_autoScale; }
    // Clamped to the limits; keeps the middle of the view where it is.
    void setScaleFactor(qreal scale);
    qreal scaleFactor() const { return m_scale; }
    bool canZoomIn() const;
    bool canZoomOut() const;
    // One step; auto-scaling off first.
    void zoomIn();
    void zoomOut();

    int pageCount() const { return int(m_pages.size()); }
    // The page that fills most of the view; -1 without pages.
    int currentPage() const { return m_currentPage; }
    void goToPage(int page);
    bool canGoToPreviousPage() const { return m_currentPage > 0; }
    bool canGoToNextPage() const { return m_currentPage >= 0 && m_currentPage + 1 < pageCount(); }
    void goToPreviousPage() { goToPage(m_currentPage - 1); }
    void goToNextPage() { goToPage(m_currentPage + 1); }

    const PDFSelection &currentSelection() const { return m_selection; }
    void setCurrentSelection(const PDFSelection &selection);
    void clearSelection() { setCurrentSelection({}); }
    // Scrolls so the selection's first box is in the middle of the view.
    void goToSelection();
    // The selection with the text of a match's box.
    PDFSelection selectionFor(const PDFMatch &match) const;
    // Puts the selected text on the clipboard when the document allows copying; false otherwise.
    bool copy();

    // Where a page lies in the viewport's coordinates (for tests and hit testing).
    QRect pageRect(int page) const;
    const PDFTileCache &tileCache() const { return m_tiles; }
    // Renders now whatever the last paint left for later (tests, benchmarks).
    void renderPending();

signals:
    void currentPageChanged(int page);
    void scaleChanged(qreal scale);
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QColor m_backdrop {0x19, 0x18, 0x14};
    struct Page {
        QSizeF points;
        int top = 0;  // in content pixels
        QSize pixels;
    };
    struct WordPosition {
        int page = -1;
        int word = -1;
        auto operator<=>(const WordPosition &other) const = default;
    };

    void relayout(std::optional<int> keepPage = std::nullopt, qreal keepFraction = 0);
    qreal fittingScale() const;
    int contentWidth() const;
    int contentHeight() const;
    void updateCurrentPage();
    const std::vector<PDFWord> &wordsOf(int page) const;
    std::optional<WordPosition> wordAt(const QPoint &viewportPoint) const;
    void selectWords(WordPosition from, WordPosition to);
    QList<PDFTileCache::Key> tilesFor(int page, const QRect &visiblePagePixels, qreal dpr) const;
    void scheduleRender();

    std::shared_ptr<PopplerDocument> m_document;
    std::vector<Page> m_pages;
    qreal m_scale = 1.0;
    bool m_autoScale = true;
    int m_currentPage = -1;
    PDFSelection m_selection;
    std::optional<WordPosition> m_anchor;
    mutable std::map<int, std::vector<PDFWord>> m_words;
    PDFTileCache m_tiles;
    QTimer m_renderTimer;
    bool m_laidOut = false;
};
