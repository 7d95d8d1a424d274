#pragma once

#include "platform/Error.h"

// The two errors of RTF reading, made afresh so their text follows the interface language.
namespace RtfErrors {
inline constexpr int unsupportedCode = 1;
// A file that is not RTF, or that breaks the reader's limits: corrupt file, "rtfInvalid".
Error invalid();
// Content the editor cannot keep: "Tavelin.RTF" code 1, "rtfUnsupported".
Error unsupported();
}
