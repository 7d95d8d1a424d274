#pragma once

#include <QColor>
#include <QList>
#include <QString>

class QTextCharFormat;
class QTextDocument;

// The character properties a rich text keeps. Every run states its font, size and colour, so
// the editor's defaults never leak into a document.
struct CharFormat {
    enum class Underline { None, Single, Dotted, Dash, Wave, Double, Thick };
    enum class Vertical { Normal, Super, Sub };
    enum class Caps { Mixed, All, Small };

    QString family = QStringLiteral("Helvetica");
    double pointSize = 12;
    bool bold = false;
    bool italic = false;
    Underline underline = Underline::None;
    bool strike = false;
    QColor foreground = QColor(0, 0, 0);
    QColor background;  // invalid: none
    Vertical vertical = Vertical::Normal;
    double baselineOffset = 0;  // percent of the font height, as Qt takes it
    double letterSpacing = 0;   // points, absolute
    bool kerning = false;
    Caps caps = Caps::Mixed;
    bool hidden = false;
    bool outline = false;
    bool shadow = false;
    QString link;             // hyperlink target; empty: none
    bool attachment = false;  // an image or object: never written

    bool operator==(const CharFormat &other) const = default;
};

struct TabStop {
    enum class Kind { Left, Right, Center, Decimal };
    double position = 0;  // points
    Kind kind = Kind::Left;

    bool operator==(const TabStop &other) const = default;
};

// The paragraph properties a rich text keeps; lengths in points.
struct BlockFormat {
    enum class Alignment { Left, Center, Right, Justify };
    enum class LineHeight { Single, AtLeast, Exactly, Proportional, Leading };
    enum class Direction { Auto, LeftToRight, RightToLeft };

    Alignment alignment = Alignment::Left;
    double leftIndent = 0;
    double rightIndent = 0;
    double firstLineIndent = 0;
    double spaceBefore = 0;
    double spaceAfter = 0;
    LineHeight lineHeightKind = LineHeight::Single;
    double lineHeight = 0;  // points, or percent for Proportional
    QList<TabStop> tabs;
    Direction direction = Direction::Auto;
    bool pageBreakBefore = false;

    bool operator==(const BlockFormat &other) const = default;
};

struct TextRun {
    QString text;
    CharFormat format;

    bool operator==(const TextRun &other) const = default;
};

struct Paragraph {
    QList<TextRun> runs;  // maximal: neighbours differ in format, none is empty
    BlockFormat format;
    CharFormat mark;      // the paragraph mark's format, which an empty paragraph shows
    int table = -1;       // index into RichText::tables, or -1 outside tables
    int row = 0;
    int column = 0;

    QString text() const;
    bool operator==(const Paragraph &other) const = default;
};

struct TableShape {
    int rows = 0;
    int columns = 0;
    QList<int> cellEdges;  // right edge of each column, twips from the left margin

    bool operator==(const TableShape &other) const = default;
};

// The canonical rich-text value: the text as paragraphs of formatted runs, and the tables the
// paragraphs belong to. Two texts are equal when they have the same characters with the same
// properties over the same ranges, whatever fragments Qt keeps them in.
struct RichText {
    QList<Paragraph> paragraphs;
    QList<TableShape> tables;

    // The document converted back; the one way both sides of a comparison are made.
    static RichText fromDocument(const QTextDocument &document);
    // Replaces the document's contents with this text.
    void loadInto(QTextDocument &document) const;

    // The characters, paragraphs joined by "\n".
    QString text() const;
    bool hasAttachment() const;
    // An image or an object other than a table: what the content check refuses.
    static bool isAttachment(const QTextCharFormat &format);
    // Appends to the last paragraph, merging with its last run when the format is the same.
    void append(const QString &text, const CharFormat &format);

    bool operator==(const RichText &other) const = default;
};
