#pragma once

#include "platform/TextLayoutTree.h"

#include <QAbstractTextDocumentLayout>
#include <QTextLayout>
#include <QTimer>

class QTextDocument;

// A document layout for long flowing text: every block is laid out with QTextLayout exactly as
// Qt's own document layout does it (same line breaking, line positions, margins, fixed line
// heights, hit-testing and drawing), but block heights live in a balanced tree, so a block's top
// is a prefix sum and an edit relays out only the blocks it touched. After a large change (open,
// a new width, a format pass) only what is read or drawn is laid out at once; the rest follows
// in short slices on the event loop.
//
// Install with document->setDocumentLayout(new TextLayout(document)) when canLayout(*document);
// documents with tables, frames, lists, rules or images keep Qt's layout.
//
// Geometry that depends on a block forces the layout of every block up to it first:
// blockBoundingRect, hitTest, lineBox, draw and ensureLaidOut are always exact. documentSize()
// does not force: until isComplete() it is exact for the laid-out blocks and estimates the rest
// from their length (QTextEdit reads it on every resize, which would otherwise lay out the whole
// book before the first paint); documentSizeChanged() reports the exact size once the
// background layout completes. Call ensureLaidOut(INT_MAX) where the exact size is needed now.
class TextLayout : public QAbstractTextDocumentLayout {
    Q_OBJECT
    // QTextEdit sets the caret width through this property, as on Qt's layout.
    Q_PROPERTY(int cursorWidth READ cursorWidth WRITE setCursorWidth)

public:
    explicit TextLayout(QTextDocument *document);

    static bool canLayout(const QTextDocument &document);

    void draw(QPainter *painter, const PaintContext &context) override;
    int hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame *frame) const override;
    QRectF blockBoundingRect(const QTextBlock &block) const override;

    // The line box holding `position`: left and width of the line, top = block top + the line
    // heights above it (i·h for line i of a fixed-height block), height the line's pitch h. Lays
    // out only the blocks up to that position.
    QRectF lineBox(int position);
    // The caret at `position`: x as QTextEdit draws it, top and height of its line box.
    QRectF caretBox(int position);
    // Lays out every block up to the one holding `upToPosition`.
    void ensureLaidOut(int upToPosition);
    // Every block is laid out and documentSize() is exact.
    bool isComplete() const { return m_blocks.dirtyCount() == 0; }

    int cursorWidth() const { return m_cursorWidth; }
    void setCursorWidth(int width) { m_cursorWidth = width; }

    // Time one background slice may take before it yields to the event loop.
    static constexpr qint64 sliceBudgetNs = 3'000'000;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

    // Draws one visible block: its background, text, the selections given (already clipped to
    // the block, as Qt's layout passes them to QTextLayout::draw), the input method's preedit
    // and the caret when it stands in this block. blockTopLeft is where the block's layout
    // starts in the painter's coordinates. Subclasses may change the painter (opacity, say) and
    // call this; the painter's state is restored by the caller after each block.
    virtual void drawBlock(QPainter *painter, const QTextBlock &block, const QPointF &blockTopLeft,
                           const QAbstractTextDocumentLayout::PaintContext &context,
                           const QVector<QTextLayout::FormatRange> &selections);

private:
    // The root frame's box, in 1/64 px.
    struct Frame {
        qint32 top = 0;    // y of the first block
        qint32 bottom = 0; // below the last block
        qint32 left = 0;   // x where lines start
        qint32 width = 0;  // text width inside the margins
        qint32 sides = 0;  // left + right margins, borders and padding
        qint32 leftMargin = 0;
        qint32 rightMargin = 0;
        bool wraps = true;
        bool operator==(const Frame &other) const = default;
    };

    Frame measureFrame() const;
    qreal deviceScale() const;
    TextLayoutTree::Entry estimate(const QTextBlock &block) const;
    void measureEstimate();
    TextLayoutTree::Entry layOut(const QTextBlock &block) const;
    void layOutAt(int index) const;
    void layOutUpToIndex(int index) const;
    void layOutUpToY(qreal y) const;
    qreal blockTop(int index) const;
    QTextBlock blockAt(int index) const;
    void placeLayout(const QTextBlock &block, int index) const;
    void resetAll();
    void runSlice();
    void reportSize();

    // Until a block is laid out its height is guessed from its length in the default font.
    struct Estimate {
        qreal charsPerLine = 1;
        qreal lineHeight = 0;
    };

    mutable TextLayoutTree m_blocks;
    Estimate m_estimate;
    Frame m_frame;
    bool m_hasPage = false;
    int m_cursorWidth = 1;
    QSizeF m_reportedSize;
    QRectF m_drawClip; // the clip of the draw in progress, for drawBlock
    QTimer m_background;
};
