#pragma once

#include "editor/scene/CarriageIndicatorView.h"
#include "editor/scene/FlippedView.h"

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <optional>

// The moving machinery over the scene: in the minimal style a rail with its knobs and a
// typing head that lifts a slug on each key; in the classic style the drawn machine body with
// one striking typebar. It owns the lamps on the head. Clicks pass through to the text.
class MechanismView : public FlippedView {
    Q_OBJECT
public:
    explicit MechanismView(QWidget *parent = nullptr);

    CarriageIndicatorView *indicator() const { return lamps; }

    qreal headX() const { return head; }
    void setHeadX(qreal x);
    // Progress of the key stroke, 0 at rest to 1 at the paper; takes effect at the next paint.
    qreal strike = 0;
    bool headVisible() const { return showHead; }
    void setHeadVisible(bool visible);
    int activeSpoke() const { return spoke; }
    void selectSpoke(int index) { spoke = index; }

    void setVisible(bool visible) override;

    // Places, scales, shows or hides the lamps and starts or stops their pulse.
    void updateIndicator();

    // The body frame in this view, by the scene geometry's rule.
    QRectF classicFrame() const;
    qreal scale() const;
    // A typebar's tip and pivot in unit coordinates of the body frame.
    static QPointF spokeTip(int index, qreal progress);
    static QPointF spokePivot(int index);

    // Draws one typebar from its pivot to its tip inside the body frame, as the machine's own
    // artwork draws the resting ones, at the given opacity.
    static void drawTypebar(QPainter &painter, const QRectF &frame, int index, qreal progress, qreal alpha);

    static const std::optional<QImage> &classicImage();
    static const std::optional<QImage> &platenImage();
    // Paints the platen bitmap into rect; nothing when it is missing.
    static void drawClassicCarriage(QPainter &painter, const QRectF &rect);

    // Paints the machinery; the paint event and offscreen renders use it.
    void paint(QPainter &painter);
    // Paints the machinery and, where shown, its carriage indicator on top: the whole view as
    // the window shows it, for offscreen renders.
    void paintWithIndicator(QPainter &painter);

    // Lets tests stand in for the window's key, visible and minimized state.
    std::function<bool()> windowShowsPulse;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void paintMinimal(QPainter &painter);
    void paintClassic(QPainter &painter);
    bool windowAllowsPulse() const;

    CarriageIndicatorView *lamps;
    qreal head = 450;
    bool showHead = true;
    int spoke;

    // Cached per size, scale and device pixel ratio.
    struct Sprite {
        QPixmap pixmap;
        QPointF origin;
    };
    QSize railFor;
    qreal railDpr = 0;
    Sprite rail;
    qreal headFor = 0, headDpr = 0;
    Sprite headSprite;
    Sprite stemSprite, slugSprite;
    qreal armsFor = 0, armsDpr = 0;
    QSizeF bodyFor;
    qreal bodyDpr = 0;
    QPixmap body;
    QRect bodyCore; // in device pixels of `body`
    QPixmap bodyCorePixmap;
};
