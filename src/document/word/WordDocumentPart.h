#pragma once

#include "document/word/WordXml.h"
#include "platform/TextRange.h"
#include "document/word/OutlineEntry.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

// Paragraph style identifier to heading level 1 to 9.
using HeadingLevels = QHash<QString, int>;

// The parsed "word/document.xml" of a package with its flat text: the body's paragraphs in
// document order as plain text, and the map from every piece of it to the element that made it.
// Works on the XML alone, without an archive.
class WordDocumentPart {
public:
    enum class Kind { text, tab, lineBreak, paragraph, object };
    // One piece of the flat text; positions in UTF-16 code units.
    struct Unit {
        pugi::xml_node node;      // the element; for a separator, the paragraph it ends
        qsizetype paragraph = 0;  // index into paragraphs()
        qsizetype location = 0;
        qsizetype length = 0;
        Kind kind = Kind::text;

        qsizetype end() const { return location + length; }
    };

    // Parses and checks a document part; throws WordError::invalid() (no document, no body, no
    // paragraph, a document type declaration, too deep) or the parser's error.
    explicit WordDocumentPart(const QByteArray &xml);
    // A deep copy of the tree, with its own map.
    WordDocumentPart(const WordDocumentPart &other);
    WordDocumentPart &operator=(const WordDocumentPart &) = delete;

    const QString &text() const { return flatText; }
    const std::vector<Unit> &units() const { return textUnits; }
    const std::vector<pugi::xml_node> &paragraphs() const { return bodyParagraphs; }
    QList<OutlineEntry> outline(const HeadingLevels &levels) const;

    // A copy of the part whose tree is edited so that the range of the flat text holds the
    // replacement, with its map rebuilt; the caller verifies the copy's text. Throws
    // WordError::protectedStructure() for a refusal. Never changes this part.
    std::unique_ptr<WordDocumentPart> edited(TextRange range, const QString &replacement) const;
    QByteArray serialize() const { return WordXml::serialize(part); }
    bool canEncode(const QString &text) const { return WordXml::canEncode(part, text); }

    // The heading levels of a styles part; never fails (a bad part gives none).
    static HeadingLevels readHeadingLevels(const QByteArray &styles);
    // A decimal integer: an optional sign and digits, nothing else; values too large for the
    // type saturate so they stay out of every level range.
    static std::optional<qint64> parseInteger(std::string_view text);

private:
    struct TreeOnly {};
    WordDocumentPart(const WordDocumentPart &other, TreeOnly);
    void rebuild();
    // The node of this part's tree at the place of a node of another part's identical tree.
    pugi::xml_node counterpart(pugi::xml_node other) const;
    pugi::xml_node body() const;

    WordXml::Part part;
    std::vector<Unit> textUnits;
    std::vector<pugi::xml_node> bodyParagraphs;
    QString flatText;
};
