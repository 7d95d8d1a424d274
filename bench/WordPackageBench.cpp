// Word package on a novel: a document part of about 1 MB (some 100,000 words in 2,000
// paragraphs with formatting runs and chapter headings), made here with /usr/bin/zip.
// Targets: open 150 ms, one replacement 10 ms (median: run with --benchmark_repetitions), and
// the rewrite after it 300 ms.
#include "BenchMain.h"
#include "document/word/WordPackage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {
QByteArray novelDocumentPart()
{
    static const char *const words[] = {"the", "keeper", "climbed", "stairs", "at", "dusk", "and", "every", "night",
                                        "same", "ninety", "steps", "lamp", "sea", "was", "calm", "wind", "from",
                                        "north", "rain", "heavy", "she", "wrote", "letters", "home", "never", "sent"};
    QRandomGenerator random(2024);
    QByteArray body;
    int wordsWritten = 0;
    for (int paragraph = 0; wordsWritten < 100000; ++paragraph) {
        if (paragraph % 40 == 0) {
            body += "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Chapter " + QByteArray::number(paragraph / 40 + 1)
                    + "</w:t></w:r></w:p>";
            continue;
        }
        body += "<w:p><w:pPr><w:spacing w:after=\"120\"/></w:pPr>";
        for (int run = 0; run < 5; ++run) {
            body += run % 2 ? "<w:r><w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\">" : "<w:r><w:t xml:space=\"preserve\">";
            for (int w = 0; w < 10; ++w, ++wordsWritten) {
                body += words[random.bounded(int(std::size(words)))];
                body += ' ';
            }
            body += "</w:t></w:r>";
        }
        body += "</w:p>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
           + body + "<w:sectPr/></w:body></w:document>";
}

QByteArray novelPackage()
{
    static const QByteArray package = [] {
        QTemporaryDir folder;
        QDir(folder.path()).mkpath(QStringLiteral("word"));
        const auto write = [&](const QString &name, const QByteArray &bytes) {
            QFile file(folder.filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
        };
        write(QStringLiteral("word/document.xml"), novelDocumentPart());
        write(QStringLiteral("word/styles.xml"),
              "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:style w:styleId=\"Heading1\">"
              "<w:name w:val=\"heading 1\"/></w:style></w:styles>");
        write(QStringLiteral("[Content_Types].xml"), "<Types/>");
        QProcess zip;
        zip.setWorkingDirectory(folder.path());
        zip.start(QStringLiteral("/usr/bin/zip"), {QStringLiteral("-q"), QStringLiteral("novel.docx"), QStringLiteral("[Content_Types].xml"),
                                                   QStringLiteral("word/document.xml"), QStringLiteral("word/styles.xml")});
        zip.waitForFinished(-1);
        QFile result(folder.filePath(QStringLiteral("novel.docx")));
        result.open(QIODevice::ReadOnly);
        return result.readAll();
    }();
    return package;
}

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
