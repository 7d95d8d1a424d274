#include "app/AppDelegate.h"

#include "app/settings/Helpers.h"
#include "app/settings/Localization.h"
#include "app/settings/Settings.h"
#include "document/EditorLink.h"
#include "document/PlainWindowController.h"
#include "document/RecoveryStore.h"
#include "document/StorageText.h"
#include "document/TavelinDocument.h"
#include "editor/EditorWindowController.h"
#include "platform/Appearance.h"
#include "platform/Error.h"
#include "platform/UndoManager.h"
#include "windows/OnboardingPreferences.h"
#include "windows/OnboardingWindow.h"
#include "windows/RecoveryNotice.h"
#include "writing/TavelinWritingDocument.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDesktopServices>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSessionManager>
#include <QShortcut>
#include <QTimer>
#include <QUrl>

namespace {
constexpr std::uint32_t settingsBackgroundHex = 0x29251F;
constexpr QSize settingsSizePx(480, 590);
constexpr QSize aboutSizePx(440, 550);

QString menuTitle(const QString &key)
{
    return Appearance::escapedTitle(L(key));
}

void centre(QWidget &window)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
}

void present(QWidget &window)
{
    window.show();
    window.raise();
    window.activateWindow();
}

// Stand-in for a secondary window whose contents are not built yet: its size, title and
// background, and one line of text.
std::unique_ptr<QWidget> makeStandInWindow(const QString &titleKey, const QString &textKey, QSize size,
                                           std::optional<std::uint32_t> backgroundHex)
{
    auto window = std::make_unique<QWidget>();
    Appearance::applyDark(*window);
    if (backgroundHex) {
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, colorFromHex(*backgroundHex));
        window->setPalette(palette);
    }
    window->setFixedSize(size);
    window->setWindowTitle(L(titleKey));
    auto *layout = new QVBoxLayout(window.get());
    auto *text = new QLabel(L(textKey), window.get());
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
    centre(*window);
    return window;
}
}

std::function<void(const QString &folder)> AppDelegate::folderOpener = [](const QString &folder) {
    // Asynchronous: the file manager starts on its own, the result is not consulted.
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
};

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate()
{
    delete m_onboardingWindow;
    delete m_recoveryNotice;
}

RecoveryStore &AppDelegate::recoveryStore() const
{
    return m_recoveryStore ? *m_recoveryStore : RecoveryStore::shared();
}

void AppDelegate::applicationWillFinishLaunching()
{
    QPointer<AppDelegate> self(this);
    m_documentController.documentDidOpen = [self](Document &document) {
        if (self)
            self->didOpenDocument(document);
    };
    DocumentWritingTools::install();
    PlainWindowController::menuInstaller = [self](QMainWindow &window, TavelinDocument &document) {
        if (self)
            self->installMenus(window, document);
    };
    // Every text document opens in the typewriter window, with the same menu bar.
    EditorWindowController::install();
    EditorWindowController::menuInstaller = PlainWindowController::menuInstaller;
    EditorWindowController::showSettings = [self] {
        if (self)
            self->showSettings();
    };
    m_currentLanguage = Settings::shared().language();
    connect(&Settings::shared(), &Settings::changed, this, &AppDelegate::languageChanged);
    // The last window closing quits through the same path as the Quit command.
    QApplication::setQuitOnLastWindowClosed(false);
    connect(qApp, &QGuiApplication::lastWindowClosed, this, &AppDelegate::lastWindowClosed);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &AppDelegate::commitData, Qt::DirectConnection);
}

void AppDelegate::openFiles(const QStringList &paths)
{
    for (const QString &path : paths)
        m_documentController.openDocument(path, true, [](Document *, bool, const std::optional<Error> &error) {
            if (error)
                DocumentController::presentApplicationError(*error);
        });
}

void AppDelegate::applicationDidFinishLaunching(bool demo)
{
    m_documentController.setAutosavingDelay(1.0);
    if (demo) {
        newDemo();
    } else if (m_documentController.pendingOpenCount() == 0 && m_documentController.documents().empty()) {
        if (m_restoresDrafts) {
            try {
                const RecoveryStore::Restoration restoration = recoveryStore().restore();
                for (TavelinDocument *document : restoration.documents) {
                    document->setRecoveryEnabled(true);
                    m_documentController.addDocument(document);
                    document->makeWindowControllers();
                    document->showWindows();
                }
                if (!restoration.unreadableFiles.isEmpty())
                    m_recoveryNotice = RecoveryNotice::make(restoration.unreadableFiles.size(), false);
            } catch (const Error &) {
                m_recoveryNotice = RecoveryNotice::make(0, true);
            }
        }
        if (m_documentController.documents().empty())
            m_startupDocument = m_documentController.newDocument();
    }
    QPointer<AppDelegate> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->presentStartup();
    });
}

void AppDelegate::handleLaunchRequest(const QStringList &paths)
{
    if (!paths.isEmpty()) {
        openFiles(paths);
        return;
    }
    if (Document *document = m_documentController.newDocument())
        document->showWindows();
}

void AppDelegate::presentStartup()
{
    if (m_presentingRecoveryNotice || m_onboardingWindow)
        return;
    if (m_recoveryNotice) {
        m_presentingRecoveryNotice = true;
        QPointer<AppDelegate> self(this);
        m_recoveryNotice->present([self](bool showFolder) {
            if (!self)
                return;
            if (showFolder && folderOpener)
                folderOpener(self->recoveryStore().directory());
            // Called from inside the notice: it goes once control is back in the event loop.
            self->m_recoveryNotice->deleteLater();
            self->m_recoveryNotice.clear();
            self->m_presentingRecoveryNotice = false;
            self->presentStartup();
        });
        return;
    }
    if (OnboardingPreferences {m_onboardingDefaults}.isComplete())
        return;
    showOnboarding();
}

void AppDelegate::showOnboarding()
{
    if (!m_onboardingWindow) {
        QPointer<AppDelegate> self(this);
        m_onboardingWindow = OnboardingWindow::make([self](bool openSettings) {
            if (self)
                self->onboardingFinished(openSettings);
        });
    }
    m_onboardingWindow->present();
}

void AppDelegate::onboardingFinished(bool openSettings)
{
    OnboardingPreferences {m_onboardingDefaults}.complete();
    if (m_onboardingWindow)
        m_onboardingWindow->deleteLater();
    m_onboardingWindow.clear();
    if (openSettings)
        showSettings();
    else if (!m_documentController.documents().empty())
        m_documentController.documents().front()->showWindows();
}

void AppDelegate::didOpenDocument(Document &document)
{
    if (m_startupDocument && m_startupDocument != &document && !m_startupDocument->isDocumentEdited()
        && m_startupDocument->filePath().isEmpty()) {
        m_startupDocument->close();
        m_startupDocument.clear();
    }
    document.showWindows();
    presentStartup();
}

void AppDelegate::showSettings()
{
    if (!m_settingsWindow)
        m_settingsWindow = makeStandInWindow(QStringLiteral("settings"), QStringLiteral("settingsPending"),
                                             settingsSizePx, settingsBackgroundHex);
    present(*m_settingsWindow);
}

void AppDelegate::showAbout()
{
    if (!m_aboutWindow) {
        m_aboutWindow = makeStandInWindow(QStringLiteral("about"), QStringLiteral("aboutPending"), aboutSizePx, std::nullopt);
        m_aboutWindow->setProperty("excludedFromWindowsMenu", true);
        QWidget *window = m_aboutWindow.get();
        connect(new QShortcut(QKeySequence(Qt::Key_Escape), window), &QShortcut::activated, window, &QWidget::close);
    }
    present(*m_aboutWindow);
}

void AppDelegate::newDemo()
{
    auto *document = new TavelinDocument;
    document->setCustomTitle(L(QStringLiteral("demoTitle")));
    StorageText::replace(document->storage(), L(QStringLiteral("demoText")), Settings::shared().attributes());
    document->updateChangeCount(ChangeKind::done);
    m_documentController.addDocument(document);
    document->makeWindowControllers();
    document->showWindows();
    // The caret at the end: the carriage and paper go straight there, without motion or sound.
    if (auto *editor = dynamic_cast<EditorLink *>(document->editorController()))
        editor->navigate(StorageText::length(document->storage()));
    document->checkpoint();
}

void AppDelegate::languageChanged()
{
    const AppLanguage language = Settings::shared().language();
    if (m_currentLanguage && *m_currentLanguage == language)
        return;
    m_currentLanguage = language;
    QPointer<AppDelegate> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->rebuildMenus();
        if (self->m_settingsWindow)
            self->m_settingsWindow->setWindowTitle(L(QStringLiteral("settings")));
        if (self->m_aboutWindow)
            self->m_aboutWindow->setWindowTitle(L(QStringLiteral("about")));
        if (self->m_onboardingWindow)
            self->m_onboardingWindow->setWindowTitle(L(QStringLiteral("onboardingWindow")));
    });
}

void AppDelegate::rebuildMenus()
{
    for (Document *document : m_documentController.documents()) {
        auto *text = qobject_cast<TavelinDocument *>(document);
        if (!text || !text->editorController())
            continue;
        if (auto *main = qobject_cast<QMainWindow *>(text->editorController()->window())) {
            // The old bar goes later, never inside one of its own signals.
            main->setMenuBar(new QMenuBar(main));
            installMenus(*main, *text);
        }
    }
}

void AppDelegate::lastWindowClosed()
{
    // Judged a turn later: a window closing while another is about to show is not the last.
    QPointer<AppDelegate> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->isWindow())
                return;
        self->quit();
    });
}

void AppDelegate::quit()
{
    if (!m_documentController.reviewForQuit(true))
        return;
    // exit() leaves the event loop without the close events that quit() would send.
    QCoreApplication::exit(0);
}

void AppDelegate::commitData(QSessionManager &manager)
{
    if (!m_documentController.reviewForQuit(manager.allowsInteraction()))
        manager.cancel();
}
void AppDelegate::installMenus(QMainWindow &window, TavelinDocument &document)
{
    QPointer<TavelinDocument> target(&document);
    QMenuBar *bar = window.menuBar();
    QMenu *file = bar->addMenu(menuTitle(QStringLiteral("file")));
    file->addAction(menuTitle(QStringLiteral("new")), QKeySequence::New, this, [this] { m_documentController.newDocument(); });
    file->addAction(menuTitle(QStringLiteral("open")), QKeySequence::Open, this,
                    [this, &window] { m_documentController.openDocumentPanel(&window); });
    file->addSeparator();
    file->addAction(menuTitle(QStringLiteral("close")), QKeySequence(Qt::CTRL | Qt::Key_W), this, [target] {
        if (target && target->editorController())
            target->editorController()->performClose();
    });
    file->addAction(menuTitle(QStringLiteral("save")), QKeySequence::Save, this, [target] {
        if (target)
            target->saveDocument();
    });
    QAction *saveAs = file->addAction(menuTitle(QStringLiteral("saveAs")), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                                      this, [target] {
                                          if (target && target->validateUserInterfaceItem(QStringLiteral("saveAsNewFile")))
                                              target->saveAsNewFile();
                                      });
    connect(file, &QMenu::aboutToShow, saveAs, [target, saveAs] {
        saveAs->setEnabled(target && target->validateUserInterfaceItem(QStringLiteral("saveAsNewFile")));
    });
    file->addSeparator();
    file->addAction(menuTitle(QStringLiteral("quit")), QKeySequence(Qt::CTRL | Qt::Key_Q), this, &AppDelegate::quit);

    QMenu *edit = bar->addMenu(menuTitle(QStringLiteral("edit")));
    QAction *undo = edit->addAction(menuTitle(QStringLiteral("undo")), QKeySequence::Undo, this, [target] {
        if (target && target->undoManager() && target->undoManager()->canUndo())
            target->undoManager()->undo();
    });
    QAction *redo = edit->addAction(menuTitle(QStringLiteral("redo")), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), this,
                                    [target] {
                                        if (target && target->undoManager() && target->undoManager()->canRedo())
                                            target->undoManager()->redo();
                                    });
    connect(edit, &QMenu::aboutToShow, undo, [target, undo, redo] {
        UndoManager *manager = target ? target->undoManager() : nullptr;
        undo->setEnabled(manager && manager->canUndo());
        redo->setEnabled(manager && manager->canRedo());
        const QString undoName = manager ? manager->undoActionName() : QString();
        const QString redoName = manager ? manager->redoActionName() : QString();
        undo->setText(menuTitle(QStringLiteral("undo")) + (undoName.isEmpty() ? QString() : QLatin1Char(' ') + undoName));
        redo->setText(menuTitle(QStringLiteral("redo")) + (redoName.isEmpty() ? QString() : QLatin1Char(' ') + redoName));
    });
    connect(edit, &QMenu::aboutToHide, undo, [undo, redo] {
        // Shortcuts stay live while the menu is closed; the actions check for themselves.
        undo->setEnabled(true);
        redo->setEnabled(true);
    });
}
