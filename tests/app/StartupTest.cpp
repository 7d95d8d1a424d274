// The application's start-up in one process: what comes back, what opens, what is made, in
// which order the notice and the onboarding follow, and the windows made once and kept.
#include "app/AppDelegate.h"
#include "app/settings/Settings.h"
#include "document/RecoveryStore.h"
#include "document/TavelinDocument.h"
#include "platform/Defaults.h"
#include "support/TestMain.h"
#include "windows/OnboardingPreferences.h"

#include <QDir>
#include <QPushButton>
#include <QtTest>

namespace {
// Only the age differs in meaning between records: a larger minutesAgo gives an earlier date, and
// drafts come back by date. The id is new each time, so two records never share a file.
RecoveryRecord record(const QString &title, const QString &text, int minutesAgo)
{
    RecoveryRecord result;
    result.id = QUuid::createUuid();
    result.title = title;
    result.text = text;
    result.date = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
    return result;
}

// Keeps the controller's order, so comparing the result with a list checks the order of the
// documents and not just their names.
QStringList titles(AppDelegate &delegate)
{
    QStringList result;
    for (Document *document : delegate.documentController().documents())
        result << document->displayName();
    return result;
}

// Snapshot of names and contents, for showing that a start did not touch the folder.
QMap<QString, QByteArray> folderBytes(const QString &folder)
{
    QMap<QString, QByteArray> result;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files)) {
        QFile file(info.filePath());
        if (file.open(QIODevice::ReadOnly))
            result.insert(info.fileName(), file.readAll());
    }
    return result;
}
}

// Drives an AppDelegate directly instead of a process. Settings and the shared RecoveryStore
// outlive each test, so init() empties the recovery folder, while the onboarding state lives in a
// defaults file of its own for each test.
class StartupTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<Defaults> defaults;
    std::unique_ptr<AppDelegate> delegate;
    // Collects what the replaced folderOpener was asked to open.
    QStringList openedFolders;

    QString recoveryFolder() const { return RecoveryStore::shared().directory(); }

    // Makes the calls of a real start in their order. The files come before
    // applicationDidFinishLaunching(), so they are known when the start decides between given
    // files, drafts and an untitled document.
    AppDelegate &launch(const QStringList &files = {}, bool demo = false)
    {
        delegate = std::make_unique<AppDelegate>();
        // Comes before the start-up calls, so the onboarding state is read from this test's
        // defaults file.
        delegate->setOnboardingDefaults(defaults.get());
        delegate->applicationWillFinishLaunching();
        delegate->openFiles(files);
        delegate->applicationDidFinishLaunching(demo);
        return *delegate;
    }

    // Returns the full path, or an empty string when the file cannot be opened. The bytes are
    // flushed as the QFile goes out of scope, before the caller uses the path.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(folder->filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(bytes);
        return file.fileName();
    }

private slots:
    void initTestCase()
    {
        // Some tests compare with literal English titles such as "Settings", so the language must
        // not depend on the machine.
        Settings::shared().setLanguage(AppLanguage::en);
        // Static and therefore shared by each delegate made here; replacing it records the path
        // instead of starting a file manager.
        AppDelegate::folderOpener = [this](const QString &path) { openedFolders << path; };
    }

    void init()
    {
        folder = std::make_unique<QTemporaryDir>();
        // A new and empty file, so the onboarding counts as unfinished unless a test completes it.
        defaults = std::make_unique<Defaults>(folder->filePath("defaults.ini"));
        QDir(recoveryFolder()).removeRecursively();
        // The test with the blocked folder leaves a plain file at this path. Removing a directory
        // does not take it away, and mkpath() would fail while it is there.
        QFile::remove(recoveryFolder());
        QDir().mkpath(recoveryFolder());
        openedFolders.clear();
    }

    void cleanup()
    {
        // The delegate holds a plain pointer to the defaults, so it has to go before init()
        // replaces them.
        delegate.reset();
    }

    void aFreshStartMakesOneUntitledDocumentThenTheOnboarding()
    {
        AppDelegate &app = launch();
        QCOMPARE(app.documentController().documents().size(), size_t(1));
        // The untitled document made by the start is remembered as the start-up document, which
        // later decides whether opening a file may close it.
        QCOMPARE(app.startupDocument(), app.documentController().documents().front());
        QVERIFY(!app.onboardingWindow());  // one turn later
        QTRY_VERIFY(app.onboardingWindow() && app.onboardingWindow()->isVisible());
        QVERIFY(!app.recoveryNotice());
    }

    void draftsComeBackOldestFirstWithoutAnUntitledDocument()
    {
        // Written newest first, so neither the order of writing nor the file times can produce the
        // expected order by chance.
        RecoveryStore::shared().write(record("Newer", "second", 1));
        RecoveryStore::shared().write(record("Older", "first", 10));
        AppDelegate &app = launch();
        QCOMPARE(titles(app), (QStringList {"Older", "Newer"}));
        QVERIFY(!app.startupDocument());
        for (Document *document : app.documentController().documents()) {
            // RecoveryStore::restore() hands documents over with recovery switched off; the start
            // has to switch it on, or further edits would not be kept.
            QVERIFY(static_cast<TavelinDocument *>(document)->recoveryEnabled());
            QVERIFY(document->window() && document->window()->isVisible());
        }
    }

    void anUnreadableRecordShowsTheNoticeBeforeTheOnboarding()
    {
        RecoveryStore::shared().write(record("Kept", "kept", 2));
        // A proper record name with broken content, so the file counts as one unreadable record,
        // the 1 in the notice's text.
        QFile corrupt(recoveryFolder() + "/" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + ".json");
        QVERIFY(corrupt.open(QIODevice::WriteOnly));
        corrupt.write("{ not json");
        corrupt.close();
        AppDelegate &app = launch();
        QCOMPARE(titles(app), QStringList {"Kept"});
        QVERIFY(app.recoveryNotice());
        QCOMPARE(app.recoveryNotice()->bodyText(), Lf("recoveryWarningBody", {qint64(1)}));
        // The notice exists as soon as the start returns but is shown a little later, hence the
        // polling here and the plain check above.
        QTRY_VERIFY(app.recoveryNotice()->isVisible());
        QVERIFY(!app.onboardingWindow());
        app.recoveryNotice()->close();
        // Checked without polling: closing the notice releases it and shows the onboarding within
        // the same call.
        QVERIFY(!app.recoveryNotice());
        QVERIFY(app.onboardingWindow() && app.onboardingWindow()->isVisible());
        QVERIFY(openedFolders.isEmpty());
    }

    void showFolderOpensTheRecoveryFolder()
    {
        // An empty .json file is not valid JSON, which is enough to bring the notice.
        QFile corrupt(recoveryFolder() + "/stray.json");
        QVERIFY(corrupt.open(QIODevice::WriteOnly));
        corrupt.close();
        // With the onboarding finished, only the notice is left to appear, and nothing may follow
        // it.
        OnboardingPreferences {defaults.get()}.complete();
        AppDelegate &app = launch();
        QTRY_VERIFY(app.recoveryNotice() && app.recoveryNotice()->isVisible());
        app.recoveryNotice()->findChild<QPushButton *>("showFolder")->click();
        QCOMPARE(openedFolders, QStringList {recoveryFolder()});
        QVERIFY(!app.onboardingWindow());  // finished before
    }

    void anUnusableRecoveryFolderShowsItsFormAndAnUntitledDocument()
    {
        QDir(recoveryFolder()).removeRecursively();
        QFile blocker(recoveryFolder());  // a file where the folder should be
        // A plain file at the path means the folder can be neither read nor created. That is a
        // different failure from a broken record, so the notice has another text and the start
        // goes on with an untitled document.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        AppDelegate &app = launch();
        QVERIFY(app.recoveryNotice());
        QCOMPARE(app.recoveryNotice()->bodyText(), L("recoveryDirectoryUnavailable"));
        QCOMPARE(app.documentController().documents().size(), size_t(1));
        QVERIFY(app.startupDocument());
    }

    void aFileGivenAtLaunchOpensAloneAndLeavesTheDrafts()
    {
        RecoveryStore::shared().write(record("Draft", "draft", 3));
        const QMap<QString, QByteArray> before = folderBytes(recoveryFolder());
        const QString path = writeFile("letter.txt", "Dear friend");
        AppDelegate &app = launch({path});
        // Opening a file finishes after launch() has returned, so the title is polled for.
        QTRY_COMPARE(titles(app), QStringList {"letter.txt"});
        QVERIFY(!app.startupDocument());
        QCOMPARE(folderBytes(recoveryFolder()), before);
    }

    void theDemoOpensAloneWithItsOwnRecord()
    {
        RecoveryStore::shared().write(record("Draft", "draft", 3));
        AppDelegate &app = launch({}, true);
        QCOMPARE(titles(app), QStringList {L("demoTitle")});
        auto *demo = static_cast<TavelinDocument *>(app.documentController().documents().front());
        QCOMPARE(demo->text(), L("demoText"));
        QVERIFY(demo->isDocumentEdited());
        QVERIFY(!app.startupDocument());
        const RecoveryStore::Scan scan = RecoveryStore::shared().pending();
        // The draft's record stays beside the demo's. Entries are sorted by date, so the demo,
        // made just now, is at the back, after the draft from three minutes ago.
        QCOMPARE(scan.entries.size(), size_t(2));
        QCOMPARE(scan.entries.back().record.text, L("demoText"));
    }

    void openingAFileClosesOnlyAnUntouchedStartupDocument_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::newRow("untouched: closed") << false;
        QTest::newRow("typed into: kept") << true;
    }

    void openingAFileClosesOnlyAnUntouchedStartupDocument()
    {
        QFETCH(bool, typed);
        OnboardingPreferences {defaults.get()}.complete();
        AppDelegate &app = launch();
        // A QPointer, because the untouched document may be deleted when the file opens.
        QPointer<Document> startup = app.startupDocument();
        QVERIFY(startup);
        // Stands in for typing: the document counts as edited although its text stays the same.
        if (typed)
            startup->updateChangeCount(ChangeKind::done);
        app.handleLaunchRequest({writeFile("other.txt", "other")});
        QTRY_VERIFY(titles(app).contains("other.txt"));
        // Untouched, the start-up document gives way and only the file is left, 1; edited, it
        // stays beside the file, 2.
        QCOMPARE(app.documentController().documents().size(), size_t(typed ? 2 : 1));
        QCOMPARE(bool(app.startupDocument()), typed);
    }

    void aLaunchWithoutFilesMakesANewDocument()
    {
        OnboardingPreferences {defaults.get()}.complete();
        AppDelegate &app = launch();
        // An empty request is a second launch without files: it adds a document to the untitled
        // one, 1 + 1 = 2.
        app.handleLaunchRequest({});
        QCOMPARE(app.documentController().documents().size(), size_t(2));
    }

    void theOnboardingFinishesOnceAndOnlySettingsOpensTheSettings_data()
    {
        QTest::addColumn<bool>("openSettings");
        QTest::newRow("Start") << false;
        QTest::newRow("Settings") << true;
    }

    void theOnboardingFinishesOnceAndOnlySettingsOpensTheSettings()
    {
        QFETCH(bool, openSettings);
        AppDelegate &app = launch();
        QTRY_VERIFY(app.onboardingWindow());
        // Watches the object itself, since the delegate forgets the window before it is deleted.
        QPointer<OnboardingWindow> window = app.onboardingWindow();
        app.showOnboarding();  // asked again: the same window comes forward
        QCOMPARE(app.onboardingWindow(), window.data());
        window->finish(openSettings);
        QVERIFY(OnboardingPreferences {defaults.get()}.isComplete());
        // The delegate lets go at once, while the window is deleted only when the event loop runs
        // again.
        QVERIFY(!app.onboardingWindow());
        QCOMPARE(bool(app.settingsWindow()), openSettings);
        QTRY_VERIFY(!window);  // released once finished
    }

    void settingsAndAboutAreMadeOnceAndKept()
    {
        // Keeps the onboarding from appearing and taking the focus from the windows tested here.
        OnboardingPreferences {defaults.get()}.complete();
        AppDelegate &app = launch();
        QCoreApplication::processEvents();  // the start-up presentation has run
        app.showSettings();
        QWidget *settings = app.settingsWindow();
        QVERIFY(settings->isVisible());
        settings->close();
        app.showSettings();
        // The same pointer after closing means that the window was hidden and shown again, not
        // rebuilt.
        QCOMPARE(app.settingsWindow(), settings);
        QVERIFY(settings->isVisible());
        app.showAbout();
        QWidget *about = app.aboutWindow();
        QVERIFY(QTest::qWaitForWindowActive(about));
        QTest::keyClick(about, Qt::Key_Escape);
        QVERIFY(!about->isVisible());
        app.showAbout();
        QCOMPARE(app.aboutWindow(), about);
    }

    void aLanguageChangeRetitlesTheKeptWindowsOneTurnLater()
    {
        AppDelegate &app = launch();
        app.showSettings();
        Settings::shared().setLanguage(AppLanguage::ru);
        // Straight after the change the old title must still stand; the new one comes with the
        // event loop.
        QCOMPARE(app.settingsWindow()->windowTitle(), QString("Settings"));
        QTRY_COMPARE(app.settingsWindow()->windowTitle(), QString("Настройки"));
        // Settings are shared by the whole process and initTestCase() sets the language only once,
        // so it is put back for whatever runs next.
        Settings::shared().setLanguage(AppLanguage::en);
        QTRY_COMPARE(app.settingsWindow()->windowTitle(), QString("Settings"));
    }
};

TAVELIN_TEST_MAIN(StartupTest)
#include "StartupTest.moc"
