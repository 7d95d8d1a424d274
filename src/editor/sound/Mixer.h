#pragma once

#include "editor/sound/SoundClip.h"

#include <QVector>

// Mixes the sounding clips into one 16-bit mono stream. Each clip has at most one voice, so
// starting it again cuts the earlier sounding off. Volumes are held to 0...1 and the sum of
// overlapping voices saturates at full scale instead of wrapping around.
class Mixer {
public:
    void start(int clip, const SoundClip &sound, float volume);
    // Writes exactly `frames` samples (silence once nothing sounds).
    void pull(qint16 *out, qsizetype frames);
    bool idle() const { return voices.isEmpty(); }

private:
    struct Voice {
        int clip;
        QVector<qint16> samples;
        qsizetype position;
        float volume;
    };
    QVector<Voice> voices;
};
