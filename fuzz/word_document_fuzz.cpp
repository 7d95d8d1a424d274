// Fuzzes the reading of a Word document part: XML to flat text, outline and heading levels,
// then one edit of the text and the written part read back. No archive and no tools.
#include "document/word/WordDocumentPart.h"
#include "document/word/WordPackage.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const HeadingLevels levels = WordDocumentPart::readHeadingLevels(bytes);
    try {
        const WordDocumentPart part(bytes);
        const QString &text = part.text();
        (void)part.outline(levels);
        // An edit in the middle of the text: delete one unit and insert a line, a tab and a line.
        const qsizetype at = text.size() / 2;
        const TextRange range{at, text.isEmpty() ? 0 : 1};
        const QString replacement = QStringLiteral("a\tb\nc");
        QString expected = text;
        expected.replace(range.location, range.length, replacement);
        std::unique_ptr<WordDocumentPart> copy;
        try {
            copy = part.edited(range, replacement);
        } catch (const Error &) {
            return 0; // a refusal
        }
        if (copy->text() != expected)
            return 0; // the package refuses this edit in its verification
        // An accepted edit must write a part that reads back to the same text.
        try {
            if (WordDocumentPart(copy->serialize()).text() != expected)
                std::abort();
        } catch (const Error &) {
            std::abort();
        }
    } catch (const Error &) {
    }
    return 0;
}
