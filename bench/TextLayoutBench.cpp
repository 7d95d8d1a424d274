// The editor's text layout against a bare QTextEdit (Qt's document layout) and a bare
// QPlainTextEdit on the same prose, font (21 px monospaced) and fixed 30 px line height, with
// the repaint included: open to first paint, a typed key at the start, middle and end, and the
// background layout of 5 MB. Each benchmark reports the median and worst key in ms and the
// resident memory the open added; the last one prints the three side by side with ratios.
#include "BenchMain.h"
#include "BenchSupport.h"
#include "BenchText.h"
#include "platform/TextLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextEdit>
#include <algorithm>
#include <cstdio>
#include <map>
#include <malloc.h>
#include <memory>

namespace {

// The values index peerNames and travel as integers in the benchmark arguments. The closing table
// also prints its columns in this order, so a change here must be made in all three places.
enum Peer { qtLayout, ourLayout, plainEdit };
constexpr const char *peerNames[] = {"QTextEdit", "TextLayout", "QPlainTextEdit"};
constexpr int viewportWidthPx = 900;
constexpr int viewportHeightPx = 700;
// Also the iteration count of typedKey, so its median is element 15 of the 30 sorted times.
constexpr int keysPerRun = 30;

// Filled by openToFirstPaint and typedKey and read by summary, which must therefore run after
// them. The "rss" entries hold megabytes.
std::map<std::string, double> results; // "what/size/peer" -> ms, for the closing table

const QString &text(int megabytes)
{
    // Each size is generated once. Map nodes don't move when other sizes are added, so the
    // references handed out stay valid.
    static std::map<int, QString> texts;
    QString &t = texts[megabytes];
    if (t.isEmpty())
        t = prose(qsizetype(megabytes) * 1'000'000);
    return t;
}

QFont writingFont()
{
    // The hint makes Qt fall back to another monospaced font where this one isn't installed. A
    // pixel size keeps the text the same at any screen DPI.
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(21);
    return font;
}


// Fills the document the way the editor fills its storage: font, ink and fixed line height.
void fill(QTextDocument &document, const QString &content)
{
    // Without undo, neither the fill nor the typed keys pay for recording history, in any of the
    // three peers.
    document.setUndoRedoEnabled(false);
    document.setDefaultFont(writingFont());
    QTextCharFormat characters;
    characters.setFont(writingFont());
    characters.setForeground(QColor(0x30, 0x2b, 0x24));
    QTextBlockFormat block;
    block.setLineHeight(30, QTextBlockFormat::FixedHeight);
    QTextCursor cursor(&document);
    // One edit block makes the formats and the text a single change for the layout. The block
    // format is set first because the paragraphs created by insertText() inherit it from the
    // cursor's block.
    cursor.beginEditBlock();
    cursor.setBlockFormat(block);
    cursor.setBlockCharFormat(characters);
    cursor.insertText(content, characters);
    cursor.endEditBlock();
}

// One document in one of the three widgets behind a common interface. open() has to come first,
// and once per Editor: it replaces the storage before the widget, so a second call would delete
// the document under the old one.
struct Editor {
    std::unique_ptr<QTextDocument> storage; // outlives the widget
    std::unique_ptr<QAbstractScrollArea> widget;
    QTextDocument *document = nullptr;

    // As the editor opens a file: the document is read and filled first, then shown with the
    // caret at the start.
    void open(Peer peer, const QString &content)
    {
        storage = std::make_unique<QTextDocument>();
        document = storage.get();
        fill(*document, content);
        if (peer == plainEdit) {
            // QPlainTextEdit accepts only a document with this layout, so it is installed before
            // setDocument(). The document owns it.
            document->setDocumentLayout(new QPlainTextDocumentLayout(document));
            auto *edit = new QPlainTextEdit;
            edit->setDocument(document);
            widget.reset(edit);
        } else {
            // Installed before the widget gets the document, so the widget works with this layout
            // from the start. For qtLayout nothing is set and Qt supplies its own.
            if (peer == ourLayout)
                document->setDocumentLayout(new TextLayout(document));
            auto *edit = new QTextEdit;
            edit->setDocument(document);
            widget.reset(edit);
        }
        // A frame would take its width from the viewport and so change where lines wrap.
        widget->setFrameShape(QFrame::NoFrame);
        widget->resize(viewportWidthPx, viewportHeightPx);
        widget->show();
    }

    // Paints synchronously, so a clock around it includes whatever layout the visible part still
    // needs.
    QImage paint() const { return widget->viewport()->grab().toImage(); }

    void moveTo(int position)
    {
        // The two editors share only QAbstractScrollArea as a scrolling base, so at most one cast
        // succeeds. The new cursor carries no selection, so the next key inserts and replaces
        // nothing.
        if (auto *edit = qobject_cast<QTextEdit *>(widget.get())) {
            QTextCursor cursor(document);
            cursor.setPosition(position);
            edit->setTextCursor(cursor);
            edit->ensureCursorVisible();
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget.get())) {
            QTextCursor cursor(document);
            cursor.setPosition(position);
            plain->setTextCursor(cursor);
            plain->ensureCursorVisible();
        }
        // Delivers events queued by the move now, so they aren't charged to the first timed key.
        QApplication::processEvents();
    }

    void type(QChar character)
    {
        // sendEvent() returns only after the widget has handled the key. The inserted text comes
        // from the event's string, not from the key code.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget.get(), &release);
    }

    // Lays out everything the way each widget would before the caret is read at the end.
    void finishLayout() const
    {
        // Qt's rich text layout works lazily and completes itself when asked for the full document
        // size, so that call is made for its effect and the value dropped.
        if (auto *ours = qobject_cast<TextLayout *>(document->documentLayout()))
            ours->ensureLaidOut(INT_MAX);
        else
            document->documentLayout()->documentSize();
    }
};

// For example "open/5MB/TextLayout". Writers and the closing table must pass the same words, or
// the table finds nothing.
std::string key(const char *what, int megabytes, Peer peer)
{
    return std::string(what) + "/" + std::to_string(megabytes) + "MB/" + peerNames[peer];
}

void openToFirstPaint(benchmark::State &state)
{
    const Peer peer = Peer(state.range(0));
    const int megabytes = int(state.range(1));
    // Fetched before the loop so that generating the prose isn't counted as opening.
    const QString &content = text(megabytes);
    std::vector<double> times;
    double memory = 0;
    for (auto _ : state) {
        const double before = BenchSupport::residentMegabytes(true);
        QElapsedTimer clock;
        clock.start();
        // Created after the clock starts, so filling the document counts as part of the open.
        Editor editor;
        editor.open(peer, content);
        benchmark::DoNotOptimize(editor.paint().constBits());
        times.push_back(clock.nsecsElapsed() / 1e6);
        // Runs after the time is stored but before memory is read: the memory figure covers the
        // complete layout, the time only the first paint. The editor is still alive at that
        // reading.
        editor.finishLayout();
        memory = BenchSupport::residentMegabytes(true) - before;
    }
    std::sort(times.begin(), times.end());
    // With three runs this is element 1 of the sorted times; an even count would give the upper of
    // the two middle ones.
    state.counters["first_paint_ms"] = times[times.size() / 2];
    state.counters["rss_mb"] = memory;
    results[key("open", megabytes, peer)] = times[times.size() / 2];
    results[key("rss", megabytes, peer)] = memory;
}

void typedKey(benchmark::State &state)
{
    const Peer peer = Peer(state.range(0));
    const int megabytes = int(state.range(1));
    const int where = int(state.range(2)); // 0 start, 1 middle, 2 end
    Editor editor;
    editor.open(peer, text(megabytes));
    // Completes the layout first, so the keys measure the cost of an edit and not the remainder of
    // the open.
    editor.finishLayout();
    // characterCount() includes the final paragraph separator: "abc" counts 4, and the last valid
    // cursor position is 3.
    const int length = editor.document->characterCount() - 1;
    editor.moveTo(where == 0 ? 0 : where == 1 ? length / 2 : length);
    // An untimed paint, so the first key doesn't carry the cost of the first display.
    editor.paint();
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        // Keys accumulate: each one goes in after the last, and the document grows by one
        // character per iteration.
        editor.type(QLatin1Char('a'));
        benchmark::DoNotOptimize(editor.paint().constBits());
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["worst_ms"] = times.back();
    // Indexed by the third benchmark argument. summary looks these strings up literally, so both
    // lists must change together.
    static const char *places[] = {"key at start", "key in middle", "key at end"};
    results[key(places[where], megabytes, peer)] = times[times.size() / 2];
}

// Open 5 MB, paint, then run the event loop until the background layout is complete.
void backgroundLayout(benchmark::State &state)
{
    for (auto _ : state) {
        Editor editor;
        editor.open(ourLayout, text(5));
        editor.paint();
        // The cast holds because open() was given ourLayout.
        auto *layout = static_cast<TextLayout *>(editor.document->documentLayout());
        QElapsedTimer total;
        total.start();
        std::vector<double> slices;
        // Each pass handles the events pending at that moment and counts as one slice, showing how
        // long the interface would be held up. If the first paint already completed the layout,
        // there are no slices and the figures below fall back to 0.
        while (!layout->isComplete()) {
            QElapsedTimer slice;
            slice.start();
            QApplication::processEvents();
            slices.push_back(slice.nsecsElapsed() / 1e6);
        }
        state.counters["complete_ms"] = total.nsecsElapsed() / 1e6;
        std::sort(slices.begin(), slices.end());
        state.counters["slices"] = double(slices.size());
        state.counters["median_slice_ms"] = slices.empty() ? 0 : slices[slices.size() / 2];
        // With 200 slices this is element 198. Up to 100 slices it is the last element, equal to
        // the worst.
        state.counters["p99_slice_ms"] = slices.empty() ? 0 : slices[slices.size() * 99 / 100];
        state.counters["worst_slice_ms"] = slices.empty() ? 0 : slices.back();
    }
}

void summary(benchmark::State &state)
{
    // The library expects the loop to be run; the printing after it isn't timed.
    for (auto _ : state) {
    }
    std::printf("\n%-24s %12s %12s %14s %10s %10s\n", "", peerNames[0], peerNames[1], peerNames[2],
                "vs QTE", "vs QPTE");
    for (const char *what : {"open", "key at start", "key in middle", "key at end", "rss"}) {
        for (const int mb : {1, 5}) {
            const auto get = [&](Peer p) {
                const auto it = results.find(key(what, mb, p));
                // A benchmark left out by a filter has no entry and reads as 0.
                return it == results.end() ? 0.0 : it->second;
            };
            const double qt = get(qtLayout), ours = get(ourLayout), plain = get(plainEdit);
            // Without our own figure there is nothing to compare, so the row is dropped.
            if (ours == 0)
                continue;
            std::printf("%-16s %2d MB %12.2f %12.2f %14.2f %9.2fx %9.2fx  (%s)\n", what, mb, qt, ours, plain,
                        ours / qt, ours / plain, std::string(what) == "rss" ? "MB" : "ms");
        }
    }
}

// Registers 2 sizes * 3 peers = 6 runs, or 18 with the three places. The argument order must match
// the state.range() indices in the benchmarks.
void peers(benchmark::internal::Benchmark *b, bool places)
{
    for (const int mb : {1, 5})
        for (const int peer : {qtLayout, ourLayout, plainEdit}) {
            if (places)
                for (const int where : {0, 1, 2})
                    b->Args({peer, mb, where});
            else
                b->Args({peer, mb});
        }
}

} // namespace

BENCHMARK(openToFirstPaint)->Apply([](auto *b) { peers(b, false); })->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(typedKey)->Apply([](auto *b) { peers(b, true); })->Iterations(keysPerRun)->Unit(benchmark::kMillisecond);
BENCHMARK(backgroundLayout)->Iterations(1)->Unit(benchmark::kMillisecond);
// Benchmarks run in the order they are registered, so this one stays last, when the results are
// in.
BENCHMARK(summary)->Iterations(1);

TAVELIN_BENCH_MAIN()
