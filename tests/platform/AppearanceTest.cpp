/*
 * Checks how titles are escaped for display and that symbols really leave paint in a pixmap.
 * inks() collects the colours of a picture's opaque pixels, so a test can ask for a colour without
 * knowing the symbol's shape.
 */
#include "platform/Appearance.h"

#include "support/TestMain.h"

#include <QImage>

namespace {
// The colours a pixmap holds, ignoring fully transparent pixels.
QSet<QRgb> inks(const QPixmap &pixmap)
{
    QSet<QRgb> colours;
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    // Only pixels with an alpha of exactly 255 count, so the half-transparent ones along smooth
    // edges are left out too.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                colours.insert(image.pixel(x, y) | 0xFF000000u);
    return colours;
}
}

class AppearanceTest : public QObject {
    Q_OBJECT
private slots:
    void escapedTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("escaped");
        // Qt takes a single & in a label or menu as a shortcut mark; doubled, it shows as one.
        QTest::newRow("ampersand") << "Tom & Jerry" << "Tom && Jerry";
        QTest::newRow("tab and line breaks") << "a\tb\nc\u2029d" << "a b c d";
        QTest::newRow("plain") << "Novel.docx" << "Novel.docx";
    }
    void escapedTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, escaped);
        QCOMPARE(Appearance::escapedTitle(title), escaped);
    }

    void symbolsPaintInTheirColourAndNeverBlank()
    {
        QVERIFY(SymbolIcon::exists("xmark"));
        // 32 units at a ratio of 2.0 make 64 real pixels.
        const QPixmap mark = SymbolIcon::pixmap("xmark", QColor(0xC8, 0xA5, 0x69), QSize(32, 32), 2.0);
        QCOMPARE(mark.size(), QSize(64, 64));
        QVERIFY(inks(mark).contains(qRgb(0xC8, 0xA5, 0x69)));

        QVERIFY(!SymbolIcon::exists("no.such.symbol"));
        // An unknown name still paints something in the colour asked for.
        const QPixmap dot = SymbolIcon::pixmap("no.such.symbol", Qt::red, QSize(16, 16));
        QVERIFY(inks(dot).contains(qRgb(255, 0, 0)));

        const QIcon icon = SymbolIcon::icon("xmark", Qt::white);
        QVERIFY(!icon.pixmap(QSize(16, 16), QIcon::Disabled).isNull());
    }
};

TAVELIN_TEST_MAIN(AppearanceTest)
#include "AppearanceTest.moc"
