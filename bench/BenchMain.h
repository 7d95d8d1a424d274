#pragma once

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// Runs the benchmarks offscreen with temporary config, data and cache folders, so a run never
// touches the user's settings, drafts or writing data.
#define TAVELIN_BENCH_MAIN()                                                                   \
    int main(int argc, char **argv)                                                            \
    {                                                                                          \
        QTemporaryDir home;                                                                    \
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {      \
            const QString path = home.path() + QLatin1Char('/') + QLatin1String(name);         \
            QDir().mkpath(path);                                                               \
            qputenv(name, path.toUtf8());                                                      \
        }                                                                                      \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                    \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                           \
        QApplication app(argc, argv);                                                          \
        benchmark::Initialize(&argc, argv);                                                    \
        benchmark::RunSpecifiedBenchmarks();                                                   \
        benchmark::Shutdown();                                                                 \
        return 0;                                                                              \
    }
