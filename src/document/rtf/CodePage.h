#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>

// Decodes bytes of Windows and Mac code pages through iconv. One decoder keeps its converters
// open for the whole read.
class CodePageDecoder {
public:
    static constexpr int symbol = 2;  // the Symbol font's private mapping (U+F0xx)
    static constexpr int fallback = 1252;

    CodePageDecoder() = default;
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder &) = delete;
    CodePageDecoder &operator=(const CodePageDecoder &) = delete;

    // Appends the text of one run of bytes; a byte sequence the code page lacks becomes U+FFFD.
    void decode(int codePage, QByteArrayView bytes, QString &out);
    // Whether iconv knows the code page, so the reader can fall back to 1252 for the rest.
    bool isKnown(int codePage);

    // The code page of an RTF font character set; 0 for "the document's".
    static int forCharset(int charset);

private:
    void *converter(int codePage);

    QHash<int, void *> converters;
};
