/*
 * Converts the interface-language choice to and from its stored word and settles which string
 * table it means. Reading a word back compares it with what rawValue gives, so the two directions
 * can't drift apart.
 */
#include "app/settings/AppLanguage.h"

std::optional<AppLanguage> AppLanguage::fromRawValue(const QString &raw)
{
    for (AppLanguage language : allCases()) {
        if (language.rawValue() == raw)
            return language;
    }
    return std::nullopt;
}

QList<AppLanguage> AppLanguage::allCases()
{
    return {system, ru, en};
}

QString AppLanguage::rawValue() const
{
    switch (value) {
    case ru: return QStringLiteral("ru");
    case en: return QStringLiteral("en");
    case system: break;
    }
    return QStringLiteral("system");
}

QString AppLanguage::resolved(const QStringList &preferredLanguages) const
{
    if (value == ru)
        return QStringLiteral("ru");
    if (value == en)
        return QStringLiteral("en");
    // The first Russian or English entry in preference order wins: with "de-DE", "ru_RU", "en-US"
    // the first is passed over and "ru" is returned.
    for (QString identifier : preferredLanguages) {
        identifier.replace(QLatin1Char('_'), QLatin1Char('-'));
        const QStringList pieces = identifier.split(QLatin1Char('-'), Qt::SkipEmptyParts);
        if (pieces.isEmpty())
            continue;
        if (pieces.first() == QLatin1String("ru"))
            return QStringLiteral("ru");
        if (pieces.first() == QLatin1String("en"))
            return QStringLiteral("en");
    }
    return QStringLiteral("en");
}
