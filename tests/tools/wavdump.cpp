// Writes every synthesized clip's WAV bytes as they are made: key-1.wav ... key-8.wav,
// return-99.wav and return-100.wav in the given folder.
#include "editor/sound/TypeSound.h"

#include <QDir>
#include <QFile>
#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: wavdump DIR\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // mkpath() also succeeds when the folder already exists, so a repeated run writes over the
    // earlier clips.
    if (!QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "wavdump: cannot make %s\n", argv[1]);
        return 1;
    }
    // The flag and the seed are the two arguments of TypeSound::wave(), kept beside the file name
    // so that name and contents stay matched: return-99.wav is wave(true, 99).
    struct Clip {
        QString name;
        bool returning;
        quint64 seed;
    };
    QList<Clip> clips;
    for (quint64 seed = 1; seed <= 8; ++seed)
        clips.append({QStringLiteral("key-%1.wav").arg(seed), false, seed});
    clips.append({QStringLiteral("return-99.wav"), true, 99});
    clips.append({QStringLiteral("return-100.wav"), true, 100});
    for (const Clip &clip : clips) {
        QFile file(dir.filePath(clip.name));
        const QByteArray bytes = TypeSound::wave(clip.returning, clip.seed);
        // A short write counts as a failure, and the first failure stops the run, leaving the
        // clips written before it.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "wavdump: cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
