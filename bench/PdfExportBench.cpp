// Exporting a ~107,000-word novel to PDF: our renderer in process, the export window's preview
// after an option change, and our whole export from the .docx beside LibreOffice's headless
// conversion of the same file, each in its own process (wall time and peak resident memory), in
// one run. Target for ours: at most 1 s and 200 MB.
#include "BenchMain.h"
#include "BenchText.h"
#include "app/settings/Settings.h"
#include "document/TavelinDocument.h"
#include "document/WordExport.h"
#include "pdf/PDFExportModel.h"
#include "pdf/PDFRenderer.h"
#include "platform/AtomicFile.h"
#include "platform/DocumentTypes.h"
#include "platform/FileRead.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextDocument>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace {
constexpr int novelWords = 107000;
const char *novelVariable = "TAVELIN_BENCH_NOVEL";

QString novelText()
{
    QString text = prose(700 * 1024);
    // Cut at the paragraph where the word count reaches the novel's.
    int words = 0;
    bool inWord = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool space = text[i].isSpace();
        if (!space && !inWord && ++words > novelWords) {
            text.truncate(text.lastIndexOf(QLatin1Char('\n'), i) + 1);
            break;
        }
        inWord = !space;
    }
    return text;
}

// The novel as a .docx, made once per run (or the one a parent run names).
QString novelPath()
{
    if (qEnvironmentVariableIsSet(novelVariable))
        return qEnvironmentVariable(novelVariable);
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("novel.docx"));
    if (!QFileInfo::exists(path))
        writeFileAtomically(path, WordExport::fromPlainText(novelText(), Settings::shared().attributes()));
    return path;
}

std::unique_ptr<TavelinDocument> openedNovel()
{
    auto document = std::make_unique<TavelinDocument>();
    document->read(readWholeFile(novelPath(), maxDocumentBytes), DocumentTypes::word);
    return document;
}

struct ProcessCost {
    double seconds = 0;
    double residentMB = 0;
    int status = -1;
};

// Runs a program with an argument list and waits for it: wall time and peak resident memory.
ProcessCost run(const QStringList &arguments, const QByteArrayList &extraEnvironment = {})
{
    QList<QByteArray> storage;
    for (const QString &argument : arguments)
        storage.append(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    QByteArrayList environment = extraEnvironment;
    for (char **entry = environ; *entry; ++entry)
        environment.append(*entry);
    std::vector<char *> envp;
    for (QByteArray &entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    ProcessCost cost;
    QElapsedTimer clock;
    clock.start();
    // The child's chatter stays out of the report.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return cost;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return cost;
    cost.seconds = clock.nsecsElapsed() / 1e9;
    cost.residentMB = usage.ru_maxrss / 1024.0;  // kilobytes
    cost.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return cost;
}

// The renderer alone on the opened novel (the export window's work per option change).
void renderNovel(benchmark::State &state)
{
    const std::unique_ptr<TavelinDocument> document = openedNovel();
    QByteArray bytes;
    for (auto _ : state)
        bytes = PDFRenderer::render(document->storage(), std::nullopt, PDFExportOptions());
    state.counters["MB"] = bytes.size() / 1e6;
    state.counters["pages"] = bytes.count("/Type /Page\n");
}
BENCHMARK(renderNovel)->Unit(benchmark::kMillisecond);

// The export window's preview after one option change: render, then open the bytes for the view.
void previewAfterChange(benchmark::State &state)
{
    const std::unique_ptr<TavelinDocument> document = openedNovel();
    PDFExportModel model(*document);
    double margin = 25;
    for (auto _ : state) {
        margin = margin == 25 ? 26 : 25;
        model.setMarginMM(margin);
        model.regenerate();
    }
    if (!model.preview())
        state.SkipWithError("the render failed");
}
BENCHMARK(previewAfterChange)->Unit(benchmark::kMillisecond);

// One whole export as the child of sideBySide runs it: open the .docx, render, write the file.
void exportOnce(benchmark::State &state)
{
    for (auto _ : state) {
        const std::unique_ptr<TavelinDocument> document = openedNovel();
        const QByteArray bytes = PDFRenderer::render(document->storage(), std::nullopt, PDFExportOptions());
        writeFileAtomically(QFileInfo(novelPath()).absolutePath() + QStringLiteral("/novel-tavelin.pdf"), bytes);
    }
}
BENCHMARK(exportOnce)->Iterations(1)->Unit(benchmark::kMillisecond);

void sideBySide(benchmark::State &state)
{
    const QString novel = novelPath();
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        state.SkipWithError("LibreOffice (soffice) is not installed");
        return;
    }
    QTemporaryDir profile, output;
    ProcessCost ours, theirs;
    for (auto _ : state) {
        ours = run({QCoreApplication::applicationFilePath(), QStringLiteral("--benchmark_filter=^exportOnce/")},
                   {QByteArray(novelVariable) + '=' + novel.toLocal8Bit(), "QT_QPA_PLATFORM=offscreen"});
        theirs = run({soffice, QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                      QStringLiteral("--outdir"), output.path(), novel});
    }
    if (ours.status != 0 || theirs.status != 0) {
        state.SkipWithError("an export failed");
        return;
    }
    state.counters["tavelin_s"] = ours.seconds;
    state.counters["libreoffice_s"] = theirs.seconds;
    state.counters["time_ratio"] = ours.seconds / theirs.seconds;
    state.counters["tavelin_MB"] = ours.residentMB;
    state.counters["libreoffice_MB"] = theirs.residentMB;
    state.counters["memory_ratio"] = ours.residentMB / theirs.residentMB;
}
BENCHMARK(sideBySide)->Iterations(1)->Unit(benchmark::kMillisecond);
}

TAVELIN_BENCH_MAIN()
