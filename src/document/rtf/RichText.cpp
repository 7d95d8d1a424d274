/*
 * Converts between RichText, a flat list of paragraphs with runs and table positions, and
 * QTextDocument. fromDocument walks the frames and turns each block into a Paragraph tagged with
 * its table index, row and column; loadInto replays that list through a cursor, taking
 * neighbouring paragraphs of one table together. The toQt and fromQt pairs have to change
 * together, because custom properties written by one are read by the other. Lengths are in points,
 * except cell edges, which are twentieths of a point counted from the table's left side.
 */
#include "document/rtf/RichText.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <cmath>

namespace {
// What Qt cannot hold itself rides along as custom properties, so a save writes it back.
enum Property {
    // The numbers start above UserProperty, the range Qt leaves to applications. Each must stay
    // distinct, or one value would overwrite another in the same format.
    exactPointSize = QTextFormat::UserProperty + 1,
    underlineKind,
    hiddenText,
    outlineText,
    shadowText,
    tableCellEdges,
};

// Optional traits are set only when present, since an absent property reads back as the default in
// fromQt.
QTextCharFormat toQt(const CharFormat &f)
{
    QTextCharFormat q;
    // Comes first because the assignment replaces the whole format; anything set earlier would be
    // lost.
    if (f.attachment) {
        QTextImageFormat image;
        image.setName(QStringLiteral("attachment"));
        q = image;
    }
    q.setFontFamilies(QStringList{f.family});
    // Qt's pixel size is a whole number, so 10.5 points is shown as 11 while the exact 10.5 goes
    // into the custom property. The lower bound keeps tiny sizes from rounding to 0.
    q.setProperty(QTextFormat::FontPixelSize, qMax(1, qRound(f.pointSize)));
    q.setProperty(exactPointSize, f.pointSize);
    q.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
    q.setFontItalic(f.italic);
    switch (f.underline) {
    case CharFormat::Underline::None: q.setUnderlineStyle(QTextCharFormat::NoUnderline); break;
    case CharFormat::Underline::Dotted: q.setUnderlineStyle(QTextCharFormat::DotLine); break;
    case CharFormat::Underline::Dash: q.setUnderlineStyle(QTextCharFormat::DashUnderline); break;
    case CharFormat::Underline::Wave: q.setUnderlineStyle(QTextCharFormat::WaveUnderline); break;
    // Kinds without a Qt style of their own are drawn as a single line; the property set below
    // remembers which kind it really was.
    default: q.setUnderlineStyle(QTextCharFormat::SingleUnderline); break;
    }
    q.setProperty(underlineKind, int(f.underline));
    q.setFontStrikeOut(f.strike);
    q.setForeground(f.foreground);
    if (f.background.isValid())
        q.setBackground(f.background);
    q.setVerticalAlignment(f.vertical == CharFormat::Vertical::Super ? QTextCharFormat::AlignSuperScript
                           : f.vertical == CharFormat::Vertical::Sub ? QTextCharFormat::AlignSubScript
                                                                      : QTextCharFormat::AlignNormal);
    if (f.baselineOffset != 0)
        q.setBaselineOffset(f.baselineOffset);
    if (f.letterSpacing != 0) {
        q.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        q.setFontLetterSpacing(f.letterSpacing);
    }
    q.setFontKerning(f.kerning);
    q.setFontCapitalization(f.caps == CharFormat::Caps::All     ? QFont::AllUppercase
                            : f.caps == CharFormat::Caps::Small ? QFont::SmallCaps
                                                                : QFont::MixedCase);
    if (f.hidden)
        q.setProperty(hiddenText, true);
    if (f.outline)
        q.setProperty(outlineText, true);
    if (f.shadow)
        q.setProperty(shadowText, true);
    if (!f.link.isEmpty()) {
        q.setAnchor(true);
        q.setAnchorHref(f.link);
    }
    return q;
}

// Also has to cope with formats that never went through toQt, such as those from a paste or an
// editing command, so the custom properties are hints that are checked against Qt's own values.
CharFormat fromQt(const QTextCharFormat &q)
{
    CharFormat f;
    const QStringList families = q.fontFamilies().toStringList();
    if (!families.isEmpty())
        f.family = families.first();
    const QVariant exact = q.property(exactPointSize);
    const QVariant pixels = q.property(QTextFormat::FontPixelSize);
    // The exact size counts only while it still rounds to the pixel size. With 10.5 stored beside
    // 11 pixels the result is 10.5; if an edit then sets 14 pixels, the stored value no longer
    // matches and the result is 14.
    if (exact.isValid() && pixels.toInt() == qMax(1, qRound(exact.toDouble())))
        f.pointSize = exact.toDouble();
    else if (pixels.isValid())
        f.pointSize = pixels.toInt();
    else if (q.hasProperty(QTextFormat::FontPointSize))
        f.pointSize = q.fontPointSize();
    // Fonts have more weights than the model, so everything from DemiBold up counts as bold.
    f.bold = q.fontWeight() >= QFont::DemiBold;
    f.italic = q.fontItalic();
    const QTextCharFormat::UnderlineStyle style = q.underlineStyle();
    // Qt's style decides whether there is an underline at all: removing it in the editor leaves
    // the stored kind behind, which must not bring the line back.
    if (style != QTextCharFormat::NoUnderline) {
        const int kind = q.intProperty(underlineKind);
        // A missing property reads as 0, and that or a number above Thick falls back to the
        // nearest kind for Qt's style.
        f.underline = kind > 0 && kind <= int(CharFormat::Underline::Thick) ? CharFormat::Underline(kind)
                      : style == QTextCharFormat::DotLine                  ? CharFormat::Underline::Dotted
                      : style == QTextCharFormat::DashUnderline            ? CharFormat::Underline::Dash
                      : style == QTextCharFormat::WaveUnderline            ? CharFormat::Underline::Wave
                                                                           : CharFormat::Underline::Single;
    }
    f.strike = q.fontStrikeOut();
    // Without a brush the model's default colour stays; asking Qt anyway would give the colour of
    // an empty brush.
    if (q.hasProperty(QTextFormat::ForegroundBrush))
        f.foreground = q.foreground().color();
    // A brush may be present yet paint nothing, and its colour would then show up as a background
    // that nobody sees.
    if (q.hasProperty(QTextFormat::BackgroundBrush) && q.background().style() != Qt::NoBrush)
        f.background = q.background().color();
    f.vertical = q.verticalAlignment() == QTextCharFormat::AlignSuperScript ? CharFormat::Vertical::Super
                 : q.verticalAlignment() == QTextCharFormat::AlignSubScript ? CharFormat::Vertical::Sub
                                                                            : CharFormat::Vertical::Normal;
    if (q.hasProperty(QTextFormat::TextBaselineOffset))
        f.baselineOffset = q.baselineOffset();
    // Percentage spacing is passed over, because the model's value is an absolute distance and 100
    // percent would be read as 100 points.
    if (q.hasProperty(QTextFormat::FontLetterSpacing) && q.fontLetterSpacingType() == QFont::AbsoluteSpacing)
        f.letterSpacing = q.fontLetterSpacing();
    f.kerning = q.fontKerning();
    f.caps = q.fontCapitalization() == QFont::AllUppercase ? CharFormat::Caps::All
             : q.fontCapitalization() == QFont::SmallCaps  ? CharFormat::Caps::Small
                                                           : CharFormat::Caps::Mixed;
    f.hidden = q.boolProperty(hiddenText);
    f.outline = q.boolProperty(outlineText);
    f.shadow = q.boolProperty(shadowText);
    if (q.isAnchor())
        f.link = q.anchorHref();
    f.attachment = RichText::isAttachment(q);
    return f;
}

QTextBlockFormat toQt(const BlockFormat &f)
{
    QTextBlockFormat q;
    q.setAlignment(f.alignment == BlockFormat::Alignment::Center    ? Qt::AlignHCenter
                   : f.alignment == BlockFormat::Alignment::Right   ? Qt::AlignRight
                   : f.alignment == BlockFormat::Alignment::Justify ? Qt::AlignJustify
                                                                    : Qt::AlignLeft);
    q.setLeftMargin(f.leftIndent);
    q.setRightMargin(f.rightIndent);
    q.setTextIndent(f.firstLineIndent);
    q.setTopMargin(f.spaceBefore);
    q.setBottomMargin(f.spaceAfter);
    // Single sets no line height, which fromQt in turn reads back as Single.
    switch (f.lineHeightKind) {
    case BlockFormat::LineHeight::Single: break;
    case BlockFormat::LineHeight::AtLeast: q.setLineHeight(f.lineHeight, QTextBlockFormat::MinimumHeight); break;
    case BlockFormat::LineHeight::Exactly: q.setLineHeight(f.lineHeight, QTextBlockFormat::FixedHeight); break;
    case BlockFormat::LineHeight::Proportional:
        q.setLineHeight(f.lineHeight, QTextBlockFormat::ProportionalHeight);
        break;
    case BlockFormat::LineHeight::Leading:
        q.setLineHeight(f.lineHeight, QTextBlockFormat::LineDistanceHeight);
        break;
    }
    if (!f.tabs.isEmpty()) {
        QList<QTextOption::Tab> tabs;
        for (const TabStop &tab : f.tabs) {
            switch (tab.kind) {
            case TabStop::Kind::Left: tabs.append(QTextOption::Tab(tab.position, QTextOption::LeftTab)); break;
            case TabStop::Kind::Right: tabs.append(QTextOption::Tab(tab.position, QTextOption::RightTab)); break;
            case TabStop::Kind::Center: tabs.append(QTextOption::Tab(tab.position, QTextOption::CenterTab)); break;
            // Qt has no decimal tab, so it becomes a delimiter tab that aligns on a full stop.
            // Reading back maps any delimiter tab to Decimal, whatever its character.
            case TabStop::Kind::Decimal:
                tabs.append(QTextOption::Tab(tab.position, QTextOption::DelimiterTab, QLatin1Char('.')));
                break;
            }
        }
        q.setTabPositions(tabs);
    }
    // Auto leaves the property unset, so Qt goes by the text itself and fromQt finds Auto again.
    if (f.direction != BlockFormat::Direction::Auto)
        q.setLayoutDirection(f.direction == BlockFormat::Direction::RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    if (f.pageBreakBefore)
        q.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    return q;
}

BlockFormat fromQt(const QTextBlockFormat &q)
{
    BlockFormat f;
    // The alignment may also carry vertical flags, which would make the comparisons below fail.
    const Qt::Alignment horizontal = q.alignment() & Qt::AlignHorizontal_Mask;
    f.alignment = horizontal == Qt::AlignHCenter                                  ? BlockFormat::Alignment::Center
                  : horizontal == Qt::AlignRight || horizontal == Qt::AlignTrailing ? BlockFormat::Alignment::Right
                  : horizontal == Qt::AlignJustify                                ? BlockFormat::Alignment::Justify
                                                                                  : BlockFormat::Alignment::Left;
    f.leftIndent = q.leftMargin();
    f.rightIndent = q.rightMargin();
    f.firstLineIndent = q.textIndent();
    f.spaceBefore = q.topMargin();
    f.spaceAfter = q.bottomMargin();
    switch (q.lineHeightType()) {
    case QTextBlockFormat::MinimumHeight: f.lineHeightKind = BlockFormat::LineHeight::AtLeast; break;
    case QTextBlockFormat::FixedHeight: f.lineHeightKind = BlockFormat::LineHeight::Exactly; break;
    case QTextBlockFormat::ProportionalHeight: f.lineHeightKind = BlockFormat::LineHeight::Proportional; break;
    case QTextBlockFormat::LineDistanceHeight: f.lineHeightKind = BlockFormat::LineHeight::Leading; break;
    default: break;
    }
    // For Single the number in the format means nothing, so the model keeps its default and equal
    // paragraphs compare equal.
    if (f.lineHeightKind != BlockFormat::LineHeight::Single)
        f.lineHeight = q.lineHeight();
    for (const QTextOption::Tab &tab : q.tabPositions()) {
        TabStop stop{tab.position, TabStop::Kind::Left};
        if (tab.type == QTextOption::RightTab)
            stop.kind = TabStop::Kind::Right;
        else if (tab.type == QTextOption::CenterTab)
            stop.kind = TabStop::Kind::Center;
        else if (tab.type == QTextOption::DelimiterTab)
            stop.kind = TabStop::Kind::Decimal;
        f.tabs.append(stop);
    }
    if (q.hasProperty(QTextFormat::LayoutDirection) && q.layoutDirection() != Qt::LayoutDirectionAuto)
        f.direction = q.layoutDirection() == Qt::RightToLeft ? BlockFormat::Direction::RightToLeft
                                                             : BlockFormat::Direction::LeftToRight;
    // The policy is a set of flags, so the bit is tested; a break after the paragraph may be set
    // beside it.
    f.pageBreakBefore = q.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
    return f;
}

// Reads one block without its place in a table; callers fill in table, row and column afterwards.
Paragraph paragraphOf(const QTextBlock &block)
{
    Paragraph p;
    p.format = fromQt(block.blockFormat());
    p.mark = fromQt(block.charFormat());
    // A paragraph mark is never an attachment or a link (after a table Qt reports the table's
    // own object here; a mark inside a field's result takes the field's link).
    p.mark.attachment = false;
    p.mark.link.clear();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid() || fragment.length() == 0)
            continue;
        const CharFormat format = fromQt(fragment.charFormat());
        // Qt can split text where the model sees no difference, so neighbours are compared after
        // conversion. Fragments "ab" and "cd" with equal formats become the one run "abcd", which
        // keeps adjacent runs distinct, as append does.
        if (!p.runs.isEmpty() && p.runs.last().format == format)
            p.runs.last().text += fragment.text();
        else
            p.runs.append({fragment.text(), format});
    }
    return p;
}

// Declared ahead because appendTable and appendFrame call each other.
void appendFrame(RichText &text, QTextFrame *frame, int table, int row, int column);

void appendTable(RichText &text, QTextTable *table)
{
    // The index the shape will have once appended. It stays right during the walk below, since a
    // table met inside a cell is flattened and adds no shape.
    const int index = int(text.tables.size());
    TableShape shape{table->rows(), table->columns(), {}};
    const QVariantList edges = table->format().property(tableCellEdges).toList();
    // The saved edges are used only if there is still one per column. After a column was added or
    // removed they no longer fit and are worked out from the widths.
    if (edges.size() == shape.columns) {
        for (const QVariant &edge : edges)
            shape.cellEdges.append(edge.toInt());
    } else {
        double right = 0;
        const QList<QTextLength> widths = table->format().columnWidthConstraints();
        for (int c = 0; c < shape.columns; ++c) {
            const QTextLength width = c < widths.size() ? widths[c] : QTextLength();
            // Edges are running sums, not widths: columns of 72 and 36 points give 1440 and 2160.
            // A column without a fixed width counts as 72 points, one inch.
            right += width.type() == QTextLength::FixedLength ? width.rawValue() : 72;
            shape.cellEdges.append(qRound(right * 20));
        }
    }
    text.tables.append(shape);
    for (int r = 0; r < shape.rows; ++r) {
        for (int c = 0; c < shape.columns; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // For every position under a merged cell Qt returns that same cell, with its top left
            // position. Only there is it read, or its text would be repeated for each row and
            // column it spans.
            if (cell.row() != r || cell.column() != c)
                continue;  // covered by a spanning cell
            for (auto it = cell.begin(); !it.atEnd(); ++it) {
                if (it.currentFrame())
                    appendFrame(text, it.currentFrame(), index, r, c);
                else if (it.currentBlock().isValid()) {
                    Paragraph p = paragraphOf(it.currentBlock());
                    p.table = index;
                    p.row = r;
                    p.column = c;
                    text.paragraphs.append(p);
                }
            }
        }
    }
}

// Frames other than tables, and tables inside cells (which only a paste can bring), are read
// as plain paragraphs of where they stand.
void appendFrame(RichText &text, QTextFrame *frame, int table, int row, int column)
{
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        // The iterator gives either a child frame or a block. A negative table index means the
        // walk is outside any table, the only place where a table keeps its shape; inside a cell
        // it takes the last frame branch, and its paragraphs carry the outer table's position.
        if (auto *inner = qobject_cast<QTextTable *>(it.currentFrame()); inner && table < 0)
            appendTable(text, inner);
        else if (it.currentFrame())
            appendFrame(text, it.currentFrame(), table, row, column);
        else if (it.currentBlock().isValid()) {
            Paragraph p = paragraphOf(it.currentBlock());
            p.table = table;
            p.row = row;
            p.column = column;
            text.paragraphs.append(p);
        }
    }
}

// A text has few distinct formats; building Qt's format once for each saves most of a load.
class FormatCache {
public:
    // The reference points into the list and holds only until the next call, which may add or
    // remove entries. Callers hand it straight to the cursor.
    const QTextCharFormat &operator()(const CharFormat &format)
    {
        for (const auto &entry : entries)
            if (entry.first == format)
                return entry.second;
        // Drops the entry added first, not the one unused longest. The small limit keeps the
        // linear search cheap even for a text with very many formats.
        if (entries.size() >= 32)
            entries.removeFirst();
        entries.append({format, toQt(format)});
        return entries.last().second;
    }

private:
    QList<std::pair<CharFormat, QTextCharFormat>> entries;
};

void insertRuns(QTextCursor &cursor, const Paragraph &p, FormatCache &formats)
{
    // insertText moves the cursor past what it inserts, so the runs follow one another. A line
    // feed inside a run would start a new block, so paragraphs have to be split beforehand.
    for (const TextRun &run : p.runs)
        cursor.insertText(run.text, formats(run.format));
}

QTextTableFormat tableFormat(const TableShape &shape)
{
    QTextTableFormat format;
    format.setBorderCollapse(true);
    format.setBorder(0.5);
    format.setCellPadding(4);
    QList<QTextLength> widths;
    QVariantList edges;
    int left = 0;
    for (int edge : shape.cellEdges) {
        // Turns running edges back into widths: 1440 and 2160 give 72 and 36 points. If an edge
        // lies at or before the previous one, the column still gets a twentieth of a point, as a
        // width must be positive.
        widths.append(QTextLength(QTextLength::FixedLength, qMax(1, edge - left) / 20.0));
        edges.append(edge);
        left = edge;
    }
    format.setColumnWidthConstraints(widths);
    // The edges are kept as they came, so a clamped width or a rounding does not change them when
    // the document is read back.
    format.setProperty(tableCellEdges, edges);
    return format;
}
}

bool RichText::isAttachment(const QTextCharFormat &format)
{
    // Tables and their cells are objects too, but no attachments.
    const int object = format.objectType();
    return format.isImageFormat() || object == QTextFormat::ImageObject || object >= QTextFormat::UserObject;
}

QString Paragraph::text() const
{
    QString s;
    for (const TextRun &run : runs)
        s += run.text;
    return s;
}

QString RichText::text() const
{
    QString s;
    // Breaks stand between paragraphs and not after the last: "a", an empty one and "b" give
    // "a\n\nb". Paragraphs in table cells count as lines like the others.
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            s += QLatin1Char('\n');
        s += paragraphs[i].text();
    }
    return s;
}

bool RichText::hasAttachment() const
{
    for (const Paragraph &p : paragraphs)
        for (const TextRun &run : p.runs)
            if (run.format.attachment)
                return true;
    return false;
}

// Always extends the last paragraph; starting a new one is up to the caller. Empty text is
// ignored, so it makes neither an empty run nor a first paragraph.
void RichText::append(const QString &text, const CharFormat &format)
{
    if (text.isEmpty())
        return;
    if (paragraphs.isEmpty())
        paragraphs.append(Paragraph{});
    QList<TextRun> &runs = paragraphs.last().runs;
    if (!runs.isEmpty() && runs.last().format == format)
        runs.last().text += text;
    else
        runs.append({text, format});
}

RichText RichText::fromDocument(const QTextDocument &document)
{
    RichText text;
    // Table index -1 marks the paragraphs as outside any table, in which case row and column carry
    // no meaning.
    appendFrame(text, document.rootFrame(), -1, 0, 0);
    return text;
}

// Replaces the whole content of the document. Paragraphs of one table must stand together in the
// list, and those of one cell too, because the loop tells cells and tables apart only by comparing
// neighbours.
void RichText::loadInto(QTextDocument &document) const
{
    // Loading is no edit to undo; recording it would only cost time and memory.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    document.clear();
    QTextCursor cursor(&document);
    // Groups all insertions into one change, so the layout is brought up to date once at the end
    // and not after each paragraph.
    cursor.beginEditBlock();
    // The document always holds a block; a table leaves an empty one after it. Both are filled
    // by the next paragraph rather than followed by a new one.
    bool blockIsFree = true;
    FormatCache formats;
    qsizetype i = 0;
    while (i < paragraphs.size()) {
        const Paragraph &p = paragraphs[i];
        // An index beyond the list of tables is treated like none, so the paragraph's text still
        // appears in the body.
        if (p.table < 0 || p.table >= tables.size()) {
            if (blockIsFree) {
                cursor.setBlockFormat(toQt(p.format));
                cursor.setBlockCharFormat(formats(p.mark));
            } else {
                cursor.insertBlock(toQt(p.format), formats(p.mark));
            }
            insertRuns(cursor, p, formats);
            blockIsFree = false;
            ++i;
            continue;
        }
        const TableShape &shape = tables[p.table];
        const int tableIndex = p.table;
        // Qt makes no table with zero rows or columns, and the pointer is used right away, hence
        // at least one of each.
        QTextTable *table = cursor.insertTable(qMax(1, shape.rows), qMax(1, shape.columns), tableFormat(shape));
        int lastRow = -1;
        int lastColumn = -1;
        // Advances the outer index itself, so the main loop goes on at the first paragraph that
        // belongs elsewhere.
        for (; i < paragraphs.size() && paragraphs[i].table == tableIndex; ++i) {
            const Paragraph &cellParagraph = paragraphs[i];
            QTextTableCell cell = table->cellAt(cellParagraph.row, cellParagraph.column);
            // A position outside the table's shape has no cell, and the paragraph is skipped.
            if (!cell.isValid())
                continue;
            QTextCursor cellCursor = cell.lastCursorPosition();
            // A new cell already holds one empty block, which its first paragraph fills; later
            // ones for the same cell add a block. Two paragraphs for row 0, column 0 therefore
            // give two blocks, with no empty one ahead of them.
            if (cellParagraph.row != lastRow || cellParagraph.column != lastColumn) {
                cellCursor.setBlockFormat(toQt(cellParagraph.format));
                cellCursor.setBlockCharFormat(formats(cellParagraph.mark));
            } else {
                cellCursor.insertBlock(toQt(cellParagraph.format), formats(cellParagraph.mark));
            }
            insertRuns(cellCursor, cellParagraph, formats);
            lastRow = cellParagraph.row;
            lastColumn = cellParagraph.column;
        }
        // The cursor has to leave the table by way of its last cell, or the next paragraph would
        // land inside it.
        cursor = table->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextBlock);
        blockIsFree = true;
    }
    cursor.endEditBlock();
    // Restored only after the edit block has closed, so the load itself never reaches the undo
    // stack, and a document that had undo switched off keeps it off.
    document.setUndoRedoEnabled(undo);
}
