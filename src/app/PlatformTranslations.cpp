/*
 * Tries the qtbase and qtmultimedia catalogues for the code, such as "qtbase_de" for "de", and
 * keeps those that load as children of the application object, which must exist by then; "en"
 * needs none.
 */
#include "app/PlatformTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

void installPlatformTranslations(const QString &code)
{
    if (code == QLatin1String("en"))
        return;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *name : {"qtbase", "qtmultimedia"}) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(QStringLiteral("%1_%2").arg(QLatin1String(name), code), folder))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
}
