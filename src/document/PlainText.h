#pragma once

#include <QByteArray>
#include <QString>

// A plain-text file as read: strict UTF-8, its byte-order mark and its line-end convention,
// kept so that a save writes the file the way it was (an unchanged text gives the same bytes).
class PlainText {
public:
    enum class LineEnd { lf, crlf, cr };

    PlainText() = default;
    // Throws the undecodable-text error (261) when the bytes are not valid UTF-8.
    static PlainText decode(const QByteArray &bytes);

    // The text with every line end as "\n", as the storage holds it.
    QString text() const { return m_text; }
    bool hasByteOrderMark() const { return m_bom; }
    LineEnd lineEnd() const { return m_lineEnd; }

    // The bytes of a text in this file's conventions; the bytes as read when the text is the
    // one that was read.
    QByteArray encode(const QString &text) const;
    // After a write: the written text becomes the one "as read".
    void remember(const QString &text, const QByteArray &bytes);

private:
    QString m_text;
    QByteArray m_bytes;
    bool m_bom = false;
    bool m_known = false;
    LineEnd m_lineEnd = LineEnd::lf;
};
