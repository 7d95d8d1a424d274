/*
 * Holds the list of selectable fonts, registers the shipped files with Qt and turns a PostScript
 * name into a QFont. The lookup goes through fontconfig, which translates the PostScript name to
 * the family and style a QFont is built from. registerBundledFonts has to run before fontNamed can
 * find a shipped font that isn't installed on the system.
 */
#include "app/settings/FontCatalog.h"

#include "platform/Bundle.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <fontconfig/fontconfig.h>

namespace FontCatalog {
const QList<Entry> &vintage()
{
    static const QList<Entry> entries = {
        {QStringLiteral("Old Standard TT"), QStringLiteral("OldStandardTT-Regular"), QStringLiteral("OldStandard-Regular")},
        {QStringLiteral("Cormorant Garamond"), QStringLiteral("CormorantGaramond-Regular"), QStringLiteral("CormorantGaramond[wght]")},
        {QStringLiteral("Oranienbaum"), QStringLiteral("Oranienbaum-Regular"), QStringLiteral("Oranienbaum-Regular")},
    };
    return entries;
}

const QList<Entry> &all()
{
    // Built once on first use and kept, so the returned reference stays valid; the shipped fonts
    // follow the system ones.
    static const QList<Entry> entries = [] {
        QList<Entry> list = {
            {QStringLiteral("American Typewriter"), QStringLiteral("AmericanTypewriter"), {}},
            {QStringLiteral("Courier New"), QStringLiteral("CourierNewPSMT"), {}},
            {QStringLiteral("Menlo"), QStringLiteral("Menlo-Regular"), {}},
        };
        list += vintage();
        return list;
    }();
    return entries;
}

void registerBundledFonts()
{
    for (const Entry &entry : vintage()) {
        if (entry.file.isEmpty())
            continue;
        const QString path = Bundle::resource(entry.file, QStringLiteral("ttf"), QStringLiteral("Fonts"));
        if (!path.isEmpty())
            QFontDatabase::addApplicationFont(path);
    }
}

std::optional<QFont> fontNamed(const QString &postScriptName, double pixelSize)
{
    if (postScriptName.isEmpty())
        return std::nullopt;
    // Qt registers application fonts with fontconfig, so one exact query finds both kinds.
    FcPattern *pattern = FcPatternCreate();
    const QByteArray name = postScriptName.toUtf8();
    FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8 *>(name.constData()));
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_POSTSCRIPT_NAME, nullptr);
    FcFontSet *fonts = FcFontList(nullptr, pattern, objects);
    std::optional<QFont> result;
    for (int i = 0; fonts && i < fonts->nfont && !result; ++i) {
        FcChar8 *family = nullptr;
        FcChar8 *style = nullptr;
        FcChar8 *found = nullptr;
        // The QString comparison makes the match case-sensitive, and an entry without a family is
        // passed over since no QFont could be named from it.
        if (FcPatternGetString(fonts->fonts[i], FC_POSTSCRIPT_NAME, 0, &found) != FcResultMatch
            || QString::fromUtf8(reinterpret_cast<const char *>(found)) != postScriptName
            || FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch)
            continue;
        QFont font(QString::fromUtf8(reinterpret_cast<const char *>(family)));
        if (FcPatternGetString(fonts->fonts[i], FC_STYLE, 0, &style) == FcResultMatch)
            font.setStyleName(QString::fromUtf8(reinterpret_cast<const char *>(style)));
        // QFont needs a whole pixel size above zero: 21.4 becomes 21, while 0.3 rounds to 0 and is
        // raised to 1.
        font.setPixelSize(qMax(1, qRound(pixelSize)));
        result = font;
    }
    // The strings fetched in the loop belong to the set's patterns, so they must be copied into
    // QStrings before this call.
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return result;
}
}
