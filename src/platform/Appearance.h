#pragma once

#include <QColor>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QSize>
#include <QString>

class QWidget;

namespace Appearance {
// The windows are dark whatever the desktop's theme: Fusion with an explicit dark palette.
QPalette darkPalette();
void applyDark(QWidget &window);

// A title from outside made fit for a button or menu item: "&" doubled (else it becomes a
// mnemonic), tabs and line breaks as spaces.
QString escapedTitle(const QString &title);
}

// The symbols the windows show, drawn from our own SVGs in "icons/symbols/<name>.svg" of the
// resources, in the colour asked for: Linux has no system symbol images, and theme icons are blank
// on a bare desktop. The SVGs paint with "currentColor".
namespace SymbolIcon {
bool exists(const QString &name);
// A missing symbol draws a small dot, so no button is ever blank.
QPixmap pixmap(const QString &name, const QColor &color, QSize size, qreal devicePixelRatio = 1.0);
// Normal, disabled (the colour at 35 %) and active states, at the sizes Qt asks for.
QIcon icon(const QString &name, const QColor &color);
}
