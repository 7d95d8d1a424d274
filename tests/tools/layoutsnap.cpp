// Opens about 5 MB of prose in a QTextEdit on our text layout ("ours") or on Qt's ("qt"), then
// does what a new user would: Ctrl+End, types, pages up and down, selects with the mouse, and
// saves the window to a PNG. Run it on a real display to compare the two by eye.
//   layoutsnap ours|qt out.png [holdMs]
#include "../../bench/BenchText.h"
#include "platform/TextLayout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <cstdio>

namespace {

// Sends a press and a release straight to the widget, so no window system input is involved. The
// events are then processed, so that repaints happen before the next key.
void key(QWidget *target, int code, Qt::KeyboardModifiers modifiers = {}, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
    QApplication::sendEvent(target, &release);
    QApplication::processEvents();
}

// `at` is in the target's own coordinates. `buttons` is the state after the event, hence none on
// release, while the button that caused it stays the left one.
void mouse(QWidget *target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, {});
    QApplication::sendEvent(target, &event);
    QApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Checked after QApplication has taken the options it knows, such as -platform, out of argc.
    if (argc < 3) {
        std::fprintf(stderr, "usage: layoutsnap ours|qt out.png [holdMs]\n");
        return 2;
    }
    const bool ours = QString::fromLocal8Bit(argv[1]) == QLatin1String("ours");
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(21);

    QElapsedTimer clock;
    clock.start();
    QTextDocument document;
    // Keeps the huge insertion from being recorded as an undo step.
    document.setUndoRedoEnabled(false);
    document.setDefaultFont(font);
    QTextCharFormat characters;
    characters.setFont(font);
    characters.setForeground(QColor(0x30, 0x2b, 0x24));
    QTextBlockFormat block;
    block.setLineHeight(30, QTextBlockFormat::FixedHeight);
    QTextCursor cursor(&document);
    // Set before the text goes in, because the paragraphs that insertText() creates take over the
    // current block's format.
    cursor.setBlockFormat(block);
    cursor.setBlockCharFormat(characters);
    cursor.insertText(prose(5'000'000), characters);
    // Without this call Qt creates its own layout when one is first needed.
    if (ours)
        document.setDocumentLayout(new TextLayout(&document));

    // Declared after the document, so it is destroyed first and never outlives the text it shows.
    QTextEdit edit;
    edit.setDocument(&document);
    edit.setWindowTitle(ours ? QStringLiteral("TextLayout") : QStringLiteral("Qt layout"));
    edit.resize(900, 700);
    edit.show();
    edit.activateWindow();
    QApplication::processEvents();
    // The time counts from before the text was generated, so it includes building and filling the
    // document.
    std::printf("first paint after %lld ms\n", clock.elapsed());

    key(&edit, Qt::Key_End, Qt::ControlModifier);
    // The key code can stay Key_A throughout: the editor inserts the event's text, not its code.
    for (const QChar c : QStringLiteral("The end."))
        key(&edit, Qt::Key_A, {}, QString(c));
    for (int i = 0; i < 3; ++i)
        key(&edit, Qt::Key_PageUp);
    key(&edit, Qt::Key_PageDown);
    QWidget *viewport = edit.viewport();
    mouse(viewport, QEvent::MouseButtonPress, QPoint(120, 200), Qt::LeftButton);
    mouse(viewport, QEvent::MouseMove, QPoint(300, 260), Qt::LeftButton);
    mouse(viewport, QEvent::MouseMove, QPoint(420, 320), Qt::LeftButton);
    mouse(viewport, QEvent::MouseButtonRelease, QPoint(420, 320), Qt::NoButton);
    // characterCount() includes the final paragraph separator, so one less is the last caret
    // position.
    std::printf("caret at %d of %d, selection %d characters, %lld ms\n", edit.textCursor().position(),
                document.characterCount() - 1, int(edit.textCursor().selectedText().size()), clock.elapsed());

    edit.grab().save(QString::fromLocal8Bit(argv[2]));
    // A missing or non-numeric argument gives 0, which quits on the first turn of the event loop.
    const int hold = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 0;
    QTimer::singleShot(hold, &app, &QApplication::quit);
    return app.exec();
}
