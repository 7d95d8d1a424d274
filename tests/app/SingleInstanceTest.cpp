// One instance per user: the request's strict wire form, a later launch handing its paths over,
// a dead process's lock and socket taken over, and refused requests opening nothing.
#include "app/SingleInstance.h"
#include "support/TestMain.h"

#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <sys/stat.h>

// The first instance lives in the test's thread and answers only while that thread's event loop
// runs. Anything that talks to it must therefore run in another thread, as the two helpers below
// do.
class SingleInstanceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;

    // A subfolder, so that a test can change its permissions without touching the temporary folder
    // itself.
    QString runtime() const { return folder->filePath("run"); }

    // A later launch, in a thread of its own so this thread's event loop can serve it.
    SingleInstance::Role launchElsewhere(const QStringList &paths)
    {
        // Starts as primary, a result no caller expects, so a launch that never set its role fails
        // the comparison.
        SingleInstance::Role role = SingleInstance::Role::primary;
        // The later instance is created inside the thread, so its socket objects belong there.
        // Capturing locals by reference works because wait() ends the thread before this function
        // returns.
        QThread *thread = QThread::create([&] {
            SingleInstance later(runtime(), "key");
            role = later.start(paths);
        });
        // The qWaitFor() that follows keeps this thread's events running so the first instance can
        // reply; going straight to wait() would block the side that has to answer.
        thread->start();
        (void)QTest::qWaitFor([&] { return thread->isFinished(); }, 10000);
        thread->wait();
        delete thread;
        return role;
    }

    // Sends bytes exactly as given, without encode(), so malformed requests can reach the server.
    // An empty result means no connection or no reply.
    QByteArray rawRequest(const QString &socketPath, const QByteArray &bytes)
    {
        QByteArray reply;
        QThread *thread = QThread::create([&] {
            QLocalSocket socket;
            socket.connectToServer(socketPath);
            if (!socket.waitForConnected(2000))
                return;
            socket.write(bytes);
            socket.waitForBytesWritten(2000);
            // The reply may come in parts, so reading goes on until the connection ends or two
            // seconds pass without data.
            while (socket.waitForReadyRead(2000))
                reply += socket.readAll();
        });
        thread->start();
        (void)QTest::qWaitFor([&] { return thread->isFinished(); }, 10000);
        thread->wait();
        delete thread;
        return reply;
    }

private slots:
    // Every test gets a new folder, so no lock or socket is carried over. The mode is set
    // explicitly because mkdir() depends on the umask, and a folder open to others is not used for
    // listening.
    void init()
    {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkdir(runtime()));
        QVERIFY(QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // A request is the header line, the payload's byte count in decimal, a newline, then each path
    // in UTF-8 followed by a zero byte. For "/a" the count is 3: two characters and the
    // terminator.
    void theWireFormIsReadStrictly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QStringList>("paths");
        const QByteArray head = "TAVELIN-OPEN 1\n";
        QTest::newRow("two paths") << SingleInstance::encode({"/a/b.txt", "/c d/é.rtf"}) << true << QStringList {"/a/b.txt", "/c d/é.rtf"};
        QTest::newRow("no paths: a new document") << SingleInstance::encode({}) << true << QStringList {};
        // encode() does not check its paths; refusing a relative one is the task of decode().
        QTest::newRow("relative path") << SingleInstance::encode({"a.txt"}) << false << QStringList {};
        QTest::newRow("wrong header") << QByteArray("TAVELIN-RUN 1\n2\n/a") << false << QStringList {};
        QTest::newRow("length past the limit") << head + "9999999\n" << false << QStringList {};
        QTest::newRow("bytes after the request") << SingleInstance::encode({"/a"}) + "x" << false << QStringList {};
        QTest::newRow("path without its terminator") << head + "2\n/a" << false << QStringList {};
        // The count of 4 is right, a slash, two bad bytes and the terminator, so only the encoding
        // can be the reason for refusal.
        QTest::newRow("invalid UTF-8") << head + "4\n/\xff\xfe" + QByteArray(1, '\0') << false << QStringList {};
        QTest::newRow("path too long") << SingleInstance::encode({"/" + QString(5000, 'x')}) << false << QStringList {};
        // 6 is the true size: "/a" and its zero, a lone zero for the empty path, then "/" and its
        // zero.
        QTest::newRow("empty path between two") << head + "6\n/a" + QByteArray(2, '\0') + "/" + QByteArray(1, '\0') << false << QStringList {};
    }

    void theWireFormIsReadStrictly()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QFETCH(QStringList, paths);
        // A refusal is an empty optional, while a valid request without paths is an empty list;
        // has_value() keeps the two apart.
        const std::optional<QStringList> decoded = SingleInstance::decode(bytes);
        QCOMPARE(decoded.has_value(), valid);
        if (valid)
            QCOMPARE(*decoded, paths);
    }

    void aRequestArrivesPieceByPiece()
    {
        const QByteArray whole = SingleInstance::encode({"/x/y.txt"});
        // Every shorter prefix, including the empty one, must be reported as incomplete, so that a
        // reader waits for more instead of refusing a slow sender.
        for (int cut = 0; cut < whole.size(); ++cut)
            QCOMPARE(SingleInstance::framing(whole.left(cut)), SingleInstance::Framing::incomplete);
        QCOMPARE(SingleInstance::framing(whole), SingleInstance::Framing::complete);
    }

    void aLaterLaunchHandsItsPathsToTheFirst()
    {
        SingleInstance first(runtime(), "key");
        QCOMPARE(first.start({}), SingleInstance::Role::primary);
        QVERIFY(first.isListening());
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(first.socketPath()).constData(), &info), 0);
        // Masks the group and other permission bits; a single one set would fail.
        QCOMPARE(info.st_mode & 077, 0u);  // the owner's alone
        QSignalSpy requests(&first, &SingleInstance::openRequested);
        QCOMPARE(launchElsewhere({"/tmp/other.txt"}), SingleInstance::Role::forwarded);
        // The later launch can finish before the signal has been delivered here, so the count is
        // awaited.
        QTRY_COMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).at(0).toStringList(), QStringList {"/tmp/other.txt"});
        // A launch without paths is still handed over and signalled, with an empty list.
        QCOMPARE(launchElsewhere({}), SingleInstance::Role::forwarded);
        QTRY_COMPARE(requests.size(), 2);
        QCOMPARE(requests.at(1).at(0).toStringList(), QStringList {});
    }

    void aRefusedRequestOpensNothing()
    {
        SingleInstance first(runtime(), "key");
        QCOMPARE(first.start({}), SingleInstance::Role::primary);
        QSignalSpy requests(&first, &SingleInstance::openRequested);
        // The framing is correct, 8 characters and a zero byte make 9, so the refusal is due to
        // the path not starting with a slash.
        QCOMPARE(rawRequest(first.socketPath(), "TAVELIN-OPEN 1\n9\nrm -rf /" + QByteArray(1, '\0')), QByteArray("ERR\n"));
        // No newline ever comes, yet the answer is an error and not a wait for the rest of a
        // header.
        QCOMPARE(rawRequest(first.socketPath(), QByteArray(100, 'A')), QByteArray("ERR\n"));
        // Lets any queued signal arrive before the count is taken, so that zero means something.
        QCoreApplication::processEvents();
        QCOMPARE(requests.size(), 0);
    }

    void aDeadProcessesLockAndSocketAreTakenOver()
    {
        // A process that has exited left its lock and a socket file behind.
        QProcess gone;
        gone.start("true", {});
        QVERIFY(gone.waitForFinished(5000));
        // processId() returns 0 once the process has ended, in which case 999999 serves as the id
        // of a process that is not running.
        const qint64 deadPid = gone.processId() ? gone.processId() : 999999;
        QFile lock(runtime() + "/tavelin-key.lock");
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // Process id, application name and host name, one per line. The host is this machine, so
        // the id can be looked up here.
        lock.write(QByteArray::number(deadPid) + "\ntavelin\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();
        // An ordinary file at the socket's path; it has to be cleared away before the new instance
        // can listen there.
        QFile leftover(runtime() + "/tavelin-key.socket");
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();
        SingleInstance next(runtime(), "key");
        QCOMPARE(next.start({}), SingleInstance::Role::primary);
        QVERIFY(next.isListening());
    }

    void aLiveHolderThatCannotBeReachedLeavesTheLaterLaunchIsolated()
    {
        // This process holds the lock but listens nowhere (its socket is gone).
        SingleInstance first(runtime(), "key");
        QCOMPARE(first.start({}), SingleInstance::Role::primary);
        // Removes only the path. The first instance keeps its lock, so the later launch can
        // neither take over nor connect, and goes on alone.
        QFile::remove(first.socketPath());
        QCOMPARE(launchElsewhere({"/tmp/x.txt"}), SingleInstance::Role::isolated);
    }

    void aFolderOthersMayEnterIsNotUsed()
    {
        // Mode 0705: other users may list and enter the folder. The instance still starts as
        // primary but creates no socket, so later launches cannot reach it.
        QVERIFY(QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther
                                                     | QFile::ReadOther));
        SingleInstance first(runtime(), "key");
        QCOMPARE(first.start({}), SingleInstance::Role::primary);
        QVERIFY(!first.isListening());
        QVERIFY(!QFile::exists(first.socketPath()));
    }
};

TAVELIN_TEST_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
