/*
 * Tells whether the desktop asks for less motion or more contrast, by running gsettings. Each
 * option has one static Probe that pairs a reader with its cached answer: the first question runs
 * the reader, and later ones use the cache until invalidate() or a new probe clears it. The first
 * question may therefore block for about a second.
 */
#include "platform/Accessibility.h"

#include <QProcess>
#include <QStandardPaths>

#include <optional>

namespace {
// Asks GNOME's settings, where they exist; anything else means "not set".
std::optional<QString> gsetting(const QString &schema, const QString &key)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (tool.isEmpty())
        return std::nullopt;
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(tool, {QStringLiteral("get"), schema, key});
    // One path for a failed start, a timeout, a crash and an error exit; the kill matters only
    // when the tool is still running.
    if (!process.waitForFinished(1000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(100);
        return std::nullopt;
    }
    // The output ends with a line break, which would spoil the comparisons with "true" and
    // "false".
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool systemReduceMotion()
{
    const auto animations = gsetting(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"));
    // The setting has the opposite sense: animations switched off means reduced motion. No answer
    // counts as animations on.
    return animations && *animations == QLatin1String("false");
}

bool systemIncreaseContrast()
{
    const auto contrast = gsetting(QStringLiteral("org.gnome.desktop.a11y.interface"), QStringLiteral("high-contrast"));
    return contrast && *contrast == QLatin1String("true");
}

struct Probe {
    std::function<bool()> read;
    std::optional<bool> cached;

    bool value()
    {
        if (!cached)
            cached = read();
        return *cached;
    }
};

Probe &motionProbe()
{
    static Probe probe{systemReduceMotion, std::nullopt};
    return probe;
}

Probe &contrastProbe()
{
    static Probe probe{systemIncreaseContrast, std::nullopt};
    return probe;
}
}

namespace Accessibility {
bool reduceMotion()
{
    return motionProbe().value();
}

bool increaseContrast()
{
    return contrastProbe().value();
}

void setReduceMotionProbe(std::function<bool()> probe)
{
    // An empty function brings back the system reader. Replacing the whole Probe also clears the
    // cached answer, so the next question runs the new reader.
    motionProbe() = {probe ? std::move(probe) : std::function<bool()>(systemReduceMotion), std::nullopt};
}

void setIncreaseContrastProbe(std::function<bool()> probe)
{
    contrastProbe() = {probe ? std::move(probe) : std::function<bool()>(systemIncreaseContrast), std::nullopt};
}

void invalidate()
{
    motionProbe().cached.reset();
    contrastProbe().cached.reset();
}
}
