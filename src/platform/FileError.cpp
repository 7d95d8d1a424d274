/*
 * Turns platform codes and errno values into errors whose text is looked up at the moment of the
 * call, so an error made before a lookup is installed carries the bare key.
 */
#include "platform/FileError.h"

#include "platform/PlatformText.h"

#include <cerrno>

Error fileError(int code)
{
    return Error::cocoa(code, PlatformText::text(Error::standardKey(code)));
}

Error readErrorFromErrno(int err)
{
    switch (err) {
    case ENOENT:
    // A path that runs through a plain file, as in "a.txt/b", counts as a missing file too.
    case ENOTDIR:
        return fileError(CocoaError::fileReadNoSuchFile);
    case EACCES:
    case EPERM:
        return fileError(CocoaError::fileReadNoPermission);
    default:
        return fileError(CocoaError::fileReadCorruptFile);
    }
}

Error writeErrorFromErrno(int err)
{
    switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
        return fileError(CocoaError::fileWriteNoPermission);
    case ENOSPC:
    case EDQUOT:
        return fileError(CocoaError::fileWriteOutOfSpace);
    default:
        return fileError(CocoaError::fileWriteUnknown);
    }
}
