/*
 * Draws text blocks at two strengths, depending on where they lie against a focus range in
 * document positions. The setters store the range and the alpha and ask for a repaint; drawBlock()
 * reads both for each block it paints. A block wholly in focus, or any block when no range is set,
 * takes the plain path, while one partly in focus is painted twice through complementary clips.
 */
#include "writing/FocusLayoutManager.h"

#include "app/settings/Helpers.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace {
// The area of a block's characters [from, to) (block-relative), one rectangle per line part.
QRegion regionOf(const QTextLayout &layout, const QPointF &topLeft, int from, int to)
{
    QRegion region;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const int start = std::max(from, line.textStart());
        const int end = std::min(to, line.textStart() + line.textLength());
        // Lines that do not meet the range are skipped. With from 5, to 15 and a line covering 10
        // to 20, the part is 10 to 15.
        if (start >= end)
            continue;
        const qreal x1 = line.cursorToX(start);
        const qreal x2 = line.cursorToX(end);
        // In right-to-left text the start lies to the right of the end, so the two are ordered
        // before the rectangle is made.
        const QRectF part(QPointF(std::min(x1, x2), line.y()), QPointF(std::max(x1, x2), line.y() + line.height()));
        region += part.translated(topLeft).toAlignedRect();
    }
    return region;
}
} // namespace

FocusLayoutManager::FocusLayoutManager(QTextDocument *document) : TextLayout(document) {}

void FocusLayoutManager::setFocusRange(const std::optional<TextRange> &range)
{
    if (range == m_focusRange)
        return;
    m_focusRange = range;
    emit update();
}

void FocusLayoutManager::setSurroundingAlpha(qreal alpha)
{
    if (alpha == m_surroundingAlpha)
        return;
    m_surroundingAlpha = alpha;
    // Without a focus range the alpha is not used in drawing, so no repaint is needed.
    if (m_focusRange)
        emit update();
}

std::optional<TextRange> FocusLayoutManager::paragraphFocusRange(const QTextCursor &cursor, bool focusOn)
{
    const QTextDocument *document = cursor.document();
    if (!focusOn || !document || document->isEmpty() || cursor.hasSelection())
        return std::nullopt;
    const QTextBlock block = cursor.block();
    if (block.layout() && !block.layout()->preeditAreaText().isEmpty())
        return std::nullopt;
    // The block's text and, unless it is the last block, its paragraph separator.
    const qsizetype length = block.length() - (block.next().isValid() ? 0 : 1);
    // A paragraph "abc" has block length 4: the range is 4 long when another block follows and 3
    // when it is the last. An empty last block gives 0.
    return TextRange {block.position(), length};
}

qreal FocusLayoutManager::surroundingAlphaFor(double intensity, bool highContrast)
{
    // An intensity of 0.5 gives 0.5; one of 0.8 is held to 0.65 and gives 0.35.
    return highContrast ? highContrastAlpha : 1 - clamped(intensity, minIntensity, maxIntensity);
}

void FocusLayoutManager::drawBlock(QPainter *painter, const QTextBlock &block, const QPointF &blockTopLeft,
                                   const QAbstractTextDocumentLayout::PaintContext &context,
                                   const QVector<QTextLayout::FormatRange> &selections)
{
    if (!m_focusRange) {
        TextLayout::drawBlock(painter, block, blockTopLeft, context, selections);
        return;
    }
    const int start = block.position();
    const int textLength = block.length() - 1;
    // The range is made block-relative and cut to the text without its separator. With focus 100
    // to 121, a 20-character block at 100 gets 0 to 20 and is fully inside; the next block, at
    // 121, gets 0 to 0 and is outside.
    const int from = std::clamp(int(m_focusRange->location) - start, 0, textLength);
    const int to = std::clamp(int(m_focusRange->end()) - start, 0, textLength);
    const bool inside = m_focusRange->length > 0 && from < to;
    if (inside && from == 0 && to == textLength) {
        TextLayout::drawBlock(painter, block, blockTopLeft, context, selections);
        return;
    }

    // The text without the caret, which is drawn afterwards at full strength.
    QAbstractTextDocumentLayout::PaintContext withoutCaret = context;
    withoutCaret.cursorPosition = -1;
    if (!inside) {
        painter->setOpacity(m_surroundingAlpha);
        TextLayout::drawBlock(painter, block, blockTopLeft, withoutCaret, selections);
    } else {
        const QTextLayout &layout = *block.layout();
        const QRegion focus = regionOf(layout, blockTopLeft, from, to);
        const QRegion whole(layout.boundingRect().translated(blockTopLeft).toAlignedRect().adjusted(-64, -8, 64, 8));
        // Each pass needs its own save and restore: clips are intersected, so if the focus clip
        // were still set, the second pass would have nothing left to paint. The two regions do not
        // overlap, so dimmed text is never laid over the focused part.
        painter->save();
        painter->setClipRegion(focus, Qt::IntersectClip);
        TextLayout::drawBlock(painter, block, blockTopLeft, withoutCaret, selections);
        painter->restore();
        painter->save();
        painter->setClipRegion(whole - focus, Qt::IntersectClip);
        painter->setOpacity(m_surroundingAlpha);
        TextLayout::drawBlock(painter, block, blockTopLeft, withoutCaret, selections);
        painter->restore();
    }
    const int caret = context.cursorPosition;
    // The block length counts the separator, so a caret after the last character still belongs
    // here: a 20-character block at 100 accepts 100 to 120.
    if (caret >= start && caret < start + block.length()) {
        // The branch for blocks outside the focus leaves the painter at the surrounding alpha.
        painter->setOpacity(1);
        // drawCursor() adds the layout's own position to the point it gets, so that position is
        // taken off first.
        block.layout()->drawCursor(painter, blockTopLeft - block.layout()->position(), caret - start, cursorWidth());
    }
}
