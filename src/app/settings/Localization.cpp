/*
 * Finds the interface text for a key. L takes the language from the shared settings, text resolves
 * it to a table code, and bundles supplies the tables, parsing them on the first request. A
 * missing table or key gives back the key itself, so a lookup has no failure to report. The
 * language provider and the loaded tables are process-wide state held in function-local statics,
 * without locking.
 */
#include "app/settings/Localization.h"
#include "platform/PlatformText.h"

#include "app/settings/Settings.h"
#include "platform/Bundle.h"

#include <QDir>
#include <QFile>
#include <QLocale>

namespace {
std::function<QStringList()> &languagesProvider()
{
    static std::function<QStringList()> provider;
    return provider;
}

std::optional<QHash<QString, StringTable>> &loadedBundles()
{
    static std::optional<QHash<QString, StringTable>> tables;
    return tables;
}

// Reads one quoted string at position i, which points at the opening quote.
std::optional<QString> readQuoted(const QString &source, qsizetype &i)
{
    QString out;
    // On success i ends up just past the closing quote, where the caller goes on reading; without
    // a closing quote it ends at the end of the source.
    for (++i; i < source.size(); ++i) {
        const QChar c = source[i];
        if (c == QLatin1Char('"')) {
            ++i;
            return out;
        }
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (++i >= source.size())
            return std::nullopt;
        const QChar e = source[i];
        // Other escaped characters stand for themselves, which covers \" and \\.
        if (e == QLatin1Char('n')) out += QLatin1Char('\n');
        else if (e == QLatin1Char('t')) out += QLatin1Char('\t');
        else out += e;
    }
    return std::nullopt;
}

void skipSpaceAndComments(const QString &source, qsizetype &i)
{
    while (i < source.size()) {
        if (source[i].isSpace()) {
            ++i;
        } else if (source.mid(i, 2) == QLatin1String("//")) {
            while (i < source.size() && source[i] != QLatin1Char('\n'))
                ++i;
        } else if (source.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = source.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? source.size() : end + 2;
        } else {
            return;
        }
    }
}
}

namespace Localization {
QStringList systemLanguages()
{
    if (languagesProvider())
        return languagesProvider()();
    return QLocale::system().uiLanguages();
}

void setSystemLanguagesProvider(std::function<QStringList()> provider)
{
    languagesProvider() = std::move(provider);
}

StringTable parseStringTable(const QString &source)
{
    StringTable table;
    qsizetype i = 0;
    while (true) {
        skipSpaceAndComments(source, i);
        if (i >= source.size() || source[i] != QLatin1Char('"'))
            break;
        const std::optional<QString> key = readQuoted(source, i);
        skipSpaceAndComments(source, i);
        if (!key || i >= source.size() || source[i] != QLatin1Char('='))
            break;
        ++i;
        skipSpaceAndComments(source, i);
        if (i >= source.size() || source[i] != QLatin1Char('"'))
            break;
        const std::optional<QString> value = readQuoted(source, i);
        skipSpaceAndComments(source, i);
        if (!value || i >= source.size() || source[i] != QLatin1Char(';'))
            break;
        ++i;
        // Reached once the semicolon has been seen, so a broken entry adds nothing while the
        // entries before it stay. A repeated key takes its later text.
        table.insert(*key, *value);
    }
    return table;
}

const QHash<QString, StringTable> &bundles()
{
    auto &tables = loadedBundles();
    if (!tables) {
        // Set before anything is read, so a missing folder is remembered as well and not looked
        // for again at each lookup.
        tables.emplace();
        for (const QString &code : {QStringLiteral("ru"), QStringLiteral("en")}) {
            const QString folder = Bundle::resource(code, QStringLiteral("lproj"));
            if (folder.isEmpty())
                continue;
            // A language's table may be split over several files, one per subsystem.
            StringTable table;
            // Sorting by name fixes the merge order: when two files hold the same key, the text
            // from the later name wins.
            const QStringList files = QDir(folder).entryList({QStringLiteral("*.strings")}, QDir::Files, QDir::Name);
            for (const QString &name : files) {
                QFile file(folder + QLatin1Char('/') + name);
                if (file.open(QIODevice::ReadOnly))
                    table.insert(parseStringTable(QString::fromUtf8(file.readAll())));
            }
            tables->insert(code, table);
        }
    }
    return *tables;
}

void reloadBundles()
{
    // Destroys the tables, so a reference obtained from bundles earlier must not be used after
    // this.
    loadedBundles().reset();
}

QString text(const QString &key, AppLanguage language)
{
    const QString code = language.resolved(systemLanguages());
    const auto &tables = bundles();
    const auto table = tables.constFind(code);
    if (table == tables.constEnd())
        return key;
    return table->value(key, key);
}

void installPlatformTexts()
{
    PlatformText::setLookup(&L);
}
}

QString L(const QString &key)
{
    return Localization::text(key, Settings::shared().language());
}

QString Lf(const QString &key, const QList<FormatArg> &args)
{
    // The key also serves as the fallback when formatting fails, so the caller gets a string to
    // show in either case.
    return formatChecked(L(key), args).value_or(key);
}
