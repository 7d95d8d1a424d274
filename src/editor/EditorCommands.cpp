// The editor window's controls, its chrome update and its commands.
#include "app/settings/Helpers.h"
#include "app/settings/Localization.h"
#include "app/settings/Settings.h"
#include "document/StorageText.h"
#include "document/TavelinDocument.h"
#include "editor/EditorChrome.h"
#include "editor/EditorScrollView.h"
#include "editor/EditorWidgets.h"
#include "editor/EditorWindowController.h"
#include "writing/WritingPanel.h"
#include "editor/FindBar.h"
#include "editor/scene/MechanismView.h"
#include "editor/scene/SceneView.h"
#include "platform/Appearance.h"
#include "platform/DocumentController.h"
#include "writing/TavelinWritingDocument.h"

#include <QAction>
#include <QFontDatabase>
#include <QMainWindow>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int maxFontSize = 32;
constexpr int minFontSize = 16;
constexpr QSize iconSizePx(20, 20);

QFont pixelFont(int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// Labels draw with WindowText and buttons with ButtonText, so setting both lets one helper serve
// either kind of widget.
void colour(QWidget &widget, quint32 hex)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, colorFromHex(hex));
    palette.setColor(QPalette::ButtonText, colorFromHex(hex));
    widget.setPalette(palette);
}

QWidget *bar(QWidget *parent)
{
    auto *view = new FlippedView(parent);
    // A plain widget leaves its background unpainted unless this is on, and the Window colour set
    // below would not show.
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, colorFromHex(EditorChrome::barHex));
    view->setPalette(palette);
    return view;
}

QToolButton *iconButton(QWidget *parent, const QString &symbol)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    // Clicking a button must not take the keyboard focus away from the text.
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(iconSizePx);
    // An empty symbol leaves the button bare for callers that set the icon themselves.
    if (!symbol.isEmpty())
        button->setIcon(SymbolIcon::icon(symbol, colorFromHex(EditorChrome::labelHex)));
    return button;
}

QIcon pageIcon(const QString &label)
{
    QIcon icon;
    // One pixmap for each scale, 27 by 28 and 54 by 56 pixels, lets Qt pick a sharp one on normal
    // and doubled displays.
    for (qreal dpr : {1.0, 2.0})
        icon.addPixmap(EditorChrome::documentIcon(label, colorFromHex(EditorChrome::labelHex), dpr));
    return icon;
}
}

// Needs m_root and m_textView to exist already. Most texts and tool tips are left blank here and
// filled in by updateChrome, so that a change of language has one place to act.
void EditorWindowController::buildControls()
{
    m_header = bar(m_root);
    m_footer = bar(m_root);

    m_titleLabel = new QLabel(QStringLiteral("Tavelin"), m_header);
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setFont(pixelFont(17, QFont::DemiBold));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    colour(*m_titleLabel, EditorChrome::titleHex);
    m_documentLabel = new ElidedLabel(m_header);
    m_documentLabel->setFont(pixelFont(13));
    m_documentLabel->setAlignment(Qt::AlignCenter);
    colour(*m_documentLabel, EditorChrome::labelHex);
    m_mode = new ModeControl(m_header);
    m_newButton = iconButton(m_header, QStringLiteral("doc"));
    m_settingsButton = iconButton(m_header, QStringLiteral("gearshape"));
    m_toolsButton = iconButton(m_header, QStringLiteral("sidebar.left"));
    m_toolsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolsButton->setIconSize(QSize(16, 16));
    m_toolsButton->setFont(pixelFont(13));
    colour(*m_toolsButton, EditorChrome::labelHex);
    m_sessionLabel = new QLabel(m_header);
    // A QLabel otherwise guesses whether its text is rich text; this keeps the session line
    // literal.
    m_sessionLabel->setTextFormat(Qt::PlainText);
    QFont session = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    session.setPixelSize(10);
    m_sessionLabel->setFont(session);
    colour(*m_sessionLabel, EditorChrome::sessionHex);

    m_statusLabel = new ElidedLabel(m_footer);
    m_statusLabel->setFont(pixelFont(12));
    m_countLabel = new ElidedLabel(m_footer);
    m_countLabel->setFont(pixelFont(12));
    m_countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    colour(*m_countLabel, EditorChrome::labelHex);
    // updateChrome supplies this icon, since it changes with the sound setting.
    m_soundButton = iconButton(m_footer, QString());
    m_followButton = new QPushButton(m_footer);
    m_followButton->setFlat(true);
    m_followButton->setFont(pixelFont(12));
    m_followButton->setFocusPolicy(Qt::NoFocus);
    colour(*m_followButton, EditorChrome::labelHex);
    m_saveButton = iconButton(m_footer, QStringLiteral("square.and.arrow.down"));
    m_saveAsButton = iconButton(m_footer, QStringLiteral("square.and.arrow.down.on.square"));
    m_pdfButton = iconButton(m_footer, QString());
    m_pdfButton->setIcon(pageIcon(QStringLiteral("PDF")));
    // Matches the size documentIcon draws at; the 20 by 20 set by iconButton would shrink the page
    // and its label.
    m_pdfButton->setIconSize(QSize(27, 28));
    m_rtfButton = iconButton(m_footer, QString());
    m_rtfButton->setIcon(pageIcon(QStringLiteral("RTF")));
    m_rtfButton->setIconSize(QSize(27, 28));

    QPalette text = m_textView->palette();
    // Setting both groups keeps the ink and the selection the same when the window loses
    // activation. The transparent base lets what lies behind the text show through.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        text.setColor(group, QPalette::Base, Qt::transparent);
        text.setColor(group, QPalette::Text, colorFromHex(Settings::inkHex));
        text.setColor(group, QPalette::Highlight, colorFromHex(0x7198AC, 0.65));
        text.setColor(group, QPalette::HighlightedText, colorFromHex(0x181F25));
    }
    m_textView->setPalette(text);
    m_textView->setAcceptRichText(bool(m_document.richText()));
    m_textView->setObjectName(QStringLiteral("documentText"));

    // The document may be deleted before this controller. The guarded pointer turns null then, and
    // the handlers below do nothing.
    QPointer<TavelinDocument> document(&m_document);
    m_mode->changed = [this] { changeMode(); };
    connect(m_toolsButton, &QToolButton::clicked, this, &EditorWindowController::toggleTools);
    // The controller is looked up at each click rather than captured, so a missing one is simply
    // skipped.
    connect(m_newButton, &QToolButton::clicked, this, [] {
        if (DocumentController *controller = DocumentController::shared())
            controller->newDocument();
    });
    connect(m_settingsButton, &QToolButton::clicked, this, [] {
        if (showSettings)
            showSettings();
    });
    connect(m_soundButton, &QToolButton::clicked, this, &EditorWindowController::toggleSound);
    connect(m_followButton, &QPushButton::clicked, this, &EditorWindowController::returnToCursor);
    connect(m_saveButton, &QToolButton::clicked, this, [document] {
        if (document)
            document->saveDocument();
    });
    connect(m_saveAsButton, &QToolButton::clicked, this, [document] {
        if (document)
            document->saveAsNewFile();
    });
    connect(m_pdfButton, &QToolButton::clicked, this, [document] {
        if (document)
            document->exportPDF();
    });
    connect(m_rtfButton, &QToolButton::clicked, this, [document] {
        if (document)
            document->exportRTF();
    });
}

// Adds window shortcuts for commands whose keys no existing action holds. The window and its menu
// actions must be in place first, or their keys cannot be seen here. A second call would find the
// actions of the first and add none.
void EditorWindowController::installCommandShortcuts()
{
    if (!windowShortcuts)
        return;
    struct Command {
        QList<QKeySequence> keys;
        std::function<void()> run;
    };
    const Command commands[] = {
        {{QKeySequence::Find}, [this] { performFindPanelAction(1); }},
        {{QKeySequence(Qt::CTRL | Qt::Key_G)}, [this] { performFindPanelAction(2); }},
        {{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G)}, [this] { performFindPanelAction(3); }},
        {{QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I)}, [this] { toggleTools(); }},
        {{QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E)}, [this] { toggleMode(); }},
        {{QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)}, [this] { increaseFont(); }},
        {{QKeySequence(Qt::CTRL | Qt::Key_Minus)}, [this] { decreaseFont(); }},
    };
    // Two actions on one key make the key ambiguous and neither fires: the menu's keep theirs.
    QSet<QKeySequence> taken;
    for (const QAction *action : window()->findChildren<QAction *>())
        for (const QKeySequence &key : action->shortcuts())
            taken.insert(key);
    // A window can list actions that are not its children, so both sources are searched.
    for (const QAction *action : window()->actions())
        for (const QKeySequence &key : action->shortcuts())
            taken.insert(key);
    for (const Command &command : commands) {
        // Keys are filtered one by one: if Ctrl++ is taken, font increase still gets Ctrl+=. A
        // command left with no key gets no action.
        QList<QKeySequence> keys;
        for (const QKeySequence &key : command.keys)
            if (!taken.contains(key))
                keys << key;
        if (keys.isEmpty())
            continue;
        auto *action = new QAction(window());
        action->setShortcuts(keys);
        // The shortcut works wherever the focus is inside this window.
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, command.run);
        window()->addAction(action);
    }
}

// Gathers the document's state and the settings, and touches the widgets only when something in
// the signature has changed. This makes it cheap to call from every carriage refresh.
void EditorWindowController::updateChrome()
{
    if (m_closed)
        return;
    const Settings &settings = Settings::shared();
    ChromeInput input;
    input.displayName = m_document.displayName();
    input.filePath = m_document.filePath();
    // Word is tested first, so a document that has both a Word part and rich text counts as Word.
    input.kind = m_document.word() ? ChromeInput::Kind::word
        : m_document.richText()    ? ChromeInput::Kind::rtf
                                   : ChromeInput::Kind::plain;
    input.hasRecovery = m_document.hasRecovery();
    input.saveState = m_document.saveState();
    input.saveDetail = m_document.saveDetail();
    input.saveInProgress = m_document.saveInProgress();
    input.sound = settings.sound();
    input.counter = settings.counter();
    // The count comes from the throttled member function, so input.text stays empty and
    // EditorChrome::texts() counts nothing of length.
    const QString counter = counterText(input.counter);
    // Everything the widgets below depend on must be listed here, or a change to it alone would
    // not show. The window's presence counts because the title can be set only once there is a
    // window.
    const QStringList signature = {input.displayName, input.filePath, QString::number(int(input.kind)),
                                   QString::number(input.hasRecovery), input.saveState, input.saveDetail,
                                   QString::number(input.saveInProgress), QString::number(input.sound),
                                   QString::number(input.counter), counter, QString::number(int(settings.language())),
                                   Localization::systemLanguages().join(QLatin1Char(',')),
                                   QString::number(TavelinDocument::pdfExportFactoryInstalled()),
                                   QString::number(window() != nullptr)};
    // Session progress is not part of the signature, so it is updated before the early return.
    updateSessionIndicator();
    if (signature == m_chromeSignature)
        return;
    m_chromeSignature = signature;
    ChromeTexts t = EditorChrome::texts(input);
    // Replaces the count of the empty input text with the real one.
    t.counter = counter;

    // Qt reads an ampersand in button text as a mnemonic mark, so visible titles are escaped while
    // accessible names take the plain text.
    m_toolsButton->setText(Appearance::escapedTitle(t.tools));
    m_toolsButton->setAccessibleName(t.tools);
    m_mode->setLabels(Appearance::escapedTitle(t.machine), Appearance::escapedTitle(t.editing));
    m_mode->setAccessibleName(t.mode);
    m_mode->setToolTip(t.mode);
    const std::pair<QToolButton *, std::pair<QString, QString>> buttons[] = {
        {m_newButton, {t.newLabel, t.newToolTip}},         {m_settingsButton, {t.settingsLabel, t.settingsToolTip}},
        {m_saveButton, {t.saveLabel, t.saveToolTip}},      {m_saveAsButton, {t.saveAsLabel, t.saveAsToolTip}},
        {m_pdfButton, {t.pdfLabel, t.pdfToolTip}},         {m_rtfButton, {t.rtfLabel, t.rtfToolTip}},
        {m_soundButton, {t.soundLabel, t.soundToolTip}},
    };
    for (const auto &[button, texts] : buttons) {
        button->setAccessibleName(texts.first);
        button->setToolTip(texts.second);
    }
    m_saveButton->setEnabled(t.saveEnabled);
    m_saveAsButton->setEnabled(t.saveEnabled);
    m_pdfButton->setEnabled(TavelinDocument::pdfExportFactoryInstalled());
    m_followButton->setText(Appearance::escapedTitle(t.toCursor));
    m_followButton->setAccessibleName(t.toCursor);
    m_followButton->setToolTip(t.toCursorHelp);
    m_textView->setAccessibleName(t.documentText);
    m_documentLabel->setFullText(t.documentLabel);
    m_documentLabel->setToolTip(t.documentToolTip);
    if (window())
        window()->setWindowTitle(t.windowTitle);
    m_statusLabel->setFullText(t.status);
    // rgb() carries alpha in its top byte: 0xFFB8B4AD becomes 0xB8B4AD, the form colour() takes.
    colour(*m_statusLabel, t.statusColor.rgb() & 0xFFFFFF);
    m_statusLabel->setToolTip(t.statusToolTip);
    m_statusLabel->setAccessibleName(t.statusAccessible);
    m_soundButton->setIcon(SymbolIcon::icon(t.soundSymbol, colorFromHex(EditorChrome::labelHex)));
    m_countLabel->setVisible(t.counterVisible);
    if (t.counterVisible)
        m_countLabel->setFullText(t.counter);
    m_findBar->retranslate();
}

// Returns the counter text without recounting at each change. The first call counts at once; after
// later changes the old text is returned and the timer started, until countText asks for a new
// count. A revision of -1 means that no valid count is held.
QString EditorWindowController::counterText(bool shown)
{
    if (!shown) {
        m_counterTimer.stop();
        // Forgetting the revision makes the counter count afresh when it is shown again.
        m_countedRevision = -1;
        return {};
    }
    const int revision = m_document.storage().revision();
    if (m_countedRevision < 0) {
        m_countedRevision = revision;
        m_counterText = EditorChrome::counterText(m_document.text());
    } else if (revision != m_countedRevision && !m_counterTimer.isActive()) {
        // A timer already running is not restarted, so steady typing cannot keep postponing the
        // count.
        m_counterTimer.start();
    }
    return m_counterText;
}

void EditorWindowController::countText()
{
    // A counter hidden in the meantime has already reset the revision, and there is nothing to
    // count.
    if (m_closed || m_countedRevision < 0)
        return;
    // The -1 makes the counterText call inside updateChrome count immediately instead of starting
    // the timer again.
    m_countedRevision = -1;
    updateChrome();
}

void EditorWindowController::updateSessionIndicator()
{
    WritingTools *writing = tools();
    // The conditional yields a temporary optional, a copy of the session or an empty one, which
    // the reference keeps alive to the end of the function.
    const std::optional<WritingSession> &session = writing ? writing->metadata().activeSession : std::nullopt;
    m_sessionLabel->setText(session ? EditorChrome::sessionText(*session, writing->sessionPaused()) : QString());
}

// Brings the views into line with the mode control, which is the source of the mode: segment 0 is
// the machine, 1 is editing. The mode flags are set before layoutInterface so that the layout sees
// the new mode.
void EditorWindowController::changeMode()
{
    m_editing = m_mode->selectedSegment() == 1;
    m_textView->machineMode = !m_editing;
    // Stops the frames of a glide begun in the old mode before the views change.
    m_animationTimer.stop();
    m_motion.setFollowing(true);
    m_scene->editing = m_editing;
    m_mechanism->setVisible(!m_editing);
    layoutInterface();
    if (m_editing)
        m_textView->scrollCaretToVisible();
    m_textView->setFocus();
}

void EditorWindowController::toggleMode()
{
    // changeMode reads the mode back from the control, so the segment has to be set first.
    m_mode->setSelectedSegment(m_editing ? 0 : 1);
    changeMode();
}

void EditorWindowController::toggleFocus()
{
    // Only the setting is flipped here; updateFocus reads it at the next refresh to choose the
    // dimmed range.
    Settings::shared().setParagraphFocus(!Settings::shared().paragraphFocus());
}

void EditorWindowController::toggleSound()
{
    Settings::shared().setSound(!Settings::shared().sound());
}

QWidget *EditorWindowController::makeWritingPanel()
{
    if (WritingTools *writing = tools()) {
        auto *panel = new WritingPanel(*writing, Settings::shared(), m_root);
        // The revision comparison shows the text as it is now.
        panel->setCurrentText([document = QPointer<TavelinDocument>(&m_document)] {
            // The panel can ask after the document is gone and then gets an empty text.
            return document ? document->text() : QString();
        });
        return panel;
    }
    // Without writing tools (no factory installed) the slot stays an empty panel.
    auto *panel = new QWidget(m_root);
    panel->setFixedWidth(EditorLayoutFrames::panelWidthPx);
    return panel;
}

// Shows or hides the tools panel and fits the window to it. The panel is built on first use and
// afterwards only hidden, so it keeps its state.
void EditorWindowController::toggleTools()
{
    m_toolsVisible = !m_toolsVisible;
    if (!m_toolsPanel) {
        m_toolsPanel = makeWritingPanel();
        m_toolsPanel->raise();
    }
    m_toolsPanel->setVisible(m_toolsVisible);
    if (window() && !m_closed) {
        constexpr int widePx = EditorLayoutFrames::compactBelowPx;
        // The window grows by exactly what the root lacks: a root 60 pixels too narrow makes the
        // window 60 wider, whatever else the window holds beside it.
        m_root->setMinimumWidth(m_toolsVisible ? widePx : 800);
        // Showing the panel widens a narrow window; hiding it never shrinks one.
        if (m_toolsVisible && m_root->width() < widePx)
            window()->resize(window()->width() + widePx - m_root->width(), window()->height());
    }
    if (WritingTools *writing = tools())
        writing->refresh();
    layoutInterface();
}

void EditorWindowController::showSession()
{
    // The tab is chosen before the panel opens, so a newly built panel can start on it. Tabs 0, 1
    // and 2 are the session, the structure and the revisions.
    if (WritingTools *writing = tools())
        writing->setSelectedTab(0);
    // Only a hidden panel is toggled; repeating the command switches tabs but does not close the
    // panel.
    if (!m_toolsVisible)
        toggleTools();
}

void EditorWindowController::showStructure()
{
    if (WritingTools *writing = tools())
        writing->setSelectedTab(1);
    if (!m_toolsVisible)
        toggleTools();
}

void EditorWindowController::showRevisions()
{
    if (WritingTools *writing = tools())
        writing->setSelectedTab(2);
    if (!m_toolsVisible)
        toggleTools();
}

void EditorWindowController::increaseFont()
{
    // Steps by one and stops at the limit: 31.5 becomes 32, not 32.5.
    Settings::shared().setFontSize(std::min(Settings::shared().fontSize() + 1, double(maxFontSize)));
}

void EditorWindowController::decreaseFont()
{
    // The lower limit works the same way: 16.5 becomes 16.
    Settings::shared().setFontSize(std::max(Settings::shared().fontSize() - 1, double(minFontSize)));
}

// Moves the caret to a text position and brings it into view, dropping any selection.
void EditorWindowController::navigate(qsizetype location)
{
    // A position kept from an earlier state of the text may lie past its end; in a text of 50
    // units, 80 becomes 50 and -3 becomes 0.
    const qsizetype clamped = std::clamp<qsizetype>(location, 0, StorageText::length(m_document.storage()));
    QTextCursor cursor = m_textView->textCursor();
    cursor.setPosition(int(clamped));
    m_textView->setTextCursor(cursor);
    // Following is turned on before the refresh, so that the carriage goes to the new caret even
    // after the user had scrolled away.
    m_motion.setFollowing(true);
    if (m_editing)
        m_textView->scrollCaretToVisible();
    // Passed as bulk and without animation, since a jump in the text is not typing and should
    // neither glide nor strike.
    refresh(false, false, true, std::nullopt);
    m_textView->setFocus();
}

void EditorWindowController::performFindPanelAction(int tag)
{
    // Any tag other than 2 or 3 opens the find bar, including the 1 sent by the Find shortcut.
    if (tag == 2)
        m_findBar->findNext();
    else if (tag == 3)
        m_findBar->findPrevious();
    else
        m_findBar->present();
}
