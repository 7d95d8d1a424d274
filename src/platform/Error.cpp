/*
 * Builds the error value, maps platform codes to string-table keys and renders an error as one
 * line of text for what(). Equality takes in the description, so the same code with a different
 * text compares unequal.
 */
#include "platform/Error.h"

Error::Error(QString domain, int code, QString description)
    : domain(std::move(domain)), code(code), description(std::move(description))
{
}

Error Error::cocoa(int code, const QString &description)
{
    return Error(cocoaErrorDomain, code, description);
}

QString Error::standardKey(int code)
{
    switch (code) {
    case CocoaError::fileReadNoPermission: return QStringLiteral("errorReadNoPermission");
    case CocoaError::fileReadCorruptFile: return QStringLiteral("errorCorruptFile");
    case CocoaError::fileReadNoSuchFile: return QStringLiteral("errorNoSuchFile");
    case CocoaError::fileReadInapplicableStringEncoding: return QStringLiteral("utf8Error");
    case CocoaError::fileWriteNoPermission: return QStringLiteral("errorWriteNoPermission");
    case CocoaError::fileWriteOutOfSpace: return QStringLiteral("errorOutOfSpace");
    case CocoaError::userCancelled: return QStringLiteral("errorCancelled");
    case CocoaError::featureUnsupported: return QStringLiteral("errorUnsupported");
    // Takes in fileWriteUnknown and also codes with no case here, such as validation.
    default: return QStringLiteral("errorWriteUnknown");
    }
}

bool Error::isCancel() const
{
    // The code alone isn't enough, since another domain may use the same number for something
    // else.
    return domain == cocoaErrorDomain && code == CocoaError::userCancelled;
}

const char *Error::what() const noexcept
{
    // Kept in the mutable member because the returned pointer must outlive this call; the next
    // what() on the same object replaces the text.
    whatText = QStringLiteral("%1 %2: %3").arg(domain).arg(code).arg(description).toUtf8();
    return whatText.constData();
}

bool Error::operator==(const Error &other) const
{
    return domain == other.domain && code == other.code && description == other.description;
}
