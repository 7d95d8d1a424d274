// Paragraph focus drawn by the editor's layout: no focus draws exactly like the plain layout,
// the other paragraphs' ink is blended at the alpha in each run's own hue, and the focus never
// touches the document's formats, undo steps, modified state or layout.
#include "app/settings/Helpers.h"
#include "support/TestMain.h"
#include "writing/FocusLayoutManager.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

// The table columns of QTest hold only types known to the meta-type system, and the expected
// ranges below are such a column.
Q_DECLARE_METATYPE(std::optional<TextRange>)

namespace {
constexpr int widthPx = 400;
constexpr int heightPx = 240;

// Large bold black text on white, so the ink's darkest pixels are fully covered.
void fill(QTextDocument &document, const QString &text)
{
    // A size in pixels, not points, keeps the glyphs the same size whatever the screen's
    // resolution.
    QFont font;
    font.setPixelSize(40);
    font.setBold(true);
    document.setDefaultFont(font);
    document.setDocumentMargin(4);
    document.setPlainText(text);
    document.setTextWidth(widthPx);
}

// Paints through whichever layout the document has at the time, so the layout under test has to be
// installed first. The default position of -1 draws no caret.
QImage render(QTextDocument &document, int cursorPosition = -1)
{
    // The format has no alpha channel, so a pixel read back is the ink already blended with the
    // white background.
    QImage image(widthPx, heightPx, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    context.cursorPosition = cursorPosition;
    document.documentLayout()->draw(&painter, context);
    return image;
}

// The darkest pixel inside a block's box: its lowest value channel sum.
QColor darkest(const QImage &image, QTextDocument &document, int blockNumber)
{
    // Clipped to the image, because a pixel outside it reads as an invalid colour whose channels
    // of 0 would pass for black.
    const QRect box = document.documentLayout()->blockBoundingRect(document.findBlockByNumber(blockNumber)).toAlignedRect()
                          & image.rect();
    QColor found = Qt::white;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.red() + pixel.green() + pixel.blue() < found.red() + found.green() + found.blue())
                found = pixel;
        }
    return found;
}
} // namespace

class FocusLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void noFocusDrawsLikeThePlainLayout()
    {
        QTextDocument plain, focused;
        fill(plain, "one\ntwo\nthree");
        fill(focused, "one\ntwo\nthree");
        // The document takes ownership of its layout and deletes it, which is why no test here
        // does.
        plain.setDocumentLayout(new TextLayout(&plain));
        auto *layout = new FocusLayoutManager(&focused);
        focused.setDocumentLayout(layout);
        // The caret at 5 is part of the picture, so the comparison covers its drawing as well as
        // the text.
        const QImage expected = render(plain, 5);
        QCOMPARE(render(focused, 5), expected);
        // With a focus on "two" and its line feed, an alpha of 1 must still leave the other
        // paragraphs at full ink, pixel for pixel.
        layout->setFocusRange(TextRange {4, 4});
        layout->setSurroundingAlpha(1);
        QCOMPARE(render(focused, 5), expected);
    }

    void otherParagraphsBlendAtTheAlpha_data()
    {
        QTest::addColumn<qreal>("alpha");
        // The first two alphas come from the function that turns preferences into an alpha, 0.55
        // and 0.9 by the table further down; the last is given directly.
        QTest::newRow("default intensity") << FocusLayoutManager::surroundingAlphaFor(0.45, false);
        QTest::newRow("high contrast") << FocusLayoutManager::surroundingAlphaFor(0.45, true);
        QTest::newRow("hidden") << qreal(0);
    }

    void otherParagraphsBlendAtTheAlpha()
    {
        QFETCH(qreal, alpha);
        QTextDocument document;
        fill(document, "one\ntwo\nthree");
        auto *layout = new FocusLayoutManager(&document);
        document.setDocumentLayout(layout);
        QTextCursor caret(&document);
        // Position 5 is inside "two", which starts at 4. Its three letters and the line feed make
        // the range {4, 4}.
        caret.setPosition(5);
        layout->setFocusRange(FocusLayoutManager::paragraphFocusRange(caret, true));
        QCOMPARE(layout->focusRange(), (TextRange {4, 4}));
        layout->setSurroundingAlpha(alpha);
        const QImage image = render(document);
        // Black drawn at an alpha over white leaves 255 * (1 - alpha) in each channel: 0.55 gives
        // 115, and 0 gives 255, which is no ink at all. The check allows two levels either way for
        // rounding in the blend.
        const int dimmed = qRound(255 * (1 - alpha));
        for (int block : {0, 2})
            QVERIFY2(qAbs(darkest(image, document, block).red() - dimmed) <= 2,
                     qPrintable(QString::number(darkest(image, document, block).red())));
        // The focused paragraph has to reach pure black, with no tolerance, as it is not blended
        // at all.
        QCOMPARE(darkest(image, document, 1).red(), 0);
    }

    void richRunsKeepTheirHues()
    {
        QTextDocument document;
        fill(document, "red blue\nfocus");
        QTextCursor cursor(&document);
        QTextCharFormat red, blue;
        red.setForeground(QColor(255, 0, 0));
        blue.setForeground(QColor(0, 0, 255));
        cursor.setPosition(0);
        cursor.setPosition(3, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(red);
        cursor.setPosition(4);
        cursor.setPosition(8, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(blue);
        auto *layout = new FocusLayoutManager(&document);
        document.setDocumentLayout(layout);
        // "red blue" and its line feed take positions 0 to 8, so the focus is exactly "focus" and
        // both coloured words lie outside it.
        layout->setFocusRange(TextRange {9, 5});
        layout->setSurroundingAlpha(0.55);
        const QImage image = render(document);
        // The most strongly inked pixel of each run is its own colour blended with white.
        auto strongest = [&](int fromX, int toX, auto channel) {
            const QRect box = layout->blockBoundingRect(document.firstBlock()).toAlignedRect();
            QColor found = Qt::white;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = fromX; x < toX; ++x)
                    if (channel(image.pixelColor(x, y)) < channel(found))
                        found = image.pixelColor(x, y);
            return found;
        };
        // The line is read after the render, since a block has lines only once it is laid out.
        // Position 4 is the b of "blue", and the blank before it has no ink, so this column parts
        // the two words.
        QTextLine line = document.firstBlock().layout()->lineAt(0);
        const int split = int(line.cursorToX(4));
        // Each search follows a channel that the hue lacks, because that one falls furthest from
        // white where the ink is strongest.
        const QColor redInk = strongest(0, split, [](const QColor &c) { return c.green(); });
        const QColor blueInk = strongest(split, widthPx, [](const QColor &c) { return c.red(); });
        // Red at 0.55 over white keeps its red channel at 255, while green and blue rise from 0 to
        // 255 * 0.45, about 115. Dimming towards grey would pull the 255 down, and unequal green
        // and blue would mean a shifted hue.
        QCOMPARE(redInk.red(), 255);
        QVERIFY(qAbs(redInk.green() - 115) <= 2 && redInk.green() == redInk.blue());
        QCOMPARE(blueInk.blue(), 255);
        QVERIFY(qAbs(blueInk.red() - 115) <= 2 && blueInk.red() == blueInk.green());
    }

    void focusRangeForTheCaret_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("on");
        QTest::addColumn<std::optional<TextRange>>("range");
        QTest::newRow("middle paragraph with its terminator") << "one\ntwo\nthree" << 5 << 5 << true
                                                             << std::optional(TextRange {4, 4});
        QTest::newRow("last paragraph has no terminator") << "one\ntwo" << 6 << 6 << true << std::optional(TextRange {4, 3});
        // An empty range is still a focus and dims the other paragraphs, whereas no range draws
        // everything at full ink. The empty text two rows below gives no range, although its
        // paragraph is empty too.
        QTest::newRow("empty last line gives an empty range") << "one\n" << 4 << 4 << true << std::optional(TextRange {4, 0});
        QTest::newRow("focus off") << "one\ntwo" << 5 << 5 << false << std::optional<TextRange>();
        QTest::newRow("empty text") << "" << 0 << 0 << true << std::optional<TextRange>();
        // Positions 4 to 6 lie within one paragraph, so it is the selection itself that rules the
        // focus out.
        QTest::newRow("a selection") << "one\ntwo" << 4 << 6 << true << std::optional<TextRange>();
    }

    void focusRangeForTheCaret()
    {
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(bool, on);
        QFETCH(std::optional<TextRange>, range);
        QTextDocument document;
        document.setPlainText(text);
        QTextCursor cursor(&document);
        // Where anchor and position are equal, the second call selects nothing and leaves a plain
        // caret.
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        QCOMPARE(FocusLayoutManager::paragraphFocusRange(cursor, on), range);
    }

    void composingGivesNoFocus()
    {
        QTextDocument document;
        document.setPlainText("one\ntwo");
        document.setDocumentLayout(new FocusLayoutManager(&document));
        QTextCursor cursor(&document);
        cursor.setPosition(5);
        // Preedit text belongs to the block's layout and is not in the document's text. Without it
        // this caret would give {4, 3}; while it is there, the answer has to be no focus.
        cursor.block().layout()->setPreeditArea(1, QStringLiteral("ka"));
        QCOMPARE(FocusLayoutManager::paragraphFocusRange(cursor, true), std::optional<TextRange>());
    }

    void alphaFromThePreferences_data()
    {
        QTest::addColumn<double>("intensity");
        QTest::addColumn<bool>("highContrast");
        QTest::addColumn<qreal>("alpha");
        // The expected alphas follow 1 - intensity, so 0.45 gives 0.55. Intensities outside the
        // range are held at its ends: 0.0 counts as 0.15 and gives 0.85, and 0.9 counts as 0.65
        // and gives 0.35. High contrast lifts the same 0.45 to 0.9.
        QTest::newRow("default") << 0.45 << false << qreal(0.55);
        QTest::newRow("high contrast") << 0.45 << true << qreal(0.9);
        QTest::newRow("below the range") << 0.0 << false << qreal(0.85);
        QTest::newRow("above the range") << 0.9 << false << qreal(0.35);
    }

    void alphaFromThePreferences()
    {
        QFETCH(double, intensity);
        QFETCH(bool, highContrast);
        QFETCH(qreal, alpha);
        // Compared with a relative tolerance, because a result such as 1 - 0.45 need not be the
        // same double as 0.55. That works here as no expected alpha is 0.
        QVERIFY(qFuzzyCompare(FocusLayoutManager::surroundingAlphaFor(intensity, highContrast), alpha));
    }

    void focusTouchesNothingButTheDrawing()
    {
        QTextDocument document;
        fill(document, "one\ntwo\nthree");
        QTextCursor cursor(&document);
        // Leaves an undo step behind, so that a step lost later would show as well as one added.
        cursor.insertText("x");
        // Cleared after the insertion, so only what follows could set it again.
        document.setModified(false);
        auto *layout = new FocusLayoutManager(&document);
        document.setDocumentLayout(layout);
        // Drawn once before the spies exist, so that signals from the first layout are not counted
        // against the focus.
        render(document);
        const int undoSteps = document.availableUndoSteps();
        const int revision = document.revision();
        const QString html = document.toHtml();
        const QRectF box = layout->blockBoundingRect(document.findBlockByNumber(1));
        QSignalSpy repaints(layout, &QAbstractTextDocumentLayout::update);
        QSignalSpy sizes(layout, &QAbstractTextDocumentLayout::documentSizeChanged);
        // The inserted x moved "two" from 4 to 5, and its line feed makes the length 4.
        layout->setFocusRange(TextRange {5, 4});
        layout->setSurroundingAlpha(0.3);
        render(document);
        layout->setFocusRange(std::nullopt);
        // One repaint for each of the three setter calls, with none coming from the render between
        // them.
        QCOMPARE(repaints.count(), 3);
        QCOMPARE(sizes.count(), 0);
        QCOMPARE(document.availableUndoSteps(), undoSteps);
        QCOMPARE(document.revision(), revision);
        QVERIFY(!document.isModified());
        QCOMPARE(document.toHtml(), html);
        QCOMPARE(layout->blockBoundingRect(document.findBlockByNumber(1)), box);
    }

    void caretStaysAtFullStrength()
    {
        QTextDocument document;
        fill(document, "one\n");
        auto *layout = new FocusLayoutManager(&document);
        document.setDocumentLayout(layout);
        layout->setCursorWidth(3);
        // The text ends in a line feed, so position 4 starts an empty last paragraph and the focus
        // has no characters.
        layout->setFocusRange(TextRange {4, 0});
        layout->setSurroundingAlpha(0.2);
        const QImage image = render(document, 4);
        // That paragraph has no text, so black in its box can only be the caret.
        QCOMPARE(darkest(image, document, 1).red(), 0);
        // An alpha of 0.2 leaves 255 * 0.8 = 204 in the darkest pixels of "one", just above this
        // bound.
        QVERIFY(darkest(image, document, 0).red() >= 200);
    }

    void partialRangeDimsOnlyWhatLiesOutside()
    {
        QTextDocument document;
        fill(document, "aaaa bbbb");
        auto *layout = new FocusLayoutManager(&document);
        document.setDocumentLayout(layout);
        // The range is "bbbb" alone, so the edge of the focus falls in the middle of a line and
        // whole blocks cannot decide what is dimmed.
        layout->setFocusRange(TextRange {5, 4});
        layout->setSurroundingAlpha(0.5);
        const QImage image = render(document);
        const int split = int(document.firstBlock().layout()->lineAt(0).cursorToX(5));
        // Both start at white, and each pixel can only lower the minimum of its own side of the
        // split.
        int outside = 255, inside = 255;
        for (int y = 0; y < heightPx; ++y)
            for (int x = 0; x < widthPx; ++x)
                (x < split ? outside : inside) = std::min(x < split ? outside : inside, image.pixelColor(x, y).red());
        QCOMPARE(inside, 0);
        // Half of 255 is 127.5, which may end up on either side of the rounding.
        QVERIFY(qAbs(outside - 128) <= 2);
    }
};

TAVELIN_TEST_MAIN(FocusLayoutTest)
#include "FocusLayoutTest.moc"
