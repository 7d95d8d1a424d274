/*
 * Tests the typing sounds from synthesis to output: the WAV bytes made from a seed, the decision
 * whether a key press is heard, the mixing of overlapping clips and the parsing of WAV data.
 * Gating tests drive TypeSound with a fake clock and a fake active flag, and read what it started
 * from a recording output. Mixer tests pull samples directly and need no audio device. The last
 * test compares the files of the wavdump tool with the same synthesis and lets soxi describe them.
 */
#include "app/settings/Settings.h"
#include "editor/sound/AudioOutput.h"
#include "editor/sound/Mixer.h"
#include "editor/sound/TypeSound.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

namespace {
struct Started {
    int clip;
    float volume;
};

// Stands in for a real device: it keeps the clip number and volume in call order and ignores the
// samples, so gating can be checked without playing.
class RecordingOutput : public SoundOutput {
public:
    QList<Started> started;
    void start(int clip, const SoundClip &, float volume) override { started.append({clip, volume}); }
};

// The fake clock counts in nanoseconds, so a step of 26 ms adds 26,000,000 to it.
constexpr qint64 ms = 1'000'000;

// Skips the 44-byte header and reads little-endian pairs, whatever the byte order of the host. The
// caller must keep count within the data: five samples need at least 54 bytes.
QList<qint16> samplesOf(const QByteArray &wav, int count)
{
    QList<qint16> samples;
    for (int i = 0; i < count; ++i)
        samples << qFromLittleEndian<qint16>(wav.constData() + 44 + 2 * i);
    return samples;
}

SoundClip constantClip(qint16 value, int length)
{
    SoundClip clip;
    clip.samples.fill(value, length);
    return clip;
}

// These live at file scope because a Qt message handler is a plain function pointer and cannot
// capture a test's locals.
QtMessageHandler previous = nullptr;
QStringList messages;
void recordMessage(QtMsgType, const QMessageLogContext &, const QString &text) { messages << text; }
}

class TypeSoundTest : public QObject {
    Q_OBJECT

    qint64 now = 0;
    bool active = true;
    RecordingOutput output;

    // Both lambdas read the members at call time, so a test can move the clock or deactivate the
    // application after the sound is built. The object is created directly in the caller's
    // variable, without a copy or move.
    TypeSound makeSound()
    {
        return TypeSound(output, [this] { return now; }, [this] { return active; });
    }

private slots:
    // Qt Test runs this before each test function and again before each data row, so the clock,
    // the recordings and the shared settings never carry over from an earlier case.
    void init()
    {
        now = 1000 * ms;
        active = true;
        output.started.clear();
        Settings::shared().setSound(true);
        Settings::shared().setVolume(0.3);
    }

    void keyWaveHeaderIsExact()
    {
        const QByteArray wav = TypeSound::wave(false, 1);
        QCOMPARE(wav.size(), 2028);
        // The sizes are little-endian: e4 07 is 2020, the file size less the first 8 bytes, and c0
        // 07 is 1984 bytes of samples. 22 56 is the rate of 22050 Hz, and 44 ac is 44100 bytes per
        // second at two bytes per mono sample.
        QCOMPARE(wav.left(44).toHex(' '),
                 QByteArray("52 49 46 46 e4 07 00 00 57 41 56 45 66 6d 74 20 10 00 00 00 01 00 01 00 "
                            "22 56 00 00 44 ac 00 00 02 00 10 00 64 61 74 61 c0 07 00 00"));
    }

    void returnWaveSizes()
    {
        const QByteArray wav = TypeSound::wave(true, 99);
        QCOMPARE(wav.size(), 7100);
        // 7092 is 7100 - 8, and 7056 is 7100 - 44, which makes 3528 samples.
        QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 4), 7092u);
        QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 40), 7056u);
    }

    void firstSamples_data()
    {
        QTest::addColumn<bool>("returning");
        QTest::addColumn<quint64>("seed");
        QTest::addColumn<QList<qint16>>("expected");
        // These literal samples pin the noise generator and the envelope together; a change to
        // either alters them even when the sizes stay right.
        QTest::newRow("key seed 1") << false << quint64(1) << QList<qint16>{0, 222, 1887, -77, 1177};
        QTest::newRow("return seed 99") << true << quint64(99) << QList<qint16>{0, 737, -265, 1465, 107};
    }

    void firstSamples()
    {
        QFETCH(bool, returning);
        QFETCH(quint64, seed);
        QFETCH(QList<qint16>, expected);
        QCOMPARE(samplesOf(TypeSound::wave(returning, seed), 5), expected);
    }

    void everySoundStartsSilentAndStaysInRange()
    {
        for (const auto &[returning, seed] : QList<QPair<bool, quint64>>{{false, 1}, {false, 8}, {true, 100}}) {
            const QByteArray wav = TypeSound::wave(returning, seed);
            // For a key sound this is (2028 - 44) / 2 = 992 samples, so the loop covers the whole
            // clip.
            const QList<qint16> samples = samplesOf(wav, int(wav.size() - 44) / 2);
            QCOMPARE(samples.first(), qint16(0));
            for (const qint16 sample : samples)
                QVERIFY(qAbs(sample) <= 11468);
        }
    }

    void sameSeedSameBytesOtherSeedOtherNoise()
    {
        QCOMPARE(TypeSound::wave(false, 3), TypeSound::wave(false, 3));
        QVERIFY(TypeSound::wave(false, 3) != TypeSound::wave(false, 4));
        // The header holds only format and lengths, and the length does not depend on the seed, so
        // the first 44 bytes must agree although the noise differs.
        QCOMPARE(TypeSound::wave(false, 3).left(44), TypeSound::wave(false, 4).left(44));
    }

    void constructionPreparesEveryClip()
    {
        TypeSound sound = makeSound();
        QCOMPARE(sound.keyCount(), 8);
        QCOMPARE(sound.returnCount(), 2);
    }

    void gating_data()
    {
        // Each step: milliseconds after the previous step, then 'k' (key), 'r' (return) or
        // 'b' (bulk key); the expected clips started, in order.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QList<int>>("clips");
        QTest::newRow("first key plays") << "0k" << QList<int>{0};
        QTest::newRow("10 ms apart plays once") << "0k 10k" << QList<int>{0};
        // The gap must be strictly greater than 25 ms: 25 is silent, 26 plays.
        QTest::newRow("exactly at the throttle stays silent") << "0k 25k" << QList<int>{0};
        QTest::newRow("just past the throttle plays") << "0k 26k" << QList<int>{0, 1};
        // The presses fall at 0, 20 and 30 ms. The one at 20 is dropped without resetting the
        // throttle, so the one at 30 is measured from 0 and plays.
        QTest::newRow("throttled call does not move last") << "0k 20k 10k" << QList<int>{0, 1};
        QTest::newRow("bulk never plays") << "0b 100b" << QList<int>{};
        QTest::newRow("bulk does not move last") << "0k 20b 10k" << QList<int>{0, 1};
        QTest::newRow("keys round robin") << "0k 30k 30k" << QList<int>{0, 1, 2};
        // Keys and returns advance one counter. After three keys it stands at 3, and 3 mod 2 picks
        // the second return clip, numbered 8 + 1 = 9 because the eight key clips come first.
        QTest::newRow("shared counter: return after three keys is the second")
            << "0k 30k 30k 30r" << QList<int>{0, 1, 2, 9};
        QTest::newRow("return first is the first return") << "0r" << QList<int>{8};
        QTest::newRow("keys wrap after eight")
            << "0k 30k 30k 30k 30k 30k 30k 30k 30k" << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 0};
    }

    void gating()
    {
        QFETCH(QString, steps);
        QFETCH(QList<int>, clips);
        TypeSound sound = makeSound();
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            // The last character is the kind and the rest is the delay: "26k" moves the clock by
            // 26 ms before the call, so delays add up from step to step.
            now += step.chopped(1).toLongLong() * ms;
            const QChar kind = step.back();
            sound.play(kind == QLatin1Char('r'), kind == QLatin1Char('b'));
        }
        QList<int> played;
        for (const Started &start : std::as_const(output.started))
            played << start.clip;
        QCOMPARE(played, clips);
    }

    void soundOffPlaysNothingAndLeavesLast()
    {
        TypeSound sound = makeSound();
        sound.play(false, false);
        Settings::shared().setSound(false);
        now += 30 * ms;
        sound.play(false, false);
        QCOMPARE(output.started.size(), 1);
        Settings::shared().setSound(true);
        // Had the muted call at 30 ms counted as the last play, only 10 ms would have passed here
        // and this key would be throttled.
        now += 10 * ms; // 40 ms after the last real play
        sound.play(false, false);
        QCOMPARE(output.started.size(), 2);
    }

    void inactiveApplicationStaysSilent()
    {
        TypeSound sound = makeSound();
        active = false;
        sound.play(false, false);
        sound.play(true, false);
        QVERIFY(output.started.isEmpty());
        active = true;
        // The clock has not moved since the two silent calls, so this plays only if they left the
        // throttle untouched.
        sound.play(false, false);
        QCOMPARE(output.started.size(), 1);
    }

    void playsAtTheVolumeOfThePreferences()
    {
        TypeSound sound = makeSound();
        sound.play(false, false);
        QCOMPARE(output.started.at(0).volume, 0.3f);
    }

    void defaultClockIsMonotonic()
    {
        QCOMPARE(QElapsedTimer::clockType(), QElapsedTimer::MonotonicClock);
        const TypeSound::Clock clock = TypeSound::steadyClock();
        const qint64 first = clock();
        // Equality is allowed because two readings may fall within one tick of the clock.
        QVERIFY(clock() >= first);
    }

    void mixerSaturatesOverlappingClips_data()
    {
        QTest::addColumn<qint16>("level");
        QTest::newRow("loud positive") << qint16(30000);
        QTest::newRow("loud negative") << qint16(-30000);
    }

    void mixerSaturatesOverlappingClips()
    {
        QFETCH(qint16, level);
        Mixer mixer;
        // The clip numbers must differ, because starting the same number again replaces the
        // running clip instead of adding to it.
        mixer.start(0, constantClip(level, 64), 1.0f);
        mixer.start(1, constantClip(level, 64), 1.0f);
        qint16 out[64];
        mixer.pull(out, 64);
        // 30000 + 30000 is 60000, which would wrap to -5536 in 16 bits; the sum has to be formed
        // in a wider type and clamped.
        for (const qint16 sample : out)
            QCOMPARE(sample, level > 0 ? qint16(32767) : qint16(-32768));
    }

    void mixerOfRealClipsNeverExceedsFullScale()
    {
        Mixer mixer;
        const SoundClip key = *SoundClip::fromWav(TypeSound::wave(false, 1));
        const SoundClip ret = *SoundClip::fromWav(TypeSound::wave(true, 99));
        mixer.start(8, ret, 1.0f);
        mixer.start(0, key, 1.0f);
        // 4000 frames outlast both clips, of 992 and 3528 samples, so the tail checks that silence
        // is filled in and the mixer ends up idle.
        QVector<qint16> out(4000);
        mixer.pull(out.data(), out.size());
        for (qsizetype i = 0; i < out.size(); ++i) {
            const int expected = (i < key.samples.size() ? key.samples[i] : 0) + (i < ret.samples.size() ? ret.samples[i] : 0);
            QCOMPARE(int(out[i]), qBound(-32768, expected, 32767));
        }
        QVERIFY(mixer.idle());
    }

    void mixerHoldsTheVolume_data()
    {
        QTest::addColumn<float>("volume");
        QTest::addColumn<qint16>("expected");
        // Volume is held between 0 and 1: 5.0 leaves 1000 unchanged instead of giving 5000. NaN
        // fails ordinary range comparisons, so it has its own row.
        QTest::newRow("above one plays at one") << 5.0f << qint16(1000);
        QTest::newRow("negative is silent") << -1.0f << qint16(0);
        QTest::newRow("not a number is silent") << std::numeric_limits<float>::quiet_NaN() << qint16(0);
        QTest::newRow("a half") << 0.5f << qint16(500);
    }

    void mixerHoldsTheVolume()
    {
        QFETCH(float, volume);
        QFETCH(qint16, expected);
        Mixer mixer;
        mixer.start(0, constantClip(1000, 4), volume);
        qint16 out[4];
        mixer.pull(out, 4);
        QCOMPARE(out[0], expected);
    }

    void restartingAClipCutsItOff()
    {
        Mixer mixer;
        SoundClip ramp;
        for (int i = 1; i <= 10; ++i)
            ramp.samples << qint16(i);
        mixer.start(0, ramp, 1.0f);
        qint16 out[4];
        mixer.pull(out, 4);
        QCOMPARE(out[3], qint16(4));
        // Without the cut-off the first run would go on at 5 and 6 under the new one, and the sums
        // would be 6 and 8 instead of 1 and 2.
        mixer.start(0, ramp, 1.0f);
        mixer.pull(out, 2);
        QCOMPARE(out[0], qint16(1));
        QCOMPARE(out[1], qint16(2));
    }

    void refusesForeignWavData()
    {
        QByteArray wav = TypeSound::wave(false, 1);
        QVERIFY(SoundClip::fromWav(wav).has_value());
        QCOMPARE(SoundClip::fromWav(wav)->samples.size(), 992);
        // Offset 22 is the low byte of the channel count; the rest of the header still describes a
        // mono file.
        wav[22] = 2; // stereo
        QVERIFY(!SoundClip::fromWav(wav).has_value());
        QVERIFY(!SoundClip::fromWav(QByteArray("RIFF")).has_value());
        // The header still announces 1984 bytes of samples, but only 100 - 44 = 56 follow, so the
        // stated length must be checked against the data present.
        QByteArray truncated = TypeSound::wave(false, 1).left(100);
        QVERIFY(!SoundClip::fromWav(truncated).has_value());
    }

    void noAudioDeviceIsSilentAndQuiet()
    {
        // Without a sound server the output neither fails nor prints.
        messages.clear();
        // Installed before the output is built and removed after the inner block has destroyed it,
        // so messages from its constructor and destructor are caught as well.
        previous = qInstallMessageHandler(recordMessage);
        {
            AudioOutput out;
            // Silent even where a device exists.
            out.start(0, *SoundClip::fromWav(TypeSound::wave(false, 1)), 0.0f);
            out.start(1, *SoundClip::fromWav(TypeSound::wave(false, 2)), 0.0f);
        }
        qInstallMessageHandler(previous);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
    }

    void wavdumpWritesWhatSoxReadsAsMono16Bit()
    {
        const QString tool = QStringLiteral(TAVELIN_TOOLS_DIR "/wavdump");
        if (!QFile::exists(tool))
            QSKIP("wavdump is not built");
        QTemporaryDir dir;
        QCOMPARE(QProcess::execute(tool, {dir.path()}), 0);
        QStringList names;
        for (int seed = 1; seed <= 8; ++seed)
            names << QStringLiteral("key-%1.wav").arg(seed);
        names << QStringLiteral("return-99.wav") << QStringLiteral("return-100.wav");
        for (const QString &name : std::as_const(names)) {
            QFile file(dir.filePath(name));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
            const bool returning = name.startsWith(QLatin1String("return"));
            // The seed is read back from the file name: "return-100.wav" gives "100.wav" after the
            // dash, and dropping four characters leaves 100.
            const quint64 seed = name.section(QLatin1Char('-'), 1).chopped(4).toULongLong();
            QCOMPARE(file.readAll(), TypeSound::wave(returning, seed));
        }
        const QString soxi = QStandardPaths::findExecutable(QStringLiteral("soxi"));
        // The byte comparison above has already run by now; only the second opinion of soxi is
        // skipped.
        if (soxi.isEmpty())
            QSKIP("soxi is not installed");
        for (const QString &name : std::as_const(names)) {
            QProcess probe;
            probe.start(soxi, {dir.filePath(name)});
            QVERIFY(probe.waitForFinished());
            const QString info = QString::fromUtf8(probe.readAllStandardOutput());
            QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Channels\\s*:\\s*1"))), qPrintable(info));
            QVERIFY(info.contains(QRegularExpression(QStringLiteral("Sample Rate\\s*:\\s*22050"))));
            QVERIFY(info.contains(QRegularExpression(QStringLiteral("Precision\\s*:\\s*16-bit"))));
        }
    }
};

TAVELIN_TEST_MAIN(TypeSoundTest)
#include "TypeSoundTest.moc"
