/*
 * Opens RTF bytes and turns an edited document back into RTF. Opening checks the signature,
 * screens the raw source for refused words, parses it, loads the result into a scratch
 * QTextDocument and reads that back as the baseline. Saving converts the edited document the same
 * way and writes new RTF only when it differs from the baseline.
 */
#include "document/rtf/RichTextContent.h"

#include "document/rtf/RtfErrors.h"
#include "document/rtf/RtfReader.h"
#include "document/rtf/RtfWriter.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

const QString RichTextContent::type = QStringLiteral("public.rtf");

bool RichTextContent::failsScreen(const QByteArray &data)
{
    // A doubled backslash is literal text, so \\pict does not match, and the trailing lookahead
    // keeps \pict from matching inside a longer word such as \pictx.
    static const QRegularExpression screen(
        QStringLiteral(R"((?<!\\)\\(?:pict|object|shp|header|headerl|headerr|headerf|footer|footerl|footerr|footerf|footnote|annotation|nonshppict|shppict|revised|deleted)(?![A-Za-z]))"));
    // Invalid UTF-8 becomes U+FFFD, as the screen reads the source as text.
    return screen.match(QString::fromUtf8(data)).hasMatch();
}

RichTextContent::RichTextContent(const QByteArray &data)
{
    if (!data.startsWith("{\\rtf"))
        throw RtfErrors::invalid();
    if (failsScreen(data))
        throw unsupportedError();
    RtfReader::Result result = RtfReader::read(data);
    QTextDocument document;
    result.text.loadInto(document);
    checkAttachments(document);
    m_originalData = data;
    // The stored text goes through the document exactly as an edited one will, so an
    // unchanged text compares equal.
    m_originalText = RichText::fromDocument(document);
    m_documentAttributes = std::move(result.attributes);
}

QByteArray RichTextContent::data(const QTextDocument &text) const
{
    const RichText current = RichText::fromDocument(text);
    if (current == m_originalText)
        return m_originalData;
    // Only an edited text gets this far; the baseline passed the same check on opening.
    checkAttachments(current);
    // Works on a copy, so the attributes as read stay unchanged for the next save.
    DocumentAttributes attributes = m_documentAttributes;
    attributes.insert(DocumentAttribute::documentType, DocumentAttribute::rtfDocumentType);
    return RtfWriter::write(current, attributes);
}

Error RichTextContent::unsupportedError()
{
    return RtfErrors::unsupported();
}

void RichTextContent::checkAttachments(const QTextDocument &text)
{
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (RichText::isAttachment(it.fragment().charFormat()))
                throw unsupportedError();
        }
    }
}

void RichTextContent::checkAttachments(const RichText &text)
{
    if (text.hasAttachment())
        throw unsupportedError();
}
