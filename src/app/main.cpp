#include "app/PlatformTranslations.h"
#include "app/settings/FontCatalog.h"
#include "app/settings/Localization.h"
#include "app/settings/Settings.h"
#include "platform/Bundle.h"

#include <QApplication>
#include <QIcon>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavelin"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tavelin"));
    QApplication::setDesktopFileName(QStringLiteral("tavelin"));
    QApplication::setWindowIcon(QIcon(Bundle::resource(QStringLiteral("tavelin"), QStringLiteral("svg"), QStringLiteral("icons"))));

    FontCatalog::registerBundledFonts();
    Settings &settings = Settings::shared();
    installPlatformTranslations(settings.language().resolved(Localization::systemLanguages()));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tavelin"));
    window.resize(1200, 760);
    window.show();
    window.raise();
    window.activateWindow();
    return app.exec();
}
