#pragma once

#include <QByteArray>
#include <QVector>
#include <optional>

// One prepared sound: 16-bit mono samples at the clip rate.
struct SoundClip {
    static constexpr int sampleRate = 22050;
    QVector<qint16> samples;

    // Reads the PCM WAV files our synthesis writes (mono, 16 bit, 22050 Hz); anything else is
    // refused, as the platform player would refuse data it cannot play.
    static std::optional<SoundClip> fromWav(const QByteArray &wav);
};

// Where prepared sounds go. Starting a clip that is still sounding restarts it from the
// beginning at the new volume.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    virtual void start(int clip, const SoundClip &sound, float volume) = 0;
};
