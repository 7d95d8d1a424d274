/*
 * Checks the font catalogue, the choice of a font through Settings, and two small helpers for
 * colours and clamping. The catalogue tests pin the ids and compare them with the names inside the
 * shipped files. The settings tests then look up fonts by those ids, first with an empty resource
 * folder and afterwards with the bundled fonts registered. Registered fonts belong to the whole
 * process, so the order of these slots matters. Settings are kept in temporary folders, away from
 * the user's own.
 */
#include "app/settings/FontCatalog.h"
#include "app/settings/Helpers.h"
#include "app/settings/Settings.h"
#include "platform/Bundle.h"
#include "platform/Defaults.h"
#include "support/TestMain.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QProcess>
#include <QSet>
#include <cmath>

class FontCatalogTest : public QObject {
    Q_OBJECT

private slots:
    void catalogue()
    {
        const auto &all = FontCatalog::all();
        QCOMPARE(all.size(), 6);
        QStringList ids;
        for (const auto &entry : all)
            ids << entry.id;
        QCOMPARE(ids, (QStringList{"AmericanTypewriter", "CourierNewPSMT", "Menlo-Regular",
                                   "OldStandardTT-Regular", "CormorantGaramond-Regular", "Oranienbaum-Regular"}));
        // The first three entries name no file, and the other three must name one.
        for (int i = 0; i < all.size(); ++i)
            QCOMPARE(all[i].file.isEmpty(), i < 3);
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 6);
    }

    void shippedFilesCarryTheirPostScriptNames()
    {
        // fc-scan reads the PostScript name from the font file itself. Settings pick fonts by id,
        // so an id that differs from that name would not find its font.
        const QString scanner = QStandardPaths::findExecutable("fc-scan");
        if (scanner.isEmpty())
            QSKIP("fc-scan is not installed");
        for (const auto &entry : FontCatalog::vintage()) {
            QProcess scan;
            scan.start(scanner, {"--format", "%{postscriptname}",
                                 QStringLiteral(TAVELIN_SOURCE_DIR "/resources/Fonts/%1.ttf").arg(entry.file)});
            // Also false when the process could not start or ran out of time.
            QVERIFY(scan.waitForFinished());
            QCOMPARE(QString::fromUtf8(scan.readAllStandardOutput()).trimmed(), entry.id);
        }
    }

    void missingFontFolderFallsBack()
    {
        // A copy installed on the system would be found without the bundled file, leaving no
        // fallback to test. The same would happen after registeredFontsAreChosenByName, so this
        // slot has to stay ahead of it; Qt Test runs slots in the order they are declared.
        if (FontCatalog::fontNamed("OldStandardTT-Regular", 21))
            QSKIP("Old Standard TT is installed system-wide here");
        QTemporaryDir empty;
        Bundle::setResourcesPath(empty.path());
        FontCatalog::registerBundledFonts();
        // Reset straight after registering, so that a failed comparison below cannot leave later
        // tests with the empty folder.
        Bundle::setResourcesPath({});
        QTemporaryDir dir;
        Defaults defaults(dir.filePath("d.conf"));
        Settings settings(defaults);
        settings.setFontName("OldStandardTT-Regular");
        // Compares the families QFontInfo resolves, because a QFont only repeats what was asked
        // for.
        QCOMPARE(QFontInfo(settings.font()).family(), QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family());
        // The stored choice survives the fallback, so a missing font does not overwrite it.
        QCOMPARE(settings.fontName(), QStringLiteral("OldStandardTT-Regular"));
    }

    void registeredFontsAreChosenByName_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("size");
        QTest::newRow("Old Standard") << "OldStandardTT-Regular" << "Old Standard TT" << 21.0;
        QTest::newRow("Cormorant") << "CormorantGaramond-Regular" << "Cormorant Garamond" << 16.0;
        QTest::newRow("Oranienbaum") << "Oranienbaum-Regular" << "Oranienbaum" << 32.0;
    }

    void registeredFontsAreChosenByName()
    {
        QFETCH(QString, id);
        QFETCH(QString, family);
        QFETCH(double, size);
        // Runs once for each row, so registering again must do no harm.
        FontCatalog::registerBundledFonts();
        QTemporaryDir dir;
        Defaults defaults(dir.filePath("d.conf"));
        Settings settings(defaults);
        settings.setFontName(id);
        settings.setFontSize(size);
        const QFont font = settings.font();
        // QFontInfo describes the font really in use; a silent substitute would pass a check of
        // the QFont alone.
        QCOMPARE(QFontInfo(font).family(), family);
        QCOMPARE(font.pixelSize(), int(size));
        QCOMPARE(QFontInfo(font).pixelSize(), int(size));
    }

    void colours_data()
    {
        QTest::addColumn<uint>("hex");
        QTest::addColumn<double>("alpha");
        QTest::addColumn<QColor>("expected");
        // The bytes are red, green and blue from high to low: 0x30 is 48, 0x2B is 43 and 0x24 is
        // 36.
        QTest::newRow("ink") << 0x302B24u << 1.0 << QColor::fromRgbF(48 / 255.f, 43 / 255.f, 36 / 255.f, 1);
        // The top byte is not read as opacity, which comes only from the second argument.
        QTest::newRow("high bits ignored") << 0xFF302B24u << 1.0 << QColor::fromRgbF(48 / 255.f, 43 / 255.f, 36 / 255.f, 1);
        QTest::newRow("half-transparent black") << 0x000000u << 0.5 << QColor::fromRgbF(0, 0, 0, 0.5f);
    }

    void colours()
    {
        QFETCH(uint, hex);
        QFETCH(double, alpha);
        QFETCH(QColor, expected);
        const QColor color = colorFromHex(hex, alpha);
        QCOMPARE(color.spec(), QColor::Rgb);
        QCOMPARE(color, expected);
    }

    void clamping_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<double>("expected");
        QTest::newRow("above") << 5.0 << 0.0 << 1.0 << 1.0;
        QTest::newRow("below") << -1.0 << 0.0 << 1.0 << 0.0;
        // Comparisons with NaN are false, so a clamp made of plain comparisons could let it
        // through. The lower bound is the agreed answer.
        QTest::newRow("NaN gives lower") << double(NAN) << 0.15 << 0.65 << 0.15;
        QTest::newRow("at upper") << 0.65 << 0.15 << 0.65 << 0.65;
        QTest::newRow("inside") << 0.3 << 0.0 << 1.0 << 0.3;
    }

    void clamping()
    {
        QFETCH(double, value);
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(double, expected);
        QCOMPARE(clamped(value, lower, upper), expected);
    }
};

TAVELIN_TEST_MAIN(FontCatalogTest)
#include "FontCatalogTest.moc"
