// The editor window's commands by name, as the main menu sends them along the command chain.
#include "document/TavelinDocument.h"
#include "editor/EditorWindowController.h"
#include "platform/UndoManager.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {
enum class Command {
    toggleTools, toggleFocus, showSession, showStructure, showRevisions, toggleMode, returnToCursor, increaseFont,
    decreaseFont, find, cut, copy, paste, selectAll, undo, redo
};

// The match is exact and case-sensitive. An empty result tells both callers to hand the name to
// the base class.
std::optional<Command> commandNamed(const QString &name)
{
    static const std::pair<const char *, Command> names[] = {
        {"toggleTools", Command::toggleTools},       {"toggleFocus", Command::toggleFocus},
        {"showSession", Command::showSession},       {"showStructure", Command::showStructure},
        {"showRevisions", Command::showRevisions},   {"toggleMode", Command::toggleMode},
        {"returnToCursor", Command::returnToCursor}, {"increaseFont", Command::increaseFont},
        {"decreaseFont", Command::decreaseFont},     {"performFindPanelAction", Command::find},
        {"cut", Command::cut},                       {"copy", Command::copy},
        {"paste", Command::paste},                   {"selectAll", Command::selectAll},
        {"undo", Command::undo},                     {"redo", Command::redo},
    };
    for (const auto &[key, command] : names)
        if (name == QLatin1String(key))
            return command;
    return std::nullopt;
}
}

// The base class answers for names not in the table, even after the window has closed; the table's
// own commands are then all refused.
std::optional<bool> EditorWindowController::validateCommand(const QString &name, int tag) const
{
    const std::optional<Command> command = commandNamed(name);
    if (!command)
        return WindowController::validateCommand(name, tag);
    if (m_closed)
        return false;
    // There may be no undo manager, in which case undo and redo are both disabled.
    const UndoManager *undo = m_document.undoManager();
    const bool selected = m_textView->textCursor().hasSelection();
    switch (*command) {
    case Command::undo:
        return undo && undo->canUndo();
    case Command::redo:
        return undo && undo->canRedo();
    case Command::cut:
        return selected && !m_textView->isReadOnly();
    case Command::copy:
        return selected;
    // Read-only text and a missing clipboard object are ruled out before the view is asked about
    // the data.
    case Command::paste: {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        return !m_textView->isReadOnly() && data && m_textView->canInsertFromMimeData(data);
    }
    case Command::find:
        // These are the tags performFindPanelAction tells apart: 1 opens the bar, 2 finds the next
        // match and 3 the previous one.
        return tag >= 1 && tag <= 3;
    // The remaining commands depend on neither selection nor clipboard, so an open window is
    // enough.
    default:
        return true;
    }
}

// Repeats only the tests for an unknown name and a closed window; the finer conditions, such as a
// selection or an accepted tag, belong to validateCommand.
void EditorWindowController::performCommand(const QString &name, int tag)
{
    const std::optional<Command> command = commandNamed(name);
    if (!command) {
        WindowController::performCommand(name, tag);
        return;
    }
    if (m_closed)
        return;
    // Without a default label a compiler can warn when a new command has no case here.
    // validateCommand has a default, so there a new command is enabled until it gets its own case.
    switch (*command) {
    case Command::toggleTools: toggleTools(); break;
    case Command::toggleFocus: toggleFocus(); break;
    case Command::showSession: showSession(); break;
    case Command::showStructure: showStructure(); break;
    case Command::showRevisions: showRevisions(); break;
    case Command::toggleMode: toggleMode(); break;
    case Command::returnToCursor: returnToCursor(); break;
    case Command::increaseFont: increaseFont(); break;
    case Command::decreaseFont: decreaseFont(); break;
    case Command::find: performFindPanelAction(tag); break;
    // Through the funnel; undo and redo end the typing run first.
    case Command::cut: m_textView->cutSelection(); break;
    case Command::copy: m_textView->copy(); break;
    case Command::paste: m_textView->pasteClipboard(); break;
    case Command::selectAll: m_textView->selectAll(); break;
    case Command::undo: m_textView->undo(); break;
    case Command::redo: m_textView->redo(); break;
    }
}
