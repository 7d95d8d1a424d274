// Drawing, hit-testing and line boxes of TextLayout, each as Qt's document layout does them for
// blocks of the root frame.
#include "platform/TextLayout.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QtMath>
#include <climits>

namespace {

// Must cut exactly as the layout code does, or line boxes and hit tests drift from the lines as
// placed.
qint32 fixed(qreal value)
{
    return qint32(value * 64);
}

qreal real(qint64 value)
{
    return qreal(value) / 64;
}

// Has to equal the height layOut advances by for the same line. A line of 15.3 px is rounded up to
// 16 first, so at 150 % its pitch is 24 px.
qreal pitch(const QTextBlockFormat &format, const QTextLine &line, qreal scaling)
{
    return real(fixed(format.lineHeight(qCeil(line.ascent() + line.descent() + line.leading()), scaling)));
}

// The order counts: hitTest compares these with >= and <, so a better hit must come later.
enum class Hit { before, after, inside, exact };

// Where `point` falls against one block: before it, after it, or on one of its lines.
Hit hitBlock(const QTextBlock &block, const QPointF &point, int *position, Qt::HitTestAccuracy accuracy)
{
    // The caller must have placed the layout, since the box is built from its position.
    const QTextLayout *layout = block.layout();
    const QRectF box = layout->boundingRect().translated(layout->position());
    *position = block.position();
    if (point.y() < box.top())
        return Hit::before;
    // Below the block, the answer is the start of the next one.
    if (point.y() > box.bottom()) {
        *position += block.length();
        return Hit::after;
    }
    const QPointF inBlock = point - layout->position();
    Hit hit = Hit::inside;
    int offset = 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        const QRectF rect = line.naturalTextRect();
        // Reached with no line hit when the point lies between two lines. If the upper line ends
        // at 10 and the next starts at 10, offset is raised to 10 and stays there, the start of
        // the lower line.
        if (rect.top() > inBlock.y()) {
            offset = qMin(offset, line.textStart());
        } else if (rect.bottom() <= inBlock.y()) {
            offset = qMax(offset, line.textStart() + line.textLength());
        } else {
            // Beside the text the hit remains inside, yet the cursor still comes from this line,
            // at its nearer end.
            if (rect.left() <= inBlock.x() && rect.right() >= inBlock.x())
                hit = Hit::exact;
            offset = line.xToCursor(inBlock.x(), accuracy == Qt::ExactHit ? QTextLine::CursorOnCharacter
                                                                           : QTextLine::CursorBetweenCharacters);
            break;
        }
    }
    *position += offset;
    return hit;
}

} // namespace

void TextLayout::draw(QPainter *painter, const PaintContext &context)
{
    if (!m_hasPage)
        return;
    // Layout has to come first: the size, the start index and the block positions below all read
    // the tree. Without a valid clip the whole document is laid out and drawn.
    const QRectF clip = context.clip;
    if (clip.isValid())
        layOutUpToY(clip.bottom());
    else
        layOutUpToIndex(INT_MAX);

    const QSizeF size = documentSize();
    const QBrush background = document()->rootFrame()->frameFormat().background();
    if (background != Qt::NoBrush) {
        painter->save();
        // Anchors a patterned brush to the text area's corner, so the pattern doesn't shift with
        // the clip being painted.
        painter->setBrushOrigin(QPointF(real(m_frame.left), real(m_frame.top)));
        painter->fillRect(clip.isValid() ? clip : QRectF(QPointF(0, 0), size), background);
        painter->restore();
    }
    // Qt's layout keeps text inside the root frame's side margins.
    const QRectF frameClip = QRectF(QPointF(0, 0), size).adjusted(real(m_frame.leftMargin), 0,
                                                                  -real(m_frame.rightMargin), 0);
    m_drawClip = clip.isValid() ? (clip & frameClip) : frameClip;

    // The tree counts y from the first block, so the frame's top is taken off. The walk starts one
    // block early, and blocks that end above the clip are skipped below.
    int index = clip.isValid() ? qMax(0, m_blocks.indexAt(fixed(clip.top()) - m_frame.top) - 1) : 0;
    for (QTextBlock block = blockAt(index); block.isValid(); block = block.next(), ++index) {
        if (m_blocks.entry(index).dirty)
            break; // below the clip: what is laid out covers it
        if (!block.isVisible())
            continue;
        placeLayout(block, index);
        const QTextLayout *layout = block.layout();
        const QRectF box = layout->boundingRect().translated(layout->position());
        if (clip.isValid() && box.bottom() < clip.top())
            continue;
        if (clip.isValid() && box.top() > clip.bottom())
            break;

        QVector<QTextLayout::FormatRange> selections;
        const int start = block.position();
        const int length = block.length();
        for (const Selection &range : context.selections) {
            // Both ends are relative to the block. A selection from 90 to 110 over a block at 100
            // gives -10 and 10, passed on as start -10, length 20.
            const int from = range.cursor.selectionStart() - start;
            const int to = range.cursor.selectionEnd() - start;
            if (from < length && to > 0 && to > from) {
                selections.append({from, to - from, range.format});
            } else if (!range.cursor.hasSelection() && range.format.hasProperty(QTextFormat::FullWidthSelection)
                       && block.contains(range.cursor.position())) {
                // A full-width selection needs only a position to name its line.
                const QTextLine line = layout->lineForTextPosition(range.cursor.position() - start);
                QTextLayout::FormatRange whole{line.textStart(), line.textLength(), range.format};
                // In a block of length 11 whose single line holds 10 characters, 0 + 10 equals 10
                // and the range grows to 11. Wrapped lines before the last keep their length.
                if (whole.start + whole.length == length - 1)
                    ++whole.length; // the paragraph separator
                selections.append(whole);
            }
        }
        painter->save();
        // Text without a colour of its own is drawn with this pen.
        painter->setPen(context.palette.color(QPalette::Text));
        drawBlock(painter, block, layout->position(), context, selections);
        painter->restore();
    }
}

void TextLayout::drawBlock(QPainter *painter, const QTextBlock &block, const QPointF &blockTopLeft,
                           const QAbstractTextDocumentLayout::PaintContext &context,
                           const QVector<QTextLayout::FormatRange> &selections)
{
    QTextLayout *layout = block.layout();
    // QTextLayout::draw adds the layout's own position, so just the difference is passed. It is
    // zero when called from draw; an override may pass a shifted corner.
    const QPointF offset = blockTopLeft - layout->position();
    const QBrush background = block.blockFormat().background();
    if (background != Qt::NoBrush) {
        QRectF rect = layout->boundingRect().translated(blockTopLeft);
        if (document()->pageSize().width() <= 0) // unwrapped: the background spans the page
            rect.setRight(documentSize().width() - real(m_frame.rightMargin));
        painter->save();
        painter->setBrushOrigin(rect.topLeft());
        painter->fillRect(rect, background);
        painter->restore();
    }

    // The text comes after the background and before the caret, so each stays visible. m_drawClip
    // is the one set by the draw in progress.
    layout->draw(painter, offset, selections, m_drawClip);

    const int start = block.position();
    const int cursor = context.cursorPosition;
    // A position below -1 is the caret inside the input method's preedit text.
    if ((cursor >= start && cursor < start + block.length())
        || (cursor < -1 && !layout->preeditAreaText().isEmpty())) {
        // With preedit text at 4, a cursor of -2 gives 4, its start, and -5 gives 4 + 3 = 7.
        const int inBlock = cursor < -1 ? layout->preeditAreaPosition() - (cursor + 2) : cursor - start;
        layout->drawCursor(painter, offset, inBlock, m_cursorWidth);
    }
}

int TextLayout::hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const
{
    if (!m_hasPage)
        return accuracy == Qt::ExactHit ? -1 : 0;
    // Qt's layout hit-tests at the point rounded down to 1/64 px.
    const QPointF at(real(fixed(point.x())), real(fixed(point.y())));
    // Makes the tree exact down to the point before indexAt searches it.
    layOutUpToY(at.y());

    int index = qMax(0, m_blocks.indexAt(fixed(at.y()) - m_frame.top) - 1);
    QTextBlock block = blockAt(index);
    int position = block.position();
    Hit hit = Hit::before;
    const QTextLayout *hitLayout = nullptr;
    for (; block.isValid(); block = block.next(), ++index) {
        if (m_blocks.entry(index).dirty)
            break;
        placeLayout(block, index);
        int found = 0;
        const Hit result = hitBlock(block, at, &found, accuracy);
        if (result >= Hit::inside) {
            hit = result;
            position = found;
            hitLayout = block.layout();
            break;
        }
        // Between blocks the nearest boundary is kept. With the first block at 0, length 10, and
        // the point in the gap below it, the first answers 10 and the second, starting at 10,
        // doesn't lower that, so the result is 10.
        if (result == Hit::before && found < position) {
            position = found;
            hit = result;
        } else if (result == Hit::after && found > position) {
            position = found;
            hit = result;
        }
        // A hidden block has no place of its own to compare with, so it doesn't end the search.
        if (result == Hit::before && block.isVisible())
            break; // every later block is further down
    }
    if (accuracy == Qt::ExactHit && hit < Hit::exact)
        return -1;
    int last = document()->rootFrame()->lastPosition();
    // Offsets within a layout count the preedit text, which the document's last position leaves
    // out, so the upper limit grows by its length.
    if (hitLayout && !hitLayout->preeditAreaText().isEmpty())
        last += int(hitLayout->preeditAreaText().length());
    return qBound(0, position, last);
}

QRectF TextLayout::lineBox(int position)
{
    if (!m_hasPage)
        return {};
    position = qBound(0, position, document()->characterCount() - 1);
    // May emit documentSizeChanged if this completes the layout, which is why the method isn't
    // const.
    ensureLaidOut(position);
    const QTextBlock block = document()->findBlock(position);
    placeLayout(block, block.blockNumber());
    const QTextLayout *layout = block.layout();
    const QTextBlockFormat format = block.blockFormat();
    const qreal scaling = (paintDevice() && paintDevice()->logicalDpiY() != 96) ? deviceScale() : 1;
    int inBlock = position - block.position();
    // Maps a document position to the layout's, which includes preedit text. With three characters
    // at 5, position 7 becomes 10, while 5 itself stays in front of them.
    if (!layout->preeditAreaText().isEmpty() && inBlock > layout->preeditAreaPosition())
        inBlock += int(layout->preeditAreaText().length());
    const QTextLine line = layout->lineForTextPosition(inBlock);
    if (!line.isValid())
        return QRectF(layout->position(), QSizeF(0, 0));
    // Adds up pitches instead of reading line.y(), which carries the glyph adjustment. The third
    // line of a fixed 20 px block thus starts at 40 px.
    qreal top = 0;
    for (int i = 0; i < line.lineNumber(); ++i)
        top += pitch(format, layout->lineAt(i), scaling);
    return QRectF(layout->position().x() + line.x(), layout->position().y() + top, line.width(),
                  pitch(format, line, scaling));
}

QRectF TextLayout::caretBox(int position)
{
    QRectF box = lineBox(position);
    // Null means zero width and height: no page, or no line at this position.
    if (box.isNull())
        return box;
    position = qBound(0, position, document()->characterCount() - 1);
    const QTextBlock block = document()->findBlock(position);
    const QTextLayout *layout = block.layout();
    // The same mapping as in lineBox, so that x is taken from the line whose box was returned.
    int inBlock = position - block.position();
    if (!layout->preeditAreaText().isEmpty() && inBlock > layout->preeditAreaPosition())
        inBlock += int(layout->preeditAreaText().length());
    const QTextLine line = layout->lineForTextPosition(inBlock);
    // setLeft keeps the right edge and so changes the width; setWidth must follow it. cursorToX
    // already includes the line's own x.
    box.setLeft(layout->position().x() + line.cursorToX(inBlock));
    box.setWidth(m_cursorWidth);
    return box;
}
