// The editor window's frame arithmetic, row by row.
#include "editor/EditorLayout.h"
#include "editor/scene/SceneMetrics.h"
#include "support/TestMain.h"

// Feeds window sizes and modes to EditorLayout::compute and checks the frames it returns, with no
// window shown. The header, footer, panel and scene tests compare against fixed numbers, while the
// text area test takes its expectation from SceneMetrics, so the text and the drawn scene are held
// to the same geometry. A last pair of functions checks the height given to the text. Since the
// frames depend on each other from left to right in the footer, one changed width shifts several
// expected values in a row.
class EditorLayoutTest : public QObject {
    Q_OBJECT

private slots:
    // The footer columns follow from the status label. Its width is 22% of the window, held
    // between 190 and 260; save starts 20 after it, follow 168 after save, and the counter 126
    // after follow. The counter gets what is left up to 16 before the sound button, which starts
    // 52 from the right edge.
    void headerAndFooter_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QRect>("title");
        QTest::addColumn<QRect>("mode");
        QTest::addColumn<int>("segment0");
        QTest::addColumn<int>("segment1");
        QTest::addColumn<QRect>("status");
        QTest::addColumn<int>("saveX");
        QTest::addColumn<QRect>("follow");
        QTest::addColumn<QRect>("count");
        QTest::addColumn<QRect>("sound");
        // 22% of 800 is 176, raised to 190. Save is at 24 + 190 + 20 = 234, follow at 402, the
        // counter at 528, and its width is 748 - 16 - 528 = 204.
        QTest::newRow("800 wide: status raised to 190") << 800 << true << QRect(220, 12, 200, 23)
                                                        << QRect(435, 32, 255, 30) << 100 << 145 << QRect(24, 15, 190, 19)
                                                        << 234 << QRect(402, 12, 110, 25) << QRect(528, 15, 204, 19)
                                                        << QRect(748, 9, 32, 30);
        // The compact title is 200 wide and centred on 40% of the window: 400 - 100 = 300. The
        // mode control starts 365 from the right edge, at 635.
        QTest::newRow("1000 wide: status 220") << 1000 << true << QRect(300, 12, 200, 23) << QRect(635, 32, 255, 30)
                                               << 100 << 145 << QRect(24, 15, 220, 19) << 264 << QRect(432, 12, 110, 25)
                                               << QRect(558, 15, 374, 19) << QRect(948, 9, 32, 30);
        // The last width with the compact header. 40% of 1099 is 439.6, so the title starts at
        // 339.6, rounded to 340.
        QTest::newRow("1099 wide: still compact") << 1099 << true << QRect(340, 12, 200, 23) << QRect(734, 32, 255, 30)
                                                  << 100 << 145 << QRect(24, 15, 242, 19) << 286
                                                  << QRect(454, 12, 110, 25) << QRect(580, 15, 451, 19)
                                                  << QRect(1047, 9, 32, 30);
        // One pixel more changes the header: the title is 300 wide and truly centred at (1100 -
        // 300) / 2 = 400, and the mode control and its segments widen. The footer does not jump;
        // only the counter gains a pixel.
        QTest::newRow("1100 wide: full header") << 1100 << false << QRect(400, 12, 300, 23) << QRect(695, 32, 285, 30)
                                                << 110 << 165 << QRect(24, 15, 242, 19) << 286 << QRect(454, 12, 110, 25)
                                                << QRect(580, 15, 452, 19) << QRect(1048, 9, 32, 30);
        // 22% of 1400 is 308, cut to 260, so save is at 24 + 260 + 20 = 304.
        QTest::newRow("1400 wide: status lowered to 260") << 1400 << false << QRect(550, 12, 300, 23)
                                                          << QRect(995, 32, 285, 30) << 110 << 165 << QRect(24, 15, 260, 19)
                                                          << 304 << QRect(472, 12, 110, 25) << QRect(598, 15, 734, 19)
                                                          << QRect(1348, 9, 32, 30);
        // The counter would start at 528 and have to end at 332, a width of -196, which is held at
        // 0. The other footer frames keep their places even where they run past the window.
        QTest::newRow("too narrow for the counter: width 0, never negative")
            << 400 << true << QRect(60, 12, 200, 23) << QRect(35, 32, 255, 30) << 100 << 145 << QRect(24, 15, 190, 19)
            << 234 << QRect(402, 12, 110, 25) << QRect(528, 15, 0, 19) << QRect(348, 9, 32, 30);
    }

    void headerAndFooter()
    {
        QFETCH(int, width);
        EditorLayoutInput input;
        // The height is fixed at 700 because only the width matters here; the footer's 48 then
        // start at 652.
        input.size = QSizeF(width, 700);
        const EditorLayoutFrames f = EditorLayout::compute(input);
        QFETCH(bool, compact);
        QCOMPARE(f.compact, compact);
        QCOMPARE(f.header, QRect(0, 0, width, 70));
        QCOMPARE(f.footer, QRect(0, 652, width, 48));
        QCOMPARE(f.toolsButton, QRect(100, 32, 125, 25));
        QCOMPARE(f.sessionLabel, QRect(100, 11, 180, 14));
        QFETCH(QRect, title);
        QCOMPARE(f.titleLabel, title);
        // The document name sits under the title and shares its left edge and width, so it needs
        // no column of its own.
        QCOMPARE(f.documentLabel, QRect(title.x(), 36, title.width(), 20));
        QFETCH(QRect, mode);
        QCOMPARE(f.mode, mode);
        QFETCH(int, segment0);
        QFETCH(int, segment1);
        QCOMPARE(f.segment0Width, segment0);
        QCOMPARE(f.segment1Width, segment1);
        // Both buttons are tied to the right edge and move with the window, while the tools button
        // and session label above stay put.
        QCOMPARE(f.newButton, QRect(width - 96, 32, 32, 32));
        QCOMPARE(f.settingsButton, QRect(width - 51, 32, 32, 32));
        QFETCH(QRect, status);
        QCOMPARE(f.statusLabel, status);
        QFETCH(int, saveX);
        // The four file buttons stand 40 apart and are 32 wide, leaving gaps of 8.
        QCOMPARE(f.saveButton, QRect(saveX, 9, 32, 30));
        QCOMPARE(f.saveAsButton, QRect(saveX + 40, 9, 32, 30));
        QCOMPARE(f.pdfButton, QRect(saveX + 80, 9, 32, 30));
        QCOMPARE(f.rtfButton, QRect(saveX + 120, 9, 32, 30));
        QFETCH(QRect, follow);
        QCOMPARE(f.followButton, follow);
        QFETCH(QRect, count);
        QCOMPARE(f.countLabel, count);
        QFETCH(QRect, sound);
        QCOMPARE(f.soundButton, sound);
    }

    void panelAndScene_data()
    {
        QTest::addColumn<bool>("tools");
        QTest::addColumn<QRect>("scene");
        // The scene lies between header and footer: 900 - 70 - 48 = 782.
        QTest::newRow("panel hidden: the scene spans the window") << false << QRect(0, 70, 1400, 782);
        // The panel's 300 come off the left, leaving 1400 - 300 = 1100.
        QTest::newRow("panel shown: the scene starts at 300") << true << QRect(300, 70, 1100, 782);
    }

    void panelAndScene()
    {
        QFETCH(bool, tools);
        QFETCH(QRect, scene);
        EditorLayoutInput input;
        input.size = QSizeF(1400, 900);
        input.toolsVisible = tools;
        const EditorLayoutFrames f = EditorLayout::compute(input);
        QCOMPARE(f.scene, scene);
        // The panel's frame is kept whether it shows or not.
        QCOMPARE(f.panel, QRect(0, 70, 300, 782));
    }

    void textArea_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<bool>("editing");
        QTest::newRow("machine mode, 1200 x 800") << QSizeF(1200, 800) << false;
        QTest::newRow("editing mode, 1200 x 800") << QSizeF(1200, 800) << true;
        QTest::newRow("machine mode, 800 x 560") << QSizeF(800, 560) << false;
        // Only 190 - 70 - 48 = 72 remain for the scene here, which puts the typing line above the
        // top of the text area.
        QTest::newRow("machine mode, shorter than the typing line") << QSizeF(800, 190) << false;
        QTest::newRow("editing mode, 800 x 560") << QSizeF(800, 560) << true;
    }

    void textArea()
    {
        QFETCH(QSizeF, size);
        QFETCH(bool, editing);
        EditorLayoutInput input;
        input.size = size;
        input.editing = editing;
        const EditorLayoutFrames f = EditorLayout::compute(input);
        // Built from the scene frame just computed, not the window size, so the expected text area
        // is in the scene's own coordinates.
        const SceneMetrics metrics(QSizeF(f.scene.size()), false, 0, input.lineHeight);
        QCOMPARE(f.scroll.x(), qRound(metrics.editor().x()));
        QCOMPARE(f.scroll.y(), qRound(metrics.editor().y()));
        QVERIFY(f.textInset >= 0);
        if (editing) {
            // The inset is fixed while editing, as the text is not tied to the typing line. For a
            // window 800 high the scene is 682, so the text area ends at 658; the 1 is added
            // because QRect::bottom() is the last row inside the rectangle.
            QCOMPARE(f.textInset, 12);
            // The text area runs down to 24 above the scene's bottom edge.
            QCOMPARE(f.scroll.bottom() + 1, f.scene.height() - 24);
        } else {
            // Top and bottom are rounded separately and the height is their difference, so the
            // lower edge falls on the same pixel as the drawn one.
            QCOMPARE(f.scroll.height(), qRound(metrics.editor().bottom()) - f.scroll.y());
            // With the text at its top, the first line stands on the typing line.
            QCOMPARE(f.textInset, std::max(0, qRound(metrics.lineY() - f.scroll.y())));
        }
        // Pins the clamped case to a plain 0, independent of the formula above. Wrapping the name
        // in QByteArray makes the comparison one of characters, not of pointers.
        if (QTest::currentDataTag() == QByteArray("machine mode, shorter than the typing line"))
            QCOMPARE(f.textInset, 0);
    }

    void paperTravelMovesTextByWholePixels()
    {
        EditorLayoutInput input;
        input.size = QSizeF(1200, 800);
        input.classicStyle = true;
        // The travel loses its fraction, 10.4 becoming 10 and 11.4 becoming 11, so the scroll
        // frame moves by exactly 1 and its width stays the same.
        input.paperOffsetX = 10.4;
        const EditorLayoutFrames a = EditorLayout::compute(input);
        input.paperOffsetX = 11.4;
        const EditorLayoutFrames b = EditorLayout::compute(input);
        QCOMPARE(a.paperOffsetX, 10.0);
        QCOMPARE(b.paperOffsetX, 11.0);
        // The text keeps its place on the sheet all the way.
        QCOMPARE(b.scroll.x() - a.scroll.x(), 1);
        QCOMPARE(a.scroll.width(), b.scroll.width());
        // The offset applies only with the classic style outside editing. Each condition is
        // switched off on its own, with 11.4 still in the input, and the result must be 0.
        input.editing = true;
        QCOMPARE(EditorLayout::compute(input).paperOffsetX, 0.0);
        input.editing = false;
        input.classicStyle = false;
        QCOMPARE(EditorLayout::compute(input).paperOffsetX, 0.0);
    }

    void textHeight_data()
    {
        QTest::addColumn<qreal>("used");
        QTest::addColumn<int>("inset");
        QTest::addColumn<int>("visible");
        QTest::addColumn<int>("height");
        // Two insets of 12, a line of 30 and the extra 40 make 94, less than the visible 400,
        // which wins.
        QTest::newRow("empty text: the visible area") << 0.0 << 12 << 400 << 400;
        // The same 94 now exceeds the visible 50, so the text becomes taller than its window.
        QTest::newRow("empty text in a short area: insets, a line and 40") << 0.0 << 12 << 50 << 94;
        // 3000.4 + 2 * 200 + 30 + 40 = 3470.4, rounded up to 3471 so that no part of a pixel row
        // is cut off.
        QTest::newRow("long text: text, insets, one more line and 40") << 3000.4 << 200 << 400 << 3471;
    }

    void textHeight()
    {
        QFETCH(qreal, used);
        QFETCH(int, inset);
        QFETCH(int, visible);
        QFETCH(int, height);
        // The literal 30 is the line height that the rows' sums count on.
        QCOMPARE(EditorLayout::textHeight(used, inset, 30, visible), height);
    }
};

TAVELIN_TEST_MAIN(EditorLayoutTest)
#include "EditorLayoutTest.moc"
