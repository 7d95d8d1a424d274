#pragma once

#include <QString>
#include <exception>

// The error value every failing operation throws or returns: a domain, a code and
// the localized text the user sees.
struct Error : std::exception {
    QString domain;
    int code = 0;
    QString description;

    Error() = default;
    Error(QString domain, int code, QString description);

    static Error cocoa(int code, const QString &description);
    // The string-table key of the standard text of a platform error code.
    static QString standardKey(int code);

    bool isCancel() const;
    const char *what() const noexcept override;
    bool operator==(const Error &other) const;

private:
    mutable QByteArray whatText;
};

inline const QString cocoaErrorDomain = QStringLiteral("NSCocoaErrorDomain");
inline const QString wordErrorDomain = QStringLiteral("Tavelin.Word");
inline const QString rtfErrorDomain = QStringLiteral("Tavelin.RTF");

// The platform's file and validation error numbers, kept as the rest of the system expects them.
namespace CocoaError {
inline constexpr int fileReadNoPermission = 257;
inline constexpr int fileReadCorruptFile = 259;
inline constexpr int fileReadNoSuchFile = 260;
inline constexpr int fileReadInapplicableStringEncoding = 261;
inline constexpr int fileWriteUnknown = 512;
inline constexpr int fileWriteNoPermission = 513;
inline constexpr int fileWriteOutOfSpace = 640;
inline constexpr int validation = 1570;
inline constexpr int userCancelled = 3072;
inline constexpr int featureUnsupported = 3328;
}
