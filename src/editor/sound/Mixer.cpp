/*
 * Keeps one playback position per sounding clip. start() replaces a clip's voice, and pull()
 * advances all voices sample by sample and drops the finished ones, which is what lets idle()
 * become true.
 */
#include "editor/sound/Mixer.h"

#include <algorithm>
#include <cmath>

void Mixer::start(int clip, const SoundClip &sound, float volume)
{
    // std::clamp would pass NaN through, so it is turned into silence first.
    const float held = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    voices.erase(std::remove_if(voices.begin(), voices.end(),
                                [clip](const Voice &voice) { return voice.clip == clip; }),
                 voices.end());
    if (!sound.samples.isEmpty())
        voices.append({clip, sound.samples, 0, held});
}

void Mixer::pull(qint16 *out, qsizetype frames)
{
    for (qsizetype i = 0; i < frames; ++i) {
        float sum = 0;
        for (Voice &voice : voices) {
            if (voice.position < voice.samples.size())
                sum += float(voice.samples[voice.position++]) * voice.volume;
        }
        // Two voices adding up to 40000 give 32767.
        out[i] = qint16(std::clamp(std::lround(sum), -32768L, 32767L));
    }
    voices.erase(std::remove_if(voices.begin(), voices.end(),
                                [](const Voice &voice) { return voice.position >= voice.samples.size(); }),
                 voices.end());
}
