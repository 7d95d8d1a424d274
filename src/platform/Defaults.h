#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <memory>

// The user-defaults store: stored values in an INI file over registered defaults that are
// never written. Readers follow the conventions the preferences rely on: a number that does
// not parse reads as 0, and only a real "true" value reads as true.
class Defaults {
public:
    explicit Defaults(const QString &filePath);

    // The application's own store in the user's config folder.
    static Defaults &standard();

    void registerDefaults(const QVariantMap &values);

    bool contains(const QString &key) const;  // stored, not registered
    QVariant object(const QString &key) const;
    QString string(const QString &key) const;
    double number(const QString &key) const;
    bool boolean(const QString &key) const;
    std::optional<QStringList> stringArray(const QString &key) const;

    void set(const QString &key, const QVariant &value);
    void remove(const QString &key);
    void sync();

    QString filePath() const;

    // Sees every write in order; lets tests check what a change wrote.
    std::function<void(const QString &key)> onWrite;

private:
    std::unique_ptr<QSettings> store;
    QVariantMap registered;
};
