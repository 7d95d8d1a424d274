#pragma once

#include "document/rtf/DocumentAttributes.h"
#include "document/rtf/RichText.h"
#include "platform/Error.h"

#include <QByteArray>

class QTextDocument;

// An opened RTF file: the bytes as read, the parsed text and the document attributes. It
// refuses at open what the editor cannot keep (pictures, objects, shapes, headers, footers,
// notes, comments, tracked changes, attachments, nested tables), and writes an unchanged text
// back as the file's own bytes.
class RichTextContent {
public:
    static const QString type;  // "public.rtf"

    // Throws Cocoa 259 with "rtfInvalid" for what is not RTF or breaks the reader's limits, and
    // unsupportedError() for refused content.
    explicit RichTextContent(const QByteArray &data);

    // The RTF file for the text: the original bytes when it equals the parsed text, otherwise
    // the text written with the file's document attributes. Throws unsupportedError() for an
    // attachment.
    QByteArray data(const QTextDocument &text) const;

    static Error unsupportedError();
    static void checkAttachments(const QTextDocument &text);
    static void checkAttachments(const RichText &text);
    // Whether the source holds a word of refused content where it can be a control word.
    static bool failsScreen(const QByteArray &data);

    const QByteArray &originalData() const { return m_originalData; }
    const RichText &originalText() const { return m_originalText; }
    const DocumentAttributes &documentAttributes() const { return m_documentAttributes; }

private:
    QByteArray m_originalData;
    RichText m_originalText;
    DocumentAttributes m_documentAttributes;
};
