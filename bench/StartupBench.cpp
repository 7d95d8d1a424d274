// The start-up as the process measures it: from main to the first paint of the document window,
// with nothing to open and with the ~1 MB Word novel given as an argument. Each run starts the
// real binary in fresh home folders; the figure is the one the process prints.
#include "BenchMain.h"
#include "BenchText.h"
#include "app/settings/Settings.h"
#include "document/WordExport.h"
#include "platform/AtomicFile.h"

#include <QCoreApplication>
#include <QProcess>

namespace {
QString binary()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tavelin");
}

QString novelPath(QTemporaryDir &folder)
{
    const QString path = folder.filePath(QStringLiteral("novel.docx"));
    writeFileAtomically(path, WordExport::fromPlainText(prose(1024 * 1024), Settings::shared().attributes()));
    return path;
}

// One launch; the milliseconds it reported, or -1.
double launchOnce(const QStringList &arguments)
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString path = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QString::fromLatin1(name), path);
    }
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("TAVELIN_MEASURE_STARTUP"), QStringLiteral("1"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(binary(), arguments);
    double result = -1;
    while (process.waitForReadyRead(10000)) {
        const QByteArray line = process.readLine().trimmed();
        if (line.startsWith("startup-ms: ")) {
            result = line.mid(12).toDouble();
            break;
        }
    }
    process.kill();
    process.waitForFinished(5000);
    return result;
}

void run(benchmark::State &state, const QStringList &arguments)
{
    for (auto _ : state) {
        const double ms = launchOnce(arguments);
        if (ms < 0) {
            state.SkipWithError("no start-up figure");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

void BM_StartupEmpty(benchmark::State &state)
{
    run(state, {});
}

void BM_StartupWordNovel(benchmark::State &state)
{
    static QTemporaryDir folder;
    static const QString path = novelPath(folder);
    run(state, {path});
}
}

BENCHMARK(BM_StartupEmpty)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartupWordNovel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

TAVELIN_BENCH_MAIN()
