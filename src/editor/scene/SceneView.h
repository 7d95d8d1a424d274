#pragma once

#include "editor/scene/FlippedView.h"
#include "editor/scene/SceneMetrics.h"

#include <QImage>
#include <QPixmap>

// The still part of the typewriter scene behind the text: the desk, the sheet with its shadow,
// tint, grain and the lamp's pool of light over the head, and the classic platen behind the
// sheet. Reads the preferences at every paint; the editor repaints it after a change.
class SceneView : public FlippedView {
    Q_OBJECT
public:
    explicit SceneView(QWidget *parent = nullptr);

    qreal paperOffsetX = 0;
    qreal headX = 450;
    qreal paperTop = 0;
    bool editing = false;
    bool headVisible = true;

    SceneMetrics metrics() const;

    // The shared bitmaps: 128-point grain (256 pixels, two per point) and the 512-point light.
    static const QImage &grain();
    static const QImage &light();

    // Paints the whole scene; the paint event and offscreen renders use it.
    void paint(QPainter &painter);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintSheetShadow(QPainter &painter, const QRectF &sheet, qreal blurRadius, bool scaled = false);
    const QPixmap &backdrop(qreal dpr, bool studio);
    const QPixmap &sheetSurface(const SceneMetrics &m, qreal dpr, bool studio, bool flat);
    const QPixmap &lightFor(QSizeF size, qreal dpr, qreal opacity);
    const QPixmap &shadowSprite(qreal blurRadius, qreal dpr, qreal *margin);

    struct Cached {
        QPixmap pixmap;
        QSizeF size;
        qreal dpr = 0;
        int variant = -1;
    };
    Cached desk, sheet, lamp, shadow;
    QImage lampScaled;
    struct Settled {
        QPixmap pixmap;
        QSizeF size;
        qreal dpr = 0;
        int variant = -1;
        QRectF sheet;
    } settled;
};
