// The writing tools' work per keystroke on a long text during a session, and the refresh that
// follows a pause in typing.
#include "BenchMain.h"
#include "BenchText.h"
#include "writing/FakeDocument.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
// The tools are declared last and so destroyed first, while the document, store and clock they
// were built with still exist.
struct Setup {
    QTemporaryDir dir;
    WritingStore store {dir.filePath("Writing")};
    FakeClock clock;
    FakeDocument document;
    std::unique_ptr<WritingTools> tools;

    explicit Setup(qsizetype bytes)
    {
        document.content = prose(bytes);
        tools = std::make_unique<WritingTools>(document, store, clock);
        // Three empty selections become bookmarks: near the start, in the middle and ten
        // characters before the end. An edit in the middle then has one bookmark before it, one
        // exactly at it and one after it.
        for (qsizetype at : {qsizetype(100), document.content.size() / 2, document.content.size() - 10}) {
            document.selection = TextRange {at, 0};
            tools->addBookmark(QString());
        }
    }
};

void keystrokeDuringSession(benchmark::State &state)
{
    Setup setup(5 * 1024 * 1024);
    setup.tools->startSession(1000, false);
    FakeDocument &document = setup.document;
    const qsizetype where = state.range(0) == 0 ? document.content.size() / 2 : document.content.size();
    bool inserted = false;
    for (auto _ : state) {
        state.PauseTiming();
        // An insertion and its removal take turns, so where stays valid and the text keeps its
        // size to within one character.
        if (inserted)
            document.content.remove(where, 1);
        else
            document.content.insert(where, QLatin1Char('a'));
        // The change must describe the edit just made: an insertion replaces 0 characters with
        // "a", a removal replaces 1 with nothing.
        document.change = inserted ? TextChange {where, 1, QString()} : TextChange {where, 0, QStringLiteral("a")};
        state.ResumeTiming();
        setup.tools->textChanged(true, std::nullopt);
        inserted = !inserted;
    }
    state.SetLabel(state.range(0) == 0 ? "typing in the middle of 5 MB" : "typing at the end of 5 MB");
}
BENCHMARK(keystrokeDuringSession)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void refreshAfterPause(benchmark::State &state)
{
    Setup setup(1024 * 1024);
    for (auto _ : state) {
        setup.tools->refresh();
        // With argument 1 the saving is timed too, so the difference between the two results is
        // the cost of persist().
        if (state.range(0) == 1)
            setup.tools->persist();
    }
    state.SetLabel(state.range(0) == 0 ? "statistics and outline of 1 MB"
                                       : "statistics, outline and saving with bookmarks, 1 MB");
}
BENCHMARK(refreshAfterPause)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}

TAVELIN_BENCH_MAIN()
