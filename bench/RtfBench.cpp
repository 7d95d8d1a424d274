// Reading and writing a generated 1 MB RTF novel: target at most 100 ms each.
#include "BenchMain.h"
#include "document/rtf/RichTextContent.h"
#include "document/rtf/RtfReader.h"
#include "document/rtf/RtfWriter.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <benchmark/benchmark.h>

namespace {
// Chapters of Russian and English paragraphs with italics and bold here and there, in cp1251 as
// Russian word processors write it, until the file reaches 1 MB.
const QByteArray &novel()
{
    // Built once, on the first call, then shared, so all the benchmarks here work on identical
    // bytes.
    static const QByteArray data = [] {
        QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\froman\\fcharset204 Times New Roman;}"
                         "{\\f1\\fswiss\\fcharset0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;\\red128\\green0\\blue0;}"
                         "\\paperw11906\\paperh16838\\margl1701\\margr850\\margt1134\\margb1134\n";
        QByteArray cp1251;
        // Letters from U+0410 on map to cp1251 by a fixed offset: U+043E becomes 0x2E + 0xC0 =
        // 0xEE, written \'ee. The letter U+0451 lies outside that run and needs its own case.
        // Other non-ASCII characters would come out wrong, so a changed sentence must keep to
        // these letters.
        for (QChar c : QString::fromUtf8("Он долго шёл по пустой улице, думая о том, что сказал ему старик. ")) {
            const ushort u = c.unicode();
            if (u < 0x80)
                cp1251 += char(u);
            else if (u == 0x0451)
                cp1251 += "\\'b8";
            else
                cp1251 += "\\'" + QByteArray::number(u - 0x0410 + 0xC0, 16);
        }
        int chapter = 0;
        // The size is tested between chapters only, so the result passes 1 MB by less than one
        // chapter.
        while (rtf.size() < 1024 * 1024) {
            // \pard resets paragraph settings but not character ones, hence the explicit \b0 here
            // and the \f0\fs24 that starts each body paragraph.
            rtf += "\\pard\\qc\\sb240\\sa120\\f1\\fs32\\b Chapter " + QByteArray::number(++chapter) + "\\b0\\par\n";
            for (int p = 0; p < 20; ++p) {
                rtf += "\\pard\\qj\\fi567\\sl360\\slmult1\\f0\\fs24 ";
                for (int s = 0; s < 4; ++s)
                    rtf += cp1251;
                rtf += "{\\i The rain kept falling} on the roofs of the town, and {\\b nobody} came. \\u8212? \\ldblquote Yes,\\rdblquote  she said.\\par\n";
            }
        }
        // Closes the group opened by the very first brace of the header.
        rtf += "}";
        return rtf;
    }();
    return data;
}

void readNovel(benchmark::State &state)
{
    for (auto _ : state) {
        RichTextContent content(novel());
        benchmark::DoNotOptimize(content.originalText().paragraphs.size());
    }
    // Lets the library report throughput in bytes per second beside the time.
    state.SetBytesProcessed(int64_t(state.iterations()) * novel().size());
}
BENCHMARK(readNovel)->Unit(benchmark::kMillisecond);

void readerOnly(benchmark::State &state)
{
    // The reader without a RichTextContent around it, for comparison with readNovel.
    for (auto _ : state)
        benchmark::DoNotOptimize(RtfReader::read(novel()).text.paragraphs.size());
}
BENCHMARK(readerOnly)->Unit(benchmark::kMillisecond);

void screenNovel(benchmark::State &state)
{
    // Takes the raw bytes directly; no content object is built for it.
    for (auto _ : state)
        benchmark::DoNotOptimize(RichTextContent::failsScreen(novel()));
}
BENCHMARK(screenNovel)->Unit(benchmark::kMillisecond);

void loadNovelIntoDocument(benchmark::State &state)
{
    // Parsed before the loop, so only the transfer into the document is timed.
    const RichText text = RtfReader::read(novel()).text;
    // The same document is reused: from the second iteration on, each load meets one that is
    // already filled. The next benchmark starts with an empty one each time.
    QTextDocument document;
    for (auto _ : state) {
        text.loadInto(document);
        benchmark::DoNotOptimize(document.characterCount());
    }
}
BENCHMARK(loadNovelIntoDocument)->Unit(benchmark::kMillisecond);

void loadNovelIntoNewDocument(benchmark::State &state)
{
    const RichText text = RtfReader::read(novel()).text;
    for (auto _ : state) {
        // Creating and destroying the document fall inside the timed loop here.
        QTextDocument document;
        text.loadInto(document);
        benchmark::DoNotOptimize(document.characterCount());
    }
}
BENCHMARK(loadNovelIntoNewDocument)->Unit(benchmark::kMillisecond);

void novelFromDocument(benchmark::State &state)
{
    QTextDocument document;
    // Filled once beforehand; the loop measures only the way back from document to RichText.
    RtfReader::read(novel()).text.loadInto(document);
    for (auto _ : state)
        benchmark::DoNotOptimize(RichText::fromDocument(document).paragraphs.size());
}
BENCHMARK(novelFromDocument)->Unit(benchmark::kMillisecond);

void writeNovel(benchmark::State &state)
{
    // Text and attributes come straight from the parsed content, so writing is measured without
    // any conversion from a QTextDocument.
    const RichTextContent content(novel());
    for (auto _ : state)
        benchmark::DoNotOptimize(RtfWriter::write(content.originalText(), content.documentAttributes()).size());
}
BENCHMARK(writeNovel)->Unit(benchmark::kMillisecond);

// A save after one typed character: the document converted back, compared and written.
void saveEditedNovel(benchmark::State &state)
{
    const RichTextContent content(novel());
    QTextDocument document;
    content.originalText().loadInto(document);
    // A new cursor stands at position 0, so the x lands before the first heading. It is typed
    // once, and every iteration then saves the same edited document.
    QTextCursor(&document).insertText("x");
    for (auto _ : state)
        benchmark::DoNotOptimize(content.data(document).size());
}
BENCHMARK(saveEditedNovel)->Unit(benchmark::kMillisecond);

// An unchanged save: the comparison alone, then the original bytes.
void saveUnchangedNovel(benchmark::State &state)
{
    const RichTextContent content(novel());
    QTextDocument document;
    // Nothing may touch the document after this load, or the benchmark would measure the edited
    // path instead.
    content.originalText().loadInto(document);
    for (auto _ : state)
        benchmark::DoNotOptimize(content.data(document).size());
}
BENCHMARK(saveUnchangedNovel)->Unit(benchmark::kMillisecond);
}

TAVELIN_BENCH_MAIN()
