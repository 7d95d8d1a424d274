/*
 * Checks how settings are loaded from a key-value store, held in memory, written back and turned
 * into fonts, line heights and text attributes. Each test opens a store on a new file path and
 * builds a Settings object on it, so values flow from file to store to getters, and from setters
 * back to the file. Out-of-range values are corrected while loading, not while assigning, which is
 * why several tests write a file first or open the same one twice. The accessibility probes are
 * global state, so they are cleared after every test.
 */
#include "app/settings/Settings.h"
#include "platform/Accessibility.h"
#include "platform/Defaults.h"
#include "support/TestMain.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QSignalSpy>

namespace {
// The exact sequence of 14 keys that one assignment writes; a new persistent setting has to be
// added here at its place in that order. AppleLanguages is absent because it is written only when
// the language is set.
const QStringList persistOrder = {
    "fontName", "fontSize", "lineHeight", "light", "animation", "sound", "volume", "counter",
    "paragraphFocus", "focusIntensity", "uniformPaper", "paperStyle", "language", "carriageStyle"};
}

class SettingsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    int serial = 0;

    // The counter rises before use, giving defaults-1.conf, then defaults-2.conf, so no data row
    // sees values stored by another. Only a name is returned and no file is created; a test that
    // opens the same file twice must keep the result.
    QString freshPath() { return dir.filePath(QStringLiteral("defaults-%1.conf").arg(++serial)); }

private slots:
    // Runs after each test even if a check failed, so probes that capture a test's local variables
    // do not outlive it.
    void cleanup()
    {
        Accessibility::setReduceMotionProbe({});
        Accessibility::setIncreaseContrastProbe({});
    }

    void freshStoreYieldsDefaultsAndWritesNothing()
    {
        const QString path = freshPath();
        Defaults defaults(path);
        Settings settings(defaults);
        QCOMPARE(settings.fontName(), QStringLiteral("CourierNewPSMT"));
        QCOMPARE(settings.fontSize(), 21.0);
        QCOMPARE(settings.lineHeight(), 30.0);
        QCOMPARE(settings.light(), 0.85);
        QVERIFY(settings.animation());
        QVERIFY(settings.sound());
        QCOMPARE(settings.volume(), 0.3);
        QVERIFY(!settings.counter());
        QVERIFY(!settings.paragraphFocus());
        QCOMPARE(settings.focusIntensity(), 0.45);
        QVERIFY(!settings.uniformPaper());
        QCOMPARE(settings.paperStyle(), QStringLiteral("sheet"));
        QCOMPARE(settings.carriageStyle(), QStringLiteral("minimal"));
        QCOMPARE(settings.language(), AppLanguage::system);
        // Forces out anything still pending, so a missing file really shows that loading the
        // defaults wrote nothing.
        defaults.sync();
        QVERIFY(!QFile::exists(path));
    }

    // The stored column is put into the file as it stands, and loaded is what the getter must
    // return once Settings has read it.
    void loadRules_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("loaded");
        // The range is 16 to 32: 40 comes down to 32 and, in the next row, 10 goes up to 16.
        QTest::newRow("font size above range") << "fontSize" << QVariant(40) << QVariant(32.0);
        QTest::newRow("font size below range") << "fontSize" << QVariant(10) << QVariant(16.0);
        // Text that is no number ends at the lower bound 16, not at the default 21; the NaN row
        // expects the same.
        QTest::newRow("font size not a number") << "fontSize" << QVariant("large") << QVariant(16.0);
        QTest::newRow("font size NaN") << "fontSize" << QVariant("nan") << QVariant(16.0);
        QTest::newRow("line height above range") << "lineHeight" << QVariant(60) << QVariant(48.0);
        QTest::newRow("focus intensity above range") << "focusIntensity" << QVariant(0.9) << QVariant(0.65);
        QTest::newRow("focus intensity below range") << "focusIntensity" << QVariant(0.1) << QVariant(0.15);
        QTest::newRow("negative volume") << "volume" << QVariant(-1) << QVariant(0.0);
        QTest::newRow("light in range") << "light" << QVariant(0.5) << QVariant(0.5);
        // Style names are matched with case, so "Studio" counts as unknown and gives the default
        // "sheet".
        QTest::newRow("paper style with capital") << "paperStyle" << QVariant("Studio") << QVariant("sheet");
        QTest::newRow("paper style studio") << "paperStyle" << QVariant("studio") << QVariant("studio");
        QTest::newRow("carriage classic") << "carriageStyle" << QVariant("classic") << QVariant("classic");
        QTest::newRow("carriage with capital") << "carriageStyle" << QVariant("Classic") << QVariant("minimal");
        QTest::newRow("unknown language") << "language" << QVariant("de") << QVariant("system");
        QTest::newRow("language with capitals") << "language" << QVariant("RU") << QVariant("system");
        QTest::newRow("language ru") << "language" << QVariant("ru") << QVariant("ru");
        // Animation is on by default, so this shows that an unreadable boolean becomes false
        // instead of falling back to the default.
        QTest::newRow("boolean abc is false") << "animation" << QVariant("abc") << QVariant(false);
        QTest::newRow("boolean stored false") << "sound" << QVariant(false) << QVariant(false);
        QTest::newRow("boolean stored 1") << "counter" << QVariant("1") << QVariant(true);
        // Font names are not checked on loading; a missing font matters only when font() is
        // called.
        QTest::newRow("font name unchecked") << "fontName" << QVariant("NoSuchFont-Bold") << QVariant("NoSuchFont-Bold");
    }

    void loadRules()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, loaded);
        const QString path = freshPath();
        {
            // The inner block matters: the QSettings destructor writes the file, so the value is
            // there before Defaults opens the same path.
            QSettings raw(path, QSettings::IniFormat);
            raw.setValue(key, stored);
        }
        Defaults defaults(path);
        Settings settings(defaults);
        // Looks up the getter's value by key. A key without an entry gives an invalid QVariant, so
        // a new data row may need a new entry; paragraphFocus and uniformPaper have none.
        const QHash<QString, QVariant> values = {
            {"fontName", settings.fontName()}, {"fontSize", settings.fontSize()},
            {"lineHeight", settings.lineHeight()}, {"light", settings.light()},
            {"animation", settings.animation()}, {"sound", settings.sound()},
            {"volume", settings.volume()}, {"counter", settings.counter()},
            {"focusIntensity", settings.focusIntensity()}, {"paperStyle", settings.paperStyle()},
            {"carriageStyle", settings.carriageStyle()}, {"language", settings.language().rawValue()}};
        QCOMPARE(values.value(key), loaded);
    }

    void equalAssignmentWritesAllKeysInOrderAndNotifiesOnce()
    {
        Defaults defaults(freshPath());
        Settings settings(defaults);
        QStringList writes;
        defaults.onWrite = [&](const QString &key) { writes << key; };
        QSignalSpy changed(&settings, &Settings::changed);
        QSignalSpy willChange(&settings, &Settings::willChange);
        bool storedBeforeSignal = false;
        // Runs inside the signal and notes whether all 14 writes were already done, so listeners
        // that read the store on changed find the new values.
        connect(&settings, &Settings::changed, this, [&] { storedBeforeSignal = writes.size() == 14; });
        // Assigns the value it already has: the setter does not skip equal values, and still saves
        // every key and sends each signal once.
        settings.setFontSize(settings.fontSize());
        QCOMPARE(writes, persistOrder);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(willChange.count(), 1);
        QVERIFY(storedBeforeSignal);
        // Reads the file with a separate QSettings object, so the check does not rely on the
        // store's own answers.
        QSettings raw(defaults.filePath(), QSettings::IniFormat);
        for (const QString &key : persistOrder)
            QVERIFY2(raw.contains(key), qPrintable(key));
    }

    // The setter keeps 40 in memory and in the file; only the next load brings it down to 32. Code
    // that uses the value in between must expect it out of range.
    void assignmentStoresUnclampedUntilNextLoad()
    {
        const QString path = freshPath();
        {
            Defaults defaults(path);
            Settings settings(defaults);
            settings.setFontSize(40);
            QCOMPARE(settings.fontSize(), 40.0);
            QSettings raw(path, QSettings::IniFormat);
            QCOMPARE(raw.value("fontSize").toDouble(), 40.0);
        }
        Defaults again(path);
        QCOMPARE(Settings(again).fontSize(), 32.0);
    }

    // A chosen language is also stored as a one-element AppleLanguages list, written before the
    // regular keys. Choosing system removes that entry, while the language key itself stays and
    // holds "system".
    void languageSetsOrRemovesAppleLanguages()
    {
        Defaults defaults(freshPath());
        Settings settings(defaults);
        QStringList writes;
        defaults.onWrite = [&](const QString &key) { writes << key; };
        settings.setLanguage(AppLanguage::ru);
        QCOMPARE(writes.first(), QStringLiteral("AppleLanguages"));
        // The expected list is wrapped in an optional because a missing entry differs from an
        // empty list.
        QCOMPARE(defaults.stringArray("AppleLanguages"), std::optional<QStringList>(QStringList{"ru"}));
        QCOMPARE(defaults.string("language"), QStringLiteral("ru"));
        settings.setLanguage(AppLanguage::system);
        QVERIFY(!defaults.contains("AppleLanguages"));
        QCOMPARE(defaults.string("language"), QStringLiteral("system"));
    }

    void actualLineHeight_data()
    {
        QTest::addColumn<double>("fontSize");
        QTest::addColumn<double>("lineHeight");
        QTest::addColumn<double>("expected");
        // The result is the larger of 1.35 times the font size and the requested height: 21 × 1.35
        // = 28.35 beats 24, while 16 × 1.35 = 21.6 loses to 30.
        QTest::newRow("natural height wins") << 21.0 << 24.0 << 28.35;
        QTest::newRow("requested height wins") << 16.0 << 30.0 << 30.0;
        QTest::newRow("large font") << 32.0 << 30.0 << 43.2;
    }

    void actualLineHeight()
    {
        QFETCH(double, fontSize);
        QFETCH(double, lineHeight);
        QFETCH(double, expected);
        Defaults defaults(freshPath());
        Settings settings(defaults);
        settings.setFontSize(fontSize);
        settings.setLineHeight(lineHeight);
        // The product is a rounded double, so a tiny difference is allowed in place of exact
        // equality.
        QVERIFY(qAbs(settings.actualLineHeight() - expected) < 1e-9);
    }

    void systemOptionsOverrideSwitches()
    {
        Defaults defaults(freshPath());
        Settings settings(defaults);
        int motionAsks = 0;
        Accessibility::setReduceMotionProbe([&] { ++motionAsks; return true; });
        Accessibility::setIncreaseContrastProbe([] { return true; });
        // Animation is on by default, so only the reduce-motion probe can make this false.
        QVERIFY(!settings.motionEnabled());
        QVERIFY(settings.highContrast());
        settings.setAnimation(false);
        // Drops remembered answers first, so the zero count below cannot be due to a cached one.
        // The counter is reset because the earlier call had already asked.
        Accessibility::invalidate();
        motionAsks = 0;
        QVERIFY(!settings.motionEnabled());
        QCOMPARE(motionAsks, 0);  // not asked while animation is off
        Accessibility::setReduceMotionProbe([] { return false; });
        Accessibility::setIncreaseContrastProbe([] { return false; });
        settings.setAnimation(true);
        QVERIFY(settings.motionEnabled());
        QVERIFY(!settings.highContrast());
        // With both system options off, uniform paper alone is enough to turn high contrast on.
        settings.setUniformPaper(true);
        QVERIFY(settings.highContrast());
    }

    void unknownFontFallsBackAndKeepsName()
    {
        Defaults defaults(freshPath());
        Settings settings(defaults);
        settings.setFontName(QStringLiteral("NoSuchFont-Regular"));
        const QFont font = settings.font();
        QCOMPARE(font.pixelSize(), 21);
        QCOMPARE(font.weight(), QFont::Normal);
        // Both sides go through QFontInfo, which gives the family really used; the requested names
        // could differ even when the same font is chosen.
        QCOMPARE(QFontInfo(font).family(), QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family());
        // The fallback applies to the built font only, so the user's choice is kept in the
        // setting.
        QCOMPARE(settings.fontName(), QStringLiteral("NoSuchFont-Regular"));
    }

    void attributesUseInkAndFixedLineHeight()
    {
        Defaults defaults(freshPath());
        Settings settings(defaults);
        const TypingAttributes attributes = settings.attributes();
        QCOMPARE(attributes.ink, QColor::fromRgb(0x30, 0x2B, 0x24));
        const QTextBlockFormat block = attributes.blockFormat();
        QCOMPARE(block.lineHeightType(), int(QTextBlockFormat::FixedHeight));
        // With the defaults, 21 × 1.35 = 28.35 is below the requested 30, so 30 is used.
        QCOMPARE(block.lineHeight(), 30.0);
        QCOMPARE(attributes.charFormat().font().pixelSize(), 21);
    }
};

TAVELIN_TEST_MAIN(SettingsTest)
#include "SettingsTest.moc"
