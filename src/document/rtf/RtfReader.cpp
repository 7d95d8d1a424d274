/*
 * Turns a stream of RTF tokens into paragraphs, tables and document attributes. The main loop
 * keeps one state per open group, copied when a group opens and dropped when it closes, so
 * formatting is scoped by braces. Bytes collect until something needs them decoded, then go by the
 * state's destination to the current paragraph, a font name or a capture. Code that changes the
 * state or adds output must flush first, or earlier bytes would take the wrong format or place.
 * Table paragraphs wait in a row buffer until the row's column count is known.
 */
#include "document/rtf/RtfReader.h"

#include "app/settings/FontCatalog.h"
#include "document/rtf/RtfErrors.h"

#include <QSizeF>

namespace {
constexpr int maxTabStops = 64;

// The family for a font name: a PostScript name (no spaces) of an installed or shipped font
// gives that font's family; any other name stands as written.
QString familyFor(const QString &name)
{
    // Shared by all readers for the life of the process; a name the catalog does not know is
    // stored too, as itself, so it is looked up once.
    static QHash<QString, QString> cache;
    if (name.isEmpty() || name.contains(QLatin1Char(' ')))
        return name;
    const auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return it.value();
    const std::optional<QFont> font = FontCatalog::fontNamed(name, 12);
    const QString family = font ? font->family() : name;
    cache.insert(name, family);
    return family;
}
}

RtfReader::Result RtfReader::read(QByteArrayView data)
{
    RtfReader reader(data);
    reader.run();
    return {std::move(reader.text), std::move(reader.attributes)};
}

RtfReader::RtfReader(QByteArrayView data) : tokenizer(data) {}

void RtfReader::run()
{
    // The outermost level holds no text; the document is its first group.
    stack.append(State{});
    stack.last().destination = Destination::Skip;
    bool started = false;
    while (!ended) {
        const Token token = tokenizer.next();
        switch (token.type) {
        case RtfTokenizer::Type::End:
            ended = true;
            break;
        case RtfTokenizer::Type::Invalid:
            throw RtfErrors::invalid();
        case RtfTokenizer::Type::GroupStart:
            if (!started) {
                started = true;
                // The document group needs a fresh state: a pushed copy would inherit Skip and
                // lose the whole text.
                stack.append(State{});
                break;
            }
            pushGroup();
            break;
        case RtfTokenizer::Type::GroupEnd:
            if (!popGroup())
                ended = true;  // the document's own group closed, or one brace too many
            break;
        case RtfTokenizer::Type::ControlWord:
            controlWord(token);
            break;
        case RtfTokenizer::Type::ControlSymbol:
            controlSymbol(token.symbol);
            break;
        case RtfTokenizer::Type::HexByte:
            starPending = false;
            hexByte(token.byte);
            break;
        case RtfTokenizer::Type::Text:
            starPending = false;
            textBytes(token.word);
            break;
        }
    }
    finish();
}

void RtfReader::pushGroup()
{
    flush();
    pendingSkip = 0;
    starPending = false;
    // The stack includes the outermost level, so a push from 1024 entries gives 1025, that is 1024
    // open groups; one more throws.
    if (stack.size() > maxGroupDepth)
        throw RtfErrors::invalid();
    State child = state();
    // The child adds to the same capture through the copied index, but only the group that opened
    // it may commit it, or each nested brace would commit it again.
    child.ownsCapture = false;
    stack.append(std::move(child));
}

bool RtfReader::popGroup()
{
    flush();
    pendingSkip = 0;
    starPending = false;
    // Two entries are the outermost level and the document group; both stay, so finish() can still
    // read the last state.
    if (stack.size() <= 2)
        return false;
    if (state().destination == Destination::FontTable && fontEntry >= 0)
        commitFont();  // an entry without its closing ";"
    const State closed = stack.takeLast();
    // The closed state is already off the stack, so a field instruction's link lands in the
    // enclosing group, from which the groups opened next copy it.
    if (closed.ownsCapture && closed.capture >= 0)
        commitCapture(captures[closed.capture]);
    return true;
}

void RtfReader::controlWord(const Token &token)
{
    // Text so far belongs to the state before this word, whatever the word turns out to be.
    flush();
    const bool starred = starPending;
    starPending = false;
    const auto &table = words();
    // A view of the word for the lookup: no copy per control word.
    const auto it = table.constFind(QByteArray::fromRawData(token.word.data(), token.word.size()));
    // The refused words count wherever they are read, even inside a skipped group.
    if (it != table.constEnd() && it->handler == &RtfReader::refuse)
        refuse(token, 0);
    if (state().destination == Destination::Skip) {
        if (state().inUpr && token.word == "ud")
            ud(token, 0);
        return;
    }
    if (pendingSkip > 0) {
        --pendingSkip;
        return;
    }
    if (it == table.constEnd()) {
        // \* marks a destination a reader may ignore: an unknown word then hides its whole group,
        // while without the star only the word is dropped and the text after it is still read.
        if (starred)
            state().destination = Destination::Skip;
        return;
    }
    if (starred && !it->destination) {
        state().destination = Destination::Skip;
        return;
    }
    (this->*(it->handler))(token, it->argument);
}

void RtfReader::controlSymbol(char symbol)
{
    if (symbol == '*') {
        starPending = true;
        return;
    }
    starPending = false;
    if (state().destination == Destination::Skip)
        return;
    if (pendingSkip > 0) {
        --pendingSkip;
        return;
    }
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        // Literal characters of the code page: they may be the trail byte of a double-byte one.
        textBytes(QByteArrayView(&symbol, 1));
        return;
    // Unlike the literals above, these bypass the byte buffer, so buffered bytes are decoded first
    // to keep the order.
    case '~': flush(); emitChar(0x00A0); return;
    case '-': flush(); emitChar(0x00AD); return;
    case '_': flush(); emitChar(0x2011); return;
    case '\n': flush(); paragraphMark({}, 0); return;
    default: return;  // \: \| and the rest show nothing
    }
}

void RtfReader::hexByte(unsigned char byte)
{
    if (state().destination == Destination::Skip)
        return;
    if (pendingSkip > 0) {
        --pendingSkip;
        return;
    }
    const char c = static_cast<char>(byte);
    const Destination destination = state().destination;
    // Body bytes stay buffered so that a double-byte character given as two hex escapes is decoded
    // whole. The tables need textBytes(), which looks for the ';' that ends an entry.
    if (destination == Destination::FontTable || destination == Destination::ColorTable)
        textBytes(QByteArrayView(&c, 1));
    else
        pendingBytes.append(c);
}

void RtfReader::textBytes(QByteArrayView bytes)
{
    const Destination destination = state().destination;
    if (destination == Destination::Skip)
        return;
    if (pendingSkip > 0) {
        // With pendingSkip 1, "?abc" leaves "abc"; with 3, "ab" leaves nothing and a count of 1
        // for the next token.
        const qsizetype skipped = qMin<qsizetype>(pendingSkip, bytes.size());
        pendingSkip -= int(skipped);
        bytes = bytes.sliced(skipped);
    }
    if (destination == Destination::FontTable || destination == Destination::ColorTable) {
        for (char c : bytes) {
            if (c == ';') {
                flush();
                destination == Destination::FontTable ? commitFont() : commitColour();
            } else if (destination == Destination::FontTable && fontEntry >= 0) {
                pendingBytes.append(c);
            }
        }
        return;
    }
    pendingBytes.append(bytes.data(), bytes.size());
}

int RtfReader::currentCodePage() const
{
    // A font's name is decoded by its own entry: an explicit code page first, then the one for its
    // charset, then the document's. 0 means none was found.
    if (state().destination == Destination::FontTable) {
        const int page = fontEntryCodePage ? fontEntryCodePage : CodePageDecoder::forCharset(fontEntryCharset);
        return page ? page : documentCodePage;
    }
    const auto it = fonts.constFind(state().font < 0 ? defaultFont : state().font);
    if (it != fonts.constEnd() && it->codePage)
        return it->codePage;
    return documentCodePage;
}

void RtfReader::flush()
{
    if (pendingBytes.isEmpty())
        return;
    QString decoded;
    decoder.decode(currentCodePage(), pendingBytes, decoded);
    // Cleared before emitting, because a line break in the decoded text calls endParagraph(),
    // which flushes again.
    pendingBytes.clear();
    emitText(decoded);
}

void RtfReader::emitChar(char16_t c)
{
    emitText(QString(QChar(c)));
}

void RtfReader::emitText(const QString &decoded)
{
    switch (state().destination) {
    case Destination::Body: break;
    case Destination::FontTable:
        if (fontEntry >= 0)
            fontName += decoded;
        return;
    case Destination::Capture:
        if (state().capture >= 0)
            captures[state().capture].text += decoded;
        return;
    default: return;
    }
    const CharFormat format = resolvedFormat();
    qsizetype start = 0;
    // Runs one step past the end so the last piece is output by the same code: "ab", a line feed
    // and "cd" add "ab", end the paragraph and leave "cd" in the open one.
    for (qsizetype i = 0; i <= decoded.size(); ++i) {
        const bool atEnd = i == decoded.size();
        const char16_t c = atEnd ? 0 : decoded[i].unicode();
        // Qt makes a new block of each of these; here they end the paragraph the same way.
        const bool breaks = !atEnd && (c == '\n' || c == '\r' || c == 0x2029);
        // Qt's frame markers cannot stand in a text.
        const bool marker = !atEnd && (c == 0xFDD0 || c == 0xFDD1);
        if (!atEnd && !breaks && !marker)
            continue;
        if (i > start) {
            QList<TextRun> &runs = current.runs;
            const QStringView piece = QStringView(decoded).sliced(start, i - start);
            if (!runs.isEmpty() && runs.last().format == format)
                runs.last().text.append(piece);
            else
                runs.append({piece.toString(), format});
        }
        start = i + 1;
        if (breaks)
            endParagraph();
        else if (marker)
            emitText(QString(QChar(0xFFFD)));
    }
}

// Looks up the state's font and colour indexes at output. An unknown font keeps the family already
// in the format, a missing or invalid text colour becomes black, and a missing background becomes
// none.
CharFormat RtfReader::resolvedFormat() const
{
    const State &s = state();
    CharFormat f = s.chars;
    const auto font = fonts.constFind(s.font < 0 ? defaultFont : s.font);
    if (font != fonts.constEnd() && !font->family.isEmpty())
        f.family = font->family;
    f.foreground = s.foregroundIndex >= 0 && s.foregroundIndex < colours.size() && colours[s.foregroundIndex].isValid()
                       ? colours[s.foregroundIndex]
                       : QColor(0, 0, 0);
    f.background = s.backgroundIndex >= 0 && s.backgroundIndex < colours.size() ? colours[s.backgroundIndex] : QColor();
    // Half points to percent of the font size: a raise of 6 at 12 points gives 6 / 2 / 12 * 100 =
    // 25.
    f.baselineOffset = s.raiseHalfPoints ? s.raiseHalfPoints / 2.0 / f.pointSize * 100.0 : 0;
    return f;
}

BlockFormat RtfReader::resolvedBlock() const
{
    BlockFormat f = state().paragraph;
    if (f.tabs.size() > maxTabStops)
        f.tabs.resize(maxTabStops);
    f.pageBreakBefore = f.pageBreakBefore || pendingPageBreak;
    return f;
}

void RtfReader::endParagraph()
{
    flush();
    // Inside a table the paragraph waits with its cell's number; several can share a cell, since
    // cellIndex advances only in endCell().
    if (state().inTable) {
        current.format = resolvedBlock();
        current.mark = resolvedFormat();
        current.column = cellIndex;
        rowParagraphs.append(std::move(current));
        current = Paragraph{};
        pendingPageBreak = false;
        return;
    }
    if (!rowParagraphs.isEmpty())
        endRow();
    // Body text ends the table, so a later row starts a new one even with the same number of
    // columns.
    closeTable();
    current.format = resolvedBlock();
    current.mark = resolvedFormat();
    text.paragraphs.append(std::move(current));
    current = Paragraph{};
    pendingPageBreak = false;
}

// Does not flush by itself: pending bytes must be decoded before the call, as controlWord() does
// before it runs a handler.
void RtfReader::endCell()
{
    current.format = resolvedBlock();
    current.mark = resolvedFormat();
    current.column = cellIndex;
    rowParagraphs.append(std::move(current));
    current = Paragraph{};
    pendingPageBreak = false;
    // The 63rd cell raises cellIndex to 63 and passes; the 64th throws.
    if (++cellIndex > maxTableColumns)
        throw RtfErrors::unsupported();
}

void RtfReader::endRow()
{
    if (!current.runs.isEmpty())
        endCell();  // text after the last cell mark is a cell of its own, never dropped
    const int columns = cellIndex;
    if (columns == 0) {
        rowParagraphs.clear();
        return;
    }
    // A row joins the open table only with the same column count, so 3 cells after rows of 2 start
    // another table. The edges are taken from a table's first row; later rows do not change them.
    if (openTable < 0 || text.tables[openTable].columns != columns) {
        TableShape shape;
        shape.columns = columns;
        for (int c = 0; c < columns; ++c) {
            // A column with no stated edge ends 1440 twips, one inch, after the previous one: a
            // single edge of 2000 and three cells give 2000, 3440 and 4880.
            const int edge = c < rowEdges.size() ? rowEdges[c]
                                                 : (shape.cellEdges.isEmpty() ? 0 : shape.cellEdges.last()) + 1440;
            shape.cellEdges.append(edge);
        }
        text.tables.append(shape);
        openTable = int(text.tables.size()) - 1;
    }
    TableShape &shape = text.tables[openTable];
    for (Paragraph &p : rowParagraphs) {
        p.table = openTable;
        // The count of rows so far is this row's zero-based index, so it grows only after the
        // loop.
        p.row = shape.rows;
        text.paragraphs.append(std::move(p));
    }
    ++shape.rows;
    rowParagraphs.clear();
    cellIndex = 0;
}

void RtfReader::closeTable()
{
    openTable = -1;
}

void RtfReader::finish()
{
    flush();
    // Taken before the groups are unwound, as the last paragraph's format belongs to the innermost
    // open group.
    const BlockFormat lastBlock = resolvedBlock();
    const CharFormat lastMark = resolvedFormat();
    const bool lastInTable = state().inTable;
    while (stack.size() > 1) {
        flush();
        const State closed = stack.takeLast();
        // Groups left open at the end still deliver what they captured.
        if (closed.ownsCapture && closed.capture >= 0 && stack.size() > 1)
            commitCapture(captures[closed.capture]);
    }
    if (!rowParagraphs.isEmpty() || cellIndex > 0 || (lastInTable && !current.runs.isEmpty()))
        endRow();
    // Word processors end the last paragraph with a mark; what follows it is not a paragraph.
    if (!current.runs.isEmpty() || text.paragraphs.isEmpty()) {
        // Also runs when nothing was read as text, so a result has at least one paragraph.
        current.format = lastBlock;
        current.mark = lastMark;
        text.paragraphs.append(std::move(current));
    }
    // One stated side is enough; the other takes its default. Twips divide by 20 to give points,
    // so 12240 becomes 612.
    if (paperWidth >= 0 || paperHeight >= 0)
        attributes.insert(DocumentAttribute::paperSize,
                          QSizeF((paperWidth >= 0 ? paperWidth : DocumentAttribute::defaultPaperWidthTwips) / 20.0,
                                 (paperHeight >= 0 ? paperHeight : DocumentAttribute::defaultPaperHeightTwips) / 20.0));
    if (viewWidth >= 0 || viewHeight >= 0)
        attributes.insert(DocumentAttribute::viewSize, QSizeF(qMax(0, viewWidth) / 20.0, qMax(0, viewHeight) / 20.0));
}

void RtfReader::commitCapture(const Capture &capture)
{
    switch (capture.kind) {
    case CaptureKind::InfoString:
        attributes.insert(capture.key, capture.text);
        break;
    case CaptureKind::InfoTime: {
        const QDateTime time(QDate(capture.year, capture.month, capture.day),
                             QTime(capture.hour, capture.minute, capture.second));
        if (time.isValid())
            attributes.insert(capture.key, time);
        break;
    }
    case CaptureKind::FieldInstruction: {
        // HYPERLINK "target" [\l "anchor"]: the field's result becomes a link.
        const QString instruction = capture.text.trimmed();
        if (!instruction.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
            break;
        QString target;
        QString anchor;
        bool nextIsAnchor = false;
        qsizetype i = 9;
        while (i < instruction.size()) {
            while (i < instruction.size() && instruction[i].isSpace())
                ++i;
            if (i >= instruction.size())
                break;
            QString argument;
            if (instruction[i] == QLatin1Char('"')) {
                ++i;
                while (i < instruction.size() && instruction[i] != QLatin1Char('"')) {
                    // Inside quotes a backslash makes the next character literal, so an escaped
                    // quote does not end the argument.
                    if (instruction[i] == QLatin1Char('\\') && i + 1 < instruction.size())
                        ++i;
                    argument += instruction[i++];
                }
                ++i;
            } else {
                while (i < instruction.size() && !instruction[i].isSpace())
                    argument += instruction[i++];
                if (argument.startsWith(QLatin1Char('\\'))) {
                    // The continue keeps this flag for the argument that follows, so HYPERLINK
                    // "a.html" \l "top" gives a.html#top; a switch other than \l clears it.
                    nextIsAnchor = argument == QLatin1String("\\l");
                    continue;
                }
            }
            if (nextIsAnchor)
                anchor = argument;
            else if (target.isEmpty())
                target = argument;
            nextIsAnchor = false;
        }
        if (!anchor.isEmpty())
            target += QLatin1Char('#') + anchor;
        if (stack.size() > 1)
            state().fieldLink = target;
        break;
    }
    }
}

void RtfReader::commitFont()
{
    if (fontEntry < 0)
        return;
    // The buffered name must be decoded while the entry is open, since emitText() ignores it once
    // fontEntry is -1.
    flush();
    Font font;
    font.codePage = fontEntryCodePage ? fontEntryCodePage : CodePageDecoder::forCharset(fontEntryCharset);
    if (font.codePage && !decoder.isKnown(font.codePage))
        font.codePage = CodePageDecoder::fallback;
    font.family = familyFor(fontName.trimmed());
    fonts.insert(fontEntry, font);
    // Marks the entry closed, so the brace after its ";" does not commit it again.
    fontEntry = -1;
    fontName.clear();
}

void RtfReader::commitColour()
{
    // An entry with no component stated is stored as an invalid colour rather than left out, which
    // keeps the indexes of later entries in step.
    colours.append(colourStated ? QColor(red, green, blue) : QColor());
    red = green = blue = 0;
    colourStated = false;
}
