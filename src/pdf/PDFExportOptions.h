#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// How a document was last exported to PDF; kept in its writing metadata.
struct PDFExportOptions {
    QString profile = QStringLiteral("manuscript");  // "manuscript", "article", "letter", "original"
    double marginMM = 25;                             // all four sides; valid from 10 to 45
    bool pageNumbers = true;
    QString paper = QStringLiteral("a4");             // "a4" or "letter"

    // Values are kept as stored; only rendering asks whether they are usable.
    bool valid() const;
    // The export window's profile choice: the preset's margin, then its page numbers.
    void selectProfile(const QString &newProfile);

    // Throws when the margin is not a finite number, which JSON can't hold.
    QJsonObject toJson() const;
    // All four members are required, each of its own JSON type.
    static std::optional<PDFExportOptions> fromJson(const QJsonValue &value);

    bool operator==(const PDFExportOptions &other) const = default;
};
