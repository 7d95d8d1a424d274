// Shows the writing panel beside a real text document's storage, walks through what a new
// user does (start a word session, type, save a revision, change the text, compare, restore,
// undo) and saves a picture of each tab and of the comparison: panelsnap OUTPUT_FOLDER.
#include "app/settings/Localization.h"
#include "app/settings/Settings.h"
#include "document/TavelinDocument.h"
#include "platform/UndoManager.h"
#include "writing/RevisionComparison.h"
#include "writing/RevisionsTab.h"
#include "writing/SessionTab.h"
#include "writing/StructureTab.h"
#include "writing/TavelinWritingDocument.h"
#include "writing/WritingPanel.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

namespace {
// Appends at the end of the document one character at a time, reporting each to the tools, as
// separate keystrokes would be. "Three more words." therefore makes 17 insertions and 17 reports.
void type(TavelinDocument &document, WritingTools &tools, const QString &text)
{
    QTextCursor cursor(&document.storage());
    cursor.movePosition(QTextCursor::End);
    for (const QChar character : text) {
        cursor.insertText(QString(character));
        tools.textChanged(true, std::nullopt);
    }
}

// Makes several passes because handling one event can post others, such as a layout followed by a
// repaint. It does not wait for timers that fall due later.
void settle()
{
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Localization::installPlatformTexts();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    // Saving a picture does not create missing folders.
    QDir().mkpath(out);

    TavelinDocument document;
    // The second heading holds tags and an ampersand, so a label that took it for rich text would
    // stand out in the pictures.
    document.read("# Chapter One\nThe first paragraph of the story.\n## A <b>scene</b> & more\nTom & Jerry wait.\n",
                  QStringLiteral("public.utf8-plain-text"));
    document.setFileType(QStringLiteral("public.utf8-plain-text"));
    DocumentWritingTools tools(document);
    tools.refresh();

    QWidget window;
    window.setWindowTitle(QStringLiteral("panelsnap"));
    auto *row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    auto *text = new QTextEdit(&window);
    // The editor shares the document's storage, so what type() inserts shows up in the window
    // without copying.
    text->setDocument(&document.storage());
    // Lives on the stack although it has a parent: declared after the window, it is destroyed
    // first and leaves the window's children, so it is not deleted twice.
    WritingPanel panel(tools, Settings::shared(), &window);
    panel.setCurrentText([&document] { return document.text(); });
    row->addWidget(text, 1);
    row->addWidget(&panel);
    window.resize(900, 720);
    window.show();
    settle();

    auto snap = [&](const QString &name, QWidget &widget) {
        settle();
        widget.grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png"));
    };

    Settings::shared().setParagraphFocus(true);
    panel.sessionTab()->startButton()->click();
    type(document, tools, QStringLiteral("Three more words."));
    tools.refresh();
    snap(QStringLiteral("session"), window);

    tools.setSelectedTab(1);
    tools.addBookmark(QStringLiteral("Start here"));
    snap(QStringLiteral("structure"), window);

    tools.setSelectedTab(2);
    panel.revisionsTab()->nameField()->setText(QStringLiteral("First draft"));
    tools.addRevision(QStringLiteral("First draft"));
    // Typed after the revision was saved, so the comparison has a difference to show and the
    // restore has a line to remove.
    type(document, tools, QStringLiteral("\nA new closing line."));
    snap(QStringLiteral("revisions"), window);

    panel.compare(tools.revisions()[0]);
    settle();
    // With no comparison open, its picture and the restore are skipped and the run goes on.
    if (RevisionComparison *sheet = panel.comparison()) {
        snap(QStringLiteral("comparison"), *sheet);
        sheet->restoreButton()->click();
    }
    snap(QStringLiteral("restored"), window);
    // Looks for a revision of the text as it was before the restore, at the front of the list. The
    // empty check must come first, as [0] needs an element.
    const bool safetyFirst = !tools.revisions().isEmpty() && tools.revisions()[0].name == L(QStringLiteral("beforeRestore"));
    document.undoManager()->undo();
    // The saved revision lacks this line, so after a restore it is back at the end only if the
    // single undo reversed it.
    const bool undone = document.text().endsWith(QStringLiteral("A new closing line."));
    std::printf("safety revision first: %s; one undo takes the restore back: %s\n", safetyFirst ? "yes" : "no",
                undone ? "yes" : "no");
    // The value is the number of milliseconds to keep the window open; unset, the program ends
    // without entering the event loop.
    if (qEnvironmentVariableIsSet("PANELSNAP_STAY"))
        QTimer::singleShot(qEnvironmentVariableIntValue("PANELSNAP_STAY"), &app, &QApplication::quit);
    else
        return 0;
    return QApplication::exec();
}
