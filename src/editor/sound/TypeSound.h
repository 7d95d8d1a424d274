#pragma once

#include "editor/sound/SoundClip.h"

#include <QByteArray>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

// The synthesized typewriter sounds: eight key strikes and two carriage returns, made once as
// WAV data in memory and played in turn through one output.
class TypeSound {
public:
    // Nanoseconds on a clock that never steps back.
    using Clock = std::function<qint64()>;
    using ActiveProbe = std::function<bool()>;

    static constexpr qint64 minimumIntervalNs = 25'000'000;

    // The process's instance, playing through the default audio device.
    static TypeSound &shared();

    // Tests give their own output, clock and application-active probe.
    explicit TypeSound(SoundOutput &output, Clock clock = steadyClock(), ActiveProbe active = applicationActive());

    // Plays the next key sound, or the next return sound; a bulk edit, sound switched off, an
    // inactive application or a second play within 25 ms stay silent.
    void play(bool returning, bool bulk);

    // One complete WAV file: 22050 Hz, mono, 16-bit PCM.
    static QByteArray wave(bool returning, quint64 seed);

    static Clock steadyClock();
    static ActiveProbe applicationActive();

    int keyCount() const { return int(keys.size()); }
    int returnCount() const { return int(returns.size()); }

private:
    QVector<SoundClip> keys;
    QVector<SoundClip> returns;
    quint64 next = 0;
    std::optional<qint64> last; // absent: the distant past
    SoundOutput &output;
    Clock clock;
    ActiveProbe active;
};
