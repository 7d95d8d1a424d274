#pragma once

#include "editor/sound/Mixer.h"

#include <QAudioFormat>
#include <QIODevice>
#include <QTimer>
#include <memory>

class QAudioSink;

// The mixer's stream, converted to the sink's format when the device cannot take 22050 Hz
// mono 16-bit as it is.
class MixerStream : public QIODevice {
    Q_OBJECT
public:
    MixerStream(Mixer &mixer, const QAudioFormat &format, QObject *parent = nullptr);
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    Mixer &mixer;
    QAudioFormat format;
    double step;      // source samples per output frame
    double phase = 0; // position between `previous` and `current`
    qint16 previous = 0;
    qint16 current = 0;
};

// Plays through one QAudioSink, opened at the first real play. Without an audio device it
// stays silent for the rest of the process and says nothing.
class AudioOutput : public QObject, public SoundOutput {
    Q_OBJECT
public:
    explicit AudioOutput(QObject *parent = nullptr);
    ~AudioOutput() override;
    void start(int clip, const SoundClip &sound, float volume) override;

private:
    bool open();
    void suspendWhenIdle();

    Mixer mixer;
    // The sink goes before the stream it reads.
    std::unique_ptr<MixerStream> stream;
    std::unique_ptr<QAudioSink> sink;
    QTimer idleTimer;
    bool tried = false;
};
