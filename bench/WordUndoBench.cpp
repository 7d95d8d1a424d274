// What a long writing session in a Word document keeps for undo: 200 separate typing runs of ten
// characters each on the ~1 MB novel, every run its own undo group and all still undoable, beside
// the former way of keeping every intermediate package (measured on fewer steps and scaled: a
// full package per keystroke would not fit in memory).
#include "BenchMain.h"
#include "BenchSupport.h"
#include "BenchNovel.h"
#include "document/TavelinDocument.h"
#include "document/word/WordPackage.h"
#include "platform/DocumentTypes.h"
#include "platform/UndoManager.h"

#include <QTextCursor>
#include <QElapsedTimer>


namespace {
// One vetted key, as the editor applies it: the package edited, the text, then the package installed.
void typeKey(TavelinDocument &document, qsizetype location, const QString &key)
{
    const WordPackagePtr edited = document.word()->replacing({location, 0}, key);
    QTextCursor cursor(&document.storage());
    cursor.setPosition(int(location));
    cursor.insertText(key);
    QPointer<TavelinDocument> target(&document);
    document.undoManager()->registerUndo(&document, [target, location] {
        if (!target)
            return;
        QTextCursor back(&target->storage());
        back.setPosition(int(location));
        back.setPosition(int(location + 1), QTextCursor::KeepAnchor);
        back.removeSelectedText();
    });
    document.installWordEdit(edited);
}

void keptTypingRuns(benchmark::State &state)
{
    const int runs = int(state.range(0));
    const bool pauses = state.range(1) != 0;
    for (auto _ : state) {
        TavelinDocument document;
        document.read(BenchNovel::novelPackage(), DocumentTypes::word);
        const double before = BenchSupport::residentMegabytes();
        QElapsedTimer clock;
        clock.start();
        for (int run = 0; run < runs; ++run) {
            const qsizetype location = (run * 4099) % document.text().size();
            document.undoManager()->beginUndoGrouping();
            for (int key = 0; key < 10; ++key)
                typeKey(document, location + key, QStringLiteral("x"));
            document.undoManager()->endUndoGrouping();
            // The pause between runs, in which the kept package is frozen.
            if (pauses)
                document.wordSnapshots().compact();
        }
        state.counters["ms_per_key"] = double(clock.elapsed()) / (runs * 10);
        state.counters["MB_held"] = BenchSupport::residentMegabytes() - before;
        state.counters["KB_per_run"] = (BenchSupport::residentMegabytes() - before) * 1024 / runs;
        state.counters["RSS_MB"] = BenchSupport::residentMegabytes();
        int undoable = 0;
        while (document.undoManager()->canUndo()) {
            document.undoManager()->undo();
            ++undoable;
        }
        state.counters["undone_groups"] = undoable;
        if (document.word()->isChanged() || document.text() != document.word()->text())
            state.SkipWithError("undo did not come back to the file as read");
    }
}
BENCHMARK(keptTypingRuns)->Args({200, 1})->Args({200, 0})->Iterations(1)->Unit(benchmark::kMillisecond);

// The former way: every installed package kept by its own undo step.
void everyPackageKept(benchmark::State &state)
{
    const int runs = int(state.range(0));
    for (auto _ : state) {
        const auto original = std::make_shared<const WordPackage>(BenchNovel::novelPackage());
        const double before = BenchSupport::residentMegabytes();
        std::vector<WordPackagePtr> kept {original};
        for (int run = 0; run < runs; ++run)
            for (int key = 0; key < 10; ++key)
                kept.push_back(kept.back()->replacing({(run * 4099) % 1000 + key, 0}, QStringLiteral("x")));
        const double held = BenchSupport::residentMegabytes() - before;
        state.counters["MB_held"] = held;
        state.counters["MB_for_200_runs"] = held / runs * 200;
    }
}
BENCHMARK(everyPackageKept)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond);
}

TAVELIN_BENCH_MAIN()
