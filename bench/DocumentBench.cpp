// Opening, checkpointing and saving a large plain-text file and a Word novel.
#include "BenchMain.h"
#include "app/settings/Settings.h"
#include "document/StorageText.h"
#include "document/TavelinDocument.h"
#include "document/TavelinDocumentController.h"
#include "document/WordExport.h"
#include "platform/AtomicFile.h"
#include "platform/DocumentTypes.h"
#include "platform/FileRead.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextCursor>

#include <benchmark/benchmark.h>

namespace {
// Created on the first call and removed with its files at process exit, so the benchmarks share
// one set of fixtures.
QTemporaryDir &workspace()
{
    static QTemporaryDir files;
    return files;
}

// About 1 MB of prose in paragraphs of a few lines.
QString novel()
{
    const QString sentence = QStringLiteral("The carriage returned with a bell, and the next line began where the last had left off. ");
    QString text;
    // A paragraph is 6 times 88 characters plus the newline, 529 in all, so the loop stops after
    // 1,983 paragraphs at 1,049,007 characters, past the limit by less than one paragraph.
    while (text.size() < 1024 * 1024) {
        for (int i = 0; i < 6; ++i)
            text += sentence;
        text += QLatin1Char('\n');
    }
    return text;
}

// Writes the file for a type the first time it is asked for and afterwards just returns its path.
// The save benchmarks write to this same path, so whatever opens it after them reads what they
// left.
QString fixture(const QString &type)
{
    const QString path = workspace().filePath(type == DocumentTypes::word ? "novel.docx" : "novel.txt");
    if (!QFileInfo::exists(path))
        writeFileAtomically(path, type == DocumentTypes::word
                                      ? WordExport::fromPlainText(novel(), Settings::shared().attributes())
                                      : novel().toUtf8());
    return path;
}

// Reads the fixture into a new document that the caller owns, with no controller or window
// involved.
std::unique_ptr<TavelinDocument> opened(const QString &type)
{
    auto document = std::make_unique<TavelinDocument>();
    const QString path = fixture(type);
    document->read(readWholeFile(path, maxDocumentBytes), type);
    document->setFilePath(path);
    document->setFileType(type);
    return document;
}

void open(benchmark::State &state, const QString &type)
{
    // Made ahead of the loop so that building the file is not timed; opened() then finds it in
    // place. Each pass does include destroying the document, which goes out of scope at its end.
    fixture(type);
    for (auto _ : state) {
        std::unique_ptr<TavelinDocument> document = opened(type);
        benchmark::DoNotOptimize(document.get());
    }
}

// Opened as the application does: through the controller, with its window shown and laid out.
void openWithWindow(benchmark::State &state, const QString &type)
{
    const QString path = fixture(type);
    TavelinDocumentController controller;
    for (auto _ : state) {
        bool done = false;
        // The callback ignores its arguments and sets the flag even when it is handed an error, so
        // the wait below ends either way, whether the callback runs at once or from the event
        // loop.
        controller.openDocument(path, true, [&](Document *, bool, const std::optional<Error> &) { done = true; });
        while (!done)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        state.PauseTiming();
        // Walks a copy of the list, so a close that alters the controller's own list cannot upset
        // the loop.
        for (Document *document : std::vector<Document *>(controller.documents()))
            document->close();
        // Deferred deletes are not handled by processEvents() when no event loop is running, so
        // they are sent explicitly; otherwise closed objects could pile up from pass to pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

void checkpoint(benchmark::State &state, const QString &type)
{
    std::unique_ptr<TavelinDocument> document = opened(type);
    // An untitled draft: the checkpoint writes the record and nothing else.
    document->setFilePath(QString());
    for (auto _ : state) {
        document->changed();
        document->checkpoint();
    }
    // Looked at once, after the timed loop, so the check adds nothing to a pass; it reflects the
    // state the last one left.
    if (document->saveState() != QLatin1String("saved"))
        state.SkipWithError("the checkpoint failed");
}

void save(benchmark::State &state, const QString &type)
{
    std::unique_ptr<TavelinDocument> document = opened(type);
    for (auto _ : state) {
        document->changed();
        document->save(document->filePath(), type, SaveOperation::save, {});
    }
    if (document->saveState() != QLatin1String("saved"))
        state.SkipWithError("the save failed");
}

// A new cursor stands at position 0, so each pass puts another x at the very start: after three
// passes the text begins with xxx and is three characters longer.
void typeAndSave(benchmark::State &state)
{
    std::unique_ptr<TavelinDocument> document = opened(DocumentTypes::plainText);
    for (auto _ : state) {
        QTextCursor cursor(&document->storage());
        cursor.insertText(QStringLiteral("x"));
        document->changed();
        document->save(document->filePath(), DocumentTypes::plainText, SaveOperation::autosaveInPlace, {});
    }
}
}

BENCHMARK_CAPTURE(open, plainText, DocumentTypes::plainText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(open, word, DocumentTypes::word)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openWithWindow, plainText, DocumentTypes::plainText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openWithWindow, word, DocumentTypes::word)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(checkpoint, plainText, DocumentTypes::plainText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(checkpoint, word, DocumentTypes::word)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(save, plainText, DocumentTypes::plainText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(save, word, DocumentTypes::word)->Unit(benchmark::kMillisecond);
BENCHMARK(typeAndSave)->Unit(benchmark::kMillisecond);

// Defines main(), so it stays outside the anonymous namespace and appears once per executable.
TAVELIN_BENCH_MAIN()
