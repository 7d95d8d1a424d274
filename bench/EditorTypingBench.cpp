// A whole keystroke in the typewriter window against the same key in a bare QTextEdit holding
// the same text in the same font and fixed line height, side by side: the key event, the edit
// funnel, the document change, the writing tools, the queued refresh and the first animation
// frame painted, at 1 MB and 5 MB of plain text, in the middle and at the end. Also one later
// animation frame of the window, and the resident memory each side added.
#include "BenchMain.h"
#include "BenchSupport.h"
#include "BenchText.h"
#include "app/settings/Settings.h"
#include "document/StorageText.h"
#include "document/TavelinDocument.h"
#include "editor/EditorScrollView.h"
#include "editor/EditorWindowController.h"
#include "platform/DocumentTypes.h"
#include "platform/TextLayout.h"
#include "writing/TavelinWritingDocument.h"

#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTextEdit>
#include <algorithm>
#include <cstdio>
#include <map>
#include <malloc.h>
#include <memory>

namespace {
constexpr int keysPerRun = 40;

std::map<std::string, double> results;

const QString &text(int megabytes)
{
    static std::map<int, QString> texts;
    QString &t = texts[megabytes];
    if (t.isEmpty())
        t = prose(qsizetype(megabytes) * 1'000'000);
    return t;
}



void key(QWidget *target, QChar character)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(character));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString(character));
    QApplication::sendEvent(target, &release);
}

void settleLayout(QTextDocument &document)
{
    if (auto *ours = qobject_cast<TextLayout *>(document.documentLayout()))
        ours->ensureLaidOut(INT_MAX);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The typewriter window: a plain-text document with its writing tools.
struct Typewriter {
    std::unique_ptr<TavelinDocument> document;
    EditorWindowController *controller = nullptr;

    void open(const QString &content)
    {
        DocumentWritingTools::install();
        document = std::make_unique<TavelinDocument>();
        StorageText::replace(document->storage(), content, Settings::shared().attributes());
        document->setFileType(DocumentTypes::plainText);
        controller = new EditorWindowController(*document);
        document->addWindowController(controller);
        controller->showWindow();
        controller->window()->activateWindow();
        settleLayout(document->storage());
    }
};

// The peer: a bare QTextEdit, Qt's own layout, the window's text size, font and line height.
struct Bare {
    QTextDocument storage;
    std::unique_ptr<QTextEdit> edit;

    void open(const QString &content, QSize size)
    {
        storage.setUndoRedoEnabled(false);
        StorageText::replace(storage, content, Settings::shared().attributes());
        edit = std::make_unique<QTextEdit>();
        edit->setDocument(&storage);
        edit->setFrameShape(QFrame::NoFrame);
        edit->resize(size);
        edit->show();
        edit->activateWindow();
        edit->setFocus();
        settleLayout(storage);
    }
};

// The visible size of the window's text, for the peer.
QSize textSize()
{
    static const QSize size = [] {
        Typewriter empty;
        empty.open(QString());
        return empty.controller->scrollView()->visibleSize();
    }();
    return size;
}

struct Figures {
    double median = 0, worst = 0;
};

Figures summary(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

void keystroke(benchmark::State &state)
{
    const bool ours = state.range(0) == 1;
    const int megabytes = int(state.range(1));
    const bool end = state.range(2) == 1;
    const std::string name = std::to_string(megabytes) + "MB/" + (end ? "end" : "middle");
    const double before = BenchSupport::residentMegabytes(true);
    Typewriter window;
    Bare bare;
    BenchSupport::PaintSpy spy;
    QWidget *target = nullptr;
    if (ours) {
        window.open(text(megabytes));
        const qsizetype length = StorageText::length(window.document->storage());
        window.controller->navigate(end ? length : length / 2);
        target = window.controller->textView();
        window.controller->window()->installEventFilter(&spy);
        for (QWidget *child : window.controller->window()->findChildren<QWidget *>())
            child->installEventFilter(&spy);
    } else {
        bare.open(text(megabytes), textSize());
        QTextCursor cursor(&bare.storage);
        cursor.setPosition(end ? bare.storage.characterCount() - 1 : (bare.storage.characterCount() - 1) / 2);
        bare.edit->setTextCursor(cursor);
        bare.edit->ensureCursorVisible();
        target = bare.edit.get();
        bare.edit->viewport()->installEventFilter(&spy);
    }
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const double opened = BenchSupport::residentMegabytes(true) - before;

    std::vector<double> keys, frames;
    // The key's own handling, the queued refresh, the first frame and the repaint.
    std::vector<double> phases[3];
    for (auto _ : state) {
        spy.paints = 0;
        QElapsedTimer clock;
        clock.start();
        key(target, QLatin1Char('a'));
        const qint64 keyed = clock.nsecsElapsed();
        // The queued refresh, the first frame of its animation, and the repaint.
        QApplication::processEvents();
        const qint64 refreshed = clock.nsecsElapsed();
        if (ours && window.controller->isAnimating())
            window.controller->animationTick();
        QApplication::processEvents();
        keys.push_back(clock.nsecsElapsed() / 1e6);
        phases[0].push_back(keyed / 1e6);
        phases[1].push_back((refreshed - keyed) / 1e6);
        phases[2].push_back((clock.nsecsElapsed() - refreshed) / 1e6);
        if (spy.paints == 0)
            state.SkipWithError("nothing was painted");
        if (ours && window.controller->isAnimating()) {
            // A later frame of the same animation, painted.
            QElapsedTimer frame;
            frame.start();
            window.controller->animationTick();
            QApplication::processEvents();
            frames.push_back(frame.nsecsElapsed() / 1e6);
        }
        // Let the animation end, as the next key comes a human pause later.
        while (ours && window.controller->isAnimating()) {
            window.controller->animationTick();
            QApplication::processEvents();
        }
    }
    const Figures k = summary(keys);
    state.counters["median_ms"] = k.median;
    state.counters["worst_ms"] = k.worst;
    state.counters["rss_mb"] = opened;
    state.counters["key_ms"] = summary(phases[0]).median;
    state.counters["refresh_ms"] = summary(phases[1]).median;
    state.counters["paint_ms"] = summary(phases[2]).median;
    results[name + (ours ? "/typewriter" : "/QTextEdit")] = k.median;
    results[name + (ours ? "/typewriter rss" : "/QTextEdit rss")] = opened;
    if (!frames.empty()) {
        const Figures f = summary(frames);
        state.counters["frame_median_ms"] = f.median;
        results[name + "/frame"] = f.median;
    }
}

void sideBySide(benchmark::State &state)
{
    for (auto _ : state) {
    }
    std::printf("\n%-12s %14s %14s %7s %14s %12s %12s\n", "keystroke", "typewriter ms", "QTextEdit ms", "ratio",
                "later frame ms", "rss ours MB", "rss bare MB");
    for (const int mb : {1, 5})
        for (const char *where : {"middle", "end"}) {
            const std::string n = std::to_string(mb) + "MB/" + where;
            const double ours = results[n + "/typewriter"], bare = results[n + "/QTextEdit"];
            std::printf("%-12s %14.2f %14.2f %7.2f %14.2f %12.1f %12.1f\n", n.c_str(), ours, bare,
                        bare > 0 ? ours / bare : 0, results[n + "/frame"], results[n + "/typewriter rss"],
                        results[n + "/QTextEdit rss"]);
        }
}

void peers(benchmark::internal::Benchmark *b)
{
    for (const int mb : {1, 5})
        for (const int end : {0, 1})
            for (const int ours : {1, 0})
                b->Args({ours, mb, end});
    b->ArgNames({"typewriter", "MB", "end"});
}
}

BENCHMARK(keystroke)->Apply(peers)->Iterations(keysPerRun)->Unit(benchmark::kMillisecond);
BENCHMARK(sideBySide)->Iterations(1);

TAVELIN_BENCH_MAIN()
