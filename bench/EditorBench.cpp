// Opening a document to its first painted window: the typewriter window against the plain
// window it replaced, side by side, and the resident memory with a large text open.
#include "BenchMain.h"
#include "BenchSupport.h"
#include "BenchNovel.h"
#include "BenchText.h"
#include "app/settings/Settings.h"
#include "document/TavelinDocument.h"
#include "document/StorageText.h"
#include "document/TavelinDocumentController.h"
#include "document/word/WordPackage.h"
#include "document/WordExport.h"
#include "editor/EditorWindowController.h"
#include "editor/scene/SceneView.h"
#include "platform/AtomicFile.h"
#include "platform/DocumentTypes.h"
#include "platform/UndoManager.h"
#include "writing/TavelinWritingDocument.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {
QTemporaryDir &workspace()
{
    static QTemporaryDir files;
    return files;
}

// The size is part of the name, so fixtures of different lengths live side by side: 1 MiB of plain
// text becomes prose-1048576.txt. The size counts characters; the file is somewhat larger, because
// the dash and the accented letter of the prose take several bytes each in UTF-8.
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



// The window choice is held statically and outlasts the benchmark that made it, so each case calls
// this before it opens a document. The empty factory clears what an earlier typewriter case may
// have set.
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
    // The flag is set even when no document comes back, so the wait cannot hang on a failed open;
    // the null check guards the show. What follows the wait takes the newest document and relies
    // on the open having succeeded.
    controller.openDocument(path, true, [&](Document *document, bool, const std::optional<Error> &) {
        done = true;
        if (document)
            document->showWindows();
    });
    while (!done)
        QCoreApplication::processEvents();
    // Counting begins here, so frames painted while the open was pumping events do not count.
    // repaint() asks for a frame at once, and the loop covers a window that is not ready to paint
    // yet. The filters go away with the spy when the function returns.
    BenchSupport::PaintSpy spy;
    QWidget *window = controller.documents().back()->window();
    for (QWidget *widget : window->findChildren<QWidget *>())
        widget->installEventFilter(&spy);
    window->repaint();
    while (spy.paints == 0)
        QCoreApplication::processEvents();
}

// Closes a copy of the list and then sends the deferred deletes by hand, since processEvents()
// outside an event loop leaves them waiting and the windows would still be in memory at the next
// open.
void closeAll(TavelinDocumentController &controller)
{
    for (Document *document : std::vector<Document *>(controller.documents()))
        document->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Both forms come from the same package, the plain one being the text WordPackage extracts from
// it, so the two typedKey cases work on the same words.
QString novel(bool word)
{
    const QString path = workspace().filePath(word ? QStringLiteral("novel.docx") : QStringLiteral("novel.txt"));
    if (!QFileInfo::exists(path)) {
        const QByteArray package = BenchNovel::novelPackage();
        writeFileAtomically(path, word ? package : WordPackage(package).text().toUtf8());
    }
    return path;
}

// The casts are unchecked: they hold only for a document opened after useWindow(true). The
// reference must not be used after closeAll().
EditorWindowController &editorOf(TavelinDocumentController &controller)
{
    return *static_cast<EditorWindowController *>(
        static_cast<TavelinDocument *>(controller.documents().back())->editorController());
}

// One key press and release as the window gets it, to the first frame painted after it.
void typeKey(EditorWindowController &editor, BenchSupport::PaintSpy &spy, QChar letter)
{
    QWidget *view = editor.textView();
    // Taken before the events are sent, so a frame painted during their handling already ends the
    // wait below.
    const int painted = spy.paints;
    // The key code follows the letter: 'e' is 4 past 'a' and gives Key_E. This works for lowercase
    // a to z.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (letter.unicode() - 'a'), Qt::NoModifier, QString(letter));
    QCoreApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + (letter.unicode() - 'a'), Qt::NoModifier, QString(letter));
    QCoreApplication::sendEvent(view, &release);
    while (spy.paints == painted)
        QCoreApplication::processEvents();
}

// The same key in the same window in the middle of the novel: as a Word document (vetting and the
// package edit included) and as its text in plain text.
void typedKey(benchmark::State &state, bool word)
{
    useWindow(true);
    TavelinDocumentController controller;
    openToFirstPaint(controller, novel(word));
    EditorWindowController &editor = editorOf(controller);
    editor.navigate(StorageText::length(editor.model().storage()) / 2);
    // The spy used for opening is gone by now, so a new one is attached to the widgets for the
    // keys that follow.
    BenchSupport::PaintSpy spy;
    for (QWidget *widget : editor.window()->findChildren<QWidget *>())
        widget->installEventFilter(&spy);
    // Five untimed keys first, so that one-time work set off by the first edits stays out of the
    // figures.
    for (int warm = 0; warm < 5; ++warm)
        typeKey(editor, spy, QLatin1Char('a'));
    for (auto _ : state)
        typeKey(editor, spy, QLatin1Char('e'));
    // Reported as 1 when the text in the edited package still equals the editor's text after all
    // the keys. Plain text reports 1 without asking for a package.
    state.counters["package_matches"] = !word || editor.model().word()->text() == editor.model().text();
    closeAll(controller);
}

// A long session: 200 typing runs of ten keys on the Word novel, each its own undo group, all kept.
void typingRuns(benchmark::State &state)
{
    useWindow(true);
    TavelinDocumentController controller;
    double before = 0, after = 0;
    int undoable = 0;
    for (auto _ : state) {
        before = BenchSupport::residentMegabytes();
        openToFirstPaint(controller, novel(true));
        EditorWindowController &editor = editorOf(controller);
        TavelinDocument &document = editor.model();
        BenchSupport::PaintSpy spy;
        for (QWidget *widget : editor.window()->findChildren<QWidget *>())
            widget->installEventFilter(&spy);
        // Measured once before typing, so the 200 places are spread evenly over the original
        // length. Multiplying before dividing keeps the steps exact: with 600,000 characters, run
        // 50 starts at 150,000.
        const qsizetype length = StorageText::length(document.storage());
        for (int run = 0; run < 200; ++run) {
            editor.navigate(length * run / 200);
            // Types a to j. Ending the coalescing afterwards keeps the next run from joining this
            // one's undo group.
            for (int key = 0; key < 10; ++key)
                typeKey(editor, spy, QLatin1Char('a' + key));
            editor.breakUndoCoalescing();
            // The writer pauses between runs: the kept package is frozen meanwhile.
            while (document.wordSnapshots().needsCompacting())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        // Read before anything is undone, while the whole undo history is still held.
        after = BenchSupport::residentMegabytes();
        state.PauseTiming();
        UndoManager &undo = *document.undoManager();
        // Undoes everything and counts the steps, which gives the number of groups the session
        // left. The count is declared outside the loop so it can be reported at the end.
        for (undoable = 0; undo.canUndo(); ++undoable)
            undo.undo();
        QCoreApplication::processEvents();
        // Reported as 1 when undoing restored the novel's original text and the package agrees
        // with it. The comparison uses the cached package the file was written from, not the file.
        state.counters["text_back"] = document.text() == WordPackage(BenchNovel::novelPackage()).text()
            && document.word()->text() == document.text();
        closeAll(controller);
        state.ResumeTiming();
    }
    state.counters["rss_mb"] = after;
    state.counters["rss_added_mb"] = after - before;
    state.counters["undo_groups"] = undoable;
}

// The fixture is made before the loop and the closing is paused out, so a pass covers opening up
// to the first paint.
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
    // Made before the first reading, so that building the text is not counted as memory the open
    // document added.
    const QString path = fixture(DocumentTypes::plainText, 5 * 1024 * 1024);
    useWindow(typewriter);
    TavelinDocumentController controller;
    double before = 0, after = 0;
    for (auto _ : state) {
        before = BenchSupport::residentMegabytes();
        openToFirstPaint(controller, path);
        after = BenchSupport::residentMegabytes();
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
// Runs in the same process after the typewriter case, so rss_mb may include what that one left
// behind; rss_added_mb is the figure to compare.
BENCHMARK_CAPTURE(resident, plainWindow5MB, false)->Unit(benchmark::kMillisecond)->Iterations(1);
// One pass is enough for a whole session, and the counters describe that single pass.
BENCHMARK(typingRuns)->Unit(benchmark::kMillisecond)->Iterations(1);
// The fixed count gives both cases the same 200 timed keys, so their documents grow equally.
BENCHMARK_CAPTURE(typedKey, wordNovel, true)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK_CAPTURE(typedKey, novelAsPlainText, false)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK_CAPTURE(open, typewriterPlainText1MB, DocumentTypes::plainText, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(open, plainWindowPlainText1MB, DocumentTypes::plainText, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(open, typewriterWord1MB, DocumentTypes::word, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(open, plainWindowWord1MB, DocumentTypes::word, false)->Unit(benchmark::kMillisecond);

TAVELIN_BENCH_MAIN()
