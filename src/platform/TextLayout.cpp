/*
 * Lays out the root frame's blocks one by one with QTextLayout and keeps their sizes in m_blocks,
 * where entry i belongs to block number i. A change enters through documentChanged, which either
 * replaces the entries of the touched blocks or refills the tree with heights guessed from text
 * length. Guessed entries are dirty and are laid out from the front, on demand by const getters or
 * in timer slices; hence the mutable tree. A block's top is a sum of the heights above it, so it
 * is exact once no earlier entry is dirty.
 */
#include "platform/TextLayout.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPaintDevice>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QtMath>
#include <climits>

namespace {

// Qt's text layout accumulates positions in 1/64 px, truncating each value it converts; doing
// the same keeps every line where Qt's layout puts it.
qint32 fixed(qreal value)
{
    // The cast cuts toward zero: 1.3 px gives 83.2, stored as 83, which reads back as 1.296875 px.
    return qint32(value * 64);
}

// Takes 64 bits because it is also given sums of heights over many blocks.
qreal real(qint64 value)
{
    return qreal(value) / 64;
}

constexpr qreal defaultDpi = 96;
// Blocks an edit may touch and still be laid out at once rather than in the background.
constexpr int immediateBlocks = 64;

struct LineMetrics {
    qint32 adjustment = 0; // how far the glyph box is moved up against the line box
    qint32 height = 0;     // the line's pitch
    qint32 bottom = 0;     // the line box's bottom below its top
};

// The pitch starts from the line's height rounded up to a whole pixel, while bottom starts from
// line.height(), so the two can differ and layOut has to track both.
LineMetrics lineMetrics(const QTextBlockFormat &format, const QTextLine &line, qreal scaling)
{
    LineMetrics metrics;
    const qreal natural = qCeil(line.ascent() + line.descent() + line.leading());
    metrics.height = fixed(format.lineHeight(natural, scaling));
    metrics.bottom = fixed(format.lineHeight(line.height(), scaling));
    const int type = format.lineHeightType();
    // With a fixed 20 px line and an ascent of 15 px, this is 960 - 1024 = -64. Since layOut
    // subtracts the adjustment, the glyphs move down 1 px and the baseline lands at 16 px, 4/5 of
    // the line. For a minimum height the spare space goes above the glyphs in the same way.
    if (type == QTextBlockFormat::FixedHeight) // baseline at 4/5 of the line
        metrics.adjustment = fixed(line.ascent() + qMax(line.leading(), 0.0)) - metrics.height * 4 / 5;
    else if (type == QTextBlockFormat::MinimumHeight)
        metrics.adjustment = fixed(line.height()) - metrics.height;
    return metrics;
}

Qt::Alignment visualAlignment(Qt::LayoutDirection direction, Qt::Alignment alignment)
{
    if (!(alignment & Qt::AlignHorizontal_Mask))
        alignment |= Qt::AlignLeft;
    // Left and right mean leading and trailing until AlignAbsolute is set. The XOR swaps them for
    // right-to-left text, and setting the flag afterwards keeps Qt from swapping them a second
    // time. Centred and justified text passes through as it is.
    if (!(alignment & Qt::AlignAbsolute) && (alignment & (Qt::AlignLeft | Qt::AlignRight))) {
        if (direction == Qt::RightToLeft)
            alignment ^= (Qt::AlignLeft | Qt::AlignRight);
        alignment |= Qt::AlignAbsolute;
    }
    return alignment;
}

} // namespace

TextLayout::TextLayout(QTextDocument *document)
    : QAbstractTextDocumentLayout(document)
{
    // A zero interval fires each time the event loop comes round, so slices alternate with input
    // and painting. The timer is started by documentChanged, not here.
    m_background.setInterval(0);
    connect(&m_background, &QTimer::timeout, this, &TextLayout::runSlice);
}

bool TextLayout::canLayout(const QTextDocument &document)
{
    // Tables are frames too, so this one test rejects both.
    if (!document.rootFrame()->childFrames().isEmpty())
        return false;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.textList()
            || block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            return false;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            // Inline objects such as images sit in the text as a character whose format has an
            // object type, so each fragment has to be looked at.
            if (it.fragment().charFormat().objectType() != QTextFormat::NoObject)
                return false;
        }
    }
    return true;
}

qreal TextLayout::deviceScale() const
{
    const QPaintDevice *device = paintDevice();
    return device ? device->logicalDpiY() / defaultDpi : 1;
}

// Each length is cut to 1/64 px before adding, so the sums match Qt's. With a page 600 px wide,
// side margins of 4 px and no border or padding, sides is 8 px and the text width 592 px. On a
// page narrower than its sides the width goes negative.
TextLayout::Frame TextLayout::measureFrame() const
{
    const QTextFrameFormat format = document()->rootFrame()->frameFormat();
    const qint32 top = fixed(format.topMargin());
    const qint32 bottom = fixed(format.bottomMargin());
    const qint32 left = fixed(format.leftMargin());
    const qint32 right = fixed(format.rightMargin());
    const qint32 border = fixed(format.border());
    const qint32 padding = fixed(format.padding());
    const qreal pageWidth = document()->pageSize().width();
    qint32 frameWidth = fixed(format.width().value(qMax<qreal>(0, pageWidth)));
    // Of the width types, a fixed length alone is in pixels at 96 dpi and needs scaling; the
    // others follow from the page width.
    if (format.width().type() == QTextLength::FixedLength && paintDevice())
        frameWidth = fixed(real(frameWidth) * deviceScale());
    Frame frame;
    frame.top = top + border + padding;
    frame.bottom = bottom + border + padding;
    frame.left = left + border + padding;
    frame.sides = 2 * (border + padding) + left + right;
    frame.width = frameWidth - frame.sides;
    frame.leftMargin = left;
    frame.rightMargin = right;
    frame.wraps = pageWidth >= 0;
    return frame;
}

QTextBlock TextLayout::blockAt(int index) const
{
    return document()->findBlockByNumber(index);
}

// The result keeps the entry's default dirty flag, which layOut clears, and guesses neither gap
// nor width. A block's length counts its separator, so an empty block gets one line. At 80
// characters a line, a length of 200 gives 2.5, rounded up to 3 lines.
TextLayoutTree::Entry TextLayout::estimate(const QTextBlock &block) const
{
    TextLayoutTree::Entry entry;
    if (!block.isVisible())
        return entry;
    const qreal lines = m_frame.wraps ? qMax<qreal>(1, qCeil(block.length() / m_estimate.charsPerLine)) : 1;
    entry.height = fixed(lines * block.blockFormat().lineHeight(m_estimate.lineHeight, deviceScale()));
    return entry;
}

void TextLayout::measureEstimate()
{
    const QFontMetricsF metrics(document()->defaultFont());
    // Both lower bounds matter: the inner one avoids dividing by zero, the outer one keeps
    // estimate's divisor at 1 or more when the frame's width is zero or negative.
    m_estimate.charsPerLine = qMax<qreal>(1, real(m_frame.width) / qMax<qreal>(1, metrics.averageCharWidth()));
    m_estimate.lineHeight = metrics.height();
}

// One block exactly as Qt's document layout lays out a block of the root frame without floats.
TextLayoutTree::Entry TextLayout::layOut(const QTextBlock &block) const
{
    TextLayoutTree::Entry entry;
    entry.dirty = false;
    // A hidden block counts as laid out with the entry's default size; left dirty, it would hold
    // up the loops that wait for firstDirty to move on.
    if (!block.isVisible())
        return entry;
    QTextLayout *layout = block.layout();
    const QTextBlockFormat format = block.blockFormat();
    const qreal scale = deviceScale();
    const QTextBlock previous = block.previous();
    if (previous.isValid()) {
        // Neighbouring margins collapse to the larger one: 8 px below the previous block and 12 px
        // above this one give a gap of 12, not 20. The gap is stored with the lower block, so a
        // format change in one block also affects the next one's entry.
        qreal margin = qMax(format.topMargin(), previous.blockFormat().bottomMargin());
        if (margin > 0 && paintDevice())
            margin *= scale;
        entry.gap = fixed(margin);
    }

    const Qt::LayoutDirection direction = block.textDirection();
    QTextOption option = document()->defaultTextOption();
    qint32 extraMargin = 0;
    // Reserves room on the trailing side for the return arrow that stands for a separator; the
    // indent goes to the leading side. Both swap sides in right-to-left blocks.
    if (option.flags() & QTextOption::AddSpaceForLineAndParagraphSeparators)
        extraMargin = fixed(QFontMetricsF(block.charFormat().font()).horizontalAdvance(QChar(0x21B5)));
    qint32 indent = 0;
    if (format.indent() != 0)
        indent = fixed(format.indent() * scale * document()->indentWidth());
    const bool rtl = direction == Qt::RightToLeft;
    const qint32 leftMargin = fixed(format.leftMargin()) + (rtl ? extraMargin : indent);
    const qint32 rightMargin = fixed(format.rightMargin()) + (rtl ? indent : extraMargin);

    option.setTextDirection(direction);
    option.setTabs(format.tabPositions());
    Qt::Alignment alignment = option.alignment();
    // The document's default alignment holds unless the block sets its own.
    if (format.hasProperty(QTextFormat::BlockAlignment))
        alignment = format.alignment();
    option.setAlignment(visualAlignment(direction, alignment));
    if (format.nonBreakableLines() || !m_frame.wraps)
        option.setWrapMode(QTextOption::ManualWrap);
    layout->setTextOption(option);
    // Read once before the loop, because option turns to WordWrap after the first over-wide word
    // and a later one must still take the same branch.
    const bool anywhere = option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;

    // Line x is relative to the frame's left edge, y to the block's top.
    const qint32 l = leftMargin;
    const qint32 r = m_frame.width - rightMargin;
    const qreal scaling = (paintDevice() && paintDevice()->logicalDpiY() != defaultDpi) ? scale : 1;
    qint32 y = 0;
    qint32 bottom = 0;
    bool first = true;
    layout->beginLayout();
    while (true) {
        QTextLine line = layout->createLine();
        // createLine returns an invalid line when the text is used up. An empty block still gets
        // one line and so has a height.
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        qint32 left = l;
        qint32 right = r;
        if (first) {
            const qint32 textIndent = fixed(format.textIndent());
            if (rtl)
                right -= textIndent;
            else
                left += textIndent;
            first = false;
        }
        line.setLineWidth(real(right - left));
        // A word wider than the line: Qt's layout breaks it anywhere, then goes on by words.
        if (fixed(line.naturalTextWidth()) > right - left) {
            line.setLineWidth(real(right - left));
            if (fixed(line.naturalTextWidth()) > right - left) {
                if (anywhere) {
                    option.setWrapMode(QTextOption::WrapAnywhere);
                    layout->setTextOption(option);
                }
                line.setLineWidth(qMax<qreal>(line.naturalTextWidth(), real(right - left)));
                if (anywhere) {
                    option.setWrapMode(QTextOption::WordWrap);
                    layout->setTextOption(option);
                }
            }
        }
        const LineMetrics metrics = lineMetrics(format, line, scaling);
        // Only the drawn position takes the adjustment; y itself advances by whole pitches, so a
        // shift in one line does not add up over the next ones.
        line.setPosition(QPointF(real(left), real(y - metrics.adjustment)));
        bottom = y + metrics.bottom;
        y += metrics.height;
        // Lines wider than the frame show up here and widen documentSize through the tree's
        // maximum width.
        entry.width = qMax(entry.width, fixed(line.x() + line.naturalTextWidth()) + rightMargin);
    }
    layout->endLayout();
    // The last line's box can reach below its pitch, so the larger of the two ends the block. The
    // gap is part of the height; the prefix sums count on that.
    entry.height = entry.gap + qMax(y, bottom);
    return entry;
}

void TextLayout::layOutAt(int index) const
{
    m_blocks.set(index, layOut(blockAt(index)));
}

void TextLayout::layOutUpToIndex(int index) const
{
    // Each pass clears the entry it found, so firstDirty moves on until it passes index or turns
    // negative. Blocks already laid out are skipped, and INT_MAX means the whole document.
    for (int dirty = m_blocks.firstDirty(); dirty >= 0 && dirty <= index; dirty = m_blocks.firstDirty())
        layOutAt(dirty);
}

void TextLayout::layOutUpToY(qreal y) const
{
    for (int dirty = m_blocks.firstDirty(); dirty >= 0; dirty = m_blocks.firstDirty()) {
        // Everything above the first dirty block is laid out, so this top is exact even while
        // later heights are guesses. A block whose space starts exactly at y is still laid out.
        if (real(m_frame.top + m_blocks.prefix(dirty)) > y)
            break;
        layOutAt(dirty);
    }
}

qreal TextLayout::blockTop(int index) const
{
    // The prefix sum ends where this block's gap begins. With a frame top of 4 px, 100 px of
    // blocks above and a gap of 12 px, the block starts at 116 px.
    return real(m_frame.top + m_blocks.prefix(index) + m_blocks.entry(index).gap);
}

// Layouts keep the position they were last read at; positions are only ever read through here.
void TextLayout::placeLayout(const QTextBlock &block, int index) const
{
    // An edit further up changes the tree's sums but not the layouts below, so a position must be
    // refreshed here before it is read. x is the frame's edge; the block's own margins are in its
    // lines.
    const QPointF position(real(m_frame.left), blockTop(index));
    if (block.layout()->position() != position)
        block.layout()->setPosition(position);
}

void TextLayout::ensureLaidOut(int upToPosition)
{
    if (!m_hasPage)
        return;
    const int last = document()->characterCount() - 1;
    // The clamp lets callers pass INT_MAX for the whole document. The size is reported only when
    // nothing is dirty, so no estimate goes out from here.
    layOutUpToIndex(document()->findBlock(qBound(0, upToPosition, last)).blockNumber());
    if (isComplete())
        reportSize();
}

void TextLayout::resetAll()
{
    // Must come before the loop, as estimate reads these figures; they in turn depend on m_frame,
    // which the caller sets first.
    measureEstimate();
    std::vector<TextLayoutTree::Entry> entries;
    entries.reserve(size_t(document()->blockCount()));
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        entries.push_back(estimate(block));
    m_blocks.reset(entries);
}

void TextLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    QTextDocument *doc = document();
    // Nothing may read the old lines of a changed block before it is laid out again.
    QTextBlock end = doc->findBlock(qMax(0, from + charsAdded - 1));
    if (end.isValid())
        end = end.next();
    for (QTextBlock block = doc->findBlock(from); block.isValid() && block != end; block = block.next())
        block.clearLayout();

    m_hasPage = !doc->pageSize().isNull();
    const Frame frame = measureFrame();
    const int blockCount = doc->blockCount();
    const bool whole = charsRemoved == 0 && charsAdded == doc->characterCount();
    const int first = doc->findBlock(from).blockNumber();
    int last = doc->findBlock(qMin(from + charsAdded, doc->characterCount() - 1)).blockNumber();
    // Turns the last changed block into its number before the edit. Pasting two line breaks into
    // block 3 of 10 gives 12 blocks, first 3 and last 5, so oldLast is 5 - 2 = 3: one old entry
    // gives way to three.
    int oldLast = last - (blockCount - m_blocks.count());
    constexpr qreal everything = qreal(INT_MAX);

    // Beyond a full change or a new frame, this catches edits that don't map onto the tree's
    // entries. An oldLast of first - 1 is still valid and means that entries are inserted and none
    // replaced.
    if (whole || frame != m_frame || m_blocks.count() == 0 || first < 0 || oldLast < first - 1
        || oldLast >= m_blocks.count()) {
        m_frame = frame;
        resetAll();
        emit update(QRectF(0, 0, everything, everything));
    } else {
        if (last + 1 < blockCount) { // its gap depends on the format of the block above
            ++last;
            ++oldLast;
        }
        // The count includes the extra block below, so up to 64 blocks are laid out here and
        // larger edits get estimates.
        const bool now = last - first < immediateBlocks;
        std::vector<TextLayoutTree::Entry> entries;
        entries.reserve(size_t(last - first + 1));
        QTextBlock block = blockAt(first);
        for (int i = first; i <= last; ++i, block = block.next())
            entries.push_back(now ? layOut(block) : estimate(block));
        const qint64 top = m_frame.top + m_blocks.prefix(first);
        // Has to be measured before replace. If the height is unchanged, as when typing within a
        // line, just this strip is repainted; otherwise everything below has moved too.
        const qint64 oldHeight = m_blocks.prefix(oldLast + 1) - m_blocks.prefix(first);
        m_blocks.replace(first, oldLast - first + 1, entries);
        const qint64 newHeight = m_blocks.prefix(last + 1) - m_blocks.prefix(first);
        emit update(QRectF(0, real(top), everything,
                           oldHeight == newHeight ? real(newHeight) : everything));
    }
    if (!isComplete() && !m_background.isActive())
        m_background.start();
    reportSize();
}

void TextLayout::runSlice()
{
    QElapsedTimer clock;
    clock.start();
    for (int dirty = m_blocks.firstDirty(); dirty >= 0; dirty = m_blocks.firstDirty()) {
        layOutAt(dirty);
        // Checked after each block, so every slice makes progress, though one long block can
        // overrun the budget. Returning leaves the timer active, and the next timeout carries on.
        if (clock.nsecsElapsed() >= sliceBudgetNs)
            return;
    }
    m_background.stop();
    reportSize();
}

void TextLayout::reportSize()
{
    const QSizeF size = documentSize();
    if (size != m_reportedSize) {
        // Stored before the signal, so a slot that leads back here with the same size does not
        // emit again.
        m_reportedSize = size;
        emit documentSizeChanged(size);
    }
}

QSizeF TextLayout::documentSize() const
{
    if (!m_hasPage)
        return {};
    const qint32 width = qMax(m_frame.width, m_blocks.maxWidth()) + m_frame.sides;
    return QSizeF(real(width), real(m_frame.top + m_blocks.total() + m_frame.bottom));
}

QRectF TextLayout::frameBoundingRect(QTextFrame *frame) const
{
    if (!m_hasPage || frame != document()->rootFrame())
        return {};
    layOutUpToIndex(INT_MAX);
    return QRectF(QPointF(0, 0), documentSize());
}

QRectF TextLayout::blockBoundingRect(const QTextBlock &block) const
{
    if (!m_hasPage || !block.isValid() || !block.isVisible())
        return {};
    const int index = block.blockNumber();
    layOutUpToIndex(index);
    placeLayout(block, index);
    QRectF rect = block.layout()->boundingRect();
    // Puts the rectangle at the block's own top, below its gap, whatever origin the layout's
    // bounding box has.
    rect.moveTopLeft(block.layout()->position());
    return rect;
}
