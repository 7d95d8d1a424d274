/*
 * Feeds the mixer's samples to the audio device on demand. start() opens the sink on first use and
 * adds a voice to the mixer; the sink then pulls through MixerStream::readData(), which copies the
 * samples straight or resamples them. A repeating timer suspends the sink once the mixer has run
 * dry, and the next start() resumes it. A failed open() is remembered in `tried` and not repeated.
 */
#include "editor/sound/AudioOutput.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>

namespace {
constexpr int idleSuspendMs = 2000;
constexpr int sinkBufferMs = 40;

// The audio back end reports a missing sound server on the console; a machine without sound
// is no fault of the user's, so those lines are swallowed while the device is looked up.
QtMessageHandler previousHandler = nullptr;

void swallowMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

// The handler is process-wide, so the scope should stay short. Scopes must not nest: a second one
// would overwrite the single saved handler with swallowMessage.
struct QuietScope {
    QuietScope() { previousHandler = qInstallMessageHandler(swallowMessage); }
    ~QuietScope() { qInstallMessageHandler(previousHandler); }
};
}

MixerStream::MixerStream(Mixer &source, const QAudioFormat &outputFormat, QObject *parent)
    : QIODevice(parent), mixer(source), format(outputFormat),
      step(double(SoundClip::sampleRate) / double(std::max(outputFormat.sampleRate(), 1)))
{
}

qint64 MixerStream::bytesAvailable() const
{
    // An endless stream: silence once nothing sounds.
    return format.bytesForDuration(100000) + QIODevice::bytesAvailable();
}

// Serves whole frames only; a remainder of maxSize smaller than one frame is left unfilled and not
// counted in the result.
qint64 MixerStream::readData(char *data, qint64 maxSize)
{
    const int frameBytes = format.bytesPerFrame();
    const qint64 frames = frameBytes > 0 ? maxSize / frameBytes : 0;
    const bool direct = format.sampleRate() == SoundClip::sampleRate && format.channelCount() == 1
                        && format.sampleFormat() == QAudioFormat::Int16;
    if (direct) {
        mixer.pull(reinterpret_cast<qint16 *>(data), frames);
        return frames * frameBytes;
    }
    const int channels = format.channelCount();
    char *out = data;
    for (qint64 f = 0; f < frames; ++f) {
        // Linear interpolation between two source samples. At 44100 Hz step is 0.5, so every
        // second frame pulls a new sample and the one between is their midpoint. Below 22050 Hz
        // step exceeds 1 and the loop may pull several. phase, previous and current persist
        // between calls, so blocks join without a jump.
        phase += step;
        while (phase >= 1.0) {
            previous = current;
            mixer.pull(&current, 1);
            phase -= 1.0;
        }
        const float value = (float(previous) + float(current - previous) * float(phase)) / 32768.0f;
        for (int c = 0; c < channels; ++c) {
            switch (format.sampleFormat()) {
            case QAudioFormat::UInt8:
                *reinterpret_cast<quint8 *>(out) = quint8(std::lround(value * 127.0f) + 128);
                break;
            case QAudioFormat::Int16:
                *reinterpret_cast<qint16 *>(out) = qint16(std::lround(value * 32767.0f));
                break;
            // Computed in double because float would round 2147483647 up to a value that does not
            // fit in 32 bits.
            case QAudioFormat::Int32:
                *reinterpret_cast<qint32 *>(out) = qint32(std::lround(double(value) * 2147483647.0));
                break;
            case QAudioFormat::Float:
                *reinterpret_cast<float *>(out) = value;
                break;
            default:
                break;
            }
            out += format.bytesPerSample();
        }
    }
    return frames * frameBytes;
}

AudioOutput::AudioOutput(QObject *parent) : QObject(parent)
{
    idleTimer.setInterval(idleSuspendMs);
    // Repeats because a long clip may still sound at the first timeout; each later tick checks
    // again until the mixer is idle.
    idleTimer.setSingleShot(false);
    connect(&idleTimer, &QTimer::timeout, this, &AudioOutput::suspendWhenIdle);
}

AudioOutput::~AudioOutput()
{
    // Ends the pulling while the stream and the mixer are still alive.
    if (sink)
        sink->stop();
}

bool AudioOutput::open()
{
    if (tried)
        return bool(sink);
    tried = true;
    const QuietScope quiet;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;
    QAudioFormat format;
    format.setSampleRate(SoundClip::sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        format = device.preferredFormat();
    if (!format.isValid() || format.sampleFormat() == QAudioFormat::Unknown)
        return false;
    stream = std::make_unique<MixerStream>(mixer, format);
    stream->open(QIODevice::ReadOnly);
    sink = std::make_unique<QAudioSink>(device, format);
    // The size is in bytes and has to be set before start(): 40 ms of 22050 Hz mono 16-bit is 1764
    // bytes.
    sink->setBufferSize(format.bytesForDuration(sinkBufferMs * 1000));
    sink->start(stream.get());
    if (sink->error() != QAudio::NoError) {
        sink.reset();
        stream.reset();
        return false;
    }
    return true;
}

void AudioOutput::start(int clip, const SoundClip &sound, float volume)
{
    if (!open())
        return;
    // The voice is added before the sink resumes, so the first block pulled already contains it.
    mixer.start(clip, sound, volume);
    if (sink->state() == QAudio::SuspendedState)
        sink->resume();
    idleTimer.start();
}

void AudioOutput::suspendWhenIdle()
{
    // Keeps the device free between bursts of typing.
    if (sink && mixer.idle()) {
        sink->suspend();
        idleTimer.stop();
    }
}
