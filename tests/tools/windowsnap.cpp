// Shows one of the secondary windows for looking at it under a window manager:
//   windowsnap settings|about [--language ru|en] [--scroll PIXELS] [--grab FILE.png]
// It runs with a temporary config folder, so the real settings are never touched. With --grab it
// saves the window's own pixels and quits; otherwise it stays until closed.
#include "app/settings/Localization.h"
#include "app/settings/Settings.h"
#include "windows/AboutWindow.h"
#include "windows/SettingsWindow.h"
#include "windows/SupportPostOpener.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (qEnvironmentVariableIsEmpty("TAVELIN_KEEP_CONFIG")) {
        QDir().mkpath(home.path() + QStringLiteral("/config"));
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    }
    QApplication app(argc, argv);
    Localization::installPlatformTexts();
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("window"), QStringLiteral("settings or about"));
    const QCommandLineOption language(QStringLiteral("language"), QStringLiteral("ru or en"), QStringLiteral("code"));
    const QCommandLineOption scroll(QStringLiteral("scroll"), QStringLiteral("scroll the form"), QStringLiteral("pixels"));
    const QCommandLineOption grab(QStringLiteral("grab"), QStringLiteral("save the window and quit"), QStringLiteral("file"));
    parser.addOptions({language, scroll, grab});
    parser.addHelpOption();
    parser.process(app);
    if (const auto chosen = AppLanguage::fromRawValue(parser.value(language)))
        Settings::shared().setLanguage(*chosen);

    SupportPostOpener opener;
    QWidget *window = nullptr;
    const QString which = parser.positionalArguments().value(0);
    if (which == QLatin1String("settings")) {
        auto *settings = new SettingsWindow;
        settings->present();
        if (parser.isSet(scroll))
            QTimer::singleShot(300, settings, [settings, pixels = parser.value(scroll).toInt()] {
                settings->scrollArea().verticalScrollBar()->setValue(pixels);
            });
        window = settings;
    } else if (which == QLatin1String("about")) {
        auto *about = new AboutWindow(opener);
        about->present();
        window = about;
    } else {
        parser.showHelp(1);
    }
    if (parser.isSet(grab))
        QTimer::singleShot(1500, window, [window, file = parser.value(grab)] {
            window->grab().save(file);
            QApplication::quit();
        });
    const int status = app.exec();
    delete window;
    return status;
}
