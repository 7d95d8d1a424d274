/*
 * Finds the resource folder, builds paths into it and answers a few bundle keys from build
 * constants. An override wins whenever it is set; otherwise the first search result is kept for
 * the life of the process, even an empty one. The first lookup therefore belongs after the
 * QCoreApplication exists, or the folders found from the executable are left out for good.
 */
#include "platform/Bundle.h"

#include "BuildInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
QString &overridePath()
{
    static QString path;
    return path;
}

QString searchResources()
{
    QStringList candidates;
    const QString fromEnvironment = qEnvironmentVariable("TAVELIN_RESOURCES");
    if (!fromEnvironment.isEmpty())
        candidates << fromEnvironment;
    if (QCoreApplication::instance()) {
        const QString appDir = QCoreApplication::applicationDirPath();
        candidates << appDir + QStringLiteral("/resources") << appDir + QStringLiteral("/../share/tavelin");
    }
    candidates << QStringLiteral(TAVELIN_BUILD_RESOURCES);
    // Order is priority: the first candidate that is a folder wins, so the environment variable
    // goes before the others.
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isDir())
            return QDir(candidate).canonicalPath();
    }
    return {};
}
}

namespace Bundle {
QString resourcesPath()
{
    if (!overridePath().isEmpty())
        return overridePath();
    // Clearing the override returns to this kept result and does not search again.
    static const QString found = searchResources();
    return found;
}

void setResourcesPath(const QString &path)
{
    overridePath() = path;
}

QString resource(const QString &name, const QString &extension, const QString &subdirectory)
{
    const QString base = resourcesPath();
    if (base.isEmpty())
        return {};
    QString path = base;
    if (!subdirectory.isEmpty())
        path += QLatin1Char('/') + subdirectory;
    // "gear", "svg" and "icons/symbols" give "<base>/icons/symbols/gear.svg".
    path += QLatin1Char('/') + name;
    if (!extension.isEmpty())
        path += QLatin1Char('.') + extension;
    return QFileInfo::exists(path) ? path : QString();
}

QString infoValue(const QString &key)
{
    if (key == QLatin1String("CFBundleShortVersionString"))
        return QString::fromUtf8(BuildInfo::shortVersion);
    if (key == QLatin1String("CFBundleVersion"))
        return QString::fromUtf8(BuildInfo::buildVersion);
    if (key == QLatin1String("NSHumanReadableCopyright"))
        return QString::fromUtf8(BuildInfo::copyright);
    return {};
}
}
