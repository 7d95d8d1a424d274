// Runs the real application under a virtual X server and types into it with xdotool: what
// reaches the recovery folder when the user quits at once, when the process is killed, and
// whether closing an edited window asks first.
#include "document/RecoveryStore.h"
#include "support/TestMain.h"
#include "support/XServer.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>

namespace {
// Adjacent literals join at compile time, so the path climbs two levels from the tools directory
// to reach the application.
const QString binary = QStringLiteral(TAVELIN_TOOLS_DIR "/../../tavelin");

// Blocks until the program ends and returns its trimmed standard output. A failed start, a timeout
// and a program that printed nothing all give an empty string, and the exit code is not looked at.
QString run(const QString &program, const QStringList &arguments, const QString &display, int timeoutMs = 10000)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        // Kill only sends the signal; the second wait lets the process end before the QProcess
        // goes out of scope.
        process.kill();
        process.waitForFinished();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
}

// One X server serves the whole run, while each test gets its own home folder and starts its own
// application. Tests steer the application only through key presses and judge it by its windows,
// its exit and the files it leaves.
class TavelinProcessTest : public QObject {
    Q_OBJECT

    XServer xserver;
    QString display;
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<QProcess> app;

    // Must agree with the XDG_DATA_HOME that launch() sets, which is the data folder inside the
    // temporary home.
    QString recoveryFolder() const { return home->filePath("data/Tavelin/Recovery"); }

    // Starts the application and waits for its window; returns the window id.
    QString launch(const QStringList &arguments = {})
    {
        app = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        // Home, data, config and cache all point into the temporary folder, so a run neither reads
        // nor changes the user's own files, and no draft carries over from one test to the next.
        environment.insert("HOME", home->path());
        environment.insert("XDG_DATA_HOME", home->filePath("data"));
        environment.insert("XDG_CONFIG_HOME", home->filePath("config"));
        environment.insert("XDG_CACHE_HOME", home->filePath("cache"));
        app->setProcessEnvironment(environment);
        app->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app->start(binary, arguments);
        if (!app->waitForStarted(5000))
            return {};
        // With --sync the search waits until a matching window is visible; the timeout in run()
        // bounds that wait to ten seconds.
        const QString window = run("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Tavelin"}, display);
        if (!window.isEmpty())
            run("xdotool", {"windowfocus", "--sync", window.split('\n').first()}, display);
        // Splitting an empty string still yields one empty element, so first() is valid and
        // callers see an empty id when no window came up.
        return window.split('\n').first();
    }

    // Builds a new store on every call, so each scan reflects what is in the folder at that
    // moment.
    RecoveryStore::Scan scan() const { return RecoveryStore(recoveryFolder()).pending(); }

private slots:
    void initTestCase()
    {
        if (!QFileInfo(binary).isExecutable())
            QSKIP("the tavelin binary is not built");
        if (!XServer::available())
            QSKIP("needs Xvfb and xdotool");
        display = xserver.start("1280x800x24", false);
        QVERIFY(!display.isEmpty());
    }

    void cleanupTestCase() { xserver.stop(); }

    void init()
    {
        home = std::make_unique<QTemporaryDir>();
    }

    void cleanup()
    {
        // The pointer is null until the first launch, and a test that quit the application has
        // nothing left to stop.
        if (app && app->state() == QProcess::Running) {
            app->kill();
            app->waitForFinished(5000);
        }
    }

    void quittingRightAfterTypingKeepsEveryKeystroke()
    {
        QVERIFY(!launch().isEmpty());
        run("xdotool", {"type", "--delay", "15", "every keystroke"}, display);
        run("xdotool", {"key", "ctrl+q"}, display);
        QVERIFY(app->waitForFinished(10000));
        // Checked before the exit code, which means something only after a normal exit.
        QCOMPARE(app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(app->exitCode(), 0);
        const RecoveryStore::Scan pending = scan();
        QCOMPARE(pending.entries.size(), size_t(1));
        QCOMPARE(pending.entries.front().record.text, QString("every keystroke"));
        QVERIFY(!pending.entries.front().record.closed);
        QVERIFY(pending.unreadableFiles.isEmpty());
    }

    void quittingSavesADocumentThatHasAFile()
    {
        const QString path = home->filePath("letter.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Dear ");
        file.close();
        QVERIFY(!launch({path}).isEmpty());
        // Moves the caret behind the existing text, so "Dear " and "friend" join to "Dear friend";
        // typing at the start would give "friendDear ".
        run("xdotool", {"key", "ctrl+End"}, display);
        run("xdotool", {"type", "--delay", "15", "friend"}, display);
        run("xdotool", {"key", "ctrl+q"}, display);
        QVERIFY(app->waitForFinished(10000));
        QCOMPARE(app->exitCode(), 0);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("Dear friend"));
        // Saved to its file, so nothing is left to recover.
        QVERIFY(scan().entries.empty());
    }

    void aKilledProcessLeavesItsDraft()
    {
        QVERIFY(!launch().isEmpty());
        run("xdotool", {"type", "--delay", "15", "before the crash"}, display);
        // The full text must be on disk before the kill, since SIGKILL gives the process no chance
        // to write anything more. The size test comes first so that front() is never called on an
        // empty list.
        QTRY_VERIFY_WITH_TIMEOUT(scan().entries.size() == 1 && scan().entries.front().record.text == "before the crash", 5000);
        ::kill(pid_t(app->processId()), SIGKILL);
        QVERIFY(app->waitForFinished(5000));
        const RecoveryStore::Scan pending = scan();
        QCOMPARE(pending.entries.size(), size_t(1));
        QCOMPARE(pending.entries.front().record.text, QString("before the crash"));
    }

    void closingAnEditedUntitledWindowAsksBeforeEmptyingItsDraft()
    {
        QVERIFY(!launch().isEmpty());
        run("xdotool", {"type", "--delay", "15", "a draft"}, display);
        QTRY_VERIFY_WITH_TIMEOUT(scan().entries.size() == 1, 5000);
        run("xdotool", {"key", "ctrl+w"}, display);
        // The question is a second window; the document and its open record stay meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(run("xdotool", {"search", "--onlyvisible", "--name", "^Tavelin"}, display).split('\n').size() >= 2,
                                 5000);
        QCOMPARE(app->state(), QProcess::Running);
        QCOMPARE(scan().entries.size(), size_t(1));
        QCOMPARE(scan().entries.front().record.text, QString("a draft"));
        // Optional: set the variable to a file path to capture the whole screen while the question
        // is showing.
        if (!qEnvironmentVariableIsEmpty("TAVELIN_SCREENSHOT"))
            run("import", {"-window", "root", qEnvironmentVariable("TAVELIN_SCREENSHOT")}, display);
        run("xdotool", {"key", "Escape"}, display);  // Cancel
        QTRY_VERIFY_WITH_TIMEOUT(run("xdotool", {"search", "--onlyvisible", "--name", "^Tavelin"}, display).split('\n').size() == 1,
                                 5000);
        QCOMPARE(app->state(), QProcess::Running);
        QCOMPARE(scan().entries.size(), size_t(1));
    }
};

TAVELIN_TEST_MAIN(TavelinProcessTest)
#include "TavelinProcessTest.moc"
