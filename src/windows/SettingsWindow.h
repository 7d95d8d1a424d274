#pragma once

#include "windows/DefaultApplications.h"

#include <QList>
#include <QPair>
#include <QWidget>
#include <cstdint>

class DefaultApplicationsSection;
class QCheckBox;
class QComboBox;
class QLabel;
class QScrollArea;
class QSlider;
class Settings;

// The settings window: one form that edits every preference but paragraph focus. Each control
// writes into Settings at once (every step of a drag); every sync from Settings into a control
// runs with the control's signals blocked, so a stored value a control cannot show exactly is
// never written back changed. Made once by the delegate and kept; closing only hides it.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int widthPx = 480;
    static constexpr int heightPx = 590;
    static constexpr int paddingPx = 10;
    static constexpr int fontSamplePixelSize = 23;
    static constexpr int valueLabelWidthPx = 45;
    // The 0…1 preferences move in thousandths.
    static constexpr int unitSliderSteps = 1000;
    static constexpr std::uint32_t backgroundHex = 0x29251F;

    explicit SettingsWindow(Settings &settings, DesktopOperations operations = DesktopOperations::system(),
                            QWidget *parent = nullptr);
    // The form on the shared settings.
    SettingsWindow();

    // Shows, raises and activates the window.
    void present();
    DefaultApplicationsSection &defaultApplications() const { return *m_defaultApplications; }
    QScrollArea &scrollArea() const { return *m_scroll; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    QWidget *sliderRow(const QString &key, QSlider *slider, QLabel *value);
    QWidget *controlRow(const QString &key, QWidget *control);
    QWidget *captionRow(QLabel *caption);
    QLabel *keyedLabel(const QString &key, QWidget *parent);
    // Everything from Settings into the controls, signals blocked; every text looked up again.
    void sync();

    Settings &m_settings;
    DesktopOperations m_operations;
    QScrollArea *m_scroll = nullptr;
    QList<QPair<QLabel *, QString>> m_keyedLabels;
    QList<QPair<QSlider *, QString>> m_sliderNames;
    QList<QPair<QCheckBox *, QString>> m_toggleNames;
    QComboBox *m_language = nullptr;
    QComboBox *m_font = nullptr;
    QLabel *m_fontSample = nullptr;
    QSlider *m_fontSize = nullptr;
    QLabel *m_fontSizeValue = nullptr;
    QSlider *m_lineHeight = nullptr;
    QLabel *m_lineHeightValue = nullptr;
    QCheckBox *m_counter = nullptr;
    QComboBox *m_paperStyle = nullptr;
    QLabel *m_paperNote = nullptr;
    QSlider *m_light = nullptr;
    QComboBox *m_carriage = nullptr;
    QCheckBox *m_animation = nullptr;
    QCheckBox *m_uniformPaper = nullptr;
    QCheckBox *m_sound = nullptr;
    QSlider *m_volume = nullptr;
    DefaultApplicationsSection *m_defaultApplications = nullptr;
};
