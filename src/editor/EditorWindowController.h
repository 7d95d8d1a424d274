#pragma once

#include "document/EditorLink.h"
#include "document/DocumentFormats.h"
#include "editor/CarriageMotion.h"
#include "editor/CarriageTyping.h"
#include "editor/MediaClock.h"
#include "editor/EditorLayout.h"
#include "editor/EditorTextView.h"
#include "platform/Document.h"

#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>

class EditorRootView;
class EditorScrollView;
class ElidedLabel;
class FindBar;
class MechanismView;
class CarriageIndicatorView;
class ModeControl;
class QLabel;
class FocusLayoutManager;
class QMainWindow;
class QPushButton;
class QToolButton;
class SceneView;
class TavelinDocument;
class WritingTools;

// The typewriter window of one text document: the text on the paper of the drawn scene, the
// header and footer controls, the find bar and the window's commands. The controller vets
// every edit of its text view, reports it to the document and the writing tools, and folds the
// refresh requests of one event-loop turn into one refresh of the scene.
class EditorWindowController : public WindowController, public EditorLink, public EditorTextViewDelegate {
    Q_OBJECT
public:
    explicit EditorWindowController(TavelinDocument &document);
    ~EditorWindowController() override;

    // Makes every text document open in this window; called once at start-up.
    static void install();
    // Hooks the application installs (the editor sits below it): its settings window, and the
    // menu bar it puts on every document window.
    static std::function<void()> showSettings;
    static std::function<void(QMainWindow &window, TavelinDocument &document)> menuInstaller;
    // The window's own shortcuts for its commands (find, mode, tools, font size); a main menu
    // that carries the same keys turns them off so no key is claimed twice.
    static bool windowShortcuts;

    TavelinDocument &model() const { return m_document; }
    EditorTextView *textView() const { return m_textView; }
    EditorScrollView *scrollView() const { return m_scroll; }
    SceneView *sceneView() const { return m_scene; }
    MechanismView *mechanismView() const { return m_mechanism; }
    CarriageIndicatorView *indicatorView() const;
    FindBar *findBar() const { return m_findBar; }
    QWidget *rootView() const;
    QWidget *toolsPanel() const { return m_toolsPanel; }
    const EditorLayoutFrames &frames() const { return m_frames; }
    bool isEditing() const { return m_editing; }
    bool isFollowing() const { return m_motion.following(); }
    bool toolsVisible() const { return m_toolsVisible; }

    // Layout and typography.
    void layoutInterface();
    void ensureTextHeight();
    void applyTypography();
    // The font name, size and line height the text was last styled in: "CourierNewPSMT/21.0/30.0".
    static QString typographySignature();

    // Refresh: the scene, the scroll position and the chrome for the caret now.
    void refresh(bool animate, bool edited, bool bulk, const std::optional<QString> &strikeCharacter);
    void queueRefresh(bool edited, bool bulk, const std::optional<QString> &strikeCharacter);
    // The caret's line box in scene coordinates.
    QRectF caretInScene() const;
    void animationTick();
    void stopFollowing();
    void returnToCursor();
    void scrolled();
    void settingsChanged();
    void updateVisibility();

    // Chrome and commands.
    void updateChrome();
    QString counterText(bool shown);
    void countText();
    void changeMode();
    void toggleMode();
    void toggleFocus();
    void toggleTools();
    void showSession();
    void showStructure();
    void showRevisions();
    void toggleSound();
    void increaseFont();
    void decreaseFont();
    // The find commands by the text finder's tags: 1 shows the bar, 2 next, 3 previous.
    void performFindPanelAction(int tag);
    void showFindBar() { performFindPanelAction(1); }
    void findNext() { performFindPanelAction(2); }
    void findPrevious() { performFindPanelAction(3); }

    // Ends the typing run's undo group, so what follows is a step of its own.
    void breakUndoCoalescing() { m_textView->breakUndoCoalescing(); }

    // The window's commands by name along the command chain (the main menu's items); the
    // window's own ("close" …) otherwise.
    std::optional<bool> validateCommand(const QString &command, int tag) const override;
    void performCommand(const QString &command, int tag) override;

    // EditorLink
    std::optional<TextRange> selectedRange() const override;
    bool isKeyWindow() const override;
    void navigate(qsizetype location) override;
    void updateSessionIndicator() override;

    // EditorTextViewDelegate
    UndoManager *undoManagerForTextView() override;
    bool shouldChangeText(TextRange range, const std::optional<QString> &replacement) override;
    bool shouldChangeTexts(const std::vector<TextEdit> &edits) override;
    void textDidChange() override;
    void textViewDidChangeSelection() override;

protected:
    void windowWillClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void wireCallbacks();
    void installCommandShortcuts();
    // Where the storage's document layout is set up; the one place to swap it.
    void installTextLayout();
    void chooseTextLayout(bool ours);
    // The writing tools' side panel, made on its first showing.
    QWidget *makeWritingPanel();
    WritingTools *tools() const;
    void synchronizeWord();

    TavelinDocument &m_document;
    EditorRootView *m_root = nullptr;
    SceneView *m_scene = nullptr;
    MechanismView *m_mechanism = nullptr;
    EditorScrollView *m_scroll = nullptr;
    EditorTextView *m_textView = nullptr;
    FindBar *m_findBar = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_footer = nullptr;
    QLabel *m_titleLabel = nullptr;
    ElidedLabel *m_documentLabel = nullptr;
    ElidedLabel *m_statusLabel = nullptr;
    ElidedLabel *m_countLabel = nullptr;
    QLabel *m_sessionLabel = nullptr;
    ModeControl *m_mode = nullptr;
    QToolButton *m_newButton = nullptr;
    QToolButton *m_settingsButton = nullptr;
    QToolButton *m_soundButton = nullptr;
    QToolButton *m_saveButton = nullptr;
    QToolButton *m_saveAsButton = nullptr;
    QToolButton *m_pdfButton = nullptr;
    QToolButton *m_rtfButton = nullptr;
    QToolButton *m_toolsButton = nullptr;
    QPushButton *m_followButton = nullptr;
    QWidget *m_toolsPanel = nullptr;
    QPointer<FocusLayoutManager> m_focusLayout;  // absent where Qt's own layout stays
    bool m_layoutChosen = false;

    EditorLayoutFrames m_frames;
    bool m_toolsVisible = false;
    bool m_layingOut = false;
    bool m_updating = false;
    bool m_sizingText = false;
    bool m_editing = false;
    bool m_closed = false;
    QTimer m_animationTimer;
    // What the chrome was last set from: a refresh that changes none of it sets nothing.
    QStringList m_chromeSignature;
    // The counter reads the whole text: counted when it turns on, then at most once per
    // interval while the text changes, never per keystroke.
    static constexpr int counterIntervalMs = 250;
    QTimer m_counterTimer;
    int m_countedRevision = -1;
    QString m_counterText;
    qsizetype m_lastLength = 0;
    qsizetype m_pendingCharacters = 0;
    std::optional<QString> m_pendingReplacement;
    WordPackagePtr m_pendingWordEdit;
    QString m_typographySignature;

    // The carriage: its motion and following, the one-refresh-per-turn queue, and the window
    // wiring that feeds them what the views show and applies what they decide (EditorCarriage.cpp).
public:
    // Tests put in their own media clock and sound recorder before they open a window.
    static const MediaClock *carriageClock;
    static CarriageSound *carriageSound;
    const CarriageMotion &motion() const { return m_motion; }
    bool isAnimating() const { return m_animationTimer.isActive(); }
    QPushButton *followButton() const { return m_followButton; }
    void updateFocus();

private:
    // The one place the carriage's positions reach the views.
    void apply(const CarriageFrame &frame);
    void updateVisibility(const QRectF &caret);
    CarriageGeometry carriageGeometry(const QRectF &caret) const;
    // Key status, minimizing and exposure of the window.
    void windowEvent(QObject *watched, QEvent *event);

    CarriageMotion m_motion {carriageClock ? *carriageClock : MediaClock::monotonic(),
                             carriageSound ? *carriageSound : CarriageSound::typeSound()};
    CarriageRefreshQueue m_queue {*this, [this](const CarriageRefresh &r) {
                                      refresh(r.animate, r.edited, r.bulk, r.strikeCharacter);
                                  }};
    bool m_headShown = true;
};
