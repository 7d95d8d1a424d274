/*
 * Declares the state machine that reads RTF: a static entry point builds a private reader, runs it
 * once and returns what it collected. A table maps control words to member handlers with an
 * argument, so one handler can serve several words. Handlers work on the state at the top of the
 * group stack, while paragraphs, rows, fonts, colours and captures build up in members that
 * outlive the groups.
 */
#pragma once

#include "document/rtf/CodePage.h"
#include "document/rtf/DocumentAttributes.h"
#include "document/rtf/RichText.h"
#include "document/rtf/RtfTokenizer.h"

#include <QDateTime>
#include <QHash>

// Reads RTF bytes into a rich text and the document attributes the file states. Throws
// RtfErrors::invalid() past its limits and RtfErrors::unsupported() for content it cannot keep
// (pictures, objects, shapes, headers, footers, notes, tracked changes, nested tables).
class RtfReader {
public:
    struct Result {
        RichText text;
        DocumentAttributes attributes;
    };

    static constexpr int maxGroupDepth = 1024;
    static constexpr int maxTableColumns = 63;

    static Result read(QByteArrayView data);

    using Token = RtfTokenizer::Token;
    using Handler = void (RtfReader::*)(const Token &token, int argument);
    struct Word {
        Handler handler;
        int argument = 0;
        bool destination = false;  // may follow \* and still be understood
    };

private:
    // Where a group's decoded text goes. Info drops its own text, as Skip does; only the captures
    // of groups inside it keep any.
    enum class Destination { Body, Skip, FontTable, ColorTable, Info, Capture };
    enum class CaptureKind { InfoString, InfoTime, FieldInstruction };

    // The state of one open group, copied whole for a nested group and discarded at the closing
    // brace. A property that must outlast its group cannot be kept here.
    struct State {
        Destination destination = Destination::Body;
        Destination uprOuter = Destination::Body;
        bool inUpr = false;
        int uc = 1;
        // Character state; the family and colours are resolved from the tables at output.
        CharFormat chars;
        int font = -1;  // -1: the default font
        int foregroundIndex = -1;
        int backgroundIndex = -1;
        // Kept in half points because the percentage depends on the font size, which may still
        // change before output.
        int raiseHalfPoints = 0;
        // Paragraph state.
        BlockFormat paragraph;
        int lineSpacingTwips = 0;
        bool lineSpacingMultiple = false;
        TabStop::Kind nextTabKind = TabStop::Kind::Left;
        bool inTable = false;
        // Destinations that collect text.
        int capture = -1;
        bool ownsCapture = false;
        QString fieldLink;
    };

    struct Font {
        QString family;
        int codePage = 0;  // 0: the document's
    };

    // Text or date parts gathered from a group and turned into an attribute or a link when it
    // closes. States refer to it by index, so nested groups add to the same one.
    struct Capture {
        CaptureKind kind = CaptureKind::InfoString;
        QString key;
        QString text;
        // Month and day start at 1, so a year alone makes a valid date; with year 0 the QDate is
        // invalid and the time is dropped.
        int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    };

    explicit RtfReader(QByteArrayView data);
    void run();
    static const QHash<QByteArray, Word> &words();

    // Token flow (RtfReader.cpp).
    void controlWord(const Token &token);
    void controlSymbol(char symbol);
    void textBytes(QByteArrayView bytes);
    void hexByte(unsigned char byte);
    void pushGroup();
    bool popGroup();
    void flush();
    void emitText(const QString &text);
    void emitChar(char16_t c);
    int currentCodePage() const;
    CharFormat resolvedFormat() const;
    BlockFormat resolvedBlock() const;
    void endParagraph();
    void endCell();
    void endRow();
    void closeTable();
    void finish();
    void commitCapture(const Capture &capture);
    void commitFont();
    void commitColour();
    // Needs a non-empty stack, and the reference must not be kept across a push or pop.
    State &state() { return stack.last(); }
    const State &state() const { return stack.last(); }

    // Control words (RtfReaderWords.cpp), each taking the word's table argument.
    void ignore(const Token &, int) {}
    void refuse(const Token &, int);
    void attachment(const Token &, int);
    void skipDestination(const Token &, int);
    void setCodePage(const Token &token, int codePage);
    void setDefaultFont(const Token &token, int);
    void setUnicodeSkip(const Token &token, int);
    void setAttribute(const Token &token, int which);
    void fontTable(const Token &, int);
    void colourTable(const Token &, int);
    void info(const Token &, int);
    void infoString(const Token &, int index);
    void infoTime(const Token &, int which);
    void timePart(const Token &token, int part);
    void font(const Token &token, int);
    void fontCharset(const Token &token, int);
    void fontCodePage(const Token &token, int);
    void colourPart(const Token &token, int part);
    void paragraphMark(const Token &, int);
    void pageBreak(const Token &, int);
    void character(const Token &, int c);
    void unicode(const Token &token, int);
    void upr(const Token &, int);
    void ud(const Token &, int);
    void plain(const Token &, int);
    void fontSize(const Token &token, int);
    void toggle(const Token &token, int property);
    void underline(const Token &token, int kind);
    void colour(const Token &token, int which);
    void vertical(const Token &, int kind);
    void raise(const Token &token, int sign);
    void letterSpacing(const Token &token, int unitsPerPoint);
    void kerning(const Token &token, int);
    void pard(const Token &, int);
    void alignment(const Token &, int kind);
    void paragraphLength(const Token &token, int which);
    void lineSpacing(const Token &token, int);
    void lineSpacingMultiple(const Token &token, int);
    void macLineHeight(const Token &token, int kind);
    void tabKind(const Token &, int kind);
    void tabStop(const Token &token, int);
    void direction(const Token &, int kind);
    void pageBreakBefore(const Token &token, int);
    void inTable(const Token &, int);
    void tableLevel(const Token &token, int);
    void rowDefaults(const Token &, int);
    void cellEdge(const Token &token, int);
    void cell(const Token &, int);
    void row(const Token &, int);
    void fieldInstruction(const Token &, int);
    void fieldResult(const Token &, int);

    RtfTokenizer tokenizer;
    CodePageDecoder decoder;
    QList<State> stack;
    bool starPending = false;
    bool ended = false;
    int pendingSkip = 0;
    // Bytes not yet decoded. They belong to the current state and must be flushed before its font
    // or destination changes.
    QByteArray pendingBytes;
    int documentCodePage = 1252;
    int defaultFont = 0;

    QHash<int, Font> fonts;
    // -1 while no entry is open; name text is collected only from 0 up.
    int fontEntry = -1;
    int fontEntryCharset = 0;
    int fontEntryCodePage = 0;
    QString fontName;
    QList<QColor> colours;
    int red = 0, green = 0, blue = 0;
    // Tells a stated black from an entry with no components, as both leave the three values at 0.
    bool colourStated = false;

    QList<Capture> captures;
    DocumentAttributes attributes;
    // In twips; -1 until the file states the value.
    int paperWidth = -1, paperHeight = -1, viewWidth = -1, viewHeight = -1;

    RichText text;
    // The paragraph still open. Its block format and mark are filled in only when it ends, so
    // properties stated after its text still count.
    Paragraph current;
    bool pendingPageBreak = false;
    // The row being read, and the table it may join.
    QList<Paragraph> rowParagraphs;
    // Cells ended so far in this row, which is also the column of the next one.
    int cellIndex = 0;
    // Right edges in column order; the list may be shorter than the row, and endRow() supplies the
    // rest.
    QList<int> rowEdges;
    // Index into text.tables; -1 makes the next row start a new table.
    int openTable = -1;
};
