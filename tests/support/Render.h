#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>

// Renders a view's own painting offscreen, at a device pixel ratio, over a background colour.
template <typename View>
QImage render(View &view, qreal dpr = 1, const QColor &background = Qt::transparent)
{
    QImage image(int(view.width() * dpr), int(view.height() * dpr), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(background);
    QPainter painter(&image);
    view.paint(painter);
    painter.end();
    return image;
}
