#pragma once

#include <functional>

// The desktop's reduce-motion and increase-contrast options. Each is read once and cached
// until invalidate() (the application calls it when its focus changes); tests replace the probes.
namespace Accessibility {
bool reduceMotion();
bool increaseContrast();
void setReduceMotionProbe(std::function<bool()> probe);
void setIncreaseContrastProbe(std::function<bool()> probe);
void invalidate();
}
