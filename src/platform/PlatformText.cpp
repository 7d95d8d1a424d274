/*
 * Holds one process-wide lookup and sends each text request through it; installing another affects
 * later requests, while texts already handed out stay as they are.
 */
#include "platform/PlatformText.h"

namespace {
std::function<QString(const QString &)> &installedLookup()
{
    // Made on first use, so setLookup works even during another file's static initialisation.
    static std::function<QString(const QString &)> lookup;
    return lookup;
}
}

namespace PlatformText {
void setLookup(std::function<QString(const QString &key)> lookup)
{
    installedLookup() = std::move(lookup);
}

QString text(const QString &key)
{
    const auto &lookup = installedLookup();
    return lookup ? lookup(key) : key;
}

QString format(const QString &key, const QList<FormatArg> &args)
{
    return formatChecked(text(key), args).value_or(key);
}
}
