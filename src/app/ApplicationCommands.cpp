/*
 * Answers commands by name, first from the table filled through add() and then, for the standard
 * edit commands, from the Qt field that has the focus. A registered command therefore wins over a
 * field's command of the same name. Validation and execution look in the same order, so both reach
 * the same target.
 */
#include "app/ApplicationCommands.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {
const QStringList &fieldCommands()
{
    // The names must match the slots of the Qt fields exactly, because performCommand() calls the
    // slot by this name.
    static const QStringList commands {QStringLiteral("cut"), QStringLiteral("copy"), QStringLiteral("paste"),
                                       QStringLiteral("selectAll"), QStringLiteral("undo"), QStringLiteral("redo")};
    return commands;
}

// A field of Qt's own, outside the editor's text view, that has the focus.
QWidget *focusedField()
{
    QWidget *focus = QApplication::focusWidget();
    if (qobject_cast<QLineEdit *>(focus) || qobject_cast<QPlainTextEdit *>(focus) || qobject_cast<QTextEdit *>(focus))
        return focus;
    return nullptr;
}

bool fieldAllows(QWidget *field, const QString &command)
{
    // Only a single-line field is examined; the two text edits allow every command. Cut and copy
    // are refused when the field masks its text, as for a password.
    if (auto *line = qobject_cast<QLineEdit *>(field)) {
        if (command == QLatin1String("cut"))
            return line->hasSelectedText() && !line->isReadOnly() && line->echoMode() == QLineEdit::Normal;
        if (command == QLatin1String("copy"))
            return line->hasSelectedText() && line->echoMode() == QLineEdit::Normal;
        if (command == QLatin1String("paste"))
            return !line->isReadOnly();
        if (command == QLatin1String("undo"))
            return line->isUndoAvailable();
        if (command == QLatin1String("redo"))
            return line->isRedoAvailable();
    }
    return true;
}
}

void ApplicationCommands::add(const QString &command, Handler handler, Validator validator)
{
    // Adding a name a second time replaces its earlier handler and validator.
    m_entries.insert(command, {std::move(handler), std::move(validator)});
}

std::optional<bool> ApplicationCommands::validateCommand(const QString &command, int tag) const
{
    const auto entry = m_entries.constFind(command);
    // False means known but unavailable now, while no value means that nobody here takes the
    // command. An entry without a validator is available at all times.
    if (entry != m_entries.constEnd())
        return entry->validator ? entry->validator(tag) : true;
    if (fieldCommands().contains(command))
        if (QWidget *field = focusedField())
            return fieldAllows(field, command);
    return std::nullopt;
}

void ApplicationCommands::performCommand(const QString &command, int tag)
{
    const auto entry = m_entries.constFind(command);
    if (entry != m_entries.constEnd()) {
        entry->handler(tag);
        return;
    }
    // The three field classes share no base with these slots, so the call goes by name: "paste"
    // runs the field's own paste().
    if (QWidget *field = focusedField())
        QMetaObject::invokeMethod(field, command.toLatin1().constData());
}
