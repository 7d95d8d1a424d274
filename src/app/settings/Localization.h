#pragma once

#include "app/settings/AppLanguage.h"
#include "platform/Format.h"

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

// One language's string table: key to text.
using StringTable = QHash<QString, QString>;

namespace Localization {
// The system's preferred languages, read afresh each time.
QStringList systemLanguages();
// Replaces where the system languages come from (tests); an empty function restores the system.
void setSystemLanguagesProvider(std::function<QStringList()> provider);

// The tables by code ("ru", "en"), loaded on first use from every "*.strings" file of the
// resources' "ru.lproj" and "en.lproj" folders, and kept.
const QHash<QString, StringTable> &bundles();
// Forgets the loaded tables so the next lookup reads the resources again (tests only).
void reloadBundles();

QString text(const QString &key, AppLanguage language);

// Gives the platform layer its texts through L; called once at start-up (and by every suite).
void installPlatformTexts();

// Reads a table in the format of our "Localizable.strings" files: "key" = "text"; lines with
// \" \\ \n \t escapes and // or /* */ comments. A malformed line ends the table there.
StringTable parseStringTable(const QString &source);
}

// The text for a key in the interface language; the key itself when there is none.
QString L(const QString &key);

// A format from the tables filled with arguments; the key when the translation's placeholders
// don't fit the arguments.
QString Lf(const QString &key, const QList<FormatArg> &args);
