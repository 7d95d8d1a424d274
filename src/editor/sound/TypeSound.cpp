/*
 * Synthesizes short noise-and-tone clips in memory and plays one per accepted edit. The
 * constructor builds WAV bytes from fixed seeds and parses them into clips, keeping just those
 * that parse. Playing then passes a chain of checks, takes the current time, picks a clip by a
 * running counter and hands it to the output with its mixer number. That counter and the time of
 * the last accepted play are shared by both kinds of sound, so a return can silence a key that
 * follows it closely.
 */
#include "editor/sound/TypeSound.h"

#include "app/settings/Settings.h"
#include "editor/sound/AudioOutput.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QtEndian>

#include <cmath>

namespace {
// At 22050 samples a second this is about 45 ms; the return's 3528 samples last 160 ms.
constexpr int keySamples = 992;
constexpr int returnSamples = 3528;

void appendU32(QByteArray &bytes, quint32 value)
{
    char le[4];
    qToLittleEndian(value, le);
    bytes.append(le, 4);
}

void appendU16(QByteArray &bytes, quint16 value)
{
    char le[2];
    qToLittleEndian(value, le);
    bytes.append(le, 2);
}
}

TypeSound &TypeSound::shared()
{
    // Both objects are allocated once and never deleted, so the output reference held by the
    // instance stays valid until the process ends.
    static AudioOutput *device = new AudioOutput;
    static TypeSound *instance = new TypeSound(*device);
    return *instance;
}

TypeSound::TypeSound(SoundOutput &out, Clock monotonic, ActiveProbe isActive)
    : output(out), clock(std::move(monotonic)), active(std::move(isActive))
{
    for (quint64 seed = 1; seed <= 8; ++seed) {
        if (std::optional<SoundClip> clip = SoundClip::fromWav(wave(false, seed)))
            keys.append(*clip);
    }
    for (const quint64 seed : {99ULL, 100ULL}) {
        if (std::optional<SoundClip> clip = SoundClip::fromWav(wave(true, seed)))
            returns.append(*clip);
    }
}

TypeSound::Clock TypeSound::steadyClock()
{
    return [] {
        // The timer is static, so clocks from separate calls share one starting point and their
        // readings can be compared.
        static QElapsedTimer timer = [] {
            QElapsedTimer started;
            started.start();
            return started;
        }();
        return timer.nsecsElapsed();
    };
}

TypeSound::ActiveProbe TypeSound::applicationActive()
{
    return [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
}

void TypeSound::play(bool returning, bool bulk)
{
    const Settings &settings = Settings::shared();
    if (!settings.sound() || bulk)
        return;
    if (!active())
        return;
    const qint64 now = clock();
    // A gap of exactly 25,000,000 ns is still silent. A rejected play leaves the stored time
    // alone, so fast typing sounds again once the gap since the last accepted play is long enough.
    if (last && now - *last <= minimumIntervalNs)
        return;
    last = now;
    const QVector<SoundClip> &list = returning ? returns : keys;
    if (list.isEmpty())
        return;
    // The empty check above keeps this from dividing by zero. With full lists and a counter of 9,
    // a key takes clip 1 and a return takes 1, sent as 8 + 1 = 9.
    const qsizetype at = qsizetype(next % quint64(list.size()));
    ++next;
    // Key clips are 0...7, return clips 8 and 9, so each keeps its own voice in the mixer.
    const int clip = int(at) + (returning ? int(keys.size()) : 0);
    output.start(clip, list.at(at), float(settings.volume()));
}

QByteArray TypeSound::wave(bool returning, quint64 seed)
{
    const int n = returning ? returnSamples : keySamples;
    const double decay = returning ? 25.0 : 115.0;
    const double frequency = returning ? 310.0 : 920.0;
    const double pi = 3.141592653589793;
    const quint32 dataSize = quint32(2 * n);

    QByteArray bytes;
    bytes.reserve(44 + int(dataSize));
    bytes.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: a key has 2 * 992 = 1984 data bytes, so 2020
    // is written and the whole file is 2028 bytes.
    appendU32(bytes, 36 + dataSize);
    bytes.append("WAVE");
    bytes.append("fmt ");
    appendU32(bytes, 16);
    appendU16(bytes, 1);
    appendU16(bytes, 1);
    appendU32(bytes, SoundClip::sampleRate);
    appendU32(bytes, 2 * SoundClip::sampleRate);
    appendU16(bytes, 2);
    appendU16(bytes, 16);
    bytes.append("data");
    appendU32(bytes, dataSize);

    quint64 x = seed;
    for (int i = 0; i < n; ++i) {
        // Unsigned overflow wraps, so a given seed yields the same noise on each run.
        x = x * 6364136223846793005ULL + 1;
        const double t = double(i) / 22050.0;
        const double noise = double(quint16(x >> 32)) * (1.0 / 32768.0) - 1.0;
        double envelope = std::exp(-t * decay);
        // The attack rises from 0 to full over the first 0.4 ms, samples 0 to 8, so the clip
        // starts at silence without a click.
        const double attack = t * 2500.0;
        if (attack < 1.0)
            envelope = envelope * attack;
        const double tone = std::sin(((t * pi) + (t * pi)) * frequency);
        // The two weights add up to 1, so the peak stays within 0.35 * 32767, about 11468, and the
        // cast to 16 bits can't overflow.
        const double value = (tone * 0.45 + noise * 0.55) * envelope * 0.35 * 32767.0;
        appendU16(bytes, quint16(qint16(value)));
    }
    return bytes;
}
