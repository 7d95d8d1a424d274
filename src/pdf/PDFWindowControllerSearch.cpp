// The viewer's search: a find of the whole document 0.2 s after the field's last change, the
// first match selected at once, next and previous wrapping around.
#include "pdf/PDFWindowController.h"

#include "app/settings/Localization.h"
#include "app/settings/Settings.h"
#include "pdf/PDFPageView.h"
#include "pdf/PDFSearch.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

void PDFWindowController::searchChanged()
{
    // The pending start and the running find are stopped before the list is cleared, so old
    // matches do not mix with new ones.
    m_searchDelay.stop();
    m_search->cancel();
    m_searching = false;
    m_matches.clear();
    // -1 makes didMatch select the next match that arrives.
    m_matchIndex = -1;
    m_pdfView->clearSelection();
    if (!m_searchField->text().isEmpty() && !m_pdf->isLocked()) {
        // Set before the delay, so the counter does not claim there are no matches while the find
        // is still waiting to start.
        m_searching = true;
        m_searchDelay.start();
    }
    updateControls();
}

void PDFWindowController::beginSearch()
{
    m_search->begin(m_pdf, m_searchField->text());
}

// Only the first match moves the view; later ones are appended without disturbing the reader's
// place.
void PDFWindowController::didMatch(const PDFMatch &match)
{
    m_matches.append(match);
    if (m_matchIndex == -1)
        selectMatch(0);
}

void PDFWindowController::didEndFind()
{
    m_searching = false;
    updateControls();
}

void PDFWindowController::selectMatch(qint64 index)
{
    const qint64 count = m_matches.size();
    if (count == 0)
        return;
    // In C++ the remainder of a negative number is negative, hence the added count: with 5
    // matches, -1 becomes 4 and 5 becomes 0.
    m_matchIndex = ((index % count) + count) % count;
    m_pdfView->setCurrentSelection(m_pdfView->selectionFor(m_matches[m_matchIndex]));
    m_pdfView->goToSelection();
    updateControls();
}

// The searching state is tested first, since an empty list means no matches only after the find
// has ended.
QString PDFWindowController::matchCounter() const
{
    if (m_searching)
        return L(QStringLiteral("pdfSearching"));
    if (m_searchField->text().isEmpty())
        return {};
    if (m_matches.isEmpty())
        return L(QStringLiteral("pdfNoMatches"));
    return Lf(QStringLiteral("pdfMatchCount"), {m_matchIndex + 1, qint64(m_matches.size())});
}

void PDFWindowController::performFindPanelAction(int tag)
{
    if (tag == 2) {
        findNext();
    } else if (tag == 3) {
        findPrevious();
    } else {
        m_searchField->setFocus(Qt::ShortcutFocusReason);
        m_searchField->selectAll();
    }
}

bool PDFWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_searchField && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        {
            // Silences textChanged, so searchChanged runs exactly once, through the call below,
            // even when the field was already empty.
            const QSignalBlocker blocker(m_searchField);
            m_searchField->clear();
        }
        searchChanged();
        m_pdfView->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return WindowController::eventFilter(watched, event);
}

void PDFWindowController::windowWillClose()
{
    // Nothing may reach a closed viewer: no pending start, no running find.
    m_searchDelay.stop();
    m_search->cancel();
    disconnect(m_search, nullptr, this, nullptr);
    QObject::disconnect(m_pdfView, nullptr, this, nullptr);
    disconnect(&Settings::shared(), nullptr, this, nullptr);
}
