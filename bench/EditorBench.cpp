// Opening a document to its first painted window: the typewriter window against the plain
// window it replaced, side by side, and the resident memory with a large text open.
#include "BenchMain.h"
#include "BenchText.h"
#include "app/settings/Settings.h"
#include "document/TavelinDocument.h"
#include "document/TavelinDocumentController.h"
#include "document/WordExport.h"
#include "editor/EditorWindowController.h"
#include "editor/scene/SceneView.h"
#include "platform/AtomicFile.h"
#include "platform/DocumentTypes.h"
#include "writing/TavelinWritingDocument.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {
QTemporaryDir &workspace()
{
    static QTemporaryDir files;
    return files;
}

QString fixture(const QString &type, qsizetype bytes)
{
    const QString name = QStringLiteral("prose-%1.%2").arg(bytes).arg(type == DocumentTypes::word ? "docx" : "txt");
    const QString path = workspace().filePath(name);
    if (!QFileInfo::exists(path))
        writeFileAtomically(path, type == DocumentTypes::word
                                      ? WordExport::fromPlainText(prose(bytes), Settings::shared().attributes())
                                      : prose(bytes).toUtf8());
    return path;
}

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Counts the paints of a window's widgets, so a run ends at the first painted frame.
class PaintSpy : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void useWindow(bool typewriter)
{
    DocumentWritingTools::install();
    if (typewriter)
        EditorWindowController::install();
    else
        TavelinDocument::setWindowFactory({});
}

// Opens through the controller, as the application does, until the window has painted.
void openToFirstPaint(TavelinDocumentController &controller, const QString &path)
{
    bool done = false;
    controller.openDocument(path, true, [&](Document *document, bool, const std::optional<Error> &) {
        done = true;
        if (document)
            document->showWindows();
    });
    while (!done)
        QCoreApplication::processEvents();
    PaintSpy spy;
    QWidget *window = controller.documents().back()->window();
    for (QWidget *widget : window->findChildren<QWidget *>())
        widget->installEventFilter(&spy);
    window->repaint();
    while (spy.paints == 0)
        QCoreApplication::processEvents();
}

void closeAll(TavelinDocumentController &controller)
{
    for (Document *document : std::vector<Document *>(controller.documents()))
        document->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void open(benchmark::State &state, const QString &type, bool typewriter)
{
    const QString path = fixture(type, 1024 * 1024);
    useWindow(typewriter);
    TavelinDocumentController controller;
    for (auto _ : state) {
        openToFirstPaint(controller, path);
        state.PauseTiming();
        closeAll(controller);
        state.ResumeTiming();
    }
}

void resident(benchmark::State &state, bool typewriter)
{
    const QString path = fixture(DocumentTypes::plainText, 5 * 1024 * 1024);
    useWindow(typewriter);
    TavelinDocumentController controller;
    double before = 0, after = 0;
    for (auto _ : state) {
        before = residentMegabytes();
        openToFirstPaint(controller, path);
        after = residentMegabytes();
        state.PauseTiming();
        closeAll(controller);
        state.ResumeTiming();
    }
    state.counters["rss_mb"] = after;
    state.counters["rss_added_mb"] = after - before;
}
}

// Memory first, while the process is fresh.
BENCHMARK_CAPTURE(resident, typewriter5MB, true)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(resident, plainWindow5MB, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(open, typewriterPlainText1MB, DocumentTypes::plainText, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(open, plainWindowPlainText1MB, DocumentTypes::plainText, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(open, typewriterWord1MB, DocumentTypes::word, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(open, plainWindowWord1MB, DocumentTypes::word, false)->Unit(benchmark::kMillisecond);

TAVELIN_BENCH_MAIN()
