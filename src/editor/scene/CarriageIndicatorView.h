#pragma once

#include "editor/scene/FlippedView.h"

#include <QHash>
#include <QPixmap>
#include <QVariantAnimation>
#include <optional>

// The four green lamps on the typing head with the symbol of the last input between them.
// While pulsing the lamps breathe between 0.65 and 1 opacity. Clicks pass through.
class CarriageIndicatorView : public FlippedView {
    Q_OBJECT
public:
    static constexpr qreal dotOffsets[4] = {-44, -26, 26, 44};
    static constexpr qreal restingOpacity = 0.85;

    explicit CarriageIndicatorView(QWidget *parent = nullptr);

    // Shows the sign for an input: the character itself, or a sign for a deletion, a space,
    // a line break or a tab; nothing for no input, a paste or a lone control character.
    void showInput(const std::optional<QString> &input);
    std::optional<QString> displayedSymbol() const { return symbolShown; }
    static std::optional<QString> symbol(const std::optional<QString> &input);

    void setPulsing(bool on);
    bool isPulsing() const { return pulsing; }
    // The opacity the lamps are painted with now.
    qreal lampOpacity() const;

    qreal scale() const { return sizeFactor; }
    void setScale(qreal value);
    // Places the lamps and the symbol for the current size and scale.
    void layoutLights();
    // Where a lamp's centre lies in the view.
    QPointF lampCentre(int index) const;
    QRectF symbolRect() const { return symbolFrame; }
    // The backing scale of the window the view is in, 2 without one.
    qreal contentsScale() const;

    // Paints the lamps and symbol; the paint event and offscreen renders use it.
    void paint(QPainter &painter);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    const QPixmap &lampSprite(qreal dpr, QPointF *origin);
    const QPixmap &symbolSprite(qreal dpr, QPointF *origin);

    std::optional<QString> symbolShown;
    bool pulsing = false;
    qreal sizeFactor = 1;
    QRectF symbolFrame;
    QVariantAnimation pulse;

    struct Sprite {
        QPixmap pixmap;
        QPointF origin;
        qreal dpr = 0;
        qreal scale = 0;
        QString text;
    };
    Sprite lamp;
    Sprite glyph;
};
