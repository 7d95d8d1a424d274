/*
 * Finds installed desktop entries, reads their names, and asks for or changes default handlers by
 * running the desktop's tools. Ids and MIME types are checked before they become tool arguments,
 * and an id that xdg-mime answers is checked as well. An Error thrown by a tool run or a file read
 * is caught here, so callers get an empty optional, false or a fallback name instead. The
 * functions share no changing state.
 */
#include "windows/DefaultApplicationsDesktop.h"

#include "platform/Error.h"
#include "platform/FileRead.h"
#include "platform/ToolRunner.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
const QString xdgMimeTool = QStringLiteral("/usr/bin/xdg-mime");
const QString gioTool = QStringLiteral("/usr/bin/gio");
constexpr int toolTimeLimitMs = 15 * 1000;
constexpr qint64 toolOutputLimitBytes = 64 * 1024;
constexpr qint64 maxEntryBytes = 256 * 1024;

ToolRunner::Options toolOptions()
{
    ToolRunner::Options options;
    options.timeLimitMs = toolTimeLimitMs;
    options.outputLimitBytes = toolOutputLimitBytes;
    return options;
}

bool isDesktopId(const QString &text)
{
    // The suffix alone is 8 characters, so a longer text has a name before it. A slash would let
    // the id point outside the folder searched, and a leading dash could be read as an option.
    return text.endsWith(QLatin1String(".desktop")) && text.size() > 8 && !text.contains(QLatin1Char('/'))
        && !text.startsWith(QLatin1Char('-')) && !text.startsWith(QLatin1Char('.'));
}

// A value of a desktop entry with its escapes undone.
QString unescaped(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar next = value[++i];
        // Line breaks and tabs become spaces too, so a name stays on one line: "My\nApp" gives "My
        // App".
        if (next == QLatin1Char('s'))
            out += QLatin1Char(' ');
        else if (next == QLatin1Char('n') || next == QLatin1Char('t') || next == QLatin1Char('r'))
            out += QLatin1Char(' ');
        else
            out += next;
    }
    return out;
}
}

namespace Desktop {
QStringList applicationFolders()
{
    QStringList roots;
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    roots << (dataHome.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : dataHome);
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    // An empty variable counts as unset. With both unset the result is
    // ~/.local/share/applications, /usr/local/share/applications and /usr/share/applications, in
    // that order.
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    roots << dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    QStringList folders;
    for (const QString &root : roots)
        if (QDir::isAbsolutePath(root))
            folders << QDir(root).filePath(QStringLiteral("applications"));
    return folders;
}

QString entryPath(const QString &desktopId)
{
    if (!isDesktopId(desktopId))
        return {};
    // "vendor-app.desktop" may also live as "vendor/app.desktop".
    QStringList relative{desktopId};
    // For "a-b-c.desktop" this adds "a/b-c.desktop" and "a-b/c.desktop", one dash replaced in
    // each; indexOf gives -1 after the last dash and ends the loop.
    for (qsizetype dash = desktopId.indexOf(QLatin1Char('-')); dash > 0;
         dash = desktopId.indexOf(QLatin1Char('-'), dash + 1))
        relative << desktopId.left(dash) + QLatin1Char('/') + desktopId.mid(dash + 1);
    // Folders form the outer loop, so a nested match in an earlier folder wins over an exact match
    // in a later one.
    for (const QString &folder : applicationFolders())
        for (const QString &name : relative) {
            const QString path = folder + QLatin1Char('/') + name;
            if (QFileInfo(path).isFile())
                return path;
        }
    return {};
}

QString entryName(const QString &desktopId, const QString &languageCode)
{
    QString fallback = desktopId;
    fallback.chop(QStringLiteral(".desktop").size());
    const QString path = entryPath(desktopId);
    if (path.isEmpty())
        return fallback;
    QByteArray bytes;
    try {
        bytes = readWholeFile(path, maxEntryBytes);
    } catch (const Error &) {
        return fallback;
    }
    const QString localizedKey = QStringLiteral("Name[%1]").arg(languageCode);
    QString name, localized;
    bool inMainGroup = false;
    for (const QString &rawLine : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Other groups, such as desktop actions, can have Name keys of their own that must not
            // be taken.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inMainGroup || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = unescaped(line.mid(equals + 1).trimmed());
        // The first non-empty value of each key is kept. The language must match exactly: with
        // "en", Name[en_US] is ignored.
        if (key == QLatin1String("Name") && name.isEmpty())
            name = value;
        else if (key == localizedKey && localized.isEmpty())
            localized = value;
    }
    if (!localized.isEmpty())
        return localized;
    return name.isEmpty() ? fallback : name;
}

bool isMimeType(const QString &text)
{
    // A letter or digit must come first on both sides, so the text cannot look like an option:
    // "text/plain" passes, "-x/y" does not.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9.+_-]*/[A-Za-z0-9][A-Za-z0-9.+_-]*$"));
    return pattern.match(text).hasMatch();
}

std::optional<QString> defaultHandler(const QString &mimeType)
{
    if (!isMimeType(mimeType))
        return std::nullopt;
    try {
        const QByteArray output =
            ToolRunner::run(xdgMimeTool, {QStringLiteral("query"), QStringLiteral("default"), mimeType}, toolOptions());
        // xdg-mime prints nothing when no default is set; the empty answer then fails isDesktopId
        // and gives nullopt, the same result as a failed run.
        const QString answer = QString::fromUtf8(output).section(QLatin1Char('\n'), 0, 0).trimmed();
        if (isDesktopId(answer))
            return answer;
    } catch (const Error &) {
    }
    return std::nullopt;
}

bool setDefaultHandler(const QString &desktopId, const QString &mimeType)
{
    if (!isDesktopId(desktopId) || !isMimeType(mimeType))
        return false;
    try {
        // Success here means only that the run threw no Error; DefaultApplications::finishAssign
        // judges by the handlers read afterwards.
        ToolRunner::run(xdgMimeTool, {QStringLiteral("default"), desktopId, mimeType}, toolOptions());
        return true;
    } catch (const Error &) {
        return false;
    }
}

bool launch(const QString &entryFile, const QUrl &url)
{
    if (entryFile.isEmpty() || !url.isValid() || url.scheme().isEmpty())
        return false;
    try {
        // "--" so that nothing in the arguments is ever read as an option.
        ToolRunner::run(gioTool, {QStringLiteral("launch"), QStringLiteral("--"), entryFile, url.toString(QUrl::FullyEncoded)},
                        toolOptions());
        return true;
    } catch (const Error &) {
        return false;
    }
}
}
