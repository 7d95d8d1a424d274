// The writing tools' work on the real text document: a keystroke into a long storage during a
// session (the storage's change report read and applied), and the refresh after a pause.
#include "BenchMain.h"
#include "BenchText.h"
#include "document/TavelinDocument.h"
#include "platform/DocumentTypes.h"
#include "writing/TavelinWritingDocument.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTextCursor>
#include <benchmark/benchmark.h>

namespace {
// Members are destroyed in reverse order, so the tools, built on document and store, go first and
// the temporary folder goes last.
struct Setup {
    QTemporaryDir dir;
    WritingStore store {dir.filePath("Writing")};
    TavelinDocument document;
    std::unique_ptr<DocumentWritingTools> tools;

    explicit Setup(qsizetype bytes)
    {
        document.setRecoveryEnabled(false);
        document.read(prose(bytes).toUtf8(), DocumentTypes::plainText);
        tools = std::make_unique<DocumentWritingTools>(document, store);
    }
};

void keystrokeDuringSession(benchmark::State &state)
{
    Setup setup(5 * 1024 * 1024);
    setup.tools->startSession(1000, false);
    const int length = int(setup.document.text().size());
    // Argument 0 types in the middle, 1 at the end. The position stays fixed, because the text is
    // never shorter than it was here.
    const int where = state.range(0) == 0 ? length / 2 : length;
    QTextCursor cursor(&setup.document.storage());
    bool inserted = false;
    for (auto _ : state) {
        // The edit of the storage itself is left out of the timing; only textChanged() is
        // measured.
        state.PauseTiming();
        cursor.setPosition(where);
        // Passes alternate: one inserts an "a", the next selects that same character and replaces
        // it with nothing. The text therefore switches between length and length + 1 and doesn't
        // grow with the number of passes.
        if (inserted)
            cursor.setPosition(where + 1, QTextCursor::KeepAnchor);
        cursor.insertText(inserted ? QString() : QStringLiteral("a"));
        state.ResumeTiming();
        setup.tools->textChanged(true, inserted ? QString() : QStringLiteral("a"));
        inserted = !inserted;
    }
    const WritingSession &session = *setup.tools->metadata().activeSession;
    // The word count kept up keystroke by keystroke must equal a full recount less the words at
    // the start. This runs after the loop, so the recount isn't timed.
    if (session.wordDelta != TextStatistics::countWords(setup.document.text()) - session.initialWords)
        state.SkipWithError("the session lost count");
    state.SetLabel(state.range(0) == 0 ? "typing in the middle of 5 MB" : "typing at the end of 5 MB");
}
BENCHMARK(keystrokeDuringSession)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void refreshAfterPause(benchmark::State &state)
{
    Setup setup(1024 * 1024);
    for (auto _ : state)
        setup.tools->refresh();
    state.SetLabel("statistics and outline of a 1 MB storage");
}
BENCHMARK(refreshAfterPause)->Unit(benchmark::kMillisecond);
}

TAVELIN_BENCH_MAIN()
