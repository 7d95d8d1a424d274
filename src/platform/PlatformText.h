#pragma once

#include "platform/Format.h"

#include <QString>
#include <functional>

// The layer's own localized texts (alerts, file errors, panel prompts). Where the texts come from
// is installed from above at start-up; without a lookup a key stands for itself, as a missing
// translation does.
namespace PlatformText {
void setLookup(std::function<QString(const QString &key)> lookup);
QString text(const QString &key);
// A format looked up by key and filled; the key when the placeholders don't fit the arguments.
QString format(const QString &key, const QList<FormatArg> &args);
}
