/*
 * Unpacks colour numbers into QColor channels, so 0x302B24 gives 48, 43 and 36, each divided by
 * 255, and holds doubles to a range.
 */
#include "app/settings/Helpers.h"

QColor colorFromHex(std::uint32_t hex, double alpha)
{
    const double red = double((hex >> 16) & 0xFF) / 255.0;
    const double green = double((hex >> 8) & 0xFF) / 255.0;
    const double blue = double(hex & 0xFF) / 255.0;
    return QColor::fromRgbF(float(red), float(green), float(blue), float(alpha));
}

double clamped(double value, double lower, double upper)
{
    const double t = lower <= value ? value : lower;
    return t < upper ? t : upper;
}
