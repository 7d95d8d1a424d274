#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The three kinds of document the application edits, as the default-applications section lists
// them: a fixed title and the content types each kind covers.
class FileAssociation {
public:
    enum Value { text, word, rtf };

    constexpr FileAssociation(Value value = text) : value(value) {}
    constexpr operator Value() const { return value; }

    static QList<FileAssociation> allCases();
    static std::optional<FileAssociation> fromRawValue(const QString &raw);
    QString rawValue() const;
    QString id() const { return rawValue(); }
    // Never localized.
    QString title() const;
    // The internal type names, in order.
    QStringList contentTypes() const;
    // The MIME types the desktop knows the content types by, in order and without repeats
    // (both plain-text types are text/plain here).
    QStringList mimeTypes() const;

private:
    Value value;
};
