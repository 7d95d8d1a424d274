// libFuzzer target for the RTF reader: any input must either be refused with our error or read
// to a text that the writer writes back to RTF that passes the screen and reads back equal.
#include "document/rtf/RichTextContent.h"
#include "document/rtf/RtfWriter.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Past the prefix check at once, so the fuzzer spends its time in the reader.
    const QByteArray input = bytes.startsWith("{\\rtf") ? bytes : QByteArray("{\\rtf1 ") + bytes;
    try {
        const RichTextContent content(input);
        const QByteArray written = RtfWriter::write(content.originalText(), content.documentAttributes());
        if (RichTextContent::failsScreen(written)) {
            fprintf(stderr, "written RTF fails the screen\n");
            abort();
        }
        const RichTextContent again(written);
        if (!(again.originalText() == content.originalText())) {
            fprintf(stderr, "written RTF reads back different\n%s\n", written.constData());
            abort();
        }
    } catch (const Error &) {
    }
    return 0;
}
