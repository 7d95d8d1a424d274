#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// Runs a system command-line tool synchronously and returns what it wrote to standard output.
// The tool gets an argument list (never a shell), empty standard input, no standard error, a
// session of its own (so it has no terminal to prompt on) and an environment without the
// variables that change what zip and unzip do.
namespace ToolRunner {

inline constexpr qint64 defaultOutputLimitBytes = 32 * 1024 * 1024;
inline constexpr int defaultTimeLimitMs = 60 * 1000;

struct Options {
    QString workingFolder;                                // empty: the current folder
    int timeLimitMs = defaultTimeLimitMs;                 // the tool is stopped after this
    qint64 outputLimitBytes = defaultOutputLimitBytes;    // more output stops the tool
    // Thrown when the tool exits with a non-zero status or a signal, runs out of time or writes
    // too much. Absent: the platform's error for a corrupt file.
    std::optional<Error> failure;
};

// Throws the platform's error when the tool cannot be started, else `failure` as above.
QByteArray run(const QString &program, const QStringList &arguments, const Options &options = {});

// How many tools have been started in this process (tests count launches with it).
quint64 launchCount();

// The variables removed from every tool's environment.
const QStringList &scrubbedVariables();
}
