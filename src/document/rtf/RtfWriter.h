#pragma once

#include "document/rtf/DocumentAttributes.h"
#include "document/rtf/RichText.h"

#include <QByteArray>

// Writes a rich text as RTF: ASCII only (everything else as \uN with \uc1), the document
// attributes in the header, tables as rows of cells. It never writes a word the content screen
// refuses, and what it writes reads back to an equal text.
namespace RtfWriter {
QByteArray write(const RichText &text, const DocumentAttributes &attributes = {});
}
