/*
 * Holds TextLayout to Qt's own document layout: the same text goes into two documents or two
 * editors, one of them gets a TextLayout, and geometry, hit tests, carets and painted pixels must
 * match. The helpers build equal documents, compare two layouts block by block and render to an
 * image. Other tests cover what has no counterpart to compare with: background completion, line
 * and caret boxes, the drawing hook and the check for unsupported content. A layout is created
 * with its document and then installed with setDocumentLayout, which hands ownership to the
 * document.
 */
#include "platform/TextLayout.h"
#include "support/TestMain.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>

namespace {

// Larger than fontPx, so a fixed line has spare room above its glyphs; lineBoxIsTheFixedLineBox
// depends on that gap.
constexpr qreal lineHeightPx = 30;
constexpr int fontPx = 21;

QFont writingFont()
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(fontPx);
    return font;
}

// A document the way the editor fills its storage: the writing font on every character and a
// fixed line height on every block (or Qt's natural line height).
std::unique_ptr<QTextDocument> makeDocument(const QString &text, qreal width, bool fixedHeight = true)
{
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(writingFont());
    document->setTextWidth(width);
    QTextCursor cursor(document.get());
    QTextBlockFormat block;
    if (fixedHeight)
        block.setLineHeight(lineHeightPx, QTextBlockFormat::FixedHeight);
    QTextCharFormat characters;
    characters.setFont(writingFont());
    // Both formats are set on the first, still empty block before any text goes in. Blocks created
    // by line feeds in the inserted text inherit them, so setting them afterwards would reach the
    // last block only.
    cursor.setBlockFormat(block);
    // An empty block has no characters to carry the font, so its block character format has to
    // supply it.
    cursor.setBlockCharFormat(characters);
    cursor.insertText(text, characters);
    return document;
}

std::unique_ptr<QTextDocument> copyOf(const QTextDocument &document)
{
    // A clone does not take over an installed layout. The copy is therefore laid out by Qt until
    // the caller installs another one, which lets the same helper serve both as Qt's reference and
    // as a fresh TextLayout.
    std::unique_ptr<QTextDocument> copy(document.clone());
    copy->setDefaultFont(document.defaultFont());
    copy->setTextWidth(document.textWidth());
    return copy;
}

QString prose(int paragraphs)
{
    static const QString sentence = QStringLiteral("The carriage returned with a bell, and the paper moved up one line. ");
    QString text;
    for (int i = 0; i < paragraphs; ++i) {
        // Paragraphs cycle through 1, 2, 3 and 4 sentences, and the extra line feed at i = 3, 10,
        // 17 and so on adds an empty block. The text ends in a line feed, so the last block is
        // empty as well.
        text += sentence.repeated(1 + i % 4);
        text += i % 7 == 3 ? QStringLiteral("\n\n") : QStringLiteral("\n");
    }
    return text;
}

// Block rectangles, lines and the size: everything a reader of the layout sees.
void compareLayouts(QTextDocument &ours, QTextDocument &theirs)
{
    // Counts come first because the loop below tests only a for validity and steps b alongside it.
    // A failed QCOMPARE returns from this helper alone: the test is marked as failed, but its
    // caller carries on.
    QCOMPARE(ours.blockCount(), theirs.blockCount());
    for (QTextBlock a = ours.begin(), b = theirs.begin(); a.isValid(); a = a.next(), b = b.next()) {
        // Qt's layout works lazily, and asking for a block's rectangle lays the document out as
        // far as that block. Reading the lines before this call could find none.
        QCOMPARE(ours.documentLayout()->blockBoundingRect(a), theirs.documentLayout()->blockBoundingRect(b));
        const QTextLayout *la = a.layout();
        const QTextLayout *lb = b.layout();
        QCOMPARE(la->lineCount(), lb->lineCount());
        for (int i = 0; i < la->lineCount(); ++i) {
            QCOMPARE(la->lineAt(i).textStart(), lb->lineAt(i).textStart());
            QCOMPARE(la->lineAt(i).textLength(), lb->lineAt(i).textLength());
            QCOMPARE(la->lineAt(i).position(), lb->lineAt(i).position());
            QCOMPARE(la->lineAt(i).width(), lb->lineAt(i).width());
        }
    }
    QCOMPARE(ours.documentLayout()->documentSize(), theirs.documentLayout()->documentSize());
}

QImage render(QTextDocument &document, const QAbstractTextDocumentLayout::PaintContext &context, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A white ground gives darkest() a known 255 wherever nothing was painted.
    image.fill(Qt::white);
    QPainter painter(&image);
    document.documentLayout()->draw(&painter, context);
    return image;
}

// Overrides the drawing hook to fade a single block and leaves the painting itself to the base
// class. It shows that state set on the painter before the base call affects how the block is
// drawn.
class DimmedLayout : public TextLayout {
public:
    using TextLayout::TextLayout;
    // Block numbers start at 0, so -1 dims nothing.
    int dimmedBlock = -1;

protected:
    void drawBlock(QPainter *painter, const QTextBlock &block, const QPointF &topLeft,
                   const QAbstractTextDocumentLayout::PaintContext &context,
                   const QVector<QTextLayout::FormatRange> &selections) override
    {
        // The opacity is not put back here. The test expects the block after the dimmed one at
        // full strength, so whoever calls drawBlock has to restore the painter between blocks.
        if (block.blockNumber() == dimmedBlock)
            painter->setOpacity(0.5);
        TextLayout::drawBlock(painter, block, topLeft, context, selections);
    }
};

// Returns the lowest grey level in the rectangle, or 255 if it is empty. QRect's bottom() and
// right() are the last pixels inside it, hence the <= in both loops. The rectangle must lie within
// the image.
int darkest(const QImage &image, const QRect &rect)
{
    int value = 255;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            value = qMin(value, qGray(image.pixel(x, y)));
    return value;
}

} // namespace

class TextLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void agreesWithQtLayout_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("fixedHeight");
        const QString words = QStringLiteral("She typed on: words, commas, a dash and sometimes a number like 1927. ");
        QTest::newRow("empty") << QString() << 400.0 << true;
        QTest::newRow("one line") << QStringLiteral("A letter.") << 400.0 << true;
        QTest::newRow("wrapped lines") << words.repeated(6) << 400.0 << true;
        // Ninety letters without a space are far wider than 300 pixels, so there is no word
        // boundary at which to wrap until the tail.
        QTest::newRow("very long word") << QStringLiteral("x").repeated(90) + QStringLiteral(" tail") << 300.0 << true;
        QTest::newRow("tabs") << QStringLiteral("a\tb\t\tc\n\td") << 400.0 << true;
        QTest::newRow("line feed blocks") << QStringLiteral("one\ntwo\n\nfour") << 400.0 << true;
        // Accents follow their base letters as separate characters, so some text positions fall
        // inside one visible letter and the caret comparison covers them.
        QTest::newRow("combining marks") << QStringLiteral("Cafe\u0301 na\u0308ive e\u0301\u0302 ") .repeated(8) << 350.0 << true;
        QTest::newRow("rtl arabic") << QStringLiteral("\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 ").repeated(10) << 300.0 << true;
        QTest::newRow("cjk line") << QStringLiteral("\u6587\u5B57\u5217\u306E\u6298\u308A\u8FD4\u3057").repeated(6) << 300.0 << true;
        QTest::newRow("empty last block") << QStringLiteral("last line\n") << 400.0 << true;
        QTest::newRow("natural line height") << words.repeated(4) + QStringLiteral("\nshort") << 360.0 << false;
        QTest::newRow("narrow column") << words.repeated(2) << 60.0 << true;
    }

    // Same text, same width: block tops, lines, size, hit-testing and caret rectangles as Qt's.
    void agreesWithQtLayout()
    {
        QFETCH(QString, text);
        QFETCH(qreal, width);
        QFETCH(bool, fixedHeight);
        auto theirs = makeDocument(text, width, fixedHeight);
        auto ours = makeDocument(text, width, fixedHeight);
        auto *layout = new TextLayout(ours.get());
        ours->setDocumentLayout(layout);
        compareLayouts(*ours, *theirs);

        const QSizeF size = theirs->documentLayout()->documentSize();
        // The grid starts 6 pixels outside the document and runs past its far edges, so misses on
        // all sides are compared too. A step of 4.5 puts at least six rows of points in each 30
        // pixel line, and fractional values also land between whole pixels.
        for (qreal y = -6; y < size.height() + 12; y += 4.5) {
            for (qreal x = -6; x < size.width() + 12; x += 6.25) {
                for (Qt::HitTestAccuracy accuracy : {Qt::FuzzyHit, Qt::ExactHit}) {
                    const int expected = theirs->documentLayout()->hitTest(QPointF(x, y), accuracy);
                    // Compared by hand rather than with QCOMPARE so that the failure message can
                    // name the point.
                    if (ours->documentLayout()->hitTest(QPointF(x, y), accuracy) != expected)
                        QFAIL(qPrintable(QStringLiteral("hit test at %1,%2").arg(x).arg(y)));
                }
            }
        }
        // The caret rectangle QTextEdit computes from the block rect and the line.
        for (int position = 0; position < ours->characterCount(); ++position) {
            const auto caret = [position](QTextDocument &document) {
                const QTextBlock block = document.findBlock(position);
                const QPointF origin = document.documentLayout()->blockBoundingRect(block).topLeft();
                // Lines count from the start of their block, so the document position is made
                // relative first. The loop's upper bound includes the closing paragraph separator,
                // which gives even an empty document one caret, at position 0, to compare.
                const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
                return QRectF(origin.x() + line.cursorToX(position - block.position()), origin.y() + line.y(), 1, line.height());
            };
            QCOMPARE(caret(*ours), caret(*theirs));
        }
    }

    // Random inserts, deletions, splits and joins: the incremental state equals a fresh layout
    // of the same text, and Qt's layout of it, and small edits never leave work for later.
    void randomEditsMatchFreshLayout()
    {
        auto ours = makeDocument(prose(60), 420);
        auto *layout = new TextLayout(ours.get());
        ours->setDocumentLayout(layout);
        // Finishes the initial layout, so an incomplete state seen in the loop can only come from
        // an edit.
        layout->ensureLaidOut(INT_MAX);
        // The fixed seed repeats the same edits on each run, so a failing step can be reproduced.
        QRandomGenerator random(7);
        const QStringList pieces{QStringLiteral("word "), QStringLiteral("\n"), QStringLiteral("two\nblocks "),
                                 QStringLiteral("x"), QStringLiteral("a much longer inserted sentence that wraps the line again ")};
        for (int step = 1; step <= 240; ++step) {
            QTextCursor cursor(ours.get());
            // The closing separator is not a place after which a cursor can stand, so the last
            // valid position is the count minus 1. bounded() excludes its limit, hence length + 1
            // below to include the end of the text.
            const int length = ours->characterCount() - 1;
            cursor.setPosition(random.bounded(length + 1));
            switch (random.bounded(4)) {
            case 0:
                cursor.insertText(pieces.at(random.bounded(int(pieces.size()))));
                break;
            case 1: // a range that may span blocks
                // Removes 1 to 119 characters, cut off at the end of the text. Starting at the
                // very end leaves an empty selection, and the step changes nothing.
                cursor.setPosition(qMin(length, cursor.position() + random.bounded(1, 120)), QTextCursor::KeepAnchor);
                cursor.removeSelectedText();
                break;
            case 2: // join: delete a paragraph separator
                cursor.movePosition(QTextCursor::EndOfBlock);
                cursor.deleteChar();
                break;
            default: // split inside an edit block with more typing
                // The edit block makes the document report both insertions as one change, so the
                // layout has to handle a split and new text together.
                cursor.beginEditBlock();
                cursor.insertText(QStringLiteral("\n"));
                cursor.insertText(QStringLiteral("new paragraph "));
                cursor.endEditBlock();
                break;
            }
            QVERIFY(layout->isComplete());
            // Full comparisons copy and lay out the whole document twice, so they run at steps 40,
            // 80 and on to 240, while completeness is checked after every edit.
            if (step % 40 != 0)
                continue;
            auto fresh = copyOf(*ours);
            fresh->setDocumentLayout(new TextLayout(fresh.get()));
            compareLayouts(*ours, *fresh);
            auto qt = copyOf(*ours);
            compareLayouts(*ours, *qt);
        }
    }

    // Opening lays out what is drawn, the rest in slices on the event loop, then reports the size.
    void opensLazilyAndFinishesInBackground()
    {
        auto ours = makeDocument(prose(3000), 600);
        auto *layout = new TextLayout(ours.get());
        // Connected before the layout is installed, so a size reported during installation is
        // recorded as well.
        QSignalSpy sized(layout, &QAbstractTextDocumentLayout::documentSizeChanged);
        ours->setDocumentLayout(layout);
        QVERIFY(!layout->isComplete());

        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, 0, 600, 400);
        const QImage first = render(*ours, context, QSize(600, 400));
        // Painting the top 400 pixels must draw real text without forcing the rest of the 3000
        // paragraphs. The line box query below, for a position near the start, is held to the same
        // rule.
        QVERIFY(!layout->isComplete());
        QVERIFY(darkest(first, QRect(0, 0, 600, 400)) < 100);
        QVERIFY(layout->lineBox(40).top() < 400);
        QVERIFY(!layout->isComplete());

        // QTRY_VERIFY runs the event loop while it waits, and that is where the remaining slices
        // get done. Until this point nothing in the test has returned to the loop.
        QTRY_VERIFY(layout->isComplete());
        auto qt = copyOf(*ours);
        // Earlier signals may carry interim sizes; only the last one has to equal the finished
        // size.
        QCOMPARE(sized.last().first().toSizeF(), qt->documentLayout()->documentSize());
        compareLayouts(*ours, *qt);
    }

    void lineBoxIsTheFixedLineBox_data()
    {
        QTest::addColumn<int>("block");
        QTest::addColumn<int>("line");
        QTest::newRow("first line") << 1 << 0;
        QTest::newRow("wrapped third line") << 1 << 2;
        QTest::newRow("empty last block") << 2 << 0;
    }

    // Top = block top + i·h, height h: the box the typing line aligns to, not the glyph box.
    void lineBoxIsTheFixedLineBox()
    {
        QFETCH(int, block);
        QFETCH(int, line);
        // simplified() turns the line feeds between the three sentences into spaces, making one
        // long paragraph. The blocks are then 0 for the heading, 1 for the wrapped paragraph and 2
        // for the empty one after the final line feed.
        auto ours = makeDocument(QStringLiteral("head\n") + prose(1).repeated(3).simplified() + QStringLiteral("\n"), 300);
        auto *layout = new TextLayout(ours.get());
        ours->setDocumentLayout(layout);
        const QTextBlock b = ours->findBlockByNumber(block);
        const QRectF blockRect = layout->blockBoundingRect(b);
        const QTextLine l = b.layout()->lineAt(line);
        // Steps one character into the line, away from the wrap point where one line ends and the
        // next begins. The empty block has no character to step over and uses its start.
        const int position = b.position() + l.textStart() + (l.textLength() > 1 ? 1 : 0);
        const QRectF box = layout->lineBox(position);
        // For the wrapped third line this is 2 * 30 = 60 pixels below the top of the block.
        QCOMPARE(box.top(), blockRect.top() + line * lineHeightPx);
        QCOMPARE(box.height(), lineHeightPx);
        QCOMPARE(box.left(), blockRect.left() + l.x());
        QVERIFY(l.y() + blockRect.top() > box.top()); // the glyph box sits lower than the line box
        const QRectF caret = layout->caretBox(position);
        QCOMPARE(caret.top(), box.top());
        QCOMPARE(caret.left(), blockRect.left() + l.cursorToX(position - b.position()));
    }

    // Caret, selection, an extra selection over several blocks, a full-width line and an input
    // method's preedit: pixel for pixel what Qt's layout draws.
    void drawsLikeQtLayout()
    {
        const QString text = prose(8);
        auto theirs = makeDocument(text, 500);
        auto ours = makeDocument(text, 500);
        ours->setDocumentLayout(new TextLayout(ours.get()));
        for (QTextDocument *document : {theirs.get(), ours.get()}) {
            // Preedit text lives in the block's layout and not in the document, so setting it
            // reports no change. Marking the block dirty makes both layouts take it into account.
            QTextBlock block = document->findBlockByNumber(2);
            block.layout()->setPreeditArea(5, QStringLiteral("preedit"));
            document->markContentsDirty(block.position(), block.length());
        }
        const auto context = [](QTextDocument &document, int cursorPosition) {
            QAbstractTextDocumentLayout::PaintContext context;
            context.cursorPosition = cursorPosition;
            context.clip = QRectF(0, 20, 500, 560);
            QAbstractTextDocumentLayout::Selection selection;
            selection.cursor = QTextCursor(&document);
            selection.cursor.setPosition(30);
            // Block 0 holds 68 characters and block 1 holds 136, so blocks 1 and 2 start at 69 and
            // 206. The range 30 to 260 thus covers parts of blocks 0 and 2, all of block 1, and
            // the preedit at 211.
            selection.cursor.setPosition(260, QTextCursor::KeepAnchor);
            selection.format.setBackground(QColor(0x33, 0x66, 0xcc));
            selection.format.setForeground(Qt::white);
            QAbstractTextDocumentLayout::Selection line;
            line.cursor = QTextCursor(&document);
            line.cursor.setPosition(400);
            line.format.setBackground(QColor(0xee, 0xdd, 0x99));
            // This cursor selects no text; the property is what makes its background fill the
            // whole line around position 400.
            line.format.setProperty(QTextFormat::FullWidthSelection, true);
            context.selections = {line, selection};
            return context;
        };
        // The first three carets fall in blocks 0, 1 and 2. Qt reads a value below -1 as a caret
        // inside the preedit, stored as -(offset + 2), so -4 stands after its second character.
        for (const int cursor : {0, 75, 320, -4}) {
            QCOMPARE(render(*ours, context(*ours, cursor), QSize(500, 600)),
                     render(*theirs, context(*theirs, cursor), QSize(500, 600)));
        }
    }

    // An override that lowers the painter's opacity and calls the base dims that block only.
    void drawBlockOverrideDimsItsBlock()
    {
        auto ours = makeDocument(QStringLiteral("MMMMMMMM\nMMMMMMMM\nMMMMMMMM"), 400);
        auto *layout = new DimmedLayout(ours.get());
        layout->dimmedBlock = 1;
        ours->setDocumentLayout(layout);
        QAbstractTextDocumentLayout::PaintContext context;
        // Pins the text colour, since the grey limits below assume black on white whatever palette
        // the platform uses.
        context.palette.setColor(QPalette::Text, Qt::black);
        const QImage image = render(*ours, context, QSize(400, 100));
        const auto row = [&](int block) {
            // toAlignedRect() rounds outwards and could reach past the image, so the result is
            // clipped before darkest() reads its pixels.
            return layout->blockBoundingRect(ours->findBlockByNumber(block)).toAlignedRect() & image.rect();
        };
        QVERIFY(darkest(image, row(0)) < 40);
        QVERIFY(darkest(image, row(2)) < 40);
        // Black at half opacity over white gives a grey near 128. The limits of 100 and 160 leave
        // room for rounding and antialiasing, yet exclude both full strength and a block that was
        // not drawn.
        QVERIFY(darkest(image, row(1)) > 100);
        QVERIFY(darkest(image, row(1)) < 160);
    }

    void canLayout_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("expected");
        QTest::newRow("plain text") << QStringLiteral("plain") << true;
        QTest::newRow("table") << QStringLiteral("table") << false;
        QTest::newRow("image") << QStringLiteral("image") << false;
        QTest::newRow("list") << QStringLiteral("list") << false;
    }

    // Adds one kind of content at the end of two plain blocks and asks about the document as a
    // whole. No TextLayout is created, as canLayout needs only the document.
    void canLayout()
    {
        QFETCH(QString, kind);
        QFETCH(bool, expected);
        auto document = makeDocument(QStringLiteral("text\nmore"), 400);
        QTextCursor cursor(document.get());
        cursor.movePosition(QTextCursor::End);
        if (kind == QLatin1String("table"))
            cursor.insertTable(2, 2);
        else if (kind == QLatin1String("image"))
            cursor.insertImage(QStringLiteral("missing.png"));
        else if (kind == QLatin1String("list"))
            cursor.createList(QTextListFormat::ListDisc);
        QCOMPARE(TextLayout::canLayout(*document), expected);
    }

    // In a QTextEdit, as the editor uses it: caret rectangles, moving by lines, typing and the
    // painted viewport match a QTextEdit on Qt's layout.
    void textEditMatchesQtLayout()
    {
        // Stops the caret from blinking; otherwise the grabbed images could differ by whether it
        // was visible at that moment.
        QApplication::setCursorFlashTime(0);
        QTextEdit theirs;
        QTextEdit ours;
        for (QTextEdit *edit : {&theirs, &ours}) {
            edit->setFrameShape(QFrame::NoFrame);
            edit->resize(520, 420);
            edit->document()->setDefaultFont(writingFont());
            // Installed while the document is still empty, so the text below reaches the layout as
            // an edit and not as existing content.
            if (edit == &ours)
                edit->document()->setDocumentLayout(new TextLayout(edit->document()));
            QTextCursor cursor(edit->document());
            QTextBlockFormat block;
            block.setLineHeight(lineHeightPx, QTextBlockFormat::FixedHeight);
            cursor.setBlockFormat(block);
            cursor.insertText(prose(40));
            edit->moveCursor(QTextCursor::Start);
            edit->show();
            QVERIFY(QTest::qWaitForWindowExposed(edit));
            // Finish Qt's own lazy layout first: edited while it still ran, it left later blocks empty.
            edit->document()->documentLayout()->documentSize();
        }
        // Each step sends both editors the same keys before comparing. Text is typed at steps 0,
        // 3, 6 and 9 and Return is pressed at 1, 5 and 9, so step 9 does both. Differences would
        // carry over, since later moves start from where earlier ones ended.
        for (int step = 0; step < 12; ++step) {
            for (QTextEdit *edit : {&theirs, &ours}) {
                QTest::keyClick(edit, Qt::Key_Down);
                QTest::keyClick(edit, Qt::Key_Right);
                if (step % 3 == 0)
                    QTest::keyClicks(edit, QStringLiteral("typed "));
                if (step % 4 == 1)
                    QTest::keyClick(edit, Qt::Key_Return);
            }
            QCOMPARE(ours.textCursor().position(), theirs.textCursor().position());
            QCOMPARE(ours.cursorRect(), theirs.cursorRect());
        }
        QCOMPARE(ours.verticalScrollBar()->maximum(), theirs.verticalScrollBar()->maximum());
        QCOMPARE(ours.viewport()->grab().toImage(), theirs.viewport()->grab().toImage());
        const QPoint click(137, 95);
        for (QTextEdit *edit : {&theirs, &ours})
            QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, click);
        QCOMPARE(ours.textCursor().position(), theirs.textCursor().position());
    }
};

TAVELIN_TEST_MAIN(TextLayoutTest)
#include "TextLayoutTest.moc"
