#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The interface language: follow the system, or fixed to Russian or English.
class AppLanguage {
public:
    enum Value { system, ru, en };

    constexpr AppLanguage(Value value = system) : value(value) {}
    constexpr operator Value() const { return value; }

    static std::optional<AppLanguage> fromRawValue(const QString &raw);
    static QList<AppLanguage> allCases();
    QString rawValue() const;

    // The code of the string table to use: always "ru" or "en".
    QString resolved(const QStringList &preferredLanguages) const;

private:
    Value value;
};
