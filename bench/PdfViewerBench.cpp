// The PDF viewer on a 265-page text PDF: opening to the first painted page, paging through, and
// rendering one A4 page at zoom 1 and 2 beside poppler's own pdftoppm at the same resolution.
#include "BenchMain.h"
#include "BenchSupport.h"
#include "BenchText.h"
#include "pdf/PDFPageView.h"
#include "pdf/PopplerDocument.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>

namespace {
// The text budget is 265 * 46 * 80 = 975,200 characters, while a line takes up to 84. If the prose
// runs out early, the remaining lines draw empty strings, so the page count stays 265.
constexpr int novelPages = 265;
constexpr int linesPerPage = 46;
// Counted from 0, as the document's render call takes it: the middle page, with 132 before it and
// 132 after.
constexpr int sampledPage = 132;


// Prose set in 11-pt serif lines on A4 pages, as a novel's export would be.
const QByteArray &novelPdf()
{
    // Made on the first call and kept for the rest of the process, so callers that take it before
    // their loop keep PDF generation out of the timing.
    static const QByteArray bytes = [] {
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // At 72 dpi one painter unit is one point: the 11-pixel font is 11 pt, and the 72-unit
        // offsets are one inch. The last baseline falls at 72 + 45 * 15.5 = 769.5, inside A4's 842
        // points.
        writer.setResolution(72);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPixelSize(11);
        painter.setFont(font);
        // simplified() turns line breaks and runs of blanks into single spaces, the one character
        // the line breaking below looks for.
        const QString text = prose(novelPages * linesPerPage * 80).simplified();
        qsizetype at = 0;
        for (int page = 0; page < novelPages; ++page) {
            // The writer starts with a page already open; a newPage() before page 0 would leave a
            // blank sheet in front and shift every index by one.
            if (page)
                writer.newPage();
            for (int line = 0; line < linesPerPage; ++line) {
                // Breaks at the last space at or before at + 84. From 0 with that space at 80,
                // characters 0 to 79 are drawn and the next line starts at 81. This relies on
                // words far shorter than a line.
                const qsizetype end = std::min(text.size(), at + 84);
                const qsizetype cut = end == text.size() ? end : text.lastIndexOf(QLatin1Char(' '), end);
                painter.drawText(QPointF(72, 72 + line * 15.5), text.mid(at, cut - at));
                at = cut + 1;
            }
        }
        // Ending the painter completes the PDF in the buffer, so it has to happen before the bytes
        // are returned.
        painter.end();
        return out;
    }();
    return bytes;
}

QString novelPath(const QTemporaryDir &folder)
{
    // The file lives as long as the caller's folder, so the folder must outlast every use of the
    // path.
    const QString path = folder.filePath(QStringLiteral("novel.pdf"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(novelPdf());
    return path;
}
}

static void BM_OpenToFirstPagePainted(benchmark::State &state)
{
    const QByteArray &bytes = novelPdf();
    double worstMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        // View and document are both new in each iteration, so no run profits from pages rendered
        // in the one before.
        PDFPageView view;
        view.resize(1000, 680);
        view.setDocument(std::shared_ptr<PopplerDocument>(PopplerDocument::load(bytes, nullptr)));
        view.show();
        // grab() paints the viewport at once, with no wait for the event loop, so the first page
        // is drawn inside the measured span.
        const QImage painted = view.viewport()->grab().toImage();
        benchmark::DoNotOptimize(painted.constBits());
        worstMs = std::max(worstMs, double(clock.nsecsElapsed()) / 1e6);
    }
    state.counters["worst_ms"] = worstMs;
    state.counters["pages"] = novelPages;
}
BENCHMARK(BM_OpenToFirstPagePainted)->Unit(benchmark::kMillisecond)->Iterations(10);

static void BM_PageThrough(benchmark::State &state)
{
    // One view serves both passes, so the second starts with whatever the tile cache still holds
    // from the first.
    PDFPageView view;
    view.resize(1000, 680);
    view.setDocument(std::shared_ptr<PopplerDocument>(PopplerDocument::load(novelPdf(), nullptr)));
    view.show();
    double worstMs = 0;
    for (auto _ : state) {
        view.goToPage(0);
        for (int page = 1; page < novelPages; ++page) {
            QElapsedTimer clock;
            clock.start();
            view.goToNextPage();
            view.renderPending();
            // repaint() draws immediately where update() would only queue the work, which keeps
            // the drawing inside this page's time.
            view.viewport()->repaint();
            worstMs = std::max(worstMs, double(clock.nsecsElapsed()) / 1e6);
        }
    }
    // Inverted rate: measured time divided by page turns, here 264 * 2 passes = 528. The worst
    // page is kept apart because a mean hides it.
    state.counters["page_ms"] = benchmark::Counter(double(novelPages - 1) * state.iterations(),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["worst_page_ms"] = worstMs;
    state.counters["resident_MB"] = BenchSupport::residentMegabytes();
    state.counters["cache_MB"] = double(view.tileCache().bytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_PageThrough)->Unit(benchmark::kMillisecond)->Iterations(2);

// Ours (load the file, render the page) against pdftoppm (a process that loads the file and
// renders the page to a PPM) at the same resolution, measured in turn in the same run.
static void BM_RenderPageBesidePdftoppm(benchmark::State &state)
{
    const int zoom = int(state.range(0));
    QTemporaryDir folder;
    const QString path = novelPath(folder);
    // pdftoppm counts pages from 1, so index 132 is passed as "133".
    const QString page = QString::number(sampledPage + 1);
    // A point is 1/72 inch, so zoom 1 matches 72 dpi and zoom 2 matches 144.
    const QString dpi = QString::number(72 * zoom);
    double oursNs = 0, peerNs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const auto document = PopplerDocument::load(file.readAll(), nullptr);
        const QSizeF size = document->pageSizePoints(sampledPage);
        // int() drops the fraction and the added pixel covers it: 595.3 points at zoom 2 give
        // 1190.6, and a width of 1191.
        const QImage image = document->render(sampledPage, zoom, QRect(0, 0, int(size.width() * zoom) + 1, int(size.height() * zoom) + 1), 1.0);
        benchmark::DoNotOptimize(image.constBits());
        oursNs += double(clock.nsecsElapsed());

        clock.restart();
        QProcess peer;
        peer.start(QStringLiteral("pdftoppm"), {QStringLiteral("-f"), page, QStringLiteral("-l"), page, QStringLiteral("-r"), dpi,
                                                path, folder.filePath(QStringLiteral("peer"))});
        peer.closeWriteChannel();
        // Covers a program that won't start, one that runs past 30 seconds and one that reports
        // failure. Returning here leaves the counters unset, so no ratio is made from a partial
        // run.
        if (!peer.waitForFinished(30000) || peer.exitCode() != 0) {
            state.SkipWithError("pdftoppm failed");
            return;
        }
        peerNs += double(clock.nsecsElapsed());
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = oursNs / n / 1e6;
    state.counters["pdftoppm_ms"] = peerNs / n / 1e6;
    // Below 1 means ours was faster: 20 ms against 80 ms gives 0.25.
    state.counters["ratio"] = oursNs / peerNs;
}
BENCHMARK(BM_RenderPageBesidePdftoppm)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(20);

TAVELIN_BENCH_MAIN()
