/*
 * Builds the two RTF read errors, looking up the localized message on each call.
 */
#include "document/rtf/RtfErrors.h"

#include "app/settings/Localization.h"

namespace RtfErrors {
Error invalid()
{
    return Error::cocoa(CocoaError::fileReadCorruptFile, L(QStringLiteral("rtfInvalid")));
}

Error unsupported()
{
    return Error(rtfErrorDomain, unsupportedCode, L(QStringLiteral("rtfUnsupported")));
}
}
