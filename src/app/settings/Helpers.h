#pragma once

#include <QColor>
#include <cstdint>

// A fixed sRGB colour written as 0xRRGGBB; bits 24 to 31 are ignored.
QColor colorFromHex(std::uint32_t hex, double alpha = 1.0);

// The value held to lower...upper; NaN gives lower.
double clamped(double value, double lower, double upper);
