#pragma once

#include "platform/Error.h"

// A platform error with its standard localized text.
Error fileError(int code);

// The read error for an errno value: no such file, no permission, else a corrupt file.
Error readErrorFromErrno(int err);

// The write error for an errno value: no permission, out of space, else a generic failure.
Error writeErrorFromErrno(int err);
