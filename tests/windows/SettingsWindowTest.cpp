/*
 * Drives the settings form through its child controls, which are found by object name, and checks
 * that a change reaches the shared Settings, its changed signal and the INI file. It also checks
 * the way back: labels, captions and enabled states must follow the settings. Each test builds its
 * own window over the same process-wide Settings, so init() first restores known values, and many
 * expected results count on them. Values meant for a window's first fill are set before it is
 * built.
 */
#include "support/TestMain.h"

#include "app/settings/Settings.h"
#include "platform/Defaults.h"
#include "windows/DefaultApplicationsSection.h"
#include "windows/SettingsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSlider>

namespace {
// No desktop tools: the form's own tests don't need the handlers.
DesktopOperations quietDesktop()
{
    // Filled by position, so the order must follow the fields of DesktopOperations: the first
    // finds nothing, the second reports failure, the third hands its id back unchanged and the
    // last answers no.
    return {[](const QString &) { return std::optional<QString>(); }, [](const QString &, const QString &) { return false; },
            [](const QString &id, const QString &) { return id; }, [] { return false; }};
}

QVariant stored(const QString &key)
{
    Defaults::standard().sync();
    return QSettings(Defaults::standard().filePath(), QSettings::IniFormat).value(key);
}

// Takes each label that has a text, whether or not it is shown. The order is that of the child
// widgets, so two calls on one window can be compared index by index as long as no label is added,
// removed or emptied.
QStringList visibleTexts(const QWidget &window)
{
    QStringList texts;
    for (const QLabel *label : window.findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts;
}
}

class SettingsWindowTest : public QObject {
    Q_OBJECT

    Settings &settings = Settings::shared();

private slots:
    // Runs before each test and each data row. Counter, animation and uniform paper are not set
    // here; the test that depends on their starting state sets them itself.
    void init()
    {
        settings.setLanguage(AppLanguage::en);
        settings.setFontName(QStringLiteral("CourierNewPSMT"));
        settings.setFontSize(21);
        settings.setLineHeight(30);
        settings.setLight(0.85);
        settings.setSound(true);
        settings.setVolume(0.3);
        settings.setPaperStyle(QStringLiteral("sheet"));
    }

    void windowIsFixedWithTheGradientBehindTheForm()
    {
        SettingsWindow window(settings, quietDesktop());
        window.present();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), QSize(480, 590));
        // Equal minimum and maximum sizes are what keeps the user from resizing the window.
        QCOMPARE(window.minimumSize(), window.maximumSize());
        const QImage image = window.grab().toImage();
        // The corners lie in the padding, where only the gradient is drawn.
        QCOMPARE(image.pixelColor(0, 0).name(), QStringLiteral("#302b23"));
        // Bottom-left lies 60 % along the diagonal gradient: about #25211C (the right edge holds the scroll bar).
        const QColor bottomLeft = image.pixelColor(0, image.height() - 1);
        // Each channel may be off by 2 to allow for rounding in the gradient: red 0x25 is 37, so
        // 35 to 39 pass.
        QVERIFY2(qAbs(bottomLeft.red() - 0x25) <= 2 && qAbs(bottomLeft.green() - 0x21) <= 2 && qAbs(bottomLeft.blue() - 0x1C) <= 2,
                 qPrintable(bottomLeft.name()));
        // The form is taller than the window, so its lower part can be reached only by scrolling.
        QVERIFY(window.scrollArea().widget()->sizeHint().height() > window.height());
    }

    // The number means a position for a slider and a row for a picker; for a toggle it is not
    // read, since a click just flips the state. Light and volume sliders count thousandths, so 437
    // is stored as 0.437. The object name and the stored key can differ, as with soundEnabled and
    // sound.
    void everyControlWritesTheIniAtOnce_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("language picker") << "language" << 1 << "language" << "ru";
        QTest::newRow("font picker") << "font" << 3 << "fontName" << "OldStandardTT-Regular";
        QTest::newRow("font size slider") << "fontSize" << 27 << "fontSize" << "27";
        QTest::newRow("line height slider") << "lineHeight" << 41 << "lineHeight" << "41";
        QTest::newRow("light in thousandths") << "light" << 437 << "light" << "0.437";
        QTest::newRow("volume in thousandths") << "volume" << 612 << "volume" << "0.612";
        QTest::newRow("paper picker") << "paperStyle" << 1 << "paperStyle" << "studio";
        QTest::newRow("carriage picker") << "carriage" << 1 << "carriageStyle" << "classic";
        QTest::newRow("counter toggle") << "counter" << 1 << "counter" << "true";
        QTest::newRow("animation toggle") << "animation" << 0 << "animation" << "false";
        QTest::newRow("uniform paper toggle") << "uniformPaper" << 1 << "uniformPaper" << "true";
        QTest::newRow("sound toggle") << "soundEnabled" << 0 << "sound" << "false";
    }

    void everyControlWritesTheIniAtOnce()
    {
        QFETCH(QString, control);
        QFETCH(int, value);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // Each toggle starts opposite to the state its row expects, because the click only flips
        // it: counter goes from false to true, animation from true to false.
        settings.setCounter(false);
        settings.setAnimation(true);
        settings.setUniformPaper(false);
        SettingsWindow window(settings, quietDesktop());
        window.present();
        // Created after the window is built and shown, so only signals caused by the control are
        // counted.
        QSignalSpy writes(&settings, &Settings::changed);
        QWidget *widget = window.findChild<QWidget *>(control);
        QVERIFY(widget);
        if (auto *slider = qobject_cast<QSlider *>(widget))
            slider->setValue(value);
        else if (auto *picker = qobject_cast<QComboBox *>(widget))
            picker->setCurrentIndex(value);
        else if (auto *toggle = qobject_cast<QCheckBox *>(widget))
            QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
        // Exactly one signal: a refresh that set the control again and wrote its value back could
        // show up as a second one.
        QCOMPARE(writes.count(), 1);
        QCOMPARE(stored(key).toString(), expected);
    }

    void sliderDragWritesEveryStep()
    {
        SettingsWindow window(settings, quietDesktop());
        window.present();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *slider = window.findChild<QSlider *>(QStringLiteral("fontSize"));
        QSignalSpy writes(&settings, &Settings::changed);
        QList<double> seen;
        // Declared after the list it fills, so it is destroyed first and the connection ends
        // before the list goes. The setting is read inside the signal, so each new value must
        // already be in place when changed is emitted.
        QObject listener;
        connect(&settings, &Settings::changed, &listener, [&] { seen << settings.fontSize(); });
        for (int step = 0; step < 5; ++step)
            slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        // init() sets 21, and five single steps of one point give 22 to 26, with none skipped or
        // merged.
        QCOMPARE(seen, (QList<double>{22, 23, 24, 25, 26}));
        QCOMPARE(stored(QStringLiteral("fontSize")).toDouble(), 26.0);
    }

    void valueLabelsTruncate_data()
    {
        QTest::addColumn<double>("fontSize");
        QTest::addColumn<double>("lineHeight");
        QTest::addColumn<QString>("fontLabel");
        QTest::addColumn<QString>("lineLabel");
        QTest::addColumn<int>("lineSlider");
        // The label and the slider differ on purpose here: the label shows the line height in
        // effect, raised to 43 by the 32 point font, while the slider keeps the requested 24.
        QTest::newRow("large font lifts the line to 43") << 32.0 << 24.0 << "32 pt" << "43 pt" << 24;
        QTest::newRow("requested line above the font's") << 16.0 << 30.0 << "16 pt" << "30 pt" << 30;
        // Rounding would turn 21.7 into 22; the label has to say 21.
        QTest::newRow("fractional size truncated, not rounded") << 21.7 << 30.0 << "21 pt" << "30 pt" << 30;
    }

    void valueLabelsTruncate()
    {
        QFETCH(double, fontSize);
        QFETCH(double, lineHeight);
        QFETCH(QString, fontLabel);
        QFETCH(QString, lineLabel);
        QFETCH(int, lineSlider);
        // Set before the window exists, so this tests how the controls are first filled, not how
        // they are refreshed.
        settings.setFontSize(fontSize);
        settings.setLineHeight(lineHeight);
        SettingsWindow window(settings, quietDesktop());
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("fontSizeValue"))->text(), fontLabel);
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("lineHeightValue"))->text(), lineLabel);
        QCOMPARE(window.findChild<QSlider *>(QStringLiteral("lineHeight"))->value(), lineSlider);
    }

    // These values don't fit their controls: a size of 21.7 has no whole slider position, and
    // 0.85374 falls between 853 and 854 thousandths. If filling the form counted as a user's
    // change, the nearest position would replace the stored value.
    void storedValueControlsCannotShowIsNotWrittenBack_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("value");
        QTest::newRow("fractional font size") << "fontSize" << 21.7;
        QTest::newRow("line height beyond the slider") << "lineHeight" << 60.0;
        QTest::newRow("light finer than a thousandth") << "light" << 0.85374;
        QTest::newRow("volume finer than a thousandth") << "volume" << 0.12345;
    }

    void storedValueControlsCannotShowIsNotWrittenBack()
    {
        QFETCH(QString, key);
        QFETCH(double, value);
        if (key == QLatin1String("fontSize"))
            settings.setFontSize(value);
        else if (key == QLatin1String("lineHeight"))
            settings.setLineHeight(value);
        else if (key == QLatin1String("light"))
            settings.setLight(value);
        else
            settings.setVolume(value);
        {
            // The inner block destroys the window before the file is read, so a write made on
            // closing or destruction would be noticed too.
            SettingsWindow window(settings, quietDesktop());
            window.present();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // Another control's write stores every key again.
            auto *counter = window.findChild<QCheckBox *>(QStringLiteral("counter"));
            QTest::mouseClick(counter, Qt::LeftButton, {}, counter->rect().center());
            window.close();
        }
        QCOMPARE(stored(key).toDouble(), value);
    }

    void languageSwitchRelabelsAllButTheLanguageNames()
    {
        SettingsWindow window(settings, quietDesktop());
        window.present();
        auto *language = window.findChild<QComboBox *>(QStringLiteral("language"));
        const QStringList english = visibleTexts(window);
        // Row 0 has a translated text and must change with the language, while rows 1 and 2 name
        // each language in that language and must stay.
        const QString systemRow = language->itemText(0);
        language->setCurrentIndex(1);
        QCOMPARE(settings.language(), AppLanguage(AppLanguage::ru));
        const QStringList russian = visibleTexts(window);
        // The comparison below pairs labels by index, so the counts have to match first.
        QCOMPARE(russian.size(), english.size());
        for (qsizetype i = 0; i < english.size(); ++i) {
            // Literals: the kinds' titles and the value labels.
            if (english[i].contains(QStringLiteral(" · ")) || english[i].endsWith(QStringLiteral(" pt")))
                continue;
            QVERIFY2(russian[i] != english[i], qPrintable(english[i]));
        }
        QVERIFY(language->itemText(0) != systemRow);
        QCOMPARE(language->itemText(1), QStringLiteral("Русский"));
        QCOMPARE(language->itemText(2), QStringLiteral("English"));
        // The accessible name is not among the label texts collected above, so it needs its own
        // check.
        QCOMPARE(window.findChild<QSlider *>(QStringLiteral("volume"))->accessibleName(), L(QStringLiteral("volume")));
        for (QPushButton *button : window.defaultApplications().findChildren<QPushButton *>())
            QCOMPARE(button->text(), L(QStringLiteral("defaultAppAssign")));
    }

    void volumeGreysOutWithSoundOffAndKeepsItsValue()
    {
        settings.setVolume(0.42);
        SettingsWindow window(settings, quietDesktop());
        auto *volume = window.findChild<QSlider *>(QStringLiteral("volume"));
        auto *sound = window.findChild<QCheckBox *>(QStringLiteral("soundEnabled"));
        QVERIFY(volume->isEnabled());
        sound->click();
        QVERIFY(!settings.sound());
        QVERIFY(!volume->isEnabled());
        // 0.42 is position 420. A disabled slider has to keep it, so that switching the sound on
        // again brings back the same volume.
        QCOMPARE(volume->value(), 420);
        sound->click();
        QVERIFY(volume->isEnabled());
        QCOMPARE(volume->value(), 420);
        QCOMPARE(settings.volume(), 0.42);
    }

    // init() stores "sheet", which is row 0, so the first note is right before the picker is
    // touched. Going to row 1 and back shows that the caption follows both ways.
    void paperCaptionFollowsThePicker()
    {
        SettingsWindow window(settings, quietDesktop());
        auto *paper = window.findChild<QComboBox *>(QStringLiteral("paperStyle"));
        auto *note = window.findChild<QLabel *>(QStringLiteral("paperNote"));
        QCOMPARE(note->text(), L(QStringLiteral("paperSheetNote")));
        paper->setCurrentIndex(1);
        QCOMPARE(note->text(), L(QStringLiteral("paperStudioNote")));
        paper->setCurrentIndex(0);
        QCOMPARE(note->text(), L(QStringLiteral("paperSheetNote")));
    }

    void fontSampleFollowsTheFontNotTheSize()
    {
        SettingsWindow window(settings, quietDesktop());
        auto *font = window.findChild<QComboBox *>(QStringLiteral("font"));
        auto *sample = window.findChild<QLabel *>(QStringLiteral("fontSample"));
        font->setCurrentIndex(3);
        QCOMPARE(sample->font().family(), settings.font().family());
        // The sample stays at 23 pixels whatever the setting: the size is 21 here and 30 after the
        // slider moves, and only the family may follow the settings.
        QCOMPARE(sample->font().pixelSize(), 23);
        window.findChild<QSlider *>(QStringLiteral("fontSize"))->setValue(30);
        QCOMPARE(sample->font().pixelSize(), 23);
    }

    void fontOutsideTheCatalogueSelectsNoRow()
    {
        settings.setFontName(QStringLiteral("NoSuchFont-Regular"));
        SettingsWindow window(settings, quietDesktop());
        auto *font = window.findChild<QComboBox *>(QStringLiteral("font"));
        // With no matching row the picker must stay empty. Falling back to the first row could
        // store that font and lose the name, which the last check guards.
        QCOMPARE(font->currentIndex(), -1);
        QCOMPARE(font->currentText(), QString());
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("fontSample"))->font().family(), settings.font().family());
        QCOMPARE(settings.fontName(), QStringLiteral("NoSuchFont-Regular"));
    }
};

TAVELIN_TEST_MAIN(SettingsWindowTest)
#include "SettingsWindowTest.moc"
