/*
 * Maps RTF control words to handlers and carries out what each word asks of the reader. words()
 * builds one table whose entries pair a handler with an argument, so a single handler can serve a
 * family of words such as \li and \ri. Handlers write to state(), which holds the formatting and
 * destination in force, or to document-wide members such as attributes and rowEdges. The
 * destination decides where text and marks count, so many handlers test or change it first. Input
 * order matters: \pard and \plain reset what came before them, and \slmult works on the \sl ahead
 * of it.
 */
#include "document/rtf/RtfReader.h"

#include "document/rtf/RtfErrors.h"

namespace {
// These values travel through the table as plain int arguments and come back as case labels in
// toggle(), where shadow is the default branch. A new value needs its own case there, or it would
// switch the shadow.
enum Toggle { bold, italic, strike, caps, smallCaps, hidden, outline, shadow };
enum Attribute { paperW, paperH, marginL, marginR, marginT, marginB, viewW, viewH, viewKind, viewScale, defTab };
enum Length { leftIndent, rightIndent, firstIndent, spaceBefore, spaceAfter };
enum TimePart { year, month, day, hour, minute, second };

constexpr int maxTwips = 100000;  // beyond any page: keeps layout sane on hostile input

// Twips are twentieths of a point, so 720 gives 36.0. The clamp keeps results within 5000 points
// either way: 200000 gives 5000.0.
double points(int twips)
{
    return qBound(-maxTwips, twips, maxTwips) / 20.0;
}

}

// The table is a function-local static, so it is built on the first call, once even if several
// threads arrive together, and the returned reference stays valid for later callers.
const QHash<QByteArray, RtfReader::Word> &RtfReader::words()
{
    static const QHash<QByteArray, Word> table = [] {
        QHash<QByteArray, Word> t;
        // The argument is handed to the handler to tell apart the words that share it. destination
        // marks words that open a destination, such as \fonttbl; here the flag is only stored.
        auto add = [&t](const char *word, Handler handler, int argument = 0, bool destination = false) {
            // Inserting a word again replaces its earlier entry, so where two groups below name
            // the same word, the later one decides.
            t.insert(QByteArray(word), Word{handler, argument, destination});
        };
        // Content the editor cannot keep.
        for (const char *word : {"pict", "object", "shp", "header", "headerl", "headerr", "headerf", "footer",
                                 "footerl", "footerr", "footerf", "footnote", "annotation", "nonshppict",
                                 "shppict", "revised", "deleted", "nestcell", "nestrow", "nesttableprops"})
            add(word, &RtfReader::refuse, 0, true);
        add("NeXTGraphic", &RtfReader::attachment, 0, true);
        add("do", &RtfReader::attachment, 0, true);
        // Header.
        add("ansi", &RtfReader::setCodePage, 1252);
        add("mac", &RtfReader::setCodePage, 10000);
        add("pc", &RtfReader::setCodePage, 437);
        add("pca", &RtfReader::setCodePage, 850);
        // Argument 0 tells setCodePage to use the number written after the word, whereas the four
        // words above carry a fixed page.
        add("ansicpg", &RtfReader::setCodePage, 0);
        add("deff", &RtfReader::setDefaultFont);
        add("uc", &RtfReader::setUnicodeSkip);
        add("paperw", &RtfReader::setAttribute, paperW);
        add("paperh", &RtfReader::setAttribute, paperH);
        add("margl", &RtfReader::setAttribute, marginL);
        add("margr", &RtfReader::setAttribute, marginR);
        add("margt", &RtfReader::setAttribute, marginT);
        add("margb", &RtfReader::setAttribute, marginB);
        add("vieww", &RtfReader::setAttribute, viewW);
        add("viewh", &RtfReader::setAttribute, viewH);
        add("viewkind", &RtfReader::setAttribute, viewKind);
        add("viewscale", &RtfReader::setAttribute, viewScale);
        add("deftab", &RtfReader::setAttribute, defTab);
        // Tables of the header, and destinations with no visible text.
        add("fonttbl", &RtfReader::fontTable, 0, true);
        add("colortbl", &RtfReader::colourTable, 0, true);
        add("info", &RtfReader::info, 0, true);
        // This list has to stay ahead of the infoStrings() loop: a word found in both must end up
        // with infoString, or its text would be skipped instead of captured.
        for (const char *word : {"stylesheet", "generator", "rsidtbl", "xmlnstbl", "listtable", "listoverridetable",
                                 "themedata", "colorschememapping", "latentstyles", "datastore", "defchp", "defpap",
                                 "pgdsctbl", "bkmkstart", "bkmkend", "expandedcolortbl", "filetbl", "revtbl", "pn",
                                 "ftnsep", "ftnsepc", "aftnsep", "aftnsepc", "template", "userprops", "xmlopen",
                                 "xmlclose", "mmathPr", "pgptbl", "protusertbl", "wgrffmtfilter", "fchars", "lchars",
                                 "operator", "manager", "category", "hlinkbase", "comment", "version"})
            add(word, &RtfReader::skipDestination, 0, true);
        const auto &info = DocumentAttribute::infoStrings();
        // The argument is the entry's position in infoStrings(), which infoString uses to find the
        // attribute key again. Both sides must therefore see the list in the same order.
        for (int i = 0; i < info.size(); ++i)
            add(info[i].word, &RtfReader::infoString, i, true);
        add("creatim", &RtfReader::infoTime, 0, true);
        add("revtim", &RtfReader::infoTime, 1, true);
        add("yr", &RtfReader::timePart, year);
        add("mo", &RtfReader::timePart, month);
        add("dy", &RtfReader::timePart, day);
        add("hr", &RtfReader::timePart, hour);
        add("min", &RtfReader::timePart, minute);
        add("sec", &RtfReader::timePart, second);
        add("f", &RtfReader::font);
        add("fcharset", &RtfReader::fontCharset);
        add("cpg", &RtfReader::fontCodePage);
        add("red", &RtfReader::colourPart, 0);
        add("green", &RtfReader::colourPart, 1);
        add("blue", &RtfReader::colourPart, 2);
        // Text and special characters.
        add("par", &RtfReader::paragraphMark);
        // A section end is treated exactly like \par, so it survives only as the end of a
        // paragraph.
        add("sect", &RtfReader::paragraphMark);
        add("page", &RtfReader::pageBreak);
        // U+2028 is Unicode's line separator: it breaks the line without ending the paragraph, and
        // the writer turns it back into \line.
        add("line", &RtfReader::character, 0x2028);
        add("tab", &RtfReader::character, '\t');
        add("emdash", &RtfReader::character, 0x2014);
        add("endash", &RtfReader::character, 0x2013);
        add("emspace", &RtfReader::character, 0x2003);
        add("enspace", &RtfReader::character, 0x2002);
        add("qmspace", &RtfReader::character, 0x2005);
        add("bullet", &RtfReader::character, 0x2022);
        add("lquote", &RtfReader::character, 0x2018);
        add("rquote", &RtfReader::character, 0x2019);
        add("ldblquote", &RtfReader::character, 0x201C);
        add("rdblquote", &RtfReader::character, 0x201D);
        add("zwj", &RtfReader::character, 0x200D);
        add("zwnj", &RtfReader::character, 0x200C);
        add("ltrmark", &RtfReader::character, 0x200E);
        add("rtlmark", &RtfReader::character, 0x200F);
        add("u", &RtfReader::unicode);
        add("upr", &RtfReader::upr, 0, true);
        add("ud", &RtfReader::ud, 0, true);
        // Character formatting.
        add("plain", &RtfReader::plain);
        add("fs", &RtfReader::fontSize);
        add("b", &RtfReader::toggle, bold);
        add("i", &RtfReader::toggle, italic);
        add("strike", &RtfReader::toggle, strike);
        // Double strikethrough has no value of its own in Toggle, so it is read as a single one.
        add("striked", &RtfReader::toggle, strike);
        add("caps", &RtfReader::toggle, caps);
        add("scaps", &RtfReader::toggle, smallCaps);
        add("v", &RtfReader::toggle, hidden);
        add("outl", &RtfReader::toggle, outline);
        add("shad", &RtfReader::toggle, shadow);
        using U = CharFormat::Underline;
        add("ul", &RtfReader::underline, int(U::Single));
        add("ulw", &RtfReader::underline, int(U::Single));
        add("uld", &RtfReader::underline, int(U::Dotted));
        // The dash-dot and long-dash variants fold into the one Dash style, so the finer pattern
        // is not kept.
        add("uldash", &RtfReader::underline, int(U::Dash));
        add("uldashd", &RtfReader::underline, int(U::Dash));
        add("uldashdd", &RtfReader::underline, int(U::Dash));
        add("ulldash", &RtfReader::underline, int(U::Dash));
        add("ulwave", &RtfReader::underline, int(U::Wave));
        add("ulhwave", &RtfReader::underline, int(U::Wave));
        add("ululdbwave", &RtfReader::underline, int(U::Wave));
        add("uldb", &RtfReader::underline, int(U::Double));
        for (const char *word : {"ulth", "ulthd", "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash"})
            add(word, &RtfReader::underline, int(U::Thick));
        add("ulnone", &RtfReader::underline, int(U::None));
        add("cf", &RtfReader::colour, 0);
        add("cb", &RtfReader::colour, 1);
        // \cb, \highlight and \chcbpat fill the same background slot, and the last one read wins.
        add("highlight", &RtfReader::colour, 1);
        add("chcbpat", &RtfReader::colour, 1);
        add("super", &RtfReader::vertical, int(CharFormat::Vertical::Super));
        add("sub", &RtfReader::vertical, int(CharFormat::Vertical::Sub));
        add("nosupersub", &RtfReader::vertical, int(CharFormat::Vertical::Normal));
        add("up", &RtfReader::raise, 1);
        add("dn", &RtfReader::raise, -1);
        // The argument is the number of units in a point: \expnd counts quarter points and
        // \expndtw counts twips.
        add("expnd", &RtfReader::letterSpacing, 4);
        add("expndtw", &RtfReader::letterSpacing, 20);
        add("kerning", &RtfReader::kerning);
        // Paragraph formatting.
        add("pard", &RtfReader::pard);
        add("ql", &RtfReader::alignment, int(BlockFormat::Alignment::Left));
        add("qc", &RtfReader::alignment, int(BlockFormat::Alignment::Center));
        add("qr", &RtfReader::alignment, int(BlockFormat::Alignment::Right));
        add("qj", &RtfReader::alignment, int(BlockFormat::Alignment::Justify));
        add("li", &RtfReader::paragraphLength, leftIndent);
        add("ri", &RtfReader::paragraphLength, rightIndent);
        add("fi", &RtfReader::paragraphLength, firstIndent);
        add("sb", &RtfReader::paragraphLength, spaceBefore);
        add("sa", &RtfReader::paragraphLength, spaceAfter);
        add("sl", &RtfReader::lineSpacing);
        add("slmult", &RtfReader::lineSpacingMultiple);
        add("slminimum", &RtfReader::macLineHeight, int(BlockFormat::LineHeight::AtLeast));
        add("slmaximum", &RtfReader::macLineHeight, int(BlockFormat::LineHeight::Exactly));
        add("slleading", &RtfReader::macLineHeight, int(BlockFormat::LineHeight::Leading));
        add("tqr", &RtfReader::tabKind, int(TabStop::Kind::Right));
        add("tqc", &RtfReader::tabKind, int(TabStop::Kind::Center));
        add("tqdec", &RtfReader::tabKind, int(TabStop::Kind::Decimal));
        add("tx", &RtfReader::tabStop);
        // A bar tab is kept as an ordinary stop, since tabStop makes no difference between the two
        // words.
        add("tb", &RtfReader::tabStop);
        add("rtlpar", &RtfReader::direction, int(BlockFormat::Direction::RightToLeft));
        add("ltrpar", &RtfReader::direction, int(BlockFormat::Direction::LeftToRight));
        add("pagebb", &RtfReader::pageBreakBefore);
        // Tables.
        add("intbl", &RtfReader::inTable);
        add("itap", &RtfReader::tableLevel);
        add("trowd", &RtfReader::rowDefaults);
        add("cellx", &RtfReader::cellEdge);
        add("cell", &RtfReader::cell);
        add("row", &RtfReader::row);
        // Fields: a hyperlink's result keeps its target; other fields keep their result text.
        add("fldinst", &RtfReader::fieldInstruction, 0, true);
        add("fldrslt", &RtfReader::fieldResult, 0, true);
        return t;
    }();
    return table;
}

// The exception abandons the whole read, so a document with such content is turned down rather
// than opened with parts of it gone.
void RtfReader::refuse(const Token &, int)
{
    throw RtfErrors::unsupported();
}

void RtfReader::attachment(const Token &, int)
{
    // Kept as an attachment, which the content check refuses: never dropped unseen.
    CharFormat format = resolvedFormat();
    format.attachment = true;
    // U+FFFC is Unicode's object replacement character and holds the object's place among the text
    // runs. The group's own content is then skipped, so none of its data shows up as text.
    current.runs.append({QString(QChar(0xFFFC)), format});
    state().destination = Destination::Skip;
}

void RtfReader::skipDestination(const Token &, int)
{
    state().destination = Destination::Skip;
}

// The words \ansi, \mac, \pc and \pca pass a fixed page, while \ansicpg passes 0 and brings its
// own: \ansicpg1251 selects 1251 if the decoder knows it. A later word overrides an earlier one,
// so \ansicpg refines the \ansi before it.
void RtfReader::setCodePage(const Token &token, int codePage)
{
    const int page = codePage ? codePage : token.parameter;
    // The symbol page is refused as a document default, as is one the decoder does not know; both
    // give the fallback page.
    documentCodePage = decoder.isKnown(page) && page != CodePageDecoder::symbol ? page : CodePageDecoder::fallback;
}

void RtfReader::setDefaultFont(const Token &token, int)
{
    // Only the number is kept, because \deff stands ahead of the font table and there is no entry
    // to look up yet.
    defaultFont = token.parameter;
}

void RtfReader::setUnicodeSkip(const Token &token, int)
{
    state().uc = qBound(0, token.hasParameter ? token.parameter : 1, 16);
}

// Paper and view sizes arrive as separate words for width and height, so they wait in members,
// still in twips. The other lengths go straight into attributes in points: \margl1440 becomes
// 72.0. View kind and zoom are stored unscaled.
void RtfReader::setAttribute(const Token &token, int which)
{
    const int n = token.parameter;
    switch (which) {
    case paperW: paperWidth = n; break;
    case paperH: paperHeight = n; break;
    case viewW: viewWidth = qMax(0, n); break;
    case viewH: viewHeight = qMax(0, n); break;
    case marginL: attributes.insert(DocumentAttribute::leftMargin, n / 20.0); break;
    case marginR: attributes.insert(DocumentAttribute::rightMargin, n / 20.0); break;
    case marginT: attributes.insert(DocumentAttribute::topMargin, n / 20.0); break;
    case marginB: attributes.insert(DocumentAttribute::bottomMargin, n / 20.0); break;
    case viewKind: attributes.insert(DocumentAttribute::viewMode, n); break;
    case viewScale: attributes.insert(DocumentAttribute::viewZoom, n); break;
    case defTab: attributes.insert(DocumentAttribute::defaultTabInterval, n / 20.0); break;
    default: break;
    }
}

void RtfReader::fontTable(const Token &, int)
{
    state().destination = Destination::FontTable;
}

void RtfReader::colourTable(const Token &, int)
{
    state().destination = Destination::ColorTable;
    // Entries are addressed by position, so a second colour table has to start from an empty list
    // or its indexes would be shifted by the first one.
    colours.clear();
}

void RtfReader::info(const Token &, int)
{
    state().destination = Destination::Info;
}

// Starts collecting the text of one information field. The words count only directly inside \info;
// elsewhere the group is skipped, so its text does not leak into the body.
void RtfReader::infoString(const Token &, int index)
{
    if (state().destination != Destination::Info) {
        state().destination = Destination::Skip;
        return;
    }
    // The capture is appended before its index is taken, so size minus one is the new entry. The
    // state refers to it by index, which stays right when the list grows and moves its storage.
    captures.append(Capture{CaptureKind::InfoString, DocumentAttribute::infoStrings()[index].key, {}});
    state().destination = Destination::Capture;
    state().capture = int(captures.size()) - 1;
    // Tells the state that opened the capture apart from one that merely holds its index.
    state().ownsCapture = true;
}

// Opens a capture for a date, under the same \info rule as infoString. It gathers numbers through
// timePart instead of text; argument 0 is the creation time and 1 the modification time.
void RtfReader::infoTime(const Token &, int which)
{
    if (state().destination != Destination::Info) {
        state().destination = Destination::Skip;
        return;
    }
    Capture capture;
    capture.kind = CaptureKind::InfoTime;
    capture.key = which == 0 ? DocumentAttribute::creationTime : DocumentAttribute::modificationTime;
    captures.append(capture);
    state().destination = Destination::Capture;
    state().capture = int(captures.size()) - 1;
    state().ownsCapture = true;
}

// Each part has its own field, so \yr, \mo and the rest may come in any order and a repeated one
// overwrites the earlier value.
void RtfReader::timePart(const Token &token, int part)
{
    if (state().destination != Destination::Capture || state().capture < 0)
        return;
    Capture &capture = captures[state().capture];
    // Text fields such as a title use captures too, so the kind is checked to keep a stray \yr
    // from altering one of them.
    if (capture.kind != CaptureKind::InfoTime)
        return;
    const int n = token.parameter;
    switch (part) {
    case year: capture.year = n; break;
    case month: capture.month = n; break;
    case day: capture.day = n; break;
    case hour: capture.hour = n; break;
    case minute: capture.minute = n; break;
    default: capture.second = n; break;
    }
}

// The same word has two meanings. Inside the font table \fN begins the entry for font N; anywhere
// else it selects font N for the text that follows.
void RtfReader::font(const Token &token, int)
{
    if (state().destination == Destination::FontTable) {
        // The members below still describe the previous entry, so it has to be committed before
        // they are reset for the new one.
        commitFont();
        fontEntry = qMax(0, token.parameter);
        // Charset and code page go back to 0 so that an entry which states neither does not
        // inherit them from the font before it.
        fontEntryCharset = 0;
        fontEntryCodePage = 0;
        fontName.clear();
        return;
    }
    state().font = token.parameter;
}

void RtfReader::fontCharset(const Token &token, int)
{
    if (state().destination == Destination::FontTable)
        fontEntryCharset = token.parameter;
}

void RtfReader::fontCodePage(const Token &token, int)
{
    if (state().destination == Destination::FontTable)
        fontEntryCodePage = token.parameter;
}

// Stores one component of the colour entry being read, chosen by part. Values outside a byte are
// clamped, so \red300 counts as 255.
void RtfReader::colourPart(const Token &token, int part)
{
    if (state().destination != Destination::ColorTable)
        return;
    const int value = qBound(0, token.parameter, 255);
    (part == 0 ? red : part == 1 ? green : blue) = value;
    // Records that a component was given at all, which the numbers cannot show because a stated 0
    // is an ordinary value.
    colourStated = true;
}

void RtfReader::paragraphMark(const Token &, int)
{
    if (state().destination == Destination::Body)
        endParagraph();
}

// Sets a flag for the next paragraph instead of adding a character. With no runs gathered yet
// there is nothing to end, so a \page right after \par adds no empty paragraph, and two in a row
// leave one pending break.
void RtfReader::pageBreak(const Token &, int)
{
    if (state().destination != Destination::Body)
        return;
    // The break belongs to the next paragraph; text before it ends its own.
    if (!current.runs.isEmpty())
        endParagraph();
    pendingPageBreak = true;
}

// The code points in the table all lie below U+10000, so each fits in one UTF-16 unit and the
// narrowing loses nothing.
void RtfReader::character(const Token &, int c)
{
    emitChar(char16_t(c));
}

void RtfReader::unicode(const Token &token, int)
{
    int n = token.parameter;
    if (n < 0)
        n += 65536;
    emitChar(n >= 0 && n <= 0xFFFF ? char16_t(n) : char16_t(0xFFFD));
    // Set after the character is emitted, since the skip is meant for the fallback that follows
    // and not for the character itself.
    pendingSkip = state().uc;
}

void RtfReader::upr(const Token &, int)
{
    // The plain-text alternative is dropped; the Unicode one in \ud is read.
    state().uprOuter = state().destination;
    state().inUpr = true;
    state().destination = Destination::Skip;
}

void RtfReader::ud(const Token &, int)
{
    if (!state().inUpr)
        return;
    state().destination = state().uprOuter;
    state().inUpr = false;
}

// Resets character formatting but not the paragraph's. The values held beside chars need clearing
// as well: -1 means that no font or colour index has been chosen, and a leftover raise would
// otherwise outlive \plain.
void RtfReader::plain(const Token &, int)
{
    State &s = state();
    const QString link = s.chars.link;
    s.chars = CharFormat{};
    s.chars.link = link;  // a field's link is not formatting
    s.font = -1;
    s.foregroundIndex = -1;
    s.backgroundIndex = -1;
    s.raiseHalfPoints = 0;
}

void RtfReader::fontSize(const Token &token, int)
{
    // The parameter counts half-points: \fs25 gives 12.5 points and a bare \fs gives 12. The
    // bounds keep the size between half a point and 1638 points.
    state().chars.pointSize = qBound(1, token.hasParameter ? token.parameter : 24, 3276) / 2.0;
}

// A bare \b or any non-zero parameter switches on, and \b0 switches off. \caps and \scaps share
// one field, so the later one wins and the 0 form of either returns it to Mixed.
void RtfReader::toggle(const Token &token, int property)
{
    const bool on = !token.hasParameter || token.parameter != 0;
    CharFormat &c = state().chars;
    switch (property) {
    case bold: c.bold = on; break;
    case italic: c.italic = on; break;
    case strike: c.strike = on; break;
    case caps: c.caps = on ? CharFormat::Caps::All : CharFormat::Caps::Mixed; break;
    case smallCaps: c.caps = on ? CharFormat::Caps::Small : CharFormat::Caps::Mixed; break;
    case hidden: c.hidden = on; break;
    case outline: c.outline = on; break;
    default: c.shadow = on; break;
    }
}

void RtfReader::underline(const Token &token, int kind)
{
    const bool off = token.hasParameter && token.parameter == 0;
    state().chars.underline = off ? CharFormat::Underline::None : CharFormat::Underline(kind);
}

void RtfReader::colour(const Token &token, int which)
{
    // The index is stored rather than the colour itself. A bare word means entry 0, which is the
    // automatic colour in an RTF table.
    const int index = token.hasParameter ? token.parameter : 0;
    (which == 0 ? state().foregroundIndex : state().backgroundIndex) = index;
}

void RtfReader::vertical(const Token &, int kind)
{
    state().chars.vertical = CharFormat::Vertical(kind);
}

void RtfReader::raise(const Token &token, int sign)
{
    state().raiseHalfPoints = sign * qBound(0, token.hasParameter ? token.parameter : 6, 3276);
}

void RtfReader::letterSpacing(const Token &token, int unitsPerPoint)
{
    // The limit is 100 points in the word's own unit, 400 for \expnd and 2000 for \expndtw. Thus
    // \expnd6 and \expndtw30 both give 1.5 points.
    const int limit = 100 * unitsPerPoint;
    state().chars.letterSpacing = qBound(-limit, token.parameter, limit) / double(unitsPerPoint);
}

void RtfReader::kerning(const Token &token, int)
{
    state().chars.kerning = !token.hasParameter || token.parameter > 0;
}

// Returns the paragraph to its defaults, including the helpers kept beside it: the raw \sl value
// and the kind waiting for the next tab stop. Table membership is cleared too, so \intbl has to
// follow \pard to take effect.
void RtfReader::pard(const Token &, int)
{
    State &s = state();
    s.paragraph = BlockFormat{};
    s.lineSpacingTwips = 0;
    s.lineSpacingMultiple = false;
    s.nextTabKind = TabStop::Kind::Left;
    s.inTable = false;
}

void RtfReader::alignment(const Token &, int kind)
{
    state().paragraph.alignment = BlockFormat::Alignment(kind);
}

// Lengths arrive in twips and are stored in points, with negative ones kept: \fi-360 is a hanging
// indent of 18 points.
void RtfReader::paragraphLength(const Token &token, int which)
{
    BlockFormat &p = state().paragraph;
    const double value = points(token.parameter);
    switch (which) {
    case leftIndent: p.leftIndent = value; break;
    case rightIndent: p.rightIndent = value; break;
    case firstIndent: p.firstLineIndent = value; break;
    case spaceBefore: p.spaceBefore = value; break;
    default: p.spaceAfter = value; break;
    }
}

// Keeps the raw twips, because their meaning depends on a \slmult that may follow. Until one does,
// the value is read as absolute, so a flag left over from an earlier \sl must be cleared first.
void RtfReader::lineSpacing(const Token &token, int)
{
    State &s = state();
    s.lineSpacingTwips = qBound(-maxTwips, token.parameter, maxTwips);
    s.lineSpacingMultiple = false;
    lineSpacingMultiple(Token{}, -1);
}

// Applies \slmultN (or, with -1, recomputes after \sl): proportional when set, else at least
// for a positive \sl and exactly for a negative one.
void RtfReader::lineSpacingMultiple(const Token &token, int recompute)
{
    State &s = state();
    if (recompute != -1)
        s.lineSpacingMultiple = token.parameter != 0;
    BlockFormat &p = s.paragraph;
    const int n = s.lineSpacingTwips;
    // Zero asks for automatic spacing and is handled first, so \slmult1 without an \sl value also
    // yields Single.
    if (n == 0) {
        p.lineHeightKind = BlockFormat::LineHeight::Single;
        p.lineHeight = 0;
    } else if (s.lineSpacingMultiple) {
        p.lineHeightKind = BlockFormat::LineHeight::Proportional;
        // In multiple mode 240 stands for single spacing, so dividing by 2.4 gives a percentage:
        // \sl360\slmult1 becomes 150.
        p.lineHeight = qAbs(n) / 2.4;
    } else {
        // The sign carries the kind: \sl280 means at least 14 points and \sl-280 means exactly 14.
        p.lineHeightKind = n > 0 ? BlockFormat::LineHeight::AtLeast : BlockFormat::LineHeight::Exactly;
        p.lineHeight = qAbs(n) / 20.0;
    }
}

// Sets kind and height in one step and leaves lineSpacingTwips untouched. A zero states nothing,
// so whatever line height was set before it remains.
void RtfReader::macLineHeight(const Token &token, int kind)
{
    BlockFormat &p = state().paragraph;
    const int n = qBound(0, token.parameter, maxTwips);
    if (n == 0)
        return;
    p.lineHeightKind = BlockFormat::LineHeight(kind);
    p.lineHeight = n / 20.0;
}

void RtfReader::tabKind(const Token &, int kind)
{
    state().nextTabKind = TabStop::Kind(kind);
}

// Adds a stop with the kind announced by a preceding \tqr, \tqc or \tqdec. The list is capped at
// 64 so that input cannot grow it without limit.
void RtfReader::tabStop(const Token &token, int)
{
    State &s = state();
    if (s.paragraph.tabs.size() < 64)
        s.paragraph.tabs.append(TabStop{points(token.parameter), s.nextTabKind});
    // A kind word covers one stop only. It is used up even when the list is full, so it cannot
    // carry over to a later stop.
    s.nextTabKind = TabStop::Kind::Left;
}

void RtfReader::direction(const Token &, int kind)
{
    state().paragraph.direction = BlockFormat::Direction(kind);
}

void RtfReader::pageBreakBefore(const Token &token, int)
{
    state().paragraph.pageBreakBefore = !token.hasParameter || token.parameter != 0;
}

void RtfReader::inTable(const Token &, int)
{
    state().inTable = true;
}

// Level 1 is an ordinary table and 0 is body text. Anything deeper is a nested table, which stops
// the read just as refuse() does.
void RtfReader::tableLevel(const Token &token, int)
{
    if (token.parameter > 1)
        throw RtfErrors::unsupported();
    state().inTable = token.parameter == 1;
}

// Each row states its own edges after \trowd, so those of the row before must go first or they
// would pile up.
void RtfReader::rowDefaults(const Token &, int)
{
    rowEdges.clear();
}

// Collects the right edge of each cell in twips, in the order given. The cap on columns bounds
// memory, and edges beyond it are ignored.
void RtfReader::cellEdge(const Token &token, int)
{
    if (rowEdges.size() < maxTableColumns)
        rowEdges.append(qBound(-maxTwips, token.parameter, maxTwips));
}

// A cell ends only in body text, so a \cell inside skipped or captured content leaves the table
// alone; row() keeps the same rule.
void RtfReader::cell(const Token &, int)
{
    if (state().destination == Destination::Body)
        endCell();
}

void RtfReader::row(const Token &, int)
{
    if (state().destination == Destination::Body)
        endRow();
}

// The instruction text goes into a capture, so it is gathered apart from the body and does not
// appear as document text.
void RtfReader::fieldInstruction(const Token &, int)
{
    captures.append(Capture{CaptureKind::FieldInstruction, {}, {}});
    state().destination = Destination::Capture;
    state().capture = int(captures.size()) - 1;
    state().ownsCapture = true;
}

// The result is the visible part of a field. It is sent to the body if a capture is still in
// force, while a skipped destination stays skipped.
void RtfReader::fieldResult(const Token &, int)
{
    State &s = state();
    if (s.destination == Destination::Capture)
        s.destination = Destination::Body;
    // From here on text in this state carries the field's link. \plain keeps it, so formatting
    // inside the result does not cut the link short.
    s.chars.link = s.fieldLink;
}
