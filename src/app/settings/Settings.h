#pragma once

#include "app/settings/AppLanguage.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QTextBlockFormat>
#include <QTextCharFormat>

class Defaults;

// The typing attributes every text of the application uses: the writing font, the ink and a
// fixed line height with word wrapping.
struct TypingAttributes {
    QFont font;
    QColor ink;
    qreal lineHeight = 0;
    bool wordWrap = true;

    QTextCharFormat charFormat() const;
    QTextBlockFormat blockFormat() const;
};

// The user's preferences. Every assignment, equal values included, writes all fourteen keys
// and then emits changed() synchronously.
class Settings : public QObject {
    Q_OBJECT
public:
    // The name the rest of the system knows the change announcement by.
    static constexpr const char *changedName = "TavelinSettingsChanged";
    static constexpr quint32 inkHex = 0x302B24;

    explicit Settings(Defaults &defaults, QObject *parent = nullptr);
    static Settings &shared();

    QString fontName() const { return m_fontName; }
    double fontSize() const { return m_fontSize; }
    double lineHeight() const { return m_lineHeight; }
    double light() const { return m_light; }
    bool animation() const { return m_animation; }
    bool sound() const { return m_sound; }
    double volume() const { return m_volume; }
    bool counter() const { return m_counter; }
    bool paragraphFocus() const { return m_paragraphFocus; }
    double focusIntensity() const { return m_focusIntensity; }
    bool uniformPaper() const { return m_uniformPaper; }
    QString paperStyle() const { return m_paperStyle; }
    QString carriageStyle() const { return m_carriageStyle; }
    AppLanguage language() const { return m_language; }

    void setFontName(const QString &value) { assign(m_fontName, value); }
    void setFontSize(double value) { assign(m_fontSize, value); }
    void setLineHeight(double value) { assign(m_lineHeight, value); }
    void setLight(double value) { assign(m_light, value); }
    void setAnimation(bool value) { assign(m_animation, value); }
    void setSound(bool value) { assign(m_sound, value); }
    void setVolume(double value) { assign(m_volume, value); }
    void setCounter(bool value) { assign(m_counter, value); }
    void setParagraphFocus(bool value) { assign(m_paragraphFocus, value); }
    void setFocusIntensity(double value) { assign(m_focusIntensity, value); }
    void setUniformPaper(bool value) { assign(m_uniformPaper, value); }
    void setPaperStyle(const QString &value) { assign(m_paperStyle, value); }
    void setCarriageStyle(const QString &value) { assign(m_carriageStyle, value); }
    void setLanguage(AppLanguage value);

    // Derived on every read; nothing is cached.
    QFont font() const;
    qreal actualLineHeight() const;
    bool motionEnabled() const;
    bool highContrast() const;
    TypingAttributes attributes() const;

signals:
    // Before a new value is stored, for views that re-render from the model.
    void willChange();
    // After all keys are written.
    void changed();

private:
    template <typename T>
    void assign(T &field, const T &value)
    {
        emit willChange();
        field = value;
        persist();
    }
    void persist();

    QString m_fontName;
    double m_fontSize = 0;
    double m_lineHeight = 0;
    double m_light = 0;
    bool m_animation = true;
    bool m_sound = true;
    double m_volume = 0;
    bool m_counter = false;
    bool m_paragraphFocus = false;
    double m_focusIntensity = 0;
    bool m_uniformPaper = false;
    QString m_paperStyle;
    QString m_carriageStyle;
    AppLanguage m_language;
    Defaults &defaults;
};
