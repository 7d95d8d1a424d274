/*
 * Turns the bytes of a .docx into a parsed document part and back, with unzip and zip working on a
 * temporary copy. Opening reads the document entry and, if it is there, the styles entry, from
 * which the heading levels come. An edit builds a new package around an edited copy of the part
 * and takes over the archive and the levels. Saving puts the serialized part into a copy of the
 * original archive, so the other entries stay as they were read. Results are compared with what
 * was expected before they are handed out.
 */
#include "document/word/WordPackage.h"

#include "app/settings/Localization.h"
#include "document/word/WordDocumentPart.h"
#include "document/word/WordWorkspace.h"
#include "platform/ToolRunner.h"

namespace {
const QString unzipTool = QStringLiteral("/usr/bin/unzip");
const QString zipTool = QStringLiteral("/usr/bin/zip");
const QString documentEntry = QStringLiteral("word/document.xml");
const QString stylesEntry = QStringLiteral("word/styles.xml");

Error message(const char *key, int code)
{
    return Error(wordErrorDomain, code, L(QString::fromLatin1(key)));
}

// The listing, the extractions and the update all run through here and so share one time limit,
// one output limit and one failure error. The folder matters only to zip, which takes its entry
// name from a relative path.
QByteArray runTool(const QString &tool, const QStringList &arguments, const QString &folder = {})
{
    ToolRunner::Options options;
    options.workingFolder = folder;
    options.timeLimitMs = WordPackage::toolTimeLimitMs;
    options.outputLimitBytes = WordPackage::maxPartBytes;
    options.failure = WordError::invalid();
    return ToolRunner::run(tool, arguments, options);
}
}

namespace WordError {
Error invalid()
{
    return message("wordInvalid", invalidCode);
}

Error protectedStructure()
{
    return message("wordProtected", protectedStructureCode);
}

Error legacyFormat()
{
    return message("wordLegacy", legacyFormatCode);
}
}

const QString WordPackage::type = QStringLiteral("org.openxmlformats.wordprocessingml.document");

WordPackage::WordPackage(const QByteArray &data)
{
    QByteArray documentPart;
    std::optional<QByteArray> stylesPart;
    {
        // The inner block ends the workspace before parsing starts, so the temporary folder is
        // already gone while the tree is built.
        const WordWorkspace workspace;
        const QString source = workspace.write(QStringLiteral("source.docx"), data);
        // unzip would give two entries of one name one after the other; such an archive is
        // not a package anyone can read consistently.
        const QList<QByteArray> names = runTool(unzipTool, {QStringLiteral("-Z1"), source}).split('\n');
        // Whole lines are compared, so an entry that merely begins with this name does not count.
        // A count of 0 is refused as well: without this entry there is no text to show.
        if (names.count(documentEntry.toUtf8()) != 1)
            throw WordError::invalid();
        documentPart = runTool(unzipTool, {QStringLiteral("-p"), source, documentEntry});
        if (names.contains(stylesEntry.toUtf8())) {
            try {
                stylesPart = runTool(unzipTool, {QStringLiteral("-p"), source, stylesEntry});
            } catch (const Error &) {
                // No styles: no heading levels from styles.
            }
        }
    }
    archive = data;
    document = std::make_unique<WordDocumentPart>(documentPart);
    if (stylesPart)
        headingLevels = WordDocumentPart::readHeadingLevels(*stylesPart);
}

// The cache is not taken over from the source: its bytes belong to the text before the edit.
WordPackage::WordPackage(const WordPackage &source, std::unique_ptr<WordDocumentPart> edited)
    : archive(source.archive), document(std::move(edited)), changed(true), headingLevels(source.headingLevels)
{
}

WordPackage::WordPackage(const Frozen &frozen)
    : archive(frozen.archive), document(std::make_unique<WordDocumentPart>(frozen.documentPart)),
      changed(frozen.changed), headingLevels(frozen.headingLevels)
{
}

WordPackage::~WordPackage() = default;

WordPackage::Frozen WordPackage::freeze() const
{
    return {archive, document->serialize(), headingLevels, changed};
}

std::shared_ptr<const WordPackage> WordPackage::thaw(const Frozen &frozen)
{
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<const WordPackage>(new WordPackage(frozen));
}

const QString &WordPackage::text() const
{
    return document->text();
}

QList<OutlineEntry> WordPackage::outline() const
{
    return document->outline(headingLevels);
}

bool WordPackage::isForbiddenInXml(char16_t c)
{
    return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF;
}

std::shared_ptr<const WordPackage> WordPackage::replacing(TextRange range, const QString &replacement) const
{
    const QString &current = text();
    const qsizetype length = current.size();
    // The last test subtracts instead of adding, so a huge length cannot overflow. With 10 units
    // of text and location 8, length 2 passes and 3 is refused; location 10 with length 0 inserts
    // at the end.
    if (range.location < 0 || range.length < 0 || range.location > length || range.length > length - range.location)
        throw WordError::protectedStructure();
    for (const QChar c : replacement)
        if (c.unicode() == 0xFFFC || isForbiddenInXml(c.unicode()))
            throw WordError::protectedStructure();
    if (!document->canEncode(replacement))
        throw WordError::protectedStructure();

    // Worked out on the plain string alone, as a check on the edited part: "abcd" with range {1,
    // 2} and "X" must give "aXd". If the part reports any other text, the edit is dropped.
    QString expected = current;
    expected.replace(range.location, range.length, replacement);
    std::unique_ptr<WordDocumentPart> copy;
    try {
        copy = document->edited(range, replacement);
    } catch (const Error &error) {
        // An invalid result here comes from the edit, not from the opened file, so it is reported
        // as a refused edit. Other errors pass through unchanged.
        if (error.domain == wordErrorDomain && error.code == WordError::invalidCode)
            throw WordError::protectedStructure();
        throw;
    }
    if (copy->text() != expected)
        throw WordError::protectedStructure();
    return std::shared_ptr<const WordPackage>(new WordPackage(*this, std::move(copy)));
}

QByteArray WordPackage::data() const
{
    if (!changed)
        return archive;
    if (cachedData)
        return *cachedData;
    const QByteArray part = document->serialize();
    // What is written must read back to the text the editor shows.
    try {
        if (WordDocumentPart(part).text() != text())
            throw WordError::invalid();
    } catch (const Error &) {
        throw WordError::invalid();
    }
    QByteArray result;
    {
        const WordWorkspace workspace;
        const QString target = workspace.write(QStringLiteral("result.docx"), archive);
        // The folder must exist before the write, which creates no parent folders.
        workspace.makeFolder(QStringLiteral("word"));
        workspace.write(documentEntry, part);
        // Running in the workspace with a relative path makes the entry name exactly
        // "word/document.xml", so zip replaces the existing entry instead of adding one under
        // another name.
        runTool(zipTool, {QStringLiteral("-q"), target, documentEntry}, workspace.path());
        if (runTool(unzipTool, {QStringLiteral("-p"), target, documentEntry}) != part)
            throw WordError::invalid();
        result = workspace.read(QStringLiteral("result.docx"));
    }
    // Set only after both checks have passed: a failed build leaves no cache, and the next call
    // starts again.
    cachedData = result;
    return result;
}
