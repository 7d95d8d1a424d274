/*
 * Sorts the command line into a demo flag, absolute file paths and refused URLs. Each argument is
 * tested as an option, then as a URL, and what remains is resolved against the working directory.
 * A refused URL is collected and parsing goes on.
 */
#include "app/LaunchArguments.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

namespace {
// "scheme://…": a name of letters, digits, "+", "-" and "." before "://". A path like
// "notes:draft.txt" has no "//" and stays a path.
bool looksLikeURL(const QString &argument)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return pattern.match(argument).hasMatch();
}

QString localPath(const QString &argument)
{
    const QUrl url(argument, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
        return {};
    const QString host = url.host();
    if (host.isEmpty())
        return url.toLocalFile();
    // toLocalFile() would make "//localhost/…" of it, a network path.
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ? url.path() : QString();
}
}

LaunchArguments LaunchArguments::parse(const QStringList &arguments, const QString &workingDirectory)
{
    LaunchArguments result;
    const QDir base(workingDirectory);
    bool optionsEnded = false;
    // The first argument is the program itself.
    for (const QString &argument : arguments.mid(1)) {
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // Unknown options are dropped without a report. After "--" a name such as "-draft.txt" is
        // taken as a file.
        if (!optionsEnded && argument.startsWith(QLatin1Char('-'))) {
            if (argument == QLatin1String("--demo"))
                result.demo = true;
            continue;
        }
        if (argument.isEmpty())
            continue;
        QString path = argument;
        if (!optionsEnded && looksLikeURL(argument)) {
            path = localPath(argument);
            if (path.isEmpty()) {
                result.refused << argument;
                continue;
            }
        }
        // From "/home/docs", "../b.txt" becomes "/home/b.txt"; an absolute path ignores the base.
        result.files << QDir::cleanPath(base.absoluteFilePath(path));
    }
    return result;
}
