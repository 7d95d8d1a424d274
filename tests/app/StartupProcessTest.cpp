// The real application started under a virtual X server with a window manager when there is one:
// the windows a start brings, in their order, the onboarding's end, a second launch handing its
// file to the running process, and drafts coming back after a quick quit.
#include "document/RecoveryStore.h"
#include "support/TestMain.h"
#include "support/XServer.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>

namespace {
// Built from the tools directory that the build defines, so the suite looks for the application in
// the same build tree rather than on the PATH; initTestCase() skips the suite when nothing
// executable is there.
const QString binary = QStringLiteral(TAVELIN_TOOLS_DIR "/../../tavelin");
}

// One X server serves the whole suite, while each test gets a new home directory. Within a test,
// the files under that home are all that one launch leaves behind for the next, so a test prepares
// records and settings there before launch() and reads them back there afterwards.
class StartupProcessTest : public QObject {
    Q_OBJECT

    XServer xserver;
    // Set by initTestCase(); environment() passes it on, so no process may be started before that.
    QString display;
    // Root of each path the child processes are given. environment() and the path helpers
    // dereference it, so they work only after init().
    std::unique_ptr<QTemporaryDir> home;
    // The latest process started by launch(). Assigning a new one destroys the old QProcess, which
    // also ends a process still running, so tests that launch twice end the first one themselves
    // and wait for it.
    std::unique_ptr<QProcess> app;

    QProcessEnvironment environment() const
    {
        // Starts from the real environment so that PATH and the like still reach the tools, then
        // overrides what would lead to the user's own display, drafts or settings.
        QProcessEnvironment result = QProcessEnvironment::systemEnvironment();
        result.insert("DISPLAY", display);
        result.insert("QT_QPA_PLATFORM", "xcb");
        result.insert("HOME", home->path());
        result.insert("XDG_DATA_HOME", home->filePath("data"));
        result.insert("XDG_CONFIG_HOME", home->filePath("config"));
        result.insert("XDG_CACHE_HOME", home->filePath("cache"));
        result.insert("XDG_RUNTIME_DIR", home->filePath("run"));
        return result;
    }

    // Blocks until the program ends and returns its trimmed standard output. A program that cannot
    // start or runs past the timeout gives an empty string and leaves *exitCode untouched, so a
    // caller that cares sets it to a failing value first.
    QString run(const QString &program, const QStringList &arguments, int timeoutMs = 10000, int *exitCode = nullptr)
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.setWorkingDirectory(home->path());
        process.start(program, arguments);
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        if (exitCode)
            *exitCode = process.exitCode();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    QStringList windowNames()
    {
        // The pattern "." matches a name of at least one character, so nameless windows are left
        // out. Names are fetched by one more xdotool run per id, and the final sort makes the list
        // independent of stacking order.
        QStringList names;
        for (const QString &id : run("xdotool", {"search", "--onlyvisible", "--name", "."}).split('\n', Qt::SkipEmptyParts))
            names << run("xdotool", {"getwindowname", id});
        names.sort();
        return names;
    }

    // Matches a case-sensitive part of the title. Each call runs several xdotool processes, so a
    // polling test needs a timeout with room for that.
    bool hasWindow(const QString &fragment)
    {
        for (const QString &name : windowNames())
            if (name.contains(fragment))
                return true;
        return false;
    }

    void launch(const QStringList &arguments = {})
    {
        app = std::make_unique<QProcess>();
        app->setProcessEnvironment(environment());
        app->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app->start(binary, arguments);
        // This only proves that the process exists; tests still poll for its windows. A failed
        // check here returns from launch() alone, not from the test that called it.
        QVERIFY(app->waitForStarted(5000));
    }

    void screenshot(const QString &name)
    {
        const QString folder = qEnvironmentVariable("TAVELIN_SCREENSHOTS");
        // Without the variable nothing is captured, so the suite does not depend on the import
        // tool.
        if (!folder.isEmpty())
            run("import", {"-window", "root", folder + "/" + name + ".png"});
    }

    QString recoveryFolder() const { return home->filePath("data/Tavelin/Recovery"); }

    void writeRecord(const QString &title, const QString &text, int minutesAgo)
    {
        RecoveryRecord record;
        record.id = QUuid::createUuid();
        record.title = title;
        record.text = text;
        // The age sets the order: 5 minutes ago is 300 seconds back and therefore older than 1
        // minute ago.
        record.date = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
        RecoveryStore(recoveryFolder()).write(record);
    }

    // Maps file name to content, so comparing two snapshots finds a record that was added, removed
    // or rewritten.
    QMap<QString, QByteArray> recoveryBytes() const
    {
        QMap<QString, QByteArray> result;
        for (const QFileInfo &info : QDir(recoveryFolder()).entryInfoList(QDir::Files)) {
            QFile file(info.filePath());
            if (file.open(QIODevice::ReadOnly))
                result.insert(info.fileName(), file.readAll());
        }
        return result;
    }

    // Must run before launch(), since it prepares the settings file the new process reads. The
    // folder is made first because opening a QFile creates the file but not its parents.
    void finishOnboarding()
    {
        QFile config(home->filePath("config/Tavelin/Tavelin.conf"));
        QDir().mkpath(QFileInfo(config).path());
        QVERIFY(config.open(QIODevice::Append));
        config.write("[General]\ndidFinishOnboarding=true\n");
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips the tests of the suite as well, so a missing binary or
        // tool does not count as a failure.
        if (!QFileInfo(binary).isExecutable())
            QSKIP("the tavelin binary is not built");
        if (!XServer::available())
            QSKIP("needs Xvfb and xdotool");
        display = xserver.start("1400x900x24", true);
        QVERIFY(!display.isEmpty());
    }

    void cleanupTestCase() { xserver.stop(); }

    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkdir(home->filePath("run")));
        // Owner-only access, mode 0700, is what the XDG rules ask of a runtime directory.
        QFile::setPermissions(home->filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void cleanup()
    {
        // Catches the process of a test that failed early or ended with the application open,
        // before init() replaces the home directory under it.
        if (app && app->state() == QProcess::Running) {
            app->kill();
            app->waitForFinished(5000);
        }
    }

    void aFreshStartShowsTheWindowThenTheOnboardingWhichReturnFinishes()
    {
        launch();
        // The dash is part of the fragment on purpose: "Welcome to Tavelin" contains the name too,
        // but not the name followed by a dash.
        QTRY_VERIFY_WITH_TIMEOUT(hasWindow("Tavelin \u2014"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(hasWindow("Welcome to Tavelin"), 5000);
        screenshot("startup-onboarding");
        const QString onboarding = run("xdotool", {"search", "--onlyvisible", "--name", "^Welcome to Tavelin$"}).split('\n').first();
        // The keys below name no window and go to whichever has the focus, so the onboarding has
        // to be active first.
        run("xdotool", {"windowactivate", "--sync", onboarding});
        // The focus starts on Skip; Return walks on the primary button all the same.
        for (int i = 0; i < 3; ++i)
            run("xdotool", {"key", "Return"});
        QTRY_VERIFY_WITH_TIMEOUT(!hasWindow("Welcome to Tavelin"), 5000);
        QCOMPARE(app->state(), QProcess::Running);
        // Reads the file anew at each try because another process writes it. A file not there yet
        // gives empty bytes, and the polling goes on.
        const auto configText = [&] {
            QFile config(home->filePath("config/Tavelin/Tavelin.conf"));
            return config.open(QIODevice::ReadOnly) ? config.readAll() : QByteArray();
        };
        QTRY_VERIFY(configText().contains("didFinishOnboarding=true"));
        // Killed only after the flag was seen on disk, since a killed process gets no chance to
        // write anything more.
        app->kill();
        app->waitForFinished(5000);
        launch();
        QTRY_VERIFY_WITH_TIMEOUT(hasWindow("Tavelin \u2014"), 10000);
        // An absence needs time to mean something: the window gets 1.5 seconds to appear, and the
        // wait must run out.
        QVERIFY(!QTest::qWaitFor([&] { return hasWindow("Welcome to Tavelin"); }, 1500));
    }

    void draftsReturnOldestFirstAndAnUnreadableOneBringsTheNoticeFirst()
    {
        writeRecord("Second draft", "two", 1);
        writeRecord("First draft", "one", 5);
        // The name is that of a proper record, an upper-case UUID with .json, so only the broken
        // content makes it unreadable.
        QFile corrupt(recoveryFolder() + "/" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + ".json");
        QVERIFY(corrupt.open(QIODevice::WriteOnly));
        corrupt.write("{");
        corrupt.close();
        launch();
        QTRY_VERIFY2_WITH_TIMEOUT(hasWindow(L("recoveryWarningTitle")), qPrintable(windowNames().join(" | ")), 10000);
        screenshot("startup-notice");
        QVERIFY(hasWindow("First draft") && hasWindow("Second draft"));
        // With the notice still open the onboarding has to wait, and with two drafts back no
        // untitled window is made.
        QVERIFY(!hasWindow("Welcome to Tavelin"));
        QVERIFY(!hasWindow(L("untitled")));
        const QString notice = run("xdotool", {"search", "--onlyvisible", "--name", L("recoveryWarningTitle")}).split('\n').first();
        run("xdotool", {"windowactivate", "--sync", notice});
        run("xdotool", {"key", "Return"});
        // finishOnboarding() was not called here, so closing the notice has to bring the
        // onboarding next.
        QTRY_VERIFY_WITH_TIMEOUT(hasWindow("Welcome to Tavelin"), 5000);
        QVERIFY(!hasWindow(L("recoveryWarningTitle")));
    }

    void aFileGivenAtLaunchOpensAloneAndASecondLaunchHandsItsFileOver()
    {
        finishOnboarding();
        writeRecord("Kept draft", "kept", 3);
        // Taken before the launch, to show later that opening a file left the draft's record
        // alone.
        const QMap<QString, QByteArray> before = recoveryBytes();
        QFile file(home->filePath("letter.txt")), other(home->filePath("other.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly) && other.open(QIODevice::WriteOnly));
        file.write("Dear friend");
        file.close();
        other.close();
        launch({file.fileName()});
        QTRY_VERIFY_WITH_TIMEOUT(hasWindow("letter.txt"), 10000);
        QVERIFY(!hasWindow("Kept draft"));
        // Starts at a failing value because run() does not set it when the second process times
        // out.
        int exitCode = -1;
        QElapsedTimer second;
        second.start();
        // launch() sets no working directory but run() uses the home directory, so the name has to
        // be resolved for the second process, not the first.
        run(binary, {"other.txt"}, 5000, &exitCode);  // relative, against its working directory
        QCOMPARE(exitCode, 0);
        QVERIFY2(second.elapsed() < 2000, qPrintable(QString::number(second.elapsed())));
        QTRY_VERIFY_WITH_TIMEOUT(hasWindow("other.txt"), 5000);
        QCOMPARE(app->state(), QProcess::Running);
        app->kill();
        app->waitForFinished(5000);
        // Compared after the process has ended, so nothing can still be writing to the folder.
        QCOMPARE(recoveryBytes(), before);
        // The killed process's lock and socket do not stop the next start.
        launch();
        QTRY_VERIFY_WITH_TIMEOUT(hasWindow("Kept draft"), 10000);
    }

    void terminatingRightAfterTypingKeepsTheText()
    {
        finishOnboarding();
        launch();
        QTRY_VERIFY_WITH_TIMEOUT(hasWindow("Tavelin \u2014"), 10000);
        const QString window = run("xdotool", {"search", "--onlyvisible", "--name", "^Tavelin"}).split('\n').first();
        run("xdotool", {"windowactivate", "--sync", window});
        run("xdotool", {"type", "--delay", "10", "signalled"});
        app->terminate();  // SIGTERM, well within the checkpoint's delay
        QVERIFY(app->waitForFinished(10000));
        // A SIGTERM left to its default action would be reported as CrashExit; a normal exit with
        // code 0 shows that the application handled the signal and closed in order.
        QCOMPARE(app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(app->exitCode(), 0);
        const RecoveryStore::Scan scan = RecoveryStore(recoveryFolder()).pending();
        // One entry shows that the typed text reached the store during the shutdown, and that no
        // second record was made for it.
        QCOMPARE(scan.entries.size(), size_t(1));
        QCOMPARE(scan.entries.front().record.text, QStringLiteral("signalled"));
    }

    void quittingRightAfterTypingBringsTheTextBack()
    {
        finishOnboarding();
        launch();
        QTRY_VERIFY_WITH_TIMEOUT(hasWindow("Tavelin \u2014"), 10000);
        const QString window = run("xdotool", {"search", "--onlyvisible", "--name", "^Tavelin"}).split('\n').first();
        run("xdotool", {"windowactivate", "--sync", window});
        run("xdotool", {"type", "--delay", "10", "kept words"});
        run("xdotool", {"key", "ctrl+q"});
        QVERIFY(app->waitForFinished(10000));
        QCOMPARE(app->exitCode(), 0);
        launch();
        QTRY_VERIFY_WITH_TIMEOUT(hasWindow("Tavelin \u2014"), 10000);
        const RecoveryStore::Scan scan = RecoveryStore(recoveryFolder()).pending();
        QCOMPARE(scan.entries.size(), size_t(1));
        QCOMPARE(scan.entries.front().record.text, QStringLiteral("kept words"));
        // Ties the record to the screen: the title stored with the text must belong to a window of
        // the second launch.
        QVERIFY(hasWindow(scan.entries.front().record.title));
    }

    void theDemoOpensAloneWithANewRecord()
    {
        finishOnboarding();
        writeRecord("Old draft", "old", 3);
        launch({"--demo"});
        QTRY_VERIFY_WITH_TIMEOUT(hasWindow(L("demoTitle")), 10000);
        QVERIFY(!hasWindow("Old draft"));
        // The old record stays and the demo adds its own, 1 + 1 = 2. Polled, because the other
        // process writes the record in its own time.
        QTRY_COMPARE(RecoveryStore(recoveryFolder()).pending().entries.size(), size_t(2));
    }
};

TAVELIN_TEST_MAIN(StartupProcessTest)
#include "StartupProcessTest.moc"
