/*
 * Keeps a form of controls and a Settings object in step. The constructor calls build(), which
 * creates the controls and then connects each to its setter, and sync(), which copies texts and
 * values from the settings into the controls. Later, a user's change goes through a setter, and
 * Settings::changed brings sync() back. sync() blocks each control's signals while it writes, so
 * showing a value never stores it. Labels, sliders and toggles are recorded with their text keys
 * while the rows are built, which lets sync() translate them again in a loop.
 */
#include "windows/SettingsWindow.h"

#include "app/settings/FontCatalog.h"
#include "app/settings/Helpers.h"
#include "app/settings/Localization.h"
#include "app/settings/Settings.h"
#include "platform/Appearance.h"
#include "windows/DefaultApplicationsSection.h"
#include "windows/SettingsFormParts.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <cmath>

namespace {
constexpr int fontSizeMin = 16, fontSizeMax = 32;
constexpr int lineHeightMin = 24, lineHeightMax = 48;
constexpr int sectionSpacingPx = 18;
constexpr int sampleVerticalPaddingPx = 4;
constexpr int pickerWidthPx = 190;
// These strings are the values kept in the settings and not texts for the user. The pickers carry
// them as item data and sync() compares against them, so changing one would stop a value saved
// earlier from being matched.
const QString sheet = QStringLiteral("sheet");
const QString studio = QStringLiteral("studio");
const QString minimal = QStringLiteral("minimal");
const QString classic = QStringLiteral("classic");

// A value label: the number truncated toward zero, then " pt".
QString pointsText(double value)
{
    // A value of 18.9 reads "18 pt", in line with the slider, which sync() truncates as well.
    return QString::number(qint64(std::trunc(value))) + QStringLiteral(" pt");
}

// Maps 0 to 1 onto the slider's whole steps, rounding to the nearest. Values outside are clamped
// first, so 1.3 gives the last step and -0.2 gives 0.
int unitSliderValue(double value)
{
    return int(std::lround(clamped(value, 0, 1) * SettingsWindow::unitSliderSteps));
}

QSlider *makeSlider(QWidget *parent, int minimum, int maximum, const QString &name)
{
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(minimum, maximum);
    slider->setObjectName(name);
    // Sliders that stand for 0 to 1 have a very fine range, so an arrow key moves them by a
    // hundredth of it and a page key by a tenth. Shorter ranges keep Qt's own step of 1.
    if (maximum - minimum >= SettingsWindow::unitSliderSteps) {
        slider->setSingleStep(SettingsWindow::unitSliderSteps / 100);
        slider->setPageStep(SettingsWindow::unitSliderSteps / 10);
    }
    return slider;
}

// The fixed width keeps the pickers aligned from row to row and unaffected by the length of their
// translated items.
QComboBox *makePicker(QWidget *parent, const QString &name)
{
    auto *picker = new QComboBox(parent);
    picker->setObjectName(name);
    picker->setFont(SettingsStyle::bodyFont());
    picker->setFixedWidth(pickerWidthPx);
    return picker;
}

QCheckBox *makeToggle(QWidget *parent, const QString &name)
{
    auto *toggle = new QCheckBox(parent);
    toggle->setObjectName(name);
    return toggle;
}

QLabel *valueLabel(QWidget *parent, const QString &name)
{
    auto *value = SettingsStyle::label(parent);
    value->setObjectName(name);
    // A fixed width stops the slider beside it from changing length as the number changes.
    value->setFixedWidth(SettingsWindow::valueLabelWidthPx);
    value->setAlignment(Qt::AlignCenter);
    // DejaVu Sans Mono's digits are all one width.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(SettingsStyle::bodyPixelSize - 1);
    value->setFont(font);
    return value;
}
}

SettingsWindow::SettingsWindow() : SettingsWindow(Settings::shared()) {}

// The operations are stored before build() runs, because build() hands them to the
// default-applications section. sync() needs the finished controls and gives them their first
// texts and values.
SettingsWindow::SettingsWindow(Settings &settings, DesktopOperations operations, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_operations(std::move(operations))
{
    Appearance::applyDark(*this);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colorFromHex(backgroundHex));
    // Only the enabled groups get the tint, so disabled controls keep the highlight of the dark
    // palette.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Highlight, colorFromHex(SettingsStyle::tintHex));
    setPalette(palette);
    setFixedSize(widthPx, heightPx);
    setWindowTitle(L(QStringLiteral("settings")));
    build();
    connect(&m_settings, &Settings::changed, this, &SettingsWindow::sync);
    sync();
    // Uses rect(), so it has to follow setFixedSize(). Without a screen the window keeps its
    // default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void SettingsWindow::present()
{
    show();
    raise();
    activateWindow();
}

// The label has no text until sync() looks the key up. The list holds plain pointers, so a label
// registered here must not be deleted while the window can still sync.
QLabel *SettingsWindow::keyedLabel(const QString &key, QWidget *parent)
{
    QLabel *text = SettingsStyle::label(parent);
    m_keyedLabels.append({text, key});
    return text;
}

// The row is created without a parent; SettingsGroup::addRow() then adopts it. Its layout has no
// margins because the group sets them on the row itself.
QWidget *SettingsWindow::controlRow(const QString &key, QWidget *control)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(keyedLabel(key, row), 1);
    control->setParent(row);
    line->addWidget(control);
    // A toggle has no text of its own, the name being a separate label, so its key is recorded and
    // sync() can give it an accessible name.
    if (auto *toggle = qobject_cast<QCheckBox *>(control))
        m_toggleNames.append({toggle, key});
    return row;
}

// Unlike controlRow(), the slider takes the spare width and not the label. A null value gives a
// row without a number, as light and volume use.
QWidget *SettingsWindow::sliderRow(const QString &key, QSlider *slider, QLabel *value)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(keyedLabel(key, row));
    slider->setParent(row);
    line->addWidget(slider, 1);
    if (value) {
        value->setParent(row);
        line->addWidget(value);
    }
    m_sliderNames.append({slider, key});
    return row;
}

// The wrapper takes the margins that addRow() sets, so the caption keeps its own, such as the
// vertical padding of the font sample.
QWidget *SettingsWindow::captionRow(QLabel *caption)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    caption->setParent(row);
    line->addWidget(caption);
    return row;
}

// Controls are made without a parent and pass to their rows, then to a group. The connections come
// at the very end, because setting a range or adding a first item already emits change signals,
// and those would overwrite the user's settings.
void SettingsWindow::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so captions wrap and only vertical scrolling is
    // needed.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The window's gradient shows through the scroll area.
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    auto *content = new QWidget;
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(paddingPx, paddingPx, paddingPx, paddingPx);
    form->setSpacing(sectionSpacingPx);
    // Adds a header and an empty group to the form and returns the group for its rows. Sections
    // appear in the order of the calls.
    auto addSection = [&](const QString &headerKey) {
        auto *section = new QWidget(content);
        auto *layout = new QVBoxLayout(section);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        QLabel *header = SettingsStyle::header(section);
        m_keyedLabels.append({header, headerKey});
        layout->addWidget(header);
        auto *group = new SettingsGroup(section);
        layout->addWidget(group);
        form->addWidget(section);
        return group;
    };
    // Registers the caption for translation and wraps it in a row in one step, for notes whose key
    // never changes.
    auto keyedCaption = [&](const QString &key) {
        QLabel *caption = SettingsStyle::caption(nullptr);
        m_keyedLabels.append({caption, key});
        return captionRow(caption);
    };

    SettingsGroup *interface = addSection(QStringLiteral("interface"));
    m_language = makePicker(nullptr, QStringLiteral("language"));
    // The text stays empty until sync() fills it in by index, so this item must remain at position
    // 0.
    m_language->addItem(QString(), AppLanguage(AppLanguage::system).rawValue());
    // Each language is always shown under its own name.
    m_language->addItem(QStringLiteral("Русский"), AppLanguage(AppLanguage::ru).rawValue());
    m_language->addItem(QStringLiteral("English"), AppLanguage(AppLanguage::en).rawValue());
    interface->addRow(controlRow(QStringLiteral("language"), m_language));
    interface->addRow(keyedCaption(QStringLiteral("languageNote")));

    m_defaultApplications = new DefaultApplicationsSection(m_settings, m_operations, content);
    form->addWidget(m_defaultApplications);

    SettingsGroup *text = addSection(QStringLiteral("textSettings"));
    m_font = makePicker(nullptr, QStringLiteral("font"));
    // The name is shown while the id is stored, and sync() finds the row again by that id.
    for (const FontCatalog::Entry &entry : FontCatalog::all())
        m_font->addItem(entry.name, entry.id);
    text->addRow(controlRow(QStringLiteral("font"), m_font));
    m_fontSample = SettingsStyle::label(nullptr);
    m_fontSample->setObjectName(QStringLiteral("fontSample"));
    m_fontSample->setContentsMargins(0, sampleVerticalPaddingPx, 0, sampleVerticalPaddingPx);
    m_fontSample->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    m_fontSample->setWordWrap(true);
    // The sample sentence is translated like any other label; only its font is handled separately
    // in sync().
    m_keyedLabels.append({m_fontSample, QStringLiteral("fontSample")});
    text->addRow(captionRow(m_fontSample));
    text->addRow(keyedCaption(QStringLiteral("vintageFontsNote")));
    m_fontSize = makeSlider(nullptr, fontSizeMin, fontSizeMax, QStringLiteral("fontSize"));
    m_fontSizeValue = valueLabel(nullptr, QStringLiteral("fontSizeValue"));
    text->addRow(sliderRow(QStringLiteral("fontSize"), m_fontSize, m_fontSizeValue));
    m_lineHeight = makeSlider(nullptr, lineHeightMin, lineHeightMax, QStringLiteral("lineHeight"));
    m_lineHeightValue = valueLabel(nullptr, QStringLiteral("lineHeightValue"));
    text->addRow(sliderRow(QStringLiteral("lineHeight"), m_lineHeight, m_lineHeightValue));
    m_counter = makeToggle(nullptr, QStringLiteral("counter"));
    text->addRow(controlRow(QStringLiteral("counter"), m_counter));

    SettingsGroup *atmosphere = addSection(QStringLiteral("atmosphere"));
    m_paperStyle = makePicker(nullptr, QStringLiteral("paperStyle"));
    // Both items get their texts by index in sync(), which also selects 0 for sheet and 1 for
    // studio. The order here must match.
    m_paperStyle->addItem(QString(), sheet);
    m_paperStyle->addItem(QString(), studio);
    atmosphere->addRow(controlRow(QStringLiteral("paperStyle"), m_paperStyle));
    // Not registered with a key, since the note depends on the chosen paper; sync() picks its
    // text.
    m_paperNote = SettingsStyle::caption(nullptr);
    m_paperNote->setObjectName(QStringLiteral("paperNote"));
    atmosphere->addRow(captionRow(m_paperNote));
    m_light = makeSlider(nullptr, 0, unitSliderSteps, QStringLiteral("light"));
    atmosphere->addRow(sliderRow(QStringLiteral("light"), m_light, nullptr));
    m_carriage = makePicker(nullptr, QStringLiteral("carriage"));
    // Position 0 is minimal and 1 is classic, as sync() assumes when it sets texts and selection.
    m_carriage->addItem(QString(), minimal);
    m_carriage->addItem(QString(), classic);
    atmosphere->addRow(controlRow(QStringLiteral("carriage"), m_carriage));
    m_animation = makeToggle(nullptr, QStringLiteral("animation"));
    atmosphere->addRow(controlRow(QStringLiteral("animation"), m_animation));
    m_uniformPaper = makeToggle(nullptr, QStringLiteral("uniformPaper"));
    atmosphere->addRow(controlRow(QStringLiteral("uniformPaper"), m_uniformPaper));
    atmosphere->addRow(keyedCaption(QStringLiteral("accessibilityNote")));

    SettingsGroup *sound = addSection(QStringLiteral("sound"));
    m_sound = makeToggle(nullptr, QStringLiteral("soundEnabled"));
    sound->addRow(controlRow(QStringLiteral("soundEnabled"), m_sound));
    m_volume = makeSlider(nullptr, 0, unitSliderSteps, QStringLiteral("volume"));
    sound->addRow(sliderRow(QStringLiteral("volume"), m_volume, nullptr));

    QLabel *localNote = SettingsStyle::caption(content);
    // This note stands directly in the form and not in a group, so it sets its own side margins.
    localNote->setContentsMargins(paddingPx, 0, paddingPx, 0);
    m_keyedLabels.append({localNote, QStringLiteral("localNote")});
    form->addWidget(localNote);
    form->addStretch(1);
    m_scroll->setWidget(content);
    // setWidget turns the content's own fill on; the gradient must show through it.
    content->setAutoFillBackground(false);

    Settings &s = m_settings;
    connect(m_language, &QComboBox::currentIndexChanged, this, [this, &s](int index) {
        // Item data that names no known language is ignored and leaves the setting as it was.
        if (const auto language = AppLanguage::fromRawValue(m_language->itemData(index).toString()))
            s.setLanguage(*language);
    });
    connect(m_font, &QComboBox::currentIndexChanged, this, [this, &s](int index) {
        // Index -1 means that no font is selected, and must not be stored as a font name.
        if (index >= 0)
            s.setFontName(m_font->itemData(index).toString());
    });
    connect(m_fontSize, &QSlider::valueChanged, this, [&s](int value) { s.setFontSize(value); });
    connect(m_lineHeight, &QSlider::valueChanged, this, [&s](int value) { s.setLineHeight(value); });
    connect(m_counter, &QCheckBox::toggled, this, [&s](bool on) { s.setCounter(on); });
    connect(m_paperStyle, &QComboBox::currentIndexChanged, this,
            [this, &s](int index) { s.setPaperStyle(m_paperStyle->itemData(index).toString()); });
    // The inverse of unitSliderValue(): the middle step stores 0.5. Dividing as double matters,
    // since whole-number division would give 0 for every step below the last.
    connect(m_light, &QSlider::valueChanged, this, [&s](int value) { s.setLight(double(value) / unitSliderSteps); });
    connect(m_carriage, &QComboBox::currentIndexChanged, this,
            [this, &s](int index) { s.setCarriageStyle(m_carriage->itemData(index).toString()); });
    connect(m_animation, &QCheckBox::toggled, this, [&s](bool on) { s.setAnimation(on); });
    connect(m_uniformPaper, &QCheckBox::toggled, this, [&s](bool on) { s.setUniformPaper(on); });
    connect(m_sound, &QCheckBox::toggled, this, [&s](bool on) { s.setSound(on); });
    connect(m_volume, &QSlider::valueChanged, this, [&s](int value) { s.setVolume(double(value) / unitSliderSteps); });
}

// Rewrites the whole form from the settings, whichever of them changed. It can run at any time
// after build() and must not call a setter, since it is itself the answer to a change.
void SettingsWindow::sync()
{
    const Settings &s = m_settings;
    for (const auto &[label, key] : std::as_const(m_keyedLabels))
        label->setText(L(key));
    for (const auto &[slider, key] : std::as_const(m_sliderNames))
        slider->setAccessibleName(L(key));
    for (const auto &[toggle, key] : std::as_const(m_toggleNames))
        toggle->setAccessibleName(L(key));

    {
        // Without the blocker, selecting the row would call setLanguage() from inside the handling
        // of a change. The blockers below do the same for their controls, each for the length of
        // its own braces.
        const QSignalBlocker blocker(m_language);
        m_language->setItemText(0, L(QStringLiteral("systemLanguage")));
        // Looks the row up by stored value and not by text, because the first item's text changes
        // with the language.
        m_language->setCurrentIndex(m_language->findData(s.language().rawValue()));
    }
    {
        const QSignalBlocker blocker(m_font);
        // A font outside the catalogue selects no row; the sample still shows it.
        m_font->setCurrentIndex(m_font->findData(s.fontName()));
    }
    QFont sample = s.font();
    // The sample takes the chosen font at a fixed size, so moving the size slider does not make
    // the row grow.
    sample.setPixelSize(fontSamplePixelSize);
    m_fontSample->setFont(sample);
    {
        const QSignalBlocker blocker(m_fontSize);
        // The slider knows whole numbers only. A stored 18.5 stands at 18 and, with signals
        // blocked, remains 18.5 until the user moves the slider.
        m_fontSize->setValue(int(std::trunc(s.fontSize())));
    }
    m_fontSizeValue->setText(pointsText(s.fontSize()));
    {
        const QSignalBlocker blocker(m_lineHeight);
        m_lineHeight->setValue(int(std::trunc(s.lineHeight())));
    }
    // The label reads actualLineHeight() while the slider takes lineHeight(), so the number need
    // not be the slider's position.
    m_lineHeightValue->setText(pointsText(s.actualLineHeight()));
    {
        const QSignalBlocker blocker(m_paperStyle);
        m_paperStyle->setItemText(0, L(QStringLiteral("paperSheet")));
        m_paperStyle->setItemText(1, L(QStringLiteral("paperStudio")));
        // Anything other than studio counts as sheet, here and in the note below, so an unknown
        // stored value still selects a row and is not overwritten.
        m_paperStyle->setCurrentIndex(s.paperStyle() == studio ? 1 : 0);
    }
    m_paperNote->setText(L(s.paperStyle() == studio ? QStringLiteral("paperStudioNote") : QStringLiteral("paperSheetNote")));
    {
        const QSignalBlocker blocker(m_light);
        m_light->setValue(unitSliderValue(s.light()));
    }
    {
        const QSignalBlocker blocker(m_carriage);
        m_carriage->setItemText(0, L(QStringLiteral("carriageMinimal")));
        m_carriage->setItemText(1, L(QStringLiteral("carriageClassic")));
        // The same fallback: any value but classic shows as minimal.
        m_carriage->setCurrentIndex(s.carriageStyle() == classic ? 1 : 0);
    }
    // Pairs each toggle with its stored value; a new toggle has to be added here as well as
    // connected in build().
    for (const auto &[toggle, value] : {std::pair{m_counter, s.counter()}, std::pair{m_animation, s.animation()},
                                        std::pair{m_uniformPaper, s.uniformPaper()}, std::pair{m_sound, s.sound()}}) {
        const QSignalBlocker blocker(toggle);
        toggle->setChecked(value);
    }
    {
        const QSignalBlocker blocker(m_volume);
        m_volume->setValue(unitSliderValue(s.volume()));
    }
    // Only the slider greys out; its value stays.
    m_volume->setEnabled(s.sound());
}

// Fills the window behind the scroll area, whose viewport and content have their own fill turned
// off so that this gradient stays in place while the form scrolls.
void SettingsWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, colorFromHex(SettingsStyle::gradientStartHex));
    gradient.setColorAt(1, colorFromHex(SettingsStyle::gradientEndHex));
    painter.fillRect(rect(), gradient);
}
