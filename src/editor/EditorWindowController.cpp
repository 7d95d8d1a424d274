/*
 * Builds a document's window and keeps its parts in step with the document, the settings and the
 * window size. The constructor creates the views, chooses a text layout, connects the callbacks
 * and then does a first layout. From there, resizes and settings changes lead to
 * layoutInterface(), which computes the frames in one go, places the widgets and sizes the text
 * view to its text. Replaced content or arriving rich text can switch the storage between the
 * project's own layout and Qt's. After windowWillClose() the m_closed flag turns the later layout
 * and settings calls into no-ops.
 */
#include "editor/EditorWindowController.h"
#include "writing/FocusLayoutManager.h"

#include "app/settings/Helpers.h"
#include "app/settings/Localization.h"
#include "app/settings/Settings.h"
#include "document/StorageText.h"
#include "document/TavelinDocument.h"
#include "editor/EditorChrome.h"
#include "editor/EditorScrollView.h"
#include "editor/EditorWidgets.h"
#include "editor/FindBar.h"
#include "editor/scene/MechanismView.h"
#include "editor/scene/SceneView.h"
#include "platform/Appearance.h"
#include "platform/TextLayout.h"
#include "platform/UndoManager.h"
#include "writing/TavelinWritingDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>
#include <QTextBlock>

std::function<void()> EditorWindowController::showSettings;
std::function<void(QMainWindow &, TavelinDocument &)> EditorWindowController::menuInstaller;
bool EditorWindowController::windowShortcuts = true;

namespace {
// The size of the content alone; the constructor adds the menu bar's height on top.
constexpr QSize contentSizePx(1200, 800);
constexpr QSize minimumSizePx(800, 560);
}

// Must run before a document asks for its window, since the factory is what ties documents to this
// class.
void EditorWindowController::install()
{
    TavelinDocument::setWindowFactory([](TavelinDocument &document) -> WindowController * {
        return new EditorWindowController(document);
    });
}

EditorWindowController::EditorWindowController(TavelinDocument &document)
    : WindowController(new QMainWindow), m_document(document)
{
    auto *main = static_cast<QMainWindow *>(window());
    main->setWindowTitle(QStringLiteral("Tavelin"));
    Appearance::applyDark(*main);
    m_root = new EditorRootView;
    m_root->setAutoFillBackground(true);
    QPalette rootPalette = m_root->palette();
    rootPalette.setColor(QPalette::Window, colorFromHex(EditorChrome::rootHex));
    m_root->setPalette(rootPalette);
    m_root->setMinimumSize(minimumSizePx);
    main->setCentralWidget(m_root);

    m_scene = new SceneView(m_root);
    m_scroll = new EditorScrollView(m_scene);
    m_textView = new EditorTextView;
    // The storage goes in before installTextLayout(), which reads the caret width from the view
    // and sets it again on the new layout.
    m_textView->setStorage(&document.storage());
    m_textView->setScrollView(m_scroll);
    m_textView->setDelegate(this);
    m_scroll->setWidget(m_textView);
    // The area paints the text view's background by default: the paper shows through instead.
    m_textView->setAutoFillBackground(false);
    m_mechanism = new MechanismView(m_scene);
    m_findBar = new FindBar(*m_textView);
    m_scroll->setFindBar(m_findBar);
    installTextLayout();
    buildControls();
    wireCallbacks();

    m_animationTimer.setTimerType(Qt::PreciseTimer);
    m_animationTimer.setInterval(CarriageMotion::frameIntervalMs);
    connect(&m_animationTimer, &QTimer::timeout, this, &EditorWindowController::animationTick);
    m_counterTimer.setSingleShot(true);
    m_counterTimer.setInterval(counterIntervalMs);
    connect(&m_counterTimer, &QTimer::timeout, this, &EditorWindowController::countText);

    if (menuInstaller)
        menuInstaller(*main, document);
    // After the menu's: a key either claims is left to the menu.
    installCommandShortcuts();
    // With a menu bar 24 pixels high the window becomes 1200 by 824, leaving the root view its
    // full 800.
    const int menuHeight = main->menuWidget() ? main->menuWidget()->sizeHint().height() : 0;
    main->resize(contentSizePx.width(), contentSizePx.height() + menuHeight);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), main->size());
        frame.moveCenter(screen->availableGeometry().center());
        main->move(frame.topLeft());
    }
    // The window isn't shown yet, so the root view gets its size by hand; layoutInterface() below
    // reads it to compute the frames.
    m_root->resize(contentSizePx);

    m_lastLength = StorageText::length(document.storage());
    // The document fills its storage in the preferences' typography whenever it reads one, so
    // a new window restyles nothing until the typography changes.
    m_typographySignature = typographySignature();
    // With the signature just recorded, this sets the typing format and returns before restyling
    // the text.
    applyTypography();
    layoutInterface();
    updateChrome();
    m_textView->setFocus();
}

EditorWindowController::~EditorWindowController() = default;

QWidget *EditorWindowController::rootView() const
{
    return m_root;
}

CarriageIndicatorView *EditorWindowController::indicatorView() const
{
    return m_mechanism->indicator();
}

WritingTools *EditorWindowController::tools() const
{
    return DocumentWritingTools::of(m_document);
}

void EditorWindowController::installTextLayout()
{
    // The space around the text comes from the view's inset, so a document margin would be added
    // to it.
    m_document.storage().setDocumentMargin(0);
    chooseTextLayout(TextLayout::canLayout(m_document.storage()));
}

// Switches the storage to the project's own layout or back to Qt's. Calling it again with the same
// choice does nothing, so callers can ask after every change of content.
void EditorWindowController::chooseTextLayout(bool ours)
{
    QTextDocument &storage = m_document.storage();
    // The first call must go through even when it picks Qt's layout: m_focusLayout is null then
    // and would look like no change, but the size signal still has to be connected.
    const bool first = !m_layoutChosen;
    if (!first && ours == bool(m_focusLayout))
        return;
    m_layoutChosen = true;
    // Read before the swap, because QTextEdit keeps the caret width on the layout, and the old
    // layout is deleted with its value.
    const int caretWidth = m_textView->cursorWidth();
    if (ours) {
        // Our fixed-line layout keeps a key in a long book as cheap as in a letter; the
        // paragraph focus draws through it, and with focus off it draws as the plain layout.
        m_focusLayout = new FocusLayoutManager(&storage);
        storage.setDocumentLayout(m_focusLayout);
    } else if (m_focusLayout) {
        // What it doesn't handle (tables, lists, images) goes back to Qt's own, made anew.
        storage.setDocumentLayout(nullptr);
        // setDocumentLayout() has deleted the old layout, so the pointer is cleared; it also
        // serves as the record of which layout is in use.
        m_focusLayout = nullptr;
    }
    // The text view set its caret width on the layout it had.
    m_textView->setCursorWidth(caretWidth);
    // The size is estimated for what the background layout hasn't reached yet; it reports the
    // exact one when done.
    connect(storage.documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &EditorWindowController::ensureTextHeight, Qt::UniqueConnection);
    // The first call comes from the constructor before anything has been laid out;
    // layoutInterface() sets the height there.
    if (!first)
        ensureTextHeight();
}

// The callbacks stored in the views hold a QPointer, which turns null with the controller, so one
// that fires late does nothing.
void EditorWindowController::wireCallbacks()
{
    QPointer<EditorWindowController> self(this);
    m_textView->manualScroll = [self] {
        if (self)
            self->stopFollowing();
    };
    m_scroll->manualScroll = m_textView->manualScroll;
    m_scroll->findBarVisibilityChanged = [self] {
        if (self)
            self->queueRefresh(false, true, std::nullopt);
    };
    m_textView->compositionEnded = [self] {
        if (self)
            self->queueRefresh(true, true, std::nullopt);
    };
    m_textView->markedTextChanged = [self] {
        if (self)
            self->queueRefresh(false, false, std::nullopt);
    };
    // With the controller gone this answers false, meaning that no replacement is running.
    m_textView->contentsReplacing = [self] { return self && self->m_document.isReplacingContent(); };
    m_root->resized = [self] {
        if (self)
            self->layoutInterface();
    };
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &EditorWindowController::scrolled);
    connect(&Settings::shared(), &Settings::changed, this, &EditorWindowController::settingsChanged);
    connect(&m_document, &TavelinDocument::saveStatusChanged, this, &EditorWindowController::updateChrome);
    connect(&m_document, &TavelinDocument::contentReplaced, this, [this] {
        // Rich input is accepted exactly while the document itself is rich. The resync then makes
        // the new contents the known text, so the view doesn't take the replacement for a change
        // made behind its back.
        m_textView->setAcceptRichText(bool(m_document.richText()));
        m_textView->resyncText();
        // A restored revision may bring tables in, or take them away.
        chooseTextLayout(TextLayout::canLayout(m_document.storage()));
    });
    // Pasted or dropped rich text with a table or a list takes the text to Qt's own layout first.
    m_textView->richContentArriving = [this](const QTextDocumentFragment &fragment) {
        // The fragment is tried out in a document of its own, leaving the storage untouched. This
        // switches only toward Qt's layout; content that poses no problem leaves the present
        // choice alone.
        QTextDocument probe;
        QTextCursor(&probe).insertFragment(fragment);
        if (!TextLayout::canLayout(probe))
            chooseTextLayout(false);
    };
    // A restored revision is an undo step of its own, never merged with the typing before it.
    connect(&m_document, &TavelinDocument::revisionWillRestore, this, [this] {
        // The typing run holds a group open, so it has to end before the event group is closed;
        // otherwise the restore could land in the typing's undo step.
        breakUndoCoalescing();
        if (UndoManager *undo = m_document.undoManager())
            undo->closeEventGroup();
    });
    connect(&m_document, &TavelinDocument::revisionRestored, this, [this] {
        m_textView->resyncText();
        QTextCursor cursor = m_textView->textCursor();
        // The old caret position has no meaning in the restored text, so the caret goes to the
        // start, which exists even in an empty text.
        cursor.setPosition(0);
        m_textView->setTextCursor(cursor);
        layoutInterface();
    });
}

void EditorWindowController::layoutInterface()
{
    // Placing the widgets can set off further resizes that call back here; the flag drops those
    // while one pass is running.
    if (m_layingOut || m_closed)
        return;
    m_layingOut = true;
    EditorLayoutInput input;
    input.size = m_root->size();
    input.toolsVisible = m_toolsVisible;
    input.editing = m_editing;
    input.classicStyle = Settings::shared().carriageStyle() == QLatin1String("classic");
    // The offset goes into the computation and the result is written back below, so each pass
    // starts from the last one's value.
    input.paperOffsetX = m_scene->paperOffsetX;
    input.lineHeight = Settings::shared().actualLineHeight();
    m_frames = EditorLayout::compute(input);
    const EditorLayoutFrames &f = m_frames;

    m_header->setGeometry(f.header);
    m_footer->setGeometry(f.footer);
    if (m_toolsPanel)
        m_toolsPanel->setGeometry(f.panel);
    m_scene->setGeometry(f.scene);
    // Follows the scene's geometry, since it fills the scene's new rectangle.
    m_mechanism->setGeometry(m_scene->rect());
    m_toolsButton->setGeometry(f.toolsButton);
    m_sessionLabel->setGeometry(f.sessionLabel);
    m_titleLabel->setGeometry(f.titleLabel);
    m_documentLabel->setGeometry(f.documentLabel);
    m_mode->setGeometry(f.mode);
    // Needs the geometry set just before, because the segments take their height from the control.
    m_mode->setSegmentWidths(f.segment0Width, f.segment1Width);
    m_newButton->setGeometry(f.newButton);
    m_settingsButton->setGeometry(f.settingsButton);
    m_statusLabel->setGeometry(f.statusLabel);
    m_saveButton->setGeometry(f.saveButton);
    m_saveAsButton->setGeometry(f.saveAsButton);
    m_pdfButton->setGeometry(f.pdfButton);
    m_rtfButton->setGeometry(f.rtfButton);
    m_followButton->setGeometry(f.followButton);
    m_countLabel->setGeometry(f.countLabel);
    m_soundButton->setGeometry(f.soundButton);

    m_scene->paperOffsetX = f.paperOffsetX;
    m_scroll->setGeometry(f.scroll);
    m_textView->setTextInset(f.textInset);
    // Width comes before height: the text wraps to the new width first, and ensureTextHeight()
    // then measures the result.
    m_textView->resize(m_scroll->visibleSize().width(), m_textView->height());
    ensureTextHeight();
    refresh(false, false, true, std::nullopt);
    queueRefresh(false, true, std::nullopt);
    m_layingOut = false;
}

void EditorWindowController::ensureTextHeight()
{
    // Resizing the view can make the layout report a new document size, which is connected to this
    // method; the flag breaks that loop.
    if (m_sizingText || m_closed)
        return;
    m_sizingText = true;
    const qreal used = m_document.storage().documentLayout()->documentSize().height();
    const int height = EditorLayout::textHeight(used, m_textView->textInset(), Settings::shared().actualLineHeight(),
                                                m_scroll->visibleSize().height());
    const QSize size(m_scroll->visibleSize().width(), height);
    // An unchanged size is skipped to spare the text another resize.
    if (m_textView->size() != size)
        m_textView->resize(size);
    m_sizingText = false;
}

// Restyles the whole text only when the font, its size or the line height changed; RTF keeps
// its own formats. Never an undo step, never a change of the text.
void EditorWindowController::applyTypography()
{
    const TypingAttributes attributes = Settings::shared().attributes();
    // Set ahead of both early returns, so text typed from now on takes the current settings even
    // when nothing is restyled.
    m_textView->setTypingFormat(attributes.charFormat());
    if (m_document.richText())
        return;
    const QString signature = typographySignature();
    if (signature == m_typographySignature)
        return;
    m_typographySignature = signature;
    QTextDocument &storage = m_document.storage();
    QTextCursor all(&storage);
    // One edit block makes the block and character formats reach the layout as a single change
    // instead of two passes over the text.
    all.beginEditBlock();
    all.select(QTextCursor::Document);
    all.setBlockFormat(attributes.blockFormat());
    all.setCharFormat(attributes.charFormat());
    all.endEditBlock();
    storage.setDefaultFont(attributes.font);
    m_textView->setCurrentCharFormat(attributes.charFormat());
}

// Joins the values that call for a restyle, for example "Courier/14.0/1.5". Numbers keep one
// decimal, so going from 14.00 to 14.04 counts as no change.
QString EditorWindowController::typographySignature()
{
    const Settings &settings = Settings::shared();
    return settings.fontName() + QLatin1Char('/') + QString::number(settings.fontSize(), 'f', 1) + QLatin1Char('/')
        + QString::number(settings.lineHeight(), 'f', 1);
}

void EditorWindowController::settingsChanged()
{
    if (m_closed)
        return;
    // The typography comes first because the layout that follows measures the text's height.
    applyTypography();
    layoutInterface();
    updateFocus();
    updateChrome();
}

bool EditorWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // After the close the window's events go only to the base class.
    if (!m_closed)
        windowEvent(watched, event);
    return WindowController::eventFilter(watched, event);
}

void EditorWindowController::windowWillClose()
{
    // Raised first, so that a resize or settings change arriving during the teardown returns at
    // once.
    m_closed = true;
    // Done while the delegate is still set, so the typing run's open undo group is closed before
    // the view loses its link to the document.
    breakUndoCoalescing();
    m_queue.close();
    m_motion.stop();
    m_animationTimer.stop();
    m_counterTimer.stop();
    if (WritingTools *writing = tools())
        writing->stop();
    m_mechanism->indicator()->setPulsing(false);
    // From here on neither the shared settings nor the document can call into a controller whose
    // window is closing.
    disconnect(&Settings::shared(), nullptr, this, nullptr);
    disconnect(&m_document, nullptr, this, nullptr);
    // The view may live on for a while; without a delegate it no longer asks this controller about
    // edits or reports to it.
    m_textView->setDelegate(nullptr);
    m_textView->contentsReplacing = {};
}

std::optional<TextRange> EditorWindowController::selectedRange() const
{
    const QTextCursor cursor = m_textView->textCursor();
    // Without a selection this is an empty range at the caret, not nullopt.
    return TextRange {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

bool EditorWindowController::isKeyWindow() const
{
    // Both the application and this window must be active, and a closed window doesn't count even
    // if Qt still reports it as active.
    return window() && !m_closed && QGuiApplication::applicationState() == Qt::ApplicationActive
        && window()->isActiveWindow();
}
