/*
 * Builds the viewer window and joins its controls to the document, the page view and the search.
 * Signals from the page view, settings changes and search results all end in updateControls, which
 * reads the whole state again instead of tracking what changed. The widgets exist only after
 * build, so the constructor runs it before it connects or localizes anything. Commands from menus
 * or shortcuts come in through validateCommand and performCommand, and installMenus needs the
 * controller to have its document first.
 */
#include "pdf/PDFWindowController.h"

#include "app/settings/Localization.h"
#include "app/settings/Settings.h"
#include "pdf/PDFPageView.h"
#include "pdf/PDFSearch.h"
#include "pdf/TavelinPDFDocument.h"
#include "platform/Appearance.h"
#include "platform/Commands.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// Empty unless set from outside; installMenus then falls back to the window's own shortcuts.
std::function<void(QMainWindow &, Document &)> PDFWindowController::menuInstaller;

namespace {
const QColor windowColor(0x25, 0x22, 0x1C);
const QColor iconColor(0xEE, 0xE6, 0xD5);
const QColor secondaryText(0x9C, 0x95, 0x88);
constexpr int rowHeightPx = 28;
constexpr int sideMarginPx = 16;
constexpr int iconButtonWidthPx = 34;

QFont uiFont(int pixels)
{
    // DejaVu Sans has tabular digits, so the counters keep their width.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    return font;
}

// Makes a fixed-height strip and hands its layout back through the reference. The strip has no
// margins of its own: build wraps it in a layout that adds them.
QWidget *row(QWidget *parent, QHBoxLayout *&layout)
{
    auto *widget = new QWidget(parent);
    widget->setFixedHeight(rowHeightPx);
    layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    return widget;
}
}

PDFWindowController::PDFWindowController(std::shared_ptr<PopplerDocument> pdf)
    : WindowController(new QMainWindow), m_pdf(std::move(pdf))
{
    // Creates m_pdfView, which the connects below need, and reads m_pdf, which the initializer
    // list has already set.
    build();
    connect(m_pdfView, &PDFPageView::currentPageChanged, this, &PDFWindowController::updateControls);
    connect(m_pdfView, &PDFPageView::scaleChanged, this, &PDFWindowController::updateControls);
    connect(m_pdfView, &PDFPageView::selectionChanged, this, &PDFWindowController::updateControls);
    connect(&Settings::shared(), &Settings::changed, this, &PDFWindowController::localize);
    // Ends in updateControls, so this gives the window its first texts and its first enabled
    // states together.
    localize();
    // Centred on the screen, not shown yet.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // Uses the size build has just set. On an available area of 1920 × 1040 at the origin, a
        // 1000 × 760 window gets its top left corner at (460, 140).
        QRect frame(QPoint(0, 0), window()->size());
        frame.moveCenter(screen->availableGeometry().center());
        window()->move(frame.topLeft());
    }
}

PDFWindowController::~PDFWindowController()
{
    // m_search is a child of this object, so the QObject base deletes it only after m_matches and
    // m_pdf are gone. The timer and the find are therefore stopped here, while those members still
    // exist.
    m_searchDelay.stop();
    if (m_search)
        m_search->cancel();
}

// The button has no parent yet; it gets one, and with it an owner, when the caller adds it to a
// row's layout.
QPushButton *PDFWindowController::iconButton(const QString &symbol)
{
    auto *button = new QPushButton;
    button->setIcon(SymbolIcon::icon(symbol, iconColor));
    button->setFixedSize(iconButtonWidthPx, rowHeightPx);
    button->setAutoDefault(false);
    return button;
}

// Runs once, from the constructor. It sets no translated texts, which are left to localize, and
// connects the controls only after all of them have been made.
void PDFWindowController::build()
{
    // The cast holds because the constructor gives the base class a QMainWindow.
    auto *main = static_cast<QMainWindow *>(window());
    Appearance::applyDark(*main);
    // Read after applyDark, so that only the window colour is replaced and the rest of the palette
    // stays as it was left.
    QPalette palette = main->palette();
    palette.setColor(QPalette::Window, windowColor);
    main->setPalette(palette);
    main->resize(contentWidthPx, contentHeightPx);
    main->setMinimumSize(minimumWidthPx, minimumHeightPx);

    auto *content = new QWidget(main);
    content->setAutoFillBackground(true);
    main->setCentralWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(0);

    QHBoxLayout *first = nullptr;
    QWidget *firstRow = row(content, first);
    m_previousPage = iconButton(QStringLiteral("chevron.left"));
    m_pageLabel = new QLabel;
    // A QLabel guesses by default whether its text is rich text; plain text shows every string
    // literally.
    m_pageLabel->setTextFormat(Qt::PlainText);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    m_pageLabel->setFont(uiFont(12));
    // A fixed width keeps the buttons to the right in place while the page numbers gain or lose
    // digits.
    m_pageLabel->setFixedWidth(110);
    m_nextPage = iconButton(QStringLiteral("chevron.right"));
    m_zoomOut = iconButton(QStringLiteral("minus.magnifyingglass"));
    m_zoomIn = iconButton(QStringLiteral("plus.magnifyingglass"));
    m_fit = new QPushButton;
    m_fit->setAutoDefault(false);
    m_copyButton = new QPushButton;
    m_copyButton->setAutoDefault(false);
    m_copyButton->setIcon(SymbolIcon::icon(QStringLiteral("doc.on.doc"), iconColor));
    // A braced list needs one element type, hence the casts. The order here is the order from left
    // to right.
    for (QWidget *widget : {static_cast<QWidget *>(m_previousPage), static_cast<QWidget *>(m_pageLabel),
                            static_cast<QWidget *>(m_nextPage), static_cast<QWidget *>(m_zoomOut),
                            static_cast<QWidget *>(m_zoomIn), static_cast<QWidget *>(m_fit)})
        first->addWidget(widget);
    // Takes the spare width, which pushes the copy button to the right edge.
    first->addStretch(1);
    first->addWidget(m_copyButton);

    QHBoxLayout *second = nullptr;
    QWidget *secondRow = row(content, second);
    m_searchField = new QLineEdit;
    m_searchField->setObjectName(QStringLiteral("pdfSearch"));
    m_searchField->setClearButtonEnabled(true);
    // Lets eventFilter see Escape before the line edit handles it.
    m_searchField->installEventFilter(this);
    m_previousMatch = iconButton(QStringLiteral("chevron.up"));
    m_nextMatch = iconButton(QStringLiteral("chevron.down"));
    m_resultsLabel = new QLabel;
    m_resultsLabel->setTextFormat(Qt::PlainText);
    m_resultsLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_resultsLabel->setFont(uiFont(12));
    // The search field takes the remaining width, so a fixed counter keeps it from changing size
    // as the results change.
    m_resultsLabel->setFixedWidth(140);
    second->addWidget(m_searchField, 1);
    second->addWidget(m_previousMatch);
    second->addWidget(m_nextMatch);
    second->addWidget(m_resultsLabel);

    // Each row sits in a layout that holds the side margins: in a content width of 1000 the row
    // gets 1000 - 2 × 16 = 968. The column's own spacing is 0, so the gaps below the rows are
    // added by hand.
    for (QWidget *widget : {firstRow, secondRow}) {
        auto *margins = new QHBoxLayout;
        margins->setContentsMargins(sideMarginPx, 0, sideMarginPx, 0);
        margins->addWidget(widget);
        column->addLayout(margins);
        column->addSpacing(widget == firstRow ? 8 : 12);
    }

    // The pages and, over them while locked, the unlock form.
    auto *area = new QWidget(content);
    auto *stack = new QGridLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);
    m_pdfView = new PDFPageView(area);
    // Set even while the document is locked; unlock sets it again once the pages can be read.
    m_pdfView->setDocument(m_pdf);
    stack->addWidget(m_pdfView, 0, 0);
    // Shares grid cell (0, 0) with the page view. updateControls shows exactly one of the two,
    // depending on the lock.
    m_lockedStack = new QWidget(area);
    auto *form = new QVBoxLayout(m_lockedStack);
    form->setSpacing(14);
    m_lockedLabel = new QLabel;
    m_lockedLabel->setTextFormat(Qt::PlainText);
    m_lockedLabel->setAlignment(Qt::AlignCenter);
    m_password = new QLineEdit;
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setFixedWidth(260);
    m_unlockButton = new QPushButton;
    m_unlockButton->setAutoDefault(false);
    form->addWidget(m_lockedLabel, 0, Qt::AlignHCenter);
    form->addWidget(m_password, 0, Qt::AlignHCenter);
    form->addWidget(m_unlockButton, 0, Qt::AlignHCenter);
    // The alignment keeps the form at its own size in the middle; without it the form would be
    // stretched over the whole cell.
    stack->addWidget(m_lockedStack, 0, 0, Qt::AlignCenter);
    // The only stretch in the column, so the page area takes all the height the rows and the
    // status line leave.
    column->addWidget(area, 1);

    m_statusLabel = new QLabel(content);
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->setFont(uiFont(11));
    m_statusLabel->setFixedHeight(rowHeightPx);
    // A changed copy of the label's palette, so the dimmed text colour stays with this label.
    QPalette secondary = m_statusLabel->palette();
    secondary.setColor(QPalette::WindowText, secondaryText);
    m_statusLabel->setPalette(secondary);
    auto *status = new QHBoxLayout;
    status->setContentsMargins(sideMarginPx, 0, sideMarginPx, 0);
    status->addWidget(m_statusLabel);
    column->addLayout(status);

    connect(m_previousPage, &QPushButton::clicked, this, &PDFWindowController::pageBack);
    connect(m_nextPage, &QPushButton::clicked, this, &PDFWindowController::pageForward);
    connect(m_zoomOut, &QPushButton::clicked, this, &PDFWindowController::zoomOut);
    connect(m_zoomIn, &QPushButton::clicked, this, &PDFWindowController::zoomIn);
    connect(m_fit, &QPushButton::clicked, this, &PDFWindowController::fitPage);
    connect(m_copyButton, &QPushButton::clicked, this, &PDFWindowController::copySelection);
    connect(m_unlockButton, &QPushButton::clicked, this, &PDFWindowController::unlock);
    connect(m_password, &QLineEdit::returnPressed, this, &PDFWindowController::unlock);
    connect(m_searchField, &QLineEdit::textChanged, this, &PDFWindowController::searchChanged);
    // Return does not start a find early: while no match is known, findNext changes nothing.
    connect(m_searchField, &QLineEdit::returnPressed, this, &PDFWindowController::findNext);
    connect(m_previousMatch, &QPushButton::clicked, this, &PDFWindowController::findPrevious);
    connect(m_nextMatch, &QPushButton::clicked, this, &PDFWindowController::findNext);

    m_search = new PDFSearch(this);
    connect(m_search, &PDFSearch::matchFound, this, &PDFWindowController::didMatch);
    connect(m_search, &PDFSearch::finished, this, &PDFWindowController::didEndFind);
    // Each change of the text stops and restarts the timer, so three letters typed 100 ms apart
    // lead to one find, 200 ms after the last.
    m_searchDelay.setSingleShot(true);
    m_searchDelay.setInterval(searchDelayMs);
    connect(&m_searchDelay, &QTimer::timeout, this, &PDFWindowController::beginSearch);

    // Names for accessibility tools and tests; the search field's is its accessibility identifier.
    const std::pair<QWidget *, const char *> names[] = {
        {m_previousPage, "previousPage"}, {m_pageLabel, "pageLabel"}, {m_nextPage, "nextPage"},
        {m_zoomOut, "zoomOut"}, {m_zoomIn, "zoomIn"}, {m_fit, "fit"}, {m_copyButton, "copyButton"},
        {m_previousMatch, "previousMatch"}, {m_nextMatch, "nextMatch"}, {m_resultsLabel, "resultsLabel"},
        {m_statusLabel, "statusLabel"}, {m_pdfView, "pdfView"}, {m_lockedStack, "lockedStack"},
        {m_lockedLabel, "lockedLabel"}, {m_password, "password"}, {m_unlockButton, "unlockButton"}};
    for (const auto &[widget, name] : names)
        widget->setObjectName(QString::fromLatin1(name));

    // The pages have the keyboard; while locked the password field has it.
    (m_pdf->isLocked() ? static_cast<QWidget *>(m_password) : m_pdfView)->setFocus();
}

// Runs at construction and on every settings change. It sets the texts that depend only on the
// language and leaves those that depend on state to updateControls at the end.
void PDFWindowController::localize()
{
    // The icon buttons show no text, so the same string serves as tooltip and as the name read by
    // accessibility tools.
    const auto label = [](QWidget *widget, const char *key) {
        const QString text = L(QString::fromLatin1(key));
        widget->setToolTip(text);
        widget->setAccessibleName(text);
    };
    m_fit->setText(Appearance::escapedTitle(L(QStringLiteral("pdfFitPage"))));
    m_copyButton->setText(Appearance::escapedTitle(L(QStringLiteral("copy"))));
    // Takes the plain string, since the button's own text has gone through escapedTitle.
    m_copyButton->setAccessibleName(L(QStringLiteral("copy")));
    m_pdfView->setAccessibleName(L(QStringLiteral("pdfDocument")));
    m_searchField->setPlaceholderText(L(QStringLiteral("pdfSearch")));
    m_searchField->setAccessibleName(L(QStringLiteral("pdfSearch")));
    // Also replaces a wrong-password message left by unlock.
    m_lockedLabel->setText(L(QStringLiteral("pdfLocked")));
    m_password->setPlaceholderText(L(QStringLiteral("pdfPassword")));
    m_password->setAccessibleName(L(QStringLiteral("pdfPassword")));
    m_unlockButton->setText(Appearance::escapedTitle(L(QStringLiteral("pdfUnlock"))));
    label(m_previousPage, "pdfPreviousPage");
    label(m_nextPage, "pdfNextPage");
    label(m_zoomOut, "pdfZoomOut");
    label(m_zoomIn, "pdfZoomIn");
    label(m_previousMatch, "findPrevious");
    label(m_nextMatch, "findNext");
    updateControls();
}

// Sets every state-dependent control from the document, the page view and the match list. It keeps
// nothing between calls, so it may run at any time after build, and any code that changes
// m_matches, m_matchIndex or m_searching must call it afterwards.
void PDFWindowController::updateControls()
{
    const bool locked = m_pdf->isLocked();
    m_lockedStack->setVisible(locked);
    m_pdfView->setVisible(!locked);
    const int current = m_pdfView->currentPage();
    // Pages count from 0 inside and from 1 on screen: page 0 of 12 passes 1 and 12. While locked
    // pageCount is 0, so a fixed text is shown.
    m_pageLabel->setText(locked ? QStringLiteral("PDF")
                                : Lf(QStringLiteral("pdfPageCount"), {qint64(current + 1), qint64(m_pdf->pageCount())}));
    m_previousPage->setEnabled(!locked && m_pdfView->canGoToPreviousPage());
    m_nextPage->setEnabled(!locked && m_pdfView->canGoToNextPage());
    m_zoomIn->setEnabled(!locked && m_pdfView->canZoomIn());
    m_zoomOut->setEnabled(!locked && m_pdfView->canZoomOut());
    m_fit->setEnabled(!locked);
    m_searchField->setEnabled(!locked);
    // The same three conditions as for "copy" in validateCommand; a change to one belongs in the
    // other too, or the button and the menu will disagree.
    m_copyButton->setEnabled(!locked && m_pdf->okToCopy() && !m_pdfView->currentSelection().text.isEmpty());
    // Enabled from the first match on, even while the find still runs; stepping then wraps among
    // the matches found so far.
    m_previousMatch->setEnabled(!m_matches.isEmpty());
    m_nextMatch->setEnabled(!m_matches.isEmpty());
    m_resultsLabel->setText(matchCounter());
    // The condition groups as (locked || okToCopy). okToCopy is false while locked, so without the
    // first test a locked file would be reported as one that denies copying.
    m_statusLabel->setText(L(locked || m_pdf->okToCopy() ? QStringLiteral("pdfReadOnly") : QStringLiteral("pdfCopyDenied")));
}

void PDFWindowController::pageBack()
{
    m_pdfView->goToPreviousPage();
}

void PDFWindowController::pageForward()
{
    m_pdfView->goToNextPage();
}

void PDFWindowController::zoomIn()
{
    m_pdfView->zoomIn();
}

void PDFWindowController::zoomOut()
{
    m_pdfView->zoomOut();
}

void PDFWindowController::fitPage()
{
    m_pdfView->setAutoScale(true);
}

// Checks the permission itself because performCommand calls it without validating first. okToCopy
// also covers the lock.
void PDFWindowController::copySelection()
{
    if (m_pdf->okToCopy())
        m_pdfView->copy();
}

// On success the page view is given the same document again and the form gives way to the pages;
// on failure only the message changes and the form stays.
void PDFWindowController::unlock()
{
    const bool unlocked = m_pdf->unlock(m_password->text());
    // Emptied whether or not the password was right, so it does not stay in the field and a new
    // attempt starts blank.
    m_password->clear();
    if (unlocked) {
        // The pages are made again now that poppler can read them.
        m_pdfView->setDocument(m_pdf);
        m_pdfView->setAutoScale(true);
        // Shows the pages and hides the form before the focus moves, so that it goes to a visible
        // widget.
        updateControls();
        m_pdfView->setFocus(Qt::OtherFocusReason);
    } else {
        // updateControls does not touch this label, so the message stays until the next localize.
        m_lockedLabel->setText(L(QStringLiteral("pdfWrongPassword")));
    }
    updateControls();
}

// Does nothing when there is no document or it is of another class, as qobject_cast then gives
// null.
void PDFWindowController::printDocument()
{
    if (auto *pdfDocument = qobject_cast<TavelinPDFDocument *>(document()))
        pdfDocument->printDocument();
}

// Find commands are allowed on any unlocked document whatever their tag; next and previous simply
// do nothing without matches. Other commands, "print" among them, are answered by the base class.
std::optional<bool> PDFWindowController::validateCommand(const QString &command, int tag) const
{
    if (command == QLatin1String("copy"))
        return !m_pdf->isLocked() && m_pdf->okToCopy() && !m_pdfView->currentSelection().text.isEmpty();
    if (command == QLatin1String("performFindPanelAction"))
        return !m_pdf->isLocked();
    return WindowController::validateCommand(command, tag);
}

void PDFWindowController::performCommand(const QString &command, int tag)
{
    if (command == QLatin1String("copy"))
        copySelection();
    else if (command == QLatin1String("performFindPanelAction"))
        performFindPanelAction(tag);
    else
        WindowController::performCommand(command, tag);
}

// Takes effect at most once. A call made before the document is attached returns without setting
// the flag, so a later call can still do the work.
void PDFWindowController::installMenus()
{
    auto *main = static_cast<QMainWindow *>(window());
    if (m_menusInstalled || !document())
        return;
    m_menusInstalled = true;
    // An installer replaces the shortcuts below entirely, so the two never both claim the same
    // keys.
    if (menuInstaller) {
        menuInstaller(*main, *document());
        return;
    }
    struct Key {
        const char *command;
        int tag;
        QKeySequence keys;
    };
    // The find tags are those of performFindPanelAction: 1 goes to the search field, 2 to the next
    // match, 3 to the previous one.
    const Key keys[] = {{"performFindPanelAction", 1, QKeySequence(Qt::CTRL | Qt::Key_F)},
                        {"performFindPanelAction", 2, QKeySequence(Qt::CTRL | Qt::Key_G)},
                        {"performFindPanelAction", 3, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G)},
                        {"copy", 0, QKeySequence(QKeySequence::Copy)},
                        {"print", 0, QKeySequence(QKeySequence::Print)},
                        {"close", 0, QKeySequence(Qt::CTRL | Qt::Key_W)}};
    for (const Key &key : keys) {
        auto *action = new QAction(main);
        action->setShortcut(key.keys);
        // The keys act only while this window is active, so several viewers can each carry the
        // same set.
        action->setShortcutContext(Qt::WindowShortcut);
        const QString command = QString::fromLatin1(key.command);
        const int tag = key.tag;
        // The command string and the tag are captured by value because they go out of scope with
        // each pass of the loop.
        connect(action, &QAction::triggered, this, [main, command, tag] {
            // The focus widget can be null or belong to another window, in which case the command
            // is performed from the main window.
            QWidget *focus = QApplication::focusWidget();
            Commands::perform(command, tag, focus && main->isAncestorOf(focus) ? focus : main);
        });
        // Being a child of the window is not enough: a shortcut works only once its action has
        // been added to a widget.
        main->addAction(action);
    }
}
