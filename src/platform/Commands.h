#pragma once

#include <QString>
#include <optional>
#include <vector>

class QWidget;

// What stands in for the responder chain. A command is a name ("save", "undo", "find" …) with a
// tag; it goes to the first receiver along the focus widget, its parents, the window, the window's
// controller, its document and the application delegate that handles it.
class CommandReceiver {
public:
    virtual ~CommandReceiver() = default;
    // Absent when the receiver doesn't handle the command; else whether it may run now.
    virtual std::optional<bool> validateCommand(const QString &command, int tag) const = 0;
    virtual void performCommand(const QString &command, int tag) = 0;
};

namespace Commands {
// The delegate at the end of every chain; null removes it.
void setApplicationReceiver(CommandReceiver *receiver);

// The receivers for a widget (the focus widget of the active window when null), in order.
std::vector<CommandReceiver *> chain(QWidget *start = nullptr);

struct Route {
    CommandReceiver *receiver = nullptr;
    bool enabled = false;
};
Route route(const QString &command, int tag = 0, QWidget *start = nullptr);
// Whether the command would run now.
bool validate(const QString &command, int tag = 0, QWidget *start = nullptr);
// Validates again and runs the command; false when nothing could run it.
bool perform(const QString &command, int tag = 0, QWidget *start = nullptr);
}
