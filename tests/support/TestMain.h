#pragma once

#include "app/settings/Localization.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Runs a suite with its own temporary home: config, data, cache and runtime folders, so a test
// never touches the user's real settings, drafts or writing data.
#define TAVELIN_TEST_MAIN(TestClass)                                                     \
    int main(int argc, char *argv[])                                                     \
    {                                                                                    \
        QTemporaryDir home;                                                              \
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",   \
                                 "XDG_STATE_HOME"}) {                                    \
            const QString path = home.path() + QLatin1Char('/') + QLatin1String(name);   \
            QDir().mkpath(path);                                                         \
            qputenv(name, path.toUtf8());                                                \
        }                                                                                \
        qputenv("HOME", home.path().toUtf8());                                           \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                              \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                     \
        QApplication app(argc, argv);                                                    \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                         \
        Localization::installPlatformTexts();                                            \
        TestClass test;                                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                                       \
        return QTest::qExec(&test, argc, argv);                                          \
    }
