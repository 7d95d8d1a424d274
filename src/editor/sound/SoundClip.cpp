/*
 * Parses a WAV file by fixed offsets into a 44-byte header, so a file with an extra chunk before
 * "data" is refused. The size check comes first because u32() and u16() read without bounds
 * checks.
 */
#include "editor/sound/SoundClip.h"

#include <QtEndian>

namespace {
quint32 u32(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 u16(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}
}

std::optional<SoundClip> SoundClip::fromWav(const QByteArray &wav)
{
    constexpr int headerSize = 44;
    if (wav.size() < headerSize || !wav.startsWith("RIFF") || wav.mid(8, 8) != "WAVEfmt "
        || wav.mid(36, 4) != "data")
        return std::nullopt;
    if (u32(wav, 16) != 16 || u16(wav, 20) != 1 || u16(wav, 22) != 1 || u32(wav, 24) != sampleRate
        || u16(wav, 34) != 16)
        return std::nullopt;
    const quint32 dataSize = u32(wav, 40);
    // An odd size would split a sample, and a size beyond the remaining bytes would read past the
    // end.
    if (dataSize % 2 != 0 || dataSize > quint32(wav.size() - headerSize))
        return std::nullopt;
    SoundClip clip;
    clip.samples.resize(qsizetype(dataSize / 2));
    for (qsizetype i = 0; i < clip.samples.size(); ++i)
        clip.samples[i] = qFromLittleEndian<qint16>(wav.constData() + headerSize + 2 * i);
    return clip;
}
