// Renders the typewriter scene with its mechanism and lamps offscreen into a PNG, for looking
// at what the views draw:
//   scenesnap --size 1200x682 [--classic] [--studio] [--light 0.85] [--offset X] [--strike S]
//             [--dpr 2] [--head X] [--spoke N] [--top Y] [--editing] [--flat] [--symbol C]
//             [--text] --out FILE.png
// Preferences go to a temporary folder, never the user's own.
#include "app/settings/Settings.h"
#include "editor/scene/MechanismView.h"
#include "editor/scene/SceneView.h"
#include "editor/scene/TypebarLayout.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// A few lines of ink above the typing line, so the placement of the text area shows.
void paintSampleText(QPainter &painter, const SceneMetrics &m)
{
    // Read at paint time from the same shared settings that main has already filled from the
    // switches.
    const TypingAttributes attributes = Settings::shared().attributes();
    painter.save();
    painter.setFont(attributes.font);
    painter.setPen(attributes.ink);
    // The sample rows are placed upwards from the typing line, so with a tall line height the
    // first of them can start above the text area; the clip cuts off ink there.
    painter.setClipRect(m.editor());
    const QStringList lines = {QStringLiteral("The carriage returns, the bell rings once,"),
                               QStringLiteral("and the next line begins where the margin"),
                               QStringLiteral(u"stop holds it. Строка за строкой."),
                               QStringLiteral("Typing on the line")};
    const qreal h = attributes.lineHeight;
    for (int i = 0; i < lines.size(); ++i) {
        // Rows are stacked upwards from the typing line: with four lines and h = 30, the first
        // starts at lineY - 90 and the last exactly at lineY.
        const qreal top = m.lineY() - (lines.size() - 1 - i) * h;
        painter.drawText(QRectF(m.editor().left(), top, m.editor().width(), h), Qt::AlignLeft | Qt::AlignVCenter,
                         lines.at(i));
    }
    painter.restore();
}
}

int main(int argc, char *argv[])
{
    // Declared before the application and the views, so it is destroyed after them and the folder
    // exists for as long as they do.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    // QApplication picks its platform plugin while it is constructed, so this has to come first. A
    // value already in the environment wins, which allows a run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QCommandLineParser parser;
    // An option with a value name takes an argument, the others are plain flags. Those without a
    // default (head, spoke, top, out) are told apart by isSet(), because an absent one would read
    // as an empty string.
    parser.addOptions({
        {QStringLiteral("size"), QStringLiteral("scene size WxH"), QStringLiteral("WxH"), QStringLiteral("1200x682")},
        {QStringLiteral("classic"), QStringLiteral("classic carriage")},
        {QStringLiteral("studio"), QStringLiteral("studio paper")},
        {QStringLiteral("light"), QStringLiteral("room light 0...1"), QStringLiteral("L"), QStringLiteral("0.85")},
        {QStringLiteral("offset"), QStringLiteral("carriage travel"), QStringLiteral("X"), QStringLiteral("0")},
        {QStringLiteral("strike"), QStringLiteral("strike progress 0...1"), QStringLiteral("S"), QStringLiteral("0")},
        {QStringLiteral("dpr"), QStringLiteral("device pixel ratio"), QStringLiteral("R"), QStringLiteral("1")},
        {QStringLiteral("head"), QStringLiteral("head x"), QStringLiteral("X")},
        {QStringLiteral("spoke"), QStringLiteral("striking typebar"), QStringLiteral("N")},
        {QStringLiteral("top"), QStringLiteral("sheet top"), QStringLiteral("Y")},
        {QStringLiteral("editing"), QStringLiteral("editing mode: flat paper, no machine")},
        {QStringLiteral("flat"), QStringLiteral("uniform paper")},
        {QStringLiteral("symbol"), QStringLiteral("last input shown on the lamps"), QStringLiteral("C"), QStringLiteral("a")},
        {QStringLiteral("text"), QStringLiteral("draw sample lines above the typing line")},
        {QStringLiteral("out"), QStringLiteral("PNG to write"), QStringLiteral("FILE")},
    });
    parser.addHelpOption();
    // Ends the process itself on --help or an unknown option, so the code below sees only a
    // command line that parsed.
    parser.process(app);
    // "1200x682" gives two parts and "1200x682x2" gives three, which is refused here. "1200x" also
    // gives two, but its empty half converts to 0 and fails the next check.
    const QStringList size = parser.value(QStringLiteral("size")).split(QLatin1Char('x'));
    if (size.size() != 2 || !parser.isSet(QStringLiteral("out"))) {
        std::fprintf(stderr, "scenesnap: --size WxH and --out FILE are needed\n");
        return 2;
    }
    const int W = size.at(0).toInt(), H = size.at(1).toInt();
    const qreal dpr = parser.value(QStringLiteral("dpr")).toDouble();
    if (W <= 0 || H <= 0 || dpr <= 0) {
        std::fprintf(stderr, "scenesnap: bad size or ratio\n");
        return 2;
    }

    Settings &settings = Settings::shared();
    // These settings are written whether or not their switch is given, and before the views are
    // built and measured, so the picture follows the command line.
    settings.setCarriageStyle(parser.isSet(QStringLiteral("classic")) ? QStringLiteral("classic") : QStringLiteral("minimal"));
    settings.setPaperStyle(parser.isSet(QStringLiteral("studio")) ? QStringLiteral("studio") : QStringLiteral("sheet"));
    settings.setLight(parser.value(QStringLiteral("light")).toDouble());
    settings.setUniformPaper(parser.isSet(QStringLiteral("flat")));

    SceneView scene;
    MechanismView mechanism;
    scene.resize(W, H);
    mechanism.resize(W, H);
    scene.editing = parser.isSet(QStringLiteral("editing"));
    scene.paperOffsetX = parser.value(QStringLiteral("offset")).toDouble();
    // Taken once the size, editing mode and offset are set, because its rectangles supply the
    // defaults for the sheet top and the head below.
    const SceneMetrics m = scene.metrics();
    scene.paperTop = parser.isSet(QStringLiteral("top")) ? parser.value(QStringLiteral("top")).toDouble()
                                                         : m.paper().top();
    // An explicit --head wins. Otherwise the classic carriage puts the head in the middle, 600 for
    // a width of 1200, and the minimal one at 30% of the text area, 400 for an area that starts at
    // 100 and is 1000 wide.
    const qreal headX = parser.isSet(QStringLiteral("head")) ? parser.value(QStringLiteral("head")).toDouble()
                        : m.classic ? W / 2.0 : m.editor().left() + m.editor().width() * 0.3;
    scene.headX = headX;
    mechanism.setHeadX(headX);
    mechanism.strike = parser.value(QStringLiteral("strike")).toDouble();
    // An explicit --spoke overrides the bar found for --symbol, and text that is no number selects
    // spoke 0. A symbol without a typebar leaves the selection alone.
    if (parser.isSet(QStringLiteral("spoke")))
        mechanism.selectSpoke(parser.value(QStringLiteral("spoke")).toInt());
    else if (const std::optional<int> spoke = TypebarLayout::index(parser.value(QStringLiteral("symbol"))))
        mechanism.selectSpoke(*spoke);
    mechanism.indicator()->showInput(parser.value(QStringLiteral("symbol")));
    mechanism.setVisible(!scene.editing);

    // The buffer holds physical pixels while painting stays in scene units: 1200x682 at ratio 2
    // makes a 2400x1364 image. Fractions are cut, so 682 at 1.25 gives 852 rows.
    QImage image(int(W * dpr), int(H * dpr), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // A new QImage has uninitialized memory, so it is filled before anything is painted.
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The order is the stacking: scene at the bottom, sample ink on the paper, mechanism and lamps
    // over both.
    scene.paint(painter);
    if (parser.isSet(QStringLiteral("text")))
        paintSampleText(painter, m);
    // The mechanism is painted by a direct call and not by a paint event, so hiding the widget
    // would not keep it out of the image; editing mode has to be tested here too.
    if (!scene.editing) {
        mechanism.paintWithIndicator(painter);
    }
    painter.end();
    if (!image.save(parser.value(QStringLiteral("out")), "PNG")) {
        std::fprintf(stderr, "scenesnap: cannot write %s\n", qPrintable(parser.value(QStringLiteral("out"))));
        // Status 1 means the picture could not be written, 2 that the command line was unusable.
        return 1;
    }
    return 0;
}
