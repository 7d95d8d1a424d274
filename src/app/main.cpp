#include "app/AppDelegate.h"
#include "app/LaunchArguments.h"
#include "app/PlatformTranslations.h"
#include "app/SingleInstance.h"
#include "app/StartupTiming.h"
#include "app/TerminationSignals.h"
#include "app/settings/FontCatalog.h"
#include "app/settings/Localization.h"
#include "app/settings/Settings.h"
#include "platform/Appearance.h"
#include "platform/Bundle.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

#include <cstdio>

int main(int argc, char *argv[])
{
    StartupTiming::begin();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavelin"));
    // Dark everywhere, pop-up lists and dialogs too, whatever the desktop's theme.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(Appearance::darkPalette());
    QApplication::setDesktopFileName(QStringLiteral("tavelin"));
    Localization::installPlatformTexts();

    const LaunchArguments arguments = LaunchArguments::parse(QCoreApplication::arguments(), QDir::currentPath());
    for (const QString &refused : arguments.refused)
        std::fprintf(stderr, "%s\n", qPrintable(Lf(QStringLiteral("argumentNotLocal"), {refused})));

    // A running Tavelin takes the files (or makes a new document) and this launch leaves.
    SingleInstance instance(SingleInstance::defaultFolder(), SingleInstance::defaultKey());
    const SingleInstance::Role role = instance.start(arguments.files);
    if (role == SingleInstance::Role::forwarded)
        return 0;

    QApplication::setWindowIcon(QIcon(Bundle::resource(QStringLiteral("tavelin"), QStringLiteral("svg"), QStringLiteral("icons"))));
    AppDelegate delegate;
    StartupTiming::watch(delegate.documentController());
    FontCatalog::registerBundledFonts();
    Settings &settings = Settings::shared();
    installPlatformTranslations(settings.language().resolved(Localization::systemLanguages()));
    // Another live process that we could not reach owns the drafts: leave them to it.
    delegate.setRestoresDrafts(role == SingleInstance::Role::primary);
    QObject::connect(&instance, &SingleInstance::openRequested, &delegate, &AppDelegate::handleLaunchRequest);

    // Asked to end from outside: the quit path without questions, so no draft loses its last keys.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &delegate, &AppDelegate::terminate);

    delegate.applicationWillFinishLaunching();
    delegate.openFiles(arguments.files);
    delegate.applicationDidFinishLaunching(arguments.demo);
    return app.exec();
}
