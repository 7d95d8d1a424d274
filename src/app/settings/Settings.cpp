/*
 * Keeps the user's preferences in memory, backed by a Defaults store, and derives the values the
 * text views draw with. The constructor registers the default values, then reads and normalises
 * what is stored. After that a setter announces willChange, replaces the field and calls persist,
 * which writes the keys, syncs and emits changed. Listeners to changed therefore see the new value
 * both in the object and in the store.
 */
#include "app/settings/Settings.h"

#include "app/settings/FontCatalog.h"
#include "app/settings/Helpers.h"
#include "platform/Accessibility.h"
#include "platform/Defaults.h"

#include <QFontDatabase>

QTextCharFormat TypingAttributes::charFormat() const
{
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(ink);
    return format;
}

QTextBlockFormat TypingAttributes::blockFormat() const
{
    QTextBlockFormat format;
    // The height is exact, not a minimum, so taller glyphs don't stretch a line;
    // Settings::actualLineHeight supplies a value that leaves room for the font.
    format.setLineHeight(lineHeight, QTextBlockFormat::FixedHeight);
    format.setNonBreakableLines(!wordWrap);
    return format;
}

Settings::Settings(Defaults &store, QObject *parent)
    : QObject(parent), defaults(store)
{
    // Must come before the reads below, which take their values for unset keys from here.
    defaults.registerDefaults({
        {QStringLiteral("fontName"), QStringLiteral("CourierNewPSMT")},
        {QStringLiteral("fontSize"), 21.0},
        {QStringLiteral("lineHeight"), 30.0},
        {QStringLiteral("light"), 0.85},
        {QStringLiteral("animation"), true},
        {QStringLiteral("sound"), true},
        {QStringLiteral("volume"), 0.3},
        {QStringLiteral("counter"), false},
        {QStringLiteral("paragraphFocus"), false},
        {QStringLiteral("focusIntensity"), 0.45},
        {QStringLiteral("uniformPaper"), false},
        {QStringLiteral("paperStyle"), QStringLiteral("sheet")},
        {QStringLiteral("language"), QStringLiteral("system")},
        {QStringLiteral("carriageStyle"), QStringLiteral("minimal")},
    });

    const QString storedFont = defaults.string(QStringLiteral("fontName"));
    // Only a null string gets the default; a stored empty name is kept, and font() then uses its
    // fallback.
    m_fontName = storedFont.isNull() ? QStringLiteral("CourierNewPSMT") : storedFont;
    // Limits are applied while loading: a stored size of 50 becomes 32 and one of 10 becomes 16.
    // The setters store their argument as given.
    m_fontSize = clamped(defaults.number(QStringLiteral("fontSize")), 16, 32);
    m_lineHeight = clamped(defaults.number(QStringLiteral("lineHeight")), 24, 48);
    m_light = clamped(defaults.number(QStringLiteral("light")), 0, 1);
    m_animation = defaults.boolean(QStringLiteral("animation"));
    m_sound = defaults.boolean(QStringLiteral("sound"));
    m_volume = clamped(defaults.number(QStringLiteral("volume")), 0, 1);
    m_counter = defaults.boolean(QStringLiteral("counter"));
    m_paragraphFocus = defaults.boolean(QStringLiteral("paragraphFocus"));
    m_focusIntensity = clamped(defaults.number(QStringLiteral("focusIntensity")), 0.15, 0.65);
    m_uniformPaper = defaults.boolean(QStringLiteral("uniformPaper"));
    // Any word other than "studio" is read as "sheet", and the carriage style below likewise falls
    // back to "minimal".
    m_paperStyle = defaults.string(QStringLiteral("paperStyle")) == QLatin1String("studio")
                       ? QStringLiteral("studio") : QStringLiteral("sheet");
    m_carriageStyle = defaults.string(QStringLiteral("carriageStyle")) == QLatin1String("classic")
                          ? QStringLiteral("classic") : QStringLiteral("minimal");
    m_language = AppLanguage::fromRawValue(defaults.string(QStringLiteral("language"))).value_or(AppLanguage::system);
}

Settings &Settings::shared()
{
    // Created on first use and not deleted, so the reference holds until the process ends.
    static Settings *instance = new Settings(Defaults::standard());
    return *instance;
}

void Settings::setLanguage(AppLanguage value)
{
    // Listeners still read the old language here, as with assign. This setter is written out
    // because a second key has to change before persist syncs the store.
    emit willChange();
    m_language = value;
    // Following the system means having no override at all, so the key is removed rather than set
    // to "system".
    if (value == AppLanguage::system)
        defaults.remove(QStringLiteral("AppleLanguages"));
    else
        defaults.set(QStringLiteral("AppleLanguages"), QStringList{value.rawValue()});
    persist();
}

void Settings::persist()
{
    defaults.set(QStringLiteral("fontName"), m_fontName);
    defaults.set(QStringLiteral("fontSize"), m_fontSize);
    defaults.set(QStringLiteral("lineHeight"), m_lineHeight);
    defaults.set(QStringLiteral("light"), m_light);
    defaults.set(QStringLiteral("animation"), m_animation);
    defaults.set(QStringLiteral("sound"), m_sound);
    defaults.set(QStringLiteral("volume"), m_volume);
    defaults.set(QStringLiteral("counter"), m_counter);
    defaults.set(QStringLiteral("paragraphFocus"), m_paragraphFocus);
    defaults.set(QStringLiteral("focusIntensity"), m_focusIntensity);
    defaults.set(QStringLiteral("uniformPaper"), m_uniformPaper);
    defaults.set(QStringLiteral("paperStyle"), m_paperStyle);
    defaults.set(QStringLiteral("language"), m_language.rawValue());
    defaults.set(QStringLiteral("carriageStyle"), m_carriageStyle);
    defaults.sync();
    // Comes last and runs directly connected slots before returning; a slot that calls a setter
    // starts another full write from inside this one.
    emit changed();
}

QFont Settings::font() const
{
    // The named font may be absent, for instance when it isn't installed; the system's fixed-width
    // font then stands in, at the same size and upright in normal weight.
    if (std::optional<QFont> named = FontCatalog::fontNamed(m_fontName, m_fontSize))
        return *named;
    QFont fallback = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fallback.setPixelSize(qMax(1, qRound(m_fontSize)));
    fallback.setWeight(QFont::Normal);
    fallback.setItalic(false);
    return fallback;
}

qreal Settings::actualLineHeight() const
{
    // The chosen height gives way when it is too tight for the font: at size 21 the floor is 28.35
    // and a height of 30 stands, while at size 32 the floor is 43.2 and replaces it.
    const double natural = m_fontSize * 1.35;
    return m_lineHeight <= natural ? natural : m_lineHeight;
}

bool Settings::motionEnabled() const
{
    return m_animation && !Accessibility::reduceMotion();
}

bool Settings::highContrast() const
{
    return m_uniformPaper || Accessibility::increaseContrast();
}

TypingAttributes Settings::attributes() const
{
    return {font(), colorFromHex(inkHex), actualLineHeight(), true};
}
