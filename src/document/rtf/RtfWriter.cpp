/*
 * Turns a RichText and its attributes into an RTF document. Fonts and colours are gathered first,
 * because their tables stand ahead of the text that refers to them by index. After that come the
 * document attributes, then paragraphs and tables in order. Output collects in one buffer, where
 * delimit remembers whether the last control word still needs a space before text, and emitted
 * remembers the character formatting last written so that equal runs do not repeat it.
 */
#include "document/rtf/RtfWriter.h"

#include <QDateTime>
#include <QSizeF>
#include <charconv>
#include <optional>

namespace {
// The inverse of the reader's division by 20: 72 points become 1440. Clamping happens while the
// value is still a double, because converting one that does not fit an int is undefined.
int twips(double points)
{
    return int(qBound(-2.0e9, std::round(points * 20), 2.0e9));
}

class Writer {
public:
    Writer(const RichText &text, const DocumentAttributes &attributes) : text(text), attributes(attributes) {}

    QByteArray write()
    {
        out.reserve(text.paragraphs.size() * 64 + 1024);
        collectTables();
        raw("{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0");
        raw("{\\fonttbl");
        for (qsizetype i = 0; i < fonts.size(); ++i) {
            raw("{");
            word("f", int(i));
            word("fnil");
            word("fcharset", 0);
            escaped(fonts[i], true);
            raw(";}");
        }
        // The lone semicolon is entry 0, the automatic colour, which is why colourIndex counts
        // from 1.
        raw("}\n{\\colortbl;");
        for (const QColor &c : colours) {
            word("red", c.red());
            word("green", c.green());
            word("blue", c.blue());
            raw(";");
        }
        raw("}\n");
        writeAttributes();
        // writeTable consumes all paragraphs of its table and returns the next index. A table
        // number without a matching shape is written as ordinary paragraphs.
        for (qsizetype i = 0; i < text.paragraphs.size();) {
            if (text.paragraphs[i].table >= 0 && text.paragraphs[i].table < text.tables.size())
                i = writeTable(i);
            else
                writeParagraph(text.paragraphs[i++], false, false);
        }
        raw("}");
        return out;
    }

private:
    // For text that needs no separator after it, such as braces and line ends. It clears delimit,
    // so a control word passed through here must not be followed directly by letters or digits.
    void raw(const char *s)
    {
        out.append(s);
        delimit = false;
    }

    void word(const char *name)
    {
        out.append('\\');
        out.append(name);
        delimit = true;
    }

    void number(int n)
    {
        char digits[16];
        // to_chars writes no terminator and ignores the locale, so the digits are appended by
        // length. The longest int takes 11 characters with its sign.
        const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        out.append(digits, end - digits);
    }

    void word(const char *name, int parameter)
    {
        out.append('\\');
        out.append(name);
        number(parameter);
        delimit = true;
    }

    // A ";" would end a font table entry, so there it goes as \u59.
    void escaped(const QString &s, bool fontName = false)
    {
        for (QChar qc : s) {
            const char16_t c = qc.unicode();
            if (fontName && c == ';') {
                raw("\\u59?");
                continue;
            }
            switch (c) {
            case '\\': raw("\\\\"); continue;
            case '{': raw("\\{"); continue;
            case '}': raw("\\}"); continue;
            case '\t': word("tab"); continue;
            case 0x2028: word("line"); continue;
            case 0x00A0: raw("\\~"); continue;
            case 0x00AD: raw("\\-"); continue;
            case 0x2011: raw("\\_"); continue;
            default: break;
            }
            if (c >= 0x20 && c < 0x7F) {
                // Only a literal character needs the space: after \b, an "x" gives "\b x", while
                // an escape begins with a backslash that ends the word by itself. If the text
                // itself starts with a space, two are written, and the first is the separator.
                if (delimit)
                    out.append(' ');
                out.append(char(c));
                delimit = false;
            } else {
                out.append("\\u");
                number(qint16(c));
                out.append('?');
                delimit = false;
            }
        }
    }

    // Returns the family's position and appends it if new. Additions have to happen before the
    // font table is written, since an index handed out later would point past its end.
    int fontIndex(const QString &family)
    {
        const qsizetype i = fonts.indexOf(family);
        if (i >= 0)
            return int(i);
        fonts.append(family);
        return int(fonts.size()) - 1;
    }

    int colourIndex(const QColor &colour)
    {
        // Colours are compared by red, green and blue alone, so two that differ only in
        // transparency share one entry.
        const QRgb rgb = colour.rgb();
        for (qsizetype i = 0; i < colours.size(); ++i)
            if (colours[i].rgb() == rgb)
                return int(i) + 1;  // entry 0 is "auto"
        colours.append(QColor(rgb));
        return int(colours.size());
    }

    // Must visit the same families and colours as charFormat will ask for, paragraph marks
    // included, so that every lookup in the body finds an existing entry.
    void collectTables()
    {
        // The first family registered becomes font 0, which is the one \deff0 names.
        fontIndex(text.paragraphs.isEmpty() ? CharFormat{}.family : text.paragraphs.first().mark.family);
        for (const Paragraph &p : text.paragraphs) {
            for (const TextRun &run : p.runs) {
                fontIndex(run.format.family);
                colourIndex(run.format.foreground);
                if (run.format.background.isValid())
                    colourIndex(run.format.background);
            }
            fontIndex(p.mark.family);
            colourIndex(p.mark.foreground);
            if (p.mark.background.isValid())
                colourIndex(p.mark.background);
        }
    }

    void writeAttributes()
    {
        using namespace DocumentAttribute;
        auto size = [this](const QString &key, const char *w, const char *h) {
            const QVariant v = attributes.value(key);
            if (!v.canConvert<QSizeF>())
                return;
            const QSizeF s = v.toSizeF();
            word(w, twips(s.width()));
            word(h, twips(s.height()));
        };
        auto length = [this](const QString &key, const char *name) {
            bool ok = false;
            const double value = attributes.value(key).toDouble(&ok);
            if (ok)
                word(name, twips(value));
        };
        auto integer = [this](const QString &key, const char *name) {
            // A missing attribute fails the conversion just like an unsuitable one, so ok covers
            // both and the word is left out.
            bool ok = false;
            const int value = attributes.value(key).toInt(&ok);
            if (ok)
                word(name, value);
        };
        if (attributes.contains(paperSize))
            size(paperSize, "paperw", "paperh");
        length(leftMargin, "margl");
        length(rightMargin, "margr");
        length(topMargin, "margt");
        length(bottomMargin, "margb");
        if (attributes.contains(viewSize))
            size(viewSize, "vieww", "viewh");
        integer(viewMode, "viewkind");
        integer(viewZoom, "viewscale");
        length(defaultTabInterval, "deftab");
        // Kept so that the \info group can be taken back if no entry turns up; the buffer size
        // after its opening shows whether anything was added.
        QByteArray before = out;
        raw("\n{\\info");
        const qsizetype emptyInfo = out.size();
        for (const InfoString &entry : infoStrings()) {
            if (!attributes.contains(entry.key))
                continue;
            // \* lets a reader that does not know the word skip the whole group.
            raw(entry.key == company ? "{\\*\\" : "{\\");
            out.append(entry.word);
            // The name was appended directly, so the need for a space before the value has to be
            // noted by hand.
            delimit = true;
            escaped(attributes.value(entry.key).toString());
            raw("}");
        }
        for (const auto &[key, name] : {std::pair{creationTime, "creatim"}, std::pair{modificationTime, "revtim"}}) {
            const QDateTime time = attributes.value(key).toDateTime();
            if (!attributes.contains(key) || !time.isValid())
                continue;
            raw("{\\");
            out.append(name);
            word("yr", time.date().year());
            word("mo", time.date().month());
            word("dy", time.date().day());
            word("hr", time.time().hour());
            word("min", time.time().minute());
            word("sec", time.time().second());
            raw("}");
        }
        if (out.size() == emptyInfo)
            out = before;
        else
            raw("}");
        raw("\n");
    }

    // States a format in full. \plain has to come first because it resets everything, and after it
    // only properties that differ from the defaults need a word.
    void charFormat(const CharFormat &f)
    {
        using U = CharFormat::Underline;
        word("plain");
        word("f", fontIndex(f.family));
        word("fs", qBound(1, int(std::round(f.pointSize * 2)), 3276));
        word("cf", colourIndex(f.foreground));
        if (f.background.isValid()) {
            // The same index goes out under two words for the background; RtfReader accepts either
            // one.
            const int index = colourIndex(f.background);
            word("cb", index);
            word("chcbpat", index);
        }
        if (f.bold)
            word("b");
        if (f.italic)
            word("i");
        switch (f.underline) {
        case U::None: break;
        case U::Single: word("ul"); break;
        case U::Dotted: word("uld"); break;
        case U::Dash: word("uldash"); break;
        case U::Wave: word("ulwave"); break;
        case U::Double: word("uldb"); break;
        case U::Thick: word("ulth"); break;
        }
        if (f.strike)
            word("strike");
        if (f.vertical == CharFormat::Vertical::Super)
            word("super");
        else if (f.vertical == CharFormat::Vertical::Sub)
            word("sub");
        // The offset is a percentage of the font size and the result is in half-points: 25 at 12
        // points gives 25 * 12 / 50 = 6, or 3 points.
        const int raise = int(std::round(f.baselineOffset * f.pointSize / 50));
        if (raise > 0)
            word("up", qMin(raise, 3276));
        else if (raise < 0)
            word("dn", qMin(-raise, 3276));
        if (f.letterSpacing != 0)
            word("expndtw", qBound(-2000, twips(f.letterSpacing), 2000));
        if (f.kerning)
            word("kerning", 1);
        if (f.caps == CharFormat::Caps::All)
            word("caps");
        else if (f.caps == CharFormat::Caps::Small)
            word("scaps");
        if (f.hidden)
            word("v");
        if (f.outline)
            word("outl");
        if (f.shadow)
            word("shad");
        emitted = f;
    }

    // \pard clears the previous paragraph's settings, so default values are left out. \intbl must
    // come after it, since \pard also takes the paragraph out of the table.
    void blockFormat(const BlockFormat &f, bool inTable)
    {
        using A = BlockFormat::Alignment;
        using L = BlockFormat::LineHeight;
        // The break goes ahead of the paragraph, because the reader gives a \page to the paragraph
        // that follows it.
        if (f.pageBreakBefore)
            word("page");
        word("pard");
        if (inTable)
            word("intbl");
        switch (f.alignment) {
        case A::Left: break;
        case A::Center: word("qc"); break;
        case A::Right: word("qr"); break;
        case A::Justify: word("qj"); break;
        }
        auto length = [this](const char *name, double value) {
            if (value != 0)
                word(name, twips(value));
        };
        length("li", f.leftIndent);
        length("ri", f.rightIndent);
        length("fi", f.firstLineIndent);
        length("sb", f.spaceBefore);
        length("sa", f.spaceAfter);
        switch (f.lineHeightKind) {
        case L::Single: break;
        // \slmult has to follow \sl, as the reader goes back to absolute spacing at each \sl.
        case L::AtLeast: word("sl", twips(f.lineHeight)); word("slmult", 0); break;
        case L::Exactly: word("sl", -twips(f.lineHeight)); word("slmult", 0); break;
        // 150 percent becomes 360, matching the reader's division by 2.4.
        case L::Proportional: word("sl", int(std::round(f.lineHeight * 2.4))); word("slmult", 1); break;
        // No \slmult here: the reader would then recompute from an \sl of zero and replace the
        // leading with single spacing.
        case L::Leading: word("slleading", twips(f.lineHeight)); break;
        }
        for (const TabStop &tab : f.tabs) {
            if (tab.kind == TabStop::Kind::Right)
                word("tqr");
            else if (tab.kind == TabStop::Kind::Center)
                word("tqc");
            else if (tab.kind == TabStop::Kind::Decimal)
                word("tqdec");
            word("tx", twips(tab.position));
        }
        if (f.direction == BlockFormat::Direction::RightToLeft)
            word("rtlpar");
        else if (f.direction == BlockFormat::Direction::LeftToRight)
            word("ltrpar");
    }

    void runs(const QList<TextRun> &runs, qsizetype from, qsizetype to)
    {
        for (qsizetype i = from; i < to; ++i) {
            if (!emitted || !(*emitted == runs[i].format))
                charFormat(runs[i].format);
            escaped(runs[i].text);
        }
    }

    // Writes one paragraph: its block format, the runs grouped by link, and then the closing mark.
    // Neighbouring runs with the same link share one field, so a link with mixed formatting stays
    // in one piece.
    void writeParagraph(const Paragraph &p, bool inTable, bool endsCell)
    {
        blockFormat(p.format, inTable);
        emitted.reset();
        for (qsizetype i = 0; i < p.runs.size();) {
            const QString &link = p.runs[i].format.link;
            qsizetype j = i + 1;
            while (j < p.runs.size() && p.runs[j].format.link == link)
                ++j;
            if (link.isEmpty()) {
                runs(p.runs, i, j);
            } else {
                // The field's own groups scope the formatting, so it is stated afresh after it.
                QString instruction = QStringLiteral("HYPERLINK \"");
                for (QChar c : link) {
                    // Quotes and backslashes are escaped for the field's own syntax first, and
                    // escaped() then adds the RTF level. A single backslash in a link thus ends up
                    // as four in the file.
                    if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
                        instruction += QLatin1Char('\\');
                    instruction += c;
                }
                instruction += QLatin1Char('"');
                raw("{\\field{\\*\\fldinst{");
                escaped(instruction);
                raw("}}{\\fldrslt{");
                emitted.reset();
                runs(p.runs, i, j);
                raw("}}}");
                emitted.reset();
            }
            i = j;
        }
        // The mark has formatting of its own, stated before the closing word so that it is kept
        // even for a paragraph without runs.
        if (!emitted || !(*emitted == p.mark))
            charFormat(p.mark);
        // The last paragraph of a cell ends with \cell alone; a \par before it would add an empty
        // paragraph.
        word(endsCell ? "cell" : "par");
        raw("\n");
    }

    // Writes the unbroken stretch of paragraphs that share one table number and returns the index
    // after it. The first paragraph matches by definition, so the caller's loop moves on by at
    // least one.
    qsizetype writeTable(qsizetype first)
    {
        const int index = text.paragraphs[first].table;
        const TableShape &shape = text.tables[index];
        qsizetype end = first;
        while (end < text.paragraphs.size() && text.paragraphs[end].table == index)
            ++end;
        // One list of paragraph indexes per cell, row by row: with 3 columns, row 1 and column 2
        // land at 1 * 3 + 2 = 5. Widening before the multiplication avoids int overflow.
        QList<QList<qsizetype>> cells(qsizetype(shape.rows) * shape.columns);
        for (qsizetype i = first; i < end; ++i) {
            const Paragraph &p = text.paragraphs[i];
            if (p.row >= 0 && p.row < shape.rows && p.column >= 0 && p.column < shape.columns)
                cells[qsizetype(p.row) * shape.columns + p.column].append(i);
        }
        for (int r = 0; r < shape.rows; ++r) {
            word("trowd");
            for (int c = 0; c < shape.columns; ++c)
                word("cellx", c < shape.cellEdges.size() ? shape.cellEdges[c] : (c + 1) * 1440);
            raw("\n");
            for (int c = 0; c < shape.columns; ++c) {
                const QList<qsizetype> &cell = cells[qsizetype(r) * shape.columns + c];
                // An empty cell still needs its \cell, or later cells in the row would move one
                // column to the left.
                if (cell.isEmpty()) {
                    word("pard");
                    word("intbl");
                    word("cell");
                    raw("\n");
                }
                for (qsizetype k = 0; k < cell.size(); ++k)
                    writeParagraph(text.paragraphs[cell[k]], true, k == cell.size() - 1);
            }
            word("row");
            raw("\n");
        }
        return end;
    }

    // Both inputs are held by reference, so a Writer must not outlive them; write() below uses a
    // temporary that ends with the call.
    const RichText &text;
    const DocumentAttributes &attributes;
    QByteArray out;
    bool delimit = false;
    QStringList fonts;
    QList<QColor> colours;
    // Empty means that nothing can be assumed about the formatting in force, so the next run or
    // mark states its own in full.
    std::optional<CharFormat> emitted;
};
}

namespace RtfWriter {
QByteArray write(const RichText &text, const DocumentAttributes &attributes)
{
    return Writer(text, attributes).write();
}
}
