// The runner of system tools: output, failures, limits, and what the tool gets to see.
#include "WordTestSupport.h"
#include "document/word/WordPackage.h"
#include "platform/ToolRunner.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QStandardPaths>


using namespace WordTest;

namespace {
// Passed in through the options and expected back unchanged, so its domain and code need only
// differ from errors the runner raises by itself.
const Error failure(QStringLiteral("Test"), 9, QStringLiteral("failed"));

ToolRunner::Options options(int timeLimitMs = 10000, qint64 outputLimit = ToolRunner::defaultOutputLimitBytes)
{
    ToolRunner::Options result;
    result.timeLimitMs = timeLimitMs;
    result.outputLimitBytes = outputLimit;
    result.failure = failure;
    return result;
}

// Runs the script through sh -c, so text in it is subject to shell expansion, unlike the arguments
// in the tests that call run directly.
QByteArray shell(const QString &script, const ToolRunner::Options &with = options())
{
    return ToolRunner::run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, with);
}
}

class ToolRunnerTest : public QObject {
    Q_OBJECT

private slots:
    void returnsStandardOutputOnly()
    {
        // The length 5 is given because the expected bytes contain a zero, where a plain literal
        // would end after "a b".
        QCOMPARE(shell(QStringLiteral("printf 'a b'; echo noise >&2; printf '\\0c'")), QByteArray("a b\0c", 5));
    }

    void argumentsReachTheToolUnchanged()
    {
        // A shell would act on each part of this: the substitution, both kinds of quotes, the
        // semicolon and the star. It comes back intact only if no shell sits between.
        const QString odd = QStringLiteral("$(touch /nonexistent) 'q' \"d\" ; *");
        QCOMPARE(ToolRunner::run(QStringLiteral("/usr/bin/printf"), {QStringLiteral("%s"), odd}, options()), odd.toUtf8());
    }

    void workingFolderIsUsed()
    {
        QTemporaryDir folder;
        ToolRunner::Options with = options();
        with.workingFolder = folder.path();
        QCOMPARE(ToolRunner::run(QStringLiteral("/bin/pwd"), {}, with).trimmed(), folder.path().toUtf8());
    }

    void failures_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("timeLimitMs");
        QTest::addColumn<qint64>("outputLimit");
        // Rows meant to fail by status, signal or size have a generous time limit, so the clock is
        // not what stops them. The two sleeping rows get 300 ms instead.
        QTest::newRow("non-zero exit status") << "exit 3" << 10000 << qint64(1024);
        QTest::newRow("killed by a signal") << "kill -9 $$" << 10000 << qint64(1024);
        QTest::newRow("output over the limit") << "head -c 5000 /dev/zero" << 10000 << qint64(4096);
        QTest::newRow("endless output is stopped") << "cat /dev/zero" << 10000 << qint64(1 << 20);
        // With exec the shell is replaced by sleep, so the process the runner started is itself
        // the one that must be stopped.
        QTest::newRow("over the time limit") << "exec sleep 30" << 300 << qint64(1024);
        QTest::newRow("silent but never closing its output") << "exec sleep 30 >&1" << 300 << qint64(1024);
    }

    void failures()
    {
        QFETCH(QString, script);
        QFETCH(int, timeLimitMs);
        QFETCH(qint64, outputLimit);
        QElapsedTimer clock;
        clock.start();
        try {
            shell(script, options(timeLimitMs, outputLimit));
            QFAIL("the tool succeeded");
        } catch (const Error &error) {
            // The same error is expected for every row, whichever way the tool failed.
            QCOMPARE(error, failure);
        }
        // Sleeping rows would need 30 seconds if they were waited for, so staying under 10 shows
        // that the runner cut them short.
        QVERIFY(clock.elapsed() < 10000);
    }

    void outputAtTheLimitIsKept()
    {
        // The limit is inclusive: 4096 bytes pass under a limit of 4096, while the 5000 in the
        // failure rows do not.
        QCOMPARE(shell(QStringLiteral("head -c 4096 /dev/zero"), options(10000, 4096)).size(), 4096);
    }

    // A tool that cannot be started is reported with the Cocoa file error and not with the failure
    // given in the options.
    void aMissingToolIsThePlatformsError()
    {
        try {
            ToolRunner::run(QStringLiteral("/nonexistent/tool"), {}, options());
            QFAIL("started");
        } catch (const Error &error) {
            QCOMPARE(error.domain, cocoaErrorDomain);
            QCOMPARE(error.code, CocoaError::fileReadNoSuchFile);
        }
    }

    void standardInputIsEmpty()
    {
        // If input stayed open, cat would wait and the run would end at the time limit instead of
        // reaching echo.
        QCOMPARE(shell(QStringLiteral("cat; echo end")), QByteArray("end\n"));
    }

    void zipVariablesAreRemoved()
    {
        for (const QString &name : ToolRunner::scrubbedVariables())
            qputenv(name.toLatin1(), "-P secret");
        // A control: its presence in the output shows that the environment is passed on, so the
        // missing names were taken out one by one.
        qputenv("TAVELIN_KEPT", "yes");
        const QByteArray environment = ToolRunner::run(QStringLiteral("/usr/bin/env"), {}, options());
        for (const QString &name : ToolRunner::scrubbedVariables()) {
            // A name counts only at the start of a line, which means after a line feed or at the
            // very beginning of the output. Otherwise the tail of a longer name would match.
            QVERIFY2(!environment.contains("\n" + name.toLatin1() + "=") && !environment.startsWith(name.toLatin1() + "="),
                     qPrintable(name));
            qunsetenv(name.toLatin1());
        }
        QVERIFY(environment.contains("TAVELIN_KEPT=yes"));
    }

    void toolRunsInASessionOfItsOwnWithoutATerminal()
    {
        // Fields of /proc/self/stat: pid, name, state, ppid, pgrp, session, tty.
        const QList<QByteArray> fields = shell(QStringLiteral("exec cat /proc/self/stat")).split(' ');
        // Splitting at spaces works because the name field is "(cat)", without a space of its own.
        // Since exec keeps the process number, the fields describe the process that run started.
        QVERIFY(fields.size() > 7);
        // A session has the number of the process that leads it, so equal fields mean the tool
        // leads its own.
        QCOMPARE(fields[5], fields[0]);
        QCOMPARE(fields[6], QByteArray("0"));
    }

    void encryptedEntryFailsAtOnceEvenFromATerminal()
    {
        // script(1) gives the probe a terminal, where a plain unzip would wait for a password.
        const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
        if (script.isEmpty())
            QSKIP("script(1) is not installed");
        QProcess process;
        // The e in -qec makes script return the probe's exit status, which is checked below. What
        // the probe prints to its terminal arrives on script's standard output.
        process.start(script, {QStringLiteral("-qec"),
                               QStringLiteral(TAVELIN_TOOLS_DIR "/wordprobe text " TAVELIN_FIXTURES "/word/encrypted.docx"),
                               QStringLiteral("/dev/null")});
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardOutput().contains("Tavelin.Word\t1\t"));
    }
};

TAVELIN_TEST_MAIN(ToolRunnerTest)
#include "ToolRunnerTest.moc"
