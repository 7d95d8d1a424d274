/*
 * Keeps settings in an INI file, with registered fallbacks in memory. object() is the common
 * lookup, stored value before registered one, and the typed readers convert what it returns.
 * Values read from the file usually arrive as text, so those readers parse strings as well as real
 * types.
 */
#include "platform/Defaults.h"

#include <QDir>
#include <QStandardPaths>

Defaults::Defaults(const QString &filePath)
    : store(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

Defaults &Defaults::standard()
{
    static Defaults instance(
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
            .filePath(QStringLiteral("Tavelin/Tavelin.conf")));
    return instance;
}

void Defaults::registerDefaults(const QVariantMap &values)
{
    // Registering a key again replaces its fallback and leaves the other keys alone.
    for (auto it = values.begin(); it != values.end(); ++it)
        registered.insert(it.key(), it.value());
}

bool Defaults::contains(const QString &key) const
{
    return store->contains(key);
}

QVariant Defaults::object(const QString &key) const
{
    if (store->contains(key))
        return store->value(key);
    return registered.value(key);
}

QString Defaults::string(const QString &key) const
{
    const QVariant value = object(key);
    // Lists are turned away first because QVariant would convert a one-element list to its
    // element.
    if (!value.isValid() || value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList)
        return {};
    return value.toString();
}

double Defaults::number(const QString &key) const
{
    const QVariant value = object(key);
    // A real bool would become the text "true" or "false" below, which doesn't parse and would
    // read as 0.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    bool ok = false;
    const double result = value.toString().trimmed().toDouble(&ok);
    return ok ? result : 0;
}

bool Defaults::boolean(const QString &key) const
{
    const QVariant value = object(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed();
    // Text from the file counts too: "YES", "true" and "2" read as true, while "no", "0" and a
    // missing key read as false.
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok && number != 0;
}

std::optional<QStringList> Defaults::stringArray(const QString &key) const
{
    const QVariant value = object(key);
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() == QMetaType::QString)  // INI keeps a one-element list as plain text
        return QStringList{value.toString()};
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList list;
        for (const QVariant &item : value.toList()) {
            // One element that isn't a string rejects the whole list, so callers never get a
            // partial one.
            if (item.typeId() != QMetaType::QString)
                return std::nullopt;
            list << item.toString();
        }
        return list;
    }
    return std::nullopt;
}

void Defaults::set(const QString &key, const QVariant &value)
{
    store->setValue(key, value);
    // Called after the store has changed, so a listener that reads the key sees the new value.
    if (onWrite)
        onWrite(key);
}

void Defaults::remove(const QString &key)
{
    // The registered fallback shows through again afterwards. onWrite is told even when nothing
    // was stored.
    store->remove(key);
    if (onWrite)
        onWrite(key);
}

void Defaults::sync()
{
    store->sync();
}

QString Defaults::filePath() const
{
    return store->fileName();
}
