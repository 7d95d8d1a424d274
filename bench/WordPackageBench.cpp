// Word package on a novel: a document part of about 1 MB (some 100,000 words in 2,000
// paragraphs with formatting runs and chapter headings), made here with /usr/bin/zip.
// Targets: open 150 ms, one replacement 10 ms (median: run with --benchmark_repetitions), and
// the rewrite after it 300 ms.
#include "BenchMain.h"
#include "BenchNovel.h"
#include "document/word/WordPackage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using BenchNovel::novelDocumentPart;
using BenchNovel::novelPackage;

namespace {
void open(benchmark::State &state)
{
    const QByteArray bytes = novelPackage();
    for (auto _ : state) {
        WordPackage package(bytes);
        benchmark::DoNotOptimize(package.text().size());
    }
    state.counters["documentPartBytes"] = double(novelDocumentPart().size());
    state.counters["characters"] = double(WordPackage(bytes).text().size());
}

void replacingOneCharacter(benchmark::State &state)
{
    const WordPackage package(novelPackage());
    const qsizetype middle = package.text().size() / 2;
    for (auto _ : state) {
        auto edited = package.replacing({middle, 0}, QStringLiteral("x"));
        benchmark::DoNotOptimize(edited.get());
    }
}

void dataAfterOneEdit(benchmark::State &state)
{
    const WordPackage package(novelPackage());
    const qsizetype middle = package.text().size() / 2;
    for (auto _ : state) {
        state.PauseTiming();
        const auto edited = package.replacing({middle, 0}, QStringLiteral("x"));
        state.ResumeTiming();
        benchmark::DoNotOptimize(edited->data().size());
    }
}
}

BENCHMARK(open)->Unit(benchmark::kMillisecond);
BENCHMARK(replacingOneCharacter)->Unit(benchmark::kMillisecond);
BENCHMARK(dataAfterOneEdit)->Unit(benchmark::kMillisecond);

TAVELIN_BENCH_MAIN()
