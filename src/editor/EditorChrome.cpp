/*
 * Turns a document's state, the preferences and the writing session into the finished strings,
 * colour and flags of the header and footer, and draws a small page icon. texts() does the main
 * work: it looks up its labels through L and calls the session and counter helpers only when their
 * parts are wanted. The functions share no mutable state, so a caller that keeps a result must ask
 * again after a change of language.
 */
#include "editor/EditorChrome.h"
#include "writing/WritingPanel.h"

#include "app/settings/Helpers.h"
#include "app/settings/Localization.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

namespace EditorChrome {
qsizetype wordCount(const QString &text)
{
    // A word is counted at its first non-space character, so leading, trailing and doubled spaces
    // add nothing: "a  b" gives 2.
    qsizetype words = 0;
    bool inWord = false;
    for (QChar c : text) {
        const bool space = c.isSpace();
        if (!space && !inWord)
            ++words;
        inWord = !space;
    }
    return words;
}

qsizetype characterCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    // The finder starts at position 0, so each step lands on the end of one cluster. A letter
    // followed by a combining accent counts once.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype clusters = 0;
    while (finder.toNextBoundary() != -1)
        ++clusters;
    return clusters;
}

QString counterText(const QString &text)
{
    return QString::number(wordCount(text)) + QLatin1Char(' ') + L(QStringLiteral("words")) + QStringLiteral(" \u00B7 ")
        + QString::number(characterCount(text)) + QLatin1Char(' ') + L(QStringLiteral("characters"));
}

QString sessionText(const WritingSession &session, bool paused)
{
    // Paused is tested first: a paused session that has reached its goal shows the pause mark and
    // no tick.
    QString prefix;
    if (paused)
        prefix = QStringLiteral("\u2161 ");
    else if (session.reached)
        prefix = QStringLiteral("\u2713 ");
    // The goal is a number of minutes in a timed session and a number of words otherwise; the
    // progress before the slash changes with it.
    if (session.timed)
        return prefix + WritingPanel::duration(session.elapsed) + QStringLiteral(" / ") + QString::number(session.goal) + QLatin1Char(' ')
            + L(QStringLiteral("minutes"));
    return prefix + QString::number(session.typedWords) + QStringLiteral(" / ") + QString::number(session.goal)
        + QLatin1Char(' ') + L(QStringLiteral("words"));
}

QString shortcutSuffix(const QKeySequence &keys)
{
    return QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + QLatin1Char(')');
}

ChromeTexts texts(const ChromeInput &in)
{
    ChromeTexts t;
    t.tools = L(QStringLiteral("writingTools"));
    if (in.session)
        t.session = sessionText(*in.session, in.sessionPaused);
    t.machine = L(QStringLiteral("machine"));
    t.editing = L(QStringLiteral("editing"));
    t.mode = L(QStringLiteral("mode"));
    t.newLabel = t.newToolTip = L(QStringLiteral("new"));
    t.settingsLabel = t.settingsToolTip = L(QStringLiteral("settings"));
    t.saveLabel = L(QStringLiteral("save"));
    t.saveToolTip = t.saveLabel + shortcutSuffix(QKeySequence(Qt::CTRL | Qt::Key_S));
    t.saveAsLabel = L(QStringLiteral("saveAs"));
    t.saveAsToolTip = t.saveAsLabel + shortcutSuffix(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    t.pdfLabel = L(QStringLiteral("exportPDF"));
    t.pdfToolTip = t.pdfLabel + shortcutSuffix(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    t.rtfLabel = t.rtfToolTip = L(QStringLiteral("exportRTF"));
    t.saveEnabled = !in.saveInProgress;
    t.toCursor = L(QStringLiteral("toCursor"));
    t.toCursorHelp = L(QStringLiteral("toCursorHelp"));
    t.documentText = L(QStringLiteral("documentText"));

    t.documentLabel = in.displayName;
    QString note;
    if (in.kind == ChromeInput::Kind::word)
        note = L(QStringLiteral("wordPreserved"));
    else if (in.kind == ChromeInput::Kind::rtf)
        note = L(QStringLiteral("rtfPreserved"));
    // The format note takes the place of the path, so a Word or RTF document does not show its
    // path here.
    if (!note.isEmpty())
        t.documentToolTip = note;
    else if (!in.filePath.isEmpty())
        t.documentToolTip = in.filePath;
    else
        t.documentToolTip = L(QStringLiteral("untitledHelp"));
    t.windowTitle = QStringLiteral("Tavelin \u2014 ")
        + (in.displayName.isEmpty() ? L(QStringLiteral("untitled")) : in.displayName);

    // "Draft" needs all three: no file path, a recovery copy and the state "saved". Without it,
    // "saved" alone would suggest a file of the user's own.
    const bool draft = in.filePath.isEmpty() && in.hasRecovery && in.saveState == QLatin1String("saved");
    // The state is both a lookup key and a value compared literally here, so renaming a state
    // means changing both uses.
    t.status = L(in.saveState);
    if (draft)
        t.status += QStringLiteral(" \u00B7 ") + L(QStringLiteral("draft"));
    if (in.kind == ChromeInput::Kind::word)
        t.status += QStringLiteral(" \u00B7 DOCX");
    else if (in.kind == ChromeInput::Kind::rtf)
        t.status += QStringLiteral(" \u00B7 RTF");
    t.statusColor = colorFromHex(in.saveState == QLatin1String("saveError") ? errorHex : labelHex);
    t.statusToolTip = in.saveDetail.isEmpty() ? QString() : L(in.saveDetail);
    // The note only extends an existing detail; with no detail the status tool tip stays empty.
    if (!note.isEmpty() && !t.statusToolTip.isEmpty())
        t.statusToolTip += QLatin1Char(' ') + note;
    t.statusAccessible = t.status + QStringLiteral(". ") + t.statusToolTip;

    t.soundLabel = L(QStringLiteral("toggleSound"));
    t.soundToolTip = L(in.sound ? QStringLiteral("soundOn") : QStringLiteral("soundOff"));
    t.soundSymbol = in.sound ? QStringLiteral("speaker.wave.2") : QStringLiteral("speaker.slash");
    t.counterVisible = in.counter;
    if (in.counter)
        t.counter = counterText(in.text);
    return t;
}

QPixmap documentIcon(const QString &label, const QColor &color, qreal dpr)
{
    constexpr qreal widthPx = 27, heightPx = 28;
    // The pixmap is sized in device pixels, 54 by 56 at a ratio of 2, while the drawing below
    // keeps to 27 by 28 units.
    QPixmap pixmap(QSize(int(widthPx * dpr), int(heightPx * dpr)));
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn bottom-up, as the page outline is given: y flipped once here.
    painter.translate(0, heightPx);
    // With the flip, the outline's y of 2 lands 26 from the top and its y of 26 lands 2 from the
    // top.
    painter.scale(1, -1);
    QPen pen(color, 1.3);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    QPainterPath outline;
    outline.moveTo(5, 2);
    outline.lineTo(22, 2);
    outline.lineTo(22, 20);
    outline.lineTo(16, 26);
    outline.lineTo(5, 26);
    outline.closeSubpath();
    painter.drawPath(outline);
    QPainterPath fold;
    fold.moveTo(16, 26);
    fold.lineTo(16, 20);
    fold.lineTo(22, 20);
    painter.drawPath(fold);
    // Text drawn under the flip would come out mirrored, so the label uses plain top-down
    // coordinates.
    painter.resetTransform();
    QFont font;
    font.setPixelSize(7);
    font.setBold(true);
    painter.setFont(font);
    // The measured width centres the label: one 15 wide starts at x = 6.
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(label);
    // Baseline at 8 from the bottom.
    painter.drawText(QPointF((widthPx - textWidth) / 2, heightPx - 8), label);
    return pixmap;
}
}
