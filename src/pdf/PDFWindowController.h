#pragma once

#include "pdf/PopplerDocument.h"
#include "platform/Document.h"

#include <QList>
#include <QTimer>
#include <functional>
#include <memory>

class PDFPageView;
class PDFSearch;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPushButton;
class QWidget;

// The viewer window of a read-only PDF: two rows of controls above the page view, a status line
// below, and an unlock form in place of the pages while the file is locked. Its texts are set
// again on every settings change. Searching lives in PDFWindowControllerSearch.cpp.
class PDFWindowController : public WindowController {
    Q_OBJECT
public:
    static constexpr int contentWidthPx = 1000;
    static constexpr int contentHeightPx = 760;
    static constexpr int minimumWidthPx = 740;
    static constexpr int minimumHeightPx = 470;
    static constexpr int searchDelayMs = 200;

    explicit PDFWindowController(std::shared_ptr<PopplerDocument> pdf);
    ~PDFWindowController() override;

    // The viewed document, fixed for the controller's life (the menu reads isLocked()).
    const std::shared_ptr<PopplerDocument> &pdf() const { return m_pdf; }
    PDFPageView *pdfView() const { return m_pdfView; }

    void localize();
    void updateControls();
    void pageBack();
    void pageForward();
    void zoomIn();
    void zoomOut();
    void fitPage();
    void copySelection();
    void unlock();
    // The Find menu: tag 2 next match, 3 previous, any other the search field with its text
    // selected.
    void performFindPanelAction(int tag);
    // The document's print command (the panel, then the job).
    void printDocument();

    // Searching.
    void searchChanged();
    void beginSearch();
    void didMatch(const PDFMatch &match);
    void didEndFind();
    void findNext() { selectMatch(m_matchIndex + 1); }
    void findPrevious() { selectMatch(m_matchIndex - 1); }
    const QList<PDFMatch> &matches() const { return m_matches; }
    qint64 matchIndex() const { return m_matchIndex; }
    bool isSearching() const { return m_searching; }
    const PDFSearch &search() const { return *m_search; }

    // "copy" and "performFindPanelAction" (tags 1, 2, 3); "print" goes on to the document.
    std::optional<bool> validateCommand(const QString &command, int tag) const override;
    void performCommand(const QString &command, int tag) override;

    // Gives the window its menu bar; until one is installed the window carries its own keys for
    // Find (Ctrl+F, Ctrl+G, Shift+Ctrl+G), Copy, Print and Close, run through the command chain.
    static std::function<void(QMainWindow &window, Document &document)> menuInstaller;
    void installMenus();

protected:
    void windowWillClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    QPushButton *iconButton(const QString &symbol);
    void selectMatch(qint64 index);
    QString matchCounter() const;

    std::shared_ptr<PopplerDocument> m_pdf;
    PDFPageView *m_pdfView = nullptr;
    QLineEdit *m_searchField = nullptr;
    QLabel *m_pageLabel = nullptr;
    QLabel *m_resultsLabel = nullptr;
    QLabel *m_statusLabel = nullptr;
    QPushButton *m_previousPage = nullptr;
    QPushButton *m_nextPage = nullptr;
    QPushButton *m_zoomOut = nullptr;
    QPushButton *m_zoomIn = nullptr;
    QPushButton *m_fit = nullptr;
    QPushButton *m_copyButton = nullptr;
    QPushButton *m_previousMatch = nullptr;
    QPushButton *m_nextMatch = nullptr;
    QPushButton *m_unlockButton = nullptr;
    QLineEdit *m_password = nullptr;
    QLabel *m_lockedLabel = nullptr;
    QWidget *m_lockedStack = nullptr;
    QList<PDFMatch> m_matches;
    qint64 m_matchIndex = -1;
    bool m_searching = false;
    QTimer m_searchDelay;
    PDFSearch *m_search = nullptr;
    bool m_menusInstalled = false;
};
