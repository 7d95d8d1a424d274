#pragma once

#include "platform/TextLayout.h"
#include "platform/TextRange.h"

#include <optional>

class QTextCursor;

// The editor's document layout with paragraph focus: it lays text out exactly as TextLayout
// does and only draws differently. While a focus range is set, the text outside it is drawn at
// surroundingAlpha over whatever colour each run has, the range itself at full strength; the
// caret always at full strength. Changing the focus touches no format, undo step or layout:
// it only asks for a repaint.
class FocusLayoutManager : public TextLayout {
    Q_OBJECT
public:
    static constexpr qreal defaultSurroundingAlpha = 0.5;
    static constexpr qreal highContrastAlpha = 0.9;
    static constexpr double minIntensity = 0.15;
    static constexpr double maxIntensity = 0.65;

    explicit FocusLayoutManager(QTextDocument *document);

    const std::optional<TextRange> &focusRange() const { return m_focusRange; }
    void setFocusRange(const std::optional<TextRange> &range);
    qreal surroundingAlpha() const { return m_surroundingAlpha; }
    void setSurroundingAlpha(qreal alpha);

    // The paragraph around the caret, its terminator included; none while focus is off, the
    // text is empty, a selection exists or input is being composed. The caret on an empty last
    // line gives an empty range, which dims everything else.
    static std::optional<TextRange> paragraphFocusRange(const QTextCursor &cursor, bool focusOn);
    // 0.9 in high contrast, else 1 − the intensity held to 0.15…0.65.
    static qreal surroundingAlphaFor(double intensity, bool highContrast);

protected:
    void drawBlock(QPainter *painter, const QTextBlock &block, const QPointF &blockTopLeft,
                   const QAbstractTextDocumentLayout::PaintContext &context,
                   const QVector<QTextLayout::FormatRange> &selections) override;

private:
    std::optional<TextRange> m_focusRange;
    qreal m_surroundingAlpha = defaultSurroundingAlpha;
};
