/*
 * Styles and places a parentless window; setUp() must come before centre(), which measures the
 * fixed size, and before showing, as Qt hides a visible window when its flags change.
 */
#include "windows/SecondaryWindow.h"

#include "app/settings/Helpers.h"
#include "platform/Appearance.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace SecondaryWindow {
void setUp(QWidget &window, QSize size, std::uint32_t backgroundHex, std::uint32_t textHex)
{
    Appearance::applyDark(window);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, colorFromHex(backgroundHex));
    palette.setColor(QPalette::WindowText, colorFromHex(textHex));
    window.setPalette(palette);
    window.setFixedSize(size);
    window.setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    window.setProperty("excludedFromWindowsMenu", true);
}

void centre(QWidget &window)
{
    // A 580 by 580 window on a free area of 1920 by 1040 at the origin moves to 670, 230. Without
    // a screen it stays put.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
}
}
