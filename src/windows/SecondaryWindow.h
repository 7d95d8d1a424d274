#pragma once

#include <QSize>
#include <cstdint>

class QWidget;

// What the small start-up windows share: dark in their own colours, a fixed size, no minimise or
// maximise button, left out of the Window menu, centred on the screen.
namespace SecondaryWindow {
void setUp(QWidget &window, QSize size, std::uint32_t backgroundHex, std::uint32_t textHex);
void centre(QWidget &window);
}
