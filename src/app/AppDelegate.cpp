/*
 * Carries the application from launch to quit. applicationWillFinishLaunching() has to run before
 * a document opens, since it sets the hooks through which document windows get their menu;
 * applicationDidFinishLaunching() then chooses between demo, drafts and an untitled document.
 * presentStartup() is entered again after each step and shows the recovery notice before the
 * onboarding. Callbacks that may outlive the delegate hold it through a QPointer and do nothing
 * once it is gone. The ways out all pass through the document controller's reviewForQuit().
 */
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
#include "pdf/PDFExportController.h"
#include "pdf/TavelinPDFDocument.h"
#include "platform/Appearance.h"
#include "platform/Error.h"
#include "platform/UndoManager.h"
#include "windows/OnboardingPreferences.h"
#include "windows/OnboardingWindow.h"
#include "windows/AboutWindow.h"
#include "windows/RecoveryNotice.h"
#include "windows/SettingsWindow.h"
#include "windows/SupportPostOpener.h"
#include "writing/TavelinWritingDocument.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDesktopServices>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>
#include <QUrl>

namespace {

// show() alone doesn't bring forward a window that is already visible behind others, so it is
// raised and activated as well.
void present(QWidget &window)
{
    window.show();
    window.raise();
    window.activateWindow();
}

}

std::function<void(const QString &folder)> AppDelegate::folderOpener = [](const QString &folder) {
    // Asynchronous: the file manager starts on its own, the result is not consulted.
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
};

AppDelegate::AppDelegate() = default;

// These two windows are held by QPointer, which doesn't own them, so they are deleted by hand. One
// that is already gone reads as null, and deleting null does nothing.
AppDelegate::~AppDelegate()
{
    delete m_onboardingWindow;
    delete m_recoveryNotice;
}

// A store set through setRecoveryStore() comes before the shared one and is not owned here.
RecoveryStore &AppDelegate::recoveryStore() const
{
    return m_recoveryStore ? *m_recoveryStore : RecoveryStore::shared();
}

void AppDelegate::applicationWillFinishLaunching()
{
    // The hooks below are partly static and can be called after the delegate has gone, hence the
    // guarded pointer instead of this.
    QPointer<AppDelegate> self(this);
    m_documentController.documentDidOpen = [self](Document &document) {
        if (self)
            self->didOpenDocument(document);
    };
    DocumentWritingTools::install();
    PlainWindowController::menuInstaller = [self](QMainWindow &window, TavelinDocument &) {
        if (self)
            self->m_menu.install(window);
    };
    // Every text document opens in the typewriter window, with the same menu bar; its keys are
    // the menu's, so the window adds no shortcuts of its own.
    EditorWindowController::install();
    PDFExportController::install();
    TavelinPDFDocument::install([self](QMainWindow &window, Document &) {
        if (self)
            self->m_menu.install(window);
    });
    // This takes the function assigned above, so it has to come after that assignment; earlier it
    // would pass on the previous value.
    EditorWindowController::menuInstaller = PlainWindowController::menuInstaller;
    EditorWindowController::windowShortcuts = false;
    addApplicationCommands();
    EditorWindowController::showSettings = [self] {
        if (self)
            self->showSettings();
    };
    // Remembered before the signal is connected, so languageChanged() has a value to compare the
    // first change with.
    m_currentLanguage = Settings::shared().language();
    connect(&Settings::shared(), &Settings::changed, this, &AppDelegate::languageChanged);
    // The last window closing quits through the same path as the Quit command.
    QApplication::setQuitOnLastWindowClosed(false);
    connect(qApp, &QGuiApplication::lastWindowClosed, this, &AppDelegate::lastWindowClosed);
    // The session manager comes by reference and must be answered before the signal returns, so
    // the slot has to run inside the signal and not from the queue.
    connect(qApp, &QGuiApplication::commitDataRequest, this, &AppDelegate::commitData, Qt::DirectConnection);
}

void AppDelegate::openFiles(const QStringList &paths)
{
    // Each path is opened by itself, and its error is presented from its own callback, so one
    // failing file doesn't keep the others from opening.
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
        // The demo takes the place of both the drafts and the untitled document.
        newDemo();
    } else if (m_documentController.pendingOpenCount() == 0 && m_documentController.documents().empty()) {
        // Reached only when no document is open and none is still being opened. Files from the
        // command line must therefore have gone through openFiles() before this point to suppress
        // the drafts and the untitled document.
        if (m_restoresDrafts) {
            try {
                const RecoveryStore::Restoration restoration = recoveryStore().restore();
                for (TavelinDocument *document : restoration.documents) {
                    document->setRecoveryEnabled(true);
                    m_documentController.addDocument(document);
                    document->makeWindowControllers();
                    document->showWindows();
                }
                // The notice is only made here; presentStartup() shows it. Some unreadable drafts
                // give their number and false, while a restore that failed as a whole gives 0 and
                // true.
                if (!restoration.unreadableFiles.isEmpty())
                    m_recoveryNotice = RecoveryNotice::make(restoration.unreadableFiles.size(), false);
            } catch (const Error &) {
                m_recoveryNotice = RecoveryNotice::make(0, true);
            }
        }
        // Also reached when restoring is off, failed or found nothing. The document is remembered
        // so that didOpenDocument() can close it once a real one opens.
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
    // Called by the start-up timer, after every opened document and when the notice is dismissed.
    // While either window is up, further calls must not put a second one over it.
    if (m_presentingRecoveryNotice || m_onboardingWindow)
        return;
    if (m_recoveryNotice) {
        m_presentingRecoveryNotice = true;
        m_menu.installShortcuts(*m_recoveryNotice);
        QPointer<AppDelegate> self(this);
        m_recoveryNotice->present([self](bool showFolder) {
            if (!self)
                return;
            if (showFolder && folderOpener)
                folderOpener(self->recoveryStore().directory());
            // Called from inside the notice: it goes once control is back in the event loop.
            self->m_recoveryNotice->deleteLater();
            // deleteLater() leaves the notice alive for now, so the pointer is cleared by hand.
            // With the pointer null and the flag false, the call below passes both checks and goes
            // on to the onboarding; otherwise it would present the same notice again or return at
            // once.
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
    // An onboarding window that is still there is presented again instead of a second one being
    // made.
    if (!m_onboardingWindow) {
        QPointer<AppDelegate> self(this);
        m_onboardingWindow = OnboardingWindow::make([self](bool openSettings) {
            if (self)
                self->onboardingFinished(openSettings);
        });
        m_menu.installShortcuts(*m_onboardingWindow);
    }
    m_onboardingWindow->present();
}

void AppDelegate::onboardingFinished(bool openSettings)
{
    // Recorded before any window is shown, so a later presentStartup() finds the onboarding
    // complete and doesn't start it again.
    OnboardingPreferences {m_onboardingDefaults}.complete();
    if (m_onboardingWindow)
        m_onboardingWindow->deleteLater();
    // The window lives until the event loop runs, but a new showOnboarding() must already build a
    // fresh one.
    m_onboardingWindow.clear();
    if (openSettings)
        showSettings();
    else if (!m_documentController.documents().empty())
        m_documentController.documents().front()->showWindows();
}

void AppDelegate::didOpenDocument(Document &document)
{
    // The untitled start-up document gives way only to a different document, and only while it is
    // unedited and has no file. Once something is typed into it, it stays open beside the new one.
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
    if (!m_settingsWindow) {
        m_settingsWindow = std::make_unique<SettingsWindow>();
        m_menu.installShortcuts(*m_settingsWindow);
    }
    present(*m_settingsWindow);
}

void AppDelegate::showAbout()
{
    if (!m_aboutWindow) {
        m_aboutWindow = std::make_unique<AboutWindow>(SupportPostOpener());
        m_menu.installShortcuts(*m_aboutWindow);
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
    // The signal is connected for changes to the settings in general, so an unchanged language
    // ends here.
    const AppLanguage language = Settings::shared().language();
    if (m_currentLanguage && *m_currentLanguage == language)
        return;
    m_currentLanguage = language;
    QPointer<AppDelegate> self(this);
    // The titles are set a turn later, when directly connected receivers of the same signal have
    // finished. Windows not yet made are skipped.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        if (self->m_settingsWindow)
            self->m_settingsWindow->setWindowTitle(L(QStringLiteral("settings")));
        if (self->m_aboutWindow)
            self->m_aboutWindow->setWindowTitle(L(QStringLiteral("about")));
        if (self->m_onboardingWindow)
            self->m_onboardingWindow->setWindowTitle(L(QStringLiteral("onboardingWindow")));
    });
}

void AppDelegate::addApplicationCommands()
{
    Commands::setApplicationReceiver(&m_commands);
    // The handlers can hold a plain this because m_commands is a member and its entries go with
    // the delegate.
    m_commands.add(QStringLiteral("showAbout"), [this](int) { showAbout(); });
    m_commands.add(QStringLiteral("showSettings"), [this](int) { showSettings(); });
    m_commands.add(QStringLiteral("showOnboarding"), [this](int) { showOnboarding(); });
    m_commands.add(QStringLiteral("newDemo"), [this](int) { newDemo(); });
    m_commands.add(QStringLiteral("quit"), [this](int) { quit(); });
    m_commands.add(QStringLiteral("newDocument"), [this](int) {
        if (Document *document = m_documentController.newDocument())
            document->showWindows();
    });
    m_commands.add(QStringLiteral("openDocument"),
                   [this](int) { m_documentController.openDocumentPanel(QApplication::activeWindow()); });
    m_commands.add(QStringLiteral("bringAll"), [this](int) { bringAllToFront(); });
    // Windows that are not a document's (settings, about, onboarding) close like any other.
    m_commands.add(QStringLiteral("close"), [](int) {
        if (QWidget *window = QApplication::activeWindow())
            window->close();
    }, [](int) { return QApplication::activeWindow() != nullptr; });
}

void AppDelegate::bringAllToFront()
{
    // Taken before the others are raised. The active window is raised last, so it ends on top of
    // them and keeps the focus; hidden windows stay hidden.
    QWidget *active = QApplication::activeWindow();
    for (Document *document : m_documentController.documents())
        for (WindowController *controller : document->windowControllers())
            if (QWidget *window = controller->window(); window && window->isVisible() && window != active)
                window->raise();
    if (active) {
        active->raise();
        active->activateWindow();
    }
}

void AppDelegate::lastWindowClosed()
{
    // Judged a turn later: a window closing while another is about to show is not the last.
    QPointer<AppDelegate> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // Any visible window keeps the application running, including settings, about or a notice,
        // not just document windows.
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->isWindow())
                return;
        self->quit();
    });
}

// Passing true lets the review ask the user, and a false result leaves the application running.
void AppDelegate::quit()
{
    if (!m_documentController.reviewForQuit(true))
        return;
    // exit() leaves the event loop without the close events that quit() would send.
    QCoreApplication::exit(0);
}

void AppDelegate::terminate()
{
    // The result is not consulted: the process ends whatever the review says.
    m_documentController.reviewForQuit(false);
    QCoreApplication::exit(0);
}

// The system says whether the user may be asked at this moment. A review that returns false
// cancels the end of the session.
void AppDelegate::commitData(QSessionManager &manager)
{
    if (!m_documentController.reviewForQuit(manager.allowsInteraction()))
        manager.cancel();
}
