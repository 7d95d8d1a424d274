#include "app/AppDelegate.h"
#include "app/PlatformTranslations.h"
#include "app/settings/FontCatalog.h"
#include "app/settings/Localization.h"
#include "app/settings/Settings.h"
#include "platform/Bundle.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavelin"));
    QApplication::setDesktopFileName(QStringLiteral("tavelin"));
    QApplication::setWindowIcon(QIcon(Bundle::resource(QStringLiteral("tavelin"), QStringLiteral("svg"), QStringLiteral("icons"))));

    Localization::installPlatformTexts();
    AppDelegate delegate;
    FontCatalog::registerBundledFonts();
    Settings &settings = Settings::shared();
    installPlatformTranslations(settings.language().resolved(Localization::systemLanguages()));

    delegate.applicationWillFinishLaunching();
    delegate.openFiles(AppDelegate::filesFromArguments(QCoreApplication::arguments()));
    delegate.applicationDidFinishLaunching();
    return app.exec();
}
