#pragma once

#include "app/ApplicationCommands.h"
#include "app/MainMenu.h"
#include "app/settings/AppLanguage.h"
#include "document/TavelinDocumentController.h"
#include "platform/Document.h"
#include "windows/OnboardingWindow.h"
#include "windows/RecoveryNotice.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class Defaults;
class QMainWindow;
class QSessionManager;
class QWidget;
class RecoveryStore;
class TavelinDocument;

// The application's start-up and its application-wide commands: the document controller made
// first, files from the command line and from later launches, drafts restored or an untitled
// start-up document, the recovery notice and the onboarding one turn later, the demo, the kept
// settings and about windows, and quitting that keeps every draft.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    AppDelegate();
    ~AppDelegate() override;

    TavelinDocumentController &documentController() { return m_documentController; }

    // Before launching ends: the open callback, the language watch, the quit paths.
    void applicationWillFinishLaunching();
    // Files handed to the application: each becomes a pending open; failures are presented.
    void openFiles(const QStringList &paths);
    // After launching: the demo, or the drafts (else an untitled start-up document) when nothing
    // is being opened; the start-up presentation follows one event-loop turn later.
    void applicationDidFinishLaunching(bool demo);
    // A later launch's request: its files, or a new untitled document when it named none.
    void handleLaunchRequest(const QStringList &paths);
    // Only the process that holds the drafts folder restores drafts.
    void setRestoresDrafts(bool restores) { m_restoresDrafts = restores; }

    void showSettings();
    void showAbout();
    void showOnboarding();
    void newDemo();

    // Quit: writes every pending checkpoint now and saves the documents that have a file, then
    // leaves without closing any document, so open recovery records return at the next start.
    void quit();
    // The same when the system asks the process to end: nobody is asked anything.
    void terminate();

    // What tests look at and replace.
    QWidget *settingsWindow() const { return m_settingsWindow.get(); }
    QWidget *aboutWindow() const { return m_aboutWindow.get(); }
    MainMenu &menu() { return m_menu; }
    OnboardingWindow *onboardingWindow() const { return m_onboardingWindow; }
    RecoveryNotice *recoveryNotice() const { return m_recoveryNotice; }
    Document *startupDocument() const { return m_startupDocument; }
    void setRecoveryStore(RecoveryStore *store) { m_recoveryStore = store; }
    void setOnboardingDefaults(Defaults *defaults) { m_onboardingDefaults = defaults; }
    // Shows a folder in the file manager without waiting for it.
    static std::function<void(const QString &folder)> folderOpener;

private:
    void didOpenDocument(Document &document);
    void presentStartup();
    void onboardingFinished(bool openSettings);
    void languageChanged();
    void lastWindowClosed();
    void addApplicationCommands();
    void bringAllToFront();
    void commitData(QSessionManager &manager);
    RecoveryStore &recoveryStore() const;

    // Made first, before anything can ask for a document controller.
    TavelinDocumentController m_documentController;
    MainMenu m_menu {m_documentController};
    ApplicationCommands m_commands;
    std::unique_ptr<QWidget> m_settingsWindow;
    std::unique_ptr<QWidget> m_aboutWindow;
    QPointer<OnboardingWindow> m_onboardingWindow;
    QPointer<RecoveryNotice> m_recoveryNotice;
    bool m_presentingRecoveryNotice = false;
    std::optional<AppLanguage> m_currentLanguage;
    QPointer<Document> m_startupDocument;
    bool m_restoresDrafts = true;
    RecoveryStore *m_recoveryStore = nullptr;
    Defaults *m_onboardingDefaults = nullptr;
};
