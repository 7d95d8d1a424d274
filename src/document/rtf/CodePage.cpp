/*
 * Turns bytes of a numbered code page into UTF-16 through iconv. decode asks converter for an open
 * handle, which is created on first use and kept in the hash until the destructor closes it.
 * Because handles carry conversion state and the hash changes during lookups, one decoder must not
 * be used from two threads at once.
 */
#include "document/rtf/CodePage.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace {
// iconv_open reports failure with this value rather than null, so null is no test for a missing
// converter.
const iconv_t noConverter = reinterpret_cast<iconv_t>(-1);

QByteArray iconvName(int codePage)
{
    switch (codePage) {
    case 10000: return QByteArrayLiteral("MACINTOSH");
    case 1361: return QByteArrayLiteral("JOHAB");
    default: return "CP" + QByteArray::number(codePage);
    }
}
}

CodePageDecoder::~CodePageDecoder()
{
    for (void *c : std::as_const(converters))
        if (c != noConverter)
            iconv_close(static_cast<iconv_t>(c));
}

void *CodePageDecoder::converter(int codePage)
{
    // Failures are stored as well, so an unknown code page costs one iconv_open and not one per
    // run.
    auto it = converters.constFind(codePage);
    if (it != converters.constEnd())
        return it.value();
    void *c = noConverter;
    // Only the code pages RTF names; never a name taken from the file as it stands.
    if (codePage > 0 && codePage < 100000)
        c = iconv_open(Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "UTF-16LE" : "UTF-16BE", iconvName(codePage).constData());
    converters.insert(codePage, c);
    return c;
}

bool CodePageDecoder::isKnown(int codePage)
{
    return codePage == symbol || converter(codePage) != noConverter;
}

void CodePageDecoder::decode(int codePage, QByteArrayView bytes, QString &out)
{
    if (bytes.isEmpty())
        return;
    if (codePage == symbol) {
        // The byte 0xB7 becomes U+F0B7; the unsigned cast keeps bytes above 0x7F from turning
        // negative.
        for (char b : bytes)
            out.append(QChar(0xF000 + static_cast<unsigned char>(b)));
        return;
    }
    void *c = converter(codePage);
    if (c == noConverter)
        c = converter(fallback);
    // Without even the fallback converter, each byte becomes the character of the same number, so
    // no text is dropped.
    if (c == noConverter) {
        out.append(QString::fromLatin1(bytes.data(), bytes.size()));
        return;
    }
    iconv_t cd = static_cast<iconv_t>(c);
    // The handle is shared by all runs of its code page; this clears any shift state the previous
    // run left.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const qsizetype start = out.size();
    // Every code page RTF names gives at most one UTF-16 unit per byte, plus a pair rarely.
    out.resize(start + bytes.size() * 2 + 4);
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    char *outPtr = reinterpret_cast<char *>(out.data() + start);
    // Counted in bytes, two per UTF-16 unit: 3 input bytes get room for 10 units, so 20 bytes.
    size_t outLeft = size_t(bytes.size() * 2 + 4) * 2;
    // iconv moves both pointers and both counts as it goes, so after an error the loop resumes
    // exactly at the offending byte.
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG)
            break;  // cannot happen with the room given; stop rather than loop
        // An invalid or incomplete sequence: one replacement for its first byte, then go on.
        if (outLeft < 2)
            break;
        const char16_t replacement = 0xFFFD;
        memcpy(outPtr, &replacement, 2);
        outPtr += 2;
        outLeft -= 2;
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Trims the spare room: 6 bytes written leave 3 units after start.
    const qsizetype written = (outPtr - reinterpret_cast<char *>(out.data() + start)) / 2;
    out.resize(start + written);
}

int CodePageDecoder::forCharset(int charset)
{
    switch (charset) {
    case 2: return symbol;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0;
    }
}
