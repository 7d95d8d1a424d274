/*
 * Drives PDFPageView through its public calls and through synthetic mouse and key events, then
 * checks the resulting scale, page rectangles, selection, clipboard and pixels. Tests build a PDF
 * in memory or read a fixture, turn the bytes into a shared PopplerDocument and hand that to a
 * fresh view. The view is shown and sized before the document is set, because the expected page
 * sizes come from the viewport's real width. The tests share no state of their own except the
 * application's clipboard.
 */
#include "pdf/PDFPageView.h"
#include "support/TestMain.h"

#include "PDFViewerFixtures.h"

#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>

using namespace PDFViewerFixtures;

namespace {
std::shared_ptr<PopplerDocument> load(const QByteArray &bytes)
{
    return std::shared_ptr<PopplerDocument>(PopplerDocument::load(bytes, nullptr));
}

QStringList numberedPages(int count)
{
    // Texts count from 1 and page indexes from 0, so the page at index 4 reads "page number 5".
    QStringList texts;
    for (int i = 1; i <= count; ++i)
        texts.append(QStringLiteral("page number %1\nhello world").arg(i));
    return texts;
}

// Resident memory of this process in KiB, from Linux's /proc/self/status. Where that file can't be
// opened or has no VmRSS line the result is 0, so an upper bound checked against it passes without
// measuring.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // A line such as "VmRSS:   123456 kB" loses its six-character label, is trimmed to "123456
    // kB", and its first word gives 123456.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}
}

class PDFPageViewTest : public QObject {
    Q_OBJECT
private slots:
    void autoScaleFitsTheWidthAndFollowsResizes();
    void zoomStopsAtTheLimits();
    void zoomedScaleSurvivesAResize();
    void currentPageFollowsScrolling();
    void newDocumentKeepsPageAndScale();
    void drawsPagesOnTheDarkBackground();
    void dragSelectsWordsAndCopies();
    void copyDeniedLeavesTheClipboard();
    void goToSelectionShowsTheMatch();
    void hugePageAtFullZoomStaysWithinTheCache();
};

void PDFPageViewTest::autoScaleFitsTheWidthAndFollowsResizes()
{
    PDFPageView view;
    view.show();
    view.resize(640, 480);
    view.setDocument(load(pages(numberedPages(3))));
    QVERIFY(view.autoScale());
    QCOMPARE(view.pageCount(), 3);
    // Measured from the viewport, not taken as 640, since a frame or scroll bar may use part of
    // the widget.
    const int width = view.viewport()->width();
    QCOMPARE(view.pageRect(0).width(), width - 2 * PDFPageView::marginPx);
    QCOMPARE(view.pageRect(0).left(), PDFPageView::marginPx);
    // Created after the first fit, so it counts just the change that the second resize causes.
    QSignalSpy scaled(&view, &PDFPageView::scaleChanged);
    view.resize(900, 480);
    QTRY_COMPARE(scaled.size(), 1);
    QCOMPARE(view.pageRect(0).width(), view.viewport()->width() - 2 * PDFPageView::marginPx);
}

void PDFPageViewTest::zoomStopsAtTheLimits()
{
    PDFPageView view;
    view.show();
    view.resize(640, 480);
    view.setDocument(load(pages(numberedPages(1))));
    // The bound of 40 steps ends the loop even if canZoomIn stayed true; the checks below would
    // then fail instead of the test hanging.
    for (int i = 0; i < 40 && view.canZoomIn(); ++i)
        view.zoomIn();
    QVERIFY(!view.autoScale());
    QCOMPARE(view.scaleFactor(), PDFPageView::maximumScale);
    QVERIFY(!view.canZoomIn());
    QVERIFY(view.canZoomOut());
    for (int i = 0; i < 40 && view.canZoomOut(); ++i)
        view.zoomOut();
    QCOMPARE(view.scaleFactor(), PDFPageView::minimumScale);
    QVERIFY(!view.canZoomOut());
    // A page's pixel size is its size in points times the scale, rounded, so the lower limit shows
    // a page at a tenth of its point width.
    QCOMPARE(view.pageRect(0).width(), qRound(a4Points.width() * 0.1));
}

// Zooming by hand leaves auto scale, so a resize must keep the chosen factor until
// setAutoScale(true) fits the page again.
void PDFPageViewTest::zoomedScaleSurvivesAResize()
{
    PDFPageView view;
    view.show();
    view.resize(640, 480);
    view.setDocument(load(pages(numberedPages(2))));
    view.zoomIn();
    const qreal zoomed = view.scaleFactor();
    view.resize(1000, 700);
    QCOMPARE(view.scaleFactor(), zoomed);
    view.setAutoScale(true);
    QCOMPARE(view.pageRect(0).width(), view.viewport()->width() - 2 * PDFPageView::marginPx);
}

void PDFPageViewTest::currentPageFollowsScrolling()
{
    PDFPageView view;
    view.show();
    view.resize(640, 480);
    view.setDocument(load(pages(numberedPages(5))));
    QCOMPARE(view.currentPage(), 0);
    QVERIFY(!view.canGoToPreviousPage());
    QSignalSpy changed(&view, &PDFPageView::currentPageChanged);
    // pageRect is in viewport coordinates. With the view still at the top, page 2's top equals its
    // scroll offset, and 5 pixels more put the viewport's upper edge inside that page.
    view.verticalScrollBar()->setValue(view.pageRect(2).top() + 5);
    QCOMPARE(view.currentPage(), 2);
    QCOMPARE(changed.last().first().toInt(), 2);
    view.goToNextPage();
    QCOMPARE(view.currentPage(), 3);
    // Going to a page leaves the gap above it visible: its top stands pageGapPx below the
    // viewport's upper edge, not at 0.
    QCOMPARE(view.pageRect(3).top(), PDFPageView::pageGapPx);
    view.goToPage(4);
    QCOMPARE(view.currentPage(), 4);
    QVERIFY(!view.canGoToNextPage());
    view.goToPreviousPage();
    QCOMPARE(view.currentPage(), 3);
}

// The page index is kept but clamped to the new last page: index 2 survives the change from 4
// pages to 5, and becomes 1 when the next document has 2.
void PDFPageViewTest::newDocumentKeepsPageAndScale()
{
    PDFPageView view;
    view.show();
    view.resize(640, 480);
    view.setDocument(load(pages(numberedPages(4))));
    view.zoomOut();
    view.goToPage(2);
    const qreal scale = view.scaleFactor();
    view.setDocument(load(pages(numberedPages(5))));
    QCOMPARE(view.currentPage(), 2);
    QCOMPARE(view.scaleFactor(), scale);
    QVERIFY(!view.autoScale());
    view.setDocument(load(pages(numberedPages(2))));
    QCOMPARE(view.currentPage(), 1);
}

void PDFPageViewTest::drawsPagesOnTheDarkBackground()
{
    PDFPageView view;
    view.show();
    view.resize(400, 300);
    view.setDocument(load(pages({QStringLiteral("██████████ hello")})));
    view.show();
    const QImage image = view.viewport()->grab().toImage();
    // x = 4 lies in the side margin, left of the page, where the background shows.
    QCOMPARE(image.pixelColor(4, 100), QColor(0x19, 0x18, 0x14));
    const QRect page = view.pageRect(0);
    // A page fitted to this width is taller than the 300-pixel view, so the lower right of the
    // grab is still paper, away from the text.
    QCOMPARE(image.pixelColor(page.right() - 3, image.height() - 3), QColor(Qt::white));
    // The block characters of the first line are drawn near the top left of the page.
    int dark = 0;
    // Multiplying by the scale turns points into pixels. The loop walks one row 55 points below
    // the page's top, from 55 to 120 points across, and more than 10 dark pixels show that text
    // was painted.
    const qreal s = view.scaleFactor();
    for (int x = page.left() + int(55 * s); x < page.left() + int(120 * s); ++x)
        if (qGray(image.pixel(x, page.top() + int(55 * s))) < 80)
            ++dark;
    QVERIFY2(dark > 10, qPrintable(QString::number(dark)));
}

void PDFPageViewTest::dragSelectsWordsAndCopies()
{
    PDFPageView view;
    view.show();
    view.resize(640, 480);
    view.setDocument(load(pages({QStringLiteral("hello world\nsecond line here")})));
    const QRect page = view.pageRect(0);
    const qreal s = view.scaleFactor();
    // Takes page points to viewport pixels, so the drag hits the same words at whatever scale the
    // fit gives.
    const auto at = [&](qreal x, qreal y) { return QPoint(page.left() + int(x * s), page.top() + int(y * s)); };
    QSignalSpy changed(&view, &PDFPageView::selectionChanged);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at(52, 55));
    // Built by hand so that the event says the left button is held: a move has no button of its
    // own, but its buttons state must contain LeftButton to count as a drag.
    QMouseEvent move(QEvent::MouseMove, at(118, 75), view.viewport()->mapToGlobal(at(118, 75)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at(118, 75));
    // The selection follows reading order and takes whole words: the full first line, then the
    // second up to the word under the pointer, without "here". Four words give four boxes.
    QCOMPARE(view.currentSelection().text, QStringLiteral("hello world\nsecond line"));
    QCOMPARE(view.currentSelection().boxes.size(), 4);
    QVERIFY(!changed.isEmpty());
    QVERIFY(view.copy());
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("hello world\nsecond line"));
    // (2, 2) is off the page, and a plain click there drops the selection.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(view.currentSelection().isEmpty());
}

void PDFPageViewTest::copyDeniedLeavesTheClipboard()
{
    PDFPageView view;
    view.show();
    view.resize(640, 480);
    view.setDocument(load(fixture(QStringLiteral("restricted.pdf"))));
    QCOMPARE(view.pageCount(), 2);
    const QList<PDFMatch> matches = view.document()->find(0, QStringLiteral("hello"));
    QCOMPARE(matches.size(), 1);
    // A selection is made first, so that a refused copy can't be explained by having nothing to
    // copy.
    view.setCurrentSelection(view.selectionFor(matches.first()));
    QCOMPARE(view.currentSelection().text, QStringLiteral("hello"));
    // A known text on the clipboard makes a write by either route, the copy call or Ctrl+C, show
    // up at the end.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QVERIFY(!view.copy());
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
}

void PDFPageViewTest::goToSelectionShowsTheMatch()
{
    PDFPageView view;
    view.show();
    view.resize(640, 480);
    view.setDocument(load(pages(numberedPages(6))));
    const QList<PDFMatch> matches = view.document()->find(4, QStringLiteral("number 5"));
    QCOMPARE(matches.size(), 1);
    view.setCurrentSelection(view.selectionFor(matches.first()));
    view.goToSelection();
    QCOMPARE(view.currentPage(), 4);
    const QRect page = view.pageRect(4);
    // The match's box is in page points; scaled and moved by the page's corner it becomes a
    // viewport position, which must be visible after the jump.
    const QPoint centre = page.topLeft() + (matches.first().box.center() * view.scaleFactor()).toPoint();
    QVERIFY(view.viewport()->rect().contains(centre));
}

void PDFPageViewTest::hugePageAtFullZoomStaysWithinTheCache()
{
    PDFPageView view;
    view.show();
    view.resize(1000, 700);
    view.setDocument(load(pages({QStringLiteral("a very large page")}, QSizeF(14400, 14400))));
    for (int i = 0; i < 40 && view.canZoomIn(); ++i)
        view.zoomIn();
    QCOMPARE(view.scaleFactor(), 5.0);
    // 14400 points at scale 5 are 72000 pixels a side. At 4 bytes a pixel the whole page would
    // take about 20 GB, so the view has to draw it in tiles and drop old ones.
    QCOMPARE(view.pageRect(0).size(), QSize(72000, 72000));
    // Scroll down the page in view-sized steps, and across at a few heights.
    QScrollBar *vertical = view.verticalScrollBar();
    QScrollBar *horizontal = view.horizontalScrollBar();
    // The step is an integer division, so the loop needs a maximum of at least 60 to advance; here
    // it is around 71000, giving steps of nearly 1200 pixels.
    for (int y = 0; y <= vertical->maximum(); y += vertical->maximum() / 60) {
        vertical->setValue(y);
        horizontal->setValue((y / 997) % 2 ? horizontal->maximum() / 3 : 0);
        // Draws the outstanding tiles now, so the cache is measured after each step's work and not
        // before it.
        view.renderPending();
        QVERIFY(view.tileCache().bytes() <= view.tileCache().capBytes());
    }
    // An empty cache would pass the limit checks above without proving anything.
    QVERIFY(view.tileCache().bytes() > 0);
    QVERIFY2(residentKiB() < 500 * 1024, qPrintable(QString::number(residentKiB())));
}

// The class with Q_OBJECT is defined in a .cpp, so moc's output has to be included at the end for
// the test to link.
TAVELIN_TEST_MAIN(PDFPageViewTest)
#include "PDFPageViewTest.moc"
