#include "platform/ToolRunner.h"

#include "platform/FileError.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <atomic>
#include <QProcessEnvironment>

#include <unistd.h>

namespace {
// Counted from worker threads too (the desktop's tools run off the main thread).
std::atomic<quint64> launches {0};

Error launchError(const QString &program)
{
    const QFileInfo info(program);
    if (!info.exists())
        return fileError(CocoaError::fileReadNoSuchFile);
    if (!info.isExecutable())
        return fileError(CocoaError::fileReadNoPermission);
    return fileError(CocoaError::fileWriteUnknown);
}

[[noreturn]] void stopAndFail(QProcess &process, const ToolRunner::Options &options)
{
    process.kill();
    process.waitForFinished(-1);
    throw options.failure ? *options.failure : fileError(CocoaError::fileReadCorruptFile);
}
}

namespace ToolRunner {

const QStringList &scrubbedVariables()
{
    static const QStringList names{QStringLiteral("ZIP"), QStringLiteral("ZIPOPT"), QStringLiteral("UNZIP"),
                                   QStringLiteral("UNZIPOPT")};
    return names;
}

quint64 launchCount()
{
    return launches;
}

QByteArray run(const QString &program, const QStringList &arguments, const Options &options)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!options.workingFolder.isEmpty())
        process.setWorkingDirectory(options.workingFolder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : scrubbedVariables())
        environment.remove(name);
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // A new session has no controlling terminal: a tool that would ask for a password on
    // /dev/tty fails at once instead of waiting for an answer nobody can give.
    process.setChildProcessModifier([] { ::setsid(); });

    ++launches;
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        throw launchError(program);

    QElapsedTimer clock;
    clock.start();
    QByteArray output;
    for (;;) {
        const qint64 remaining = options.timeLimitMs - clock.elapsed();
        if (remaining <= 0)
            stopAndFail(process, options);
        const bool more = process.waitForReadyRead(int(remaining));
        output += process.readAllStandardOutput();
        if (output.size() > options.outputLimitBytes)
            stopAndFail(process, options);
        if (more)
            continue;
        if (process.state() == QProcess::NotRunning)
            break;
        // Still running but no more output to wait for (the time ran out, or the tool closed its
        // output): it has the rest of its time to exit.
        const qint64 left = options.timeLimitMs - clock.elapsed();
        if (left <= 0 || !process.waitForFinished(int(left)))
            stopAndFail(process, options);
        break;
    }
    output += process.readAllStandardOutput();
    if (output.size() > options.outputLimitBytes || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        throw options.failure ? *options.failure : fileError(CocoaError::fileReadCorruptFile);
    return output;
}
}
