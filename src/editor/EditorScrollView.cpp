/*
 * Keeps an optional find bar at the top of a scroll area and moves the viewport down by the bar's
 * height while it shows. Resizes, a newly set bar and the bar's own show and hide events lead to
 * tile, which places the bar, sets the margin and calls findBarVisibilityChanged when the
 * visibility differs from the last one stored.
 */
#include "editor/EditorScrollView.h"

#include "app/settings/Helpers.h"
#include "editor/FindBar.h"

#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>

EditorScrollView::EditorScrollView(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar keeps its range and value, but takes no room: the text's width never changes
    // with the length of the text.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

void EditorScrollView::setFindBar(FindBar *bar)
{
    if (m_findBar)
        m_findBar->removeEventFilter(this);
    m_findBar = bar;
    if (bar) {
        bar->setParent(this);
        bar->installEventFilter(this);
    }
    tile();
}

bool EditorScrollView::isFindBarVisible() const
{
    // isHidden rather than isVisible: a bar already told to show counts even while the window
    // itself is not on screen.
    return m_findBar && !m_findBar->isHidden();
}

QSize EditorScrollView::visibleSize() const
{
    const int bar = isFindBarVisible() ? m_findBar->sizeHint().height() : 0;
    return QSize(width(), std::max(0, height() - bar));
}

void EditorScrollView::tile()
{
    // Setting the margins can bring resizeEvent back here; the flag stops that nested call.
    if (m_tiling)
        return;
    m_tiling = true;
    const bool visible = isFindBarVisible();
    if (m_findBar) {
        m_findBar->setAutoFillBackground(true);
        QPalette palette = m_findBar->palette();
        palette.setColor(QPalette::Window, colorFromHex(findBarHex));
        m_findBar->setPalette(palette);
        const int height = m_findBar->sizeHint().height();
        m_findBar->setGeometry(0, 0, width(), height);
        setViewportMargins(0, visible ? height : 0, 0, 0);
    }
    m_tiling = false;
    // The new state is stored and m_tiling cleared before the callback, so a callback that calls
    // tile again gets a full layout and no second report.
    if (visible != m_previousFindBarVisible) {
        m_previousFindBarVisible = visible;
        if (findBarVisibilityChanged)
            findBarVisibilityChanged();
    }
}

void EditorScrollView::wheelEvent(QWheelEvent *event)
{
    if (manualScroll)
        manualScroll();
    QScrollArea::wheelEvent(event);
}

void EditorScrollView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    tile();
}

bool EditorScrollView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_findBar && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        tile();
    return QScrollArea::eventFilter(watched, event);
}
