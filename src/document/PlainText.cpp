#include "document/PlainText.h"

#include "app/settings/Localization.h"
#include "platform/Error.h"

#include <QStringDecoder>

namespace {
const QByteArray byteOrderMark("\xEF\xBB\xBF");
}

PlainText PlainText::decode(const QByteArray &bytes)
{
    PlainText plain;
    plain.m_bom = bytes.startsWith(byteOrderMark);
    const QByteArrayView body = QByteArrayView(bytes).sliced(plain.m_bom ? byteOrderMark.size() : 0);
    // A second byte-order mark is content; the first one we keep aside ourselves.
    // Stateless, so that a sequence cut off at the end of the file is an error too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(body);
    if (decoder.hasError())
        throw Error::cocoa(CocoaError::fileReadInapplicableStringEncoding, L(QStringLiteral("utf8Error")));
    // The first line end sets the convention for the lines an edit adds.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\n'))
            break;
        if (text[i] == QLatin1Char('\r')) {
            plain.m_lineEnd = i + 1 < text.size() && text[i + 1] == QLatin1Char('\n') ? LineEnd::crlf : LineEnd::cr;
            break;
        }
    }
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    plain.m_text = text;
    plain.m_bytes = bytes;
    plain.m_known = true;
    return plain;
}

QByteArray PlainText::encode(const QString &text) const
{
    if (m_known && text == m_text)
        return m_bytes;
    QString written = text;
    if (m_lineEnd == LineEnd::crlf)
        written.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    else if (m_lineEnd == LineEnd::cr)
        written.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return (m_bom ? byteOrderMark : QByteArray()) + written.toUtf8();
}

void PlainText::remember(const QString &text, const QByteArray &bytes)
{
    m_text = text;
    m_bytes = bytes;
    m_known = true;
}
